// Material changes in the 2023 build: recorded only while the scripting side
// leaves material tracking switched on.
#include "nodes/change_tracker.h"
#include "nodes/material_rule.h"
#include "runtime/max_ostrivel_exports.h"
#include "runtime/plugin_export.h"

namespace ostrivel {
namespace {

class MaterialTracking final : public MaterialRule {
 public:
  bool RecordsMaterialNodes() const override { return enabled; }
  void AddMaterialNode(ULONG) override {}
  void ForgetHandle(ULONG) override {}
  bool HoldsNodes() const override { return false; }

  bool enabled = true;
};

MaterialTracking& Tracking() {
  static MaterialTracking tracking;
  return tracking;
}

}  // namespace

MaterialRule& BuildMaterialRule() { return Tracking(); }

}  // namespace ostrivel

// A one-byte bool: only the low byte of what the caller passes counts.
OSTRIVEL_EXPORT void SetMaterialUpdatedValid(unsigned char valid) {
  ostrivel::GuardedExport([&] {
    ostrivel::ChangeTracker::Instance();  // built by every tracker export, this one too
    ostrivel::Tracking().enabled = valid != 0;
  });
}
