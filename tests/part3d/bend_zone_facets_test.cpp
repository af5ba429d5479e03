// A radius bend spread over facet lines for the preview: their number and spacing, the share of
// the angle each carries, and the lines that cannot take part.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "drawing/circular.h"
#include "part3d/bend_zone_facets.h"
#include "part3d/support/bend_plate.h"

namespace {

using std::numbers::pi;

class BendZoneFacets : public ::testing::Test, public bend_plate::TBendPlate {
protected:
  // The facet lines' x positions (vertical bend lines across a plate 0..60 high), in order.
  static std::vector<double> Positions(const std::vector<TSpan>& spans) {
    std::vector<double> x;
    for (const TSpan& s : spans) {
      EXPECT_NEAR(s.X0, s.X1, 1e-9) << "parallel to the bend line";
      x.push_back(s.X0);
    }
    return x;
  }
  static double TotalAngle(const std::vector<TSpan>& spans) {
    double total = 0.0;
    for (const TSpan& s : spans) total += s.Angle;
    return total;
  }
};

TEST_F(BendZoneFacets, CountSpacingAndShareOfTheAngle) {
  struct TCase {
    double Angle, Radius;
    int Lines;
  };
  // max(3, trunc(|a| r / 4)) made odd; the spacing |a| r / 2 / count.
  const TCase cases[] = {{pi / 2, 10, 3}, {pi / 2, 40, 15}, {-pi / 2, 10, 3}, {pi / 2, 1, 3}, {pi, 12, 9}, {pi / 2, 27, 11}};
  for (const TCase& c : cases) {
    TBendPlate plate;
    CGroup* outline = plate.Rect(0, 0, 100, 60);
    CStraight* line = plate.BendLine(50, 0, 50, 60, c.Angle, c.Radius);
    std::vector<CGraphic*> bendLines{line};
    const std::vector<CStraight*> facets = MakeBendZoneFacetLines(line, outline, c.Angle, c.Radius, &bendLines);
    ASSERT_EQ(static_cast<int>(facets.size()), c.Lines) << c.Angle << " " << c.Radius;
    EXPECT_EQ(facets.front(), line) << "the bend line stays, in the middle";
    const std::vector<TSpan> spans = plate.BendSpans();
    ASSERT_EQ(static_cast<int>(spans.size()), c.Lines);
    const double spacing = std::fabs(c.Angle) * c.Radius / 2.0 / c.Lines;
    const std::vector<double> x = Positions(spans);
    for (int i = 0; i < c.Lines; ++i) {
      EXPECT_NEAR(x[static_cast<std::size_t>(i)], 50 + (i - c.Lines / 2) * spacing, 1e-9) << i;
      EXPECT_NEAR(spans[static_cast<std::size_t>(i)].Y0, 0, 1e-9) << "across the whole outline";
      EXPECT_NEAR(spans[static_cast<std::size_t>(i)].Y1, 60, 1e-9);
      EXPECT_NEAR(spans[static_cast<std::size_t>(i)].Angle, c.Angle / c.Lines, 1e-12) << "equal shares, signed";
    }
    for (CStraight* facet : facets) EXPECT_EQ(BenderParamsOf(facet)->InsideRadius, 0.0);
  }
}

TEST_F(BendZoneFacets, TheFirstCaseReadsAsTheNumbersSay) {
  CGroup* outline = Rect(0, 0, 100, 60);
  CStraight* line = BendLine(50, 0, 50, 60, pi / 2, 10);
  MakeBendZoneFacetLines(line, outline, pi / 2, 10, nullptr);
  const std::vector<double> x = Positions(BendSpans());
  ASSERT_EQ(x.size(), 3u);
  EXPECT_NEAR(x[0], 50 - 2.618, 0.001);
  EXPECT_NEAR(x[2], 50 + 2.618, 0.001);
  EXPECT_NEAR(BendSpans()[0].Angle, pi / 6, 1e-12);
}

TEST_F(BendZoneFacets, NearAnEdgeOneSideGetsFewerLinesAndTheAngleIsStillWhole) {
  CGroup* outline = Rect(0, 0, 100, 60);
  // 15 lines 2.09 apart, but the plate ends 3 beyond the bend line: one line on that side.
  CStraight* line = BendLine(97, 0, 97, 60, pi / 2, 40);
  const std::vector<CStraight*> facets = MakeBendZoneFacetLines(line, outline, pi / 2, 40, nullptr);
  const std::vector<TSpan> spans = BendSpans();
  EXPECT_EQ(facets.size(), 9u) << "the line, seven on the open side, one towards the edge";
  ASSERT_EQ(spans.size(), facets.size());
  EXPECT_NEAR(spans.back().X0, 97 + pi / 2 * 40 / 2 / 15, 1e-9);
  EXPECT_NEAR(TotalAngle(spans), pi / 2, 1e-12);
}

TEST_F(BendZoneFacets, AFacetCrossingAnotherBendLineIsLeftOutAndItsShareSpread) {
  CGroup* outline = Rect(0, 0, 100, 60);
  CStraight* line = BendLine(50, 0, 50, 60, pi / 2, 10);
  // A short bend line that crosses only the facet at x = 52.618.
  CStraight* other = BendLine(51.5, 10, 54, 10, 0.3);
  std::vector<CGraphic*> bendLines{line, other};
  const std::vector<CStraight*> facets = MakeBendZoneFacetLines(line, outline, pi / 2, 10, &bendLines);
  ASSERT_EQ(facets.size(), 2u);
  EXPECT_EQ(facets[0], line);
  EXPECT_NEAR(facets[1]->GetStartPoint().x, 50 - 2.618, 0.001);
  EXPECT_NEAR(BenderParamsOf(facets[0])->BendAngle, pi / 4, 1e-12);
  EXPECT_NEAR(BenderParamsOf(facets[1])->BendAngle, pi / 4, 1e-12);
  EXPECT_EQ(bendLines.size(), 2u) << "the caller's list keeps its own lines";
}

TEST_F(BendZoneFacets, ATurnedLineAndACircularOutline) {
  // A disc of radius 30 with a diagonal bend line through its centre: the facets are chords
  // parallel to it, ending on the circle, and the view is turned back as it was.
  CCircle* disc = Top->AddCircleForMachine(mtLaserCutter, true, 0, 0, 30);
  const double c = 30 / std::sqrt(2.0);
  CStraight* line = BendLine(-c, -c, c, c, -pi / 2, 10);
  const std::vector<CStraight*> facets = MakeBendZoneFacetLines(line, disc, -pi / 2, 10, nullptr);
  ASSERT_EQ(facets.size(), 3u);
  EXPECT_NEAR(line->GetStartPoint().x, -c, 1e-9);
  EXPECT_NEAR(line->GetEndPoint().y, c, 1e-9);
  double radius = 0;
  T2DPoint centre{1, 1};
  ASSERT_TRUE(disc->GetCircle(radius, centre));
  EXPECT_NEAR(std::hypot(centre.x, centre.y), 0, 1e-9);
  for (CStraight* facet : facets) {
    const T2DPoint a = facet->GetStartPoint(), b = facet->GetEndPoint();
    EXPECT_NEAR(std::hypot(a.x, a.y), 30, 1e-6);
    EXPECT_NEAR(std::hypot(b.x, b.y), 30, 1e-6);
    EXPECT_NEAR((b.y - a.y) / (b.x - a.x), 1.0, 1e-9) << "parallel to the bend line";
    EXPECT_NEAR(BenderParamsOf(facet)->BendAngle, -pi / 6, 1e-12);
  }
  // The side lines lie 2.618 from the centre line, one on each side.
  const T2DPoint m1 = facets[1]->GetStartPoint(), m2 = facets[2]->GetStartPoint();
  EXPECT_NEAR(std::fabs(m1.x - m1.y) / std::sqrt(2.0), 2.618, 0.001);
  EXPECT_NEAR(std::fabs(m2.x - m2.y) / std::sqrt(2.0), 2.618, 0.001);
  EXPECT_LT((m1.x - m1.y) * (m2.x - m2.y), 0);
}

}  // namespace
