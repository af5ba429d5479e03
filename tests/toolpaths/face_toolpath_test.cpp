// The zig-zag over a face and the disc of a point operation.
#include "toolpaths/face_toolpath.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <vector>

#include "toolpaths/toolpath_lines.h"
#include "millops/support/mill_view.h"

namespace {

constexpr TColorRef kWork = kToolpathWorkColor;
constexpr TColorRef kSlew = kToolpathSlewColor;

class FaceToolpath : public MillViewTest {
protected:
  // The passes (the moves along x) as (y, from x, to x).
  struct TPass {
    double y, fromX, toX;
  };
  static std::vector<TPass> Passes(CDrawingPrim* toolpath) {
    std::vector<TPass> passes;
    for (CGraphic* m : Moves(toolpath)) {
      T2DPoint a, b;
      GetToolpathPoint(m, 0, a.x, a.y);
      GetToolpathPoint(m, 1, b.x, b.y);
      if (std::fabs(a.y - b.y) < 1e-12 && m->DrawAttributes.Colour == kWork) passes.push_back({a.y, a.x, b.x});
    }
    return passes;
  }
};

TEST_F(FaceToolpath, PassesAtMostSevenEighthsOfTheToolApartInAlternatingDirections) {
  struct Case {
    double height;
    std::vector<double> ys;  // above the face's bottom
  } cases[] = {
      {30, {4, 9.5, 15, 20.5, 26}},  // 22 / ceil(22 / 7) = 5.5 apart
      {5, {4}},                      // no higher than the tool: one pass
      {3, {4}},                      // above the face's top edge
      {8.01, {4, 4.01}},             // a hundredth higher than the tool: two passes
      {15, {4, 11}},
  };
  for (const Case& c : cases) {
    view.ClearAll();
    CGroup* face = Rect(2, 7, 12, 7 + c.height, 10);
    const TViewState before = StateApartFrom(nullptr);
    CDrawingPrim* path = BuildFaceToolpath(&view, face, 8, kWork, kSlew, false, nullptr, true);
    ASSERT_NE(path, nullptr);
    const std::vector<TPass> passes = Passes(path);
    ASSERT_EQ(passes.size(), c.ys.size()) << c.height;
    for (std::size_t i = 0; i < passes.size(); ++i) {
      EXPECT_NEAR(passes[i].y, 7 + c.ys[i], 1e-9) << c.height << " pass " << i;
      // The first pass comes from beside the face, the whole tool clear of it.
      EXPECT_DOUBLE_EQ(passes[i].fromX, i == 0 ? 2 - 4 - kFaceLeadClearance : i % 2 == 0 ? 2 : 12);
      EXPECT_DOUBLE_EQ(passes[i].toX, i % 2 == 0 ? 12 : 2);
    }
    // The links between the passes cut too; nothing slews without the approach.
    EXPECT_EQ(CountColour(path, kWork), static_cast<int>(2 * c.ys.size() - 1));
    EXPECT_TRUE(path->NotSelectable);
    EXPECT_EQ(StateApartFrom(path), before);
  }
}

// A blank larger than the part's outline is faced whole: the passes cover its footprint.
TEST_F(FaceToolpath, TheBlanksWholeFootprintIsFaced) {
  CGroup* face = Rect(0, 0, 80, 50, 20);
  TBlankInView blank;
  blank.DepthSize = 0;
  blank.MinX = -7.5, blank.MinY = -1, blank.MaxX = 87.5, blank.MaxY = 51;
  const std::vector<TPass> passes =
      Passes(BuildFaceToolpath(&view, face, 50.8, kWork, kSlew, false, nullptr, true, &blank));
  // 52 wide under a tool of 50.8: two passes, one flush with each long edge.
  ASSERT_EQ(passes.size(), 2u);
  EXPECT_NEAR(passes[0].y, -1 + 25.4, 1e-9);
  EXPECT_NEAR(passes[1].y, 51 - 25.4, 1e-9);
  EXPECT_DOUBLE_EQ(passes[0].fromX, -7.5 - 25.4 - kFaceLeadClearance);
  EXPECT_DOUBLE_EQ(passes[0].toX, 87.5);
  EXPECT_DOUBLE_EQ(passes[1].fromX, 87.5);
  EXPECT_DOUBLE_EQ(passes[1].toX, -7.5);
}

TEST_F(FaceToolpath, APassOnTheBoxsTopEdgeIsLowered) {
  // A tool of 16 on a face 8 high: its one pass would run along the top edge; it runs 0.01 lower.
  CGroup* face = Rect(0, 0, 10, 8, 10);
  const std::vector<TPass> passes = Passes(BuildFaceToolpath(&view, face, 16, kWork, kSlew, false, nullptr, true));
  ASSERT_EQ(passes.size(), 1u);
  EXPECT_NEAR(passes[0].y, 7.99, 1e-12);
}

TEST_F(FaceToolpath, TheApproachAndRetractSlewFromAndToTheRestPoint) {
  CGroup* face = Rect(0, 0, 40, 20, 10);
  CDrawingPrim* path = BuildFaceToolpath(&view, face, 10, kWork, kSlew, true, nullptr, true);
  const std::vector<CGraphic*> moves = Moves(path);
  ASSERT_GE(moves.size(), 3u);
  EXPECT_EQ(moves.front()->DrawAttributes.Colour, kSlew);
  EXPECT_EQ(moves.back()->DrawAttributes.Colour, kSlew);
  EXPECT_TRUE(path->NotSelectable);
  ScopedThrowingAssertions assertions;
  try {
    BuildFaceToolpath(&view, nullptr, 10, kWork, kSlew, true, nullptr, true);
    ADD_FAILURE() << "no assertion";
  } catch (const EAssertionFailed& e) {
    EXPECT_NE(e.Message().find("BoundingRegion != NULL"), AnsiString::npos) << e.Message();
  }
}

TEST_F(FaceToolpath, ADrillPointIsADiscWithItsApproachAndRetractAtTheCentre) {
  Rect(0, 0, 100, 100, 10);
  CCircle* hole = Circle(30, 40, 4, 0);
  const TViewState before = StateApartFrom(nullptr);
  CDrawingPrim* path =
      BuildDrillPointToolpath(&view, hole, 6, kWork, kSlew, true, kCentreFromRegion, kCentreFromRegion, nullptr, true);
  const std::vector<CGraphic*> moves = Moves(path);
  ASSERT_EQ(moves.size(), 3u);
  auto* disc = dynamic_cast<CCircle*>(moves[1]);
  ASSERT_NE(disc, nullptr);
  EXPECT_DOUBLE_EQ(disc->Radius, 3);
  EXPECT_DOUBLE_EQ(disc->PositionX, 30);
  EXPECT_DOUBLE_EQ(disc->DrawAttributes.Width, 0);
  EXPECT_EQ(disc->FillAttributes.FillMode, 1);
  EXPECT_EQ(disc->FillAttributes.FillColour, kWork);
  EXPECT_FLOAT_EQ(disc->FillAttributes.FillAlpha, 0.2f);
  T2DPoint p;
  GetToolpathPoint(moves[0], 1, p.x, p.y);
  EXPECT_POINT_NEAR(p, (T2DPoint{30, 40}));
  GetToolpathPoint(moves[2], 0, p.x, p.y);
  EXPECT_POINT_NEAR(p, (T2DPoint{30, 40}));
  EXPECT_TRUE(path->NotSelectable);
  EXPECT_EQ(StateApartFrom(path), before);

  // A centre given wins over the region's; without one, a region that is no circle has none.
  CGroup* square = Rect(60, 60, 70, 70, 0);
  CDrawingPrim* given = BuildDrillPointToolpath(&view, square, 6, kWork, kSlew, false, 65, 61, nullptr, true);
  ASSERT_EQ(Moves(given).size(), 1u);
  EXPECT_DOUBLE_EQ(static_cast<CCircle*>(Moves(given)[0])->PositionY, 61);
  const TViewState without = StateApartFrom(nullptr);
  EXPECT_EQ(BuildDrillPointToolpath(&view, square, 6, kWork, kSlew, true, kCentreFromRegion, kCentreFromRegion,
                                    nullptr, true),
            nullptr);
  EXPECT_EQ(BuildDrillPointToolpath(&view, nullptr, 6, kWork, kSlew, true, kCentreFromRegion, kCentreFromRegion,
                                    nullptr, true),
            nullptr);
  EXPECT_EQ(StateApartFrom(nullptr), without);
}

}  // namespace
