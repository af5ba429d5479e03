// Areas, hulls, minimum rectangles and point-in-polygon answers checked against shapely on a
// table of outlines.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <map>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "geometry/hull.h"
#include "geometry/polygon.h"
#include "geometry/polygon_relations.h"

namespace {

// The id is written unquoted into a space-separated text file and is the key of every answer map,
// so each one must be unique and free of spaces.
struct Outline {
  std::string id;
  std::vector<T2DCoordDef> pts;
};

std::vector<Outline> Outlines() {
  std::vector<Outline> list = {
      {"square", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}},
      {"square_cw", {{0, 0}, {0, 10}, {10, 10}, {10, 0}}},
      {"square_midpoints", {{0, 0}, {5, 0}, {10, 0}, {10, 5}, {10, 10}, {5, 10}, {0, 10}, {0, 5}}},
      {"L", {{0, 0}, {20, 0}, {20, 10}, {10, 10}, {10, 20}, {0, 20}}},
      {"triangle", {{1, 1}, {9, 2}, {4, 7.5f}}},
      {"rotated_rect", {{0, 0}, {8, 6}, {5, 10}, {-3, 4}}},
      // A point level with vertex 0 to its left, and an edge further right: vertex 0 must
      // count once and the right edge once more.
      {"vertex_on_ray", {{20, 5}, {22, 0}, {40, 0}, {40, 10}}},
      // Teeth whose tips and valleys lie on common horizontal lines.
      {"comb", {{0, 0}, {12, 0}, {12, 6}, {10, 6}, {9, 3}, {8, 6}, {6, 6}, {5, 3}, {4, 6}, {2, 6},
                {1, 3}, {0, 6}}},
      // Flat steps: runs of several vertices on one horizontal line, starting inside a run.
      {"steps", {{4, 4}, {6, 4}, {6, 8}, {0, 8}, {0, 0}, {2, 0}, {2, 4}}},
      {"v_bottom", {{5, 0}, {10, 5}, {10, 10}, {0, 10}, {0, 5}}},
      {"repeated_start", {{0, 0}, {6, 0}, {6, 3}, {0, 3}, {0, 0}}},
      {"arrow", {{-23.2023f, -10.7434f}, {-13.5731f, -1.1142f}, {-20.6542f, -1.1142f},
                 {-20.2216f, 3.0959f}, {-18.9760f, 7.1407f}, {-16.9653f, 10.8648f},
                 {-14.2666f, 14.1250f}, {-10.9838f, 16.7962f}, {-7.2429f, 18.7755f},
                 {-3.1877f, 19.9870f}, {1.0259f, 20.3841f}, {1.0259f, 13.3030f},
                 {10.6550f, 22.9322f}, {1.0259f, 32.5614f}, {1.0259f, 26.0303f},
                 {-3.2358f, 25.7092f}, {-7.3948f, 24.7253f}, {-11.3486f, 23.1030f},
                 {-15.0000f, 20.8822f}, {-18.2590f, 18.1174f}, {-21.0454f, 14.8769f},
                 {-23.2906f, 11.2405f}, {-24.9393f, 7.2975f}, {-25.9508f, 3.1452f},
                 {-26.3003f, -1.1142f}, {-32.8315f, -1.1142f}}},
  };
  // A regular polygon and a star with uneven spikes.
  Outline hexagon{"hexagon", {}}, star{"star", {}};
  for (int i = 0; i < 6; ++i) {
    // The extra 0.2 radians turn the hexagon so that none of its sides is parallel to an axis.
    const double a = i * std::numbers::pi / 3 + 0.2;
    hexagon.pts.push_back({static_cast<float>(7 * std::cos(a)), static_cast<float>(7 * std::sin(a))});
  }
  for (int i = 0; i < 40; ++i) {
    const double a = i * 2 * std::numbers::pi / 40;
    // Even points are spikes and odd ones valleys, and i * 7 % 5 adds an uneven 0 to 2.8 to both.
    // For i = 1 the radius is 4 + 2 * 0.7 = 5.4, for i = 2 it is 10 + 4 * 0.7 = 12.8. Valleys end
    // at 6.8 and spikes start at 10, so the two never mix.
    const double r = (i % 2 ? 4.0 : 10.0) + (i * 7 % 5) * 0.7;
    star.pts.push_back({static_cast<float>(r * std::cos(a)) + 3, static_cast<float>(r * std::sin(a)) - 2});
  }
  list.push_back(hexagon);
  list.push_back(star);
  return list;
}

