// Ear-clipping triangulation (checked against shapely: the triangles cover the outline exactly
// and do not overlap) and the outline breaks of merged-hole bridges.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "geometry/polygon.h"
#include "geometry/spatial_index.h"
#include "perforated_plate.h"

namespace {

CPolygon Make(const std::vector<T2DCoordDef>& pts, bool reversed = false) {
  CPolygon p;
  p.AllocatePoints(static_cast<std::int32_t>(pts.size()));
  std::copy(pts.begin(), pts.end(), p.Points.begin());
  p.Reversed = reversed;
  p.UpdateProperties();
  return p;
}

std::vector<std::array<int, 3>> TrianglesOf(const CPolygon& p) {
  std::vector<std::array<int, 3>> t;
  for (int i = 0; i < p.TriangleCount; ++i)
    t.push_back({p.Triangles[static_cast<std::size_t>(i)].a, p.Triangles[static_cast<std::size_t>(i)].b,
                 p.Triangles[static_cast<std::size_t>(i)].c});
  return t;
}

using Tri = std::array<int, 3>;
using Tris = std::vector<Tri>;

TEST(Triangulation, SquareInBothWindings) {
  const std::vector<T2DCoordDef> square = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  CPolygon ccw = Make(square);
  EXPECT_EQ(ccw.Triangulate(), 0);
  EXPECT_EQ(TrianglesOf(ccw), (Tris{{0, 1, 2}, {0, 2, 3}}));
  CPolygon turned = Make(square, true);
  EXPECT_EQ(turned.Triangulate(), 0);
  EXPECT_EQ(TrianglesOf(turned), (Tris{{0, 2, 1}, {0, 3, 2}}));
}

TEST(Triangulation, FewPoints) {
  CPolygon three = Make({{0, 0}, {4, 0}, {0, 3}});
  EXPECT_EQ(three.Triangulate(), 0);
  EXPECT_EQ(TrianglesOf(three), (Tris{{0, 1, 2}}));
  // A clockwise triangle is stored turned, so that it runs counter-clockwise.
  CPolygon cw = Make({{0, 0}, {0, 3}, {4, 0}});
  EXPECT_EQ(cw.Triangulate(), 0);
  EXPECT_EQ(TrianglesOf(cw), (Tris{{0, 2, 1}}));
  CPolygon two = Make({{0, 0}, {4, 0}});
  EXPECT_EQ(two.Triangulate(), 0);
  EXPECT_EQ(two.TriangleCount, 0);
  CPolygon none;
  EXPECT_EQ(none.Triangulate(), 0);
  EXPECT_EQ(none.TriangleCount, 0);
}

TEST(Triangulation, CrossedOutlineFailsKeepingTheEarsFound) {
  // A bow tie: after the first ear nothing can be clipped without leaving the outline.
  CPolygon bow = Make({{0, 0}, {4, 4}, {4, 0}, {0, 4}, {-2, 2}});
  EXPECT_EQ(bow.Triangulate(), 8);
  EXPECT_LT(bow.TriangleCount, 3);
}

struct Outline {
  std::string id;
  std::vector<T2DCoordDef> pts;
  bool reversed = false;
};

std::vector<Outline> Outlines() {
  std::vector<Outline> list = {
      {"square", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}},
      {"square_reversed", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true},
      {"L", {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}},
      {"L_cw", {{0, 2}, {1, 2}, {1, 1}, {2, 1}, {2, 0}, {0, 0}}},
      {"comb", {{0, 0}, {12, 0}, {12, 6}, {10, 6}, {9, 3}, {8, 6}, {6, 6}, {5, 3}, {4, 6}, {2, 6}, {1, 3}, {0, 6}}},
      {"steps", {{4, 4}, {6, 4}, {6, 8}, {0, 8}, {0, 0}, {2, 0}, {2, 4}}},
      {"collinear_run", {{0, 0}, {5, 0}, {10, 0}, {10, 5}, {10, 10}, {5, 10}, {0, 10}, {0, 5}}},
      // A square with a square hole merged through a horizontal zero-width bridge.
      {"bridged_hole",
       {{0, 0}, {10, 0}, {10, 5}, {6, 5}, {6, 4}, {4, 4}, {4, 6}, {6, 6}, {6, 5}, {10, 5}, {10, 10}, {0, 10}}},
      {"arrow", {{-23.2023f, -10.7434f}, {-13.5731f, -1.1142f}, {-20.6542f, -1.1142f}, {-20.2216f, 3.0959f},
                 {-18.9760f, 7.1407f},   {-16.9653f, 10.8648f}, {-14.2666f, 14.1250f}, {-10.9838f, 16.7962f},
                 {-7.2429f, 18.7755f},   {-3.1877f, 19.9870f},  {1.0259f, 20.3841f},   {1.0259f, 13.3030f},
                 {10.6550f, 22.9322f},   {1.0259f, 32.5614f},   {1.0259f, 26.0303f},   {-3.2358f, 25.7092f},
                 {-7.3948f, 24.7253f},   {-11.3486f, 23.1030f}, {-15.0000f, 20.8822f}, {-18.2590f, 18.1174f},
                 {-21.0454f, 14.8769f},  {-23.2906f, 11.2405f}, {-24.9393f, 7.2975f},  {-25.9508f, 3.1452f},
                 {-26.3003f, -1.1142f},  {-32.8315f, -1.1142f}}},
  };
  Outline star{"star", {}}, starCw{"star_cw", {}};
  for (int i = 0; i < 40; ++i) {
    const double a = i * 2 * std::numbers::pi / 40;
    const double r = (i % 2 ? 4.0 : 10.0) + (i * 7 % 5) * 0.7;
    star.pts.push_back({static_cast<float>(r * std::cos(a)) + 3, static_cast<float>(r * std::sin(a)) - 2});
  }
  starCw.pts.assign(star.pts.rbegin(), star.pts.rend());
  list.push_back(star);
  list.push_back(starCw);
  return list;
}

