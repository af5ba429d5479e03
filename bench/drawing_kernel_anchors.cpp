// The drawing kernel beside the anchor libraries and its own walk, on the same inputs:
// - the intersections of a selection of 500, 2,000 and 8,000 straights and arcs (the split
//   command's search, counting) beside Boost.Geometry's R-tree with its segment
//   intersections and GEOS's STR-tree with its line intersections (arcs as chords of at most
//   pi/16);
// - the whole trajectory build in a view (items, group, undo records, the contour clean-up)
//   beside the tool walk alone on the same wavy contour of 500, 2,000 and 8,000 pieces;
// - the equidistant region of the same contours.
// - paired rows, ours and GEOS's buffer of the same outline (arcs as chords of at most pi/16)
//   timed by turns in every iteration with their ratio (ours / anchor) as a counter, at 250
//   and 2,500 pieces: the trajectory build outwards and inwards with a tool of radius 1 beside
//   the buffer with round joins within 0.01, and the equidistant region at 1 outwards and
//   inwards beside the buffer with mitred joins.
// Goals: the intersections within 2x the faster anchor, the trajectory build within 3x the
// walk at 2,000 pieces, the equidistant region under 100 ms at 2,000 pieces, and each growing
// with an exponent of at most 1.3 from 500 to 8,000; the trajectory build and the equidistant
// region within 2x GEOS's buffer at every size, growing no faster than n log n.
#include <benchmark/benchmark.h>

#include <boost/geometry.hpp>
#include <boost/geometry/index/rtree.hpp>
#include <memory>

#include "drawing/circular.h"
#include "drawing/drawing_classes.h"
#include "drawing/drawing_container.h"
#include "drawing/group.h"
#include "drawing/kernel/instrument_region.h"
#include "drawing/kernel/tool_trajectory.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/straight.h"
#include "kernel_anchor_shapes.h"

namespace {

using namespace kernel_bench;
namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;

constexpr double kToolRadius = 0.5;
constexpr double kOffset = 0.3;

// ---------------------------------------------------------------- intersections

std::unique_ptr<CDrawingContainer> ViewOf(const std::vector<TRandomItem>& items) {
  RegisterDrawingClasses();
  auto view = std::make_unique<CDrawingContainer>(nullptr);
  for (const TRandomItem& item : items) {
    if (item.IsArc) view->AddArc(true, T2DPoint{item.Cx, item.Cy}, item.R, item.Start, item.Sweep);
    else view->AddStraight(true, T2DPoint{item.X0, item.Y0}, T2DPoint{item.X1, item.Y1});
  }
  view->SelectAllObjects();
  return view;
}

void Intersections(benchmark::State& state) {
  const std::unique_ptr<CDrawingContainer> view = ViewOf(RandomDrawing(static_cast<int>(state.range(0))));
  int records = 0;
  for (auto _ : state) {
    records = view->SplitSelectionAtIntersections(true, true);
    benchmark::DoNotOptimize(records);
  }
  state.counters["points"] = records;
}
BENCHMARK(Intersections)->Arg(500)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond);

void IntersectionsBoost(benchmark::State& state) {
  using TPoint = bg::model::point<double, 2, bg::cs::cartesian>;
  using TSegment = bg::model::segment<TPoint>;
  using TBox = bg::model::box<TPoint>;
  // Every chord with the item it belongs to: chords of one arc do not cross each other.
  std::vector<TSegment> segments;
  std::vector<int> owners;
  const std::vector<TRandomItem> items = RandomDrawing(static_cast<int>(state.range(0)));
  for (std::size_t i = 0; i < items.size(); ++i) {
    const std::vector<TXY> line = PolylineOf(items[i]);
    for (std::size_t k = 0; k + 1 < line.size(); ++k) {
      segments.emplace_back(TPoint(line[k].x, line[k].y), TPoint(line[k + 1].x, line[k + 1].y));
      owners.push_back(static_cast<int>(i));
    }
  }
  std::size_t points = 0;
  for (auto _ : state) {
    std::vector<std::pair<TBox, std::size_t>> boxes;
    boxes.reserve(segments.size());
    for (std::size_t i = 0; i < segments.size(); ++i) boxes.emplace_back(bg::return_envelope<TBox>(segments[i]), i);
    const bgi::rtree<std::pair<TBox, std::size_t>, bgi::quadratic<16>> tree(boxes);
    points = 0;
    std::vector<std::pair<TBox, std::size_t>> near;
    for (std::size_t i = 0; i < segments.size(); ++i) {
      near.clear();
      tree.query(bgi::intersects(boxes[i].first), std::back_inserter(near));
      for (const auto& [box, j] : near) {
        if (j <= i || owners[j] == owners[i]) continue;
        std::vector<TPoint> crossing;
        bg::intersection(segments[i], segments[j], crossing);
        points += crossing.size();
      }
    }
    benchmark::DoNotOptimize(points);
  }
  state.counters["points"] = static_cast<double>(points);
}
BENCHMARK(IntersectionsBoost)->Arg(500)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond);

