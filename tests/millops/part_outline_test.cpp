// The part's outline in a view among the regions of given machine-tool types, and the view on
// the other side of the part.
#include "millops/part_outline.h"

#include <gtest/gtest.h>

#include "support/mill_view.h"

namespace {

class PartOutline : public MillViewTest {};

TEST_F(PartOutline, AMarkedBoundaryOfAListedTypeWinsOverEveryRegion) {
  CGroup* outline = Rect(0, 0, 100, 100, 10);
  CGroup* boundary = Rect(10, 10, 30, 30, 5);
  EXPECT_EQ(FindPartOuterRegion(&view, {kMill}), outline);
  boundary->SetBoundary(true);
  EXPECT_EQ(FindPartOuterRegion(&view, {kMill}), boundary);
  // Of a type not asked for, of no height, hidden, or an auxiliary line of the view's own: no
  // boundary of the part.
  EXPECT_EQ(FindPartOuterRegion(&view, {kVacMold}), view.GetFirstClosedRegion());
  boundary->SetHeight(0, UndefinedHeight);
  EXPECT_EQ(FindPartOuterRegion(&view, {kMill}), outline);
  boundary->SetHeight(1, 5);
  boundary->SetHidden(true);
  EXPECT_EQ(FindPartOuterRegion(&view, {kMill}), outline);
  boundary->SetHidden(false);
  boundary->SetAuxiliary(true);
  EXPECT_EQ(FindPartOuterRegion(&view, {kMill}), outline);
  // ... but an imported copy of the other side's boundary is one.
  boundary->CopySourceIdent = 7;
  EXPECT_EQ(FindPartOuterRegion(&view, {kMill}), boundary);
}

TEST_F(PartOutline, OfTheFirstRegionsOfTheTypesTheOneAroundTheOthersIsTheOutline) {
  CGroup* vacMoldInside = Rect(20, 20, 40, 40, 5, kVacMold);
  CGroup* mill = Rect(0, 0, 100, 100, 10);
  EXPECT_EQ(FindPartOuterRegion(&view, {kMill, kVacMold}), mill);
  EXPECT_EQ(FindPartOuterRegion(&view, {kVacMold, kMill}), mill);
  EXPECT_EQ(FindPartOuterRegion(&view, {kVacMold}), vacMoldInside);
}

TEST_F(PartOutline, TwoApartOutlinesGiveTheFirstTypes) {
  CGroup* mill = Rect(0, 0, 50, 50, 10);
  CGroup* vacMold = Rect(100, 0, 150, 50, 10, kVacMold);
  EXPECT_EQ(FindPartOuterRegion(&view, {kMill, kVacMold}), mill);
  EXPECT_EQ(FindPartOuterRegion(&view, {kVacMold, kMill}), vacMold);
}

TEST_F(PartOutline, WithoutRegionsOfTheTypesTheFirstClosedRegionOrNothing) {
  EXPECT_EQ(FindPartOuterRegion(&view, {kMill}), nullptr);
  EXPECT_EQ(FindPartOuterRegion(nullptr, {kMill}), nullptr);
  view.AddStraight(true, T2DPoint{0, 0}, T2DPoint{10, 0})->SetLineMachineTool(kLaser);
  EXPECT_EQ(FindPartOuterRegion(&view, {kMill}), nullptr) << "an open line bounds nothing";
  CCircle* laser = Circle(0, 0, 20, 0, kLaser);
  EXPECT_EQ(FindPartOuterRegion(&view, {kMill, kVacMold}), laser);
  EXPECT_EQ(FindPartOuterRegion(&view, {}), laser);
}

TEST_F(PartOutline, AHiddenToolpathAroundThePartIsNeverItsOutline) {
  CGroup* plate = Rect(0, 0, 50, 30, 10);
  // The loop of an outer contour's toolpath: larger than the plate, of the mill, hidden.
  CGroup* loop = Rect(-3, -3, 53, 33, 0);
  loop->SetHidden(true);
  EXPECT_EQ(FindPartOuterRegion(&view, {kMill}), plate);
  EXPECT_EQ(FirstVisibleClosedRegion(&view), plate);
  EXPECT_EQ(view.GetFirstClosedRegion(), loop) << "the view's own answer counts it";
  plate->SetHidden(true);
  EXPECT_EQ(FindPartOuterRegion(&view, {kMill}), nullptr);
  EXPECT_EQ(FirstVisibleClosedRegion(nullptr), nullptr);
}

TEST(OppositeView, TheFacesAcrossThePart) {
  const std::uint8_t expected[][2] = {{0, 1}, {1, 0}, {2, 3}, {3, 2}, {4, 5}, {5, 4}, {6, 0}, {9, 0}, {255, 0}};
  for (const auto& pair : expected) EXPECT_EQ(GetOppositeView(pair[0]), pair[1]) << int(pair[0]);
}

}  // namespace
