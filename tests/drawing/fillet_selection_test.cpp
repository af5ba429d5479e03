// Rounding the corners of a selection and of a closed contour: the arcs and the cut sides, the
// refusals, one undo step, and what a refused or failed rounding leaves in the view.
#include "drawing/kernel/fillet_selection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "drawing/circular.h"
#include "drawing/drawing_classes.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/spline.h"
#include "drawing/straight.h"
#include "foundation/angles.h"
#include "foundation/assertion.h"

namespace {

struct Ends {
  double x0, y0, x1, y1;
};

class FilletSelectionTest : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterDrawingClasses();
    view.UndoEnabled = true;
  }

  // Lines drawn by the user: each addition is recorded as the editor records it.
  std::vector<CGraphic*> Polyline(std::initializer_list<double> xy, bool close) {
    std::vector<double> v(xy);
    std::vector<CGraphic*> lines;
    const std::size_t n = v.size() / 2;
    const std::size_t count = close ? n : n - 1;
    view.StartUndoTransaction();
    for (std::size_t i = 0; i < count; ++i) {
      const std::size_t k = (i + 1) % n;
      CStraight* s = view.AddStraight(true, T2DPoint{v[2 * i], v[2 * i + 1]}, T2DPoint{v[2 * k], v[2 * k + 1]});
      view.UndoRecordObjAdded(s, false);
      lines.push_back(s);
    }
    return lines;
  }
  CGroup* Group(const std::vector<CGraphic*>& lines) {
    CGroup* g = view.NewGroupFromItems(lines.data(), static_cast<int>(lines.size()));
    view.UndoRecordGroupAdded(g, false);
    return g;
  }
  CGroup* Rectangle(double w, double h) { return Group(Polyline({0, 0, w, 0, w, h, 0, h}, true)); }

  template <typename T>
  std::vector<T*> All() {
    std::vector<T*> out;
    for (int i = 0; i < view.GetGraphObjCount(); ++i)
      if (auto* p = dynamic_cast<T*>(view.GetGraphObj(i)); p != nullptr && typeid(*p) == typeid(T)) out.push_back(p);
    return out;
  }
  std::vector<Ends> Straights() {
    std::vector<Ends> out;
    for (CStraight* s : All<CStraight>()) {
      Ends e;
      GetPrimEndPoints(s, e.x0, e.y0, e.x1, e.y1);
      // Order each straight's ends so that the comparison ignores direction.
      if (std::make_pair(e.x1, e.y1) < std::make_pair(e.x0, e.y0)) {
        std::swap(e.x0, e.x1);
        std::swap(e.y0, e.y1);
      }
      out.push_back(e);
    }
    std::sort(out.begin(), out.end(), [](const Ends& a, const Ends& b) {
      return std::make_tuple(a.x0, a.y0, a.x1, a.y1) < std::make_tuple(b.x0, b.y0, b.x1, b.y1);
    });
    return out;
  }
  static void ExpectSame(const std::vector<Ends>& got, const std::vector<Ends>& want, double tol) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_NEAR(got[i].x0, want[i].x0, tol) << i;
      EXPECT_NEAR(got[i].y0, want[i].y0, tol) << i;
      EXPECT_NEAR(got[i].x1, want[i].x1, tol) << i;
      EXPECT_NEAR(got[i].y1, want[i].y1, tol) << i;
    }
  }
  std::vector<std::int32_t> SelectedIdents() {
    std::vector<std::int32_t> ids;
    for (int i = 0; i < view.ftmpGroup->GetItemsCount(); ++i) ids.push_back(view.ftmpGroup->GetItem(i)->GetIdent());
    std::sort(ids.begin(), ids.end());
    return ids;
  }

  CMachineDrawingContainer view{nullptr};
  ScopedThrowingAssertions assertions;
};

