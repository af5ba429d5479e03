/*
 * Checks how SplitPrimitiveAtPoints and SplitStraightKeeping cut straights, circles, arcs and
 * splines at intersection records. The first tests build primitives with no view, make records by
 * hand with Cut, and compare the returned pieces through ExpectStraight and ExpectArc. SplitView
 * then stands in for a view, to show which pieces are added and which undo entries are made. The
 * last tests use CDrawingContainer, where one undo must remove a split and a partial split must
 * number its pieces like a full one. The piece list owns its pieces unless a view does.
 */
#include "drawing/kernel/split_primitives.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "drawing/circular.h"
#include "drawing/kernel/intersections.h"
#include "drawing/spline.h"
#include "drawing/straight.h"
#include "foundation/angles.h"
#include "geometry/bezier.h"
#include "support/item_factory_view.h"

namespace {

// The item-making view that also records undo entries.
class SplitView : public ItemFactoryView {
public:
  // A split puts its pieces into the transaction that is already open, so a request for a new one
  // fails the test.
  void UndoRecordObjAdded(CGraphic* item, bool newTransaction) override {
    UndoAdded.push_back(item);
    EXPECT_FALSE(newTransaction);
  }

  // Plain pointers in the order of recording; the pieces themselves belong to the inherited Items.
  std::vector<CDrawingPrim*> UndoAdded;
};

// Fills the first side of a record and leaves the other fields at their defaults. Straights,
// circles and arcs are cut here by X and Y, so position is passed for splines alone.
TIntersectPoint2DStruct Cut(CDrawingPrim* prim, double x, double y, double position = 0) {
  TIntersectPoint2DStruct r;
  r.X = x;
  r.Y = y;
  r.Primitive1 = prim;
  r.Position1 = position;
  return r;
}

CStraight* AsStraight(CGraphic* g) { return dynamic_cast<CStraight*>(g); }
CArc* AsArc(CGraphic* g) { return dynamic_cast<CArc*>(g); }

// The ASSERT leaves this helper, not the calling test, which goes on with its next line. The far
// end is checked as position plus delta because a straight stores its end relative to its start.
void ExpectStraight(CGraphic* g, double x0, double y0, double x1, double y1) {
  auto* s = AsStraight(g);
  ASSERT_NE(s, nullptr);
  EXPECT_NEAR(s->PositionX, x0, 1e-12);
  EXPECT_NEAR(s->PositionY, y0, 1e-12);
  EXPECT_NEAR(s->PositionX + s->DeltaX, x1, 1e-12);
  EXPECT_NEAR(s->PositionY + s->DeltaY, y1, 1e-12);
}

// Angles are in radians and compared as plain numbers, so a start of 0 does not match one of
// kTwoPi although both mean the same direction.
void ExpectArc(CGraphic* g, double start, double sweep) {
  auto* a = AsArc(g);
  ASSERT_NE(a, nullptr);
  EXPECT_NEAR(a->StartAngle, start, 1e-9);
  EXPECT_NEAR(a->DeltaAngle, sweep, 1e-9);
}

TEST(SplitPrimitiveAtPoints, StraightPiecesComeInOrderWhateverTheRecordOrder) {
  CStraight s(nullptr, -1);
  s.DeltaX = 10;
  // The cuts run backwards and x = 3 appears twice. Sorted and merged they leave 3 and 7, so the
  // line from 0 to 10 gives 0-3, 3-7 and 7-10, with no empty piece between the equal cuts.
  const TIntersectPoint2DStruct cuts[] = {Cut(&s, 7, 0), Cut(&s, 3, 0), Cut(&s, 3, 0)};
  std::unique_ptr<TListT<CGraphic>> pieces;
  ASSERT_EQ(SplitPrimitiveAtPoints(&s, 3, cuts, false, pieces, false), 3);
  ASSERT_NE(pieces, nullptr);
  // With the last argument false no view takes the pieces, so the list must delete them.
  EXPECT_TRUE(pieces->OwnsItems);
  ExpectStraight((*pieces)[0], 0, 0, 3, 0);
  ExpectStraight((*pieces)[1], 3, 0, 7, 0);
  ExpectStraight((*pieces)[2], 7, 0, 10, 0);
}

TEST(SplitPrimitiveAtPoints, PointsAtTheEndsOrOfOtherPrimitivesCutNothing) {
  CStraight s(nullptr, -1), other(nullptr, -1);
  s.DeltaX = 10;
  // Four records that must be ignored for different reasons: a point on the far end, a point in
  // the middle flagged as an end, a point of another straight, and a point on the start.
  TIntersectPoint2DStruct atEnd = Cut(&s, 10, 0);
  TIntersectPoint2DStruct flagged = Cut(&s, 5, 0);
  flagged.AtEnd1 = true;
  const TIntersectPoint2DStruct cuts[] = {atEnd, flagged, Cut(&other, 5, 0), Cut(&s, 0, 0)};
  // The list starts out non-null to show that a split without pieces resets it, so a caller cannot
  // mistake an earlier result for a new one.
  std::unique_ptr<TListT<CGraphic>> pieces(new TListT<CGraphic>());
  EXPECT_EQ(SplitPrimitiveAtPoints(&s, 4, cuts, false, pieces, false), 0);
  EXPECT_EQ(pieces, nullptr);
}

TEST(SplitPrimitiveAtPoints, CircleCutTwiceGivesTwoHalves) {
  CCircle c(nullptr, -1);
  c.Radius = 2;
  // The points lie at angles 3*pi/2 and pi/2. Sorted, the first piece starts at pi/2 and the
  // second at 3*pi/2, running through angle 0 back to the first cut.
  const TIntersectPoint2DStruct cuts[] = {Cut(&c, 0, -2), Cut(&c, 0, 2)};
  std::unique_ptr<TListT<CGraphic>> pieces;
  ASSERT_EQ(SplitPrimitiveAtPoints(&c, 2, cuts, false, pieces, false), 2);
  ExpectArc((*pieces)[0], kPi / 2, kPi);
  ExpectArc((*pieces)[1], 3 * kPi / 2, kPi);
  // A closed circle needs two different cuts to fall into pieces. With the first record alone the
  // result is 0 and the earlier list is dropped.
  EXPECT_EQ(SplitPrimitiveAtPoints(&c, 1, cuts, false, pieces, false), 0);
  EXPECT_EQ(pieces, nullptr);
}

TEST(SplitPrimitiveAtPoints, ArcPassingAngleZero) {
  CArc a(nullptr, -1);
  a.Radius = 1;
  // The arc runs from 3*pi/2 through 0 to pi/2. The cut at (1, 0) has angle 0, smaller than the
  // start angle, yet lies pi/2 along the sweep, so cuts have to be ordered by distance from the
  // start and not by angle.
  a.SetStartAngle(3 * kPi / 2);
  a.SetDeltaAngle(kPi);
  const TIntersectPoint2DStruct cuts[] = {Cut(&a, 1, 0)};
  std::unique_ptr<TListT<CGraphic>> pieces;
  ASSERT_EQ(SplitPrimitiveAtPoints(&a, 1, cuts, false, pieces, false), 2);
  ExpectArc((*pieces)[0], 3 * kPi / 2, kPi / 2);
  ExpectArc((*pieces)[1], 0, kPi / 2);
}

TEST(SplitPrimitiveAtPoints, FullTurnArcKeepsItsCutsInOrder) {
  CArc a(nullptr, -1);
  a.Radius = 1;
  a.SetStartAngle(1);
  a.SetDeltaAngle(kTwoPi);
  // From the start angle 1, the cut at 3.0 lies 2 along the sweep and the cut at 0.5 lies 0.5 +
  // 2*pi - 1, about 5.78. The pieces are therefore 1 to 3, 3 on to 0.5 in the next turn, and 0.5
  // to 1, and their sweeps 2, 3.78 and 0.5 add up to the full turn.
  const TIntersectPoint2DStruct cuts[] = {Cut(&a, std::cos(0.5), std::sin(0.5)),
                                          Cut(&a, std::cos(3.0), std::sin(3.0))};
  std::unique_ptr<TListT<CGraphic>> pieces;
  ASSERT_EQ(SplitPrimitiveAtPoints(&a, 2, cuts, false, pieces, false), 3);
  ExpectArc((*pieces)[0], 1, 2);
  ExpectArc((*pieces)[1], 3, 0.5 + kTwoPi - 3);
  ExpectArc((*pieces)[2], 0.5, 0.5);
}

TEST(SplitPrimitiveAtPoints, SplinePiecesJoinIntoTheSplitSpline) {
  CSpline s(nullptr, -1);
  s.PositionX = 2;
  s.PositionY = 3;
  const double px[4] = {0, 10, 20, 30}, py[4] = {0, 20, -20, 0};
  for (int i = 0; i < 4; ++i) s.SetControlPoint(i, px[i], py[i]);
  // Here the split spline sits on the second side of the record, so its position has to come from
  // Position2. X and Y stay 0 in both records, which shows that a spline is cut by curve position
  // and not by coordinates.
  TIntersectPoint2DStruct second = Cut(nullptr, 0, 0);
  second.Primitive2 = &s;
  second.Position2 = 0.25;  // the spline as the second primitive of its record
  const TIntersectPoint2DStruct cuts[] = {Cut(&s, 0, 0, 0.75), second};
  std::unique_ptr<TListT<CGraphic>> pieces;
  ASSERT_EQ(SplitPrimitiveAtPoints(&s, 2, cuts, false, pieces, false), 3);
  // Piece k covers [t_k, t_k+1] of the original; compare points along each.
  const double bounds[4] = {0, 0.25, 0.75, 1};
  for (int k = 0; k < 3; ++k) {
    auto* piece = dynamic_cast<CSpline*>((*pieces)[k]);
    ASSERT_NE(piece, nullptr);
    for (double u : {0.0, 0.3, 0.6, 1.0}) {
      // Maps u on the piece to t on the whole curve: for k = 1 and u = 0.3, t = 0.25 + 0.3 * 0.5 =
      // 0.4. Equal points at equal u show that a piece keeps the parameter speed as well as the
      // shape.
      const double t = bounds[k] + u * (bounds[k + 1] - bounds[k]);
      const T2DPoint expected = s.GetPoint(t), got = piece->GetPoint(u);
      // GetPoint gives coordinates relative to the spline's position, so each side adds its own; 2
      // and 3 are those of the original.
      EXPECT_NEAR(got.x + piece->PositionX, expected.x + 2, 1e-9);
      EXPECT_NEAR(got.y + piece->PositionY, expected.y + 3, 1e-9);
    }
  }
  // A later piece takes its own start as its position. The x control values are evenly spaced, so
  // x at 0.25 is 7.5 and the middle piece sits at 9.5.
  const T2DPoint quarter = s.GetPoint(0.25);
  EXPECT_NEAR((*pieces)[1]->PositionX, quarter.x + 2, 1e-9);
}

TEST(SplitPrimitiveAtPoints, PiecesKeepTheMachineSettings) {
  CStraight s(nullptr, -1);
  s.DeltaX = 10;
  // Values chosen to differ from one another, so that a setting lost or swapped while copying
  // shows up in the pieces.
  s.SetLineMachineTool(mttTapper);
  s.SetHeight(2, 4.5);
  s.DrawAttributes.Colour = 0x00ABCDEF;
  s.DrawAttributes.Width = 0.7;
  const TIntersectPoint2DStruct cuts[] = {Cut(&s, 4, 0)};
  std::unique_ptr<TListT<CGraphic>> pieces;
  ASSERT_EQ(SplitPrimitiveAtPoints(&s, 1, cuts, false, pieces, false), 2);
  for (CGraphic* piece : *pieces) {
    EXPECT_EQ(piece->GetLineMachineTool(), mttTapper);
    EXPECT_EQ(piece->HeightMode, 2);
    EXPECT_EQ(piece->HeightValue, 4.5);
    EXPECT_EQ(piece->DrawAttributes.Colour, 0x00ABCDEFu);
    EXPECT_EQ(piece->DrawAttributes.Width, 0.7);
  }
}

TEST(SplitPrimitiveAtPoints, PiecesAddedToTheViewWithUndo) {
  SplitView view;
  CStraight* s = view.AddStraight(0, 0, 10, 0);
  s->SetHeight(1, 3);
  const TIntersectPoint2DStruct cuts[] = {Cut(s, 5, 0)};
  std::unique_ptr<TListT<CGraphic>> pieces;
  // The fourth argument asks for undo entries and the last one for adding the pieces to the view.
  // Here both are on, so the view owns the pieces and the list must not delete them.
  ASSERT_EQ(SplitPrimitiveAtPoints(s, 1, cuts, true, pieces, true), 2);
  EXPECT_FALSE(pieces->OwnsItems);
  EXPECT_EQ(view.Items.size(), 3u);  // the split straight stays
  // New pieces are appended after the split straight, in the order of the list.
  EXPECT_EQ(view.Items[1].get(), (*pieces)[0]);
  EXPECT_EQ(view.UndoAdded.size(), 2u);
  EXPECT_EQ((*pieces)[1]->HeightValue, 3);

  // Without undo recording nothing is recorded; without adding to the view nothing is added.
  view.UndoAdded.clear();
  ASSERT_EQ(SplitPrimitiveAtPoints(s, 1, cuts, false, pieces, true), 2);
  EXPECT_TRUE(view.UndoAdded.empty());
  // Undo is asked for but the pieces stay outside the view, so there is nothing to record. Items
  // keeps the five it had: the straight and two pieces from each of the two earlier splits.
  ASSERT_EQ(SplitPrimitiveAtPoints(s, 1, cuts, true, pieces, false), 2);
  EXPECT_EQ(view.Items.size(), 5u);
  EXPECT_TRUE(view.UndoAdded.empty());
  EXPECT_EQ((*pieces)[0]->GetParent(), nullptr);

  // A primitive outside any view cannot add its pieces to one.
  CStraight free(nullptr, -1);
  free.DeltaX = 10;
  const TIntersectPoint2DStruct freeCut[] = {Cut(&free, 5, 0)};
  // The request to add fails as a whole: no pieces are made, and the list left by the earlier call
  // is reset.
  EXPECT_EQ(SplitPrimitiveAtPoints(&free, 1, freeCut, false, pieces, true), 0);
  EXPECT_EQ(pieces, nullptr);
}

// Records straight from the intersection routine: a straight across a circle is cut twice.
TEST(SplitPrimitiveAtPoints, AtTheCrossingsOfAnotherPrimitive) {
  CStraight s(nullptr, -1);
  s.PositionX = -10;
  s.DeltaX = 20;
  CCircle c(nullptr, -1);
  c.Radius = 5;
  TIntersectionList records;
  bool overlap;
  ASSERT_EQ(IntersectPrimitives(&s, &c, records, false, overlap, true, false), 2);
  std::unique_ptr<TListT<CGraphic>> pieces;
  // The same records serve both primitives, because the split looks up its primitive on either
  // side of a record. The straight is cut at x = -5 and x = 5, the circle at angles 0 and pi.
  ASSERT_EQ(SplitPrimitiveAtPoints(&s, 2, records.data(), false, pieces, false), 3);
  ExpectStraight((*pieces)[1], -5, 0, 5, 0);
  ASSERT_EQ(SplitPrimitiveAtPoints(&c, 2, records.data(), false, pieces, false), 2);
  ExpectArc((*pieces)[0], 0, kPi);
}

}  // namespace

