// A set of pointers in one open-addressed table. Operations on tens of thousands of items (a
// division's lines, the lines a deletion or a group leave takes) ask such a set once per item;
// a node per pointer costs an allocation each and scatters the lookups over the heap.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <utility>
#include <vector>

class TPointerSet {
public:
  TPointerSet() = default;
  template <typename Range>
  explicit TPointerSet(const Range& items) {
    Reserve(static_cast<std::size_t>(std::distance(std::begin(items), std::end(items))));
    for (const auto* p : items) Insert(p);
  }

  // Room for count pointers; the set is emptied.
  void Reserve(std::size_t count) {
    std::size_t size = 16;
    while (size < 2 * count) size *= 2;
    if (size < slots_.size()) size = slots_.size();
    slots_.assign(size, nullptr);
    count_ = 0;
    shift_ = 64;
    for (std::size_t s = size; s > 1; s /= 2) --shift_;
  }
  // Empties the set, keeping the room.
  void Clear() {
    std::fill(slots_.begin(), slots_.end(), nullptr);
    count_ = 0;
  }
  // Null is never held.
  void Insert(const void* p) {
    if (p == nullptr) return;
    if (2 * (count_ + 1) > slots_.size()) Grow();
    std::size_t i = Home(p);
    while (slots_[i] != nullptr && slots_[i] != p) i = (i + 1) & (slots_.size() - 1);
    if (slots_[i] == nullptr) {
      slots_[i] = p;
      ++count_;
    }
  }
  bool Contains(const void* p) const {
    if (p == nullptr || slots_.empty()) return false;
    for (std::size_t i = Home(p);; i = (i + 1) & (slots_.size() - 1)) {
      if (slots_[i] == p) return true;
      if (slots_[i] == nullptr) return false;
    }
  }
  // The number of distinct pointers held.
  std::size_t Size() const { return count_; }

private:
  std::size_t Home(const void* p) const {
    // Blocks of one pool lie at a fixed stride: the bits are mixed before the top ones are
    // taken, as one multiplication leaves runs of such addresses clustered in the table.
    std::uint64_t h = reinterpret_cast<std::uintptr_t>(p);
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    return static_cast<std::size_t>((h * 0x9E3779B97F4A7C15ull) >> shift_);
  }
  void Grow() {
    std::vector<const void*> old = std::move(slots_);
    count_ = 0;
    Reserve(old.size());
    for (const void* p : old)
      if (p != nullptr) Insert(p);
  }

  std::vector<const void*> slots_;
  std::size_t count_ = 0;
  int shift_ = 64;
};
