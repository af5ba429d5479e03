// The plate's flat solid and the triangulation of its faces: a perforated plate of 100 and
// 1,000 round through holes (radius 3 at a pitch of 10, 10 mm thick) built into its solid, and
// its merged top face (the holes bridged into the outline) cut into triangles beside GEOS 3.11's
// constrained Delaunay triangulation of the same outline with its holes (the outlines the
// builder read, made once). Goals: our triangulation within 2x GEOS's; each tenfold of holes at
// most 13x the time (the complexity lines). Making the design and freeing it and the model are
// not timed.
#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <cfloat>
#include <cmath>
#include <memory>
#include <vector>

#include "part3d/flat_part.h"
#include "support/machined_design.h"

namespace {

using namespace machined_design;

void PerforatedPlate(Design& d, int holes) {
  const int columns = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(holes))));
  const int rows = (holes + columns - 1) / columns;
  d.Rect(Top, 0, 0, (columns - 1) * 10.0 + 20, (rows - 1) * 10.0 + 20, 10);
  for (int k = 0; k < holes; ++k) d.Circle(Top, 10 + 10.0 * (k % columns), 10 + 10.0 * (k / columns), 3, 0);
}

void BM_FlatSolidOfPerforatedPlate(benchmark::State& state) {
  const int holes = static_cast<int>(state.range(0));
  std::size_t faces = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto design = std::make_unique<Design>();
    PerforatedPlate(*design, holes);
    auto solid = std::make_unique<CMachine3DPrimitive>();
    state.ResumeTiming();
    benchmark::DoNotOptimize(BuildFlatPart3D(*solid, design->collection, DBL_MAX));
    state.PauseTiming();
    faces = static_cast<std::size_t>(solid->Faces.GetCount());
    // Freeing the model and the design is not the build.
    solid.reset();
    design.reset();
    state.ResumeTiming();
  }
  state.counters["faces"] = static_cast<double>(faces);
  state.SetComplexityN(holes);
}
BENCHMARK(BM_FlatSolidOfPerforatedPlate)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->Complexity();

// The plate's merged top face as the builder left it, and the outlines it was made from.
struct TTopFace {
  std::unique_ptr<CPolygon> Merged;
  std::vector<std::unique_ptr<CPolygon>> Outlines;  // the outer one first
};

TTopFace TopFaceOf(int holes) {
  TTopFace top;
  {
    Design d;
    PerforatedPlate(d, holes);
    CMachine3DPrimitive solid;
    BuildFlatPart3D(solid, d.collection, DBL_MAX);
    for (CPolygon* face : solid.Faces)
      if (std::fabs(face->Placement.M[14] - 10.0) < 1e-6 && std::fabs(face->Placement.M[10] - 1.0) < 1e-9 &&
          !face->Reversed)
        top.Merged = std::make_unique<CPolygon>(*face);
  }
  Design d;
  PerforatedPlate(d, holes);
  CMachine3DPrimitive collector;
  collector.FlatBuild = true;
  collector.BaseStep = 1.0;
  TPrimitiveDefList defs(true, true);
  collector.CollectOutlines(d.View(Top), defs, true, false, false);
  SortDefinitionsByKey(defs);
  for (TPrimitiveDefStruct* def : defs) top.Outlines.push_back(std::make_unique<CPolygon>(*def->Outline));
  ClearDefinitions(defs);
  return top;
}

void BM_TriangulateMergedTopFace(benchmark::State& state) {
  const TTopFace top = TopFaceOf(static_cast<int>(state.range(0)));
  if (top.Merged == nullptr) {
    state.SkipWithError("no top face");
    return;
  }
  CPolygon face(*top.Merged);
  face.UpdateProperties();
  std::int8_t result = 0;
  for (auto _ : state) {
    result = face.Triangulate();
    benchmark::DoNotOptimize(face.TriangleCount);
  }
  if (result != 0) state.SkipWithError("the triangulation failed");
  state.counters["points"] = face.PointCount;
  state.counters["triangles"] = face.TriangleCount;
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_TriangulateMergedTopFace)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->Complexity();

void QuietGeos(const char*, ...) {}

GEOSGeometry* Ring(GEOSContextHandle_t context, const CPolygon& p) {
  GEOSCoordSequence* s = GEOSCoordSeq_create_r(context, static_cast<unsigned>(p.PointCount + 1), 2);
  for (std::int32_t i = 0; i <= p.PointCount; ++i) {
    const T2DCoordDef& q = p.Points[static_cast<std::size_t>(i % p.PointCount)];
    GEOSCoordSeq_setXY_r(context, s, static_cast<unsigned>(i), q.x, q.y);
  }
  return GEOSGeom_createLinearRing_r(context, s);
}

void BM_GeosConstrainedDelaunayOfTopFace(benchmark::State& state) {
  const TTopFace top = TopFaceOf(static_cast<int>(state.range(0)));
  GEOSContextHandle_t context = GEOS_init_r();
  GEOSContext_setNoticeHandler_r(context, QuietGeos);
  GEOSContext_setErrorHandler_r(context, QuietGeos);
  std::vector<GEOSGeometry*> holes;
  for (std::size_t i = 1; i < top.Outlines.size(); ++i) holes.push_back(Ring(context, *top.Outlines[i]));
  GEOSGeometry* polygon = GEOSGeom_createPolygon_r(context, Ring(context, *top.Outlines[0]), holes.data(),
                                                   static_cast<unsigned>(holes.size()));
  int triangles = 0;
  for (auto _ : state) {
    GEOSGeometry* result = GEOSConstrainedDelaunayTriangulation_r(context, polygon);
    triangles = result != nullptr ? GEOSGetNumGeometries_r(context, result) : 0;
    if (result != nullptr) GEOSGeom_destroy_r(context, result);
  }
  state.counters["triangles"] = triangles;
  state.SetComplexityN(state.range(0));
  GEOSGeom_destroy_r(context, polygon);
  GEOS_finish_r(context);
}
BENCHMARK(BM_GeosConstrainedDelaunayOfTopFace)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace
