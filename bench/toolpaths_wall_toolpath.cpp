// Speed of the wall toolpath: the tool-centre loop outside a gear-like plate of 1,000, 10,000 and
// 100,000 straights, built in its view (lines, group, styling, the loop's rotation, the approach
// and retract), beside Clipper's ClipperOffset and GEOS's buffer of the same ring at the same
// offset with round joins, in the same program. Our joints are true arcs; the others
// approximate theirs to within 0.01 mm. The goal: within twice the faster of the two, and a
// growth no worse than n log n (the complexity line of each family). Each family warms up for a
// second first: a fresh process pays the first touch of its memory, which is not the builder's.
#include <benchmark/benchmark.h>

#include <geos_c.h>

#include <cmath>
#include <memory>
#include <vector>

#include "clipper_offset.h"
#include "drawing/drawing_classes.h"
#include "drawing/group.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/straight.h"
#include "toolpaths/toolpath_lines.h"
#include "toolpaths/wall_toolpath.h"

namespace {

constexpr double kPi = 3.141592653589793;
constexpr int kSubdivisions = 5;       // straights per tooth side
constexpr double kPitch = 6.0;         // mm of root circle per tooth
constexpr double kToothHeight = 3.0;
constexpr double kOffset = 1.0;        // the tool's radius
constexpr double kArcTolerance = 0.01;

// A plate of n / 20 straight-flanked teeth, every side cut into five straights, counter-clockwise.
std::vector<T2DPoint> GearOutline(int vertices) {
  const int teeth = vertices / (4 * kSubdivisions);
  const double root = teeth * kPitch / (2 * kPi), tip = root + kToothHeight;
  std::vector<T2DPoint> corners;
  for (int i = 0; i < teeth; ++i) {
    const double a = 2 * kPi * i / teeth, pitch = 2 * kPi / teeth;
    const double radius[4] = {root, tip, tip, root};
    const double angle[4] = {a, a + 0.2 * pitch, a + 0.5 * pitch, a + 0.7 * pitch};
    for (int k = 0; k < 4; ++k) corners.push_back({radius[k] * std::cos(angle[k]), radius[k] * std::sin(angle[k])});
  }
  std::vector<T2DPoint> points;
  points.reserve(static_cast<std::size_t>(vertices));
  for (std::size_t i = 0; i < corners.size(); ++i) {
    const T2DPoint a = corners[i], b = corners[(i + 1) % corners.size()];
    for (int k = 0; k < kSubdivisions; ++k)
      points.push_back({a.x + (b.x - a.x) * k / kSubdivisions, a.y + (b.y - a.y) * k / kSubdivisions});
  }
  return points;
}

struct TGearView {
  std::unique_ptr<CMachineDrawingContainer> View;
  CGroup* Gear = nullptr;
};

TGearView MakeGearView(const std::vector<T2DPoint>& points) {
  TGearView g;
  g.View = std::make_unique<CMachineDrawingContainer>(nullptr);
  std::vector<CGraphic*> lines;
  lines.reserve(points.size());
  for (std::size_t i = 0; i < points.size(); ++i)
    lines.push_back(g.View->AddStraight(true, points[i], points[(i + 1) % points.size()]));
  g.Gear = g.View->NewGroupFromItems(lines.data(), static_cast<int>(lines.size()));
  g.Gear->SetLineMachineTool(mttMill);
  g.Gear->SetHeight(1, 10.0);
  return g;
}

void Ours(benchmark::State& state) {
  RegisterDrawingClasses();
  const int n = static_cast<int>(state.range(0));
  const std::vector<T2DPoint> points = GearOutline(n);
  int moves = 0;
  for (auto _ : state) {
    state.PauseTiming();
    TGearView g = MakeGearView(points);
    state.ResumeTiming();
    CDrawingPrim* path = BuildWallToolpath(g.View.get(), g.Gear, nullptr, false, kOffset, 2 * kOffset,
                                           kToolpathWorkColor, kToolpathSlewColor, true, false, nullptr, true, 0.0);
    benchmark::DoNotOptimize(path);
    state.PauseTiming();
    moves = path != nullptr ? path->GetItemsCount() : 0;
    g.View.reset();
    state.ResumeTiming();
  }
  state.counters["moves"] = moves;
  state.SetComplexityN(n);
}
BENCHMARK(Ours)->RangeMultiplier(10)->Range(1000, 100000)->MinWarmUpTime(1)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oNLogN);

void QuietGeos(const char*, ...) {}

// Segments a quarter turn for a round join of radius d within the tolerance.
int QuadrantSegments(double d) {
  const double step = 2 * std::acos(1 - kArcTolerance / d);
  return std::max(1, static_cast<int>(std::ceil(kPi / 2 / step)));
}

void Geos(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  GEOSContextHandle_t context = GEOS_init_r();
  GEOSContext_setNoticeHandler_r(context, QuietGeos);
  GEOSContext_setErrorHandler_r(context, QuietGeos);
  const std::vector<T2DPoint> points = GearOutline(n);
  GEOSCoordSequence* sequence = GEOSCoordSeq_create_r(context, static_cast<unsigned>(n + 1), 2);
  for (int i = 0; i <= n; ++i) {
    const T2DPoint& p = points[static_cast<std::size_t>(i % n)];
    GEOSCoordSeq_setXY_r(context, sequence, static_cast<unsigned>(i), p.x, p.y);
  }
  GEOSGeometry* shell = GEOSGeom_createLinearRing_r(context, sequence);
  GEOSGeometry* polygon = GEOSGeom_createPolygon_r(context, shell, nullptr, 0);
  int vertices = 0;
  for (auto _ : state) {
    GEOSGeometry* buffer = GEOSBufferWithStyle_r(context, polygon, kOffset, QuadrantSegments(kOffset),
                                                 GEOSBUF_CAP_ROUND, GEOSBUF_JOIN_ROUND, 5.0);
    vertices = GEOSGetNumCoordinates_r(context, buffer);
    GEOSGeom_destroy_r(context, buffer);
  }
  state.counters["vertices"] = vertices;
  state.SetComplexityN(n);
  GEOSGeom_destroy_r(context, polygon);
  GEOS_finish_r(context);
}
BENCHMARK(Geos)->RangeMultiplier(10)->Range(1000, 100000)->MinWarmUpTime(1)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oNLogN);

void Clipper(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  bench_anchors::TimeClipperRoundOffset(state, GearOutline(n), kOffset, kArcTolerance);
  state.SetComplexityN(n);
}
BENCHMARK(Clipper)->RangeMultiplier(10)->Range(1000, 100000)->MinWarmUpTime(1)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oNLogN);

}  // namespace
