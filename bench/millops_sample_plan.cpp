// Speed of planning a real milled part: AssignOperations of the tests' sample milled design (a
// plate with pockets round islands, drilled and tapped holes, a grooved, chamfered boss; the
// sample price file's catalogue; the installed planning steps and toolpath geometry) for a
// fabricator machine with an 8-tool changer and for a manual one, and of plates with 10 and 100
// times its features (complexity lines; goal no worse than n log n). Beside it, the plan's own
// offset requests (each wall and pocket zone's outline offset by its tool's radius to the side it
// cuts, round joins) replayed through Clipper's ClipperOffset and GEOS's buffer; the counter
// "offsets" is their number. Goal: the planning within 3x of the faster replay, warm and cold.
//
// What each line measures:
// - AssignForEightToolChanger, AssignForManualMachine (warm): one design of the size planned again
//   and again, as a design is after each edit that leaves its lines: a run takes the thicknesses,
//   region distances and corner and contouring diameters the last run measured for the same
//   lines, and a line answers its through question from what it kept while it and the opposite
//   view write the same (the first plan of a size, 100 copies' only iteration, has none of these).
// - ColdAssignForEightToolChanger, ColdAssignForManualMachine (cold, 1 and 10 copies): the first
//   plan of a design just opened. Each iteration plans a fresh design, drawn while the clock
//   stands and dropped after it; odd iterations draw it one plate's width to the right of even
//   ones, so neither the lines (the last run's stores keep only the last run, of the other place)
//   nor the items (their kept through answers) are any plan's before. 100 copies' warm line is
//   already a single cold run.
// - ClipperReplay, GeosReplay: the anchors, the plan's offset requests of the size.
//
// The toolpaths built to measure zones are scratch to the view (its region maps stay), a pocket's
// layers that clear it alike are measured from the moves of the clearing the run drew for it, the
// run compares the maps with the lines once, and the tool-limit rules of walls and grooves ask only
// the regions near them through the view's region index. The view keeps its visible-item counts
// and its items by ident as they change, so that each build finds its scratch, puts the ident
// counters back and keeps the modified flag without a walk of the view; the part's outline is
// found once while the view is steady. The sample and its planning are shared with the test that
// pins the plan's zones (tests/toolpaths/support/sample_plan.h).
#include <benchmark/benchmark.h>

#include <clipper.hpp>
#include <geos_c.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "drawing/circular.h"
#include "drawing/group.h"
#include "millops/mill_operation_params.h"
#include "millops/operation_assigner.h"
#include "millops/treatment_zone.h"
#include "toolpaths/support/sample_plan.h"

