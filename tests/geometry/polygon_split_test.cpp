// Cutting a face along the segments another solid or polygon makes on it: the side kept, holes
// punched through, two segments leaving the outline at one point, and random cuts checked
// against shapely.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <tuple>
#include <random>
#include <sstream>
#include <string>

#include "checker_report.h"
#include "geometry/intersect3d.h"
#include "geometry/solid.h"
#include "solid_shapes.h"

namespace {

using namespace solid_shapes;

// The points of every face of the solid on the face.
std::vector<TIntersectPoint3D> RecordsOn(CPolygon& face, C3DPrimitive& solid) {
  std::vector<TIntersectPoint3D> records, onA, onB;
  TTransformMatrix inverse;
  TTransformMatrix::Invert(face.Placement, inverse);
  std::int32_t segments = 0, other = 0;
  for (CPolygon* f : solid.Faces) {
    bool coplanar = false, oneSided = false;
    face.Intersect3D(*f, onA, onB, inverse, segments, other, 0, coplanar, oneSided, false);
    records.insert(records.end(), onA.begin(), onA.end());
  }
  return records;
}

double TotalArea(const TListT<CPolygon>* pieces) {
  double area = 0.0;
  if (pieces == nullptr) return area;
  for (CPolygon* p : *pieces) {
    p->UpdateProperties();
    area += p->Area;
  }
  return area;
}

T2DCoordDef BoxCentre(CPolygon& p) {
  T2DCoordDef lo, hi;
  p.GetBounds(lo, hi);
  return {(lo.x + hi.x) / 2, (lo.y + hi.y) / 2};
}

TEST(SplitByIntersection, OneSegmentFromEdgeToEdge) {
  // The square [0, 4]^2 at z = 0; the solid covers x >= 2.
  auto face = FaceThrough({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}});
  auto solid = Box(2, -1, -1, 6, 5, 1);
  for (bool keepOutside : {true, false}) {
    std::vector<TIntersectPoint3D> records = RecordsOn(*face, *solid);
    ASSERT_EQ(records.size(), 2u);
    std::int32_t dropped = 0;
    const std::unique_ptr<TListT<CPolygon>> pieces =
        face->SplitByIntersection(nullptr, solid.get(), false, TTransformMatrix{}, records, keepOutside, &dropped);
    ASSERT_NE(pieces, nullptr);
    ASSERT_EQ(pieces->GetCount(), 1);
    CPolygon& piece = *pieces->GetItem(0);
    EXPECT_TRUE(piece.Concave);
    EXPECT_NEAR(TotalArea(pieces.get()), 8.0, 1e-4);
    EXPECT_NEAR(BoxCentre(piece).x, keepOutside ? 1.0 : 3.0, 1e-4);
    EXPECT_EQ(piece.FaceId, face->FaceId);
    EXPECT_EQ(face->SplitSolid, solid.get());
    EXPECT_TRUE(records.empty());
    EXPECT_EQ(dropped, 0);
  }
  // Inverted, keep-outside keeps what lies inside.
  std::vector<TIntersectPoint3D> records = RecordsOn(*face, *solid);
  const std::unique_ptr<TListT<CPolygon>> inverted =
      face->SplitByIntersection(nullptr, solid.get(), true, TTransformMatrix{}, records, true);
  ASSERT_NE(inverted, nullptr);
  EXPECT_NEAR(BoxCentre(*inverted->GetItem(0)).x, 3.0, 1e-4);
}

TEST(SplitByIntersection, AgainstAPolygon) {
  // The classifier polygon lies in the face's own plane (m is the inverse of the face's
  // placement): the vertices inside it go.
  auto face = FaceThrough({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}});
  auto solid = Box(2, -1, -1, 6, 5, 1);
  auto cutter = FaceThrough({{2, -1, 0}, {6, -1, 0}, {6, 5, 0}, {2, 5, 0}});
  TTransformMatrix toCutter;
  TTransformMatrix::Invert(cutter->Placement, toCutter);
  std::vector<TIntersectPoint3D> records = RecordsOn(*face, *solid);
  const std::unique_ptr<TListT<CPolygon>> pieces =
      face->SplitByIntersection(cutter.get(), nullptr, false, toCutter, records, true);
  ASSERT_NE(pieces, nullptr);
  ASSERT_EQ(pieces->GetCount(), 1);
  EXPECT_NEAR(BoxCentre(*pieces->GetItem(0)).x, 1.0, 1e-4);
  EXPECT_EQ(face->SplitSolid, nullptr);
}

