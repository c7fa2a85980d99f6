#pragma once
// Conversions between node handles from the scripting side and node sets.
#include "nodes/change_tracker.h"

namespace ostrivel {

// The scene node with this handle, or null.
INode* NodeFromHandle(ULONG handle);
// The handles[0..count-1], also those that name no node (they match nothing).
// No array reads as no handles.
NodeSet NodeSetFromHandles(const unsigned int* handles, int count);
// An array of set-size int pointers (HandleArrayRegistry), entry i pointing to
// a one-int block (IntBlockRegistry) holding the i-th handle in set order.
int** NodeSetToHandleArray(const NodeSet& nodes);
// A new int (CountRegistry) holding the number of nodes in the set.
int* NodeSetToCount(const NodeSet& nodes);

}  // namespace ostrivel
