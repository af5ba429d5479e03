// Speed of the pocket clearing toolpath: BuildVolumeToolpath on a gear-like pocket of 200, 2,000
// and 20,000 straights (the same pocket of 50 teeth, drawn finer and finer) with 3, 30 and 300 round
// islands standing in it, the same tool throughout: the rings, their trimming at the islands and
// the passes round them, built in the view. Beside it the same rings made by Clipper (ClipperOffset
// inward by D/2 + S, then by 0.75 D until nothing is left, the islands' offsets subtracted from
// each ring with a difference) and by GEOS (buffer and difference), in the same program. Our
// rings' joints are true arcs; the others approximate theirs to within 0.01 mm. The goal: within
// twice the faster of the two, and a growth no worse than n log n (the complexity line of each
// family). Each family warms up for a second first.
#include <benchmark/benchmark.h>

#include <clipper.hpp>
#include <geos_c.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "drawing/circular.h"
#include "drawing/drawing_classes.h"
#include "drawing/group.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/straight.h"
#include "toolpaths/toolpath_lines.h"
#include "toolpaths/volume_toolpath.h"

namespace {

constexpr double kPi = 3.141592653589793;
constexpr int kTeeth = 50;
constexpr double kRoot = 150.0;      // the pocket's root radius, whatever the straights
constexpr double kToothHeight = 3.0;
constexpr double kTool = 6.0;
constexpr double kAllowance = 0.3;
constexpr double kIslandRadius = 1.0;
constexpr double kIslandsWithin = 135.0;
constexpr double kArcTolerance = 0.01;

struct TPoint {
  double x, y;
};

// A pocket of 50 straight-flanked teeth round a root circle of 150 mm, its outline walked in n
// straights of one length (the kernel takes lines under 0.04 mm for noise): the same pocket drawn
// finer and finer. Counter-clockwise.
std::vector<TPoint> GearOutline(int vertices) {
  const double root = kRoot, tip = root + kToothHeight;
  std::vector<TPoint> corners;
  for (int i = 0; i < kTeeth; ++i) {
    const double a = 2 * kPi * i / kTeeth, pitch = 2 * kPi / kTeeth;
    const double radius[4] = {root, tip, tip, root};
    const double angle[4] = {a, a + 0.2 * pitch, a + 0.5 * pitch, a + 0.7 * pitch};
    for (int k = 0; k < 4; ++k) corners.push_back({radius[k] * std::cos(angle[k]), radius[k] * std::sin(angle[k])});
  }
  std::vector<double> along{0.0};
  for (std::size_t i = 0; i < corners.size(); ++i) {
    const TPoint a = corners[i], b = corners[(i + 1) % corners.size()];
    along.push_back(along.back() + std::hypot(b.x - a.x, b.y - a.y));
  }
  std::vector<TPoint> points;
  points.reserve(static_cast<std::size_t>(vertices));
  std::size_t side = 0;
  for (int k = 0; k < vertices; ++k) {
    const double s = along.back() * k / vertices;
    while (along[side + 1] < s) ++side;
    const TPoint a = corners[side], b = corners[(side + 1) % corners.size()];
    const double t = (s - along[side]) / (along[side + 1] - along[side]);
    points.push_back({a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t});
  }
  return points;
}

// Islands on a sunflower spiral, evenly over the pocket.
std::vector<TPoint> IslandCentres(int count) {
  std::vector<TPoint> centres;
  for (int i = 0; i < count; ++i) {
    const double r = kIslandsWithin * std::sqrt((i + 0.5) / count), a = i * 2.399963229728653;
    centres.push_back({r * std::cos(a), r * std::sin(a)});
  }
  return centres;
}

int IslandsFor(int vertices) { return vertices / 200 * 3; }

struct TPocketView {
  std::unique_ptr<CMachineDrawingContainer> View;
  CGroup* Outer = nullptr;
  CGroup* Pocket = nullptr;
};

TPocketView MakePocketView(const std::vector<TPoint>& points, const std::vector<TPoint>& islands) {
  TPocketView v;
  v.View = std::make_unique<CMachineDrawingContainer>(nullptr);
  v.Outer = v.View->AddRectangle(true, false, T2DPoint{-200, -200}, T2DPoint{200, 200});
  v.Outer->SetLineMachineTool(mttMill);
  v.Outer->SetHeight(1, 20.0);
  std::vector<CGraphic*> lines;
  lines.reserve(points.size());
  for (std::size_t i = 0; i < points.size(); ++i) {
    const TPoint a = points[i], b = points[(i + 1) % points.size()];
    lines.push_back(v.View->AddStraight(true, T2DPoint{a.x, a.y}, T2DPoint{b.x, b.y}));
  }
  v.Pocket = v.View->NewGroupFromItems(lines.data(), static_cast<int>(lines.size()));
  v.Pocket->SetLineMachineTool(mttMill);
  v.Pocket->SetHeight(1, 5.0);
  for (const TPoint& c : islands) v.View->AddCircleForMachine(mttMill, true, c.x, c.y, kIslandRadius)->SetHeight(1, 15.0);
  return v;
}

void Ours(benchmark::State& state) {
  RegisterDrawingClasses();
  const int n = static_cast<int>(state.range(0));
  const std::vector<TPoint> points = GearOutline(n);
  const std::vector<TPoint> islands = IslandCentres(IslandsFor(n));
  int moves = 0;
  for (auto _ : state) {
    state.PauseTiming();
    TPocketView v = MakePocketView(points, islands);
    state.ResumeTiming();
    CDrawingPrim* path = BuildVolumeToolpath(v.View.get(), v.Pocket, v.Outer, kAllowance, kTool, 5.0,
                                             kToolpathWorkColor, kToolpathSlewColor, false, nullptr, false);
    benchmark::DoNotOptimize(path);
    state.PauseTiming();
    moves = path != nullptr ? path->GetItemsCount() : 0;
    v.View.reset();
    state.ResumeTiming();
  }
  state.counters["moves"] = moves;
  state.counters["islands"] = static_cast<double>(islands.size());
  state.SetComplexityN(n);
}
BENCHMARK(Ours)->Arg(200)->Arg(2000)->Arg(20000)->MinWarmUpTime(1)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oNLogN);

