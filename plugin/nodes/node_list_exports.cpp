// Handle lists of the scene's (visible) nodes and of the selection: element 0
// is the number k of handles that follow.
#include <vector>

#include "nodes/change_tracker.h"
#include "runtime/max_ostrivel_exports.h"
#include "runtime/plugin_export.h"
#include "runtime/returned_memory_registry.h"

namespace ostrivel {
namespace {

// Collects every node the scene enumeration visits, in visiting order.
class OstrivelMaxTreeEnum : public ITreeEnumProc {
 public:
  int callback(INode* node) override {
    nodes.push_back(node);
    return TREE_CONTINUE;
  }
  std::vector<INode*> nodes;
};

// n + 1 zeroed unsigned ints, registered in IntBlockRegistry.
unsigned int* NewHandleList(size_t n) {
  auto* block = new unsigned int[n + 1]();
  IntBlockRegistry().Add(block);
  return block;
}

}  // namespace
}  // namespace ostrivel

using ostrivel::ChangeTracker;
using ostrivel::GuardedExport;
using ostrivel::NewHandleList;
using ostrivel::OstrivelMaxTreeEnum;

// Hidden nodes are skipped (the 2024 build lists them too); the slots after
// the k handles stay 0.
OSTRIVEL_EXPORT unsigned int* GetAllNodes() {
  return GuardedExport<unsigned int*>(nullptr, [] {
    OstrivelMaxTreeEnum walk;
    ChangeTracker::Instance().CoreInterface()->GetScene()->EnumTree(&walk, 0, true);
    unsigned int* block = NewHandleList(walk.nodes.size());
    unsigned int k = 0;
    for (INode* node : walk.nodes) {
#ifndef OSTRIVEL_MAX_2024
      if (node->IsHidden(0, FALSE) != 0) continue;
#endif
      block[1 + k++] = node->GetHandle();
    }
    block[0] = k;
    return block;
  });
}

OSTRIVEL_EXPORT unsigned int* GetSelectedNodes() {
  return GuardedExport<unsigned int*>(nullptr, [] {
    INodeTab selection;
    ChangeTracker::Instance().CoreInterface()->GetSelNodeTab(selection);
    const int n = selection.Count();
    unsigned int* block = NewHandleList(static_cast<size_t>(n));
    block[0] = static_cast<unsigned int>(n);
    for (int i = 0; i < n; ++i) block[1 + i] = selection[i]->GetHandle();
    return block;
  });
}