namespace {

// One offset request of the plan: a closed outline and the signed distance (outward positive).
struct TOffsetRequest {
  std::vector<T2DPoint> Outline;
  double Distance = 0.0;
};

std::vector<T2DPoint> OutlineOf(CDrawingPrim* region) {
  std::vector<T2DPoint> points;
  const auto add = [&](const T2DPoint& p) {
    if (points.empty() || std::hypot(points.back().x - p.x, points.back().y - p.y) > 1e-9) points.push_back(p);
  };
  const auto arc = [&](double cx, double cy, double r, double start, double sweep) {
    const int n = std::max(4, static_cast<int>(std::ceil(std::fabs(sweep) / (2 * std::acos(1 - 0.001 / r)))));
    for (int k = 0; k <= n; ++k) add({cx + r * std::cos(start + sweep * k / n), cy + r * std::sin(start + sweep * k / n)});
  };
  const int count = std::max(1, region->GetItemsCount());
  for (int i = 0; i < count; ++i) {
    CDrawingPrim* item = region->GetItemsCount() > 0 ? region->GetItem(i) : region;
    if (auto* a = dynamic_cast<CArc*>(item)) {
      arc(a->PositionX, a->PositionY, a->Radius, a->StartAngle, a->DeltaAngle);
    } else if (auto* c = dynamic_cast<CCircle*>(item)) {
      arc(c->PositionX, c->PositionY, c->Radius, 0, 2 * kPi);
    } else if (auto* line = dynamic_cast<CGraphic*>(item)) {
      add(CGraphic::GetEndPoint(line, 0));
      add(CGraphic::GetEndPoint(line, 1));
    }
  }
  if (points.size() > 1 && std::hypot(points.front().x - points.back().x, points.front().y - points.back().y) < 1e-9)
    points.pop_back();
  return points;
}

// A design of the given copies of the sample's features and its offset requests.
// The planning is installed before the first design is drawn.
int Installed(int copies) {
  sample_plan::InstallSamplePlanning();
  return copies;
}
struct TSample : sample_plan::TSampleDesign {
  explicit TSample(int copies) : TSampleDesign(Installed(copies)) {}
  // The offsets of the last plan: each wall's and pocket's outline by its tool's radius.
  std::vector<TOffsetRequest> OffsetRequests() {
    std::vector<TOffsetRequest> requests;
    for (int i = 0; i < Top->GetRegionCount(0); ++i) {
      CDrawingPrim* region = Top->GetRegion(0, i);
      CMillOperationParams* ops = CMillOperationAssigner::OperationsOf(region);
      if (ops == nullptr) continue;
      for (int z = 0; z < ops->GetZoneCount(); ++z) {
        CBaseTreatmentZone* zone = ops->GetZoneAt(z);
        const std::uint8_t kind = zone->GetOperationKind();
        if (!zone->HasTool() || (kind != mzVolumeRemoval && kind != mzInnerContour && kind != mzOuterContour)) continue;
        const double r = zone->Tool.Diameter / 2;
        requests.push_back({OutlineOf(region), kind == mzOuterContour ? r : -r});
      }
    }
    return requests;
  }
};

// One sample per size for the whole run: the designs are large and the planning resets them.
TSample& Sample(int copies) {
  static std::map<int, std::unique_ptr<TSample>> samples;
  std::unique_ptr<TSample>& sample = samples[copies];
  if (!sample) sample = std::make_unique<TSample>(copies);
  return *sample;
}

void AssignOperations(benchmark::State& state, bool manual) {
  TSample& sample = Sample(static_cast<int>(state.range(0)));
  int zones = 0;
  bool error = false;
  for (auto _ : state) {
    error = !sample.Plan(manual);
  }
  for (int i = 0; i < sample.Top->GetRegionCount(0); ++i)
    if (CMillOperationParams* ops = CMillOperationAssigner::OperationsOf(sample.Top->GetRegion(0, i)))
      zones += ops->GetZoneCount();
  state.counters["zones"] = zones;
  state.counters["features"] = sample.Features;
  if (error) state.SkipWithError("the sample's plan reported an error");
  state.SetComplexityN(sample.Features);
}
void AssignForEightToolChanger(benchmark::State& state) { AssignOperations(state, false); }
void AssignForManualMachine(benchmark::State& state) { AssignOperations(state, true); }
BENCHMARK(AssignForEightToolChanger)->ArgName("copies")->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oNLogN);
BENCHMARK(AssignForManualMachine)->ArgName("copies")->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oNLogN);

// A fresh design of the size, the sample's plate and features moved right by dx (whole
// millimetres: the moved lines are as exact as the sample's own), planned with the size's
// catalogue and price file.
class TFreshDesign {
public:
  TFreshDesign(int copies, double dx) {
    using namespace sample_design;
    for (int i = 0; i < 6; ++i) Design.AddContainer();
    auto& top = *dynamic_cast<CMachineDrawingContainer*>(Design.GetContainer(0));
    int columns = 1;
    while (columns * columns < copies) ++columns;
    const int rows = (copies + columns - 1) / columns;
    detail::Rect(top, dx, 0, dx + kTileWidth * columns, kTileLength * rows, kPlateHeight);
    for (int k = 0; k < copies; ++k)
      detail::DrawFeatures(top, dx + kTileWidth * (k % columns), kTileLength * (k / columns), sample_plan::TapParams);
  }
  ~TFreshDesign() { Design.Clear(); }
  TFreshDesign(const TFreshDesign&) = delete;
  TFreshDesign& operator=(const TFreshDesign&) = delete;

  static double PlateWidth(int copies) {
    int columns = 1;
    while (columns * columns < copies) ++columns;
    return sample_design::kTileWidth * columns;
  }

  CMachineCollectionDrawingContainer Design;
};

void ColdAssignOperations(benchmark::State& state, bool manual) {
  const int copies = static_cast<int>(state.range(0));
  TSample& sample = Sample(copies);
  const double shift = TFreshDesign::PlateWidth(copies);
  std::unique_ptr<TFreshDesign> fresh;
  long long plans = 0;
  int zones = 0;
  bool error = false;
  for (auto _ : state) {
    state.PauseTiming();
    fresh.reset();
    fresh = std::make_unique<TFreshDesign>(copies, (plans++ % 2) * shift);
    state.ResumeTiming();
    sample_plan::CSampleAssigner assigner(*sample.Library, sample.Store, fresh->Design, manual);
    assigner.Assign(0);
    error = error || assigner.FErrorReported;
  }
  if (fresh) {
    CMachineDrawingContainer* top = GetMachineView(fresh->Design, 0);
    for (int i = 0; i < top->GetRegionCount(0); ++i)
      if (CMillOperationParams* ops = CMillOperationAssigner::OperationsOf(top->GetRegion(0, i)))
        zones += ops->GetZoneCount();
  }
  fresh.reset();
  state.counters["zones"] = zones;
  state.counters["features"] = sample.Features;
  if (error) state.SkipWithError("a fresh design's plan reported an error");
  state.SetComplexityN(sample.Features);
}
void ColdAssignForEightToolChanger(benchmark::State& state) { ColdAssignOperations(state, false); }
void ColdAssignForManualMachine(benchmark::State& state) { ColdAssignOperations(state, true); }
BENCHMARK(ColdAssignForEightToolChanger)->ArgName("copies")->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(ColdAssignForManualMachine)->ArgName("copies")->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

