// Material changes in the 2024 build: always recorded in the material set, and
// counted down per node beside it; the scripting side edits the counters.
#include "build2024/material_change_counters.h"

#include <cstdint>
#include <limits>
#include <unordered_map>

#include "nodes/material_rule.h"

namespace ostrivel {
namespace {

// Kept within 32 bits: a counter pushed past a limit stays at it instead of
// changing sign.
int32_t AddSaturated(int32_t counter, int32_t delta) {
  const int64_t sum = static_cast<int64_t>(counter) + delta;
  if (sum > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (sum < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(sum);
}

class MaterialChangeCounters final : public MaterialRule {
 public:
  bool RecordsMaterialNodes() const override { return true; }
  void AddMaterialNode(ULONG handle) override {
    int32_t& counter = counters[handle];
    counter = AddSaturated(counter, -1);
  }
  void ForgetHandle(ULONG handle) override { counters.erase(handle); }
  bool HoldsNodes() const override { return !counters.empty(); }

  std::unordered_map<ULONG, int32_t> counters;  // by node handle
};

MaterialChangeCounters& Counters() {
  static MaterialChangeCounters counters;
  return counters;
}

}  // namespace

MaterialRule& BuildMaterialRule() { return Counters(); }

void EditMaterialChangeCounters(int delta, NodeSet nodes) {
  ChangeTracker& tracker = ChangeTracker::Instance();
  auto& counters = Counters().counters;
  for (ULONG handle : nodes) {
    INode* node = tracker.CoreInterface()->GetINodeByHandle(handle);
    if (!node) continue;
    if (delta == 0) {
      counters.erase(handle);
    } else {
      int32_t& counter = counters[tracker.Remember(node)];
      counter = AddSaturated(counter, delta);
    }
  }
  tracker.ForgetKeysOnceEmpty();
}

NodeSet CollectCounterChangedNodes() {
  ChangeTracker::Instance();
  NodeSet nodes;
  for (const auto& [handle, counter] : Counters().counters) {
    if (counter < 0) nodes.insert(handle);
  }
  return nodes;
}

void ClearMaterialChangeCounters() {
  ChangeTracker& tracker = ChangeTracker::Instance();
  Counters().counters.clear();
  tracker.ForgetKeysOnceEmpty();
}

}  // namespace ostrivel
