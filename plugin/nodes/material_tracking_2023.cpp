// Material changes in the 2023 build: recorded only while the scripting side
// leaves material tracking switched on.
#include "nodes/change_tracker.h"
#include "runtime/plugin_export.h"

void ChangeTracker::AddMaterialNode(INode* node) {
  if (materialTrackingEnabled) Add(materialChangedNodes, node);
}

// A one-byte bool: only the low byte of what the caller passes counts.
OSTRIVEL_EXPORT void SetMaterialUpdatedValid(unsigned char valid) {
  ostrivel::GuardedExport(
      [&] { ChangeTracker::Instance().SetMaterialTrackingEnabled(valid != 0); });
}