#include "drawing/drawing_classes.h"
#include "drawing/drawing_container.h"

namespace {

// In a real view the pieces join the open undo transaction, so one undo takes them all away.
TEST(SplitPrimitivesInView, PiecesAreRecordedInTheViewsUndoHistory) {
  RegisterDrawingClasses();
  CDrawingContainer view{nullptr};
  view.UndoEnabled = true;
  CStraight* s = view.AddStraight(true, T2DPoint{0, 0}, T2DPoint{10, 0});
  // Both straights get a transaction of their own, so that the undo at the end has earlier steps
  // it must leave alone.
  view.UndoRecordObjAdded(s, true);
  CStraight* cut = view.AddStraight(true, T2DPoint{5, -5}, T2DPoint{5, 5});
  view.UndoRecordObjAdded(cut, true);
  const int before = view.GetGraphObjCount();

  TIntersectionList records;
  bool overlap = false;
  ASSERT_EQ(IntersectPrimitives(s, cut, records, false, overlap, false, false), 1);
  // The split does not open a transaction itself. Without this call its pieces would join the one
  // that added the second straight, and the undo would take that straight away too.
  view.StartUndoTransaction();
  std::unique_ptr<TListT<CGraphic>> pieces;
  ASSERT_EQ(SplitPrimitiveAtPoints(s, static_cast<int>(records.size()), records.data(), true, pieces, true), 2);
  EXPECT_EQ(view.GetGraphObjCount(), before + 2);

  view.Undo();
  // Back to two: both pieces are gone, while the split straight and the cutting one remain.
  EXPECT_EQ(view.GetGraphObjCount(), before);
}

}  // namespace

