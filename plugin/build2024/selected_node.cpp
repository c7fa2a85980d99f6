/*
 * Looks up a node by handle among the current selection only, and uses that same lookup to find
 * the text export node.
 */
#include "build2024/selected_node.h"

#include "nodes/change_tracker.h"
#include "nodes/text_export_node.h"

namespace ostrivel {

INode* SelectedNodeByHandle(ULONG handle) {
  INodeTab selection;
  ChangeTracker::Instance().CoreInterface()->GetSelNodeTab(selection);
  for (int i = 0; i < selection.Count(); ++i) {
    if (selection[i] && selection[i]->GetHandle() == handle) return selection[i];
  }
  return nullptr;
}

INode* TextExportNode(ULONG handle) { return SelectedNodeByHandle(handle); }

}  // namespace ostrivel