TEST_F(FilletSelectionTest, RectangleCornersBecomeQuarterArcsTangentTwoFromEachCorner) {
  CGroup* rect = Rectangle(10, 20);
  ASSERT_TRUE(FilletCorners(rect, 2.0, true, false));

  const std::vector<CArc*> arcs = All<CArc>();
  ASSERT_EQ(arcs.size(), 4u);
  const double corners[4][2] = {{0, 0}, {10, 0}, {10, 20}, {0, 20}};
  for (CArc* arc : arcs) {
    EXPECT_NEAR(arc->Radius, 2.0, 1e-12);
    EXPECT_NEAR(arc->GetDeltaAngle(), kPi / 2, 1e-5);
    // Each arc rounds one corner: its centre lies 2 inside along both sides.
    int matched = 0;
    for (const auto& c : corners) {
      const double cx = c[0] == 0 ? 2 : 8, cy = c[1] == 0 ? 2 : 18;
      if (std::fabs(arc->PositionX - cx) < 1e-5 && std::fabs(arc->PositionY - cy) < 1e-5) ++matched;
    }
    EXPECT_EQ(matched, 1);
  }
  // Each side is its middle piece between two tangent points; the corner pieces are gone.
  ExpectSame(Straights(), {{0, 2, 0, 18}, {2, 0, 8, 0}, {2, 20, 8, 20}, {10, 2, 10, 18}}, 1e-5);
  EXPECT_EQ(view.GetGraphObjCount(), 8);
  // The result is selected.
  EXPECT_EQ(view.ftmpGroup->GetItemsCount(), 8);
}

TEST_F(FilletSelectionTest, AreaTestAgainstTheRadius) {
  struct Case {
    double radius;
    bool made;
  };
  // pi 9 < 200 is filleted; pi 64 > 200 is refused; a radius that is no radius is refused.
  const Case cases[] = {{3, true}, {8, false}, {0, false}, {-1, false}, {NAN, false}};
  for (const Case& c : cases) {
    CMachineDrawingContainer fresh(nullptr);
    std::vector<CGraphic*> lines;
    const double xy[] = {0, 0, 10, 0, 10, 20, 0, 20};
    for (int i = 0; i < 4; ++i) {
      const int k = (i + 1) % 4;
      lines.push_back(fresh.AddStraight(true, T2DPoint{xy[2 * i], xy[2 * i + 1]}, T2DPoint{xy[2 * k], xy[2 * k + 1]}));
    }
    CGroup* rect = fresh.NewGroupFromItems(lines.data(), 4);
    EXPECT_EQ(FilletCorners(rect, c.radius, false, false), c.made) << c.radius;
    EXPECT_EQ(fresh.GetGraphObjCount(), c.made ? 8 : 4) << c.radius;
  }
}

TEST_F(FilletSelectionTest, FilletIsOneUndoStepThatRestoresTheCorners) {
  CGroup* rect = Rectangle(10, 20);
  const std::vector<Ends> before = Straights();
  const int groupsBefore = view.GetGroupObjCount();
  ASSERT_TRUE(FilletCorners(rect, 2.0, true, true));
  EXPECT_EQ(All<CArc>().size(), 4u);
  // With makeGroup the result is one persistent group of the eight lines.
  ASSERT_EQ(view.ftmpGroup->GetGroupCount(), 1);
  EXPECT_EQ(view.ftmpGroup->GetSubGroup(0)->GetItemsCount(), 8);

  view.Undo();
  EXPECT_TRUE(All<CArc>().empty());
  ExpectSame(Straights(), before, 1e-12);
  EXPECT_EQ(view.GetGroupObjCount(), groupsBefore);
  // The rectangle's group holds its four sides again.
  ASSERT_EQ(view.GetGroupObjCount(), 1);
  EXPECT_EQ(view.GetGroupObj(0)->GetItemsCount(), 4);

  view.Undo();  // the drawing of the rectangle
  EXPECT_EQ(view.GetGraphObjCount(), 0);
}

TEST_F(FilletSelectionTest, WithoutUndoNothingIsRecorded) {
  CGroup* rect = Rectangle(10, 20);
  const int entries = view.UndoList->GetCount();
  ASSERT_TRUE(FilletCorners(rect, 2.0, false, false));
  EXPECT_EQ(view.UndoList->GetCount(), entries);
  EXPECT_FALSE(view.UndoSuspended);
}

