#pragma once
// Zero-filled scratch arrays for the mesh merge: large ones are mapped on
// their own and advised onto transparent huge pages, small ones come from
// calloc.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <type_traits>
#include <utility>

#include "huge_page_memory.h"

#if defined(__SANITIZE_ADDRESS__)
#define LARGE_ARRAY_MAPS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LARGE_ARRAY_MAPS 0
#endif
#endif
#ifndef LARGE_ARRAY_MAPS
#define LARGE_ARRAY_MAPS 1  // AddressSanitizer checks the bounds of calloc's blocks only
#endif

namespace ostrivel {

// Every page of a fresh array is faulted in once as it is first written; with
// 4 KiB pages that costs more than the merge itself on a mesh of a million
// triangles. A huge page is one fault for 2 MiB, and pages never written are
// never faulted in, so an array may be sized for the worst case.
template <class T>
class LargeArray {
  static_assert(std::is_trivially_copyable_v<T>, "the bytes start zeroed and are never constructed");

 public:
  LargeArray() = default;
  explicit LargeArray(size_t count) : count_(count) {
    if (count > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
    const size_t bytes = count * sizeof(T);
    if (!LARGE_ARRAY_MAPS || bytes < kMapFrom) {
      data_ = static_cast<T*>(std::calloc(count ? count : 1, sizeof(T)));
      if (!data_) throw std::bad_alloc();
      return;
    }
    data_ = static_cast<T*>(MapHugePages(bytes, mapped_));
    if (!data_) throw std::bad_alloc();
  }
  LargeArray(LargeArray&& other) noexcept { *this = std::move(other); }
  LargeArray& operator=(LargeArray&& other) noexcept {
    std::swap(data_, other.data_);
    std::swap(count_, other.count_);
    std::swap(mapped_, other.mapped_);
    return *this;
  }
  LargeArray(const LargeArray&) = delete;
  LargeArray& operator=(const LargeArray&) = delete;
  ~LargeArray() {
    if (mapped_)
      UnmapHugePages(data_, mapped_);
    else
      std::free(data_);
  }

  T* get() const { return data_; }
  T& operator[](size_t i) const { return data_[i]; }
  size_t size() const { return count_; }

 private:
  static constexpr size_t kMapFrom = kHugePageBytes;

  T* data_ = nullptr;
  size_t count_ = 0;
  size_t mapped_ = 0;  // 0: from calloc
};

}  // namespace ostrivel
