// Values found by a pointer in an array sorted by it: made once and asked many times, with no
// node per entry as a hash table has (a view's region map and its index are made again for every
// through question).
#pragma once

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

template <typename K, typename V>
class TPointerIndex {
public:
  void clear() { entries_.clear(); }
  bool empty() const { return entries_.empty(); }
  void reserve(std::size_t n) { entries_.reserve(n); }
  // Entries are added, then sorted once before the first Find.
  void Add(K* key, V value) { entries_.emplace_back(key, std::move(value)); }
  // Sorted by key; entries of one key stay in the order they were added.
  void Sort() {
    std::stable_sort(entries_.begin(), entries_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  }
  // The value of the key's first entry; null when it has none.
  const V* Find(const K* key) const {
    const auto it = std::lower_bound(entries_.begin(), entries_.end(), key,
                                     [](const auto& entry, const K* k) { return entry.first < k; });
    return it == entries_.end() || it->first != key ? nullptr : &it->second;
  }
  bool HasRepeatedKey() const {
    return std::adjacent_find(entries_.begin(), entries_.end(),
                              [](const auto& a, const auto& b) { return a.first == b.first; }) != entries_.end();
  }

private:
  std::vector<std::pair<K*, V>> entries_;
};