TEST_F(FilletSelectionTest, OpenRightAngleKeepsItsOuterPieces) {
  std::vector<CGraphic*> lines = Polyline({10, 0, 0, 0, 0, 10}, false);
  for (CGraphic* l : lines) view.SelectItem(l);
  ASSERT_TRUE(FilletCorners(view.ftmpGroup.get(), 2.0, true, false));
  ExpectSame(Straights(), {{0, 2, 0, 10}, {2, 0, 10, 0}}, 1e-5);
  const std::vector<CArc*> arcs = All<CArc>();
  ASSERT_EQ(arcs.size(), 1u);
  EXPECT_NEAR(arcs[0]->PositionX, 2.0, 1e-5);
  EXPECT_NEAR(arcs[0]->PositionY, 2.0, 1e-5);
  EXPECT_NEAR(arcs[0]->GetStartAngle(), kPi, 1e-5);
  EXPECT_NEAR(arcs[0]->GetDeltaAngle(), kPi / 2, 1e-5);
}

TEST_F(FilletSelectionTest, CornersBetweenAStraightAndAnArc) {
  // A half disc: the fillet circle of radius 1 touches the diameter and the inside of the arc,
  // so its centre lies 9 from the arc's centre at height 1.
  std::vector<CGraphic*> lines;
  lines.push_back(view.AddStraight(true, T2DPoint{-10, 0}, T2DPoint{10, 0}));
  lines.push_back(view.AddArc(true, T2DPoint{0, 0}, 10.0, 0.0, kPi));
  CGroup* half = Group(lines);
  ASSERT_TRUE(FilletCorners(half, 1.0, true, false));
  std::vector<CArc*> fillets, big;
  for (CArc* arc : All<CArc>()) (arc->Radius < 5 ? fillets : big).push_back(arc);
  ASSERT_EQ(fillets.size(), 2u);
  const double x = std::sqrt(80.0);
  std::sort(fillets.begin(), fillets.end(), [](CArc* a, CArc* b) { return a->PositionX < b->PositionX; });
  EXPECT_NEAR(fillets[0]->PositionX, -x, 1e-5);
  EXPECT_NEAR(fillets[1]->PositionX, x, 1e-5);
  for (CArc* f : fillets) EXPECT_NEAR(f->PositionY, 1.0, 1e-5);
  // The arc keeps its middle between the two touching points, the diameter likewise.
  ASSERT_EQ(big.size(), 1u);
  const double touch = std::atan2(1.0, x);
  EXPECT_NEAR(big[0]->GetStartAngle(), touch, 1e-5);
  EXPECT_NEAR(big[0]->GetDeltaAngle(), kPi - 2 * touch, 1e-5);
  ExpectSame(Straights(), {{-x, 0, x, 0}}, 1e-5);
}

