// The part's blank in a view: which of its sizes stands along the view's depth (the nearest at or
// above the design's height, the first of equal ones, a rounding below counting as equal), where
// the two others lie across the outline's box (centred, the later along x unless only the other
// way round both cover it, never smaller than the box), and how far its top stands above the
// design by the view's own face zones or what the opposite view's leave of the excess.
#include "millops/part_blank.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "millops/support/assigner_fixture.h"

namespace {

using namespace assigner_test;

constexpr double kInch = 25.4;

struct TPlaceCase {
  std::string Name;
  double Sizes[3];  // inches: thickness, along the Top view's y, along its x
  double Height;    // mm
  double Box[4];    // the outline's box, mm
  int DepthSize;
  double Depth, Excess;
  double Placed[4];  // the blank across the view, mm
};

TEST(BlankInView, TheDepthSizeIsTheNearestAboveTheDesignAndTheOthersLieCentredAcrossTheOutline) {
  const TPlaceCase cases[] = {
      // The block of 80 x 50 x 20 on its blank of 94.7 x 52 x 25.4.
      {"block", {1.0, 52 / kInch, 94.7 / kInch}, 20, {0, 0, 80, 50}, 0, 25.4, 5.4, {-7.35, -1, 87.35, 51}},
      // The same block drawn the other way round: the sizes swap to cover it.
      {"turned block", {1.0, 52 / kInch, 94.7 / kInch}, 20, {0, 0, 50, 80}, 0, 25.4, 5.4, {-1, -7.35, 51, 87.35}},
      // Both ways cover the outline: the later size runs along x.
      {"square part", {1.0, 3.0, 4.0}, 20, {10, 10, 30, 30}, 0, 25.4, 5.4,
       {20 - 2 * kInch, 20 - 1.5 * kInch, 20 + 2 * kInch, 20 + 1.5 * kInch}},
      // The nearest size above the height stands along the depth, wherever it is in the list.
      {"nearest", {1.0, 0.9, 3.0}, 20, {0, 0, 60, 20}, 1, 0.9 * kInch, 0.9 * kInch - 20,
       {30 - 1.5 * kInch, 10 - 0.5 * kInch, 30 + 1.5 * kInch, 10 + 0.5 * kInch}},
      // Of two equal sizes the first; a rounding below the height is the height.
      {"equal sizes", {1.0, 1.0, 3.0}, 20, {0, 0, 60, 20}, 0, kInch, kInch - 20,
       {30 - 1.5 * kInch, 10 - 0.5 * kInch, 30 + 1.5 * kInch, 10 + 0.5 * kInch}},
      {"as high", {20 / kInch - 1e-10, 2.0, 4.0}, 20, {0, 0, 80, 50}, 0, 20 - 2.54e-9, 0,
       {40 - 2 * kInch, 25 - kInch, 40 + 2 * kInch, 25 + kInch}},
      // Narrower than the outline across: the outline's box stays.
      {"narrow", {1.0, 1.0, 1.0}, 20, {0, 0, 50, 40}, 0, kInch, kInch - 20, {0, 0, 50, 40}},
  };
  for (const TPlaceCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const TBlankInView placed = PlaceBlankInView(c.Sizes, c.Height, c.Box[0], c.Box[1], c.Box[2], c.Box[3]);
    ASSERT_TRUE(placed.IsKnown());
    EXPECT_EQ(placed.DepthSize, c.DepthSize);
    EXPECT_NEAR(placed.Depth, c.Depth, 1e-9);
    EXPECT_NEAR(placed.Excess, c.Excess, 1e-9);
    EXPECT_DOUBLE_EQ(placed.DesignHeight, c.Height);
    EXPECT_NEAR(placed.MinX, c.Placed[0], 1e-9);
    EXPECT_NEAR(placed.MinY, c.Placed[1], 1e-9);
    EXPECT_NEAR(placed.MaxX, c.Placed[2], 1e-9);
    EXPECT_NEAR(placed.MaxY, c.Placed[3], 1e-9);
  }
}

TEST(BlankInView, NoSizeReachingTheDesignOrNoSizesAtAllLeaveTheBlankUnknownOverTheOutlinesBox) {
  const double low[3] = {0.5, 0.6, 0.7};
  TBlankInView placed = PlaceBlankInView(low, 20, 0, 0, 80, 50);
  EXPECT_FALSE(placed.IsKnown());
  EXPECT_DOUBLE_EQ(placed.MaxX, 80);
  EXPECT_DOUBLE_EQ(placed.MaxY, 50);
  EXPECT_DOUBLE_EQ(placed.FootprintArea(), 4000);
  const double none[3] = {0, 0, 0};
  EXPECT_FALSE(PlaceBlankInView(none, 0, 0, 0, 80, 50).IsKnown());
}

class BlankTop : public AssignerTest {
protected:
  BlankTop() { Load({Tool(1, 10)}); }
  CMachineDrawingContainer* Bottom() { return GetMachineView(Design, 1); }
  // The part's outline, 80 x 50 and 20 high, in the view.
  CGroup* Outline(CMachineDrawingContainer* where) {
    CGroup* g = where->AddRectangle(true, false, T2DPoint{0, 0}, T2DPoint{80, 50});
    g->SetLineMachineTool(kMill);
    g->SetHeight(1, 20);
    g->GetObj(0)->ReplaceMachineParams(new CMillParams(), true);
    return g;
  }
  static void Face(CDrawingPrim* outline, double top, double height) {
    CMillOperationParams* ops = Ops(outline);
    CBaseTreatmentZone* zone = ops->CreateZone(mzPlainSurface);
    ops->InsertZone(zone, -1);
    zone->TopZ = top;
    zone->ZoneHeight = height;
  }
};

TEST_F(BlankTop, TheTopStandsAsHighAsTheViewsFaceZonesOrWhatTheOppositeViewLeavesOfTheExcess) {
  CGroup* top = Outline(Top());
  CGroup* bottom = Outline(Bottom());
  const TBlankInView placed = PlaceBlankAroundOutline(TMillBlank{94.7, 52, 25.4}, Top(), top);
  ASSERT_TRUE(placed.IsKnown());
  EXPECT_NEAR(placed.Excess, 5.4, 1e-9);
  EXPECT_NEAR(placed.MinX, -7.35, 1e-9);
  EXPECT_NEAR(placed.MaxY, 51, 1e-9);

  // No face zone anywhere: the whole excess stands above the design.
  EXPECT_NEAR(BlankTopAboveDesign(placed, Top(), Bottom(), {kMill}), 5.4, 1e-9);
  // The opposite view faces part of it: the rest stands here.
  Face(bottom, 22.7, 2.7);
  EXPECT_NEAR(BlankTopAboveDesign(placed, Top(), Bottom(), {kMill}), 2.7, 1e-9);
  double faceTop = 0, faceBottom = 0;
  EXPECT_FALSE(FindOutlineFaceTop(Top(), {kMill}, faceTop, faceBottom));
  // The view's own face zones, layers and all, reach the top.
  Face(top, 22.7, 1.35);
  Face(top, 21.35, 1.35);
  ASSERT_TRUE(FindOutlineFaceTop(Top(), {kMill}, faceTop, faceBottom));
  EXPECT_NEAR(faceTop, 22.7, 1e-9);
  EXPECT_NEAR(faceBottom, 20, 1e-9);
  EXPECT_NEAR(BlankTopAboveDesign(placed, Top(), Bottom(), {kMill}), 2.7, 1e-9);
  EXPECT_NEAR(BlankTopAboveDesign(placed, Top(), nullptr, {kMill}), 2.7, 1e-9);
  // An unknown blank stands nowhere above.
  EXPECT_EQ(BlankTopAboveDesign(TBlankInView{}, Top(), Bottom(), {kMill}), 0.0);
  EXPECT_FALSE(PlaceBlankAroundOutline(TMillBlank{}, Top(), top).IsKnown());
  EXPECT_FALSE(PlaceBlankAroundOutline(TMillBlank{94.7, 52, 25.4}, Top(), nullptr).IsKnown());
}

}  // namespace