// Clipper works on integers: micrometres.
constexpr double kScale = 1000.0;

ClipperLib::Path ClipperPath(const std::vector<TPoint>& points) {
  ClipperLib::Path path;
  for (const TPoint& p : points)
    path.emplace_back(static_cast<ClipperLib::cInt>(std::llround(p.x * kScale)),
                      static_cast<ClipperLib::cInt>(std::llround(p.y * kScale)));
  return path;
}

ClipperLib::Paths Offset(const ClipperLib::Paths& paths, double distance) {
  ClipperLib::ClipperOffset offset(2.0, kArcTolerance * kScale);
  offset.AddPaths(paths, ClipperLib::jtRound, ClipperLib::etClosedPolygon);
  ClipperLib::Paths solution;
  offset.Execute(solution, distance * kScale);
  return solution;
}

void Clipper(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const ClipperLib::Paths pocket{ClipperPath(GearOutline(n))};
  ClipperLib::Paths islands;
  for (const TPoint& c : IslandCentres(IslandsFor(n))) islands.push_back(ClipperPath({{c.x, c.y}}));
  std::size_t vertices = 0;
  for (auto _ : state) {
    // The islands' contours: the centres grown by the island's radius and D/2 + S.
    ClipperLib::ClipperOffset grow(2.0, kArcTolerance * kScale);
    grow.AddPaths(islands, ClipperLib::jtRound, ClipperLib::etOpenRound);
    ClipperLib::Paths contours;
    grow.Execute(contours, (kIslandRadius + kTool / 2 + kAllowance) * kScale);
    vertices = 0;
    ClipperLib::Paths ring = Offset(pocket, -(kTool / 2 + kAllowance));
    while (!ring.empty()) {
      ClipperLib::Clipper clip;
      clip.AddPaths(ring, ClipperLib::ptSubject, false);
      clip.AddPaths(contours, ClipperLib::ptClip, true);
      ClipperLib::PolyTree tree;
      clip.Execute(ClipperLib::ctDifference, tree, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
      ClipperLib::Paths cut;
      ClipperLib::OpenPathsFromPolyTree(tree, cut);
      for (const ClipperLib::Path& p : cut) vertices += p.size();
      ring = Offset(ring, -0.75 * kTool);
    }
  }
  state.counters["vertices"] = static_cast<double>(vertices);
  state.SetComplexityN(n);
}
BENCHMARK(Clipper)->Arg(200)->Arg(2000)->Arg(20000)->MinWarmUpTime(1)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oNLogN);

