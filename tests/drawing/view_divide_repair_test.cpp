// Dividing a primitive into equal parts, repairing scaled sub-groups, merging continued lines,
// and the member queries and texts of groups.
#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "drawing/circular.h"
#include "drawing/drawing_classes.h"
#include "drawing/drawing_container.h"
#include "drawing/group.h"
#include "drawing/spline.h"
#include "drawing/straight.h"
#include "foundation/unit_text.h"

namespace {

// Exercises edits that replace or mend geometry already in a view, and the group queries that walk
// from member to member by their end points. The fixture gives each test its own view with undo
// enabled, and its helpers build straights and groups directly in that view. Expected values come
// from small hand-computed shapes, mostly compared with a tolerance. The last test leaves the
// fixture and runs the merge through a design holding several views.
constexpr double kPiValue = std::numbers::pi;

class ViewDivideRepair : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterDrawingClasses();
    view.UndoEnabled = true;
  }
  CStraight* Line(double x0, double y0, double x1, double y1) {
    return view.AddStraight(true, T2DPoint{x0, y0}, T2DPoint{x1, y1});
  }
  CGroup* Group(std::initializer_list<CGraphic*> items) {
    std::vector<CGraphic*> v(items);
    return view.NewGroupFromItems(v.data(), static_cast<int>(v.size()));
  }
  // End 0 is the start of the primitive and end 1 its finish.
  static T2DPoint End(CGraphic* line, int end) { return CGraphic::GetEndPoint(line, end); }
  CDrawingContainer view{nullptr};
};

// Adds nothing to CStraight except a different dynamic type, which is enough for the division to
// refuse it.
class SubStraight : public CStraight {
public:
  using CStraight::CStraight;
};

}  // namespace

TEST_F(ViewDivideRepair, DividingAStraightIntoThirdsReplacesItInOneUndoStep) {
  CStraight* s = Line(0, 0, 9, 3);
  s->SetLineMachineTool(3);
  view.UndoRecordObjAdded(s, true);
  // Taken before the division, which removes the straight from the view; later lookups go by this
  // ident and not through s.
  const std::int32_t id = s->GetIdent();
  auto pieces = view.DivideIntoEqualParts(s, 3, false, true, true);
  ASSERT_TRUE(pieces);
  ASSERT_EQ(pieces->GetCount(), 3);
  // The pieces now belong to the view, so the list must not own them as well.
  EXPECT_FALSE(pieces->OwnsItems);
  // The line rises 1 for every 3 along x, so y is x / 3 at each cut: the middle piece runs from
  // (3, 1) to (6, 2).
  const double xs[] = {0, 3, 6, 9};
  for (int k = 0; k < 3; ++k) {
    CGraphic* piece = pieces->GetItem(k);
    EXPECT_NEAR(End(piece, 0).x, xs[k], 1e-9);
    EXPECT_NEAR(End(piece, 1).x, xs[k + 1], 1e-9);
    EXPECT_NEAR(End(piece, 1).y, xs[k + 1] / 3, 1e-9);
    EXPECT_EQ(piece->GetLineMachineTool(), 3);
    EXPECT_EQ(piece->GetParent(), &view);
  }
  EXPECT_EQ(view.FindObjByIdent(id), nullptr);
  EXPECT_EQ(view.GetGraphObjCount(), 3);
  view.Undo();  // pieces and deletion are one step
  EXPECT_EQ(view.GetGraphObjCount(), 1);
  EXPECT_NE(view.FindObjByIdent(id), nullptr);
}

TEST_F(ViewDivideRepair, CircleArcAndSplineAreCutAtEqualAnglesAndParameters) {
  CCircle* circle = view.AddCircle(true, T2DPoint{5, 5}, 2.0);
  auto quarters = view.DivideIntoEqualParts(circle, 4, true, false, false);
  ASSERT_TRUE(quarters);
  ASSERT_EQ(quarters->GetCount(), 4);
  // With these flags the pieces are not put into the view, so the list owns them and frees them.
  EXPECT_TRUE(quarters->OwnsItems);
  for (int k = 0; k < 4; ++k) {
    auto* arc = dynamic_cast<CArc*>(quarters->GetItem(k));
    ASSERT_NE(arc, nullptr);
    EXPECT_NEAR(arc->StartAngle, k * kPiValue / 2, 1e-9);
    EXPECT_NEAR(arc->DeltaAngle, kPiValue / 2, 1e-9);
  }
  EXPECT_EQ(view.GetGraphObjCount(), 1);  // kept, and the loose pieces joined nothing

  // Starts at 270 degrees and sweeps 180, so the halfway cut falls at 270 + 90 = 360 degrees, the
  // point (1, 0).
  CArc* arc = view.AddArc(true, T2DPoint{0, 0}, 1.0, 1.5 * kPiValue, kPiValue);
  auto halves = view.DivideIntoEqualParts(arc, 2, true, false, false);
  ASSERT_TRUE(halves);
  ASSERT_EQ(halves->GetCount(), 2);
  // The cut lies at angle 0, where the arc passes through the x axis.
  EXPECT_NEAR(End(halves->GetItem(0), 1).x, 1.0, 1e-9);
  EXPECT_NEAR(End(halves->GetItem(0), 1).y, 0.0, 1e-9);

  // At parameter 1/2 the four points weigh 1/8, 3/8, 3/8 and 1/8, so x = 9/8 + 3/8 = 1.5 and y =
  // 9/8 + 9/8 = 2.25.
  const T2DPoint points[4] = {{0, 0}, {0, 3}, {3, 3}, {3, 0}};
  CSpline* spline = view.AddSpline(true, points);
  auto splinePieces = view.DivideIntoEqualParts(spline, 2, true, false, false);
  ASSERT_TRUE(splinePieces);
  ASSERT_EQ(splinePieces->GetCount(), 2);
  EXPECT_NEAR(End(splinePieces->GetItem(0), 1).x, 1.5, 1e-9);  // B(1/2)
  EXPECT_NEAR(End(splinePieces->GetItem(0), 1).y, 2.25, 1e-9);
}

