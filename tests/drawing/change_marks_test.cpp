// A group's outline is kept until its geometry changes; a group skips asking its lines while
// nothing that could change their answer has been written since they last answered. Every edit
// made after a query is seen by the next one, whichever way it was made.
#include <cmath>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "drawing/circular.h"
#include "drawing/drawing_classes.h"
#include "drawing/drawing_container.h"
#include "drawing/group.h"
#include "drawing/spline.h"
#include "drawing/straight.h"
#include "foundation/streams.h"
#include "geometry/polygon.h"

namespace {

constexpr double kPi = 3.141592653589793;

// A 20 x 10 rectangle whose right side is a half circle (an arc), and a separate group with a
// spline, both in a view that records undo.
struct Fixture {
  Fixture() {
    RegisterDrawingClasses();
    view.UndoEnabled = true;
    bottom = view.AddStraight(true, T2DPoint{0, 0}, T2DPoint{20, 0});
    arc = view.AddArc(true, T2DPoint{20, 5}, 5, 3 * kPi / 2, kPi);
    top = view.AddStraight(true, T2DPoint{20, 10}, T2DPoint{0, 10});
    left = view.AddStraight(true, T2DPoint{0, 10}, T2DPoint{0, 0});
    CGraphic* lines[] = {bottom, arc, top, left};
    outline = view.NewGroupFromItems(lines, 4);
    for (CGraphic* line : lines) view.UndoRecordObjAdded(line, false);
  }

  CDrawingContainer view{nullptr};
  CStraight *bottom = nullptr, *top = nullptr, *left = nullptr;
  CArc* arc = nullptr;
  CGroup* outline = nullptr;
};

// The outline's points, to compare one build with another.
std::vector<std::pair<float, float>> PointsOf(const CPolygon* polygon) {
  std::vector<std::pair<float, float>> points;
  for (int k = 0; k < polygon->PointCount; ++k)
    points.emplace_back(polygon->Points[static_cast<std::size_t>(k)].x, polygon->Points[static_cast<std::size_t>(k)].y);
  return points;
}

}  // namespace

