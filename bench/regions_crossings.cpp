// Speed of the region geometry's crossing tests: primitive pairs, point-in-region and the
// crossings of two outlines, on regions of the size the polygon conversion makes (about 300
// chords).
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "regions/ce_crossings.h"
#include "regions/ce_region.h"

namespace {

// Times single primitive pairs first, then whole outlines built by Star. Inputs are fixed or built
// before the timed loop, except in CloseChain, whose loop builds the outline itself.
constexpr double kPi = 3.141592653589793;

// A closed star-like outline of n chords about (cx, cy).
std::unique_ptr<CERegion> Star(int n, double cx, double cy) {
  auto region = std::make_unique<CERegion>();
  auto at = [&](int i) {
    // The radius swings between 8 and 12 in seven waves.
    const double a = 2 * kPi * i / n, r = 10 + 2 * std::sin(7 * a);
    return CEPoint{cx + r * std::cos(a), cy + r * std::sin(a)};
  };
  // Neighbouring chords compute their shared end from the same index, so it matches exactly; the
  // last end, at(n), equals at(0) only up to rounding.
  for (int i = 0; i < n; ++i) region->Append(std::make_unique<CEStraight>(at(i), at(i + 1)));
  region->CloseChain();
  return region;
}

void StraightStraight(benchmark::State& state) {
  const CEStraight a({0, 0}, {10, 7}), b({0, 9}, {12, -1});
  for (auto _ : state) benchmark::DoNotOptimize(CEPrimitive::Intersects(&a, &b));
}
BENCHMARK(StraightStraight);

void StraightArc(benchmark::State& state) {
  // The line y = 3 cuts the circle of radius 5 at x = -4 and 4.
  const CEStraight s({-10, 3}, {10, 3});
  const CEArc arc({0, 0}, 5, 0, kPi, true);
  for (auto _ : state) benchmark::DoNotOptimize(CEPrimitive::Intersects(&s, &arc));
}
BENCHMARK(StraightArc);

void ArcArc(benchmark::State& state) {
  // The full circles meet at (3, 4) and (3, -4).
  const CEArc a({0, 0}, 5, 0, kPi, true), b({6, 0}, 5, kPi / 2, 3 * kPi / 2, true);
  for (auto _ : state) benchmark::DoNotOptimize(CEPrimitive::Intersects(&a, &b));
}
BENCHMARK(ArcArc);

void ContainsPoint(benchmark::State& state) {
  auto region = Star(static_cast<int>(state.range(0)), 0, 0);
  double x = -12;
  for (auto _ : state) {
    benchmark::DoNotOptimize(region->ContainsPoint({x, 0.37}));
    // Sweeps 98 points from -12 to 12.25, so both inside and outside answers are timed.
    x = x > 12 ? -12 : x + 0.25;
  }
}
BENCHMARK(ContainsPoint)->Arg(30)->Arg(300);

void IntersectRegions(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  // Centres about 5.8 apart with radii of 8 to 12 make the outlines cross.
  auto a = Star(n, 0, 0), b = Star(n, 5, 3);
  for (auto _ : state) benchmark::DoNotOptimize(CERegion::IntersectRegion(a.get(), b.get()));
}
BENCHMARK(IntersectRegions)->Arg(30)->Arg(300);

void CloseChain(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  // Includes allocating, appending and freeing all n chords.
  for (auto _ : state) benchmark::DoNotOptimize(Star(n, 0, 0));
}
BENCHMARK(CloseChain)->Arg(30)->Arg(300);

}  // namespace
