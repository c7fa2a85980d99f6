#include "selected_node.h"

#include "change_tracker.h"

INode* SelectedNodeByHandle(ULONG handle) {
  INodeTab selection;
  ChangeTracker::Instance().CoreInterface()->GetSelNodeTab(selection);
  for (int i = 0; i < selection.Count(); ++i) {
    if (selection[i] && selection[i]->GetHandle() == handle) return selection[i];
  }
  return nullptr;
}
