// A plate face's holes merged point to point (MergeHolesAtVertices), its triangulation keeping off
// slivers, near points taken out with a wider tolerance, a bridged outline split into its loops
// and a union traced as loops: rows of holes on one line and a few thousandths off it, holes
// standing on a corner or lying flat along a row, in both windings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "geometry/polygon.h"
#include "perforated_plate.h"

namespace {

using TRings = std::vector<std::vector<T2DCoordDef>>;

// A 100 x 60 plate with rows of holes: 16-gons of radius 3 standing on a corner (or turned a
// little each), or 4 x 4 squares lying along the row; offRow moves each a few thousandths off
// its row. The outline counter-clockwise, the holes clockwise, or all the other way round.
TRings RowsOfHoles(bool squares, bool offRow, bool turned, bool otherWay) {
  TRings rings = {{{0, 0}, {100, 0}, {100, 60}, {0, 60}}};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 6; ++c) {
      const double cx = 12.5 + 15 * c, cy = 15 + 15 * r + (offRow ? 0.001 * (1 + (c * 7 + r * 3) % 4) : 0.0);
      std::vector<T2DCoordDef> hole;
      if (squares) {
        hole = {{static_cast<float>(cx - 2), static_cast<float>(cy + 2)}, {static_cast<float>(cx + 2), static_cast<float>(cy + 2)},
                {static_cast<float>(cx + 2), static_cast<float>(cy - 2)}, {static_cast<float>(cx - 2), static_cast<float>(cy - 2)}};
      } else {
        const double turn = turned ? 0.013 * ((r * 6 + c) % 7) : 0.0;
        for (int k = 15; k >= 0; --k) {
          const double a = -std::numbers::pi / 2 + turn + k * 2 * std::numbers::pi / 16;
          hole.push_back({static_cast<float>(cx + 3 * std::cos(a)), static_cast<float>(cy + 3 * std::sin(a))});
        }
      }
      rings.push_back(hole);
    }
  if (otherWay)
    for (auto& ring : rings) std::reverse(ring.begin(), ring.end());
  return rings;
}

CPolygon FaceOf(const TRings& rings) {
  CPolygon face;
  perforated_plate::Fill(face, rings[0]);
  for (std::size_t i = 1; i < rings.size(); ++i) {
    CPolygon hole;
    perforated_plate::Fill(hole, rings[i]);
    face.AddHole(hole);
  }
  return face;
}

double TwiceArea(const T2DCoordDef& a, const T2DCoordDef& b, const T2DCoordDef& c) {
  return (static_cast<double>(b.x) - a.x) * (static_cast<double>(c.y) - a.y) -
         (static_cast<double>(b.y) - a.y) * (static_cast<double>(c.x) - a.x);
}

// The squared distance from p to the segment a-b, off its ends (or a large number).
double OffEndsDistance2(const T2DCoordDef& a, const T2DCoordDef& b, const T2DCoordDef& p) {
  const double dx = static_cast<double>(b.x) - a.x, dy = static_cast<double>(b.y) - a.y;
  const double l2 = dx * dx + dy * dy;
  const double t = l2 > 0 ? ((p.x - static_cast<double>(a.x)) * dx + (p.y - static_cast<double>(a.y)) * dy) / l2 : 0.0;
  if (t <= 0.0 || t >= 1.0) return 1e300;
  const double ox = p.x - a.x - t * dx, oy = p.y - a.y - t * dy;
  return ox * ox + oy * oy;
}

using TKey = std::pair<float, float>;

}  // namespace

