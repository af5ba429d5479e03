// The cached box of a line whose box is dear to compute (an arc's quadrant points, a spline's
// extreme points), kept with the geometry it was computed from. Any change of that geometry
// makes the stored box miss, however the change was made (the lines' fields are written
// directly in many places), so the box is never stale.
//
// Two threads may read one view at once (the main thread and a worker), and either may be the
// first to ask for a box: the cache is a sequence lock over atomics, so readers never see half
// a box, and a reader that meets a writer simply computes the box itself.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>

template <int N>
class TBoundsCache {
public:
  TBoundsCache() = default;
  // A copied line starts with no box of its own.
  TBoundsCache(const TBoundsCache&) {}
  TBoundsCache& operator=(const TBoundsCache&) { return *this; }

  // The stored box when it was computed from exactly this geometry.
  bool Find(const double (&key)[N], double box[4]) const {
    const std::uint32_t before = sequence_.load(std::memory_order_acquire);
    if (before == 0 || (before & 1u) != 0) return false;
    bool same = true;
    // Acquire loads of the fields (plain loads on x86): a field written by a writer makes that
    // writer's odd sequence visible to the check below, and the check cannot move above them.
    for (int i = 0; i < N; ++i) same = same && key_[i].load(std::memory_order_acquire) == Bits(key[i]);
    for (int i = 0; i < 4; ++i) box[i] = box_[i].load(std::memory_order_acquire);
    return same && sequence_.load(std::memory_order_relaxed) == before;
  }

  // Stores the box unless another thread is storing one at this moment.
  void Store(const double (&key)[N], const double box[4]) {
    std::uint32_t current = sequence_.load(std::memory_order_relaxed);
    if ((current & 1u) != 0) return;
    if (!sequence_.compare_exchange_strong(current, current + 1, std::memory_order_acquire)) return;
    for (int i = 0; i < N; ++i) key_[i].store(Bits(key[i]), std::memory_order_release);
    for (int i = 0; i < 4; ++i) box_[i].store(box[i], std::memory_order_release);
    // Never back to 0, which means "nothing stored yet".
    sequence_.store(current + 2 == 0 ? 2 : current + 2, std::memory_order_release);
  }

private:
  // Compared bit for bit, so that no geometry (not even a not-a-number) matches by accident.
  static std::uint64_t Bits(double v) {
    std::uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
  }

  std::atomic<std::uint32_t> sequence_{0};
  std::atomic<std::uint64_t> key_[N] = {};
  std::atomic<double> box_[4] = {};
};