TEST_F(ViewDivideRepair, RefusedDivisionsLeaveTheSource) {
  CStraight* s = Line(0, 0, 10, 0);
  EXPECT_FALSE(view.DivideIntoEqualParts(s, 1, false, true, true));
  EXPECT_FALSE(view.DivideIntoEqualParts(nullptr, 3, false, true, true));
  // Lives on the stack and is never added to the view, so the final count of 2 covers only s and
  // dot.
  SubStraight sub(&view, -1);
  sub.SetEndPoint(10, 0);
  EXPECT_FALSE(view.DivideIntoEqualParts(&sub, 3, false, false, false));
  // A straight too short to be cut makes no piece and is not deleted.
  CStraight* dot = Line(0, 0, 0.00001, 0);
  EXPECT_FALSE(view.DivideIntoEqualParts(dot, 2, false, false, true));
  EXPECT_EQ(view.FindObjByIdent(dot->GetIdent()), dot);
  EXPECT_EQ(view.GetGraphObjCount(), 2);
}

TEST_F(ViewDivideRepair, RepairingRememberedSubGroupsClosesTheirGaps) {
  // A square whose last side stops 0.3 short, inside a wrapper group.
  CGroup* square = Group({Line(0, 0, 10, 0), Line(10, 0, 10, 10), Line(10, 10, 0, 10), Line(0, 10, 0, 0.3)});
  CGroup* closed = Group({Line(20, 0, 30, 0), Line(30, 0, 30, 10), Line(30, 10, 20, 0)});
  CGroup* outer = view.NewGroup(true);
  view.AddGroupObj(outer);
  outer->InsertGroup(square);
  outer->InsertGroup(closed);
  // Keeps the idents of the two inner groups, not pointers, which is why a group that has since
  // gone can be skipped.
  view.RememberSubGroups(outer);
  ASSERT_EQ(view.SubGroupIdents.size(), 2u);
  double x = 0, y = 0;
  ASSERT_FALSE(square->IsClosed(x, y));

  view.RepairRememberedSubGroups();
  EXPECT_TRUE(square->IsClosed(x, y));
  EXPECT_TRUE(closed->IsClosed(x, y));
  EXPECT_TRUE(view.SubGroupIdents.empty());
  // A remembered group that is gone is passed over.
  view.SubGroupIdents = {outer->GetIdent() + 1000};
  view.RepairRememberedSubGroups();
  EXPECT_TRUE(view.SubGroupIdents.empty());
}

TEST_F(ViewDivideRepair, MergingContinuedLinesJoinsCollinearStraightsOfGroups) {
  // Two straights continuing each other in a closed triangle; the auxiliary group is left.
  CGroup* triangle = Group({Line(0, 0, 5, 0), Line(5, 0, 10, 0), Line(10, 0, 0, 10), Line(0, 10, 0, 0)});
  CGroup* aux = Group({Line(20, 0, 25, 0), Line(25, 0, 30, 0), Line(30, 0, 20, 10), Line(20, 10, 20, 0)});
  // Same shape as the triangle, shifted by 20, so the auxiliary mark alone explains why it keeps
  // four members.
  aux->SetAuxiliary(true);
  view.MergeContinuedLines(false);
  EXPECT_EQ(triangle->GetItemsCount(), 3);
  EXPECT_EQ(aux->GetItemsCount(), 4);
}

