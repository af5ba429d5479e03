// Union, difference and intersection of two crossing prisms of 10^2 to 10^5 triangular faces,
// ours beside CGAL 5.5's corefinement (corefine_and_compute_*, exact predicates and inexact
// constructions) on the same triangle meshes: boxes whose sides are tiled into squares cut in
// two, the second turned about a slanted axis and pushed halfway through the first.
// Goals: ours at most 2x CGAL's time at each size; each tenfold size at most 13x the time of the
// size before (no worse than n log n). Setting up the operands is not timed.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include "geometry/model_random.h"
#include "geometry/solid.h"
#include "solid_shapes.h"
#include "cgal_corefine.h"

namespace {

using cgal_corefine::TMesh;
using solid_shapes::V3;

struct TTriangles {
  std::vector<V3> Points;
  std::vector<std::array<int, 3>> Faces;
};

// A box [0, 100]^3 (millimetres, a part's size: the modeller's tolerances and growth steps are
// tenths of a millimetre, far below its faces even at 10^5 of them) with each side cut into
// k x k squares of two triangles (12 k^2 faces), facing out; turned and pushed through when
// asked.
constexpr double kSide = 100.0;

TTriangles TiledBox(int k, bool turned) {
  TTriangles mesh;
  std::map<std::array<double, 3>, int> index;
  auto vertex = [&](double x, double y, double z) {
    const auto [it, added] = index.emplace(std::array<double, 3>{x, y, z}, static_cast<int>(mesh.Points.size()));
    if (added) mesh.Points.push_back({x, y, z});
    return it->second;
  };
  for (int axis = 0; axis < 3; ++axis)
    for (int side = 0; side < 2; ++side) {
      const int u = (axis + 1) % 3, v = (axis + 2) % 3;
      for (int i = 0; i < k; ++i)
        for (int j = 0; j < k; ++j) {
          auto corner = [&](int di, int dj) {
            double c[3];
            c[axis] = side == 0 ? 0.0 : kSide;
            c[u] = kSide * (i + di) / k;
            c[v] = kSide * (j + dj) / k;
            return vertex(c[0], c[1], c[2]);
          };
          std::array<int, 4> q = {corner(0, 0), corner(1, 0), corner(1, 1), corner(0, 1)};
          if (side == 0) q = {q[0], q[3], q[2], q[1]};
          mesh.Faces.push_back({q[0], q[1], q[2]});
          mesh.Faces.push_back({q[0], q[2], q[3]});
        }
    }
  if (turned) {
    // Turned about the middle, then pushed by 0.4, 0.3 and 0.2 of a side (the operation added
    // last acts first).
    TTransformMatrix m;
    TTransformMatrix::Translate(m, 0.4 * kSide, 0.3 * kSide, 0.2 * kSide);
    TTransformMatrix::Translate(m, kSide / 2, kSide / 2, kSide / 2);
    TTransformMatrix::RotateAboutAxis(m, 0.4, 1, 2, 3);
    TTransformMatrix::Translate(m, -kSide / 2, -kSide / 2, -kSide / 2);
    for (V3& p : mesh.Points) TTransformMatrix::TransformPoint(m, p.x, p.y, p.z, p.x, p.y, p.z);
  }
  return mesh;
}

int TilesFor(int faces) {
  int k = 1;
  while (12 * (k + 1) * (k + 1) <= faces) ++k;
  return k;
}

const TTriangles& Operand(int faces, bool turned) {
  static std::map<std::pair<int, bool>, TTriangles> made;
  auto it = made.find({faces, turned});
  if (it == made.end()) it = made.emplace(std::make_pair(faces, turned), TiledBox(TilesFor(faces), turned)).first;
  return it->second;
}

std::unique_ptr<C3DPrimitive> OurSolid(const TTriangles& mesh) {
  auto solid = std::make_unique<C3DPrimitive>();
  for (const auto& f : mesh.Faces)
    solid->Faces.Add(solid_shapes::FaceThrough({mesh.Points[f[0]], mesh.Points[f[1]], mesh.Points[f[2]]}).release());
  solid->CacheFaceBounds();
  solid->UpdateBounds();
  return solid;
}

TMesh CgalMesh(const TTriangles& mesh) {
  std::vector<cgal_corefine::TPoint> points;
  points.reserve(mesh.Points.size());
  for (const V3& p : mesh.Points) points.push_back({p.x, p.y, p.z});
  return TMesh::FromTriangles(points, mesh.Faces);
}

enum Operation { kUnion, kDifference, kIntersection };

void BM_Ours(benchmark::State& state) {
  const int faces = static_cast<int>(state.range(0));
  const auto op = static_cast<Operation>(state.range(1));
  const TTriangles& a = Operand(faces, false);
  const TTriangles& b = Operand(faces, true);
  std::size_t result = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const TModelRandomScope random(kSolidModelSeed);  // as one build draws
    std::unique_ptr<C3DPrimitive> first = OurSolid(a), second = OurSolid(b);
    state.ResumeTiming();
    const bool done = op == kUnion        ? first->Unite(std::move(second))
                      : op == kDifference ? first->Subtract(std::move(second))
                                          : first->Intersect(std::move(second));
    if (!done) {
      // A failed run leaves the timing loop at once: the pause below would be refused.
      state.SkipWithError("the operation gave up");
      break;
    }
    result = static_cast<std::size_t>(first->Faces.GetCount());
    state.PauseTiming();
    first.reset();
    state.ResumeTiming();
  }
  state.counters["faces"] = static_cast<double>(a.Faces.size() + b.Faces.size());
  state.counters["result_faces"] = static_cast<double>(result);
  state.SetComplexityN(static_cast<std::int64_t>(a.Faces.size() + b.Faces.size()));
}

