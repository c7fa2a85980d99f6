// The changed-node exports: read, count and clear the tracker's three sets.
#include "nodes/change_tracker.h"
#include "nodes/node_sets.h"
#include "runtime/max_ostrivel_exports.h"
#include "runtime/plugin_export.h"

namespace ostrivel {
namespace {

// Every export goes through Instance, so the first export called builds the tracker and registers
// its callback if nothing has done so yet.
ChangeTracker& Tracker() { return ChangeTracker::Instance(); }

}  // namespace
}  // namespace ostrivel

using ostrivel::GuardedExport;
using ostrivel::NodeSetFromHandles;
using ostrivel::NodeSetToCount;
using ostrivel::NodeSetToHandleArray;
using ostrivel::Tracker;

OSTRIVEL_EXPORT int** GetGeometryChangedNodes() {
  return GuardedExport<int**>(nullptr, [] {
    // The array is built from a copy of the set taken at this call, not from the live set.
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

// The count comes from its own snapshot. It matches an earlier array only if no node event came in
// between.
OSTRIVEL_EXPORT int* GetGeometryChangedNodesCount() {
  return GuardedExport<int*>(nullptr, [] { return NodeSetToCount(Tracker().GeometryNodesSnapshot()); });
}

OSTRIVEL_EXPORT int* GetMaterialChangedNodesCount() {
  return GuardedExport<int*>(nullptr, [] { return NodeSetToCount(Tracker().MaterialNodesSnapshot()); });
}

OSTRIVEL_EXPORT int* GetControllerChangedNodesCount() {
  return GuardedExport<int*>(nullptr,
                             [] { return NodeSetToCount(Tracker().ControllerNodesSnapshot()); });
}

// Only the listed handles leave the set, so nodes that changed after the scripting side read the
// set stay recorded. Handles not in the set are ignored.
OSTRIVEL_EXPORT void ClearGeometryChangedNodes(int count, unsigned int* handles) {
  GuardedExport([&] { Tracker().RemoveGeometryNodes(NodeSetFromHandles(handles, count)); });
}

// Works like the geometry clear. The material rule is untouched, and it can keep the key map
// alive.
OSTRIVEL_EXPORT void ClearMaterialChangedNodes(int count, unsigned int* handles) {
  GuardedExport([&] { Tracker().RemoveMaterialNodes(NodeSetFromHandles(handles, count)); });
}

OSTRIVEL_EXPORT void ClearControllerChangedNodes(int count, unsigned int* handles) {
  GuardedExport([&] { Tracker().RemoveControllerNodes(NodeSetFromHandles(handles, count)); });
}

// Empties the whole set, including nodes that changed after the last read. The key map goes too if
// the other sets and the rule are empty.
OSTRIVEL_EXPORT void ClearAllGeometryChangedNodes() {
  GuardedExport([] { Tracker().ClearGeometryNodes(); });
}

OSTRIVEL_EXPORT void ClearAllMaterialChangedNodes() {
  GuardedExport([] { Tracker().ClearMaterialNodes(); });
}

OSTRIVEL_EXPORT void ClearAllControllerChangedNodes() {
  GuardedExport([] { Tracker().ClearControllerNodes(); });
}
