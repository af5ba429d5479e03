// Speed of the region offset: a gear-like plate of 10,000 straights offset outwards and
// inwards with its loops extracted, beside GEOS's buffer and Clipper's offset (round joins)
// of the same outline in the same program. Our joints are true arcs; the others approximate
// theirs to within 0.01 mm, which is what the comparison holds them to. The goal: within
// twice the faster of the two.
#include <benchmark/benchmark.h>

#include <geos_c.h>

#include <cmath>
#include <cstdarg>
#include <memory>
#include <vector>

#include "clipper_offset.h"
#include "regions/ce_region.h"

namespace {

constexpr double kPi = 3.141592653589793;
constexpr int kTeeth = 50;
constexpr int kSubdivisions = 50;
constexpr int kVertices = kTeeth * 4 * kSubdivisions;
constexpr double kArcTolerance = 0.01;

// A plate with 50 straight-flanked teeth from radius 47 to 53, every side cut into 50 equal
// straights: 10,000 vertices. The gaps between the teeth are 1.8 wide at the root, so that an
// offset of 1 outwards pinches them shut below, and the tips 2 wide, so that 1 inwards brings
// the flanks together: both leave folds for the loops to cut away.
std::vector<CEPoint> GearOutline() {
  std::vector<CEPoint> corners;
  for (int i = 0; i < kTeeth; ++i) {
    const double a = 2 * kPi * i / kTeeth, pitch = 2 * kPi / kTeeth;
    const double radius[4] = {47, 53, 53, 47};
    const double angle[4] = {a, a + 0.2 * pitch, a + 0.5 * pitch, a + 0.7 * pitch};
    for (int k = 0; k < 4; ++k) corners.push_back({radius[k] * std::cos(angle[k]), radius[k] * std::sin(angle[k])});
  }
  std::vector<CEPoint> points;
  points.reserve(kVertices);
  for (std::size_t i = 0; i < corners.size(); ++i) {
    const CEPoint a = corners[i], b = corners[(i + 1) % corners.size()];
    for (int k = 0; k < kSubdivisions; ++k)
      points.push_back({a.x + (b.x - a.x) * k / kSubdivisions, a.y + (b.y - a.y) * k / kSubdivisions});
  }
  return points;
}

std::unique_ptr<CERegion> GearRegion() {
  const std::vector<CEPoint> points = GearOutline();
  auto region = std::make_unique<CERegion>();
  region->IsOuter = true;
  for (std::size_t i = 0; i < points.size(); ++i) {
    region->InsertAfterCurrent(std::make_unique<CEStraight>(points[i], points[(i + 1) % points.size()]));
  }
  return region;
}

int CountPrimitives(const CERegion& region) {
  int n = 0;
  for (const CERegion* r = &region; r; r = r->Next.get())
    for (const CEPrimitive* p = r->First; p; p = p->Next) ++n;
  return n;
}

void Ours(benchmark::State& state, double distance) {
  const std::unique_ptr<CERegion> gear = GearRegion();
  int pieces = 0;
  for (auto _ : state) {
    std::unique_ptr<CERegion> offset = gear->Offset(distance);
    pieces = CountPrimitives(*offset);
    benchmark::DoNotOptimize(offset);
  }
  state.counters["pieces"] = pieces;
}

void OursOutwards(benchmark::State& state) { Ours(state, 1.0); }
void OursInwards(benchmark::State& state) { Ours(state, -1.0); }
BENCHMARK(OursOutwards)->Unit(benchmark::kMillisecond);
BENCHMARK(OursInwards)->Unit(benchmark::kMillisecond);

void QuietGeos(const char*, ...) {}

// Segments a quarter turn for a round join of radius d within the tolerance.
int QuadrantSegments(double d) {
  const double step = 2 * std::acos(1 - kArcTolerance / d);
  return std::max(1, static_cast<int>(std::ceil(kPi / 2 / step)));
}

void Geos(benchmark::State& state, double distance) {
  GEOSContextHandle_t context = GEOS_init_r();
  GEOSContext_setNoticeHandler_r(context, QuietGeos);
  GEOSContext_setErrorHandler_r(context, QuietGeos);
  const std::vector<CEPoint> points = GearOutline();
  GEOSCoordSequence* sequence = GEOSCoordSeq_create_r(context, kVertices + 1, 2);
  for (int i = 0; i <= kVertices; ++i) {
    const CEPoint& p = points[i % kVertices];
    GEOSCoordSeq_setXY_r(context, sequence, i, p.x, p.y);
  }
  GEOSGeometry* shell = GEOSGeom_createLinearRing_r(context, sequence);
  GEOSGeometry* polygon = GEOSGeom_createPolygon_r(context, shell, nullptr, 0);
  const int segments = QuadrantSegments(std::fabs(distance));
  int vertices = 0;
  for (auto _ : state) {
    GEOSGeometry* buffer =
        GEOSBufferWithStyle_r(context, polygon, distance, segments, GEOSBUF_CAP_ROUND, GEOSBUF_JOIN_ROUND, 5.0);
    vertices = GEOSGetNumCoordinates_r(context, buffer);
    GEOSGeom_destroy_r(context, buffer);
  }
  state.counters["vertices"] = vertices;
  GEOSGeom_destroy_r(context, polygon);
  GEOS_finish_r(context);
}

void GeosOutwards(benchmark::State& state) { Geos(state, 1.0); }
void GeosInwards(benchmark::State& state) { Geos(state, -1.0); }
BENCHMARK(GeosOutwards)->Unit(benchmark::kMillisecond);
BENCHMARK(GeosInwards)->Unit(benchmark::kMillisecond);

void Clipper(benchmark::State& state, double distance) {
  bench_anchors::TimeClipperRoundOffset(state, GearOutline(), distance, kArcTolerance);
}

void ClipperOutwards(benchmark::State& state) { Clipper(state, 1.0); }
void ClipperInwards(benchmark::State& state) { Clipper(state, -1.0); }
BENCHMARK(ClipperOutwards)->Unit(benchmark::kMillisecond);
BENCHMARK(ClipperInwards)->Unit(benchmark::kMillisecond);

}  // namespace