// Asked twice with nothing changed between, the group keeps its outline (and says so without
// asking its lines again); asked after any edit, it sees the edit.
TEST(GroupChangeMarks, AnEditAfterAQueryIsSeen) {
  struct Case {
    const char* name;
    std::function<void(Fixture&)> edit;
  } cases[] = {
      {"a line moved by its position",
       [](Fixture& f) {
         f.left->PositionX -= 5;
         f.top->DeltaX -= 5;
         f.bottom->PositionX = -5;
         f.bottom->DeltaX = 25;
       }},
      {"an end dragged", [](Fixture& f) { f.top->SetKeyPoint(2, 0, -3, 10); }},
      {"the arc's radius", [](Fixture& f) { f.arc->Radius = 7; }},
      {"the arc's sweep", [](Fixture& f) { f.arc->SetDeltaAngle(kPi / 2); }},
      {"the arc's start", [](Fixture& f) { f.arc->SetStartAngle(0); }},
      {"the whole group moved", [](Fixture& f) { f.outline->Move(3, 4); }},
      {"the whole group scaled", [](Fixture& f) { f.outline->Scale(0, 0, 0, 2.0); }},
      {"a modification undone",
       [](Fixture& f) {
         f.view.UndoBeginModify(nullptr, f.left);
         f.left->DeltaY = -20;  // the query below runs on this
         f.view.UndoEndModify(true, true);
         f.outline->GetPolygon();
         f.view.Undo();
       }},
      {"an undone modification redone",
       [](Fixture& f) {
         f.view.UndoBeginModify(nullptr, f.left);
         f.left->DeltaY = -20;
         f.view.UndoEndModify(true, true);
         f.view.Undo();
         f.outline->GetPolygon();
         f.view.Redo();
       }},
      {"a line read back from a stream",
       [](Fixture& f) {
         TMemoryStream stream;
         f.left->SaveToStream(&stream);
         f.left->DeltaY = -20;
         f.outline->GetPolygon();
         stream.SetPosition(0);
         f.left->LoadFromStream(&stream);
       }},
      {"a line deleted", [](Fixture& f) { f.view.DeleteItem(f.left); }},
      // The member count stays: only the joining line can tell the group that it changed.
      {"a line swapped for a new one",
       [](Fixture& f) {
         f.outline->RemoveObj(f.left, false);
         f.outline->InsertObj(f.view.AddStraight(true, T2DPoint{0, 10}, T2DPoint{-4, 0}));
       }},
      {"a line swapped for one moved while it stood apart",
       [](Fixture& f) {
         CStraight* apart = f.view.AddStraight(true, T2DPoint{0, 10}, T2DPoint{0, 0});
         apart->StoreGeometry();
         apart->PositionX = -6;
         apart->DeltaX = 6;
         // The group answers before the line joins: nothing of its own has changed.
         EXPECT_FALSE(f.outline->IsGeometryChanged());
         f.outline->RemoveObj(f.left, false);
         f.outline->InsertObj(apart);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    const CPolygon* first = f.outline->GetPolygon();
    ASSERT_NEAR(std::fabs(first->Area), 200 + 12.5 * kPi, 0.5);
    EXPECT_FALSE(f.outline->IsGeometryChanged());
    EXPECT_FALSE(f.outline->IsGeometryChanged());  // the second time from the stamp
    EXPECT_EQ(f.outline->GetPolygon(), first);
    EXPECT_FALSE(f.outline->PolygonStale);

    c.edit(f);
    const std::vector<std::pair<float, float>> seen = PointsOf(f.outline->GetPolygon());
    f.outline->MarkChanged();  // a build from scratch to compare with
    EXPECT_EQ(seen, PointsOf(f.outline->GetPolygon()));
  }
}

// The group's own mark marks each of its lines as the line's own mark would: each edited line's
// geometry taken as it now stands (it answers "unchanged" afterwards) and its outlines to be
// built again, straights and arcs alike.
TEST(GroupChangeMarks, TheGroupsMarkMarksEachOfItsLines) {
  struct Case {
    const char* name;
    std::function<CGraphic*(Fixture&)> line;
    std::function<void(Fixture&)> edit;
  } cases[] = {
      {"a straight moved", [](Fixture& f) { return f.left; }, [](Fixture& f) { f.left->PositionX -= 5; }},
      {"an arc widened", [](Fixture& f) { return f.arc; }, [](Fixture& f) { f.arc->Radius = 7; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    CGraphic* line = c.line(f);
    line->GetPolygon();
    line->GetCoarsePolygon();
    c.edit(f);
    ASSERT_FALSE(line->PolygonStale);
    ASSERT_TRUE(line->IsGeometryChanged());
    f.outline->MarkChanged();
    EXPECT_FALSE(line->IsGeometryChanged());
    EXPECT_TRUE(line->PolygonStale);
    EXPECT_TRUE(line->CoarsePolygonStale);
  }
}

// A group holding a line whose change test the stamp does not cover (a spline's points) asks it
// every time; a nested group's line is seen through the outer group.
TEST(GroupChangeMarks, SplinesAndNestedGroupsAreAskedThrough) {
  RegisterDrawingClasses();
  CDrawingContainer view{nullptr};
  const T2DPoint points[4] = {{0, 0}, {5, 10}, {15, 10}, {20, 0}};
  CSpline* spline = view.AddSpline(true, points);
  CStraight* base = view.AddStraight(true, T2DPoint{20, 0}, T2DPoint{0, 0});
  CGraphic* lines[] = {spline, base};
  CGroup* inner = view.NewGroupFromItems(lines, 2);
  CStraight* apart = view.AddStraight(true, T2DPoint{50, 0}, T2DPoint{60, 0});
  CGraphic* more[] = {apart};
  CGroup* outer = view.NewGroupFromItems(more, 1);
  ASSERT_TRUE(outer->InsertGroup(inner));
  outer->GetPolygon();
  EXPECT_FALSE(outer->IsGeometryChanged());

  spline->PX[1] = 0;  // written straight into the spline's points
  spline->PY[1] = 30;
  EXPECT_TRUE(outer->IsGeometryChanged());
  EXPECT_TRUE(inner->IsGeometryChanged());
  outer->GetPolygon();
  EXPECT_FALSE(outer->IsGeometryChanged());

  base->PositionY = -2;
  EXPECT_TRUE(outer->IsGeometryChanged());
}