TEST_F(FilletSelectionTest, CornersAgainstSplines) {
  // A spline with its control points on one line is a straight: the fillet sits where a corner
  // of two straights would put it, and the spline keeps the piece beyond the fillet. The
  // circle meets a spline already within the tangent slack of 0.0001, so the fillet stands
  // off the spline by up to that much.
  {
    CMachineDrawingContainer fresh(nullptr);
    CStraight* s = fresh.AddStraight(true, T2DPoint{10, 0}, T2DPoint{0, 0});
    const T2DPoint pts[4] = {{0, 0}, {0, 10.0 / 3}, {0, 20.0 / 3}, {0, 10}};
    CSpline* spline = fresh.AddSpline(true, pts);
    fresh.SelectItem(s);
    fresh.SelectItem(spline);
    ASSERT_TRUE(FilletCorners(fresh.ftmpGroup.get(), 2.0, false, false));
    std::vector<CArc*> arcs;
    std::vector<CSpline*> splines;
    std::vector<CStraight*> straights;
    for (int i = 0; i < fresh.GetGraphObjCount(); ++i) {
      CGraphic* g = fresh.GetGraphObj(i);
      if (auto* a = dynamic_cast<CArc*>(g)) arcs.push_back(a);
      else if (auto* p = dynamic_cast<CSpline*>(g)) splines.push_back(p);
      else if (auto* t = dynamic_cast<CStraight*>(g)) straights.push_back(t);
    }
    ASSERT_EQ(arcs.size(), 1u);
    EXPECT_NEAR(arcs[0]->PositionX, 2.0, 2e-4);
    EXPECT_NEAR(arcs[0]->PositionY, 2.0, 1e-5);
    EXPECT_NEAR(arcs[0]->GetStartAngle(), kPi, 1e-4);
    EXPECT_NEAR(arcs[0]->GetDeltaAngle(), kPi / 2, 1e-4);
    ASSERT_EQ(straights.size(), 1u);
    double x0, y0, x1, y1;
    GetPrimEndPoints(straights[0], x0, y0, x1, y1);
    EXPECT_NEAR(std::min(x0, x1), 2.0, 2e-4);
    EXPECT_NEAR(std::max(x0, x1), 10.0, 1e-9);
    ASSERT_EQ(splines.size(), 1u);
    GetPrimEndPoints(splines[0], x0, y0, x1, y1);
    EXPECT_NEAR(std::min(y0, y1), 2.0, 1e-5);
    EXPECT_NEAR(std::max(y0, y1), 10.0, 1e-9);
    EXPECT_NEAR(x0, 0.0, 1e-9);
    EXPECT_NEAR(x1, 0.0, 1e-9);
  }
  // An arch: a straight base and a curved spline over it. Each fillet touches the base (its
  // centre one radius above it) and the spline (the spline comes no nearer the centre than the
  // radius, and reaches it at the fillet's end); the spline keeps its middle between the two.
  {
    CMachineDrawingContainer fresh(nullptr);
    std::vector<CGraphic*> lines;
    lines.push_back(fresh.AddStraight(true, T2DPoint{-10, 0}, T2DPoint{10, 0}));
    const T2DPoint pts[4] = {{10, 0}, {10, 13}, {-10, 13}, {-10, 0}};
    lines.push_back(fresh.AddSpline(true, pts));
    CGroup* arch = fresh.NewGroupFromItems(lines.data(), 2);
    ASSERT_TRUE(FilletCorners(arch, 1.0, false, false));
    std::vector<CArc*> arcs;
    std::vector<CSpline*> splines;
    for (int i = 0; i < fresh.GetGraphObjCount(); ++i) {
      CGraphic* g = fresh.GetGraphObj(i);
      if (auto* a = dynamic_cast<CArc*>(g)) arcs.push_back(a);
      else if (auto* p = dynamic_cast<CSpline*>(g)) splines.push_back(p);
    }
    ASSERT_EQ(arcs.size(), 2u);
    ASSERT_EQ(splines.size(), 1u);
    CSpline* rest = splines[0];
    std::sort(arcs.begin(), arcs.end(), [](CArc* a, CArc* b) { return a->PositionX < b->PositionX; });
    EXPECT_NEAR(arcs[0]->PositionX, -arcs[1]->PositionX, 1e-4);  // the arch is symmetric
    for (CArc* arc : arcs) {
      EXPECT_NEAR(arc->Radius, 1.0, 1e-12);
      EXPECT_NEAR(arc->PositionY, 1.0, 1e-5);
      EXPECT_LT(arc->GetDeltaAngle(), kPi);
      double nearest = 1e300;
      for (int k = 0; k <= 2000; ++k) {
        const double t = k / 2000.0;
        nearest = std::min(nearest, std::hypot(rest->PositionX + rest->GetX(t) - arc->PositionX,
                                               rest->PositionY + rest->GetY(t) - arc->PositionY));
      }
      EXPECT_NEAR(nearest, 1.0, 1e-3);
      // One of the arc's ends is an end of the spline piece.
      double ax[2], ay[2], sx[2], sy[2];
      GetPrimEndPoints(arc, ax[0], ay[0], ax[1], ay[1]);
      GetPrimEndPoints(rest, sx[0], sy[0], sx[1], sy[1]);
      double gap = 1e300;
      for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j) gap = std::min(gap, std::hypot(ax[i] - sx[j], ay[i] - sy[j]));
      EXPECT_LT(gap, 0.01);
    }
  }
}

