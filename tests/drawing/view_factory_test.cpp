// The view's item factory: idents and lists, arcs through points, splines, rectangles, and
// inserting a selection record with or without a wrapping group.
#include <cmath>
#include <memory>

#include <gtest/gtest.h>

#include "drawing/circular.h"
#include "drawing/drawing_classes.h"
#include "drawing/drawing_container.h"
#include "drawing/spline.h"
#include "drawing/straight.h"

namespace {

// Calls the container's Add and Insert functions and checks the idents, list counts and geometry
// that come back. Each test gets a new container, with the drawing classes registered before its
// body runs. Items made with the add flag false belong to the test, which holds them in a
// unique_ptr; the others stay with the view. The record tests write one line into a memory stream,
// rewind it and hand it back to the view, whole or cut short.
constexpr double kDeg = M_PI / 180.0;

class ViewFactory : public ::testing::Test {
protected:
  void SetUp() override { RegisterDrawingClasses(); }
  CDrawingContainer view{nullptr};
};

}  // namespace

TEST_F(ViewFactory, AddFlagDecidesIdentAndList) {
  // Idents are compared with the counter read here, so the test does not depend on where numbering
  // starts.
  const std::int32_t next = view.NextObjIdent;
  std::unique_ptr<CStraight> loose(view.AddStraight(false, T2DPoint{0, 0}, T2DPoint{3, 4}));
  EXPECT_EQ(loose->GetIdent(), -1);
  EXPECT_EQ(view.GetGraphObjCount(), 0);
  EXPECT_EQ(view.NextObjIdent, next);
  EXPECT_EQ(loose->DeltaX, 3.0);
  EXPECT_EQ(loose->DeltaY, 4.0);

  // An arc takes an ident even when it is not listed.
  std::unique_ptr<CArc> arc(view.AddArc(false, T2DPoint{0, 0}, 2.0, 0.0, M_PI));
  EXPECT_EQ(arc->GetIdent(), next);
  EXPECT_EQ(view.NextObjIdent, next + 1);
  EXPECT_EQ(view.GetGraphObjCount(), 0);

  // The circle is first in the list but second in numbering: the unlisted arc already used up
  // next.
  CCircle* circle = view.AddCircle(true, T2DPoint{1, 1}, 3.0);
  EXPECT_EQ(circle->GetIdent(), next + 1);
  EXPECT_EQ(view.GetGraphObj(0), circle);
}

TEST_F(ViewFactory, ArcsThroughPointsRunCounterClockwiseFromTheStartPoint) {
  struct Case {
    double startDeg, endDeg, wantStart, wantSweep;
  };
  // The wanted start is brought into 0 to 360 degrees, so -90 becomes 270. The sweep is end minus
  // start, plus 360 when negative: 10 - 350 = -340 gives 20.
  const Case cases[] = {
      {350, 10, 350, 20},  // across angle 0
      {10, 350, 10, 340},
      {90, 90, 90, 0},     // equal angles: no sweep, never a full circle
      {-90, 180, 270, 270},
      {180, 0, 180, 180},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.startDeg << " -> " << c.endDeg);
    const T2DPoint centre{5, -2};
    // Both points lie 3 from the centre while the call passes 7, so a radius measured from them
    // would fail. The call takes the end point ahead of the start point.
    const T2DPoint start{centre.x + 3 * std::cos(c.startDeg * kDeg), centre.y + 3 * std::sin(c.startDeg * kDeg)};
    const T2DPoint end{centre.x + 3 * std::cos(c.endDeg * kDeg), centre.y + 3 * std::sin(c.endDeg * kDeg)};
    // The radius is the caller's, not the points'.
    std::unique_ptr<CArc> arc(view.AddArcByPoints(false, centre, 7.0, end, start));
    EXPECT_NEAR(arc->GetStartAngle(), c.wantStart * kDeg, 1e-9);
    EXPECT_NEAR(arc->GetDeltaAngle(), c.wantSweep * kDeg, 1e-9);
    EXPECT_DOUBLE_EQ(arc->Radius, 7.0);
  }
}

