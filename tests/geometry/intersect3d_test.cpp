// Where placed faces meet: the segments of two faces, the flags for pairs that do not cross,
// the pairing of points into segments, the plane height and the box tests; random pairs are
// checked against numpy and shapely.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "checker_report.h"
#include "geometry/intersect3d.h"
#include "geometry/solid.h"
#include "solid_shapes.h"

namespace {

using namespace solid_shapes;

struct TResult {
  std::vector<TIntersectPoint3D> A, B;
  bool Coplanar = false, OneSided = false;
  std::int32_t SegmentsA = 0, SegmentsB = 0;
};

TResult Intersect(CPolygon& a, CPolygon& b, bool force = false) {
  TResult r;
  TTransformMatrix inverse;
  TTransformMatrix::Invert(a.Placement, inverse);
  a.Intersect3D(b, r.A, r.B, inverse, r.SegmentsA, r.SegmentsB, 7, r.Coplanar, r.OneSided, force);
  return r;
}

std::unique_ptr<CPolygon> SquareInXY(double half, double z = 0.0) {
  return FaceThrough({{-half, -half, z}, {half, -half, z}, {half, half, z}, {-half, half, z}});
}

TEST(Intersect3D, PerpendicularSquaresThroughEachOthersMiddles) {
  auto big = SquareInXY(2);
  // Side 2 in the plane y = 0: its local x runs along world x, its local y along world z.
  auto small = FaceThrough({{-1, 0, -1}, {1, 0, -1}, {1, 0, 1}, {-1, 0, 1}});
  for (bool bigFirst : {true, false}) {
    CPolygon& a = bigFirst ? *big : *small;
    CPolygon& b = bigFirst ? *small : *big;
    const TResult r = Intersect(a, b);
    EXPECT_FALSE(r.Coplanar);
    EXPECT_FALSE(r.OneSided);
    const std::vector<TIntersectPoint3D>& onBig = bigFirst ? r.A : r.B;
    const std::vector<TIntersectPoint3D>& onSmall = bigFirst ? r.B : r.A;
    ASSERT_EQ(onBig.size(), 2u);
    ASSERT_EQ(onSmall.size(), 2u);
    EXPECT_EQ(onBig[0].SegmentId, onBig[1].SegmentId);
    EXPECT_EQ(onSmall[0].SegmentId, onSmall[1].SegmentId);
    EXPECT_EQ(r.SegmentsA, 1);
    EXPECT_EQ(r.SegmentsB, 1);
    EXPECT_EQ(onBig[0].Edge, -1);
    EXPECT_EQ(onBig[1].Edge, -1);
    // The small square's edges 1 (x = 1) and 3 (x = -1) are the ones the big plane crosses.
    EXPECT_EQ(std::min(onSmall[0].Edge, onSmall[1].Edge), 1);
    EXPECT_EQ(std::max(onSmall[0].Edge, onSmall[1].Edge), 3);
    for (const auto* side : {&onBig, &onSmall}) {
      for (const TIntersectPoint3D& p : *side) {
        EXPECT_NEAR(std::fabs(p.x), 1.0, 1e-5);
        EXPECT_NEAR(p.y, 0.0, 1e-5);
        EXPECT_NEAR(p.z, 0.0, 1e-5);
        EXPECT_EQ(p.SourceId, 7);
        // The plane point is the world point in the face's own frame.
        const T3DCoordDef w = p.Polygon->PlacePoint(p.u, p.v, 0.0);
        EXPECT_NEAR(w.x, p.x, 1e-5);
        EXPECT_NEAR(w.y, p.y, 1e-5);
        EXPECT_NEAR(w.z, p.z, 1e-5);
      }
    }
  }
}

TEST(Intersect3D, PairsThatDoNotCrossOnlySetFlags) {
  auto square = SquareInXY(2);
  auto same = SquareInXY(1);
  TResult r = Intersect(*square, *same);
  EXPECT_TRUE(r.Coplanar);
  EXPECT_TRUE(r.A.empty() && r.B.empty());

  auto parallel = SquareInXY(1, 3.0);
  r = Intersect(*square, *parallel);
  EXPECT_FALSE(r.Coplanar);
  EXPECT_TRUE(r.A.empty() && r.B.empty());

  // Standing on the plane y = 5, away from the square: its trace misses the square.
  auto away = FaceThrough({{-1, 5, -1}, {1, 5, -1}, {1, 5, 1}, {-1, 5, 1}});
  r = Intersect(*square, *away);
  EXPECT_TRUE(r.OneSided);
  EXPECT_TRUE(r.A.empty() && r.B.empty());
  r = Intersect(*square, *away, true);
  EXPECT_TRUE(r.OneSided);
  EXPECT_TRUE(r.A.empty());

  // Wholly above the square's plane: the other face is the one-sided one.
  auto above = FaceThrough({{-1, 0, 1}, {1, 0, 1}, {1, 0, 3}, {-1, 0, 3}});
  r = Intersect(*square, *above);
  EXPECT_TRUE(r.OneSided);
  EXPECT_TRUE(r.A.empty() && r.B.empty());
}

TEST(Intersect3D, LineThroughAVertex) {
  auto wall = FaceThrough({{-5, 0, -5}, {5, 0, -5}, {5, 0, 5}, {-5, 0, 5}});  // the plane y = 0
  // A triangle below the line y = 0 touching it with its apex: no crossing there, no segment.
  auto touching = FaceThrough({{0, 0, 0}, {-2, -2, 0}, {2, -2, 0}});
  TResult r = Intersect(*touching, *wall, true);
  EXPECT_TRUE(r.A.empty());
  EXPECT_TRUE(r.B.empty());
  // A diamond whose two side vertices lie on the line: it passes through them, one segment
  // from vertex to vertex.
  auto diamond = FaceThrough({{0, -1, 0}, {1, 0, 0}, {0, 1, 0}, {-1, 0, 0}});
  r = Intersect(*diamond, *wall);
  ASSERT_EQ(r.A.size(), 2u);
  EXPECT_EQ(r.A[0].SegmentId, r.A[1].SegmentId);
  EXPECT_NEAR(std::fabs(r.A[0].x - r.A[1].x), 2.0, 1e-5);
  ASSERT_EQ(r.B.size(), 2u);
  EXPECT_EQ(r.B[0].Edge, -1);
}

TEST(Intersect3D, OutlineRunningAlongTheLine) {
  auto wall = FaceThrough({{-5, 0, -5}, {5, 0, -5}, {5, 0, 5}, {-5, 0, 5}});
  // A square with its edge on the line y = 0 touches it along the edge (one side only); a
  // notched outline that crosses the line along a stretch of its edges passes through.
  auto resting = FaceThrough({{-1, 0, 0}, {1, 0, 0}, {1, 2, 0}, {-1, 2, 0}});
  TResult r = Intersect(*resting, *wall, true);
  EXPECT_TRUE(r.A.empty());
  // Crosses the line at x = -2, comes up to it at x = 0 and runs along it to x = 1, where it
  // leaves upwards: inside from -2 to 0, then along the outline. The face meets the line from
  // -2 to 1, its edge along the stretch included: one segment on each face, whichever way
  // round each runs.
  auto stepped = FaceThrough({{-2, -1, 0}, {0, -1, 0}, {0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {3, 1, 0}, {3, 3, 0}, {-2, 3, 0}});
  for (bool turned : {false, true}) {
    SCOPED_TRACE(turned);
    auto other = turned ? FaceThrough({{5, 0, -5}, {-5, 0, -5}, {-5, 0, 5}, {5, 0, 5}}) : std::move(wall);
    r = Intersect(*stepped, *other);
    for (const std::vector<TIntersectPoint3D>* side : {&r.A, &r.B}) {
      ASSERT_EQ(side->size(), 2u);
      EXPECT_EQ((*side)[0].SegmentId, (*side)[1].SegmentId);
      const float lo = std::min((*side)[0].x, (*side)[1].x), hi = std::max((*side)[0].x, (*side)[1].x);
      EXPECT_NEAR(lo, -2.0, 1e-5);
      EXPECT_NEAR(hi, 1.0, 1e-5);
    }
    if (!turned) wall = std::move(other);
  }
  // A face whose outline touches the line along an edge and goes back the way it came (a hole's
  // rim) is met along the whole stretch of the other face: from where that begins to where it
  // ends, on both faces, however the other runs along the line.
  auto holed = FaceThrough({{-4, -3, 0}, {4, -3, 0}, {4, 3, 0}, {-4, 3, 0}, {-4, 0.25, 0}, {0, 0.25, 0}, {0, 0.5, 0},
                            {2, 0.5, 0}, {2, 0, 0}, {0, 0, 0}, {0, 0.25, 0}, {-4, 0.25, 0}});
  for (const auto& [x0, x1] : {std::pair{-3.0, 0.0}, std::pair{0.0, -3.0}, std::pair{-1.0, 3.0}, std::pair{3.0, -1.0}}) {
    SCOPED_TRACE(x0);
    auto beside = FaceThrough({{x0, 0, -1}, {x1, 0, -1}, {x1, 0, 1}, {x0, 0, 1}});
    r = Intersect(*holed, *beside, true);
    for (const std::vector<TIntersectPoint3D>* side : {&r.A, &r.B}) {
      ASSERT_EQ(side->size(), 2u);
      const float lo = std::min((*side)[0].x, (*side)[1].x), hi = std::max((*side)[0].x, (*side)[1].x);
      EXPECT_NEAR(lo, std::min(x0, x1), 1e-5);
      EXPECT_NEAR(hi, std::max(x0, x1), 1e-5);
    }
  }
}

// A face resting on the line along one of its edges, forced: the face the line crosses gets the
// stretch of that edge, whichever of the resting face's edges lies on the line (the first one
// too, where the walk round its outline starts).
TEST(Intersect3D, AFaceRestingOnTheLineGivesItsEdgesStretch) {
  auto wall = FaceThrough({{-5, 0, -5}, {5, 0, -5}, {5, 0, 5}, {-5, 0, 5}});
  const std::vector<V3> corners = {{-1, 0, 0}, {1, 0, 0}, {1, 2, 0}, {-1, 2, 0}};
  for (std::size_t first = 0; first < corners.size(); ++first) {
    SCOPED_TRACE(first);
    std::vector<V3> turned;
    for (std::size_t k = 0; k < corners.size(); ++k) turned.push_back(corners[(first + k) % corners.size()]);
    auto resting = FaceThrough(turned);
    TResult r = Intersect(*wall, *resting, true);
    EXPECT_TRUE(r.OneSided);
    ASSERT_EQ(r.A.size(), 2u);
    EXPECT_NEAR(std::min(r.A[0].x, r.A[1].x), -1.0, 1e-5);
    EXPECT_NEAR(std::max(r.A[0].x, r.A[1].x), 1.0, 1e-5);
  }
}

TEST(PairIntersectionPoints, TrimsAndPairs) {
  CPolygon face;
  auto point = [&](float u, std::int32_t edge) {
    TIntersectPoint3D p;
    p.u = u;
    p.Polygon = &face;
    p.Edge = edge;
    return p;
  };
  struct TCase {
    const char* Name;
    std::vector<TIntersectPoint3D> In;
    std::vector<float> Out;
  };
  const TCase cases[] = {
      {"none", {}, {}},
      {"one", {point(1, 0)}, {}},
      {"two alike", {point(1, 0), point(1, 2)}, {}},
      {"two", {point(3, 0), point(1, 2)}, {3, 1}},
      {"three coincident at the start", {point(0, 1), point(0, 2), point(0, 3), point(5, 0)}, {0, 5}},
      {"three coincident at the end", {point(5, 0), point(0, 1), point(5, 2), point(5, 3)}, {0, 5}},
      {"four, sorted", {point(4, 0), point(1, 1), point(3, 2), point(2, 3)}, {1, 2, 3, 4}},
      {"an odd one left", {point(4, 0), point(1, 1), point(3, 2)}, {1, 3}},
  };
  for (const TCase& c : cases) {
    std::vector<TIntersectPoint3D> points = c.In;
    std::int32_t counter = 10;
    PairIntersectionPoints(points, true, counter);
    ASSERT_EQ(points.size(), c.Out.size()) << c.Name;
    for (std::size_t i = 0; i < points.size(); ++i) {
      EXPECT_EQ(points[i].u, c.Out[i]) << c.Name;
      EXPECT_EQ(points[i].SegmentId, 11 + static_cast<std::int32_t>(i / 2)) << c.Name;
    }
  }
}

TEST(Intersect3D, PlaneHeightAndBoxes) {
  TTransformMatrix vertical;
  TTransformMatrix::Rotate(vertical, std::numbers::pi / 2, 2);  // local z turned level
  EXPECT_EQ(PlaneHeightAt(vertical, 1.0, 2.0), DBL_MAX);
  auto tilted = FaceThrough({{0, 0, 1}, {1, 0, 2}, {1, 1, 2}, {0, 1, 1}});  // z = 1 + x
  EXPECT_NEAR(PlaneHeightAt(tilted->Placement, 3.0, -7.0), 4.0, 1e-9);

  auto a = SquareInXY(1);
  auto near = FaceThrough({{1.00005, 0, -1}, {3, 0, -1}, {3, 0, 1}, {1.00005, 0, 1}});
  auto far = FaceThrough({{1.01, 0, -1}, {3, 0, -1}, {3, 0, 1}, {1.01, 0, 1}});
  EXPECT_TRUE(a->Bounds3DOverlap(*near));
  EXPECT_FALSE(a->Bounds3DOverlap(*far));
  TTransformMatrix inverse;
  TTransformMatrix::Invert(a->Placement, inverse);
  EXPECT_TRUE(a->EdgeOverlapsBounds3D(*near, 1, inverse));   // the edge x = 1
  EXPECT_FALSE(a->EdgeOverlapsBounds3D(*near, 3, inverse));  // the edge x = -1
}

TEST(Intersect3D, QuadrilateralCuttingAFace) {
  auto face = SquareInXY(2);
  std::int32_t counter = 0;
  std::vector<TIntersectPoint3D> out;
  // A vertical quadrilateral x = 0.5 from y = -1 to 1, reaching through the plane: bounded
  // ends inside the face.
  const T3DCoordDef bounded[4] = {{0.5f, -1, -1}, {0.5f, 1, -1}, {0.5f, -1, 1}, {0.5f, 1, 1}};
  EXPECT_EQ(face->IntersectWithQuad(bounded, out, counter, 3), 2);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].Edge, -1);
  EXPECT_EQ(out[1].Edge, -1);
  EXPECT_NEAR(std::fabs(out[0].y - out[1].y), 2.0, 1e-5);
  // Long enough to leave the face: it ends on edges 0 and 2.
  const T3DCoordDef through[4] = {{0.5f, -5, -1}, {0.5f, 5, -1}, {0.5f, -5, 1}, {0.5f, 5, 1}};
  EXPECT_EQ(face->IntersectWithQuad(through, out, counter, 3), 2);
  EXPECT_EQ(std::min(out[0].Edge, out[1].Edge), 0);
  EXPECT_EQ(std::max(out[0].Edge, out[1].Edge), 2);
  EXPECT_EQ(out[0].SegmentId, 2);
}

