/*
 * Converts handle arrays from the scripting side into node sets, and hands sets back as arrays and
 * counts that the library's registries own.
 */
#include "nodes/node_sets.h"

#include "runtime/returned_memory_registry.h"

namespace ostrivel {

INode* NodeFromHandle(ULONG handle) {
  return ChangeTracker::Instance().CoreInterface()->GetINodeByHandle(handle);
}

NodeSet NodeSetFromHandles(const unsigned int* handles, int count) {
  NodeSet nodes;
  // A null array gives an empty set whatever the count is, and a count of zero or less reads
  // nothing.
  if (!handles) return nodes;
  for (int i = 0; i < count; ++i) nodes.insert(handles[i]);
  return nodes;
}

int** NodeSetToHandleArray(const NodeSet& nodes) {
  // An empty set still gives a zero-length array, registered like any other; the caller learns the
  // length only from NodeSetToCount.
  int** array = new int*[nodes.size()];
  HandleArrayRegistry().Add(array);
  size_t i = 0;
  for (ULONG handle : nodes) {
    int* block = new int[1];
    IntBlockRegistry().Add(block);
    block[0] = static_cast<int>(handle);
    array[i++] = block;
  }
  return array;
}

int* NodeSetToCount(const NodeSet& nodes) {
  int* count = new int(0);
  *count = static_cast<int>(nodes.size());
  CountRegistry().Add(count);
  return count;
}

}  // namespace ostrivel
