// Zero-filled memory mapped on its own and advised onto transparent huge pages.
#include "huge_page_memory.h"

#include <sys/mman.h>

#include <cstdint>

namespace ostrivel {

void* MapHugePages(size_t bytes, size_t& mapped) {
  // Over-map by one huge page and cut the ends off, so that the block starts
  // on a huge-page boundary and every huge page of it can be one.
  mapped = 0;
  if (bytes > SIZE_MAX - 2 * kHugePageBytes) return nullptr;
  const size_t total = (bytes + 2 * kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes;
  void* raw = mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  mapped = total;
  const uintptr_t start = reinterpret_cast<uintptr_t>(raw);
  const uintptr_t aligned = (start + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes;
  const size_t head = aligned - start;
  if (head) munmap(raw, head);
  mapped -= kHugePageBytes;
  munmap(reinterpret_cast<void*>(aligned + mapped), kHugePageBytes - head);
#ifdef MADV_HUGEPAGE
  madvise(reinterpret_cast<void*>(aligned), mapped, MADV_HUGEPAGE);
#endif
  return reinterpret_cast<void*>(aligned);
}

void UnmapHugePages(void* data, size_t mapped) {
  if (data && mapped) munmap(data, mapped);
}

}  // namespace ostrivel