// ------------------------------------------------------------------ against numpy and shapely

// A random star-shaped outline placed in a random plane through a point near the origin.
std::unique_ptr<CPolygon> RandomFace(std::mt19937& random) {
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  const int n = 3 + static_cast<int>(random() % 12);
  V3 normal{unit(random), unit(random), unit(random)};
  if (Dot(normal, normal) < 0.01) normal = {0, 0, 1};
  normal = Unit(normal);
  const V3 helper = std::fabs(normal.x) < 0.9 ? V3{1, 0, 0} : V3{0, 1, 0};
  const V3 ex = Unit(Cross(helper, normal));
  const V3 ey = Cross(normal, ex);
  const V3 centre{unit(random), unit(random), unit(random)};
  std::vector<V3> corners;
  for (int i = 0; i < n; ++i) {
    const double a = 2 * std::numbers::pi * (i + 0.3 * unit(random)) / n;
    const double r = 1.5 + 2.5 * (unit(random) + 1.0) / 2.0;
    corners.push_back({centre.x + r * (std::cos(a) * ex.x + std::sin(a) * ey.x),
                       centre.y + r * (std::cos(a) * ex.y + std::sin(a) * ey.y),
                       centre.z + r * (std::cos(a) * ex.z + std::sin(a) * ey.z)});
  }
  return FaceThrough(corners);
}