TEST_F(FilletSelectionTest, StraightsAlongOneLineAreRefusedAndLeftAlone) {
  struct Case {
    std::vector<double> a, b;
  };
  // Continuing each other, running the same way from the corner, and overlapping back.
  const Case cases[] = {{{0, 0, 10, 0}, {10, 0, 20, 0}},
                        {{0, 0, 10, 0}, {0, 0, 5, 0}},
                        {{0, 0, 10, 10}, {10, 10, 3, 3}}};
  for (const Case& c : cases) {
    CMachineDrawingContainer fresh(nullptr);
    fresh.UndoEnabled = true;
    CStraight* a = fresh.AddStraight(true, T2DPoint{c.a[0], c.a[1]}, T2DPoint{c.a[2], c.a[3]});
    CStraight* b = fresh.AddStraight(true, T2DPoint{c.b[0], c.b[1]}, T2DPoint{c.b[2], c.b[3]});
    fresh.SelectItem(a);
    fresh.SelectItem(b);
    const int entries = fresh.UndoList->GetCount();
    EXPECT_FALSE(FilletCorners(fresh.ftmpGroup.get(), 1.0, true, false));
    ASSERT_EQ(fresh.GetGraphObjCount(), 2);
    for (CStraight* s : {a, b}) {
      EXPECT_FALSE(std::isnan(s->PositionX) || std::isnan(s->DeltaX));
      EXPECT_EQ(fresh.GetGraphObj(s == a ? 0 : 1), s);
    }
    EXPECT_NEAR(a->DeltaX, c.a[2] - c.a[0], 1e-12);
    EXPECT_NEAR(b->DeltaX, c.b[2] - c.b[0], 1e-12);
    // The user's selection and the undo history stay as they were.
    EXPECT_EQ(fresh.ftmpGroup->GetObjCount(), 2);
    EXPECT_EQ(fresh.UndoList->GetCount(), entries);
  }
}

TEST_F(FilletSelectionTest, ManyCornersAreAllRounded) {
  // A saw-tooth of 700 straights: more lines and corners than any fixed table would hold.
  std::vector<double> xy;
  for (int i = 0; i <= 700; ++i) {
    xy.push_back(i);
    xy.push_back(i % 2);
  }
  std::vector<CGraphic*> lines;
  for (int i = 0; i < 700; ++i)
    lines.push_back(view.AddStraight(true, T2DPoint{xy[2 * i], xy[2 * i + 1]}, T2DPoint{xy[2 * i + 2], xy[2 * i + 3]}));
  CGroup* saw = view.NewGroupFromItems(lines.data(), 700);
  ASSERT_TRUE(FilletCorners(saw, 0.1, false, false));
  const std::vector<CArc*> arcs = All<CArc>();
  EXPECT_EQ(arcs.size(), 699u);
  for (CArc* arc : arcs) EXPECT_NEAR(arc->GetDeltaAngle(), kPi / 2, 1e-5);
  // Every straight keeps its middle: the two end teeth keep their free ends.
  const std::vector<CStraight*> straights = All<CStraight>();
  EXPECT_EQ(straights.size(), 700u);
  for (CStraight* s : straights) {
    const double len = s->GetLength();
    const bool endTooth = s->PositionX < 0.5 || s->PositionX + s->DeltaX > 699.5 || s->PositionX > 699.5 ||
                          s->PositionX + s->DeltaX < 0.5;
    EXPECT_NEAR(len, endTooth ? std::sqrt(2.0) - 0.1 : std::sqrt(2.0) - 0.2, 1e-5);
  }
}