TEST(SplitByIntersection, LoopInsideTheFace) {
  auto face = FaceThrough({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}});
  auto post = Box(4, 4, -1, 6, 6, 1);
  for (bool keepOutside : {true, false}) {
    std::vector<TIntersectPoint3D> records = RecordsOn(*face, *post);
    ASSERT_EQ(records.size(), 8u);
    const std::unique_ptr<TListT<CPolygon>> pieces =
        face->SplitByIntersection(nullptr, post.get(), false, TTransformMatrix{}, records, keepOutside);
    ASSERT_NE(pieces, nullptr);
    ASSERT_EQ(pieces->GetCount(), 1);
    EXPECT_TRUE(face->InteriorLoops);
    // Vertex 0 kept: the face with the loop bridged in as a hole; else the loop itself.
    EXPECT_NEAR(TotalArea(pieces.get()), keepOutside ? 96.0 : 4.0, 1e-3);
    EXPECT_EQ(pieces->GetItem(0)->PointCount, keepOutside ? 10 : 4);
  }
}

// A record pair on the face: a segment from (u0, v0) to (u1, v1), on the given edges.
void AddSegment(std::vector<TIntersectPoint3D>& records, CPolygon& face, float u0, float v0, std::int32_t e0, float u1,
                float v1, std::int32_t e1) {
  const std::int32_t id = static_cast<std::int32_t>(records.size()) / 2 + 1;
  for (const auto& [u, v, e] : {std::tuple{u0, v0, e0}, std::tuple{u1, v1, e1}}) {
    TIntersectPoint3D r;
    r.u = u, r.v = v, r.Edge = e, r.Polygon = &face, r.SegmentId = id;
    records.push_back(r);
  }
}

// Every piece on both sides of every cut: strips between parallel cuts (no corner of the face
// among their own), a loop inside (the face keeps it as a hole, its inside is a piece), a cut
// ending inside (no piece of its own), a cut ending on another (a T), cuts meeting at a joint;
// the pieces cover the face once and run the way the face runs.
TEST(SplitIntoPieces, EveryPieceOnBothSidesOfTheCuts) {
  struct TCase {
    const char* Name;
    std::function<void(std::vector<TIntersectPoint3D>&, CPolygon&)> Records;
    int Pieces;
    std::vector<double> Areas;  // ascending
  };
  const std::vector<TCase> cases = {
      {"two parallel cuts",
       [](auto& r, CPolygon& f) {
         AddSegment(r, f, 1, 0, 0, 1, 4, 2);
         AddSegment(r, f, 3, 4, 2, 3, 0, 0);
       },
       3, {4, 4, 8}},
      {"a loop inside",
       [](auto& r, CPolygon& f) {
         AddSegment(r, f, 1, 1, -1, 2, 1, -1);
         AddSegment(r, f, 2, 1, -1, 2, 2, -1);
         AddSegment(r, f, 2, 2, -1, 1, 2, -1);
         AddSegment(r, f, 1, 2, -1, 1, 1, -1);
       },
       2, {1, 15}},
      {"a cut ending inside and one across", [](auto& r, CPolygon& f) {
         AddSegment(r, f, 0, 2, 3, 2, 2, -1);
         AddSegment(r, f, 3, 0, 0, 3, 4, 2);
       },
       2, {4, 12}},
      {"a cut ending on another's middle", [](auto& r, CPolygon& f) {
         AddSegment(r, f, 2, 0, 0, 2, 4, 2);
         AddSegment(r, f, 0, 1, 3, 2, 1, -1);
       },
       3, {2, 6, 8}},
      {"two cuts meeting at a joint inside", [](auto& r, CPolygon& f) {
         AddSegment(r, f, 0, 1, 3, 2, 2, -1);
         AddSegment(r, f, 2, 2, -1, 4, 1, 1);
       },
       2, {6, 10}},
  };
  for (bool clockwise : {false, true}) {
    for (const TCase& c : cases) {
      SCOPED_TRACE(std::string(c.Name) + (clockwise ? ", clockwise" : ""));
      // The square [0, 4]^2; clockwise, its corners in the other order (the edges renumbered).
      auto face = FaceThrough({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}});
      std::vector<TIntersectPoint3D> records;
      c.Records(records, *face);
      if (clockwise) {
        std::reverse(face->Points.begin(), face->Points.begin() + 4);
        // Edge k of the reversed square runs along edge 2 - k of the square (mod 4).
        for (TIntersectPoint3D& r : records)
          if (r.Edge >= 0) r.Edge = (2 - r.Edge + 4) % 4;
      }
      const double faceArea = SignedLoopArea(std::vector<T2DCoordDef>(face->Points.begin(), face->Points.begin() + 4));
      const std::unique_ptr<TListT<CPolygon>> pieces = face->SplitIntoPieces(records);
      ASSERT_NE(pieces, nullptr);
      EXPECT_TRUE(records.empty());
      ASSERT_EQ(pieces->GetCount(), c.Pieces);
      std::vector<double> areas;
      for (CPolygon* piece : *pieces) {
        const double a = SignedLoopArea(std::vector<T2DCoordDef>(piece->Points.begin(), piece->Points.begin() + piece->PointCount));
        EXPECT_GT(a * faceArea, 0.0) << "runs the face's way";
        areas.push_back(std::fabs(a));
        EXPECT_EQ(piece->FaceId, face->FaceId);
      }
      std::sort(areas.begin(), areas.end());
      for (std::size_t k = 0; k < areas.size() && k < c.Areas.size(); ++k) EXPECT_NEAR(areas[k], c.Areas[k], 1e-4);
    }
  }
  // Nothing cut off: no pieces.
  auto face = FaceThrough({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}});
  std::vector<TIntersectPoint3D> records;
  AddSegment(records, *face, 0, 2, 3, 2, 2, -1);
  EXPECT_EQ(face->SplitIntoPieces(records), nullptr);
}

