// Dragging the frame's handles: scaling by a side or a corner (free, from the centre with Shift,
// in half steps of the starting size with Ctrl, mirrored across the fixed point), the host's
// conversion of what cannot follow one axis, turning by the corner arrows (in steps from where
// the drag began with Ctrl), and moving the rotation centre.
#include <gtest/gtest.h>

#include <cmath>

#include "drawing/circular.h"
#include "drawing/spline.h"
#include "foundation/angles.h"
#include "support/command_fixture.h"

namespace {

constexpr double kDegree = kPi / 180.0;

class HandleDrags : public CommandTest {
protected:
  // A 10 x 5 rectangle from the origin, selected; its frame's handles lie 10 pixels out.
  CGroup* SmallRectangle() {
    CGroup* rect = editor->AddRect(0, 0, 10, 5, true);
    editor->SelectObjects(rect, zeNone, false);
    return rect;
  }
  void Box(double& x0, double& y0, double& x1, double& y1) { Selection().GetBounds(x0, y0, x1, y1); }
};

// ---------------------------------------------------------------- scale drags

TEST_F(HandleDrags, TheRightMiddleHandleScalesAboutTheLeftEdgeOrWithShiftAboutTheCentre) {
  struct Case {
    TShiftState shift;
    double x0, x1;
  } cases[] = {{0, 0.0, 15.0}, {ssShift, -5.0, 15.0}};
  for (const Case& c : cases) {
    View().ClearAll();
    SmallRectangle();
    std::vector<TScaleDirectionEnum> begun;
    int steps = 0;
    editor->OnScaleBegin = [&](C2DEditor*, TScaleDirectionEnum d) { begun.push_back(d); };
    editor->OnScaleGroup = [&](C2DEditor*, double, TScaleDirectionEnum) { ++steps; };
    Press(20, 2, mbLeft, c.shift);
    ASSERT_EQ(editor->GetCurrMouseMoveCommand(), mmobjResize);
    for (int x = 21; x <= 25; ++x) MoveTo(x, 2, c.shift);
    editor->Now += 500;
    Release(25, 2, mbLeft, c.shift);
    double x0, y0, x1, y1;
    Box(x0, y0, x1, y1);
    EXPECT_NEAR(x0, c.x0, 1e-9) << int(c.shift);
    EXPECT_NEAR(x1, c.x1, 1e-9) << "the edge follows 10 pixels behind the pointer";
    EXPECT_NEAR(y1 - y0, 5.0, 1e-9);
    EXPECT_EQ(begun, std::vector<TScaleDirectionEnum>{static_cast<TScaleDirectionEnum>(1)}) << "once, x only";
    EXPECT_EQ(steps, 4);
    editor->MakeUndo();
    Box(x0, y0, x1, y1);
    EXPECT_NEAR(x1, 10.0, 1e-9);
  }
}

TEST_F(HandleDrags, ACornerKeepsTheProportionsAlongItsDiagonal) {
  // Fixed at (0, 0), the corner at (10, 5); the pointer 10 pixels beyond the corner's handle
  // stands for (30, 10): the diagonal's point at y = 10 is nearer than its point at x = 30.
  SmallRectangle();
  Press(20, 15);
  ASSERT_EQ(editor->GetCurrMouseMoveCommand(), mmobjResize);
  for (int i = 1; i <= 20; ++i) MoveTo(20 + i, 15 + i * 0.25);
  editor->Now += 500;
  Release(40, 20);
  double x0, y0, x1, y1;
  Box(x0, y0, x1, y1);
  EXPECT_NEAR(x0, 0.0, 1e-9);
  EXPECT_NEAR(y0, 0.0, 1e-9);
  EXPECT_NEAR(x1, 20.0, 1e-9);
  EXPECT_NEAR(y1, 10.0, 1e-9);
  EXPECT_NEAR(editor->FScaleFactor, 2.0, 1e-9);
}

TEST_F(HandleDrags, CtrlScalesInHalfStepsOfTheStartingSize) {
  SmallRectangle();
  Press(20, 2);
  struct Step {
    double pointer, width;
  } steps[] = {{22, 20}, {13, 15}, {7, 5}, {2, 5}, {12, 10}, {36, 35}};
  for (const Step& s : steps) {
    MoveTo(s.pointer, 2, ssCtrl);
    double x0, y0, x1, y1;
    Box(x0, y0, x1, y1);
    EXPECT_NEAR(x0, 0.0, 1e-9) << s.pointer;
    EXPECT_NEAR(x1 - x0, s.width, 1e-9) << "pointer at " << s.pointer << (s.pointer == 2 ? ": no step to 0" : "");
  }
  Release(36, 2, mbLeft, ssCtrl);
}

TEST_F(HandleDrags, ASideDraggedAcrossTheOppositeEdgeMirrors) {
  CGroup* rect = SmallRectangle();
  auto* bottom = static_cast<CStraight*>(rect->GetObj(0));  // (0, 0) to (10, 0)
  Press(20, 2);
  for (int x = 19; x >= -10; --x) MoveTo(x, 2);
  editor->Now += 500;
  Release(-10, 2);
  EXPECT_EQ(editor->FScaleSign, -1);
  double x0, y0, x1, y1;
  Box(x0, y0, x1, y1);
  EXPECT_NEAR(x0, -20.0, 1e-9);
  EXPECT_NEAR(x1, 0.0, 1e-9);
  EXPECT_NEAR(bottom->GetEndPoint().x, -20.0, 1e-9) << "mirrored, not only moved";
  editor->MakeUndo();
  EXPECT_NEAR(bottom->GetEndPoint().x, 10.0, 1e-9);
}

TEST_F(HandleDrags, AOneAxisDragOverAnArcAsksTheHostOnceAndOneUndoRevertsBoth) {
  CArc* arc = View().AddArc(true, T2DPoint{0, 0}, 10, 0, kPi / 2);
  View().UndoRecordObjAdded(arc, true);
  editor->SelectObjects(arc, zeNone, false);
  int asked = 0;
  bool converted = false;
  // The host converts through the view; what it makes is the selection.
  editor->OnNeedConverObjectProc = [&](C2DEditor* sender) {
    ++asked;
    CDrawingContainer& view = *sender->GetCurrDrawingContainer();
    std::vector<CGraphic*> round;
    for (CGraphic* item : sender->GetSelectionGroup()->GroupObj)
      if (dynamic_cast<CArc*>(item) != nullptr) round.push_back(item);
    for (CGraphic* item : round) view.ConvertToSplines(true, item, false);
  };
  editor->OnScaleEnd = [&](C2DEditor*, bool wereConverted) { converted = wereConverted; };
  const int before = View().UndoList->GetCount();
  Press(20, 5);
  ASSERT_EQ(editor->GetCurrMouseMoveCommand(), mmobjResize);
  for (int x = 21; x <= 30; ++x) MoveTo(x, 5);
  editor->Now += 500;
  Release(30, 5);
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(converted);
  double x0, y0, x1, y1;
  Box(x0, y0, x1, y1);
  // The splines bulge a little beyond the arc they stand for.
  EXPECT_NEAR(x1, 20.0, 1e-4) << "the splines were scaled to twice the width";
  EXPECT_NEAR(y1, 10.0, 1e-4);
  for (int i = 0; i < View().GetGraphObjCount(); ++i) EXPECT_NE(dynamic_cast<CSpline*>(View().GetGraphObj(i)), nullptr);
  editor->MakeUndo();
  EXPECT_EQ(View().UndoList->GetCount(), before);
  ASSERT_EQ(View().GetGraphObjCount(), 1);
  auto* back = dynamic_cast<CArc*>(View().GetGraphObj(0));
  ASSERT_NE(back, nullptr) << "the arc, as it was";
  EXPECT_NEAR(back->Radius, 10.0, 1e-12);
}

// ---------------------------------------------------------------- rotate and centre drags

class Turning : public HandleDrags {
protected:
  // A 40 x 20 rectangle about (20, 10) with the rotate frame; the drag begins on the top-right
  // arrow at the given angle about the centre.
  CGroup* Begin(double startDegrees, double cx = 20, double cy = 10) {
    rect = editor->AddRect(0, 0, 40, 20, true);
    editor->SelectObjects(rect, zeNone, false);
    editor->ChangeTypeRect();
    Selection().SetCentreX(cx);
    Selection().SetCentreY(cy);
    editor->FDownPoint = At(startDegrees);
    editor->FCurPoint = editor->FDownPoint;
    editor->BeginHandleDrag(kFirstHandleName + 6);
    EXPECT_EQ(editor->GetCurrMouseMoveCommand(), mmobjRotate);
    editor->FDragStarted = true;
    return rect;
  }
  T2DPoint At(double degrees) {
    return T2DPoint{Selection().GetCentreX() + 30 * std::cos(degrees * kDegree),
                    Selection().GetCentreY() + 30 * std::sin(degrees * kDegree)};
  }
  void Turn(double degrees, TShiftState shift) {
    editor->FPrevPoint = editor->FCurPoint;
    editor->FCurPoint = At(degrees);
    editor->FMoveShift = static_cast<TShiftState>(shift | ssLeft);
    editor->cpProcessCommand(cpMouseMove);
  }
  // The angle the first side (from (0, 0) to (40, 0)) now runs at, in degrees 0..360.
  double SideAngle() {
    auto* side = static_cast<CStraight*>(rect->GetObj(0));
    const T2DPoint a = side->GetStartPoint(), b = side->GetEndPoint();
    double degrees = std::atan2(b.y - a.y, b.x - a.x) / kDegree;
    return degrees < -1e-9 ? degrees + 360 : degrees;
  }
  CGroup* rect = nullptr;
};

TEST_F(Turning, CtrlTurnsInStepsFromWhereTheDragBegan) {
  Begin(10);
  struct Step {
    double pointer, turned;
  } steps[] = {{22, 15}, {50, 45}, {107, 90}, {-10, 345}, {17.4, 0}};
  for (const Step& s : steps) {
    Turn(s.pointer, ssCtrl);
    EXPECT_NEAR(SideAngle(), s.turned, 1e-9) << s.pointer;
    EXPECT_NEAR(std::remainder(editor->FRotateTotalAngle / kDegree - s.turned, 360.0), 0.0, 1e-9);
  }
  Turn(107, ssCtrl);
  editor->MouseUp(mbLeft, 0, PixelX(0), PixelY(0));
  EXPECT_EQ(UndoKinds().back(), ukRotated);
  EXPECT_TRUE(editor->FSelectionModifiedTimer->GetEnabled());
  editor->MakeUndo();
  EXPECT_NEAR(SideAngle(), 0.0, 1e-9);
}

TEST_F(Turning, WithoutCtrlTheSelectionFollowsThePointer) {
  Begin(10);
  for (double a : {13.0, 37.5, 200.25}) {
    Turn(a, 0);
    EXPECT_NEAR(std::remainder(SideAngle() - (a - 10), 360.0), 0.0, 1e-9) << a;
  }
}

TEST_F(Turning, ATurnBackToTheStartRecordsNothing) {
  Begin(10);
  const std::vector<int> kinds = UndoKinds();
  Turn(30, 0);
  Turn(10, 0);
  editor->MouseUp(mbLeft, 0, PixelX(0), PixelY(0));
  EXPECT_EQ(UndoKinds(), kinds);
  EXPECT_FALSE(editor->FSelectionModifiedTimer->GetEnabled());
}

TEST_F(Turning, TheMovedCentreIsWhereTheSelectionTurnsAndUndoKeepsIt) {
  rect = editor->AddRect(0, 0, 40, 20, true);
  editor->SelectObjects(rect, zeNone, false);
  editor->ChangeTypeRect();
  // The centre marker is dragged from the middle to the origin; no step of the history.
  const std::vector<int> kinds = UndoKinds();
  Drag(20, 10, 0, 0);
  EXPECT_NEAR(Selection().GetCentreX(), 0.0, 1e-9);
  EXPECT_NEAR(Selection().GetCentreY(), 0.0, 1e-9);
  EXPECT_EQ(UndoKinds(), kinds);

  editor->FDownPoint = editor->FCurPoint = At(0);
  editor->BeginHandleDrag(kFirstHandleName + 6);
  editor->FDragStarted = true;
  Turn(90, ssCtrl);
  editor->MouseUp(mbLeft, 0, PixelX(0), PixelY(0));
  // Turned a quarter about the origin: (40, 0) went to (0, 40).
  auto* bottom = static_cast<CStraight*>(rect->GetObj(0));
  EXPECT_NEAR(bottom->GetEndPoint().x, 0.0, 1e-9);
  EXPECT_NEAR(bottom->GetEndPoint().y, 40.0, 1e-9);
  editor->MakeUndo();
  EXPECT_NEAR(bottom->GetEndPoint().x, 40.0, 1e-9);
  EXPECT_NEAR(Selection().GetCentreX(), 0.0, 1e-9) << "the centre stays where it was put";
}

}  // namespace