void WriteFace(std::ostream& out, const char* tag, CPolygon& face) {
  out << tag;
  for (double v : face.Placement.M) out << ' ' << v;
  out << ' ' << face.PointCount;
  for (const T2DCoordDef& p : face.Points) out << ' ' << p.x << ' ' << p.y;
  out << '\n';
}

void WritePoints(std::ostream& out, const char* tag, const std::vector<TIntersectPoint3D>& points) {
  out << tag << ' ' << points.size();
  for (const TIntersectPoint3D& p : points)
    out << ' ' << p.u << ' ' << p.v << ' ' << p.x << ' ' << p.y << ' ' << p.z << ' ' << p.SegmentId;
  out << '\n';
}

TEST(Intersect3DAgainstShapely, RandomFacePairs) {
  std::mt19937 random(115);
  const std::string in = std::filesystem::temp_directory_path().string() + "/tess-faces3d-" + std::to_string(::getpid()) + ".txt";
  int withSegments = 0;
  {
    std::ofstream out(in);
    out.precision(10);
    for (int i = 0; i < 150; ++i) {
      auto a = RandomFace(random);
      auto b = RandomFace(random);
      const TResult r = Intersect(*a, *b);
      if (r.Coplanar) continue;
      out << "C pair " << i << '\n';
      WriteFace(out, "A", *a);
      WriteFace(out, "B", *b);
      WritePoints(out, "PA", r.A);
      WritePoints(out, "PB", r.B);
      withSegments += !r.A.empty();
    }
  }
  const std::string report = RunChecker("intersect3d_check.py", in);
  std::filesystem::remove(in);
  std::filesystem::remove(in + ".out");
  EXPECT_GT(withSegments, 40);
  EXPECT_NE(report.find("checked 150"), std::string::npos) << report;
  EXPECT_EQ(report.find("FAIL"), std::string::npos) << report;
}