void BM_Cgal(benchmark::State& state) {
  const int faces = static_cast<int>(state.range(0));
  const auto op = static_cast<Operation>(state.range(1));
  const TTriangles& a = Operand(faces, false);
  const TTriangles& b = Operand(faces, true);
  std::size_t result = 0;
  for (auto _ : state) {
    state.PauseTiming();
    TMesh first = CgalMesh(a), second = CgalMesh(b), out;
    state.ResumeTiming();
    const bool done = cgal_corefine::Corefine(op == kUnion        ? cgal_corefine::TOperation::Union
                                              : op == kDifference ? cgal_corefine::TOperation::Difference
                                                                  : cgal_corefine::TOperation::Intersection,
                                              first, second, out);
    if (!done) {
      // A failed run leaves the timing loop at once: the pause below would be refused.
      state.SkipWithError("the corefinement failed");
      break;
    }
    result = out.FaceCount();
    state.PauseTiming();
    first.Clear(), second.Clear(), out.Clear();
    state.ResumeTiming();
  }
  state.counters["faces"] = static_cast<double>(a.Faces.size() + b.Faces.size());
  state.counters["result_faces"] = static_cast<double>(result);
  state.SetComplexityN(static_cast<std::int64_t>(a.Faces.size() + b.Faces.size()));
}

void Sizes(benchmark::internal::Benchmark* b, Operation op) {
  for (int faces : {100, 1000, 10000, 100000}) b->Args({faces, op});
  b->Unit(benchmark::kMillisecond)->Complexity(benchmark::oNLogN);
}

BENCHMARK(BM_Ours)->Name("Union/ours")->Apply([](auto* b) { Sizes(b, kUnion); });
BENCHMARK(BM_Cgal)->Name("Union/cgal")->Apply([](auto* b) { Sizes(b, kUnion); });
BENCHMARK(BM_Ours)->Name("Difference/ours")->Apply([](auto* b) { Sizes(b, kDifference); });
BENCHMARK(BM_Cgal)->Name("Difference/cgal")->Apply([](auto* b) { Sizes(b, kDifference); });
BENCHMARK(BM_Ours)->Name("Intersection/ours")->Apply([](auto* b) { Sizes(b, kIntersection); });
BENCHMARK(BM_Cgal)->Name("Intersection/cgal")->Apply([](auto* b) { Sizes(b, kIntersection); });

}  // namespace
