// The exact key of an item's lines, on which a planning run's reuse of clearings, boundaries and
// thicknesses rests: the same lines drawn again give the same key, and any change of a line, be
// it one bit of a coordinate, its direction, its kind or its line type, gives another. The key of
// lines placed from a reference point is the same for a copy moved elsewhere, and for nothing else.
#include "millops/exact_lines_key.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "drawing/circular.h"
#include "drawing/group.h"
#include "drawing/spline.h"
#include "drawing/straight.h"
#include "millops/support/mill_view.h"

namespace {

class ExactLinesKey : public MillViewTest {
protected:
  // A pocket of two straights and two half circles (a slot), drawn afresh each time.
  CGroup* Slot(double shift = 0.0) {
    std::vector<CGraphic*> lines{view.AddStraight(true, T2DPoint{shift, 0}, T2DPoint{20, 0}),
                                 view.AddArc(true, T2DPoint{20, 5}, 5, -kPiHalf, kPi),
                                 view.AddStraight(true, T2DPoint{20, 10}, T2DPoint{shift, 10}),
                                 view.AddArc(true, T2DPoint{shift, 5}, 5, kPiHalf, kPi)};
    return Region(lines, 4);
  }
  static constexpr double kPi = 3.141592653589793;
  static constexpr double kPiHalf = kPi / 2;

  // The slot moved by (dx, dy).
  CGroup* MovedSlot(double dx, double dy) {
    std::vector<CGraphic*> lines{view.AddStraight(true, T2DPoint{dx, dy}, T2DPoint{dx + 20, dy}),
                                 view.AddArc(true, T2DPoint{dx + 20, dy + 5}, 5, -kPiHalf, kPi),
                                 view.AddStraight(true, T2DPoint{dx + 20, dy + 10}, T2DPoint{dx, dy + 10}),
                                 view.AddArc(true, T2DPoint{dx, dy + 5}, 5, kPiHalf, kPi)};
    return Region(lines, 4);
  }
  std::string MovedKeyOf(CDrawingPrim* item) {
    T2DPoint reference;
    EXPECT_TRUE(LinesReferencePoint(item, reference));
    std::string key;
    EXPECT_TRUE(AppendMovedLines(key, item, reference));
    return key;
  }

  std::string KeyOf(CDrawingPrim* item) {
    std::string key;
    EXPECT_TRUE(AppendExactLines(key, item));
    return key;
  }
};

TEST_F(ExactLinesKey, TheSameLinesDrawnAgainGiveTheSameKey) {
  const std::string first = KeyOf(Slot());
  EXPECT_EQ(KeyOf(Slot()), first);
  // A lone circle, and no item at all, are keyed too.
  EXPECT_EQ(KeyOf(Circle(3, 4, 5, 2)), KeyOf(Circle(3, 4, 5, 2)));
  std::string none;
  EXPECT_TRUE(AppendExactLines(none, nullptr));
  EXPECT_FALSE(none.empty());
}

TEST_F(ExactLinesKey, AnyChangeOfALineGivesAnotherKey) {
  const std::string plain = KeyOf(Slot());
  struct TCase {
    const char* Name;
    std::function<void(CGroup*)> Change;
  };
  const TCase cases[] = {
      {"a start moved by one bit", [](CGroup* g) {
         auto* s = static_cast<CStraight*>(g->GetObj(0));
         s->PositionX = std::nextafter(static_cast<double>(s->PositionX), 1.0);
       }},
      {"a straight turned round", [](CGroup* g) { g->GetObj(0)->Reversed = !g->GetObj(0)->Reversed; }},
      {"an arc's sweep", [](CGroup* g) { static_cast<CArc*>(g->GetObj(1))->DeltaAngle = kPi / 2; }},
      {"a line's type", [](CGroup* g) { g->GetObj(2)->SetLineMachineTool(kMill + 1); }},
      {"a line rotated", [](CGroup* g) { g->GetObj(2)->Angle = 0.5; }},
      {"the lines in another order", [](CGroup* g) {
         CGraphic* first = g->GetObj(0);
         g->RemoveObj(first, false);
         g->InsertObj(first, -1);
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    CGroup* slot = Slot();
    c.Change(slot);
    EXPECT_NE(KeyOf(slot), plain);
  }
  // A slot a hair longer.
  EXPECT_NE(KeyOf(Slot(-1e-9)), plain);
}

TEST_F(ExactLinesKey, AMovedCopyHasTheMovedKeyOfTheOriginalAndNothingElseHasIt) {
  CGroup* slot = MovedSlot(0, 0);
  const std::string moved = MovedKeyOf(slot);
  CGroup* copy = MovedSlot(440, -260);
  EXPECT_NE(KeyOf(copy), KeyOf(slot));
  EXPECT_EQ(MovedKeyOf(copy), moved);
  // The reference point is the first line's place.
  T2DPoint reference;
  ASSERT_TRUE(LinesReferencePoint(copy, reference));
  EXPECT_EQ(reference.x, 440.0);
  EXPECT_EQ(reference.y, -260.0);

  // One line of the copy moved by one bit, or the copy's lines in another order: another shape.
  auto* arc = static_cast<CArc*>(copy->GetObj(1));
  arc->PositionY = std::nextafter(static_cast<double>(arc->PositionY), 0.0);
  EXPECT_NE(MovedKeyOf(copy), moved);
  CGroup* turned = MovedSlot(20, 20);
  CGraphic* first = turned->GetObj(0);
  turned->RemoveObj(first, false);
  turned->InsertObj(first, -1);
  EXPECT_NE(MovedKeyOf(turned), moved);

  // A line placed through a rotation does not move with its place: no moved key.
  CGroup* rotated = MovedSlot(50, 50);
  rotated->GetObj(2)->Angle = 0.5;
  std::string key;
  EXPECT_FALSE(AppendMovedLines(key, rotated, reference));
  EXPECT_FALSE(LinesReferencePoint(nullptr, reference));
}

TEST_F(ExactLinesKey, AnItemWithALineOfAnotherKindIsNotKeyed) {
  const double xs[4] = {0, 1, 2, 3}, ys[4] = {0, 1, 1, 0};
  CGraphic* spline = view.AddSpline(xs, ys);
  std::vector<CGraphic*> lines{view.AddStraight(true, T2DPoint{3, 0}, T2DPoint{0, 0}), spline};
  std::string key;
  EXPECT_FALSE(AppendExactLines(key, Region(lines, 4)));
}

}  // namespace
