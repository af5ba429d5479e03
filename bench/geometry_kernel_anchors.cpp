// The geometry kernel beside the anchor libraries, on the same inputs in the same program:
// - the tool walk outwards and inwards along a wavy contour of 500, 2,000 and 8,000 pieces
//   (tool radius 0.5) beside GEOS's buffer and Clipper's round offset of its outline (arcs as
//   chords of at most pi/16, round joins within 0.01);
// - 10,000 inside tests on a star of 500 to 40,000 vertices through the prepared polygon
//   beside GEOS's prepared polygon (preparation included on both sides);
// - the self-crossing test of the same stars beside GEOS's simplicity test and Boost.Geometry's
//   self-intersection test.
// - paired rows, ours and the anchor timed by turns in every iteration with their ratio
//   (ours / anchor) as a counter, at sizes ten times apart: 10,000 single inside tests on a
//   star of 2,500 and 25,000 vertices beside Clipper's PointInPolygon, 10,000 inside tests
//   through the prepared form (made in the loop) beside GEOS's prepared contains test, and the
//   polygon's properties (perimeter, area, centroid, orientation, concavity) beside
//   Boost.Geometry's area alone.
// Goals: the walk within 2x the faster anchor, the inside tests within 2x prepared GEOS, the
// self-crossing test within 2x the faster anchor, and each growing with an exponent of at most
// 1.3 from 500 to 8,000 (compare the times at the two sizes); a single inside test within 1.5x
// Clipper's, the properties within 2x Boost's area, growing linearly.
#include <benchmark/benchmark.h>

#include <boost/geometry.hpp>

#include "clipper_offset.h"
#include "geometry/polygon.h"
#include "geometry/polygon_relations.h"
#include "kernel_anchor_shapes.h"

namespace {

using namespace kernel_bench;
namespace bg = boost::geometry;

constexpr double kToolRadius = 0.5;
constexpr double kArcTolerance = 0.01;
constexpr int kProbes = 10000;

// ---------------------------------------------------------------- the tool walk

void Walk(benchmark::State& state, bool inside) {
  const std::vector<TToolPathPiece> contour = WavyContour(static_cast<int>(state.range(0)));
  std::size_t pieces = 0;
  for (auto _ : state) {
    CToolPathWalker walker(contour, kToolRadius, inside);
    walker.BuildSequence();
    walker.Walk();
    pieces = 0;
    for (const TToolPathRun& run : walker.Runs()) pieces += run.size();
    benchmark::DoNotOptimize(walker.Runs().data());
  }
  state.counters["pieces"] = static_cast<double>(pieces);
}
void WalkOutwards(benchmark::State& state) { Walk(state, false); }
void WalkInwards(benchmark::State& state) { Walk(state, true); }
BENCHMARK(WalkOutwards)->Arg(500)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond);
BENCHMARK(WalkInwards)->Arg(500)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond);

// Segments a quarter turn for a round join of the tool radius within the tolerance.
int QuadrantSegments() {
  const double step = 2 * std::acos(1 - kArcTolerance / kToolRadius);
  return std::max(1, static_cast<int>(std::ceil(kPi / 2 / step)));
}

void GeosBuffer(benchmark::State& state, double distance) {
  GEOSContextHandle_t context = MakeGeosContext();
  GEOSGeometry* polygon = GeosPolygon(context, OutlineOf(WavyContour(static_cast<int>(state.range(0)))));
  int vertices = 0;
  for (auto _ : state) {
    GEOSGeometry* buffer = GEOSBufferWithStyle_r(context, polygon, distance, QuadrantSegments(), GEOSBUF_CAP_ROUND,
                                                 GEOSBUF_JOIN_ROUND, 5.0);
    vertices = GEOSGetNumCoordinates_r(context, buffer);
    GEOSGeom_destroy_r(context, buffer);
  }
  state.counters["vertices"] = vertices;
  GEOSGeom_destroy_r(context, polygon);
  GEOS_finish_r(context);
}
void GeosBufferOutwards(benchmark::State& state) { GeosBuffer(state, kToolRadius); }
void GeosBufferInwards(benchmark::State& state) { GeosBuffer(state, -kToolRadius); }
BENCHMARK(GeosBufferOutwards)->Arg(500)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond);
BENCHMARK(GeosBufferInwards)->Arg(500)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond);

void ClipperOffset(benchmark::State& state, double distance) {
  bench_anchors::TimeClipperRoundOffset(state, OutlineOf(WavyContour(static_cast<int>(state.range(0)))), distance,
                                        kArcTolerance);
}
void ClipperOutwards(benchmark::State& state) { ClipperOffset(state, kToolRadius); }
void ClipperInwards(benchmark::State& state) { ClipperOffset(state, -kToolRadius); }
BENCHMARK(ClipperOutwards)->Arg(500)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond);
BENCHMARK(ClipperInwards)->Arg(500)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------- inside tests

