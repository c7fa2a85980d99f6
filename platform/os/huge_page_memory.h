#pragma once
// Zero-filled memory mapped on its own and advised onto transparent huge pages.
#include <cstddef>

namespace ostrivel {

// At least `bytes` of zeroed memory starting on a huge-page boundary; pages
// never written are never faulted in. Sets `mapped` to what UnmapHugePages
// needs. Null when the system refuses the mapping.
void* MapHugePages(size_t bytes, size_t& mapped);
void UnmapHugePages(void* data, size_t mapped);

// The size of a huge page.
constexpr size_t kHugePageBytes = size_t{2} << 20;

}  // namespace ostrivel
