#pragma once
// The nodes that changed in geometry, material or controller since the
// scripting side last cleared them, recorded from node events from the moment
// the library is loaded.
#include <set>
#ifdef OSTRIVEL_MAX_2024
#include <cstdint>
#include <unordered_map>
#endif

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
  // The build's own rule: material_tracking.cpp (2023, only while tracking is
  // on), build2024/material_change_counters.cpp (2024, always, and counted).
  void AddMaterialNode(INode* node);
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
#ifdef OSTRIVEL_MAX_2024
  // Adds delta to each node's counter (created at 0), or erases it for delta
  // 0; the null entry (handles that name no node) is skipped.
  void EditMaterialChangeCounters(int delta, NodeSet nodes);
  // The nodes whose counter is below zero.
  NodeSet CollectCounterChangedNodes() const;
  void ClearMaterialChangeCounters() { materialChangeCounters.clear(); }
#else
  void SetMaterialTrackingEnabled(bool enabled) { materialTrackingEnabled = enabled; }
#endif

  Interface7* CoreInterface() const { return coreInterface; }

 private:
  ChangeTracker();

  Interface7* coreInterface;
  ISceneEventManager::CallbackKey callbackKey = 0;
  NodeSet geometryChangedNodes;
  NodeSet materialChangedNodes;
  NodeSet controllerChangedNodes;
#ifdef OSTRIVEL_MAX_2024
  std::unordered_map<INode*, int32_t> materialChangeCounters;
#else
  bool materialTrackingEnabled = true;
#endif
};
