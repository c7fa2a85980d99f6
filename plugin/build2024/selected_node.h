#pragma once
// The 2024 build finds the node of GetWMeshFromNode in the selection only.
#include "maxsdk.h"

namespace ostrivel {

// The first selected node whose handle is `handle`, or null when no selected
// node has it (also when the node exists but is not selected).
INode* SelectedNodeByHandle(ULONG handle);

}  // namespace ostrivel