struct Check {
  double area = 0, total = 0, diff = 0;
  int clockwise = -1;
};

TEST(Triangulation, TrianglesTileTheOutlineAsShapelySeesIt) {
  char tmpl[] = "/tmp/tess_triangles_XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string dir = tmpl, in = dir + "/in.txt", out = dir + "/out.txt";
  const std::vector<Outline> outlines = Outlines();
  std::map<std::string, int> counts;
  {
    std::ofstream f(in);
    for (const Outline& o : outlines) {
      CPolygon p = Make(o.pts, o.reversed);
      ASSERT_EQ(p.Triangulate(), 0) << o.id;
      EXPECT_EQ(p.TriangleCount, static_cast<int>(o.pts.size()) - 2) << o.id;
      counts[o.id] = p.TriangleCount;
      f.precision(9);
      f << "O " << o.id << " " << o.pts.size();
      for (const T2DCoordDef& q : o.pts) f << " " << q.x << " " << q.y;
      f << "\nT " << o.id << " " << p.TriangleCount;
      for (const Tri& t : TrianglesOf(p)) f << " " << t[0] << " " << t[1] << " " << t[2];
      f << "\n";
    }
  }
  const std::string script = std::string(TESS_SOURCE_DIR) + "/tests/geometry/triangulation_check.py";
  const std::string cmd = "/usr/bin/python3 '" + script + "' '" + in + "' '" + out + "'";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  std::map<std::string, Check> checks;
  std::ifstream f(out);
  std::string line;
  while (std::getline(f, line)) {
    std::istringstream s(line);
    std::string id;
    Check c;
    s >> id >> c.area >> c.total >> c.diff >> c.clockwise;
    checks[id] = c;
  }
  std::filesystem::remove_all(dir);
  ASSERT_EQ(checks.size(), outlines.size());
  for (const Outline& o : outlines) {
    SCOPED_TRACE(o.id);
    const Check& c = checks.at(o.id);
    // No overlap (the areas add up to the outline's) and no gap (nothing left over).
    EXPECT_NEAR(c.total, c.area, 1e-4 * (1 + c.area));
    EXPECT_LT(c.diff, 1e-4 * (1 + c.area));
    // Counter-clockwise unless the polygon is reversed.
    EXPECT_EQ(c.clockwise, o.reversed ? counts[o.id] : 0);
  }
}

