// Snapping: the grid's rounding, the pointer pulled onto grid points, key points, group centres,
// tangent points and crossings with their weights, the moved items pulled during a move drag (by
// a key point, or by the leading edge of the box onto the grid), and "Move Selection to Grid".
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "drawing/circular.h"
#include "drawing/spline.h"
#include "geometry/tangents.h"
#include "support/command_fixture.h"

namespace {

class Snapping : public CommandTest {
protected:
  void SetUp() override {
    CommandTest::SetUp();
    editor->Draws = true;
  }
  // The search at the pixel of a world point (one pixel per millimetre, r = 10).
  T2DPoint Search(double x, double y) {
    T2DPoint s;
    editor->retnearestsnappoint(PixelX(x), PixelY(y), s.x, s.y);
    return s;
  }
  // The crossings of the drawing as it is, gathered before the search reads them.
  void CrossingsReady() {
    editor->FIntersectCacheStale = true;
    editor->ReBuildIntersectPointCache(true);
    editor->WaitForIntersectPointRebuild();
  }
  bool Selected(CGraphic* item) { return CGraphic::GetRootGroupOf(item) == &Selection(); }
  int Transactions() {
    int n = 0;
    for (int kind : UndoKinds()) n += kind == ukTransaction;
    return n;
  }
};

// ---------------------------------------------------------------- the grid

TEST_F(Snapping, TheGridRoundsHalfwayAwayFromZero) {
  struct Case {
    double v, want;
  } cases[] = {{14.9, 10}, {15, 20}, {-15, -20}, {-14.9, -10}, {5, 10}, {-5, -10}, {4.99, 0}, {0, 0}, {123.4, 120}};
  for (const Case& c : cases) {
    double gx = 0, gy = 0;
    editor->RetNearSnapPointOnGrid(c.v, -c.v, gx, gy);
    EXPECT_EQ(gx, c.want) << c.v;
    EXPECT_EQ(gy, -c.want) << c.v;
  }
  editor->SetGridStep(2.5);
  double gx = 0, gy = 0;
  editor->RetNearSnapPointOnGrid(3.7, -1.2, gx, gy);
  EXPECT_EQ(gx, 2.5);
  EXPECT_EQ(gy, 0.0);
}

TEST_F(Snapping, WithoutSnapKindsTheSearchFindsAndWritesNothing) {
  Line(-100, 0, 100, 0);
  editor->FSnapPointFound = false;
  editor->FSnapPoint = T2DPoint{7, 7};
  const T2DPoint s = Search(100, 1);
  EXPECT_EQ(s.x, DBL_MAX);
  EXPECT_EQ(s.y, DBL_MAX);
  EXPECT_FALSE(editor->FSnapPointFound);
  EXPECT_EQ(editor->FSnapPoint.x, 7.0);
}

TEST_F(Snapping, DrawingOnTheGridShowsACrossOnThePoint) {
  // Five pixels per millimetre, so that (12.4, 7.6) lies on a pixel.
  editor->SetZoom(5.0 / (96.0 * 0.039370078740157482516));
  editor->DrawingViewChange();
  editor->SetSnapOptions(kSnapToGrid);
  editor->SetCurrentEditorMode(edStraight);
  editor->MouseMove(0, 400 + 62, 300 - 38);
  EXPECT_NEAR(editor->FCurPoint.x, 10.0, 1e-12);
  EXPECT_NEAR(editor->FCurPoint.y, 10.0, 1e-12);
  EXPECT_EQ(editor->FSnapPointKind, skGrid);
  surface.painter->Forget();
  editor->Paint();
  // The mark: a square with a cross through the point.
  int crosses = 0;
  for (const auto& shape : surface.painter->Shapes) {
    if (shape.Primitive != TPaintPrimitive::Lines || shape.Points.size() != 4) continue;
    if (std::fabs(shape.Points[0][1] - 10.0) < 1e-9 && std::fabs(shape.Points[2][0] - 10.0) < 1e-9) ++crosses;
  }
  EXPECT_EQ(crosses, 1);
  editor->MouseMove(0, 400 + 75, 300 + 75);
  EXPECT_NEAR(editor->FCurPoint.x, 20.0, 1e-12) << "(15, -15) goes to (20, -20)";
  EXPECT_NEAR(editor->FCurPoint.y, -20.0, 1e-12);
}

// ---------------------------------------------------------------- weights

TEST_F(Snapping, KeyPointsNeedLessThanTheRadiusCrossingsAtMostTheRadius) {
  editor->SetSnapOptions(kSnapToObjects);
  editor->SetCurrentEditorMode(edStraight);
  // Targets exactly r to the right of the pointer's world point.
  const double r = editor->GetSnapRectWidth() * editor->GetPixelSize();
  T2DPoint p;
  editor->retcurrentXY(PixelX(0), PixelY(20), p.x, p.y);
  const double x = p.x + r;
  ASSERT_EQ(x - p.x, r);
  View().AddStraight(true, T2DPoint{x, p.y}, T2DPoint{x, p.y - 60});
  EXPECT_EQ(Search(0, 20).x, DBL_MAX) << "a key point exactly r away is not taken";
  EXPECT_EQ(Search(1, 20).x, x);
  EXPECT_EQ(editor->FSnapPointKind, skKeyPoints);

  View().ClearAll();
  // Two lines crossing exactly r away (the upright one first, so that the crossing keeps its x
  // exactly), every key point far from the pointer.
  View().AddStraight(true, T2DPoint{x, p.y - 20}, T2DPoint{x, p.y + 60});
  View().AddStraight(true, T2DPoint{x - 40, p.y}, T2DPoint{x + 60, p.y});
  CrossingsReady();
  ASSERT_EQ(editor->GetIntersectPoints().size(), 1u);
  const T2DPoint c = editor->GetIntersectPoints()[0];
  ASSERT_EQ(std::hypot(c.x - p.x, c.y - p.y), r);
  const T2DPoint s = Search(0, 20);
  EXPECT_EQ(s.x, c.x) << "a crossing exactly r away is taken";
  EXPECT_EQ(s.y, c.y);
  EXPECT_EQ(editor->FSnapPointKind, skIntersections);
  EXPECT_EQ(editor->FSnapPrimitive, nullptr);
}

TEST_F(Snapping, AKeyPointAsNearAsTheGridPointWinsANearerGridPointDoesNot) {
  editor->SetSnapOptions(kSnapToGrid | kSnapToObjects);
  editor->SetCurrentEditorMode(edStraight);
  CStraight* line = Line(3, 3, 3, 60);
  // Grid (0, 0) and the end (3, 3) both 3 away from (3, 0): the key point.
  T2DPoint s = Search(3, 0);
  EXPECT_NEAR(s.x, 3.0, 1e-9);
  EXPECT_NEAR(s.y, 3.0, 1e-9);
  EXPECT_EQ(editor->FSnapPrimitive, line);
  // Grid (0, 0) 2 away from (0, 2)... and the end (3, 3) more than that: the grid.
  View().DeleteItem(line);
  Line(2, 3, 2, 60);
  s = Search(2, 0);
  EXPECT_NEAR(s.x, 0.0, 1e-9);
  EXPECT_NEAR(s.y, 0.0, 1e-9);
  EXPECT_EQ(editor->FSnapPointKind, skGrid);
}

TEST_F(Snapping, AmongEqualKeyPointsTheLaterLineWins) {
  editor->SetSnapOptions(kSnapToObjects);
  editor->SetCurrentEditorMode(edCircle);
  Line(4, 0, 4, -50);
  CStraight* later = Line(-4, 0, -4, -50);
  const T2DPoint s = Search(0, 0);
  EXPECT_NEAR(s.x, -4.0, 1e-9);
  EXPECT_EQ(editor->FSnapPrimitive, later);
}

TEST_F(Snapping, ACrossingBeatsAKeyPointLessThanTwiceAsNear) {
  editor->SetSnapOptions(kSnapToObjects);
  editor->SetCurrentEditorMode(edStraight);
  // A crossing at (0, 0); an end at (4, 0): from (3, 0) the end is 1 away, the crossing 3.
  Line(-50, -50, 50, 50);
  Line(-50, 50, 50, -50);
  CStraight* third = Line(4, 0, 4, -70);
  CrossingsReady();
  EXPECT_NEAR(Search(3, 0).x, 4.0, 1e-9);
  // From (2, 0) the end is 2 away, the crossing 2 as well: 2 < 2 x 2.
  EXPECT_NEAR(Search(2, 0).x, 0.0, 1e-9);
  EXPECT_EQ(editor->FSnapPointKind, skIntersections);
  EXPECT_EQ(editor->FSnapPrimitive, third) << "the crossing leaves the line the key point gave";
}

// ---------------------------------------------------------------- tangents

TEST_F(Snapping, ALineDrawnFromOutsideACircleEndsOnItsTangentPoint) {
  CCircle* circle = View().AddCircle(true, T2DPoint{0, 0}, 30.0);
  editor->SetSnapOptions(kSnapToObjects);
  editor->SetCurrentEditorMode(edStraight);
  Click(-100, 0);
  double x1, y1, x2, y2;
  ASSERT_EQ(TangentPointsToCircle(0, 0, 30, -100, 0, x1, y1, x2, y2), 2);
  const double tx = y1 > 0 ? x1 : x2, ty = y1 > 0 ? y1 : y2;
  MoveTo(std::round(tx) + 2, std::round(ty) + 2);
  EXPECT_NEAR(editor->FCurPoint.x, tx, 1e-9);
  EXPECT_NEAR(editor->FCurPoint.y, ty, 1e-9);
  EXPECT_EQ(editor->FSnapPointKind, skTangents);
  EXPECT_EQ(editor->FSnapPrimitive, circle);
  Click(std::round(tx) + 2, std::round(ty) + 2);
  // The line touches the circle: its distance from the centre is the radius.
  auto* line = static_cast<CStraight*>(View().GetGraphObj(1));
  const T2DPoint a = line->GetStartPoint(), b = line->GetEndPoint();
  EXPECT_NEAR(std::fabs((b.x - a.x) * a.y - (b.y - a.y) * a.x) / line->GetLength(), 30.0, 1e-9);

  // From inside the circle no tangent point is offered.
  Click(5, 5);
  MoveTo(std::round(tx) + 2, std::round(ty) + 2);
  EXPECT_NE(editor->FSnapPointKind, skTangents);
  editor->SetCurrentEditorMode(edSelect);
}

TEST_F(Snapping, TheNearestTangentPointStaysWhateverTheOrderOfTheCircles) {
  editor->SetSnapOptions(SnapBit(skTangents));
  editor->SetCurrentEditorMode(edStraight);
  Click(-100, 0);
  // Two circles whose upper tangent points lie 2 and 6 away from the pointer: the nearer is
  // listed first, the farther one after it.
  double x1, y1, x2, y2;
  TangentPointsToCircle(0, 0, 30, -100, 0, x1, y1, x2, y2);
  const T2DPoint near{y1 > 0 ? x1 : x2, y1 > 0 ? y1 : y2};
  View().AddCircle(true, T2DPoint{0, 0}, 30.0);
  const double angle = std::atan2(near.y + 100 * 0, near.x + 100);  // direction of the tangent
  // A circle about a point 4 further along the tangent touches it there as well.
  const T2DPoint along{near.x + 4 * std::cos(angle), near.y + 4 * std::sin(angle)};
  const T2DPoint centre{along.x + 20 * std::sin(angle), along.y - 20 * std::cos(angle)};
  View().AddCircle(true, centre, 20.0);
  const T2DPoint pointer{near.x - 2 * std::cos(angle), near.y - 2 * std::sin(angle)};
  MoveTo(std::round(pointer.x), std::round(pointer.y));
  EXPECT_NEAR(editor->FCurPoint.x, near.x, 1e-6);
  EXPECT_NEAR(editor->FCurPoint.y, near.y, 1e-6);
  editor->SetCurrentEditorMode(edSelect);
}

// ---------------------------------------------------------------- move drags

TEST_F(Snapping, AMoveDragOnTheGridKeepsItsLeadingEdgeOverAShortReversal) {
  editor->SetSnapOptions(kSnapToGrid);
  CStraight* line = Line(-3, 2, 14, 2);  // box x from -3 to 14
  Press(5, 2);
  MoveTo(7, 2);
  MoveTo(9, 2);
  // Moving right: the right edge lies on a grid line.
  double x0, y0, x1, y1;
  Selection().GetBounds(x0, y0, x1, y1);
  EXPECT_NEAR(std::remainder(x1, 10.0), 0.0, 1e-9) << x1;
  EXPECT_FALSE(editor->FSnapPointFound) << "no mark for an alignment";
  // Nine pixels back: still the right edge.
  for (int step = 8; step >= 0; --step) MoveTo(step, 2);
  EXPECT_TRUE(editor->FGridDragLeadRight);
  Selection().GetBounds(x0, y0, x1, y1);
  EXPECT_NEAR(std::remainder(x1, 10.0), 0.0, 1e-9);
  // The tenth pixel back hands over to the left edge.
  MoveTo(-1, 2);
  EXPECT_FALSE(editor->FGridDragLeadRight);
  Selection().GetBounds(x0, y0, x1, y1);
  EXPECT_NEAR(std::remainder(x0, 10.0), 0.0, 1e-9) << x0;
  EXPECT_NEAR(x1 - x0, 17.0, 1e-9) << "moved, not changed";
  Release(-1, 2);
  EXPECT_NEAR(line->GetLength(), 17.0, 1e-9);
}

TEST_F(Snapping, AMoveDragBegunOnAKeyPointPutsThatPointOnTheGrid) {
  editor->SetSnapOptions(kSnapToGrid);
  CStraight* line = Line(-3, 2, 14, 2);
  Click(0, 2);  // selected first: the key-point pull counts with one item selected
  Press(-3, 2);
  EXPECT_TRUE(editor->FDownOnKeyPoint);
  MoveTo(4, 4);
  MoveTo(13, 6);
  EXPECT_NEAR(line->GetStartPoint().x, 10.0, 1e-9);
  EXPECT_NEAR(line->GetStartPoint().y, 10.0, 1e-9);
  Release(13, 6);
}

TEST_F(Snapping, AMovedEndJumpsOntoAnUnselectedEndAndNeverOntoSelectedItems) {
  editor->SetSnapOptions(kSnapToObjects);
  CStraight* fixed = Line(40, 0, 40, -50);
  CStraight* moved = Line(-50, 0, 0, 0);
  // A second selected line with key points within reach of the moved one's: never a target.
  CStraight* partner = Line(-50, 6, -30, 6);
  Click(-25, 0);
  Press(-40, 6, mbLeft, ssShift);  // away from the frame's handles
  Release(-40, 6, mbLeft, ssShift);
  ASSERT_TRUE(Selected(moved));
  ASSERT_TRUE(Selected(partner));
  Press(-25, 0);
  for (int x = -24; x <= -10; ++x) MoveTo(x, 0);
  // The moved end (0, 0) is now at (15, 0); nothing within reach.
  EXPECT_NEAR(moved->GetEndPoint().x, 15.0, 1e-9);
  EXPECT_NEAR(moved->GetEndPoint().y, 0.0, 1e-9) << "no jump onto the other selected line";
  for (int x = -9; x <= 7; ++x) MoveTo(x, 1);
  // At x = 7 the end would be at (32, 1): (40, 0) is within reach and takes it.
  EXPECT_NEAR(moved->GetEndPoint().x, 40.0, 1e-9);
  EXPECT_NEAR(moved->GetEndPoint().y, 0.0, 1e-9);
  EXPECT_EQ(editor->FSnapPrimitive, fixed);
  EXPECT_NEAR(editor->FSnapPoint.x, 40.0, 1e-9) << "the mark stands on the unselected end";
  EXPECT_NEAR(partner->GetEndPoint().x, 10.0, 1e-9) << "the selection moved whole";
  EXPECT_NEAR(partner->GetEndPoint().y, 6.0, 1e-9);
  Release(7, 1);
}

TEST_F(Snapping, TheNearestKeyPointOfAGroupsLines) {
  CStraight* a = Line(0, 0, 10, 0);
  CStraight* b = Line(20, 0, 30, 5);
  int index = -7;
  CGraphic* prim = nullptr;
  CGroup empty(-1, true, nullptr);
  editor->RetNearestSnapPointAndIsObject(&empty, 0, 0, index, prim);
  EXPECT_EQ(index, -7) << "nothing to choose from: untouched";
  EXPECT_EQ(prim, nullptr);
  editor->RetNearestSnapPointAndIsObject(nullptr, 29, 4, index, prim);
  EXPECT_EQ(prim, b);
  EXPECT_EQ(index, 2);
  editor->RetNearestSnapPointAndIsObject(nullptr, 15, 0, index, prim);
  EXPECT_EQ(prim, a) << "a tie keeps the first";
  EXPECT_EQ(index, 2);
}

// ---------------------------------------------------------------- Move Selection to Grid

TEST_F(Snapping, MoveSelectionToGridOnALockedDesignDoesNothingAndAsksNothing) {
  CStraight* line = Line(1, 2, 33, 44);
  editor->SelectObjects(line, zeNone, false);
  editor->SetReadOnly(true);
  editor->SnapObjectsToGrid();
  EXPECT_NEAR(line->GetStartPoint().x, 1.0, 1e-12);
  EXPECT_TRUE(surface.Questions.empty());
  EXPECT_TRUE(messages.Shown.empty());
  EXPECT_TRUE(UndoKinds().empty());
}

TEST_F(Snapping, MoveSelectionToGridMovesARectangleWholeAndRoundsOtherLinesEnds) {
  CGroup* rect = editor->AddRect(3, 4, 21.5, 11, true);
  CCircle* circle = View().AddCircle(true, T2DPoint{3, 3}, 5.0);
  editor->SelectObjects(rect, zeNone, false);
  const int steps = Transactions();
  editor->SnapObjectsToGrid();
  double x0, y0, x1, y1;
  rect->GetBounds(x0, y0, x1, y1);
  EXPECT_NEAR(x0, 0.0, 1e-9);
  EXPECT_NEAR(y0, 0.0, 1e-9);
  EXPECT_NEAR(x1, 18.5, 1e-9) << "moved, not stretched";
  EXPECT_NEAR(y1, 7.0, 1e-9);
  EXPECT_EQ(Transactions(), steps + 1) << "one undo step";
  editor->MakeUndo();
  rect->GetBounds(x0, y0, x1, y1);
  EXPECT_NEAR(x0, 3.0, 1e-9);

  // A slanted line has each end rounded; circles stay.
  CStraight* slanted = Line(1, 2, 33, 44);
  TListT<CDrawingPrim> items;
  items.Add(slanted);
  items.Add(circle);
  editor->SelectObjects(&items, zeNone, false);
  editor->SnapObjectsToGrid();
  EXPECT_NEAR(slanted->GetStartPoint().x, 0.0, 1e-9);
  EXPECT_NEAR(slanted->GetStartPoint().y, 0.0, 1e-9);
  EXPECT_NEAR(slanted->GetEndPoint().x, 30.0, 1e-9);
  EXPECT_NEAR(slanted->GetEndPoint().y, 40.0, 1e-9);
  EXPECT_EQ(circle->PositionX, 3.0);
  editor->MakeUndo();
  EXPECT_NEAR(slanted->GetStartPoint().x, 1.0, 1e-9);
  EXPECT_NEAR(slanted->GetEndPoint().y, 44.0, 1e-9);
}

}  // namespace
