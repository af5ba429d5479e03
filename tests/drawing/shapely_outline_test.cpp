// An independent check: shapely measures the outlines our items build (area and smallest
// enclosing rectangle) and answers the same point-in-outline questions.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "common/python_output.h"
#include "foundation/angles.h"
#include "geometry/polygon.h"
#include "support/shapes.h"
#include "support/test_group.h"

namespace {

// One outline under test: a label for failure messages, the item that builds the polygon, and the
// points to ask about. The table is walked twice in the same order, first to write the questions
// and then to read the replies, so replies are matched by position alone.
struct Outline {
  const char* name;
  CDrawingPrim* item;
  std::vector<T2DPoint> probes;
};

}  // namespace

TEST(ShapelyCheck, AreasRectanglesAndInsideAnswersAgree) {
  Shapes s;
  TestGroup rounded;
  // Each member starts where the one before ends: the arc about (30, 20) with radius 10 leads from
  // (40, 20) to (30, 30).
  rounded.Members = {s.Straight(0, 0, 40, 0), s.Straight(40, 0, 40, 20), s.Arc(30, 20, 10, 0, kPi / 2),
                     s.Straight(30, 30, 0, 30), s.Straight(0, 30, 0, 0)};
  TestGroup lens;  // two arcs and a spline closing a region
  lens.Members = {s.Arc(0, 0, 10, 0, kPi / 2), s.Spline({0, 10, -5, 5, -5, 0, 0, -10}),
                  s.Arc(0, 0, 10, 3 * kPi / 2, kPi / 2)};
  CCircle* circle = s.Circle(5, -3, 7.5);
  CSpline* drop = s.Spline({0, 0, 30, 30, -30, 30, 0, 0});

  // Several probes sit close to a border. The circle's right edge is at 5 + 7.5 = 12.5, so 12.4 is
  // inside and 12.6 outside; (39.9, 29.9) falls in the corner that the arc rounds off.
  const Outline outlines[] = {
      {"rounded rectangle", &rounded, {{20, 15}, {39.9, 29.9}, {35, 25}, {-1, 5}}},
      {"arcs and spline", &lens, {{5, 0}, {-2, 0}, {9, 9}, {-4.9, 0}}},
      {"circle", circle, {{5, -3}, {12.4, -3}, {12.6, -3}, {10, 2}}},
      {"closed spline", drop, {{0, 10}, {0, 25}, {10, 10}, {0, -1}}},
  };

  char dir[] = "/tmp/tess-shapely-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string input = std::string(dir) + "/outlines.txt";
  {
    // The stream lives in its own block so that it is flushed and closed before the script reads
    // the file.
    std::ofstream out(input);
    out.precision(9);
    for (const Outline& o : outlines) {
      CPolygon* p = o.item->GetPolygon();
      ASSERT_FALSE(o.item->FictPolygon) << o.name;
      out << "P";
      for (int i = 0; i < p->PointCount; ++i) out << ' ' << p->Points[i].x << ' ' << p->Points[i].y;
      out << '\n';
      for (const T2DPoint& q : o.probes) out << "Q " << q.x << ' ' << q.y << '\n';
    }
  }
  std::string answer;
  const int status = RunPythonForOutput(TESS_SOURCE_DIR "/tests/drawing/shapely_outline_check.py", input, answer);
  // Clean up before the status is asserted, because a failed ASSERT leaves the test at once. rmdir
  // needs the directory empty.
  std::remove(input.c_str());
  rmdir(dir);
  ASSERT_EQ(status, 0) << answer;

  std::istringstream lines(answer);
  for (const Outline& o : outlines) {
    std::string tag;
    double area = 0;
    lines >> tag >> area;
    ASSERT_EQ(tag, "A") << o.name;
    CPolygon* p = o.item->GetPolygon();
    // A circle keeps its true area; the others their outline's.
    EXPECT_NEAR(p->Area, area, o.item == circle ? area * 0.01 : 1e-3) << o.name;
    double length = 0, width = 0;
    lines >> tag >> length >> width;
    ASSERT_EQ(tag, "R") << o.name;
    double ourLength = 0, ourWidth = 0;
    o.item->GetMinimalRectangle(ourLength, ourWidth);
    EXPECT_NEAR(ourLength, length, 1e-3) << o.name;
    EXPECT_NEAR(ourWidth, width, 1e-3) << o.name;
    for (const T2DPoint& q : o.probes) {
      int inside = 0;
      lines >> tag >> inside;
      ASSERT_EQ(tag, "I");
      // Only code 0 counts as inside; every other code must match a reply other than 1.
      const std::uint8_t position = o.item->GetPointPosition(q);
      EXPECT_EQ(position == 0, inside == 1) << o.name << " at " << q.x << ", " << q.y;
    }
  }
}
