// Where each address stands first in a list (of a group's lines, mostly): an open-addressing
// table made once for a list of thousands of lines and asked once or twice per line, where a
// node-based map allocates per entry and a sorted copy costs n log n to make.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class CFirstPlaces {
public:
  // Room for count addresses (no more may be added).
  explicit CFirstPlaces(std::size_t count) {
    if (count == 0) return;
    std::size_t slots = 16;
    while (slots < 2 * count) slots *= 2;
    keys_.assign(slots, nullptr);
    places_.assign(slots, 0);
    mask_ = slots - 1;
  }

  // Files the address at the place unless it is filed already (its first place stays); whether
  // it was new.
  bool Add(const void* p, std::size_t place) {
    if (p == nullptr) {
      if (hasNull_) return false;
      hasNull_ = true;
      nullPlace_ = place;
      return true;
    }
    for (std::size_t s = Slot(p);; s = (s + 1) & mask_) {
      if (keys_[s] == p) return false;
      if (keys_[s] == nullptr) {
        keys_[s] = p;
        places_[s] = place;
        return true;
      }
    }
  }

  // The address's first place, or none when it is not filed.
  std::size_t Find(const void* p, std::size_t none) const {
    if (p == nullptr) return hasNull_ ? nullPlace_ : none;
    if (keys_.empty()) return none;
    for (std::size_t s = Slot(p);; s = (s + 1) & mask_) {
      if (keys_[s] == p) return places_[s];
      if (keys_[s] == nullptr) return none;
    }
  }

private:
  std::size_t Slot(const void* p) const {
    const auto h = (static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(p)) >> 3) * 0x9E3779B97F4A7C15ull;
    return static_cast<std::size_t>(h ^ (h >> 32)) & mask_;
  }

  std::vector<const void*> keys_;
  std::vector<std::size_t> places_;
  std::size_t mask_ = 0;
  bool hasNull_ = false;
  std::size_t nullPlace_ = 0;
};
