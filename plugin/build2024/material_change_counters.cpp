// Material changes in the 2024 build: always recorded in the material set, and
// counted down per node beside it; the scripting side edits the counters.
#include <cstdint>
#include <limits>

#include "nodes/change_tracker.h"

namespace {

// Kept within 32 bits: a counter pushed past a limit stays at it instead of
// changing sign.
int32_t AddSaturated(int32_t counter, int32_t delta) {
  const int64_t sum = static_cast<int64_t>(counter) + delta;
  if (sum > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (sum < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(sum);
}

}  // namespace

void ChangeTracker::AddMaterialNode(INode* node) {
  Add(materialChangedNodes, node);
  int32_t& counter = materialChangeCounters[node->GetHandle()];
  counter = AddSaturated(counter, -1);
}

void ChangeTracker::EditMaterialChangeCounters(int delta, NodeSet nodes) {
  for (ULONG handle : nodes) {
    INode* node = coreInterface->GetINodeByHandle(handle);
    if (!node) continue;
    if (delta == 0) {
      materialChangeCounters.erase(handle);
    } else {
      int32_t& counter = materialChangeCounters[Remember(node)];
      counter = AddSaturated(counter, delta);
    }
  }
  ForgetKeysOnceEmpty();
}

NodeSet ChangeTracker::CollectCounterChangedNodes() const {
  NodeSet nodes;
  for (const auto& [handle, counter] : materialChangeCounters) {
    if (counter < 0) nodes.insert(handle);
  }
  return nodes;
}

void ChangeTracker::ClearMaterialChangeCounters() {
  materialChangeCounters.clear();
  ForgetKeysOnceEmpty();
}
