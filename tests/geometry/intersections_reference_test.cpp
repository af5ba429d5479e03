// Our intersection points against an independent reference: exact roots from sympy and, for two
// splines, shapely on densified curves (tests/geometry/intersections_reference.py).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "geometry/circle_intersect.h"
#include "geometry/spline_intersect.h"

namespace {

struct Pt {
  double x, y;
};

std::vector<double> Numbers(const std::string& text) {
  std::istringstream in(text);
  std::vector<double> v;
  double d;
  while (in >> d) v.push_back(d);
  return v;
}

TPlacedBezier Spline(const std::vector<double>& v, std::size_t at) {
  // Placed at its first control point, the others relative to it, as the drawing keeps it.
  TBezierCurve c;
  for (int i = 0; i < 4; ++i) c.P[i] = {v[at + 2 * i] - v[at], v[at + 2 * i + 1] - v[at + 1]};
  return MakePlacedBezier(v[at], v[at + 1], c);
}

std::vector<Pt> Ours(const std::string& kind, const std::vector<double>& v) {
  TIntersectionList out;
  if (kind == "SS") {
    double x, y;
    if (SegmentsIntersection(&v[0], &v[4], x, y)) out.push_back({x, y});
  } else if (kind == "SC") {
    IntersectSegmentWithCircular(v[0], v[1], v[2], v[3], v[4], v[5], v[6], true, 0, 0, out,
                                 nullptr, nullptr, true);
  } else if (kind == "SA") {
    IntersectSegmentWithCircular(v[0], v[1], v[2], v[3], v[4], v[5], v[6], false, v[7], v[8], out,
                                 nullptr, nullptr, true);
  } else if (kind == "CC") {
    IntersectCircles(v[0], v[1], v[2], 0, 0, true, v[3], v[4], v[5], 0, 0, true, out, true);
  } else if (kind == "BS") {
    IntersectBezierWithSegment(Spline(v, 0), v[8], v[9], v[10], v[11], out, nullptr, nullptr);
  } else if (kind == "BC") {
    IntersectBezierWithCircular(Spline(v, 0), v[8], v[9], v[10], true, 0, 0, out, nullptr, nullptr);
  } else if (kind == "BB") {
    IntersectBezierWithBezier(Spline(v, 0), Spline(v, 8), out, nullptr, nullptr);
  }
  // The polyline routines may report one crossing from two neighbouring pieces.
  std::vector<Pt> points;
  for (const auto& r : out) {
    bool seen = false;
    for (const auto& p : points) seen = seen || PointsCoincide(p.x, p.y, r.X, r.Y);
    if (!seen) points.push_back({r.X, r.Y});
  }
  return points;
}

bool Contains(const std::vector<Pt>& set, const Pt& p, double tol) {
  for (const auto& q : set)
    if (std::fabs(q.x - p.x) <= tol && std::fabs(q.y - p.y) <= tol) return true;
  return false;
}

// x = 30t, y = 60t(1-t)(1-2t) with its top near y = 5.7735 at x = 6.34.
const char* kS = "0 0 10 20 20 -20 30 0";

TEST(IntersectionsReference, AgreeWithExactRootsAndDensifiedCurves) {
  const std::vector<std::string> cases = {
      "SS 0 0 10 10 0 10 10 0",
      "SS -3.5 2.25 17 -4 1 -8 2.5 9.75",
      "SS 0 0 100 0.0001 0 0.00005 100 -0.00002",  // nearly parallel, crossing at x = 41.67
      "SS 0 0 50 0 0 -0.000001 50 0.000004",       // 1e-7 rad apart, crossing at x = 10
      "SS 0 0 1 0.001 -200 0.2 300 0.8",           // short against long, shallow
      "SS 0 0 10 0 0 1 10 1.00001",                // nearly parallel, no crossing
      "SC -10 0 10 0 0 0 5",
      "SC -10 4.999 10 4.999 0 0 5",  // near tangent: two points 0.2 apart
      "SC -10 5 10 5 0 0 5",          // tangent
      "SC -10 5.0002 10 5.0002 0 0 5",  // passes just outside
      "SC 1.25 -7 3.5 9 2 1 6.5",
      "SA -10 1 10 1 0 0 5 0 3.141592653589793",
      "SA -10 -1 10 -1 0 0 5 0 3.141592653589793",
      "SA 3 -9 -2 9 1 1 4 4.5 3",
      "CC 0 0 1 1 0 1",
      "CC 0 0 1 1.999 0 1",  // near tangent
      "CC 0 0 5 3 4 2.5",
      "CC 0 0 5 0.5 0.5 2",  // one inside the other
      std::string("BS ") + kS + " -5 10 35 -10",
      std::string("BS ") + kS + " -5 5.72 35 5.72",  // near the top: two close crossings
      std::string("BS ") + kS + " 3 -10 8 10",
      // Within a chord's depth on the convex side, where no chord reaches: a straight cutting
      // the cap over the top, one ending on the spline from outside (and from inside).
      std::string("BS ") + kS + " -5 5.772 35 5.772",
      std::string("BS ") + kS + " 6.5625 7 6.5625 5.767822265625",
      std::string("BS ") + kS + " 6.5625 0 6.5625 5.767822265625",
      std::string("BC ") + kS + " 15 0 5",
      std::string("BC ") + kS + " 6.34 0 5.72",  // near tangent to the top from below
      std::string("BC ") + kS + " 20 3 4",
      std::string("BC ") + kS + " 6.34 10 4.228",  // cuts the cap over the top from above
      std::string("BB ") + kS + " 0 4 10 -12 20 12 30 -4",
      std::string("BB ") + kS + " 5 -8 9 10 14 10 12 -6",
      std::string("BB ") + kS + " 14 -2 15 0 16 0 17 2",  // a small spline across the big one
  };
  char dir[] = "/tmp/tess-ix-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string input = std::string(dir) + "/cases.txt";
  {
    std::ofstream f(input);
    for (const auto& c : cases) f << c << "\n";
  }
  const std::string script = std::string(TESS_SOURCE_DIR) + "/tests/geometry/intersections_reference.py";
  const std::string command = "/usr/bin/python3 '" + script + "' '" + input + "'";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  char buffer[4096];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
  const int status = pclose(pipe);
  std::remove(input.c_str());
  rmdir(dir);
  ASSERT_EQ(status, 0) << output;

  std::istringstream lines(output);
  std::string line;
  for (const auto& c : cases) {
    SCOPED_TRACE(c);
    ASSERT_TRUE(std::getline(lines, line));
    const std::vector<double> ref = Numbers(line);
    std::vector<Pt> reference;
    for (std::size_t i = 0; i < static_cast<std::size_t>(ref[0]); ++i)
      reference.push_back({ref[1 + 2 * i], ref[2 + 2 * i]});
    const std::string kind = c.substr(0, 2);
    const std::vector<Pt> ours = Ours(kind, Numbers(c.substr(3)));
    const double tol = 0.0001;  // two points coincide within this per coordinate
    EXPECT_EQ(ours.size(), reference.size()) << line;
    for (const auto& p : reference) EXPECT_TRUE(Contains(ours, p, tol)) << "missing " << p.x << " " << p.y;
    for (const auto& p : ours) EXPECT_TRUE(Contains(reference, p, tol)) << "extra " << p.x << " " << p.y;
  }
}

}  // namespace
