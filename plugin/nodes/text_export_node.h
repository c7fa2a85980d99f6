#pragma once
// The node GetWMeshFromNode reads, by the build's own rule: any node
// (text_export_node_2023.cpp) or a selected one (build2024/selected_node.cpp).
#include "maxsdk.h"

namespace ostrivel {

// The node whose handle is `handle` as the build finds it, or null.
INode* TextExportNode(ULONG handle);

}  // namespace ostrivel
