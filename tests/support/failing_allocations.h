#pragma once
// Makes large allocations fail on the calling thread, to show what code does
// when memory runs out, and counts the blocks not yet freed. Linking this file
// replaces the global operator new.
#include <cstddef>

namespace testsupport {

// While alive, every allocation of at least `bytes` made through operator new
// on this thread throws std::bad_alloc. Other threads are unaffected.
class FailingAllocations {
 public:
  explicit FailingAllocations(std::size_t bytes);
  ~FailingAllocations();
  FailingAllocations(const FailingAllocations&) = delete;
  FailingAllocations& operator=(const FailingAllocations&) = delete;

 private:
  std::size_t previous_;
};

// Blocks made through operator new and not yet freed, on all threads: a
// difference across a call shows what the call left allocated.
long LiveBlocks();

}  // namespace testsupport
