// A 64-bit mix of whole words, for fingerprints compared within one run of the program (never
// stored): cheap enough to pass over views of many thousand lines before every query.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

struct TWordHash {
  std::uint64_t Value = 1469598103934665603ull;
  void Word(std::uint64_t w) {
    Value ^= w + 0x9E3779B97F4A7C15ull + (Value << 6) + (Value >> 2);
    Value *= 1099511628211ull;
  }
  void Add(double v) {
    std::uint64_t w = 0;
    std::memcpy(&w, &v, sizeof w);
    Word(w);
  }
  void Add(const void* p) { Word(reinterpret_cast<std::uintptr_t>(p)); }
  void Add(std::int64_t v) { Word(static_cast<std::uint64_t>(v)); }
  void Add(const double* values, int n) {
    for (int i = 0; i < n; ++i) Add(values[i]);
  }
  // The bytes eight at a time, the rest one by one, after their count.
  void AddBytes(const std::uint8_t* bytes, std::size_t n) {
    Word(n);
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
      std::uint64_t w = 0;
      std::memcpy(&w, bytes + i, 8);
      Word(w);
    }
    for (; i < n; ++i) Word(bytes[i]);
  }
};