// Query points: a grid over the box, and points level with every vertex, left of it, on it and
// right of it.
std::vector<T2DCoordDef> QueryPoints(const Outline& o) {
  // The box grows from the first point, so an outline must have at least one.
  float minX = o.pts[0].x, maxX = minX, minY = o.pts[0].y, maxY = minY;
  for (const T2DCoordDef& p : o.pts) {
    minX = std::min(minX, p.x);
    maxX = std::max(maxX, p.x);
    minY = std::min(minY, p.y);
    maxY = std::max(maxY, p.y);
  }
  std::vector<T2DCoordDef> q;
  // 13 steps give 14 x 14 = 196 grid points. They run from 1 below the box to 1 above it, so the
  // outermost rows and columns lie outside the shape.
  const int n = 13;
  for (int i = 0; i <= n; ++i)
    for (int j = 0; j <= n; ++j)
      q.push_back({minX - 1 + (maxX - minX + 2) * i / n, minY - 1 + (maxY - minY + 2) * j / n});
  for (const T2DCoordDef& p : o.pts) {
    // The offset 0 asks about the vertex itself, which is on the boundary. With five points per
    // vertex the plain square gets 196 + 20 = 216 queries.
    for (float dx : {-3.0f, -0.5f, 0.0f, 0.5f, 3.0f}) q.push_back({p.x + dx, p.y});
  }
  return q;
}

// Nine significant digits bring a float back unchanged, so both sides judge the same coordinates;
// fewer could move a boundary point off its edge.
std::string Fmt(float v) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(v));
  return buf;
}

// The script's answers by outline id. rect holds area, length and width in that order, and points
// holds one state per query, at the query's index.
struct ShapelyAnswers {
  std::map<std::string, double> area;
  std::map<std::string, double> hullArea;
  std::map<std::string, std::vector<T2DCoordDef>> hull;
  std::map<std::string, std::array<double, 3>> rect;
  std::map<std::string, std::vector<std::string>> points;
};

class ShapelyAgreement : public ::testing::Test {
protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X's, so this has to be a writable array.
    char tmpl[] = "/tmp/tess_geometry_XXXXXX";
    // A failure returns here with dir_ still empty, and TearDown then removes nothing.
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }

  // Writes all outlines and their queries to one file, runs the script once and sorts its reply
  // lines by their leading letter: A area, H hull, R rectangle, P point.
  ShapelyAnswers Ask(const std::vector<Outline>& outlines) {
    const std::string in = dir_ + "/in.txt", out = dir_ + "/out.txt";
    {
      // The stream lives in its own block so that it is flushed and closed before the script reads
      // the file.
      std::ofstream f(in);
      for (const Outline& o : outlines) {
        f << "O " << o.id << " " << o.pts.size();
        for (const T2DCoordDef& p : o.pts) f << " " << Fmt(p.x) << " " << Fmt(p.y);
        f << "\n";
        const std::vector<T2DCoordDef> q = QueryPoints(o);
        // The index k goes along with each point and comes back in the answer, which ties the
        // state to its query.
        for (std::size_t k = 0; k < q.size(); ++k)
          f << "P " << o.id << " " << k << " " << Fmt(q[k].x) << " " << Fmt(q[k].y) << "\n";
      }
    }
    const std::string script = std::string(TESS_SOURCE_DIR) + "/tests/geometry/shapely_check.py";
    const std::string cmd = "/usr/bin/python3 '" + script + "' '" + in + "' '" + out + "'";
    // ASSERT cannot be used in a function that returns a value. After a failure the reading goes
    // on, and the caller's check on the number of areas ends the test.
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    ShapelyAnswers a;
    std::ifstream f(out);
    std::string line;
    while (std::getline(f, line)) {
      std::istringstream s(line);
      std::string kind, id;
      s >> kind >> id;
      if (kind == "A") {
        s >> a.area[id];
      } else if (kind == "H") {
        int m;
        s >> a.hullArea[id] >> m;
        for (int i = 0; i < m; ++i) {
          T2DCoordDef p;
          s >> p.x >> p.y;
          a.hull[id].push_back(p);
        }
      } else if (kind == "R") {
        auto& r = a.rect[id];
        s >> r[0] >> r[1] >> r[2];
      } else if (kind == "P") {
        std::size_t k;
        std::string state;
        s >> k >> state;
        auto& v = a.points[id];
        // Growing on demand lets the point answers arrive in any order.
        if (v.size() <= k) v.resize(k + 1);
        v[k] = state;
      }
    }
    return a;
  }

  std::string dir_;
};

// The points are copied into storage allocated first, and the properties are updated last, so that
// Area belongs to these points.
CPolygon ToPolygon(const Outline& o) {
  CPolygon p;
  p.AllocatePoints(static_cast<std::int32_t>(o.pts.size()));
  std::copy(o.pts.begin(), o.pts.end(), p.Points.begin());
  p.UpdateProperties();
  return p;
}

