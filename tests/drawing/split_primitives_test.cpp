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
  void UndoRecordObjAdded(CGraphic* item, bool newTransaction) override {
    UndoAdded.push_back(item);
    EXPECT_FALSE(newTransaction);
  }

  std::vector<CDrawingPrim*> UndoAdded;
};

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

void ExpectStraight(CGraphic* g, double x0, double y0, double x1, double y1) {
  auto* s = AsStraight(g);
  ASSERT_NE(s, nullptr);
  EXPECT_NEAR(s->PositionX, x0, 1e-12);
  EXPECT_NEAR(s->PositionY, y0, 1e-12);
  EXPECT_NEAR(s->PositionX + s->DeltaX, x1, 1e-12);
  EXPECT_NEAR(s->PositionY + s->DeltaY, y1, 1e-12);
}

void ExpectArc(CGraphic* g, double start, double sweep) {
  auto* a = AsArc(g);
  ASSERT_NE(a, nullptr);
  EXPECT_NEAR(a->StartAngle, start, 1e-9);
  EXPECT_NEAR(a->DeltaAngle, sweep, 1e-9);
}

TEST(SplitPrimitiveAtPoints, StraightPiecesComeInOrderWhateverTheRecordOrder) {
  CStraight s(nullptr, -1);
  s.DeltaX = 10;
  const TIntersectPoint2DStruct cuts[] = {Cut(&s, 7, 0), Cut(&s, 3, 0), Cut(&s, 3, 0)};
  std::unique_ptr<TListT<CGraphic>> pieces;
  ASSERT_EQ(SplitPrimitiveAtPoints(&s, 3, cuts, false, pieces, false), 3);
  ASSERT_NE(pieces, nullptr);
  EXPECT_TRUE(pieces->OwnsItems);
  ExpectStraight((*pieces)[0], 0, 0, 3, 0);
  ExpectStraight((*pieces)[1], 3, 0, 7, 0);
  ExpectStraight((*pieces)[2], 7, 0, 10, 0);
}

TEST(SplitPrimitiveAtPoints, PointsAtTheEndsOrOfOtherPrimitivesCutNothing) {
  CStraight s(nullptr, -1), other(nullptr, -1);
  s.DeltaX = 10;
  TIntersectPoint2DStruct atEnd = Cut(&s, 10, 0);
  TIntersectPoint2DStruct flagged = Cut(&s, 5, 0);
  flagged.AtEnd1 = true;
  const TIntersectPoint2DStruct cuts[] = {atEnd, flagged, Cut(&other, 5, 0), Cut(&s, 0, 0)};
  std::unique_ptr<TListT<CGraphic>> pieces(new TListT<CGraphic>());
  EXPECT_EQ(SplitPrimitiveAtPoints(&s, 4, cuts, false, pieces, false), 0);
  EXPECT_EQ(pieces, nullptr);
}

TEST(SplitPrimitiveAtPoints, CircleCutTwiceGivesTwoHalves) {
  CCircle c(nullptr, -1);
  c.Radius = 2;
  const TIntersectPoint2DStruct cuts[] = {Cut(&c, 0, -2), Cut(&c, 0, 2)};
  std::unique_ptr<TListT<CGraphic>> pieces;
  ASSERT_EQ(SplitPrimitiveAtPoints(&c, 2, cuts, false, pieces, false), 2);
  ExpectArc((*pieces)[0], kPi / 2, kPi);
  ExpectArc((*pieces)[1], 3 * kPi / 2, kPi);
  EXPECT_EQ(SplitPrimitiveAtPoints(&c, 1, cuts, false, pieces, false), 0);
  EXPECT_EQ(pieces, nullptr);
}

TEST(SplitPrimitiveAtPoints, ArcPassingAngleZero) {
  CArc a(nullptr, -1);
  a.Radius = 1;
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
      const double t = bounds[k] + u * (bounds[k + 1] - bounds[k]);
      const T2DPoint expected = s.GetPoint(t), got = piece->GetPoint(u);
      EXPECT_NEAR(got.x + piece->PositionX, expected.x + 2, 1e-9);
      EXPECT_NEAR(got.y + piece->PositionY, expected.y + 3, 1e-9);
    }
  }
  const T2DPoint quarter = s.GetPoint(0.25);
  EXPECT_NEAR((*pieces)[1]->PositionX, quarter.x + 2, 1e-9);
}

TEST(SplitPrimitiveAtPoints, PiecesKeepTheMachineSettings) {
  CStraight s(nullptr, -1);
  s.DeltaX = 10;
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
  ASSERT_EQ(SplitPrimitiveAtPoints(s, 1, cuts, true, pieces, true), 2);
  EXPECT_FALSE(pieces->OwnsItems);
  EXPECT_EQ(view.Items.size(), 3u);  // the split straight stays
  EXPECT_EQ(view.Items[1].get(), (*pieces)[0]);
  EXPECT_EQ(view.UndoAdded.size(), 2u);
  EXPECT_EQ((*pieces)[1]->HeightValue, 3);

  // Without undo recording nothing is recorded; without adding to the view nothing is added.
  view.UndoAdded.clear();
  ASSERT_EQ(SplitPrimitiveAtPoints(s, 1, cuts, false, pieces, true), 2);
  EXPECT_TRUE(view.UndoAdded.empty());
  ASSERT_EQ(SplitPrimitiveAtPoints(s, 1, cuts, true, pieces, false), 2);
  EXPECT_EQ(view.Items.size(), 5u);
  EXPECT_TRUE(view.UndoAdded.empty());
  EXPECT_EQ((*pieces)[0]->GetParent(), nullptr);

  // A primitive outside any view cannot add its pieces to one.
  CStraight free(nullptr, -1);
  free.DeltaX = 10;
  const TIntersectPoint2DStruct freeCut[] = {Cut(&free, 5, 0)};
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
  view.UndoRecordObjAdded(s, true);
  CStraight* cut = view.AddStraight(true, T2DPoint{5, -5}, T2DPoint{5, 5});
  view.UndoRecordObjAdded(cut, true);
  const int before = view.GetGraphObjCount();

  TIntersectionList records;
  bool overlap = false;
  ASSERT_EQ(IntersectPrimitives(s, cut, records, false, overlap, false, false), 1);
  view.StartUndoTransaction();
  std::unique_ptr<TListT<CGraphic>> pieces;
  ASSERT_EQ(SplitPrimitiveAtPoints(s, static_cast<int>(records.size()), records.data(), true, pieces, true), 2);
  EXPECT_EQ(view.GetGraphObjCount(), before + 2);

  view.Undo();
  EXPECT_EQ(view.GetGraphObjCount(), before);
}

}  // namespace