TEST_F(ViewFactory, SplinePointsAreStoredFromTheFirstPoint) {
  const T2DPoint points[4] = {{2, 3}, {4, 7}, {8, 7}, {10, 3}};
  CSpline* s = view.AddSpline(true, points);
  EXPECT_EQ(s->PositionX, 2.0);
  EXPECT_EQ(s->PositionY, 3.0);
  // PX and PY hold offsets from the first point, and GetControlCoord gives the absolute value
  // back, with 0 for x and 1 for y. Point 1, (4, 7), is stored as (2, 4).
  for (int k = 0; k < 4; ++k) {
    EXPECT_DOUBLE_EQ(s->PX[k], points[k].x - 2.0) << k;
    EXPECT_DOUBLE_EQ(s->PY[k], points[k].y - 3.0) << k;
    EXPECT_DOUBLE_EQ(s->GetControlCoord(k, 0), points[k].x) << k;
    EXPECT_DOUBLE_EQ(s->GetControlCoord(k, 1), points[k].y) << k;
  }
}

TEST_F(ViewFactory, RotatedRectangleStandsAboutItsCentre) {
  CGroup* r = view.AddRotatedRectangle(true, false, 4.0, 2.0, T2DPoint{10, 10}, M_PI / 2);
  ASSERT_EQ(r->GetItemsCount(), 4);
  EXPECT_EQ(view.GetGraphObjCount(), 4);
  EXPECT_EQ(view.GetGroupObjCount(), 1);
  // Turned a quarter about (10, 10): 2 wide and 4 high.
  double xmin = 1e9, xmax = -1e9, ymin = 1e9, ymax = -1e9;
  // Both ends of each side enter the box, so the result does not depend on the direction in which
  // a side was drawn.
  for (int i = 0; i < 4; ++i) {
    auto* s = dynamic_cast<CStraight*>(r->GetObj(i));
    ASSERT_NE(s, nullptr);
    for (const T2DPoint& p : {T2DPoint{s->PositionX, s->PositionY}, s->GetEndPoint()}) {
      xmin = std::min(xmin, p.x);
      xmax = std::max(xmax, p.x);
      ymin = std::min(ymin, p.y);
      ymax = std::max(ymax, p.y);
    }
  }
  // The half sizes 2 and 1 change places in the turn: x runs over 10 ± 1 and y over 10 ± 2.
  EXPECT_NEAR(xmin, 9.0, 1e-9);
  EXPECT_NEAR(xmax, 11.0, 1e-9);
  EXPECT_NEAR(ymin, 8.0, 1e-9);
  EXPECT_NEAR(ymax, 12.0, 1e-9);
}

TEST_F(ViewFactory, InsertingOnePrimitiveOrForcingAGroup) {
  CStraight* a = view.AddStraight(true, T2DPoint{0, 0}, T2DPoint{1, 0});
  TMemoryStream one;
  a->WriteItems(&one, false);

  one.SetPosition(0);
  CDrawingPrim* single = view.InsertObjectsFromStream(&one);
  ASSERT_NE(dynamic_cast<CStraight*>(single), nullptr);
  EXPECT_NE(single, a);
  EXPECT_EQ(view.GetGroupObjCount(), 0);

  // The first insertion read the stream to its end, so it is rewound to use the same record again.
  one.SetPosition(0);
  auto* wrapper = dynamic_cast<CGroup*>(view.InsertObjectsFromStream(&one, true, true));
  ASSERT_NE(wrapper, nullptr);
  EXPECT_EQ(wrapper->GetItemsCount(), 1);
  EXPECT_EQ(view.GetGroupObjCount(), 1);
  // The original line, the single copy and the copy inside the wrapper.
  EXPECT_EQ(view.GetGraphObjCount(), 3);
  EXPECT_EQ(wrapper->GetObj(0)->GetGroup(), wrapper);
}

TEST_F(ViewFactory, ADamagedRecordIsRefused) {
  CStraight* a = view.AddStraight(true, T2DPoint{0, 0}, T2DPoint{1, 0});
  TMemoryStream record;
  a->WriteItems(&record, false);
  // Cut short anywhere, the record raises a stream error instead of reading past its end.
  for (std::int64_t keep : {std::int64_t{0}, std::int64_t{3}, record.GetSize() / 2, record.GetSize() - 1}) {
    SCOPED_TRACE(keep);
    TMemoryStream cut;
    // With keep at 0 nothing is written, which makes the wholly empty stream one of the cases.
    if (keep > 0) cut.WriteBuffer(record.Memory(), static_cast<std::int32_t>(keep));
    cut.SetPosition(0);
    EXPECT_THROW(view.InsertObjectsFromStream(&cut), Exception);
  }
}
