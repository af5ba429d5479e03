// The kernel's routines that work on a view: crossings with every closed region of the view,
// end-point lookups, splines replaced by arcs in the view, turning the selection and moving a
// group clear of the drawing.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <typeinfo>
#include <vector>

#include "drawing/circular.h"
#include "drawing/drawing_classes.h"
#include "drawing/drawing_container.h"
#include "drawing/kernel/contour_geometry.h"
#include "drawing/kernel/line_region.h"
#include "drawing/kernel/placement.h"
#include "drawing/kernel/region_chain.h"
#include "drawing/kernel/spline_arcs.h"
#include "drawing/spline.h"
#include "drawing/straight.h"
#include "foundation/angles.h"
#include "support/view_fixture.h"

namespace {

class KernelView : public DrawingViewTest {
protected:
  CSpline* Spline(std::initializer_list<double> xy) {
    const double* v = xy.begin();
    const T2DPoint points[4] = {{v[0], v[1]}, {v[2], v[3]}, {v[4], v[5]}, {v[6], v[7]}};
    return view->AddSpline(true, points);
  }
  CGroup* Rectangle(double x0, double y0, double x1, double y1) {
    return Group({S(x0, y0, x1, y0), S(x1, y0, x1, y1), S(x1, y1, x0, y1), S(x0, y1, x0, y0)});
  }
};

TEST_F(KernelView, LineAgainstEveryClosedRegionOfTheView) {
  Rectangle(0, 0, 10, 10);
  Rectangle(20, 0, 30, 10);
  Group({S(40, 0, 50, 0), S(50, 0, 50, 10)});  // open: skipped
  CStraight* line = S(-5, 5, 60, 5);
  TIntersectionList records;
  EXPECT_EQ(IntersectLineWithViewRegions(line, records, false, false), 4);
  // Outside any view there is nothing to cross.
  CStraight loose(nullptr, -1);
  EXPECT_EQ(IntersectLineWithViewRegions(&loose, records, false, false), 0);
}

TEST_F(KernelView, FindLinesByEndPoint) {
  CStraight* a = S(0, 0, 10, 0);
  CStraight* b = S(10, 0, 10, 10);
  CStraight* c = S(10, 10, 0, 10);
  EXPECT_EQ(FindLineWithEndPointAt(a, 10, 0), b);
  EXPECT_EQ(FindLineWithEndPointAt(b, 10, 10), c);
  EXPECT_EQ(FindLineWithEndPointAt(a, 5, 0), nullptr);
  a->SetLineMachineTool(3);
  EXPECT_EQ(FindLineOfSameMachineWithEndPointAt(a, 10, 0), nullptr);
  b->SetLineMachineTool(3);
  EXPECT_EQ(FindLineOfSameMachineWithEndPointAt(a, 10, 0), b);
}

TEST_F(KernelView, SplinePiecesAreNewLinesOfTheView) {
  const double k = 0.5522847498 * 10;
  CSpline* quarter = Spline({10, 0, 10, k, k, 10, 0, 10});
  quarter->SetHeight(1, 2.5);
  const int before = view->GetGraphObjCount();
  TListT<CGraphic>* pieces = nullptr;
  ApproxSplineWithArcs(quarter, false, pieces, kPi / 6, kPi / 6);
  const std::unique_ptr<TListT<CGraphic>> own(pieces);
  ASSERT_EQ(pieces->GetCount(), 3);
  EXPECT_EQ(view->GetGraphObjCount(), before + 3);
  for (CGraphic* piece : *pieces) {
    EXPECT_EQ(typeid(*piece), typeid(CArc));
    EXPECT_EQ(piece->GetParent(), view.get());
    EXPECT_DOUBLE_EQ(piece->GetLineHeight(), 2.5);
  }
  // The pieces follow on from the spline's start to its end.
  EXPECT_NEAR(CGraphic::GetEndPoint(pieces->First(), 0).x, 10.0, 1e-9);
  EXPECT_NEAR(CGraphic::GetEndPoint(pieces->Last(), 1).x, 0.0, 1e-9);
  EXPECT_NEAR(CGraphic::GetEndPoint(pieces->Last(), 1).y, 10.0, 1e-9);

  // A spline on one line gives straights.
  TListT<CGraphic>* straights = nullptr;
  ApproxSplineWithArcs(Spline({0, 0, 1, 1, 2, 2, 3, 3}), false, straights, kPi / 6, kPi / 6);
  const std::unique_ptr<TListT<CGraphic>> ownStraights(straights);
  for (CGraphic* piece : *straights) EXPECT_EQ(typeid(*piece), typeid(CStraight));
}

TEST_F(KernelView, ViewSplinesAreAllApproximated) {
  Spline({0, 0, 0, 5, 5, 10, 10, 10});
  Spline({20, 0, 20, 5, 25, 10, 30, 10});
  S(0, 0, 30, 0);
  TListT<CGraphic>* pieces = nullptr;
  const int count = ApproximateViewSplines(view.get(), pieces);
  const std::unique_ptr<TListT<CGraphic>> own(pieces);
  EXPECT_GT(pieces->GetCount(), 2);
  EXPECT_EQ(count, view->GetGraphObjCount());
  EXPECT_EQ(count, 3 + pieces->GetCount());
}

TEST_F(KernelView, GroupSplinesAreReplacedInPlace) {
  // A closed region: a spline arching over a straight.
  CGroup* region = Group({S(0, 0, 20, 0), Spline({20, 0, 20, 15, 0, 15, 0, 0})});
  ASSERT_TRUE(IsRegionClosed(region));
  ApproximateGroupSplines(region, false);
  EXPECT_EQ(CountOf(typeid(CSpline)), 0);
  EXPECT_GT(region->GetItemsCount(), 2);
  for (int i = 0; i < region->GetItemsCount(); ++i) EXPECT_NE(typeid(*region->GetItem(i)), typeid(CSpline));
  EXPECT_TRUE(IsRegionClosed(region));
}

TEST_F(KernelView, GroupSplinePiecesCrossNoOtherMember) {
  // A straight just under the spline's curve (0.04 below it at its ends): no piece may cross it.
  CGroup* region = Group({S(0, 0, 20, 0), Spline({20, 0, 20, 15, 0, 15, 0, 0}), S(5, 9.85, 15, 9.85)});
  ApproximateGroupSplines(region, false);
  CStraight* chord = nullptr;
  for (int i = 0; i < region->GetItemsCount(); ++i) {
    auto* s = dynamic_cast<CStraight*>(region->GetItem(i));
    if (s != nullptr && s->PositionY == 9.85) chord = s;
  }
  ASSERT_NE(chord, nullptr);
  int pieces = 0;
  for (int i = 0; i < region->GetItemsCount(); ++i) {
    auto* line = dynamic_cast<CGraphic*>(region->GetItem(i));
    if (line == chord || typeid(*line) != typeid(CArc)) continue;
    ++pieces;
    EXPECT_FALSE(CDrawingContainer::LinesCrossInside(line, chord));
  }
  EXPECT_GT(pieces, 2);
}

TEST_F(KernelView, RotateTheSelection) {
  CGroup* rectangle = Rectangle(0, 0, 20, 10);
  view->UndoEnabled = true;
  view->SelectItem(rectangle);
  CGroup* selection = view->ftmpGroup.get();
  const int undoBefore = view->UndoList->GetCount();
  EXPECT_TRUE(RotateSelectionGroup(selection, kPi / 2));
  double minX = 0, minY = 0, maxX = 0, maxY = 0;
  rectangle->GetBounds(minX, minY, maxX, maxY);
  EXPECT_NEAR(maxX - minX, 10.0, 1e-9);
  EXPECT_NEAR(maxY - minY, 20.0, 1e-9);
  EXPECT_NEAR((minX + maxX) / 2, 10.0, 1e-9);
  EXPECT_GT(view->UndoList->GetCount(), undoBefore);
  // Any other group is left as it is.
  EXPECT_TRUE(RotateSelectionGroup(rectangle, kPi / 2));
  rectangle->GetBounds(minX, minY, maxX, maxY);
  EXPECT_NEAR(maxX - minX, 10.0, 1e-9);
}

TEST_F(KernelView, MoveGroupBesideOthers) {
  Rectangle(0, 0, 30, 10);
  CGroup* other = Rectangle(100, 0, 110, 10);
  CGroup* added = Rectangle(20, 5, 40, 15);  // crosses the first
  view->SelectItem(other);
  MoveGroupBesideOthers(added);
  double minX = 0, minY = 0, maxX = 0, maxY = 0;
  added->GetBounds(minX, minY, maxX, maxY);
  EXPECT_NEAR(minX, 115.0, 1e-9);  // 5 beyond the rightmost other primitive
  EXPECT_NEAR(minY, 5.0, 1e-9);
  // The selection is as it was.
  EXPECT_TRUE(view->ftmpGroup->ContainsGraphic(other->GetObj(0)));
  EXPECT_FALSE(view->ftmpGroup->ContainsGraphic(added->GetObj(0)));
  // A group that crosses nothing stays.
  MoveGroupBesideOthers(added);
  added->GetBounds(minX, minY, maxX, maxY);
  EXPECT_NEAR(minX, 115.0, 1e-9);
}

TEST_F(KernelView, StepGroupUntilFree) {
  Rectangle(0, 0, 30, 10);
  CGroup* added = Rectangle(20, 5, 40, 15);
  double minX = 0, minY = 0, maxX = 0, maxY = 0;
  // A step that cannot free it is refused.
  EXPECT_FALSE(StepGroupUntilFree(added, 0.0));
  EXPECT_FALSE(StepGroupUntilFree(added, -1.0));
  added->GetBounds(minX, minY, maxX, maxY);
  EXPECT_NEAR(minX, 20.0, 1e-9);
  EXPECT_TRUE(StepGroupUntilFree(added, 4.0));
  added->GetBounds(minX, minY, maxX, maxY);
  EXPECT_NEAR(minX, 32.0, 1e-9);  // 24 and 28 still touch or cross, 32 is clear
  // Free already: no move.
  EXPECT_TRUE(StepGroupUntilFree(added, 4.0));
  added->GetBounds(minX, minY, maxX, maxY);
  EXPECT_NEAR(minX, 32.0, 1e-9);
}

}  // namespace