TEST(IntersectSolidFaces, CrossingBoxesThroughTheIndex) {
  auto a = TiledBox(0, 0, 0, 4, 4, 4, 4);
  auto b = Box(1.5, 1.5, -1, 2.5, 2.5, 5);  // a post through a's top and bottom
  TSolidFaceIntersections indexed, plain;
  IntersectSolidFaces(*a, *b, indexed);
  {
    CPlainScans scans;
    IntersectSolidFaces(*a, *b, plain);
  }
  EXPECT_EQ(indexed.PairsTested, plain.PairsTested);
  EXPECT_EQ(indexed.SegmentCounter, plain.SegmentCounter);
  // The post's four sides cut the top and the bottom: a square loop of four segments on each,
  // across the tiles it passes over.
  double length = 0.0;
  std::size_t points = 0;
  for (const auto& records : indexed.OnFirst) {
    points += records.size();
    for (std::size_t i = 0; i + 1 < records.size(); i += 2)
      length += std::hypot(records[i].x - records[i + 1].x, records[i].y - records[i + 1].y);
  }
  EXPECT_NEAR(length, 8.0, 1e-4);
  EXPECT_EQ(points % 2, 0u);
  EXPECT_GT(indexed.PairsTested, 0);
  EXPECT_LT(indexed.PairsTested, a->Faces.GetCount() * b->Faces.GetCount() / 4);
}

}  // namespace
