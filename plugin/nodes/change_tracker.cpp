/*
 * Keeps the singleton record of node handles whose geometry, material or controller changed. Node
 * events reach it through OstrivelCallbacks. The constructor hands the tracker to that callbacks
 * object and registers the callback with the scene event manager, and the destructor undoes both.
 * Each add stores the node's handle in a set and maps its event key to that handle, so that a
 * Deleted event can remove the node. Remove and Clear shrink the sets and then drop the key map
 * once nothing is held. A material rule that still holds nodes keeps the map alive.
 */
#include "nodes/change_tracker.h"

namespace ostrivel {

ChangeTracker& ChangeTracker::Instance() {
  // A function-local static is built on its first call and destroyed at unload, which runs the
  // destructor below.
  static ChangeTracker tracker;
  return tracker;
}

ChangeTracker::ChangeTracker()
    : coreInterface(GetCOREInterface7()), materialRule(BuildMaterialRule()) {
  // The tracker is given to the callbacks object before registration, so an event that arrives
  // right after registering finds its sink.
  OstrivelCallbacks::Instance().Feed(this);
  BaseInterface* callback = OstrivelCallbacks::Instance().GetInterface(OstrivelCallbacks::kId);
  callbackKey = GetISceneEventManager()->RegisterCallback(
      static_cast<INodeEventCallback*>(callback), FALSE, 0, FALSE);
}

// Unregistered here, so no event reaches the callback once the library is gone.
ChangeTracker::~ChangeTracker() {
  if (callbackKey != 0) GetISceneEventManager()->UnRegisterCallback(callbackKey);
  callbackKey = 0;
  // This is cleared only after unregistering, so no event can be delivered to a tracker that is
  // being destroyed.
  OstrivelCallbacks::Instance().Feed(nullptr);
}

ULONG ChangeTracker::Remember(INode* node) {
  const ULONG handle = node->GetHandle();
  // Adding the same node twice overwrites the same entry, and the set insert ignores the
  // duplicate.
  handleByKey[Animatable::GetHandleByAnim(node)] = handle;
  return handle;
}

void ChangeTracker::Add(NodeSet& set, INode* node) { set.insert(Remember(node)); }

void ChangeTracker::AddGeometryNode(INode* node) { Add(geometryChangedNodes, node); }

void ChangeTracker::AddMaterialNode(INode* node) {
  if (!materialRule.RecordsMaterialNodes()) return;
  Add(materialChangedNodes, node);
  materialRule.AddMaterialNode(node->GetHandle());
}

void ChangeTracker::AddControllerNode(INode* node) { Add(controllerChangedNodes, node); }

namespace {
void RemoveFrom(NodeSet& set, const NodeSet& nodes) {
  // Handles that are not in the set are ignored.
  for (ULONG node : nodes) set.erase(node);
}
}  // namespace

void ChangeTracker::RemoveGeometryNodes(NodeSet nodes) {
  RemoveFrom(geometryChangedNodes, nodes);
  ForgetKeysOnceEmpty();
}

void ChangeTracker::RemoveMaterialNodes(NodeSet nodes) {
  RemoveFrom(materialChangedNodes, nodes);
  ForgetKeysOnceEmpty();
}

void ChangeTracker::RemoveControllerNodes(NodeSet nodes) {
  RemoveFrom(controllerChangedNodes, nodes);
  ForgetKeysOnceEmpty();
}

void ChangeTracker::ClearGeometryNodes() {
  geometryChangedNodes.clear();
  ForgetKeysOnceEmpty();
}

void ChangeTracker::ClearMaterialNodes() {
  materialChangedNodes.clear();
  ForgetKeysOnceEmpty();
}

void ChangeTracker::ClearControllerNodes() {
  controllerChangedNodes.clear();
  ForgetKeysOnceEmpty();
}

void ChangeTracker::ForgetNodeKey(AnimHandle key) {
  const auto it = handleByKey.find(key);
  // A key that was never added, or was dropped when the map was cleared, is ignored.
  if (it == handleByKey.end()) return;
  geometryChangedNodes.erase(it->second);
  materialChangedNodes.erase(it->second);
  controllerChangedNodes.erase(it->second);
  materialRule.ForgetHandle(it->second);
  handleByKey.erase(it);
}

// The key map only serves nodes that are in a set or the material rule; once
// all are empty it can go.
void ChangeTracker::ForgetKeysOnceEmpty() {
  // While the rule holds nodes, the keys must stay so that their Deleted events still find them.
  if (materialRule.HoldsNodes()) return;
  if (geometryChangedNodes.empty() && materialChangedNodes.empty() &&
      controllerChangedNodes.empty()) {
    handleByKey.clear();
  }
}

}  // namespace ostrivel