// Fillets that would take overlapping stretches of one side, or whose arc another line
// crosses, are not made: their corners stay sharp and the outline never crosses itself. Fillets
// that just meet on a side are made (the side is used up).
TEST_F(FilletSelectionTest, FilletsThatDoNotFitLeaveTheirCornersSharp) {
  struct Case {
    const char* what;
    std::vector<double> xy;  // corners of a polyline, closed when the last equals the first
    double radius;
    std::size_t arcs, straights;
    double area;  // of a closed result, 0 for an open one
  } cases[] = {
      // The sides 4 long hold one fillet of 3 each: the first long side (the bottom) gets its
      // two, the top keeps its corners.
      {"10 x 4", {0, 0, 10, 0, 10, 4, 0, 4, 0, 0}, 3, 2, 4, 40 - 2 * 9 * (1 - kPi / 4)},
      // Sides 6 long take two fillets of 3 that meet in their middles.
      {"10 x 6", {0, 0, 10, 0, 10, 6, 0, 6, 0, 0}, 3, 4, 2, 60 - 4 * 9 * (1 - kPi / 4)},
      // A third line runs into the narrow corner of the first two, across its fillet.
      {"cut corner", {10, 0, 0, 0, 10, 1, 1.5, 0.08}, 0.1, 0, 3, 0},
  };
  for (const Case& c : cases) {
    CMachineDrawingContainer fresh(nullptr);
    std::vector<CGraphic*> lines;
    for (std::size_t i = 0; i + 3 < c.xy.size(); i += 2)
      lines.push_back(fresh.AddStraight(true, T2DPoint{c.xy[i], c.xy[i + 1]}, T2DPoint{c.xy[i + 2], c.xy[i + 3]}));
    CGroup* item = fresh.NewGroupFromItems(lines.data(), static_cast<int>(lines.size()));
    EXPECT_EQ(FilletCorners(item, c.radius, false, true), c.arcs > 0) << c.what;
    std::size_t arcs = 0, straights = 0;
    for (int i = 0; i < fresh.GetGraphObjCount(); ++i) {
      CGraphic* line = fresh.GetGraphObj(i);
      if (typeid(*line) == typeid(CArc)) ++arcs;
      if (typeid(*line) == typeid(CStraight)) ++straights;
    }
    EXPECT_EQ(arcs, c.arcs) << c.what;
    EXPECT_EQ(straights, c.straights) << c.what;
    CGroup* result = fresh.GetGroupObj(fresh.GetGroupObjCount() - 1);
    double x, y;
    EXPECT_FALSE(result->FindMemberCrossing(x, y)) << c.what << " at " << x << " " << y;
    EXPECT_FALSE(result->FindMemberEndTouch(x, y)) << c.what << " at " << x << " " << y;
    if (c.area > 0) {
      result->GetPolygon();
      EXPECT_FALSE(result->FictPolygon) << c.what;
      // The polygon follows each arc by chords, a little inside it.
      if (!result->FictPolygon) {
        EXPECT_NEAR(result->GetArea(), c.area, 0.05 * static_cast<double>(c.arcs)) << c.what;
      }
    }
  }
}

TEST_F(FilletSelectionTest, SquareOfTwiceTheRadiusBecomesOneCircle) {
  CGroup* square = Rectangle(4, 4);
  const std::vector<Ends> before = Straights();
  CDrawingPrim* result = FilletClosedContour(square, 2.0, false);
  auto* circle = dynamic_cast<CCircle*>(result);
  ASSERT_NE(circle, nullptr);
  EXPECT_NEAR(circle->Radius, 2.0, 1e-12);
  EXPECT_NEAR(circle->PositionX, 2.0, 1e-9);
  EXPECT_NEAR(circle->PositionY, 2.0, 1e-9);
  EXPECT_EQ(view.GetGraphObjCount(), 1);
  EXPECT_EQ(view.GetGroupObjCount(), 0);

  view.Undo();
  EXPECT_EQ(view.GetGraphObjCount(), 4);
  EXPECT_TRUE(All<CCircle>().empty());
  ExpectSame(Straights(), before, 1e-12);
}