void QuietGeos(const char*, ...) {}

int QuadrantSegments(double d) {
  const double step = 2 * std::acos(1 - kArcTolerance / d);
  return std::max(1, static_cast<int>(std::ceil(kPi / 2 / step)));
}

void Geos(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  GEOSContextHandle_t context = GEOS_init_r();
  GEOSContext_setNoticeHandler_r(context, QuietGeos);
  GEOSContext_setErrorHandler_r(context, QuietGeos);
  const std::vector<TPoint> points = GearOutline(n);
  GEOSCoordSequence* sequence = GEOSCoordSeq_create_r(context, static_cast<unsigned>(n + 1), 2);
  for (int i = 0; i <= n; ++i) {
    const TPoint& p = points[static_cast<std::size_t>(i % n)];
    GEOSCoordSeq_setXY_r(context, sequence, static_cast<unsigned>(i), p.x, p.y);
  }
  GEOSGeometry* polygon = GEOSGeom_createPolygon_r(context, GEOSGeom_createLinearRing_r(context, sequence), nullptr, 0);
  std::vector<GEOSGeometry*> centres;
  for (const TPoint& c : IslandCentres(IslandsFor(n))) centres.push_back(GEOSGeom_createPointFromXY_r(context, c.x, c.y));
  GEOSGeometry* centreSet =
      GEOSGeom_createCollection_r(context, GEOS_MULTIPOINT, centres.data(), static_cast<unsigned>(centres.size()));
  const double reach = kTool / 2 + kAllowance;
  int vertices = 0;
  for (auto _ : state) {
    GEOSGeometry* contours =
        GEOSBuffer_r(context, centreSet, kIslandRadius + reach, QuadrantSegments(kIslandRadius + reach));
    vertices = 0;
    GEOSGeometry* ring = GEOSBuffer_r(context, polygon, -reach, QuadrantSegments(reach));
    while (ring != nullptr && !GEOSisEmpty_r(context, ring)) {
      GEOSGeometry* lines = GEOSBoundary_r(context, ring);
      GEOSGeometry* cut = GEOSDifference_r(context, lines, contours);
      vertices += GEOSGetNumCoordinates_r(context, cut);
      GEOSGeom_destroy_r(context, cut);
      GEOSGeom_destroy_r(context, lines);
      GEOSGeometry* next = GEOSBuffer_r(context, ring, -0.75 * kTool, QuadrantSegments(0.75 * kTool));
      GEOSGeom_destroy_r(context, ring);
      ring = next;
    }
    if (ring != nullptr) GEOSGeom_destroy_r(context, ring);
    GEOSGeom_destroy_r(context, contours);
  }
  state.counters["vertices"] = vertices;
  state.SetComplexityN(n);
  GEOSGeom_destroy_r(context, centreSet);
  GEOSGeom_destroy_r(context, polygon);
  GEOS_finish_r(context);
}
BENCHMARK(Geos)->Arg(200)->Arg(2000)->Arg(20000)->MinWarmUpTime(1)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oNLogN);

}  // namespace