TEST_F(ViewDivideRepair, GroupMemberQueriesFollowEnds) {
  CStraight* a = Line(0, 0, 10, 0);
  CStraight* b = Line(10, 0, 10, 10);
  CStraight* c = Line(0, 5, 10, 10);  // drawn towards the shared point
  CGroup* open = Group({a, b, c});
  EXPECT_EQ(open->IndexOfItem(b), 1);
  EXPECT_EQ(open->IndexOfItem(open), -1);
  // The first argument picks the end that must lie at the point: a finishes at (10, 0) and b
  // starts there, so 0 finds b and 1 finds a, even 0.00005 off. With -1 either end would do, but
  // (5, 0) is only the middle of a.
  EXPECT_EQ(open->FindMemberAtPoint(0, T2DPoint{10, 0}), b);
  EXPECT_EQ(open->FindMemberAtPoint(1, T2DPoint{10.00005, 0}), a);
  EXPECT_EQ(open->FindMemberAtPoint(-1, T2DPoint{5, 0}), nullptr);
  // Asked against the direction in which b was drawn; the order of the two points does not matter.
  EXPECT_TRUE(open->HasMemberBetween(T2DPoint{10, 10}, T2DPoint{10, 0}));
  // a and b together link these points, but no single member spans them.
  EXPECT_FALSE(open->HasMemberBetween(T2DPoint{0, 0}, T2DPoint{10, 10}));

  T2DPoint end{};
  // Leaves a at (10, 0), follows b to (10, 10), then passes c backwards and stops at its free
  // start, (0, 5).
  ASSERT_TRUE(open->FollowChainToEnd(a, T2DPoint{10, 0}, end));
  EXPECT_NEAR(end.x, 0, 1e-12);
  EXPECT_NEAR(end.y, 5, 1e-12);
  // A closed chain has no end.
  CGroup* closed = Group({Line(20, 0, 30, 0), Line(30, 0, 30, 10), Line(30, 10, 20, 0)});
  EXPECT_FALSE(closed->FollowChainToEnd(dynamic_cast<CGraphic*>(closed->GetItem(0)), T2DPoint{30, 0}, end));
}

TEST_F(ViewDivideRepair, FollowingAChainIntoALoopThatMissesTheStartStops) {
  // A straight leading into two arcs that share both ends: the walk would circle them.
  CStraight* lead = Line(-5, 0, 0, 0);
  // Runs from (2, 0) over the top to (0, 0), and the lower arc returns from there to (2, 0). The
  // walk never meets lead again, so a check for coming back to the start alone would not end it.
  CArc* upper = view.AddArc(true, T2DPoint{1, 0}, 1.0, 0.0, kPiValue);
  CArc* lower = view.AddArc(true, T2DPoint{1, 0}, 1.0, kPiValue, kPiValue);
  CGroup* g = Group({lead, upper, lower});
  T2DPoint end{};
  EXPECT_FALSE(g->FollowChainToEnd(lead, T2DPoint{0, 0}, end));
}

TEST_F(ViewDivideRepair, ContourVerticesAndRectangleDescription) {
  CGroup* rect = view.AddRectangle(true, false, T2DPoint{0, 0}, T2DPoint{4, 2});
  EXPECT_EQ(rect->GetDescription(),
            "Rect " + FormatLengthInDisplayUnitsDefault(4.0) + " x " + FormatLengthInDisplayUnitsDefault(2.0));
  const std::vector<T2DPoint> v = rect->GetContourVertices();
  ASSERT_EQ(v.size(), 4u);
  // Each vertex is a corner, every corner once.
  int seen = 0;
  for (const T2DPoint& p : v) {
    EXPECT_TRUE((p.x == 0 || p.x == 4) && (p.y == 0 || p.y == 2));
    // Each corner sets its own bit, numbered 2 for x = 4 plus 1 for y = 2: (4, 0) gives bit 2,
    // value 4. Four vertices that add up to 15 therefore name four different corners.
    seen |= 1 << ((p.x == 4) * 2 + (p.y == 2));
  }
  EXPECT_EQ(seen, 15);

  CGroup* triangle = Group({Line(10, 0, 20, 0), Line(20, 0, 10, 10), Line(10, 10, 10, 0)});
  // Only a rectangle is described by its size; another closed group just gets its member count.
  EXPECT_EQ(triangle->GetDescription(), "Group of 3 prims");
  EXPECT_EQ(triangle->GetContourVertices().size(), 3u);
  CGroup* open = Group({Line(30, 0, 40, 0), Line(40, 0, 40, 10)});
  // Without a closed contour the list is empty, not partly filled.
  EXPECT_TRUE(open->GetContourVertices().empty());
}

#include "drawing/collection.h"

// The design merges continued lines in every view.
TEST(DesignMergeContinuedLines, EveryViewIsMerged) {
  RegisterDrawingClasses();
  CMachineCollectionDrawingContainer design;
  for (int v = 0; v < 6; ++v) {
    CDrawingContainer* view = design.AddContainer();
    std::vector<CGraphic*> lines = {
        view->AddStraight(true, T2DPoint{0, 0}, T2DPoint{5, 0}), view->AddStraight(true, T2DPoint{5, 0}, T2DPoint{10, 0}),
        view->AddStraight(true, T2DPoint{10, 0}, T2DPoint{0, 10}), view->AddStraight(true, T2DPoint{0, 10}, T2DPoint{0, 0})};
    // The view's first group, hence index 0 in the check below, where the two straights along the
    // x axis must have become one, leaving 3 of 4 members.
    view->NewGroupFromItems(lines.data(), static_cast<int>(lines.size()));
  }
  ASSERT_EQ(design.GetCount(), 6);
  design.MergeContinuedLines(false);
  for (int v = 0; v < design.GetCount(); ++v)
    EXPECT_EQ(design.GetContainer(v)->GetGroupObj(0)->GetItemsCount(), 3) << v;
}
