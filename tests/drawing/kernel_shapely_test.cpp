// Segment distances, smallest rotated boxes and trimmed lines checked against shapely on a
// table of cases.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "drawing/kernel/line_region.h"
#include "drawing/kernel/placement.h"
#include "geometry/segment_distance.h"
#include "region_fixture.h"

namespace {

// Corners are listed in order and the first is not repeated at the end, because the loops below
// add the closing edge themselves. The id travels as one word in the text exchanged with the
// script, so it must hold no spaces.
struct Outline {
  std::string id;
  std::vector<T2DPoint> points;
};

std::vector<Outline> Outlines() {
  const double a = 17.3 * kPi / 180.0, c = std::cos(a), s = std::sin(a);
  // Rotates a point about the origin by 17.3 degrees. Lengths are kept, so the turned 20 by 10
  // rectangle still has a smallest box of area 200.
  auto turned = [&](double x, double y) { return T2DPoint{x * c - y * s, x * s + y * c}; };
  return {
      {"rectangle", {{0, 0}, {20, 0}, {20, 10}, {0, 10}}},
      {"turned", {turned(0, 0), turned(20, 0), turned(20, 10), turned(0, 10)}},
      {"triangle", {{0, 0}, {13, 2}, {4, 9}}},
      {"L", {{0, 0}, {20, 0}, {20, 10}, {10, 10}, {10, 20}, {0, 20}}},
      {"U", {{0, 0}, {20, 0}, {20, 20}, {15, 20}, {15, 5}, {5, 5}, {5, 20}, {0, 20}}},
      {"hexagon", {{10, 0}, {5, 8.66}, {-5, 8.66}, {-10, 0}, {-5, -8.66}, {5, -8.66}}},
  };
}

struct SegmentPair {
  std::string id;
  T2DPoint a1, a2, b1, b2;
};

// The pairs cover different nearest spots: "perpendicular" is 3 apart at an inner point, "ends" is
// sqrt(20) apart from (1,0) to (3,4), and "crossing" and "touching" give 0.
std::vector<SegmentPair> SegmentPairs() {
  return {
      {"perpendicular", {0, 0}, {10, 0}, {5, 3}, {5, 8}},
      {"ends", {0, 0}, {1, 0}, {3, 4}, {6, 8}},
      {"crossing", {0, 0}, {10, 10}, {0, 10}, {10, 0}},
      {"parallel", {0, 0}, {10, 0}, {4, 2}, {14, 2}},
      {"end_nearer", {0, 0}, {10, 0}, {11, 1}, {-5, 40}},
      {"skew", {-3, 1}, {7, 6}, {2, -4}, {9, -1}},
      {"collinear_apart", {0, 0}, {4, 0}, {6, 0}, {9, 0}},
      {"touching", {0, 0}, {10, 0}, {5, 0}, {5, 5}},
  };
}

struct TrimCase {
  std::string id;
  // Must match an id from Outlines(): the lookup by operator[] would quietly create an empty
  // outline for an unknown name.
  std::string outline;
  T2DPoint s, e;
};

// The U cases matter because a line can meet the outline beyond its own arm: at y = 12 the left
// arm spans x 0 to 5 and the right arm 15 to 20.
std::vector<TrimCase> TrimCases() {
  return {
      {"rect_slant", "rectangle", {8, 4}, {12, 6}},
      {"u_left_arm", "U", {1, 12}, {4, 12}},
      {"u_right_arm", "U", {19, 15}, {16, 16}},
      {"l_upper", "L", {2, 15}, {4, 15}},
      {"l_lower", "L", {12, 3}, {16, 4}},
      {"hexagon_slant", "hexagon", {-1, -1}, {1, 2}},
  };
}

// Answers are keyed by kind and id, so a line "D crossing 0" is stored as "D crossing" -> "0".
// Values stay text because "C" answers are words. Failures here use EXPECT, since gtest's ASSERT
// macros need a function returning void.
std::map<std::string, std::string> RunShapely(const std::string& input) {
  // mkdtemp writes the final name over the X's, so this has to be a writable array.
  char dir[] = "/tmp/tess_kernel_shapely_XXXXXX";
  EXPECT_NE(mkdtemp(dir), nullptr);
  const std::filesystem::path in = std::filesystem::path(dir) / "in.txt";
  const std::filesystem::path out = std::filesystem::path(dir) / "out.txt";
  // The temporary stream closes at the end of this statement, so the input is flushed before the
  // script starts.
  std::ofstream(in) << input;
  const std::string script = std::string(TESS_TEST_DATA_DIR) + "/../drawing/kernel_shapely_check.py";
  const std::string command = "/usr/bin/python3 '" + script + "' '" + in.string() + "' '" + out.string() + "'";
  EXPECT_EQ(std::system(command.c_str()), 0);
  std::map<std::string, std::string> answers;
  std::ifstream f(out);
  std::string line;
  while (std::getline(f, line)) {
    std::istringstream words(line);
    std::string kind, id, value;
    words >> kind >> id >> value;
    answers[kind + " " + id] = value;
  }
  std::filesystem::remove_all(dir);
  return answers;
}

TEST(KernelAgainstShapely, DistancesRotatedBoxesAndTrimmedLines) {
  std::ostringstream input;
  // 17 significant digits carry a double through text unchanged; the default 6 would spoil the
  // comparison to 1e-9.
  input.precision(17);
  for (const auto& p : SegmentPairs())
    input << "D " << p.id << ' ' << p.a1.x << ' ' << p.a1.y << ' ' << p.a2.x << ' ' << p.a2.y << ' ' << p.b1.x
          << ' ' << p.b1.y << ' ' << p.b2.x << ' ' << p.b2.y << '\n';
  std::map<std::string, Outline> outlines;
  for (const auto& o : Outlines()) {
    outlines[o.id] = o;
    // The point count tells the reader where the corners end, which "C" records need because the
    // line's four coordinates follow them.
    input << "R " << o.id << ' ' << o.points.size();
    for (const auto& p : o.points) input << ' ' << p.x << ' ' << p.y;
    input << '\n';
  }
  RegionFixture f;
  std::map<std::string, std::pair<T2DPoint, T2DPoint>> trimmed;
  for (const auto& t : TrimCases()) {
    const Outline& o = outlines[t.outline];
    CGroup* region = f.Group({});
    for (std::size_t i = 0; i < o.points.size(); ++i) {
      const T2DPoint& a = o.points[i];
      // The modulo joins the last corner back to the first.
      const T2DPoint& b = o.points[(i + 1) % o.points.size()];
      region->InsertObj(f.Straight(a.x, a.y, b.x, b.y));
    }
    CStraight* line = f.Straight(t.s.x, t.s.y, t.e.x, t.e.y);
    TIntersectionList records;
    // Changes the line in place, so its ends are read back afterwards.
    IntersectLineWithRegion(line, region, records, true, false, false, true, true);
    const T2DPoint s = line->GetStartPoint(), e = line->GetEndPoint();
    trimmed[t.id] = {s, e};
    input << "C " << t.id << ' ' << o.points.size();
    for (const auto& p : o.points) input << ' ' << p.x << ' ' << p.y;
    input << ' ' << s.x << ' ' << s.y << ' ' << e.x << ' ' << e.y << '\n';
  }

  // Runs once for the whole batch, and only after trimming, because the "C" records contain the
  // trimmed ends.
  const auto answers = RunShapely(input.str());
  ASSERT_FALSE(answers.empty());

  for (const auto& p : SegmentPairs()) {
    SCOPED_TRACE(p.id);
    T2DPoint pp, qq;
    const double d = SegmentsDistance(p.a1, p.a2, p.b1, p.b2, pp, qq);
    // Stops with a clear failure before at() would throw on a missing answer.
    ASSERT_TRUE(answers.count("D " + p.id));
    EXPECT_NEAR(d, std::stod(answers.at("D " + p.id)), 1e-9);
  }
  for (const auto& o : Outlines()) {
    SCOPED_TRACE(o.id);
    CGroup* region = f.Group({});
    for (std::size_t i = 0; i < o.points.size(); ++i) {
      const T2DPoint& a = o.points[i];
      const T2DPoint& b = o.points[(i + 1) % o.points.size()];
      region->InsertObj(f.Straight(a.x, a.y, b.x, b.y));
    }
    double width = 0, height = 0;
    MinimumAreaRotation(region, width, height);
    const double expected = std::stod(answers.at("R " + o.id));
    // The search steps by 0.1 degree: its box may be a hair larger than the exact one.
    EXPECT_GE(width * height, expected * (1 - 1e-9));
    // For the 20 by 10 rectangle this accepts areas up to 200.4.
    EXPECT_LE(width * height, expected * 1.002);
  }
  for (const auto& t : TrimCases()) {
    SCOPED_TRACE(t.id);
    EXPECT_EQ(answers.at("C " + t.id), "yes");
    // And it reaches the outline: it is no shorter than the stretch through its middle.
    const auto& [s, e] = trimmed[t.id];
    // The comparison is strict, so a line left as it was fails. "rect_slant" starts about 4.47
    // long, while its full stretch from (0,0) to (20,10) is about 22.36.
    EXPECT_GT(std::hypot(e.x - s.x, e.y - s.y), std::hypot(t.e.x - t.s.x, t.e.y - t.s.y));
  }
}

}  // namespace
