// The cross-section of a milled wall from its line's edge design: the plain rectangle, the rules
// that leave a corner sharp, the far side's own edge against the near side's floor fillet, the
// grooves (unscaled, through the far face), a profile that cannot be made, and areas measured by
// python3-shapely against the analytic ones.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "common/python_output.h"
#include "foundation/price_file_fixture.h"
#include "geometry/polygon.h"
#include "mill/mill_params.h"

namespace {

// Builds wall cross-sections from CMillParams and checks them by corner list, corner count or
// area. In the outlines x runs from the far face at 0 to the near face at the wall height, and y
// runs from 0 to h. In the worked areas h is half the height plus the deepest reach of an edge,
// slope or groove, so a wall of 10 with a 2 wide chamfer has h = 5 + 2 = 7 and a full rectangle of
// 70. Profile does the building, while PointsOf and AreaOf turn its result into values to compare.
// The last test sends the same outlines through a Python script for a second measurement.
constexpr double kHalfPi = std::numbers::pi / 2;
constexpr double kQuarterPi = std::numbers::pi / 4;
constexpr double kStep = 0.02;

// The bounds are copied out even when no polygon comes back, which the null-profile test relies
// on. The fixed false leaves out triangulation; the test that needs triangles calls
// BuildEdgeProfilePolygon itself.
std::unique_ptr<CPolygon> Profile(const CMillParams& params, double height, bool useFarSide = true, double scale = 1.0,
                                  T2DCoordDef* min = nullptr, T2DCoordDef* max = nullptr) {
  T2DCoordDef low, high;
  std::unique_ptr<CPolygon> polygon = params.BuildEdgeProfilePolygon(low, high, kStep, height, false, useFarSide, scale);
  if (min != nullptr) *min = low;
  if (max != nullptr) *max = high;
  return polygon;
}

// Keeps the polygon's own order, so comparing with a Points list pins the starting corner and the
// direction as well as the shape.
std::vector<std::pair<float, float>> PointsOf(const CPolygon& polygon) {
  std::vector<std::pair<float, float>> points;
  for (int i = 0; i < polygon.PointCount; ++i) points.emplace_back(polygon.Points[i].x, polygon.Points[i].y);
  return points;
}

// Area is read only after UpdateProperties has run, which is why the polygon is not const.
double AreaOf(CPolygon& polygon) {
  polygon.UpdateProperties();
  return polygon.Area;
}

using Points = std::vector<std::pair<float, float>>;

TEST(EdgeProfile, AStraightEdgeOnAVerticalWallIsTheRectangleOfHalfTheHeight) {
  CMillParams params;
  T2DCoordDef min, max;
  std::unique_ptr<CPolygon> polygon = Profile(params, 10.0, true, 1.0, &min, &max);
  ASSERT_NE(polygon, nullptr);
  EXPECT_EQ(PointsOf(*polygon), (Points{{0, 0}, {0, 5}, {10, 5}, {10, 0}}));
  EXPECT_EQ(min.x, 0.0f);
  EXPECT_EQ(max.x, 10.0f);
  EXPECT_EQ(max.y, 5.0f);
  // A side angle stored as exactly 0 is a vertical wall.
  params.FNearSide.SideWallAngle = 0.0;
  polygon = Profile(params, 10.0);
  ASSERT_NE(polygon, nullptr);
  EXPECT_EQ(PointsOf(*polygon), (Points{{0, 0}, {0, 5}, {10, 5}, {10, 0}}));
}

TEST(EdgeProfile, AChamferThatDoesNotFitLeavesTheNearEdgeStraight) {
  struct Case {
    const char* What;
    double Width, Angle, SideAngle;
    bool Cut;
  };
  // The chamfer reaches Width x tan(Angle) down the wall. Near a right angle the tangent is about
  // 1000, so a width of 0.005 reaches 5 and fits in 10, while 0.02 would reach 20. At 45 degrees
  // the reach equals the width, so 10.5 is too much.
  const Case cases[] = {
      {"fits", 2.0, kQuarterPi, kHalfPi, true},
      {"angle not below pi - A", 2.0, kHalfPi, kHalfPi, false},
      {"steep angle, narrow enough", 0.005, kHalfPi - 0.001, kHalfPi, true},
      {"steep angle, too wide for it", 0.02, kHalfPi - 0.001, kHalfPi, false},
      {"wider than the height allows", 10.5, kQuarterPi, kHalfPi, false},
      {"no width", 0.0, kQuarterPi, kHalfPi, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    CMillParams params;
    params.FNearSide.NearEdgeShape = kNearEdgeChamfer;
    params.FNearSide.NearEdgeSize = c.Width;
    params.FNearSide.ChamferAngle = c.Angle;
    params.FNearSide.SideWallAngle = c.SideAngle;
    std::unique_ptr<CPolygon> polygon = Profile(params, 10.0);
    ASSERT_NE(polygon, nullptr);
    // A chamfer replaces one corner of the rectangle by two, giving 5 points; a rejected one
    // leaves the 4 corners.
    EXPECT_EQ(polygon->PointCount, c.Cut ? 5 : 4);
  }
}

TEST(EdgeProfile, TheFarSidesOwnShapedEdgeWinsOverTheNearSidesFloorFillet) {
  CMillParams params;
  params.FNearSide.FarEdgeShape = kFarEdgeRound;
  params.FNearSide.FarEdgeRadius = 2.0;
  params.FFarSide.NearEdgeShape = kNearEdgeChamfer;
  params.FFarSide.NearEdgeSize = 1.0;
  // h = 2 + 5: the rectangle is 70; the far chamfer takes a half square, the floor fillet adds
  // the square minus its quarter circle.
  std::unique_ptr<CPolygon> withFarSide = Profile(params, 10.0, true);
  std::unique_ptr<CPolygon> withoutFarSide = Profile(params, 10.0, false);
  ASSERT_NE(withFarSide, nullptr);
  ASSERT_NE(withoutFarSide, nullptr);
  EXPECT_NEAR(AreaOf(*withFarSide), 70.0 - 0.5, 1e-4);
  // The wider tolerance allows for the arc being drawn as short chords; the chamfered outline
  // above has only straight sides and is held to 1e-4.
  EXPECT_NEAR(AreaOf(*withoutFarSide), 70.0 + 4.0 * (1.0 - std::numbers::pi / 4), 0.01);
  // A floor fillet whose radius the wall cannot hold is left out.
  CMillParams tall;
  tall.FNearSide.FarEdgeShape = kFarEdgeRound;
  tall.FNearSide.FarEdgeRadius = 12.0;
  std::unique_ptr<CPolygon> sharp = Profile(tall, 10.0, false);
  ASSERT_NE(sharp, nullptr);
  EXPECT_EQ(sharp->PointCount, 4);
}

TEST(EdgeProfile, GroovesAreCutUnscaledAndReachTenPastTheWall) {
  CMillParams params;
  // Top depth 8 and width 4 on a wall of 10: the groove runs out through the far face.
  params.FNearSide.Grooves = {{{8.0, 4.0, 1.0}}};
  // With a wall of 10 and h = 6, x runs from 10 - 8 = 2 down to 2 - 4 = -2, and y from 6 - 1 = 5
  // up to 6 + 10 = 16. Only the part with x from 0 to 2 and y from 5 to 6 meets the wall.
  const auto rectangle = EdgeProfileGrooveRectangle(10.0, 6.0, params.FNearSide.Grooves[0]);
  EXPECT_EQ(rectangle, (std::vector<std::array<double, 2>>{{2, 16}, {2, 5}, {-2, 5}, {-2, 16}}));
  // Both scales expect the same area, so a scale applied to the groove's width or depth would show
  // here.
  for (double scale : {1.0, 3.0}) {
    SCOPED_TRACE(scale);
    std::unique_ptr<CPolygon> polygon = Profile(params, 10.0, true, scale);
    ASSERT_NE(polygon, nullptr);
    // h = 1 + 5; the groove takes 2 x 1 at the far face.
    EXPECT_NEAR(AreaOf(*polygon), 60.0 - 2.0, 1e-4);
  }
  // A groove beside the wall leaves the grooves before it in place.
  params.FNearSide.Grooves.push_back({{20.0, 1.0, 1.0}});
  // The added groove lies at x from -10 to -11, clear of the wall, and its depth of 1 keeps h at
  // 6, so the area stays 58.
  std::unique_ptr<CPolygon> polygon = Profile(params, 10.0);
  ASSERT_NE(polygon, nullptr);
  EXPECT_NEAR(AreaOf(*polygon), 58.0, 1e-4);
}

TEST(EdgeProfile, AProfileThatCannotBeMadeIsNullWithTheFiftySquareBounds) {
  CMillParams params;
  // NaN is listed apart from zero and negative heights because it compares false with everything,
  // so a plain height <= 0 test would let it through.
  for (double height : {0.0, -3.0, std::nan("")}) {
    SCOPED_TRACE(height);
    T2DCoordDef min{1, 1}, max{2, 2};
    EXPECT_EQ(Profile(params, height, true, 1.0, &min, &max), nullptr);
    EXPECT_EQ(min.x, 0.0f);
    EXPECT_EQ(min.y, 0.0f);
    EXPECT_EQ(max.x, 50.0f);
    EXPECT_EQ(max.y, 50.0f);
  }
}

TEST(EdgeProfile, ATriangulatedProfileCarriesItsTriangles) {
  CMillParams params;
  params.FNearSide.NearEdgeShape = kNearEdgeRound;
  params.FNearSide.NearEdgeSize = 2.0;
  T2DCoordDef min, max;
  std::unique_ptr<CPolygon> polygon = params.BuildEdgeProfilePolygon(min, max, 0.5, 10.0, true, true, 1.0);
  ASSERT_NE(polygon, nullptr);
  // A simple polygon of n corners splits into n - 2 triangles, however many points the rounded
  // edge adds.
  EXPECT_EQ(polygon->TriangleCount, polygon->PointCount - 2);
}

TEST(EdgeProfile, ShapelyMeasuresTheAnalyticAreas) {
  struct Case {
    const char* Name;
    double Area;
    void (*Shape)(CMillParams&);
  };
  // The slanted wall moves 10 / 2 = 5 sideways over its height, so its width goes from 5 to 10 and
  // the area is 7.5 x 10 = 75. For the two grooves h is 5 + 2, as the deeper reach counts and not
  // the sum, and they remove 1 x 2 and 1.5 x 2.
  const Case cases[] = {
      {"rounded", 70.0 - 4.0 * (1.0 - std::numbers::pi / 4),
       [](CMillParams& p) {
         p.FNearSide.NearEdgeShape = kNearEdgeRound;
         p.FNearSide.NearEdgeSize = 2.0;
       }},
      {"slanted", 75.0, [](CMillParams& p) { p.FNearSide.SideWallAngle = std::atan(2.0); }},
      {"chamfered", 68.0,
       [](CMillParams& p) {
         p.FNearSide.NearEdgeShape = kNearEdgeChamfer;
         p.FNearSide.NearEdgeSize = 2.0;
       }},
      {"grooved", 58.0, [](CMillParams& p) { p.FNearSide.Grooves = {{{8.0, 4.0, 1.0}}}; }},
      {"twogrooves", 70.0 - 2.0 - 3.0,
       [](CMillParams& p) { p.FNearSide.Grooves = {{{1.0, 1.0, 2.0}}, {{5.0, 1.5, 2.0}}}; }},
  };
  price_test::TempFolder dir;
  const std::string file = dir.File("outlines.txt");
  std::ostringstream text;
  // The classic locale keeps the decimal point a point whatever the global locale is, both here
  // and when the answer is read back.
  text.imbue(std::locale::classic());
  // Nine significant digits are enough to restore a float exactly.
  text.precision(9);
  for (const Case& c : cases) {
    CMillParams params;
    c.Shape(params);
    std::unique_ptr<CPolygon> polygon = Profile(params, 10.0);
    ASSERT_NE(polygon, nullptr) << c.Name;
    // One line per case: the name, then x and y of each point. The names hold no spaces because
    // the answer is split at white space.
    text << c.Name;
    for (auto [x, y] : PointsOf(*polygon)) text << ' ' << x << ' ' << y;
    text << '\n';
  }
  price_test::WriteFile(file, text.str());
  std::string answer;
  ASSERT_EQ(RunPythonForOutput(TESS_SOURCE_DIR "/tests/mill/profile_areas.py", file, answer), 0) << answer;
  std::istringstream lines(answer);
  lines.imbue(std::locale::classic());
  std::map<std::string, std::pair<double, std::string>> measured;
  std::string name, validity;
  double area = 0;
  while (lines >> name >> area >> validity) measured[name] = {area, validity};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // Checked first because operator[] below would quietly insert a zero area for a name the
    // script did not report.
    ASSERT_EQ(measured.count(c.Name), 1u) << answer;
    EXPECT_NEAR(measured[c.Name].first, c.Area, 0.01);
    EXPECT_EQ(measured[c.Name].second, "valid");
  }
}

}  // namespace
