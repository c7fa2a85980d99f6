#pragma once
// The nodes that changed in geometry, material or controller since the
// scripting side last cleared them, recorded from node events from the moment
// the library is loaded.
#include <set>

#include "maxsdk.h"

using NodeSet = std::set<INode*>;

class ChangeTracker {
 public:
  // The one tracker; the first call builds it and registers the node event
  // callback. Main thread only, like the events themselves.
  static ChangeTracker& Instance();
  ~ChangeTracker();
  ChangeTracker(const ChangeTracker&) = delete;
  ChangeTracker& operator=(const ChangeTracker&) = delete;

  void AddGeometryNode(INode* node);
  void AddMaterialNode(INode* node);  // only while material tracking is on
  void AddControllerNode(INode* node);
  void RemoveGeometryNodes(NodeSet nodes);
  void RemoveMaterialNodes(NodeSet nodes);
  void RemoveControllerNodes(NodeSet nodes);
  // A node that leaves the scene leaves all three sets, so nothing reads it later.
  void ForgetNode(INode* node);
  NodeSet GeometryNodesSnapshot() const { return geometryChangedNodes; }
  NodeSet MaterialNodesSnapshot() const { return materialChangedNodes; }
  NodeSet ControllerNodesSnapshot() const { return controllerChangedNodes; }
  void ClearGeometryNodes() { geometryChangedNodes.clear(); }
  void ClearMaterialNodes() { materialChangedNodes.clear(); }
  void ClearControllerNodes() { controllerChangedNodes.clear(); }
  void SetMaterialTrackingEnabled(bool enabled) { materialTrackingEnabled = enabled; }

  Interface7* CoreInterface() const { return coreInterface; }

 private:
  ChangeTracker();

  Interface7* coreInterface;
  ISceneEventManager::CallbackKey callbackKey = 0;
  NodeSet geometryChangedNodes;
  NodeSet materialChangedNodes;
  NodeSet controllerChangedNodes;
  bool materialTrackingEnabled = true;
};
