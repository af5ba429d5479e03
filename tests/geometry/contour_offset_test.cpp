/*
 * Checks the mitred offsetting of closed polygons, first on corners worked out by hand, then
 * against shapely. A positive distance grows a counter-clockwise outline and a negative one
 * shrinks it, and a false return means no region is left or a corner has no offset point. The
 * comparison writes inputs and results to a file, runs the external check and reads back a verdict
 * per case.
 */
#include "geometry/contour_offset.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/shapely_contours.h"
#include "foundation/angles.h"

namespace {

std::vector<T2DPoint> Square(double side) { return {{0, 0}, {side, 0}, {side, side}, {0, side}}; }

TEST(ContourOffset, SquareGrowsAndShrinksAboutItsCentre) {
  std::vector<T2DPoint> out;
  ASSERT_TRUE(OffsetClosedPolygon(Square(10), 1, out));
  ASSERT_EQ(out.size(), 4u);
  // Offset corners keep the order of the input, so index 0 is still the corner that was at (0, 0).
  EXPECT_NEAR(out[0].x, -1, 1e-9);
  EXPECT_NEAR(out[0].y, -1, 1e-9);
  EXPECT_NEAR(out[2].x, 11, 1e-9);
  EXPECT_NEAR(out[2].y, 11, 1e-9);
  ASSERT_TRUE(OffsetClosedPolygon(Square(10), -1, out));
  EXPECT_NEAR(out[0].x, 1, 1e-9);
  EXPECT_NEAR(out[2].y, 9, 1e-9);
  // Shrunk to nothing or beyond: no region.
  EXPECT_FALSE(OffsetClosedPolygon(Square(10), -5, out));
  // Moving each corner by 6 would send (0, 0) to (6, 6) and (10, 10) to (4, 4), a square of side 2
  // with unchanged winding, so the sign of its area would not reveal the collapse.
  EXPECT_FALSE(OffsetClosedPolygon(Square(10), -6, out));
}

TEST(ContourOffset, CornerThatTurnsBackHasNoPoint) {
  T2DPoint p{7, 7};
  // Arriving along +x and leaving along -x: corner angle 0.
  EXPECT_FALSE(CornerOffsetPoint({1, 0}, 0.0, kPi, 1.0, p));
  // The same corner met the other way round: corner angle 2pi folds to 0 as well.
  EXPECT_FALSE(CornerOffsetPoint({1, 0}, kPi, kTwoPi - 1e-12, -1.0, p));
  EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
  // A straight run moves the point square to the line.
  ASSERT_TRUE(CornerOffsetPoint({1, 0}, 0.0, 0.0, 2.0, p));
  EXPECT_NEAR(p.x, 1, 1e-12);
  // A positive distance moves to the right of the direction of travel, which is outside a
  // counter-clockwise outline.
  EXPECT_NEAR(p.y, -2, 1e-12);
  // A needle polygon turning back on itself is refused.
  std::vector<T2DPoint> out;
  EXPECT_FALSE(OffsetClosedPolygon({{0, 0}, {10, 0}, {0, 0}, {0, 5}}, 1, out));
}

// Our offsets against shapely's mitred buffers.
TEST(ContourOffset, AgreesWithShapely) {
  struct Case {
    const char* id;
    std::vector<T2DPoint> pts;
    double d;
  } cases[] = {
      {"sq+1", Square(10), 1},        {"sq-1", Square(10), -1},  {"sq-5", Square(10), -5},
      {"sq-7", Square(10), -7},       {"tri+2", {{0, 0}, {8, 0}, {3, 6}}, 2},
      {"tri-1", {{0, 0}, {8, 0}, {3, 6}}, -1},
      {"L+1", {{0, 0}, {10, 0}, {10, 4}, {4, 4}, {4, 10}, {0, 10}}, 1},
      {"L-1", {{0, 0}, {10, 0}, {10, 4}, {4, 4}, {4, 10}, {0, 10}}, -1},
      {"slant+0.5", {{1, 1}, {9, 3}, {7, 9}, {2, 7}}, 0.5},
      {"slant-1.5", {{1, 1}, {9, 3}, {7, 9}, {2, 7}}, -1.5},
  };
  ShapelyContourCheck check("offset");
  ASSERT_TRUE(check.Ready());
  {
    // The inner block closes the stream, so the file is complete before the check runs.
    std::ofstream f(check.Input());
    // 17 significant digits carry a double through text unchanged.
    f.precision(17);
    for (const Case& c : cases) {
      std::vector<T2DPoint> offset;
      const bool ok = OffsetClosedPolygon(c.pts, c.d, offset);
      f << "O " << c.id << " " << c.d << " " << c.pts.size();
      for (const T2DPoint& p : c.pts) f << " " << p.x << " " << p.y;
      // A refused offset is written as "0 0" with no points, so shapely's view of the refusal is
      // checked too.
      f << " " << (ok ? 1 : 0) << " " << (ok ? offset.size() : 0);
      if (ok)
        for (const T2DPoint& p : offset) f << " " << p.x << " " << p.y;
      f << "\n";
    }
  }
  ASSERT_EQ(check.Run(), 0) << check.Command();
  const std::vector<std::string> verdicts = check.Verdicts();
  for (const std::string& line : verdicts) EXPECT_EQ(line.rfind("OK ", 0), 0u) << line;
  // Without this count, an empty or shortened report would pass the loop above.
  EXPECT_EQ(static_cast<int>(verdicts.size()), static_cast<int>(std::size(cases)));
}

}  // namespace