// A plate perforated in rows whose holes each stand on a corner, the corners of a row a few
// thousandths off one line: ears between three such corners once passed the angle test's
// tolerance turned the wrong way, and their triangles lay over their neighbours.
TEST(Triangulation, EarsBetweenHoleBottomsNearlyInLineTurnWithTheOutline) {
  for (const bool reversed : {false, true}) {
    SCOPED_TRACE(reversed ? "reversed" : "as drawn");
    std::vector<std::vector<T2DCoordDef>> rings = {{{0, 0}, {100, 0}, {100, 60}, {0, 60}}};
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 6; ++c) {
        const double cx = 12.5 + 15 * c, cy = 15 + 15 * r + 0.001 * (1 + (c * 7 + r * 3) % 4);
        std::vector<T2DCoordDef> hole;
        for (int k = 15; k >= 0; --k) {
          const double a = -std::numbers::pi / 2 + k * 2 * std::numbers::pi / 16;
          hole.push_back({static_cast<float>(cx + 3 * std::cos(a)), static_cast<float>(cy + 3 * std::sin(a))});
        }
        rings.push_back(hole);
      }
    CPolygon face;
    perforated_plate::Fill(face, rings[0]);
    for (std::size_t i = 1; i < rings.size(); ++i) {
      CPolygon hole;
      perforated_plate::Fill(hole, rings[i]);
      face.AddHole(hole);
    }
    face.MergeHoles();
    face.Reversed = reversed;
    face.UpdateProperties();
    ASSERT_EQ(face.Triangulate(), 0);
    double covered = 0.0;
    int against = 0;
    for (const Tri& t : TrianglesOf(face)) {
      const T2DCoordDef &a = face.Points[t[0]], &b = face.Points[t[1]], &c = face.Points[t[2]];
      const double twice = (static_cast<double>(b.x) - a.x) * (static_cast<double>(c.y) - a.y) -
                           (static_cast<double>(b.y) - a.y) * (static_cast<double>(c.x) - a.x);
      const double area = (reversed ? -twice : twice) / 2;
      if (area < -1e-9) ++against;
      covered += std::fabs(area);
    }
    EXPECT_EQ(against, 0);
    EXPECT_NEAR(covered, face.Area, 1e-6 * face.Area);
  }
}

// An ear whose corner lies within a ten-thousandth of the line between its other two (a corner
// of a hole nearly in line with a far corner of the outline) is a sliver an exporter welds into a
// crack or sees crossing its neighbours: such ears come last, and a sliver they leave is turned
// with its neighbour into two triangles with width.
TEST(Triangulation, NoTriangleIsASliver) {
  const std::vector<std::vector<T2DCoordDef>> outlines = {
      {{0, 0}, {5, -0.00002f}, {10, 0}, {10, 10}, {0, 10}},
      {{0, 0}, {5, -0.00002f}, {10, 0}, {10, 10}, {5, 10.00003f}, {0, 10}},
  };
  for (const auto& outline : outlines) {
    for (const bool reversed : {false, true}) {
      SCOPED_TRACE(outline.size());
      CPolygon p = Make(outline, reversed);
      p.Concave = true;
      ASSERT_EQ(p.Triangulate(), 0);
      double covered = 0.0;
      for (const Tri& t : TrianglesOf(p)) {
        const T2DCoordDef &a = p.Points[t[0]], &b = p.Points[t[1]], &c = p.Points[t[2]];
        const double twice = std::fabs((static_cast<double>(b.x) - a.x) * (static_cast<double>(c.y) - a.y) -
                                       (static_cast<double>(b.y) - a.y) * (static_cast<double>(c.x) - a.x));
        double longest = 0.0;
        for (const auto& [u, v] : {std::pair{a, b}, std::pair{b, c}, std::pair{c, a}})
          longest = std::max(longest, std::hypot(static_cast<double>(u.x) - v.x, static_cast<double>(u.y) - v.y));
        EXPECT_GT(twice / longest, 1e-4) << t[0] << " " << t[1] << " " << t[2];
        covered += twice / 2;
      }
      EXPECT_NEAR(covered, std::fabs(p.Area), 1e-6);
    }
  }
}

