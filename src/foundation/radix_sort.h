// A stable counting sort of values by unsigned keys, eleven bits of the key at a time from the
// lowest: a few passes over the values instead of a comparison sort's many branches, for long
// lists of keys that order as wanted when compared as unsigned numbers.
#pragma once

#include <cstddef>
#include <type_traits>
#include <utility>
#include <vector>

// Orders keys and values (of the same length) by the keys, keeping the order of values of equal
// keys. keysTo, valuesTo and counts are working space, kept by callers that sort often.
template <typename TKey, typename TValue>
void RadixSortByKey(std::vector<TKey>& keys, std::vector<TValue>& values, std::vector<TKey>& keysTo,
                    std::vector<TValue>& valuesTo, std::vector<std::size_t>& counts) {
  static_assert(std::is_unsigned_v<TKey>);
  const std::size_t n = keys.size();
  if (n == 0) return;
  keysTo.resize(n);
  valuesTo.resize(n);
  constexpr int kDigitBits = 11;
  constexpr std::size_t kBuckets = std::size_t{1} << kDigitBits;
  constexpr int kKeyBits = static_cast<int>(sizeof(TKey) * 8);
  for (int shift = 0; shift < kKeyBits; shift += kDigitBits) {
    counts.assign(kBuckets, 0);
    for (const TKey key : keys) ++counts[(key >> shift) & (kBuckets - 1)];
    // A digit all the keys share moves nothing.
    if (counts[(keys[0] >> shift) & (kBuckets - 1)] == n) continue;
    std::size_t at = 0;
    for (std::size_t& c : counts) {
      const std::size_t here = c;
      c = at;
      at += here;
    }
    for (std::size_t k = 0; k < n; ++k) {
      const std::size_t to = counts[(keys[k] >> shift) & (kBuckets - 1)]++;
      keysTo[to] = keys[k];
      valuesTo[to] = std::move(values[k]);
    }
    keys.swap(keysTo);
    values.swap(valuesTo);
  }
}
