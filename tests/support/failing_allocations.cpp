// The replaced global operator new behind FailingAllocations. Every form
// allocates with malloc and frees with free, so that no form is mixed with
// the run-time's own (sanitizers check the pairing).
#include "failing_allocations.h"

#include <cstdlib>
#include <new>

namespace {

thread_local std::size_t failAtOrAbove = 0;  // 0: nothing fails

void* Allocate(std::size_t size) {
  if (failAtOrAbove && size >= failAtOrAbove) throw std::bad_alloc();
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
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

}  // namespace testsupport

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return AllocateOrNull(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return AllocateOrNull(size);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
