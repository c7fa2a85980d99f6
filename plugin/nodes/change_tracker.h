#pragma once
// The nodes that changed in geometry, material or controller since the
// scripting side last cleared them, recorded from node events from the moment
// the library is loaded.
#include <set>
#include <unordered_map>

#include "maxsdk.h"
#include "nodes/material_rule.h"
#include "nodes/ostrivel_callbacks.h"

namespace ostrivel {

// Node handles, never node pointers: a deleted node may be freed (flushed from
// the undo buffer) before a set is read, and a handle is safe to read anyway.
using NodeSet = std::set<ULONG>;

class ChangeTracker final : public NodeEventSink {
 public:
  // The one tracker; the first call builds it and registers the node event
  // callback. Main thread only, like the events themselves.
  static ChangeTracker& Instance();
  ~ChangeTracker();
  ChangeTracker(const ChangeTracker&) = delete;
  ChangeTracker& operator=(const ChangeTracker&) = delete;

  void AddGeometryNode(INode* node) override;
  // Into the material set when the build's rule (material_rule.h) records
  // material nodes now, and then handed to the rule.
  void AddMaterialNode(INode* node) override;
  void AddControllerNode(INode* node) override;
  void RemoveGeometryNodes(NodeSet nodes);
  void RemoveMaterialNodes(NodeSet nodes);
  void RemoveControllerNodes(NodeSet nodes);
  // A deleted node leaves all three sets and the material rule. It is found
  // by the event key taken when it was added, since its key may no longer
  // resolve to it.
  void ForgetNodeKey(AnimHandle key) override;
  NodeSet GeometryNodesSnapshot() const { return geometryChangedNodes; }
  NodeSet MaterialNodesSnapshot() const { return materialChangedNodes; }
  NodeSet ControllerNodesSnapshot() const { return controllerChangedNodes; }
  void ClearGeometryNodes();
  void ClearMaterialNodes();
  void ClearControllerNodes();

  Interface7* CoreInterface() const { return coreInterface; }

  // Also for a material rule that holds nodes of its own. Remember: the
  // node's handle; its event key is kept so that its Deleted event finds it.
  // ForgetKeysOnceEmpty: the key map goes once the sets and the rule are empty.
  ULONG Remember(INode* node);
  void ForgetKeysOnceEmpty();

 private:
  ChangeTracker();
  void Add(NodeSet& set, INode* node);

  Interface7* coreInterface;
  ISceneEventManager::CallbackKey callbackKey = 0;
  NodeSet geometryChangedNodes;
  NodeSet materialChangedNodes;
  NodeSet controllerChangedNodes;
  MaterialRule& materialRule;  // the build's, from BuildMaterialRule()
  // The nodes added since the sets (and the material rule) were last empty.
  std::unordered_map<AnimHandle, ULONG> handleByKey;
};

}  // namespace ostrivel
