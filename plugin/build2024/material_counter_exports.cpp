// The four exports of the 2024 build's material change counters. They never
// touch the material set, and the set's exports never touch the counters.
#include "build2024/material_change_counters.h"
#include "nodes/node_sets.h"
#include "runtime/max_ostrivel_exports.h"
#include "runtime/plugin_export.h"

using namespace ostrivel;

OSTRIVEL_EXPORT void ostrivel_editMaterialChangedNodes(int delta, int count,
                                                       unsigned int* handles) {
  GuardedExport([&] {
    EditMaterialChangeCounters(delta, NodeSetFromHandles(handles, count));
  });
}

OSTRIVEL_EXPORT int** ostrivel_GetMaterialChangedNodes() {
  return GuardedExport<int**>(nullptr, [] {
    return NodeSetToHandleArray(CollectCounterChangedNodes());
  });
}

OSTRIVEL_EXPORT int* ostrivel_GetMaterialChangedNodesCount() {
  return GuardedExport<int*>(nullptr, [] {
    return NodeSetToCount(CollectCounterChangedNodes());
  });
}

OSTRIVEL_EXPORT void ostrivel_ClearAllMaterialChangedNodes() {
  GuardedExport([] { ClearMaterialChangeCounters(); });
}
