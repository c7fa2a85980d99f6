#pragma once
// How a build records material changes beside the change tracker's material
// set. Each build defines its one rule in a file of its own:
// nodes/material_tracking_2023.cpp, build2024/material_change_counters.cpp.
#include "maxsdk.h"

namespace ostrivel {

class MaterialRule {
 public:
  // Whether a material event puts its node into the material set now.
  virtual bool RecordsMaterialNodes() const = 0;
  // The node has just been put into the material set.
  virtual void AddMaterialNode(ULONG handle) = 0;
  // A deleted node leaves whatever the rule holds of it.
  virtual void ForgetHandle(ULONG handle) = 0;
  // Whether the rule still holds nodes, whose event keys must then stay.
  virtual bool HoldsNodes() const = 0;

 protected:
  ~MaterialRule() = default;
};

// The build's rule; the tracker takes it when it is built, so the rule
// outlives the tracker. Main thread only.
MaterialRule& BuildMaterialRule();

}  // namespace ostrivel