TEST_F(FilletSelectionTest, ClosedContourGetsRoundConvexCorners) {
  CGroup* rect = Rectangle(40, 50);
  CDrawingPrim* result = FilletClosedContour(rect, 5.0, false);
  ASSERT_NE(result, nullptr);
  auto* group = dynamic_cast<CGroup*>(result);
  ASSERT_NE(group, nullptr);
  int arcs = 0;
  for (int i = 0; i < group->GetItemsCount(); ++i) {
    if (auto* arc = dynamic_cast<CArc*>(group->GetItem(i))) {
      ++arcs;
      EXPECT_NEAR(arc->Radius, 5.0, 1e-6);
    }
  }
  EXPECT_EQ(arcs, 4);
  double minX, minY, maxX, maxY;
  group->GetBounds(minX, minY, maxX, maxY);
  EXPECT_NEAR(minX, 0, 1e-6);
  EXPECT_NEAR(maxX, 40, 1e-6);
  EXPECT_NEAR(maxY, 50, 1e-6);
  // Only the new contour is left: no offsets, no copies of the rectangle.
  EXPECT_EQ(view.GetGroupObjCount(), 1);
  EXPECT_EQ(view.GetGraphObjCount(), group->GetItemsCount());

  view.Undo();
  ExpectSame(Straights(), {{0, 0, 0, 50}, {0, 0, 40, 0}, {0, 50, 40, 50}, {40, 0, 40, 50}}, 1e-9);
  EXPECT_TRUE(All<CArc>().empty());
}

TEST_F(FilletSelectionTest, SmallContourIsWorkedLargerAndScaledBack) {
  CGroup* rect = Rectangle(10, 12);
  CDrawingPrim* result = FilletClosedContour(rect, 1.0, false);
  ASSERT_NE(result, nullptr);
  double minX, minY, maxX, maxY;
  result->GetBounds(minX, minY, maxX, maxY);
  EXPECT_NEAR(minX, 0, 1e-6);
  EXPECT_NEAR(minY, 0, 1e-6);
  EXPECT_NEAR(maxX, 10, 1e-6);
  EXPECT_NEAR(maxY, 12, 1e-6);
  for (int i = 0; i < result->GetItemsCount(); ++i) {
    if (auto* arc = dynamic_cast<CArc*>(result->GetItem(i))) {
      EXPECT_NEAR(arc->Radius, 1.0, 1e-6);
    }
  }
}

TEST_F(FilletSelectionTest, FailedContourFilletLeavesTheViewAndTheSelectionAsTheyWere) {
  // A strip 3 wide has room by area for a radius of 2 but no room for the inward offset.
  std::vector<CGraphic*> lines = Polyline({0, 0, 100, 0, 100, 3, 0, 3}, true);
  const std::vector<Ends> before = Straights();
  for (CGraphic* l : lines) view.SelectItem(l);
  const std::vector<std::int32_t> selected = SelectedIdents();
  const int entries = view.UndoList->GetCount();

  EXPECT_EQ(FilletClosedContour(view.ftmpGroup.get(), 2.0, false), nullptr);

  ExpectSame(Straights(), before, 1e-9);
  EXPECT_EQ(view.GetGraphObjCount(), 4);
  EXPECT_EQ(view.GetGroupObjCount(), 0);
  EXPECT_EQ(SelectedIdents(), selected);
  EXPECT_EQ(view.UndoList->GetCount(), entries);
  // The next undo is still the drawing of the strip.
  view.Undo();
  EXPECT_EQ(view.GetGraphObjCount(), 0);
}

TEST_F(FilletSelectionTest, FailedContourFilletWithoutUndoLeavesNothingBehind) {
  view.UndoEnabled = false;
  std::vector<CGraphic*> lines = Polyline({0, 0, 100, 0, 100, 3, 0, 3}, true);
  CGroup* strip = view.NewGroupFromItems(lines.data(), 4);
  const std::vector<Ends> before = Straights();
  view.SelectItem(strip);
  EXPECT_EQ(FilletClosedContour(strip, 2.0, false), nullptr);
  ExpectSame(Straights(), before, 1e-9);
  EXPECT_EQ(view.GetGroupObjCount(), 1);
  EXPECT_EQ(view.ftmpGroup->GetGroupCount(), 1);
}

}  // namespace
