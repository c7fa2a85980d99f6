// The replaced global operator new behind FailingAllocations and LiveBlocks. Every form
// allocates with malloc and frees with free, so that no form is mixed with
// the run-time's own (sanitizers check the pairing).
#include "failing_allocations.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

thread_local std::size_t failAtOrAbove = 0;  // 0: nothing fails
std::atomic<long> liveBlocks{0};

void* Allocate(std::size_t size) {
  if (failAtOrAbove && size >= failAtOrAbove) throw std::bad_alloc();
  void* p = std::malloc(size ? size : 1);
  if (!p) throw std::bad_alloc();
  liveBlocks.fetch_add(1, std::memory_order_relaxed);
  return p;
}

void Free(void* p) noexcept {
  if (!p) return;
  liveBlocks.fetch_sub(1, std::memory_order_relaxed);
  std::free(p);
}

void* AllocateOrNull(std::size_t size) noexcept {
  try {
    return Allocate(size);
  } catch (...) {
    return nullptr;
  }
}

}  // namespace

namespace testsupport {

FailingAllocations::FailingAllocations(std::size_t bytes) : previous_(failAtOrAbove) {
  failAtOrAbove = bytes;
}

FailingAllocations::~FailingAllocations() { failAtOrAbove = previous_; }

long LiveBlocks() { return liveBlocks.load(std::memory_order_relaxed); }

}  // namespace testsupport

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return AllocateOrNull(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return AllocateOrNull(size);
}
void operator delete(void* p) noexcept { Free(p); }
void operator delete[](void* p) noexcept { Free(p); }
void operator delete(void* p, std::size_t) noexcept { Free(p); }
void operator delete[](void* p, std::size_t) noexcept { Free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Free(p); }