CPolygon StarAsPolygon(int vertices) {
  CPolygon polygon;
  for (const TXY& p : StarPolygon(vertices))
    polygon.Points.push_back(T2DCoordDef{static_cast<float>(p.x), static_cast<float>(p.y)});
  polygon.PointCount = static_cast<std::int32_t>(polygon.Points.size());
  return polygon;
}

void InsideTestsPrepared(benchmark::State& state) {
  const CPolygon polygon = StarAsPolygon(static_cast<int>(state.range(0)));
  const std::vector<TXY> probes = ProbePoints(kProbes);
  int inside = 0;
  for (auto _ : state) {
    const CPreparedPolygon prepared(polygon);
    inside = 0;
    for (const TXY& p : probes) {
      bool touch = false;
      inside += prepared.ContainsPoint(static_cast<float>(p.x), static_cast<float>(p.y), touch, true) ? 1 : 0;
    }
    benchmark::DoNotOptimize(inside);
  }
  state.counters["inside"] = inside;
}
BENCHMARK(InsideTestsPrepared)->Arg(500)->Arg(2000)->Arg(8000)->Arg(40000)->Unit(benchmark::kMillisecond);

void InsideTestsGeosPrepared(benchmark::State& state) {
  GEOSContextHandle_t context = MakeGeosContext();
  GEOSGeometry* polygon = GeosPolygon(context, StarPolygon(static_cast<int>(state.range(0))));
  std::vector<GEOSGeometry*> probes;
  for (const TXY& p : ProbePoints(kProbes)) {
    GEOSCoordSequence* s = GEOSCoordSeq_create_r(context, 1, 2);
    GEOSCoordSeq_setXY_r(context, s, 0, p.x, p.y);
    probes.push_back(GEOSGeom_createPoint_r(context, s));
  }
  int inside = 0;
  for (auto _ : state) {
    const GEOSPreparedGeometry* prepared = GEOSPrepare_r(context, polygon);
    inside = 0;
    for (GEOSGeometry* p : probes) inside += GEOSPreparedCovers_r(context, prepared, p) == 1 ? 1 : 0;
    GEOSPreparedGeom_destroy_r(context, prepared);
    benchmark::DoNotOptimize(inside);
  }
  state.counters["inside"] = inside;
  for (GEOSGeometry* p : probes) GEOSGeom_destroy_r(context, p);
  GEOSGeom_destroy_r(context, polygon);
  GEOS_finish_r(context);
}
BENCHMARK(InsideTestsGeosPrepared)->Arg(500)->Arg(2000)->Arg(8000)->Arg(40000)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------- paired with their anchors

// Clipper works on integers: the star in micrometres.
constexpr double kClipperScale = 1e6;

ClipperLib::IntPoint ClipperPoint(const TXY& p) {
  return ClipperLib::IntPoint(static_cast<ClipperLib::cInt>(std::llround(p.x * kClipperScale)),
                              static_cast<ClipperLib::cInt>(std::llround(p.y * kClipperScale)));
}

void InsideTestVsClipper(benchmark::State& state) {
  const int vertices = static_cast<int>(state.range(0));
  const CPolygon polygon = StarAsPolygon(vertices);
  ClipperLib::Path path;
  for (const TXY& p : StarPolygon(vertices)) path.push_back(ClipperPoint(p));
  const std::vector<TXY> probes = ProbePoints(kProbes);
  std::vector<ClipperLib::IntPoint> clipperProbes;
  for (const TXY& p : probes) clipperProbes.push_back(ClipperPoint(p));
  int ours = 0, theirs = 0;
  PairedTimes(
      state, [] {},
      [&] {
        ours = 0;
        for (const TXY& p : probes) {
          bool touch = false;
          ours += polygon.ContainsPoint(static_cast<float>(p.x), static_cast<float>(p.y), touch, true) ? 1 : 0;
        }
        benchmark::DoNotOptimize(ours);
      },
      [&] {
        theirs = 0;
        for (const ClipperLib::IntPoint& p : clipperProbes) theirs += ClipperLib::PointInPolygon(p, path) != 0 ? 1 : 0;
        benchmark::DoNotOptimize(theirs);
      });
  state.counters["inside"] = ours;
  state.counters["anchor_inside"] = theirs;
}
BENCHMARK(InsideTestVsClipper)->Arg(2500)->Arg(25000)->UseManualTime()->Unit(benchmark::kMillisecond);

