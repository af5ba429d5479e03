// The pseudo-random numbers of a model build: the circles' start angles, the tool paths' contour
// distances, the base-height offsets and the perturbations of the solid operations.
//
// Every build owns its generator (TModelRandomScope), seeded with kSolidModelSeed, and the draws
// made on its thread while it runs come from it in build order: one design gives the same model,
// bit for bit, however often and on whatever thread it is built, whatever other builds draw at
// the same time. Draws outside any build come from a generator of the calling thread.
#pragma once

#include <cstdint>

inline constexpr std::uint32_t kSolidModelSeed = 25021;

// A linear congruential generator with 15-bit results.
class CModelRandom {
public:
  explicit CModelRandom(std::uint32_t seed = kSolidModelSeed) : state_(seed) {}
  // The next value, 0..32767.
  std::uint32_t Next() {
    state_ = state_ * 214013u + 2531011u;
    return (state_ >> 16) & 0x7fffu;
  }
  std::uint32_t State() const { return state_; }
  void SetState(std::uint32_t state) { state_ = state; }

private:
  std::uint32_t state_;
};

// The generator of one build: from construction to destruction the draws of this thread come
// from it. Scopes nest; the inner one gives the outer its generator back when it ends.
class TModelRandomScope {
public:
  explicit TModelRandomScope(std::uint32_t seed = kSolidModelSeed);
  ~TModelRandomScope();
  TModelRandomScope(const TModelRandomScope&) = delete;
  TModelRandomScope& operator=(const TModelRandomScope&) = delete;

private:
  CModelRandom own_;
  CModelRandom* outer_;
};

// The next value, 0..32767, of the generator draws come from now.
std::uint32_t NextSolidRandom();
// The state of the generator draws come from now, and setting it: a computation whose result is
// kept, and given again for the same state, leaves the generator as the computation did.
std::uint32_t SolidRandomState();
// Whether draws come from a build's generator now, not from the thread's own.
bool InModelRandomScope();
void SetSolidRandomState(std::uint32_t state);
// 0.08888 + (next value mod 1000) / 30000: from 0.08888 to 0.12218.
float SolidJitterAmount();
