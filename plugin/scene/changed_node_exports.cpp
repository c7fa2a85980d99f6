// The changed-node exports: read, count and clear the tracker's three sets,
// and switch material tracking.
#include "change_tracker.h"
#include "node_sets.h"
#include "plugin_export.h"
#include "returned_memory_registry.h"

using ostrivel::GuardedExport;

namespace {

// Returns a new one-int block holding the snapshot's size, owned by CountRegistry so it outlives
// the call. If Add throws, the block is deleted and the exception is rethrown, so nothing is left
// unowned.
int* CountOf(const NodeSet& snapshot) {
  int* count = new int(0);
  *count = static_cast<int>(snapshot.size());
  try {
    CountRegistry().Add(count);
  } catch (...) {
    delete count;
    throw;
  }
  return count;
}

// Every export uses this one instance, so they all read and change the same three sets.
ChangeTracker& Tracker() { return ChangeTracker::Instance(); }

}  // namespace

// The array is built from a snapshot of the set. Per node_sets.h, entry i points to a one-int
// block holding the i-th node's handle, and the set must not hold null.
OSTRIVEL_EXPORT int** GetGeometryChangedNodes() {
  return GuardedExport<int**>(nullptr, [] {
    return NodeSetToHandleArray(Tracker().GeometryNodesSnapshot());
  });
}

OSTRIVEL_EXPORT int** GetMaterialChangedNodes() {
  return GuardedExport<int**>(nullptr, [] {
    return NodeSetToHandleArray(Tracker().MaterialNodesSnapshot());
  });
}

OSTRIVEL_EXPORT int** GetControllerChangedNodes() {
  return GuardedExport<int**>(nullptr, [] {
    return NodeSetToHandleArray(Tracker().ControllerNodesSnapshot());
  });
}

// Each count call takes its own snapshot, so a count and an array fetched by two calls can differ
// if the tracker changes between them.
OSTRIVEL_EXPORT int* GetGeometryChangedNodesCount() {
  return GuardedExport<int*>(nullptr, [] { return CountOf(Tracker().GeometryNodesSnapshot()); });
}

OSTRIVEL_EXPORT int* GetMaterialChangedNodesCount() {
  return GuardedExport<int*>(nullptr, [] { return CountOf(Tracker().MaterialNodesSnapshot()); });
}

OSTRIVEL_EXPORT int* GetControllerChangedNodesCount() {
  return GuardedExport<int*>(nullptr,
                             [] { return CountOf(Tracker().ControllerNodesSnapshot()); });
}

// A null handle array reads as no handles. A handle that names no node puts null into the set
// handed to the remove call.
OSTRIVEL_EXPORT void ClearGeometryChangedNodes(int count, unsigned int* handles) {
  GuardedExport([&] { Tracker().RemoveGeometryNodes(NodeSetFromHandles(handles, count)); });
}

OSTRIVEL_EXPORT void ClearMaterialChangedNodes(int count, unsigned int* handles) {
  GuardedExport([&] { Tracker().RemoveMaterialNodes(NodeSetFromHandles(handles, count)); });
}

OSTRIVEL_EXPORT void ClearControllerChangedNodes(int count, unsigned int* handles) {
  GuardedExport([&] { Tracker().RemoveControllerNodes(NodeSetFromHandles(handles, count)); });
}

// Empties the whole geometry set without needing a handle list.
OSTRIVEL_EXPORT void ClearAllGeometryChangedNodes() {
  GuardedExport([] { Tracker().ClearGeometryNodes(); });
}

OSTRIVEL_EXPORT void ClearAllMaterialChangedNodes() {
  GuardedExport([] { Tracker().ClearMaterialNodes(); });
}

OSTRIVEL_EXPORT void ClearAllControllerChangedNodes() {
  GuardedExport([] { Tracker().ClearControllerNodes(); });
}

// A one-byte bool: only the low byte of what the caller passes counts.
OSTRIVEL_EXPORT void SetMaterialUpdatedValid(unsigned char valid) {
  // Any nonzero byte turns tracking on.
  GuardedExport([&] { Tracker().SetMaterialTrackingEnabled(valid != 0); });
}