void PreparedInsideVsGeos(benchmark::State& state) {
  const int vertices = static_cast<int>(state.range(0));
  const CPolygon polygon = StarAsPolygon(vertices);
  const std::vector<TXY> probes = ProbePoints(kProbes);
  GEOSContextHandle_t context = MakeGeosContext();
  GEOSGeometry* geosPolygon = GeosPolygon(context, StarPolygon(vertices));
  std::vector<GEOSGeometry*> geosProbes;
  for (const TXY& p : probes) {
    GEOSCoordSequence* s = GEOSCoordSeq_create_r(context, 1, 2);
    GEOSCoordSeq_setXY_r(context, s, 0, p.x, p.y);
    geosProbes.push_back(GEOSGeom_createPoint_r(context, s));
  }
  int ours = 0, theirs = 0;
  PairedTimes(
      state, [] {},
      [&] {
        const CPreparedPolygon prepared(polygon);
        ours = 0;
        for (const TXY& p : probes) {
          bool touch = false;
          ours += prepared.ContainsPoint(static_cast<float>(p.x), static_cast<float>(p.y), touch, false) ? 1 : 0;
        }
        benchmark::DoNotOptimize(ours);
      },
      [&] {
        const GEOSPreparedGeometry* prepared = GEOSPrepare_r(context, geosPolygon);
        theirs = 0;
        for (GEOSGeometry* p : geosProbes) theirs += GEOSPreparedContains_r(context, prepared, p) == 1 ? 1 : 0;
        GEOSPreparedGeom_destroy_r(context, prepared);
        benchmark::DoNotOptimize(theirs);
      });
  state.counters["inside"] = ours;
  state.counters["anchor_inside"] = theirs;
  for (GEOSGeometry* p : geosProbes) GEOSGeom_destroy_r(context, p);
  GEOSGeom_destroy_r(context, geosPolygon);
  GEOS_finish_r(context);
}
BENCHMARK(PreparedInsideVsGeos)->Arg(2500)->Arg(25000)->Arg(250000)->UseManualTime()->Unit(benchmark::kMillisecond);

void PropertiesVsBoostArea(benchmark::State& state) {
  using TPoint = bg::model::d2::point_xy<double>;
  const int vertices = static_cast<int>(state.range(0));
  CPolygon polygon = StarAsPolygon(vertices);
  bg::model::ring<TPoint, false, false> ring;
  for (const TXY& p : StarPolygon(vertices)) ring.push_back(TPoint(p.x, p.y));
  double area = 0.0;
  PairedTimes(
      state, [] {},
      [&] {
        polygon.UpdateProperties();
        benchmark::ClobberMemory();
      },
      [&] {
        area = bg::area(ring);
        benchmark::DoNotOptimize(area);
      });
  state.counters["area"] = polygon.Area;
  state.counters["anchor_area"] = area;
}
BENCHMARK(PropertiesVsBoostArea)->Arg(2500)->Arg(25000)->Arg(250000)->UseManualTime()->Unit(benchmark::kMicrosecond);

// ---------------------------------------------------------------- self-crossing

void SelfCrossing(benchmark::State& state) {
  const CPolygon polygon = StarAsPolygon(static_cast<int>(state.range(0)));
  bool crossing = true;
  for (auto _ : state) {
    crossing = polygon.IsSelfIntersecting();
    benchmark::DoNotOptimize(crossing);
  }
  if (crossing) state.SkipWithError("the star crosses itself");
}
BENCHMARK(SelfCrossing)->Arg(500)->Arg(2000)->Arg(8000)->Arg(40000)->Unit(benchmark::kMillisecond);

void SelfCrossingGeos(benchmark::State& state) {
  GEOSContextHandle_t context = MakeGeosContext();
  GEOSGeometry* ring =
      GEOSGeom_createLinearRing_r(context, GeosSequence(context, StarPolygon(static_cast<int>(state.range(0))), true));
  char simple = 0;
  for (auto _ : state) {
    simple = GEOSisSimple_r(context, ring);
    benchmark::DoNotOptimize(simple);
  }
  if (simple != 1) state.SkipWithError("GEOS finds the star not simple");
  GEOSGeom_destroy_r(context, ring);
  GEOS_finish_r(context);
}
BENCHMARK(SelfCrossingGeos)->Arg(500)->Arg(2000)->Arg(8000)->Arg(40000)->Unit(benchmark::kMillisecond);

void SelfCrossingBoost(benchmark::State& state) {
  using TPoint = bg::model::d2::point_xy<double>;
  bg::model::ring<TPoint, false, false> ring;
  for (const TXY& p : StarPolygon(static_cast<int>(state.range(0)))) ring.push_back(TPoint(p.x, p.y));
  // intersects() of one geometry tells whether it crosses itself (is_simple only looks for
  // repeated points and spikes in a ring).
  bool crossing = true;
  for (auto _ : state) {
    crossing = bg::intersects(ring);
    benchmark::DoNotOptimize(crossing);
  }
  if (crossing) state.SkipWithError("Boost finds the star crossing itself");
}
BENCHMARK(SelfCrossingBoost)->Arg(500)->Arg(2000)->Arg(8000)->Arg(40000)->Unit(benchmark::kMillisecond);

}  // namespace