TEST(SplitByIntersection, NoRecordsNoPieces) {
  auto face = FaceThrough({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
  auto solid = Box(5, 5, 5, 6, 6, 6);
  std::vector<TIntersectPoint3D> none;
  EXPECT_EQ(face->SplitByIntersection(nullptr, solid.get(), false, TTransformMatrix{}, none, true), nullptr);
  CPolygon empty;
  EXPECT_EQ(empty.SplitByIntersection(nullptr, solid.get(), false, TTransformMatrix{}, none, true), nullptr);
}

// Two segments leave edge 0 at (2, 0): to (1, 4) and to (3, 4) on edge 2; the wedge between them
// lies in the solid. Whatever the records' order, each side piece follows its own segment.
TEST(SplitByIntersection, TwoSegmentsLeavingAnEdgeAtOnePoint) {
  auto face = FaceThrough({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}});
  auto wedge = std::make_unique<C3DPrimitive>();
  AddPrism(*wedge, {{2, 0}, {3, 4}, {1, 4}}, -1, 1);
  wedge->CacheFaceBounds();
  wedge->UpdateBounds();
  auto record = [&](float u, float v, std::int32_t edge, std::int32_t segment) {
    TIntersectPoint3D r;
    r.u = u, r.v = v, r.Edge = edge, r.SegmentId = segment, r.Polygon = face.get();
    return r;
  };
  const std::vector<TIntersectPoint3D> left = {record(2, 0, 0, 1), record(1, 4, 2, 1)};
  const std::vector<TIntersectPoint3D> right = {record(2, 0, 0, 2), record(3, 4, 2, 2)};
  for (bool leftFirst : {true, false}) {
    std::vector<TIntersectPoint3D> records = leftFirst ? left : right;
    const auto& second = leftFirst ? right : left;
    records.insert(records.end(), second.begin(), second.end());
    const std::unique_ptr<TListT<CPolygon>> pieces =
        face->SplitByIntersection(nullptr, wedge.get(), false, TTransformMatrix{}, records, true);
    ASSERT_NE(pieces, nullptr);
    ASSERT_EQ(pieces->GetCount(), 2) << leftFirst;
    EXPECT_NEAR(TotalArea(pieces.get()), 12.0, 1e-4) << leftFirst;
    for (CPolygon* p : *pieces) EXPECT_NEAR(p->Area, 6.0, 1e-4) << leftFirst;
  }
}

// Vertex 0 is kept but the short edge after it runs into the solid at once: the walk starts at
// the next kept vertex instead, (1, 4), and vertex 0 is passed on the way.
TEST(SplitByIntersection, ShortEdgeIntoTheSolidStartsNoWalk) {
  auto face = FaceThrough({{1.9, 0, 0}, {2.1, 0, 0}, {4, 0, 0}, {4, 4, 0}, {1, 4, 0}, {0, 4, 0}, {0, 2, 0}});
  auto solid = Box(2, -1, -1, 6, 5, 1);
  std::vector<TIntersectPoint3D> records = RecordsOn(*face, *solid);
  const std::unique_ptr<TListT<CPolygon>> pieces =
      face->SplitByIntersection(nullptr, solid.get(), false, TTransformMatrix{}, records, true);
  ASSERT_NE(pieces, nullptr);
  ASSERT_EQ(pieces->GetCount(), 1);
  const CPolygon& piece = *pieces->GetItem(0);
  // Plane coordinates: the face's origin is its vertex 0.
  EXPECT_NEAR(piece.Points[0].x, 1 - 1.9, 1e-5);
  EXPECT_NEAR(piece.Points[0].y, 4, 1e-5);
  EXPECT_EQ(piece.PointCount, 6);
}

// ---------------------------------------------------------------------------- against shapely

// A random star-shaped outline about (cx, cy).
std::vector<T2DPoint> RandomStar(std::mt19937& random, double cx, double cy, double size, int n) {
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::vector<T2DPoint> points;
  for (int i = 0; i < n; ++i) {
    const double a = 2 * std::numbers::pi * (i + 0.4 * unit(random)) / n;
    const double r = size * (0.4 + 0.6 * unit(random));
    points.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
  }
  return points;
}

TEST(SplitByIntersectionAgainstShapely, PiecesOfRandomFacesCutByPrisms) {
  std::mt19937 random(111);
  std::uniform_real_distribution<double> shift(-6.0, 6.0);
  const std::string in = std::filesystem::temp_directory_path().string() + "/tess-split-" + std::to_string(::getpid()) + ".txt";
  int cases = 0;
  {
    std::ofstream out(in);
    out.precision(10);
    for (int i = 0; i < 60; ++i) {
      const std::vector<T2DPoint> outline = RandomStar(random, 0, 0, 10, 4 + i % 20);
      // The cutter: a convex prism standing through the face's plane, crossing its outline or
      // (every fifth case) standing wholly inside it.
      const bool inside = i % 5 == 0;
      const std::vector<T2DPoint> base =
          RegularPolygon(inside ? 0.3 : shift(random), inside ? -0.2 : shift(random), inside ? 1.5 : 2.0 + 4.0 * (i % 3),
                         3 + i % 7, shift(random));
      std::vector<V3> corners;
      for (const T2DPoint& p : outline) corners.push_back({p.x, p.y, 0.0});
      auto face = FaceThrough(corners);
      auto prism = std::make_unique<C3DPrimitive>();
      AddPrism(*prism, base, -3, 3);
      prism->CacheFaceBounds();
      prism->UpdateBounds();
      for (bool keepOutside : {true, false}) {
        std::vector<TIntersectPoint3D> records = RecordsOn(*face, *prism);
        if (records.empty()) continue;
        std::int32_t dropped = 0;
        const std::unique_ptr<TListT<CPolygon>> pieces =
            face->SplitByIntersection(nullptr, prism.get(), false, TTransformMatrix{}, records, keepOutside, &dropped);
        EXPECT_EQ(dropped, 0) << i;
        out << "C case " << i << (keepOutside ? " outside" : " inside") << '\n';
        out << "K " << (keepOutside ? "outside" : "inside") << '\n';
        out << "F " << outline.size();
        for (const T2DPoint& p : outline) out << ' ' << p.x << ' ' << p.y;
        out << "\nT " << base.size();
        for (const T2DPoint& p : base) out << ' ' << p.x << ' ' << p.y;
        out << "\nA " << TotalArea(pieces.get()) << '\n';
        ++cases;
      }
    }
  }
  const std::string report = RunChecker("polygon_split_check.py", in);
  std::filesystem::remove(in);
  std::filesystem::remove(in + ".out");
  EXPECT_GT(cases, 60);
  EXPECT_NE(report.find("checked " + std::to_string(cases)), std::string::npos) << report;
  EXPECT_EQ(report.find("FAIL"), std::string::npos) << report;
}

}  // namespace