// The absolute value makes the winding irrelevant, and the modulo closes the ring. For the 10 x 10
// square the terms are 0, 100, 100 and 0, which halve to 100.
double ShoelaceArea(const std::vector<T2DCoordDef>& pts) {
  double s = 0;
  for (std::size_t i = 0; i < pts.size(); ++i) {
    const T2DCoordDef& a = pts[i];
    const T2DCoordDef& b = pts[(i + 1) % pts.size()];
    s += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
  }
  return std::fabs(s) / 2;
}

TEST_F(ShapelyAgreement, AreasHullsRectanglesAndPointsAgree) {
  const std::vector<Outline> outlines = Outlines();
  const ShapelyAnswers a = Ask(outlines);
  // Without this stop the at() calls below would throw for a missing outline.
  ASSERT_EQ(a.area.size(), outlines.size()) << "shapely gave no answers";
  for (const Outline& o : outlines) {
    SCOPED_TRACE(o.id);
    CPolygon p = ToPolygon(o);
    // The 1 + keeps the tolerance from vanishing for small areas; an area of 100 allows about
    // 1e-4.
    EXPECT_NEAR(p.Area, a.area.at(o.id), 1e-6 * (1 + a.area.at(o.id)));

    CConvexHull hull(p);
    const TMinimalRectangle rect = hull.GetMinimalRectangle();
    ASSERT_TRUE(hull.HullValid);
    std::vector<T2DCoordDef> mine;
    // Each edge gives only its start, since its end is the start of the next.
    for (const TConvexHullEdge& e : hull.Edges) mine.push_back({e.FromX, e.FromY});
    EXPECT_NEAR(ShoelaceArea(mine), a.hullArea.at(o.id), 1e-5 * (1 + a.hullArea.at(o.id)));
    EXPECT_LE(mine.size(), o.pts.size());
    // The check runs one way: every shapely corner must be among ours, while ours may also hold
    // points along a straight side. The area comparison above catches corners that would enlarge
    // the hull.
    for (const T2DCoordDef& v : a.hull.at(o.id)) {
      const bool found = std::any_of(mine.begin(), mine.end(), [&](const T2DCoordDef& m) {
        return std::fabs(m.x - v.x) <= 1e-4 && std::fabs(m.y - v.y) <= 1e-4;
      });
      EXPECT_TRUE(found) << "hull vertex " << v.x << ", " << v.y;
    }
    const auto& r = a.rect.at(o.id);
    EXPECT_NEAR(rect.Length * rect.Width, r[0], 1e-4 * (1 + r[0]));
    // Shapes such as triangles have several rectangles of the same smallest area: shapely's
    // must then be one of those fitted along our hull edges.
    bool sidesFound = std::fabs(rect.Length - r[1]) <= 1e-4 * (1 + r[1]) &&
                      std::fabs(rect.Width - r[2]) <= 1e-4 * (1 + r[2]);
    for (std::size_t k = 0; k < hull.Edges.size() && !sidesFound; ++k) {
      // FitRectangle leaves its result in the hull's own Length and Width, so those are compared
      // here and rect keeps the answer found first.
      hull.FitRectangle(k);
      sidesFound = std::fabs(hull.Length * hull.Width - r[0]) <= 1e-4 * (1 + r[0]) &&
                   std::fabs(hull.Length - r[1]) <= 1e-4 * (1 + r[1]) &&
                   std::fabs(hull.Width - r[2]) <= 1e-4 * (1 + r[2]);
    }
    EXPECT_TRUE(sidesFound) << rect.Length << " x " << rect.Width << " vs " << r[1] << " x " << r[2];

    // QueryPoints gives the same list in the same order as when Ask wrote it, so index k means the
    // same point in both.
    const std::vector<T2DCoordDef> q = QueryPoints(o);
    const std::vector<std::string>& states = a.points.at(o.id);
    ASSERT_EQ(states.size(), q.size());
    for (std::size_t k = 0; k < q.size(); ++k) {
      bool touch;
      const bool inclusive = p.ContainsPoint(q[k].x, q[k].y, touch, true);
      const bool exclusive = p.ContainsPoint(q[k].x, q[k].y, touch, false);
      // On the boundary the last argument alone decides: true counts the point as inside, false as
      // outside. Anywhere else both calls must agree with shapely.
      if (states[k] == "edge") {
        EXPECT_TRUE(inclusive && !exclusive) << "boundary point " << q[k].x << ", " << q[k].y;
      } else {
        EXPECT_EQ(inclusive, states[k] == "in") << "point " << q[k].x << ", " << q[k].y;
        EXPECT_EQ(exclusive, inclusive) << "point " << q[k].x << ", " << q[k].y;
      }
    }
  }
}

}  // namespace