void IntersectionsGeos(benchmark::State& state) {
  GEOSContextHandle_t context = MakeGeosContext();
  std::vector<GEOSGeometry*> lines;
  for (const TRandomItem& item : RandomDrawing(static_cast<int>(state.range(0))))
    lines.push_back(GEOSGeom_createLineString_r(context, GeosSequence(context, PolylineOf(item), false)));
  int points = 0;
  for (auto _ : state) {
    GEOSSTRtree* tree = GEOSSTRtree_create_r(context, 10);
    for (GEOSGeometry* line : lines) GEOSSTRtree_insert_r(context, tree, line, line);
    points = 0;
    struct TQuery {
      GEOSContextHandle_t Context;
      GEOSGeometry* Line;
      int* Points;
    };
    for (GEOSGeometry* line : lines) {
      TQuery query{context, line, &points};
      GEOSSTRtree_query_r(
          context, tree, line,
          [](void* item, void* data) {
            auto* q = static_cast<TQuery*>(data);
            auto* other = static_cast<GEOSGeometry*>(item);
            // Each pair once.
            if (other <= q->Line || GEOSIntersects_r(q->Context, q->Line, other) != 1) return;
            GEOSGeometry* crossing = GEOSIntersection_r(q->Context, q->Line, other);
            *q->Points += GEOSGetNumCoordinates_r(q->Context, crossing);
            GEOSGeom_destroy_r(q->Context, crossing);
          },
          &query);
    }
    GEOSSTRtree_destroy_r(context, tree);
    benchmark::DoNotOptimize(points);
  }
  state.counters["points"] = points;
  for (GEOSGeometry* line : lines) GEOSGeom_destroy_r(context, line);
  GEOS_finish_r(context);
}
BENCHMARK(IntersectionsGeos)->Arg(500)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------- trajectories and offsets

// The contour in a new view as one group.
CGroup* RegionIn(CDrawingContainer& view, const std::vector<TToolPathPiece>& contour) {
  std::vector<CGraphic*> lines;
  for (const TToolPathPiece& p : contour) {
    if (p.IsArc) lines.push_back(view.AddArc(true, T2DPoint{p.Cx, p.Cy}, p.R, p.Start, p.Sweep));
    else lines.push_back(view.AddStraight(true, T2DPoint{p.X0, p.Y0}, T2DPoint{p.X1, p.Y1}));
  }
  return view.NewGroupFromItems(lines.data(), static_cast<int>(lines.size()));
}

void TrajectoryWalk(benchmark::State& state) {
  const std::vector<TToolPathPiece> contour = WavyContour(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    CToolPathWalker walker(contour, kToolRadius, false);
    walker.BuildSequence();
    walker.Walk();
    benchmark::DoNotOptimize(walker.Runs().data());
  }
}
BENCHMARK(TrajectoryWalk)->Arg(500)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond);

void TrajectoryBuild(benchmark::State& state) {
  RegisterDrawingClasses();
  const std::vector<TToolPathPiece> contour = WavyContour(static_cast<int>(state.range(0)));
  int pieces = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto view = std::make_unique<CMachineDrawingContainer>(nullptr);
    CGroup* region = RegionIn(*view, contour);
    state.ResumeTiming();
    CInstrumentTrajectoryBuilder builder(region, kToolRadius, false, kRegionLineSettings, true);
    pieces = builder.FTrajectoryPieces ? builder.FTrajectoryPieces->GetCount() : 0;
    benchmark::DoNotOptimize(builder.FLastTrajectory);
    state.PauseTiming();
    view.reset();
    state.ResumeTiming();
  }
  state.counters["pieces"] = pieces;
}
BENCHMARK(TrajectoryBuild)->Arg(500)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond);

