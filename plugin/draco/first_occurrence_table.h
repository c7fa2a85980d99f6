#pragma once
// A flat, open-addressing hash table that numbers distinct keys 0, 1, 2, ...
// in the order in which they are first offered.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#include "draco/large_array.h"

namespace ostrivel {

// Mixes a few 32-bit words into a 64-bit hash whose top bits are well spread.
template <size_t N>
inline uint64_t HashWords(const uint32_t (&words)[N]) {
  uint64_t h = 0x9E3779B97F4A7C15ull;
  for (size_t i = 0; i < N; ++i) {
    h = (h ^ words[i]) * 0xFF51AFD7ED558CCDull;
    h ^= h >> 32;
  }
  h *= 0xC4CEB9FE1A85EC53ull;
  return h ^ (h >> 29);
}

// The keys stay with the caller, stored in arrays by number; a slot holds the
// top 32 bits of the key's hash and its number, so a probe touches 8 bytes
// and keys are compared only when those 32 bits agree. At most 2^31 keys.
class FirstOccurrenceTable {
 public:
  // Room for `expected` keys before the table first grows.
  explicit FirstOccurrenceTable(size_t expected) {
    unsigned bits = 4;
    while (bits < 32 && (size_t{1} << bits) * 3 / 4 < expected) ++bits;
    Resize(bits);
  }

  // The number of an equal key offered before (`equal(number)` compares the
  // offered key with the key stored under that number), or else `next`: the
  // caller must then store the offered key under `next` and offer the next
  // key with `next` + 1.
  template <class Equal>
  uint32_t Offer(uint64_t hash, uint32_t next, const Equal& equal) {
    const uint32_t tag = static_cast<uint32_t>(hash >> 32);
    for (size_t i = Home(tag);; i = (i + 1) & mask_) {
      Slot& slot = slots_[i];
      if (slot.numberPlusOne == 0) {
        slot = {tag, next + 1};
        if (++count_ > limit_) Grow();
        return next;
      }
      if (slot.tag == tag && equal(slot.numberPlusOne - 1)) return slot.numberPlusOne - 1;
    }
  }

  // Starts loading the home slot of a key that will be offered soon.
  void Prefetch(uint64_t hash) const {
    __builtin_prefetch(&slots_[Home(static_cast<uint32_t>(hash >> 32))]);
  }

 private:
  struct Slot {
    uint32_t tag;
    uint32_t numberPlusOne;  // 0: empty
  };

  size_t Home(uint32_t tag) const { return (static_cast<uint64_t>(tag) << 32) >> shift_; }

  // Fresh slots are zero: empty.
  void Resize(unsigned bits) {
    slots_ = LargeArray<Slot>(size_t{1} << bits);
    mask_ = slots_.size() - 1;
    shift_ = 64 - bits;
    limit_ = slots_.size() * 3 / 4;
  }

  // The tags alone place every number again: no key is read.
  void Grow() {
    const LargeArray<Slot> old = std::move(slots_);
    Resize(static_cast<unsigned>(64 - shift_ + 1));
    for (size_t k = 0; k < old.size(); ++k) {
      const Slot& slot = old[k];
      if (slot.numberPlusOne == 0) continue;
      size_t i = Home(slot.tag);
      while (slots_[i].numberPlusOne != 0) i = (i + 1) & mask_;
      slots_[i] = slot;
    }
  }

  LargeArray<Slot> slots_;
  size_t mask_ = 0;
  unsigned shift_ = 64;
  size_t count_ = 0;
  size_t limit_ = 0;
};

// Numbers `count` keys of N words in order of first occurrence: numbers[i] is
// the number of key i. keyAt(i, key) fills in key i, or returns false to stop
// (NumberKeys then returns false); stored(number) gives the N words stored
// under a number; add(i, key) stores key i, a new one, under the next number.
// Keys are read, hashed and their home slots loaded some keys ahead, so that
// the table's cache misses overlap.
template <size_t N, class KeyAt, class Stored, class Add>
bool NumberKeys(uint64_t count, size_t expected, const KeyAt& keyAt, const Stored& stored,
                const Add& add, uint32_t* numbers) {
  constexpr uint64_t kAhead = 16;
  FirstOccurrenceTable table(expected);
  uint32_t keys[kAhead][N];
  uint64_t hashes[kAhead];
  auto load = [&](uint64_t i) {
    if (!keyAt(i, keys[i % kAhead])) return false;
    hashes[i % kAhead] = HashWords(keys[i % kAhead]);
    table.Prefetch(hashes[i % kAhead]);
    return true;
  };
  for (uint64_t i = 0; i < count && i < kAhead; ++i) {
    if (!load(i)) return false;
  }
  uint32_t next = 0;
  for (uint64_t i = 0; i < count; ++i) {
    const uint32_t(&key)[N] = keys[i % kAhead];
    const uint32_t number = table.Offer(hashes[i % kAhead], next, [&](uint32_t k) {
      return std::memcmp(stored(k), key, sizeof key) == 0;
    });
    if (number == next) {
      add(i, key);
      ++next;
    }
    numbers[i] = number;
    if (i + kAhead < count && !load(i + kAhead)) return false;
  }
  return true;
}

}  // namespace ostrivel
