// Node editing with the mouse: a dragged key point reshapes its line and the line of its group
// joined there follows (an arc's end keeping to its circle), the drag is one undo step, an arc
// dragged shut or to nothing becomes a circle, a line dragged to no length is taken back, and
// only the drag's own step is ever taken back.
#include <gtest/gtest.h>

#include <cmath>

#include "drawing/circular.h"
#include "drawing/spline.h"
#include "foundation/angles.h"
#include "support/command_fixture.h"

namespace {

class NodeEditing : public CommandTest {
protected:
  void SetUp() override {
    CommandTest::SetUp();
    editor->SetEnableMovingNode(true);
  }
  CGroup* Group(std::initializer_list<CGraphic*> items) {
    std::vector<CGraphic*> list(items);
    return View().NewGroupFromItems(list.data(), static_cast<int>(list.size()));
  }
  // A press on a key point of the selection, a drag in one-pixel steps and the release.
  void DragNode(double x0, double y0, double x1, double y1, TShiftState shift = 0) {
    Press(x0, y0, mbLeft, shift);
    ASSERT_EQ(editor->GetCurrMouseMoveCommand(), mmNodeMove) << "a key point was grabbed";
    const int steps = static_cast<int>(std::max(std::fabs(x1 - x0), std::fabs(y1 - y0)));
    for (int i = 1; i <= steps; ++i) MoveTo(x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps, shift);
    Release(x1, y1, mbLeft, shift);
  }
  static bool At(const T2DPoint& p, double x, double y) { return std::fabs(p.x - x) < 1e-9 && std::fabs(p.y - y) < 1e-9; }
};

TEST_F(NodeEditing, AGroupedRectanglesCornerDragsTheJoinedSideAndOneUndoRestoresBoth) {
  CGroup* rect = editor->AddRect(0, 0, 40, 20, true);
  editor->SelectObjects(rect, zeNone, false);
  auto* right = static_cast<CStraight*>(rect->GetObj(1));  // (40, 0) up to (40, 20)
  auto* top = static_cast<CStraight*>(rect->GetObj(2));    // (40, 20) back to (0, 20)
  const int steps = View().UndoList->GetCount();
  DragNode(40, 20, 50, 30);
  EXPECT_TRUE(At(right->GetEndPoint(), 50, 30));
  EXPECT_TRUE(At(top->GetStartPoint(), 50, 30)) << "the outline stays closed";
  EXPECT_TRUE(At(right->GetStartPoint(), 40, 0));
  EXPECT_TRUE(At(top->GetEndPoint(), 0, 20));
  EXPECT_EQ(editor->GetCurrMouseMoveCommand(), mmNone);
  EXPECT_EQ(editor->FNodePrim, nullptr);
  EXPECT_GT(View().UndoList->GetCount(), steps);
  editor->MakeUndo();
  EXPECT_TRUE(At(right->GetEndPoint(), 40, 20));
  EXPECT_TRUE(At(top->GetStartPoint(), 40, 20));
  EXPECT_EQ(View().UndoList->GetCount(), steps);
}

TEST_F(NodeEditing, AnUngroupedLineNeverDragsAnother) {
  CStraight* dragged = Line(0, 0, 20, 0);
  CStraight* other = Line(20, 0, 20, 20);
  editor->SelectObjects(dragged, zeNone, false);
  DragNode(20, 0, 30, 5);
  EXPECT_TRUE(At(dragged->GetEndPoint(), 30, 5));
  EXPECT_TRUE(At(other->GetStartPoint(), 20, 0));
}

TEST_F(NodeEditing, AStraightJoinedToAnArcFollowsTheArcsEnd) {
  CStraight* line = Line(20, 0, 50, 0);
  CArc* arc = View().AddArc(true, T2DPoint{0, 0}, 20, 0, kPi / 2);
  editor->SelectObjects(Group({line, arc}), zeNone, false);
  DragNode(20, 0, 25, 10);
  // The arc keeps its circle; its start turned towards the pointer, and the straight's start went
  // there, not to the pointer.
  const double a = std::atan2(10.0, 25.0);
  EXPECT_NEAR(arc->Radius, 20.0, 1e-12);
  EXPECT_NEAR(arc->StartAngle, a, 1e-9);
  EXPECT_TRUE(At(line->GetStartPoint(), 20 * std::cos(a), 20 * std::sin(a)));
  EXPECT_TRUE(At(line->GetEndPoint(), 50, 0));
}

TEST_F(NodeEditing, TwoJoinedArcsDoNotMove) {
  CArc* first = View().AddArc(true, T2DPoint{0, 0}, 20, 0, kPi / 2);
  CArc* second = View().AddArc(true, T2DPoint{20, 20}, 20, kPi, kPi / 2);  // starts at (0, 20)
  editor->SelectObjects(Group({first, second}), zeNone, false);
  const int steps = View().UndoList->GetCount();
  DragNode(0, 20, 10, 30);
  EXPECT_NEAR(first->DeltaAngle, kPi / 2, 1e-12);
  EXPECT_NEAR(second->StartAngle, kPi, 1e-12);
  EXPECT_EQ(View().UndoList->GetCount(), steps) << "nothing recorded";
}

TEST_F(NodeEditing, CtrlHoldsTheStartsXOrY) {
  CStraight* line = Line(0, 0, 30, 0);
  editor->SelectObjects(line, zeNone, false);
  DragNode(30, 0, 40, 3, ssCtrl);
  EXPECT_TRUE(At(line->GetEndPoint(), 40, 0));
  DragNode(40, 0, 43, 20, ssCtrl);
  EXPECT_TRUE(At(line->GetEndPoint(), 40, 20));
}

TEST_F(NodeEditing, ADraggedEndSnapsToNeitherItsOwnLineNorItsNeighbourButASplineMay) {
  editor->SetSnapOptions(kSnapToObjects);
  CStraight* line = Line(0, 0, 30, 0);
  CStraight* far = Line(60, 60, 90, 60);
  editor->SelectObjects(line, zeNone, false);
  // Past its own middle (15, 0): not pulled onto it.
  DragNode(30, 0, 17, 2);
  EXPECT_TRUE(At(line->GetEndPoint(), 17, 2));
  // Near another line's end: pulled onto it.
  DragNode(17, 2, 55, 57);
  EXPECT_TRUE(At(line->GetEndPoint(), 60, 60));
  (void)far;

  const T2DPoint points[4] = {{0, -40}, {20, -20}, {40, -20}, {60, -40}};
  CSpline* spline = View().AddSpline(true, points);
  editor->SelectObjects(spline, zeNone, false);
  DragNode(60, -40, 4, -37);
  EXPECT_TRUE(At(T2DPoint{spline->PositionX + spline->PX[3], spline->PositionY + spline->PY[3]}, 0, -40))
      << "onto its own start";
}

TEST_F(NodeEditing, ALineDraggedToNoLengthIsTakenBack) {
  CStraight* line = Line(0, 0, 30, 0);
  View().UndoRecordObjAdded(line, true);
  editor->SelectObjects(line, zeNone, false);
  DragNode(30, 0, 0, 0);
  EXPECT_TRUE(At(line->GetEndPoint(), 30, 0));
  EXPECT_EQ(View().UndoList->GetCount(), 2) << "the line's own addition stays";
  EXPECT_GT(View().RedoList->GetCount(), 0) << "the drag waits in the redo list";
}

TEST_F(NodeEditing, ADragThatRecordedNothingUndoesNothing) {
  // A line already shorter than 0.00001, pressed and released on its key point: the step before
  // is not the drag's and stays.
  CStraight* line = View().AddStraight(true, T2DPoint{0, 0}, T2DPoint{0.000005, 0});
  View().UndoRecordObjAdded(line, true);
  editor->SelectObjects(line, zeNone, false);
  Press(0, 0);
  ASSERT_EQ(editor->GetCurrMouseMoveCommand(), mmNodeMove);
  Release(0, 0);
  EXPECT_EQ(View().GetGraphObjCount(), 1);
  EXPECT_EQ(View().UndoList->GetCount(), 2);
  EXPECT_EQ(View().RedoList->GetCount(), 0);
}

// An arc of radius 1 seen at 25,000 pixels a millimetre, its end (0, -1) in the middle of the
// window, so that a pixel turns its end by 0.00004 radians.
class ArcClosing : public NodeEditing {
protected:
  static constexpr double k = 25000.0;
  void SetUp() override {
    NodeEditing::SetUp();
    editor->CheckMinMaxZoom = false;
    editor->SetZoom(k / (96.0 * 0.039370078740157482516));
    editor->SetDeltaX(0.0);
    editor->SetDeltaY(1.0);
    editor->DrawingViewChange();
  }
  static int PixelOfX(double x) { return static_cast<int>(std::lround(400 + x * k)); }
  static int PixelOfY(double y) { return static_cast<int>(std::lround(300 - (y + 1) * k)); }
};

TEST_F(ArcClosing, AnArcDraggedShutOrToNothingBecomesACircleThatOneUndoTurnsBack) {
  struct Case {
    const char* what;
    double endY;  // the pointer's last y, at x = 1
  } cases[] = {{"shut: one pixel short of its start", -0.00004}, {"to nothing: onto its start", 0.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    View().ClearAll();
    View().ClearUndo();
    CArc* arc = View().AddArc(true, T2DPoint{0, 0}, 1.0, 0.0, 1.5 * kPi);
    arc->DrawAttributes.Colour = 0x00123456;
    arc->SetHeight(1, 2.5);
    CStraight* other = Line(3, 3, 4, 4);
    CGroup* group = Group({arc, other});
    editor->SelectObjects(group, zeNone, false);
    std::vector<CDrawingPrim*> created;
    editor->OnObjectCreate = [&](C2DEditor*, CDrawingPrim* item) { created.push_back(item); };
    editor->MouseDown(mbLeft, ssLeft, PixelOfX(0), PixelOfY(-1));
    ASSERT_EQ(editor->GetCurrMouseMoveCommand(), mmNodeMove);
    editor->MouseMove(ssLeft, PixelOfX(0.5), PixelOfY(-0.9));
    editor->MouseMove(ssLeft, PixelOfX(1), PixelOfY(c.endY));
    editor->MouseUp(mbLeft, 0, PixelOfX(1), PixelOfY(c.endY));
    ASSERT_EQ(created.size(), 1u);
    auto* circle = dynamic_cast<CCircle*>(created[0]);
    ASSERT_NE(circle, nullptr);
    EXPECT_EQ(View().GetGraphObjCount(), 2) << "the arc is gone";
    EXPECT_NEAR(circle->Radius, 1.0, 1e-12);
    EXPECT_NEAR(circle->PositionX, 0.0, 1e-12);
    EXPECT_EQ(circle->DrawAttributes.Colour, 0x00123456u) << "the arc's settings";
    std::uint8_t mode = 0;
    double height = 0;
    circle->GetHeight(mode, height);
    EXPECT_EQ(height, 2.5);
    EXPECT_EQ(circle->GetGroup(), group) << "in the arc's group";
    editor->MakeUndo();
    ASSERT_EQ(View().GetGraphObjCount(), 2);
    CArc* back = nullptr;
    for (int i = 0; i < View().GetGraphObjCount(); ++i)
      if (auto* a = dynamic_cast<CArc*>(View().GetGraphObj(i))) back = a;
    ASSERT_NE(back, nullptr) << "one undo gives the arc back";
    EXPECT_NEAR(back->DeltaAngle, 1.5 * kPi, 1e-12) << "as it was before the drag";
    EXPECT_EQ(back->GetGroup(), group);
  }
}

}  // namespace