namespace {

// Cutting a straight into only the pieces wanted leaves the view as the whole split would once
// the unwanted pieces went again: the same pieces, numbered as among all of them, the view's
// counters as after all of them, and only the pieces made in the undo history.
TEST(SplitPrimitivesInView, KeepingSomePiecesNumbersThemAsAmongAll) {
  RegisterDrawingClasses();
  struct Case {
    const char* name;
    std::vector<T2DPoint> cuts;
    bool keepAll;
  };
  const Case cases[] = {
      {"two cuts, the middle kept", {{3, 0}, {7, 0}}, false},
      {"two cuts given backwards", {{7, 0}, {3, 0}}, false},
      {"two cuts, all kept", {{7, 0}, {3, 0}}, true},
      {"one cut", {{4, 0}}, false},
      {"cuts at one point", {{5, 0}, {5, 0}}, false},
      {"a cut at an end only", {{10, 0}}, false},
      {"no cut", {}, false},
  };
  for (const Case& c : cases) {
    // Two fresh containers get the same calls, so their counters agree before the split. One is
    // split in full as the reference, the other through SplitStraightKeeping.
    CDrawingContainer whole{nullptr}, some{nullptr};
    std::vector<CStraight*> lines;
    for (CDrawingContainer* view : {&whole, &some}) {
      view->UndoEnabled = true;
      view->AddStraight(true, T2DPoint{0, 5}, T2DPoint{1, 5});  // an ident taken before
      lines.push_back(view->AddStraight(true, T2DPoint{0, 0}, T2DPoint{10, 0}));
      view->StartUndoTransaction();
    }
    // Pieces with an end on the straight's ends are unwanted, unless all are kept.
    const auto keep = [&c](const T2DPoint& a, const T2DPoint& b) {
      const auto atEnd = [](const T2DPoint& p) { return (p.x == 0 || p.x == 10) && p.y == 0; };
      return c.keepAll || (!atEnd(a) && !atEnd(b));
    };
    auto records = [&c](CStraight* line) {
      std::vector<TIntersectPoint2DStruct> r;
      for (const T2DPoint& p : c.cuts) r.push_back(Cut(line, p.x, p.y));
      return r;
    };
    const std::vector<TIntersectPoint2DStruct> wholeCuts = records(lines[0]), someCuts = records(lines[1]);
    std::unique_ptr<TListT<CGraphic>> pieces;
    // The full split gives the reference count: 3 pieces for two cuts, 2 for one cut or two equal
    // ones, and 0 for a cut at an end or none. In the last two cases the list is null, hence the
    // test below.
    const int all = SplitPrimitiveAtPoints(lines[0], static_cast<int>(wholeCuts.size()), wholeCuts.data(), true,
                                           pieces, true);
    std::vector<CGraphic*> wanted;
    if (pieces != nullptr)
      for (CGraphic* piece : *pieces)
        if (keep(CGraphic::GetEndPoint(piece, 0), CGraphic::GetEndPoint(piece, 1))) wanted.push_back(piece);
    const int undoBefore = some.UndoList->GetCount();
    std::vector<CGraphic*> kept{nullptr};  // what the list held stays
    // The result counts the pieces of the whole split, not those kept. For the single cut at 4 it
    // is 2, although both pieces touch an end and neither is made.
    EXPECT_EQ(SplitStraightKeeping(some, lines[1], static_cast<int>(someCuts.size()), someCuts.data(), true, keep, kept),
              all)
        << c.name;
    ASSERT_EQ(kept.size(), wanted.size() + 1) << c.name;
    EXPECT_EQ(kept[0], nullptr) << c.name;
    for (std::size_t i = 0; i < wanted.size(); ++i) {
      auto* made = AsStraight(kept[i + 1]);
      auto* expected = AsStraight(wanted[i]);
      ASSERT_NE(made, nullptr) << c.name;
      // A kept piece takes the number it would have among all the pieces: the middle one of three
      // gets the second ident and serial, not the first.
      EXPECT_EQ(made->GetIdent(), expected->GetIdent()) << c.name;
      EXPECT_EQ(made->GetSerial(), expected->GetSerial()) << c.name;
      // Coordinates are compared exactly, so both routines have to compute them the same way.
      EXPECT_EQ(made->PositionX.Get(), expected->PositionX.Get()) << c.name;
      EXPECT_EQ(made->PositionY.Get(), expected->PositionY.Get()) << c.name;
      EXPECT_EQ(made->DeltaX.Get(), expected->DeltaX.Get()) << c.name;
      EXPECT_EQ(made->DeltaY.Get(), expected->DeltaY.Get()) << c.name;
      // The kept pieces must be the last objects of the view, in their order along the straight.
      EXPECT_EQ(some.GetGraphObj(some.GetGraphObjCount() - static_cast<int>(wanted.size()) + static_cast<int>(i)), made)
          << c.name;
    }
    EXPECT_EQ(some.GetGraphObjCount(), 2 + static_cast<int>(wanted.size())) << c.name;
    // The counters also move past the pieces that were not made, so objects added later get the
    // same numbers in both views.
    EXPECT_EQ(some.NextObjIdent, whole.NextObjIdent) << c.name;
    EXPECT_EQ(some.NextSerial, whole.NextSerial) << c.name;
    EXPECT_EQ(some.UndoList->GetCount(), undoBefore + static_cast<int>(wanted.size())) << c.name;
  }

  // A straight of another view is left to the caller.
  CDrawingContainer view{nullptr}, other{nullptr};
  CStraight* foreign = other.AddStraight(true, T2DPoint{0, 0}, T2DPoint{10, 0});
  const TIntersectPoint2DStruct cut[] = {Cut(foreign, 5, 0)};
  std::vector<CGraphic*> kept;
  // The result -1 tells a refusal apart from 0, which means that nothing was cut. The list and the
  // other view stay as they were, so the caller can still split the straight in another way.
  EXPECT_EQ(SplitStraightKeeping(view, foreign, 1, cut, true, [](const T2DPoint&, const T2DPoint&) { return true; }, kept),
            -1);
  EXPECT_TRUE(kept.empty());
  EXPECT_EQ(other.GetGraphObjCount(), 1);
}

}  // namespace