TEST(OutlineBreaks, BridgeEdgesOfAMergedHole) {
  // Points 2/9 and 3/8 coincide: the bridge runs from 2 to 3 and back from 8 to 9. The
  // wireframe breaks after 2 (before the bridge) and after 8 (the return).
  CPolygon p = Make({{0, 0}, {10, 0}, {10, 5}, {6, 5}, {6, 4}, {4, 4}, {4, 6}, {6, 6}, {6, 5}, {10, 5}, {10, 10}, {0, 10}});
  p.BuildOutlineBreaks();
  EXPECT_EQ(p.OutlineBreaks, (std::vector<std::int32_t>{2, 8}));
  EXPECT_EQ(p.OutlineBreakCount, 2);

  CPolygon plain = Make({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  plain.BuildOutlineBreaks();
  EXPECT_TRUE(plain.OutlineBreaks.empty());
  EXPECT_EQ(plain.OutlineBreakCount, 0);
}

// The ears are found through a grid of the ring's edges; the plain scan of every edge gives the
// reference answer, which the grid must repeat triangle for triangle, failures included.
TEST(Triangulation, TheEdgeGridFindsTheSameEars) {
  struct Case {
    std::string Name;
    CPolygon Polygon;
  };
  std::vector<Case> cases;
  for (int holes : {4, 30, 100}) {
    perforated_plate::TPlate plate = perforated_plate::PlateOfHoles(holes);
    cases.push_back({"perforated " + std::to_string(holes), perforated_plate::MergedFace(plate)});
  }
  {
    std::vector<T2DCoordDef> star;
    for (int i = 0; i < 600; ++i) {
      const double a = i * 2 * std::numbers::pi / 600;
      const double r = (i % 2 ? 40.0 : 100.0) + (i * 7 % 11) * 3.1;
      star.push_back({static_cast<float>(r * std::cos(a)), static_cast<float>(r * std::sin(a))});
    }
    cases.push_back({"star", Make(star)});
    cases.push_back({"star turned", Make(std::vector<T2DCoordDef>(star.rbegin(), star.rend()), true)});
  }
  {
    std::vector<T2DCoordDef> comb = {{0, 0}, {1000, 0}};
    for (int t = 199; t >= 0; --t) {
      comb.push_back({static_cast<float>(5 * t + 5), 50});
      comb.push_back({static_cast<float>(5 * t + 2.5), 3});
    }
    cases.push_back({"comb", Make(comb)});
    // Crossed: a tooth reaching back over the base; the failure is the same either way.
    comb[150].y = -20;
    cases.push_back({"crossed comb", Make(comb)});
  }
  for (Case& c : cases) {
    SCOPED_TRACE(c.Name);
    CPolygon plain(c.Polygon);
    std::int8_t plainResult = 0;
    {
      CPlainScans scans;
      plainResult = plain.Triangulate();
    }
    const std::int8_t result = c.Polygon.Triangulate();
    EXPECT_EQ(result, plainResult);
    EXPECT_EQ(TrianglesOf(c.Polygon), TrianglesOf(plain));
    if (c.Name.rfind("perforated", 0) == 0) {
      EXPECT_EQ(result, 0);
      double area = 0.0;
      for (const Tri& t : TrianglesOf(c.Polygon)) {
        const T2DCoordDef& a = c.Polygon.Points[t[0]];
        const T2DCoordDef& b = c.Polygon.Points[t[1]];
        const T2DCoordDef& d = c.Polygon.Points[t[2]];
        area += 0.5 * ((b.x - a.x) * static_cast<double>(d.y - a.y) - (d.x - a.x) * static_cast<double>(b.y - a.y));
      }
      EXPECT_NEAR(area, c.Polygon.Area, 1e-3 * c.Polygon.Area);
    }
  }
}

}  // namespace
