#pragma once
// The 2024 build's material change counters, its material rule: a node's
// counter goes down by one for each material event, beside the material set;
// the scripting side edits the counters. Each call builds the tracker first,
// as every tracker export does. Main thread only.
#include "nodes/change_tracker.h"

namespace ostrivel {

// Adds delta to each node's counter (created at 0), or erases it for delta
// 0; handles that name no node are skipped.
void EditMaterialChangeCounters(int delta, NodeSet nodes);
// The nodes whose counter is below zero.
NodeSet CollectCounterChangedNodes();
void ClearMaterialChangeCounters();

}  // namespace ostrivel
