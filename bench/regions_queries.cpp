// Speed of the region queries the experts and the mill planning ask of every region, beside
// GEOS on the same outlines in the same program: the distance between two outlines, the
// validity test (its self-crossing search), the distance from a line to a region, the division
// of a region along a line (GEOS: the two halves cut off by half-planes) and the chamfer of all
// corners (GEOS: an inward buffer with mitred joins). Each runs on stars of 2,000 and 20,000
// vertices; the goals are within twice GEOS for the first three and within three times for the
// last two, with growth no worse than n log n.
#include <benchmark/benchmark.h>

#include <geos_c.h>

#include <cmath>
#include <memory>
#include <vector>

#include "drawing/drawing_classes.h"
#include "drawing/group.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/straight.h"
#include "regions/ce_region.h"
#include "regions/divide_region.h"
#include "regions/region_analyzer.h"
#include "regions/region_chamfer.h"
#include "regions/region_distance.h"

namespace {

constexpr double kPi = 3.141592653589793;

// A star of n vertices about (cx, cy): radii 80 to 100 in a wave of 37 periods, so that its
// corners turn both ways.
std::vector<CEPoint> StarPoints(int n, double cx, double cy) {
  std::vector<CEPoint> points;
  points.reserve(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    const double a = 2 * kPi * i / n, r = 90 + 10 * std::sin(37 * a);
    points.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
  }
  return points;
}

std::unique_ptr<CERegion> StarRegion(int n, double cx, double cy) {
  const std::vector<CEPoint> points = StarPoints(n, cx, cy);
  auto region = std::make_unique<CERegion>();
  region->IsOuter = true;
  for (std::size_t i = 0; i < points.size(); ++i)
    region->InsertAfterCurrent(std::make_unique<CEStraight>(points[i], points[(i + 1) % points.size()]));
  return region;
}

void Quiet(const char*, ...) {}

// GEOS with its messages silenced, and polygons of our outlines.
class TGeos {
public:
  TGeos() : context_(GEOS_init_r()) {
    GEOSContext_setNoticeHandler_r(context_, Quiet);
    GEOSContext_setErrorHandler_r(context_, Quiet);
  }
  ~TGeos() {
    for (GEOSGeometry* g : owned_) GEOSGeom_destroy_r(context_, g);
    GEOS_finish_r(context_);
  }
  TGeos(const TGeos&) = delete;
  TGeos& operator=(const TGeos&) = delete;

  GEOSContextHandle_t Context() const { return context_; }
  GEOSGeometry* Polygon(const std::vector<CEPoint>& points) {
    const unsigned n = static_cast<unsigned>(points.size());
    GEOSCoordSequence* sequence = GEOSCoordSeq_create_r(context_, n + 1, 2);
    for (unsigned i = 0; i <= n; ++i) GEOSCoordSeq_setXY_r(context_, sequence, i, points[i % n].x, points[i % n].y);
    GEOSGeometry* shell = GEOSGeom_createLinearRing_r(context_, sequence);
    return Own(GEOSGeom_createPolygon_r(context_, shell, nullptr, 0));
  }
  GEOSGeometry* Line(double x1, double y1, double x2, double y2) {
    GEOSCoordSequence* sequence = GEOSCoordSeq_create_r(context_, 2, 2);
    GEOSCoordSeq_setXY_r(context_, sequence, 0, x1, y1);
    GEOSCoordSeq_setXY_r(context_, sequence, 1, x2, y2);
    return Own(GEOSGeom_createLineString_r(context_, sequence));
  }
  GEOSGeometry* Own(GEOSGeometry* g) {
    owned_.push_back(g);
    return g;
  }

private:
  GEOSContextHandle_t context_;
  std::vector<GEOSGeometry*> owned_;
};

// --- The distance between two outlines: a star and the same star moved 185 to the right, their
// nearest points 5 apart.

void Distance(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const auto a = StarRegion(n, 0, 0), b = StarRegion(n, 205, 0);
  double d = 0;
  for (auto _ : state) benchmark::DoNotOptimize(d = CalcMinDistanceBetweenCERegions(a.get(), b.get(), nullptr));
  state.counters["distance"] = d;
  state.SetComplexityN(n);
}
BENCHMARK(Distance)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->Complexity();

void GeosDistance(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  TGeos geos;
  GEOSGeometry* a = geos.Polygon(StarPoints(n, 0, 0));
  GEOSGeometry* b = geos.Polygon(StarPoints(n, 205, 0));
  double d = 0;
  for (auto _ : state) benchmark::DoNotOptimize(GEOSDistance_r(geos.Context(), a, b, &d));
  state.counters["distance"] = d;
  state.SetComplexityN(n);
}
BENCHMARK(GeosDistance)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->Complexity();

// --- Validity: a simple outline, so that every pair that could cross is looked at.

void Validity(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const auto region = StarRegion(n, 0, 0);
  bool valid = false;
  for (auto _ : state) benchmark::DoNotOptimize(valid = region->IsValid());
  state.counters["valid"] = valid;
  state.SetComplexityN(n);
}
BENCHMARK(Validity)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->Complexity();

void GeosValidity(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  TGeos geos;
  GEOSGeometry* polygon = geos.Polygon(StarPoints(n, 0, 0));
  char valid = 0;
  for (auto _ : state) benchmark::DoNotOptimize(valid = GEOSisValid_r(geos.Context(), polygon));
  state.counters["valid"] = valid;
  state.SetComplexityN(n);
}
BENCHMARK(GeosValidity)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->Complexity();

// --- A machine view holding the star as a group of straights.

struct TStarView {
  std::unique_ptr<CMachineDrawingContainer> View;
  CGroup* Star = nullptr;