// The plan's offset requests of the size, planned once for the 8-tool changer.
const std::vector<TOffsetRequest>& Requests(int copies) {
  static std::map<int, std::vector<TOffsetRequest>> requests;
  auto it = requests.find(copies);
  if (it != requests.end()) return it->second;
  TSample& sample = Sample(copies);
  sample.Plan(false);
  return requests[copies] = sample.OffsetRequests();
}

constexpr double kArcTolerance = 0.001;  // mm

void ClipperReplay(benchmark::State& state) {
  const std::vector<TOffsetRequest>& requests = Requests(static_cast<int>(state.range(0)));
  constexpr double kScale = 1000.0;  // micrometres
  std::vector<ClipperLib::Path> paths;
  for (const TOffsetRequest& r : requests) {
    ClipperLib::Path path;
    for (const T2DPoint& p : r.Outline)
      path.emplace_back(static_cast<ClipperLib::cInt>(std::llround(p.x * kScale)),
                        static_cast<ClipperLib::cInt>(std::llround(p.y * kScale)));
    paths.push_back(std::move(path));
  }
  std::size_t vertices = 0;
  for (auto _ : state) {
    vertices = 0;
    for (std::size_t i = 0; i < paths.size(); ++i) {
      ClipperLib::ClipperOffset offset(2.0, kArcTolerance * kScale);
      offset.AddPath(paths[i], ClipperLib::jtRound, ClipperLib::etClosedPolygon);
      ClipperLib::Paths solution;
      offset.Execute(solution, requests[i].Distance * kScale);
      for (const ClipperLib::Path& p : solution) vertices += p.size();
    }
  }
  state.counters["offsets"] = static_cast<double>(requests.size());
  state.counters["vertices"] = static_cast<double>(vertices);
  state.SetComplexityN(Sample(static_cast<int>(state.range(0))).Features);
}
BENCHMARK(ClipperReplay)->ArgName("copies")->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oNLogN);

void QuietGeos(const char*, ...) {}

void GeosReplay(benchmark::State& state) {
  const std::vector<TOffsetRequest>& requests = Requests(static_cast<int>(state.range(0)));
  GEOSContextHandle_t context = GEOS_init_r();
  GEOSContext_setNoticeHandler_r(context, QuietGeos);
  GEOSContext_setErrorHandler_r(context, QuietGeos);
  std::vector<GEOSGeometry*> polygons;
  for (const TOffsetRequest& r : requests) {
    const unsigned n = static_cast<unsigned>(r.Outline.size());
    GEOSCoordSequence* sequence = GEOSCoordSeq_create_r(context, n + 1, 2);
    for (unsigned i = 0; i <= n; ++i) {
      const T2DPoint& p = r.Outline[i % n];
      GEOSCoordSeq_setXY_r(context, sequence, i, p.x, p.y);
    }
    polygons.push_back(GEOSGeom_createPolygon_r(context, GEOSGeom_createLinearRing_r(context, sequence), nullptr, 0));
  }
  std::size_t vertices = 0;
  for (auto _ : state) {
    vertices = 0;
    for (std::size_t i = 0; i < polygons.size(); ++i) {
      const double d = requests[i].Distance;
      const double step = 2 * std::acos(1 - kArcTolerance / std::fabs(d));
      const int segments = std::max(1, static_cast<int>(std::ceil(kPi / 2 / step)));
      GEOSGeometry* buffer =
          GEOSBufferWithStyle_r(context, polygons[i], d, segments, GEOSBUF_CAP_ROUND, GEOSBUF_JOIN_ROUND, 5.0);
      if (buffer != nullptr) {
        vertices += static_cast<std::size_t>(std::max(0, GEOSGetNumCoordinates_r(context, buffer)));
        GEOSGeom_destroy_r(context, buffer);
      }
    }
  }
  for (GEOSGeometry* g : polygons) GEOSGeom_destroy_r(context, g);
  GEOS_finish_r(context);
  state.counters["offsets"] = static_cast<double>(requests.size());
  state.counters["vertices"] = static_cast<double>(vertices);
  state.SetComplexityN(Sample(static_cast<int>(state.range(0))).Features);
}
BENCHMARK(GeosReplay)->ArgName("copies")->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oNLogN);

}  // namespace