// The merged face keeps exactly the points of its outline and holes (each bridge's two ends once
// more), winds as its outline did, triangulates covering itself once without a sliver (no side
// of a triangle passing a point not its own by a quarter of a thousandth), and keeps its bridges
// two thousandths clear of the points beside them.
TEST(VertexBridges, RowsOfHolesMergePointToPointAndTriangulateOnce) {
  struct TCase {
    const char* What;
    bool Squares, OffRow, Turned, OtherWay;
  };
  const TCase cases[] = {
      {"corners on one line", false, false, false, false},
      {"corners a few thousandths off", false, true, false, false},
      {"turned and off", false, true, true, false},
      {"squares along one line", true, false, false, false},
      {"squares a few thousandths off", true, true, false, false},
      {"corners a few thousandths off, the other way round", false, true, false, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    const TRings rings = RowsOfHoles(c.Squares, c.OffRow, c.Turned, c.OtherWay);
    CPolygon face = FaceOf(rings);
    const bool clockwise = SignedLoopArea(rings[0]) < 0;
    EXPECT_EQ(face.MergeHolesAtVertices(), 0);
    EXPECT_EQ(face.Holes.GetCount(), 0);
    face.UpdateProperties();
    EXPECT_EQ(SignedLoopArea(face.Points) < 0, clockwise);

    std::map<TKey, int> given, merged;
    for (const auto& ring : rings)
      for (const T2DCoordDef& p : ring) ++given[{p.x, p.y}];
    for (const T2DCoordDef& p : face.Points) ++merged[{p.x, p.y}];
    int extra = 0;
    for (const auto& [p, n] : merged) {
      ASSERT_EQ(given.count(p), 1u) << "a point of no ring: " << p.first << " " << p.second;
      EXPECT_GE(n, given[p]);
      extra += n - given[p];
    }
    EXPECT_EQ(given.size(), merged.size());
    EXPECT_EQ(extra, 2 * static_cast<int>(rings.size() - 1));

    double holes = 0.0;
    for (std::size_t i = 1; i < rings.size(); ++i) holes += std::fabs(SignedLoopArea(rings[i]));
    EXPECT_NEAR(face.Area, 6000 - holes, 1e-6 * 6000);

    ASSERT_EQ(face.Triangulate(), 0);
    ASSERT_EQ(face.TriangleCount, face.PointCount - 2);
    double cover = 0.0;
    int slivers = 0;
    for (std::int32_t t = 0; t < face.TriangleCount; ++t) {
      const TPolygonTriangle& tri = face.Triangles[static_cast<std::size_t>(t)];
      const T2DCoordDef corners[3] = {face.Points[tri.a], face.Points[tri.b], face.Points[tri.c]};
      cover += std::fabs(TwiceArea(corners[0], corners[1], corners[2])) / 2;
      for (int e = 0; e < 3; ++e)
        for (const auto& [p, n] : merged) {
          const T2DCoordDef q{p.first, p.second};
          bool corner = false;
          for (const T2DCoordDef& k : corners) corner = corner || (k.x == q.x && k.y == q.y);
          if (!corner && OffEndsDistance2(corners[e], corners[(e + 1) % 3], q) < 2.5e-4 * 2.5e-4) ++slivers;
        }
    }
    EXPECT_NEAR(cover, face.Area, 1e-6 * face.Area);
    EXPECT_EQ(slivers, 0);

    // The bridges: where the ring passes a spot twice, the edges between the passes.
    for (std::int32_t i = 0; i < face.PointCount; ++i) {
      const T2DCoordDef& a = face.Points[static_cast<std::size_t>(i)];
      const T2DCoordDef& b = face.Points[static_cast<std::size_t>((i + 1) % face.PointCount)];
      if (merged[{a.x, a.y}] == given[{a.x, a.y}] || merged[{b.x, b.y}] == given[{b.x, b.y}]) continue;
      bool edgeOfARing = false;
      for (const auto& ring : rings)
        for (std::size_t k = 0; k < ring.size() && !edgeOfARing; ++k) {
          const T2DCoordDef& p = ring[k];
          const T2DCoordDef& q = ring[(k + 1) % ring.size()];
          edgeOfARing = (p.x == a.x && p.y == a.y && q.x == b.x && q.y == b.y) || (p.x == b.x && p.y == b.y && q.x == a.x && q.y == a.y);
        }
      if (edgeOfARing) continue;
      for (const auto& [p, n] : merged) {
        const T2DCoordDef q{p.first, p.second};
        if ((q.x == a.x && q.y == a.y) || (q.x == b.x && q.y == b.y)) continue;
        EXPECT_GE(OffEndsDistance2(a, b, q), 0.002 * 0.002) << "a bridge passes " << q.x << " " << q.y;
      }
    }
  }
}

// Points a few thousandths apart are one with the wider tolerance, also the last one near the
// first; with the plain tolerance only those within a ten-thousandth are.
TEST(RedundantPoints, AWiderToleranceTakesOutNearPoints) {
  const std::vector<T2DCoordDef> ring = {{0, 0}, {10, 0}, {10.0015f, 0.001f}, {10, 10}, {0, 10}, {0.001f, 0.0005f}};
  CPolygon plain;
  perforated_plate::Fill(plain, ring);
  plain.RemoveRedundantPoints();
  EXPECT_EQ(plain.PointCount, 6);
  CPolygon wide;
  perforated_plate::Fill(wide, ring);
  wide.RemoveRedundantPoints(0.002);
  ASSERT_EQ(wide.PointCount, 4);
  EXPECT_EQ(wide.Points[1].x, 10.0f);
  EXPECT_EQ(wide.Points[3].y, 10.0f);
}

// An outline with a hole bridged in splits into the outline and the whole hole, the hole's far
// end (where the bridge arrives) kept in the hole's loop.
TEST(BridgedLoops, TheHoleKeepsThePointTheBridgeArrivesAt) {
  CPolygon face;
  perforated_plate::Fill(face, {{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  CPolygon hole;
  perforated_plate::Fill(hole, {{4, 5}, {5, 4}, {6, 5}, {5, 6}});  // a diamond, its right corner at (6, 5)
  face.AddHole(hole);
  face.MergeHoles();
  const auto loops = LoopsAtBridges(face.Points);
  ASSERT_EQ(loops.size(), 2u);
  std::vector<double> areas;
  for (const auto& loop : loops) areas.push_back(std::fabs(SignedLoopArea(loop)));
  std::sort(areas.begin(), areas.end());
  EXPECT_NEAR(areas[0], 2.0, 1e-6);
  EXPECT_NEAR(areas[1], 100.0, 1e-6);
  EXPECT_EQ(LoopsAtBridges(hole.Points).size(), 1u);
}

// The union traced as loops: two crossing squares are one loop; four bars round a square are
// the frame's outline and the island inside it, turned the other way, nothing bridged.
TEST(UnionLoops, AreasAndTheGapsTheyCloseRound) {
  auto rect = [](float x0, float y0, float x1, float y1) {
    CPolygon p;
    perforated_plate::Fill(p, {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
    return p;
  };
  CPolygon a = rect(0, 0, 10, 10), b = rect(5, 5, 15, 15);
  const auto two = a.UnionLoops(b);
  ASSERT_EQ(two.size(), 1u);
  EXPECT_NEAR(SignedLoopArea(two[0]), 175, 1e-4);
  CPolygon u = rect(0, 0, 10, 2), right = rect(8, 0, 10, 10), top = rect(0, 8, 10, 10), left = rect(0, 0, 2, 10);
  auto loops = u.UnionLoops(right);
  ASSERT_EQ(loops.size(), 1u);
  CPolygon ell;
  perforated_plate::Fill(ell, loops[0]);
  loops = ell.UnionLoops(top);
  ASSERT_EQ(loops.size(), 1u);
  CPolygon cup;
  perforated_plate::Fill(cup, loops[0]);
  loops = cup.UnionLoops(left);
  ASSERT_EQ(loops.size(), 2u);
  std::sort(loops.begin(), loops.end(), [](const auto& x, const auto& y) { return SignedLoopArea(x) > SignedLoopArea(y); });
  EXPECT_NEAR(SignedLoopArea(loops[0]), 100, 1e-4);
  EXPECT_NEAR(SignedLoopArea(loops[1]), -36, 1e-4);
  CPolygon apart = rect(20, 20, 30, 30);
  EXPECT_EQ(apart.UnionLoops(a).size(), 0u);
}
