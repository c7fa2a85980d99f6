/*
 * Keeps one process-wide tracker whose construction registers the node event callback and whose
 * destruction unregisters it. The callback forwards events into the Add methods. The scripting
 * side reads copies of the three sets and removes nodes from them or clears them.
 */
#include "change_tracker.h"

#include "ostrivel_callbacks.h"

ChangeTracker& ChangeTracker::Instance() {
  static ChangeTracker tracker;
  return tracker;
}

ChangeTracker::ChangeTracker() : coreInterface(GetCOREInterface7()) {
  // The callback is reached through its interface lookup, which returns the instance itself for
  // kId.
  BaseInterface* callback = OstrivelCallbacks::Instance().GetInterface(OstrivelCallbacks::kId);
  callbackKey = GetISceneEventManager()->RegisterCallback(
      static_cast<INodeEventCallback*>(callback), FALSE, 0, FALSE);
}

// Unregistered here, so no event reaches the callback once the library is gone.
ChangeTracker::~ChangeTracker() {
  // A key of 0 is treated as no registration, so nothing is unregistered for it.
  if (callbackKey != 0) GetISceneEventManager()->UnRegisterCallback(callbackKey);
  callbackKey = 0;
}

void ChangeTracker::AddGeometryNode(INode* node) { geometryChangedNodes.insert(node); }

void ChangeTracker::AddControllerNode(INode* node) { controllerChangedNodes.insert(node); }

namespace {
void RemoveFrom(NodeSet& set, const NodeSet& nodes) {
  for (INode* node : nodes) set.erase(node);
}
}  // namespace

// The nodes are taken by value, so a snapshot of the same set can be passed in and erased from the
// member set without iterating over it.
void ChangeTracker::RemoveGeometryNodes(NodeSet nodes) { RemoveFrom(geometryChangedNodes, nodes); }
void ChangeTracker::RemoveMaterialNodes(NodeSet nodes) { RemoveFrom(materialChangedNodes, nodes); }
void ChangeTracker::RemoveControllerNodes(NodeSet nodes) {
  RemoveFrom(controllerChangedNodes, nodes);
}

void ChangeTracker::ForgetNode(INode* node) {
  geometryChangedNodes.erase(node);
  materialChangedNodes.erase(node);
  controllerChangedNodes.erase(node);
#ifdef OSTRIVEL_MAX_2024
  materialChangeCounters.erase(node);  // its handle must not be read once it is freed
#endif
}
