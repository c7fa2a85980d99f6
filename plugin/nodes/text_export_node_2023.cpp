// The 2023 build exports the text of any node by its handle.
#include "nodes/text_export_node.h"

#include "nodes/node_sets.h"

namespace ostrivel {

INode* TextExportNode(ULONG handle) { return NodeFromHandle(handle); }

}  // namespace ostrivel
