// Scratch arrays on both sides of the size from which they are mapped on
// their own: zeroed, writable to the last element, and moved without a copy.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>

#include "draco/large_array.h"

using namespace ostrivel;

namespace {

TEST(LargeArrayTest, ZeroedAndWritableToTheEnd) {
  constexpr size_t kHuge = size_t{2} << 20;
  for (const size_t bytes : {size_t{0}, size_t{8}, kHuge - 8, kHuge, kHuge + 8, 5 * kHuge + 4096}) {
    SCOPED_TRACE(bytes);
    LargeArray<uint64_t> array(bytes / 8);
    ASSERT_EQ(array.size(), bytes / 8);
    ASSERT_NE(array.get(), nullptr);
    for (size_t i = 0; i < array.size(); i += 509) EXPECT_EQ(array[i], 0u);
    if (array.size() == 0) continue;
    EXPECT_EQ(array[array.size() - 1], 0u);
    array[array.size() - 1] = 7;
    const LargeArray<uint64_t> moved = std::move(array);
    EXPECT_EQ(array.size(), 0u);
    EXPECT_EQ(moved[moved.size() - 1], 7u);
  }
}

TEST(LargeArrayTest, ImpossibleSizeThrows) {
  EXPECT_THROW(LargeArray<uint64_t>(SIZE_MAX / 4), std::bad_alloc);
#if LARGE_ARRAY_MAPS
  // Within the element count, but rounding up to huge pages would wrap.
  EXPECT_THROW(LargeArray<uint8_t>(SIZE_MAX - 1), std::bad_alloc);
#endif
}

}  // namespace