namespace {

// A prism of a regular outline, turned about a random axis and moved near the origin.
std::unique_ptr<C3DPrimitive> RandomConvexSolid(std::mt19937& random) {
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  auto solid = std::make_unique<C3DPrimitive>();
  const int sides = 3 + static_cast<int>(random() % 6);
  const double radius = 2.0 + 1.5 * (unit(random) + 1.0);
  const double height = 2.0 + 2.0 * (unit(random) + 1.0);
  AddPrism(*solid, RegularPolygon(0, 0, radius, sides, unit(random)), -height / 2, height / 2);
  TTransformMatrix::Translate(solid->PendingTransform, 1.5 * unit(random), 1.5 * unit(random), 1.5 * unit(random));
  TTransformMatrix::RotateAboutAxis(solid->PendingTransform, 3.0 * unit(random), unit(random), unit(random),
                                    unit(random) + 0.1);
  solid->ApplyTransform();
  solid->RefreshFaceBounds();
  solid->UpdateBounds();
  return solid;
}

// The area of the faces of `of` that lie inside `other`: pieces of the faces the other's
// surface cuts, whole faces by their centre otherwise. Checks on the way that the pieces kept
// inside and outside make up each cut face.
double AreaInside(C3DPrimitive& of, C3DPrimitive& other, std::vector<std::vector<TIntersectPoint3D>>& records,
                  const std::string& name) {
  double area = 0.0;
  for (std::int32_t i = 0; i < of.Faces.GetCount(); ++i) {
    CPolygon& face = *of.Faces[i];
    face.UpdateProperties();
    const double whole = face.Area;
    if (records[i].empty()) {
      const T2DCoordDef c = face.GetCentroid();
      bool onSurface = false;
      if (other.ContainsPoint(face.PlacePoint(c.x, c.y, 0.0), onSurface, true, true)) area += whole;
      continue;
    }
    double kept[2] = {0.0, 0.0};
    for (bool keepOutside : {false, true}) {
      std::vector<TIntersectPoint3D> copy = records[i];
      std::int32_t dropped = 0;
      const std::unique_ptr<TListT<CPolygon>> pieces =
          face.SplitByIntersection(nullptr, &other, false, TTransformMatrix{}, copy, keepOutside, &dropped);
      EXPECT_EQ(dropped, 0) << name << " face " << i;
      kept[keepOutside] = TotalArea(pieces.get());
    }
    EXPECT_NEAR(kept[0] + kept[1], whole, 1e-3 * std::max(1.0, whole)) << name << " face " << i;
    area += kept[0];
  }
  return area;
}

TEST(SplitByIntersectionAgainstScipy, FacesOfCrossingConvexSolids) {
  std::mt19937 random(16111);
  const std::string in = std::filesystem::temp_directory_path().string() + "/tess-convex-" + std::to_string(::getpid()) + ".txt";
  int cases = 0;
  {
    std::ofstream out(in);
    out.precision(10);
    for (int i = 0; i < 40; ++i) {
      auto a = RandomConvexSolid(random);
      auto b = RandomConvexSolid(random);
      TSolidFaceIntersections cut;
      IntersectSolidFaces(*a, *b, cut);
      const std::string name = "pair " + std::to_string(i);
      const double inside = AreaInside(*a, *b, cut.OnFirst, name) + AreaInside(*b, *a, cut.OnSecond, name);
      out << "C " << name << '\n';
      for (C3DPrimitive* solid : {a.get(), b.get()}) {
        out << "S\n";
        for (CPolygon* face : solid->Faces) {
          out << "F " << face->PointCount;
          for (std::int32_t k = 0; k < face->PointCount; ++k) {
            const T3DCoordDef p = face->GetPoint3D(k);
            out << ' ' << p.x << ' ' << p.y << ' ' << p.z;
          }
          out << '\n';
        }
      }
      out << "A " << inside << '\n';
      ++cases;
    }
  }
  const std::string report = RunChecker("convex_pieces_check.py", in);
  std::filesystem::remove(in);
  std::filesystem::remove(in + ".out");
  // Most pairs overlap: the check is of real cuts.
  int empty = 0;
  for (std::size_t at = report.find("empty"); at != std::string::npos; at = report.find("empty", at + 1)) ++empty;
  EXPECT_LT(empty, cases / 4) << report;
  EXPECT_NE(report.find("checked " + std::to_string(cases)), std::string::npos) << report;
  EXPECT_EQ(report.find("FAIL"), std::string::npos) << report;
}

}  // namespace
