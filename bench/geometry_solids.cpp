// The solids' inside test and the face pairs of two crossing solids at 10^3, 10^4 and 10^5
// faces: boxes whose sides are tiled into small squares, the second turned about a slanted axis
// and pushed halfway through the first, so that the two surfaces cross along a long loop.
// Both go through the kernel's spatial indexes (the faces' boxes seen from above for the vertical
// rays, their boxes in space for the pairs). Goal: each tenfold size at most 13x the time of the
// size before (no worse than n log n); compare the rows. The plain scans the indexes replaced run
// beside them at the two smaller sizes as the reference.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <random>
#include <vector>

#include "geometry/solid.h"
#include "geometry/spatial_index.h"
#include "solid_shapes.h"

namespace {

using namespace solid_shapes;

// Tiles per side for about the given number of faces (6 k^2).
int TilesFor(int faces) {
  int k = 1;
  while (6 * (k + 1) * (k + 1) <= faces) ++k;
  return k;
}

C3DPrimitive& SolidOf(int faces) {
  static std::map<int, std::unique_ptr<C3DPrimitive>> solids;
  auto& solid = solids[faces];
  if (!solid) solid = TiledBox(0, 0, 0, 10, 10, 10, TilesFor(faces));
  return *solid;
}

C3DPrimitive& TurnedSolidOf(int faces) {
  static std::map<int, std::unique_ptr<C3DPrimitive>> solids;
  auto& solid = solids[faces];
  if (!solid) {
    solid = TiledBox(0, 0, 0, 10, 10, 10, TilesFor(faces));
    TTransformMatrix::Translate(solid->PendingTransform, 5, 5, 5);
    TTransformMatrix::RotateAboutAxis(solid->PendingTransform, 0.4, 1, 2, 3);
    TTransformMatrix::Translate(solid->PendingTransform, -5, -5, -5);
    solid->ApplyTransform();
    solid->Translate(4.0f, 3.0f, 2.0f);
    solid->RefreshFaceBounds();
    solid->UpdateBounds();
  }
  return *solid;
}

std::vector<T3DCoordDef> Points(int count) {
  std::mt19937 random(10000);
  std::uniform_real_distribution<float> coordinate(-1.0f, 11.0f);
  std::vector<T3DCoordDef> points(static_cast<std::size_t>(count));
  for (T3DCoordDef& p : points) p = {coordinate(random), coordinate(random), coordinate(random)};
  return points;
}

void InsideTests(benchmark::State& state, bool plain) {
  C3DPrimitive& solid = SolidOf(static_cast<int>(state.range(0)));
  const std::vector<T3DCoordDef> points = Points(10000);
  std::unique_ptr<CPlainScans> scans = plain ? std::make_unique<CPlainScans>() : nullptr;
  for (auto _ : state) {
    int inside = 0;
    for (const T3DCoordDef& p : points) {
      bool onSurface = false;
      inside += solid.ContainsPoint(p, onSurface, false, true);
    }
    benchmark::DoNotOptimize(inside);
  }
  state.counters["faces"] = solid.Faces.GetCount();
}

void BM_TenThousandInsideTests(benchmark::State& state) { InsideTests(state, false); }
void BM_TenThousandInsideTestsPlainScan(benchmark::State& state) { InsideTests(state, true); }

void FacePairs(benchmark::State& state, bool plain) {
  const int faces = static_cast<int>(state.range(0));
  C3DPrimitive& a = SolidOf(faces);
  C3DPrimitive& b = TurnedSolidOf(faces);
  std::unique_ptr<CPlainScans> scans = plain ? std::make_unique<CPlainScans>() : nullptr;
  TSolidFaceIntersections out;
  for (auto _ : state) {
    out.SegmentCounter = 0;
    IntersectSolidFaces(a, b, out);
    benchmark::DoNotOptimize(out.SegmentCounter);
  }
  state.counters["faces"] = a.Faces.GetCount();
  state.counters["pairs"] = out.PairsTested;
  state.counters["segments"] = out.SegmentCounter;
}

void BM_FacePairIntersections(benchmark::State& state) { FacePairs(state, false); }
void BM_FacePairIntersectionsPlainScan(benchmark::State& state) { FacePairs(state, true); }

void BM_GridVolume(benchmark::State& state) {
  C3DPrimitive& solid = TurnedSolidOf(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    solid.CachedVolume = DBL_MAX;
    benchmark::DoNotOptimize(solid.GetVolume());
  }
  state.counters["faces"] = solid.Faces.GetCount();
}

}  // namespace

BENCHMARK(BM_TenThousandInsideTests)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TenThousandInsideTestsPlainScan)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FacePairIntersections)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FacePairIntersectionsPlainScan)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GridVolume)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
