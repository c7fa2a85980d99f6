#pragma once
// Conversions between node handles from the scripting side and node sets.
#include "change_tracker.h"

// The scene node with this handle, or null.
INode* NodeFromHandle(ULONG handle);
// The nodes of handles[0..count-1]; a handle that names no node adds null.
// No array reads as no handles.
NodeSet NodeSetFromHandles(const unsigned int* handles, int count);
// An array of set-size int pointers (HandleArrayRegistry), entry i pointing to
// a one-int block (IntBlockRegistry) holding the handle of the i-th node in
// set order. The set must not hold null.
int** NodeSetToHandleArray(const NodeSet& nodes);
// A new int (CountRegistry) holding the number of nodes in the set.
int* NodeSetToCount(const NodeSet& nodes);