void Equidistant(benchmark::State& state, double distance) {
  RegisterDrawingClasses();
  const std::vector<TToolPathPiece> contour = WavyContour(static_cast<int>(state.range(0)));
  int lines = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto view = std::make_unique<CDrawingContainer>(nullptr);
    CGroup* region = RegionIn(*view, contour);
    state.ResumeTiming();
    CEquidistantRegion offset(region, distance);
    std::unique_ptr<TListT<CDrawingPrim>> result(offset.BuildRegion(255));
    if (result == nullptr || result->GetCount() != 1) {
      state.SkipWithError("no offset region");
      break;
    }
    lines = (*result)[0]->GetItemsCount();
    state.PauseTiming();
    view.reset();
    state.ResumeTiming();
  }
  state.counters["lines"] = lines;
}
void EquidistantOutwards(benchmark::State& state) { Equidistant(state, kOffset); }
void EquidistantInwards(benchmark::State& state) { Equidistant(state, -kOffset); }
BENCHMARK(EquidistantOutwards)->Arg(500)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond);
BENCHMARK(EquidistantInwards)->Arg(500)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------- paired with GEOS's buffer

constexpr double kPairedRadius = 1.0;
constexpr double kPairedTolerance = 0.01;

// Segments a quarter turn for a round join of the radius within the tolerance.
int QuadrantSegments(double radius) {
  const double step = 2 * std::acos(1 - kPairedTolerance / radius);
  return std::max(1, static_cast<int>(std::ceil(kPi / 2 / step)));
}

// Times `ours` on a fresh view of the contour beside GEOS's buffer of its outline.
template <class View, class Ours>
void BesideGeosBuffer(benchmark::State& state, double distance, int join, Ours ours) {
  RegisterDrawingClasses();
  const std::vector<TToolPathPiece> contour = WavyContour(static_cast<int>(state.range(0)));
  GEOSContextHandle_t context = MakeGeosContext();
  GEOSGeometry* polygon = GeosPolygon(context, OutlineOf(contour));
  std::unique_ptr<View> view;
  CGroup* region = nullptr;
  int lines = 0, vertices = 0;
  PairedTimes(
      state,
      [&] {
        view.reset();
        view = std::make_unique<View>(nullptr);
        region = RegionIn(*view, contour);
      },
      [&] { lines = ours(region); },
      [&] {
        GEOSGeometry* buffer = GEOSBufferWithStyle_r(context, polygon, distance, QuadrantSegments(std::fabs(distance)),
                                                     GEOSBUF_CAP_ROUND, join, 1e6);
        vertices = GEOSGetNumCoordinates_r(context, buffer);
        GEOSGeom_destroy_r(context, buffer);
      });
  view.reset();
  if (lines <= 0) state.SkipWithError("nothing built");
  state.counters["lines"] = lines;
  state.counters["anchor_vertices"] = vertices;
  GEOSGeom_destroy_r(context, polygon);
  GEOS_finish_r(context);
}

int TrajectoryLines(CGroup* region, bool inside) {
  CInstrumentTrajectoryBuilder builder(region, kPairedRadius, inside, kRegionLineSettings, true);
  int lines = 0;
  if (builder.FTrajectories != nullptr)
    for (CDrawingPrim* trajectory : *builder.FTrajectories) lines += trajectory->GetItemsCount();
  return lines;
}
void TrajectoryVsGeosOutwards(benchmark::State& state) {
  BesideGeosBuffer<CMachineDrawingContainer>(state, kPairedRadius, GEOSBUF_JOIN_ROUND,
                                             [](CGroup* region) { return TrajectoryLines(region, false); });
}
void TrajectoryVsGeosInwards(benchmark::State& state) {
  BesideGeosBuffer<CMachineDrawingContainer>(state, -kPairedRadius, GEOSBUF_JOIN_ROUND,
                                             [](CGroup* region) { return TrajectoryLines(region, true); });
}
BENCHMARK(TrajectoryVsGeosOutwards)->Arg(250)->Arg(2500)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(TrajectoryVsGeosInwards)->Arg(250)->Arg(2500)->UseManualTime()->Unit(benchmark::kMillisecond);

int EquidistantLines(CGroup* region, double distance) {
  CEquidistantRegion offset(region, distance);
  std::unique_ptr<TListT<CDrawingPrim>> result(offset.BuildRegion(255));
  return result != nullptr && result->GetCount() == 1 ? (*result)[0]->GetItemsCount() : 0;
}
void EquidistantVsGeosOutwards(benchmark::State& state) {
  BesideGeosBuffer<CDrawingContainer>(state, kPairedRadius, GEOSBUF_JOIN_MITRE,
                                      [](CGroup* region) { return EquidistantLines(region, kPairedRadius); });
}
void EquidistantVsGeosInwards(benchmark::State& state) {
  BesideGeosBuffer<CDrawingContainer>(state, -kPairedRadius, GEOSBUF_JOIN_MITRE,
                                      [](CGroup* region) { return EquidistantLines(region, -kPairedRadius); });
}
BENCHMARK(EquidistantVsGeosOutwards)->Arg(250)->Arg(2500)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(EquidistantVsGeosInwards)->Arg(250)->Arg(2500)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