  explicit TStarView(int n) : View(std::make_unique<CMachineDrawingContainer>(nullptr)) {
    RegisterDrawingClasses();
    const std::vector<CEPoint> points = StarPoints(n, 0, 0);
    std::vector<CGraphic*> lines;
    lines.reserve(points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
      const CEPoint a = points[i], b = points[(i + 1) % points.size()];
      lines.push_back(View->AddStraightForMachine(mttUndefined, true, a.x, a.y, b.x, b.y));
    }
    Star = View->NewGroupFromItems(lines.data(), static_cast<int>(lines.size()));
  }
};

// --- The distance from a line to a region: a bend line passing the star 3 from its outline.

void LineToRegion(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  TStarView star(n);
  C2DAnalyzer analyzer;
  float d = 0;
  for (auto _ : state) benchmark::DoNotOptimize(d = analyzer.GetMinDistanceLineToRegion(star.Star, 103, -50, 103, 50));
  state.counters["distance"] = d;
  state.SetComplexityN(n);
}
BENCHMARK(LineToRegion)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->Complexity();

void GeosLineToRegion(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  TGeos geos;
  GEOSGeometry* polygon = geos.Polygon(StarPoints(n, 0, 0));
  GEOSGeometry* line = geos.Line(103, -50, 103, 50);
  double d = 0;
  for (auto _ : state) benchmark::DoNotOptimize(GEOSDistance_r(geos.Context(), line, polygon, &d));
  state.counters["distance"] = d;
  state.SetComplexityN(n);
}
BENCHMARK(GeosLineToRegion)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->Complexity();

// The first run in a process touches fresh memory for every line it makes, which at 20,000
// corners costs more in page faults than the work itself; the slow runs below repeat once or
// twice where GEOS repeats hundreds of times. One untimed run first, so that both are measured
// warm.
template <typename Run>
void WarmUp(int n, Run run) {
  auto star = std::make_unique<TStarView>(n);
  run(*star);
}

// --- Division of the star along a slanted line through it (the view is turned there and back).

void Divide(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  int halves = 0;
  WarmUp(n, [](TStarView& star) {
    CStraight* line = star.View->AddStraightForMachine(mttUndefined, true, -120, -37, 120, 41);
    CDivideRegion division(star.View.get(), line, 1.0);
  });
  for (auto _ : state) {
    state.PauseTiming();
    auto star = std::make_unique<TStarView>(n);
    CStraight* line = star->View->AddStraightForMachine(mttUndefined, true, -120, -37, 120, 41);
    state.ResumeTiming();
    {
      CDivideRegion division(star->View.get(), line, 1.0);
      halves = division.RightRegions.GetCount() + division.LeftRegions.GetCount();
    }
    state.PauseTiming();
    star.reset();
    state.ResumeTiming();
  }
  state.counters["halves"] = halves;
  state.SetComplexityN(n);
}
BENCHMARK(Divide)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->Complexity();

void GeosDivide(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  TGeos geos;
  GEOSGeometry* polygon = geos.Polygon(StarPoints(n, 0, 0));
  // The half-planes either side of the line, as large quadrilaterals.
  const CEPoint from{-120, -37}, to{120, 41};
  const double dx = to.x - from.x, dy = to.y - from.y, scale = 10.0;
  const CEPoint left{-dy * scale, dx * scale};
  const CEPoint a{from.x - dx * scale, from.y - dy * scale}, b{to.x + dx * scale, to.y + dy * scale};
  GEOSGeometry* leftSide = geos.Polygon({a, b, {b.x + left.x, b.y + left.y}, {a.x + left.x, a.y + left.y}});
  GEOSGeometry* rightSide = geos.Polygon({a, {a.x - left.x, a.y - left.y}, {b.x - left.x, b.y - left.y}, b});
  int halves = 0;
  for (auto _ : state) {
    halves = 0;
    for (GEOSGeometry* side : {leftSide, rightSide}) {
      GEOSGeometry* half = GEOSIntersection_r(geos.Context(), polygon, side);
      halves += GEOSGetNumGeometries_r(geos.Context(), half);
      GEOSGeom_destroy_r(geos.Context(), half);
    }
  }
  state.counters["halves"] = halves;
  state.SetComplexityN(n);
}
BENCHMARK(GeosDivide)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->Complexity();

// --- Chamfer of every corner of the star by a tenth of its shortest side.

void Chamfer(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const double distance = 0.1 * 2 * kPi * 80 / n;
  bool done = false;
  WarmUp(n, [distance](TStarView& star) { ChamferRegionCorners(star.Star, distance); });
  for (auto _ : state) {
    state.PauseTiming();
    auto star = std::make_unique<TStarView>(n);
    state.ResumeTiming();
    done = ChamferRegionCorners(star->Star, distance);
    state.PauseTiming();
    star.reset();
    state.ResumeTiming();
  }
  state.counters["done"] = done;
  state.SetComplexityN(n);
}
BENCHMARK(Chamfer)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->Complexity();

void GeosInwardBuffer(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  TGeos geos;
  GEOSGeometry* polygon = geos.Polygon(StarPoints(n, 0, 0));
  const double distance = 0.1 * 2 * kPi * 80 / n;
  int vertices = 0;
  for (auto _ : state) {
    GEOSGeometry* buffer =
        GEOSBufferWithStyle_r(geos.Context(), polygon, -distance, 1, GEOSBUF_CAP_FLAT, GEOSBUF_JOIN_MITRE, 5.0);
    vertices = GEOSGetNumCoordinates_r(geos.Context(), buffer);
    GEOSGeom_destroy_r(geos.Context(), buffer);
  }
  state.counters["vertices"] = vertices;
  state.SetComplexityN(n);
}
BENCHMARK(GeosInwardBuffer)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace
