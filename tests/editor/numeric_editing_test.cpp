// Typed values applied to the drawing: each accepted value one undo step, refused and
// unparsable ones leave the item alone; the full-turn arc becomes a circle in the arc's group;
// typed sizes of a selection keep its left or bottom edge, are refused below 0.1 mm and turn
// arcs into splines only after the user agrees.
#include <gtest/gtest.h>

#include <cmath>

#include "drawing/circular.h"
#include "drawing/group.h"
#include "drawing/machine_services.h"
#include "drawing/spline.h"
#include "drawing/straight.h"
#include "drawing/text_objects.h"
#include "editor/numeric_editing.h"
#include "editor/numeric_values.h"
#include "editor/primitives_converter.h"
#include "foundation/angles.h"
#include "foundation/unit_text.h"
#include "foundation/units.h"
#include "support/command_fixture.h"

namespace {

// Each test passes CNumericEditing the text a user would type, then checks the returned
// TTypedValue, the resulting geometry and often the number of undo steps. The fixture sets the
// display units so that plain numbers mean millimetres and degrees. It also installs a counting
// spline conversion that forwards to the editor's own, so a test can tell whether splines were
// asked for. Item edits take their item as an argument, while group edits work on the current
// selection, which is why those tests select everything first.
constexpr double kDeg = 3.14159265358979323846 / 180.0;

// A conversion that counts its calls and records one undo step, as the editor's does.
class TCountingConversion : public ISplineConversion {
public:
  // The call is counted before it is forwarded, so a request that finds nothing to convert counts
  // too.
  int ConvertToSplines(CGroup* group) override {
    ++Calls;
    return Real != nullptr ? Real->ConvertToSplines(group) : 0;
  }
  // Not owned. While it is null a call is still counted but converts nothing and returns 0.
  ISplineConversion* Real = nullptr;
  int Calls = 0;
};

class NumericEditing : public CommandTest {
protected:
  void SetUp() override {
    CommandTest::SetUp();
    SetCurrentLengthUnit(0);
    SetCurrentAngleUnit(0);
    conversion.Real = &EditorSplineConversion();
    // The installed conversion is shared state outside the fixture, so the previous one is kept
    // for TearDown to put back.
    before = SetSplineConversion(&conversion);
  }
  void TearDown() override {
    // The counting conversion is a member of this fixture and dies with it, so it must be
    // uninstalled here or later calls would reach a dead object. This also undoes a test that
    // installed null.
    SetSplineConversion(before);
    SetCurrentLengthUnit(0);
    CommandTest::TearDown();
  }
  // The steps one undo each takes back.
  int UndoSteps() {
    int steps = 0;
    // One edit may leave several records on the undo list. Counting only the ukTransaction entries
    // gives one per edit, however many records it wrote.
    for (int kind : UndoKinds()) steps += kind == ukTransaction ? 1 : 0;
    return steps;
  }
  // An item as drawing leaves it: its own added step.
  template <class T>
  T* Drawn(T* item) {
    // Gives the undo list an older step, which a later undo of the typed edit must leave standing.
    View().UndoRecordObjAdded(item, true);
    return item;
  }
  void Bounds(double& minX, double& minY, double& maxX, double& maxY) {
    Selection().GetBounds(minX, minY, maxX, maxY);
  }

  // Every call makes a fresh object. A test that reads Why afterwards must keep the object it
  // called, since the reason is stored there.
  CNumericEditing Editing() { return CNumericEditing(editor.get()); }
  TCountingConversion conversion;
  ISplineConversion* before = nullptr;
};

TEST_F(NumericEditing, StraightEndsKeepTheOtherEndAndRefuseToMeetIt) {
  CStraight* line = Line(0, 0, 10, 0);
  CNumericEditing e = Editing();
  // The start moves, the end stays.
  ASSERT_EQ(e.StraightStart(*line, "2", "3"), TTypedValue::Applied);
  EXPECT_NEAR(line->PositionX, 2, 1e-12);
  // Moving the start alone would carry the end along, because a line is held as a start and an
  // offset. Here the offset has to change from (10, 0) to (8, -3) for the end to stay at (10, 0).
  EXPECT_NEAR(line->GetEndPoint().x, 10, 1e-12);
  EXPECT_NEAR(line->GetEndPoint().y, 0, 1e-12);
  // Onto the end (within 0.0001 in both coordinates): refused; just outside: taken.
  EXPECT_EQ(e.StraightStart(*line, "10.00005", "-0.00009"), TTypedValue::Refused);
  EXPECT_NEAR(line->PositionX, 2, 1e-12);
  EXPECT_EQ(e.StraightEnd(*line, "2", "3.00001"), TTypedValue::Refused);
  // X equals the start's, but Y is 0.0002 away from 3. One coordinate outside the tolerance is
  // enough for the value to be taken.
  EXPECT_EQ(e.StraightEnd(*line, "2", "3.0002"), TTypedValue::Applied);
  EXPECT_NEAR(line->PositionX, 2, 1e-12);
  // Texts that do not parse leave the line alone; the Y box is not read without an X.
  EXPECT_EQ(e.StraightEnd(*line, "x", "5"), TTypedValue::NotParsed);
  EXPECT_EQ(e.StraightEnd(*line, "5", ""), TTypedValue::NotParsed);
  EXPECT_NEAR(line->GetEndPoint().y, 3.0002, 1e-12);
}

TEST_F(NumericEditing, ALengthKeepsStartAndDirectionAndANegativeOneFlipsTheLine) {
  CStraight* line = Drawn(Line(1, 1, 3, 1));  // length 2 towards +x
  CNumericEditing e = Editing();
  const int steps = UndoSteps();
  // The direction is (1, 0), so -5 puts the end at 1 - 5 = -4. The angle text "0" plays no part
  // while the line has a length of its own.
  ASSERT_EQ(e.StraightLength(*line, "-5", "0"), TTypedValue::Applied);
  EXPECT_NEAR(line->PositionX, 1, 1e-12);
  EXPECT_NEAR(line->GetEndPoint().x, -4, 1e-12);
  EXPECT_NEAR(line->GetEndPoint().y, 1, 1e-12);
  EXPECT_EQ(UndoSteps(), steps + 1) << "one undo step";
  editor->MakeUndo();
  EXPECT_NEAR(line->GetEndPoint().x, 3, 1e-12);
  // Lengths under 0.0001 in magnitude are refused; expressions are lengths too.
  EXPECT_EQ(e.StraightLength(*line, "0.00009", "0"), TTypedValue::Refused);
  // The undo above restored the end to 3, so this starts from length 2 again and ends at 1 + 4 =
  // 5.
  EXPECT_EQ(e.StraightLength(*line, "2*2", "0"), TTypedValue::Applied);
  EXPECT_NEAR(line->GetEndPoint().x, 5, 1e-12);
  // A line of no length takes the direction of its angle box (none when that does not parse).
  CStraight* dot = Line(0, 0, 0, 0);
  ASSERT_EQ(e.StraightLength(*dot, "10", "90"), TTypedValue::Applied);
  EXPECT_NEAR(dot->DeltaX, 0, 1e-9);
  EXPECT_NEAR(dot->DeltaY, 10, 1e-9);
  CStraight* other = Line(0, 0, 0, 0);
  // An unreadable angle does not make the edit fail: the length is still applied, along +x.
  ASSERT_EQ(e.StraightLength(*other, "10", "up"), TTypedValue::Applied);
  EXPECT_NEAR(other->DeltaX, 10, 1e-9);
}

TEST_F(NumericEditing, AnAngleTurnsTheLineAboutItsStartKeepingItsLength) {
  CStraight* line = Line(1, 2, 4, 6);  // length 5
  // The typed angle is measured from +x and is not added to the present direction. The end lands
  // at (1 - 5, 2) = (-4, 2), whereas a half turn from the old direction would give (-2, -2).
  ASSERT_EQ(Editing().StraightAngle(*line, "180"), TTypedValue::Applied);
  EXPECT_NEAR(line->PositionX, 1, 1e-12);
  EXPECT_NEAR(line->GetEndPoint().x, -4, 1e-9);
  EXPECT_NEAR(line->GetEndPoint().y, 2, 1e-9);
}

TEST_F(NumericEditing, CirclesTakeRadiusOrHalfTheDiameter) {
  CCircle* circle = View().AddCircle(true, T2DPoint{0, 0}, 3);
  CNumericEditing e = Editing();
  struct Case {
    const char* text;
    bool diameter;
    TTypedValue result;
    double radius;
  } cases[] = {
      {"10", true, TTypedValue::Applied, 5},      {"8", false, TTypedValue::Applied, 8},
      {"0.019", true, TTypedValue::Refused, 8},   {"0.02", true, TTypedValue::Applied, 0.01},
      {"-4", false, TTypedValue::Refused, 0.01},  {"ten", true, TTypedValue::NotParsed, 0.01},
  };
  // The rows run in order on one circle, so a refused or unreadable row expects the radius left by
  // the row before. The limit applies to the radius after halving: a diameter of 0.019 gives
  // 0.0095 and is refused, 0.02 gives exactly 0.01 and is taken.
  for (const Case& c : cases) {
    EXPECT_EQ(e.CircleRadius(*circle, c.text, c.diameter), c.result) << c.text;
    EXPECT_NEAR(circle->Radius, c.radius, 1e-12) << c.text;
  }
  ASSERT_EQ(e.CircleCentre(*circle, "1+1", "-3"), TTypedValue::Applied);
  EXPECT_NEAR(circle->PositionX, 2, 1e-12);
  EXPECT_NEAR(circle->PositionY, -3, 1e-12);
}

TEST_F(NumericEditing, ArcAnglesComeIntoOneTurn) {
  CArc* arc = View().AddArc(true, T2DPoint{0, 0}, 5, 0, kTwoPi / 4);
  CNumericEditing e = Editing();
  CCircle* circle = nullptr;
  struct Case {
    const char* text;
    TTypedValue result;
    double degrees;
  } cases[] = {{"-90", TTypedValue::Applied, 270}, {"400", TTypedValue::Applied, 40},
               {"0.5", TTypedValue::Refused, 40},  {"720", TTypedValue::Refused, 40},
               {"?", TTypedValue::NotParsed, 40}};
  // The rows build on each other: -90 gains a turn to become 270, 400 loses one to become 40, and
  // the rest must leave 40 in place. Two whole turns are refused, although a typed 360 makes a
  // circle.
  for (const Case& c : cases) {
    EXPECT_EQ(e.ArcIncludedAngle(arc, c.text, circle), c.result) << c.text;
    // The call takes the arc pointer by reference and clears it when the arc turns into a circle,
    // so it is checked before the arc is read again.
    ASSERT_NE(arc, nullptr);
    EXPECT_EQ(circle, nullptr);
    EXPECT_NEAR(arc->GetDeltaAngle(), c.degrees * kDeg, 1e-9) << c.text;
  }
  ASSERT_EQ(e.ArcStartAngle(*arc, "-90"), TTypedValue::Applied);
  EXPECT_NEAR(arc->GetStartAngle(), 270 * kDeg, 1e-9);
  EXPECT_EQ(e.ArcRadius(*arc, "0.009"), TTypedValue::Refused);
  EXPECT_NEAR(arc->Radius, 5, 1e-12);
}

TEST_F(NumericEditing, AFullTurnMakesTheArcACircleInItsGroupAsOneUndoStep) {
  CArc* arc = Drawn(View().AddArc(true, T2DPoint{4, 5}, 3, 0, kTwoPi / 4));
  // A setting given to the arc so that its transfer to the circle can be checked.
  arc->SetLineMachineTool(mttExport);
  Line(20, 0, 30, 0);
  editor->SelectAll();
  CGroup* group = editor->CreatePersistentGroup();
  ASSERT_NE(group, nullptr);
  ASSERT_EQ(arc->GetGroup(), group);
  View().ClearSelection();
  const int items = View().GetGraphObjCount();
  // Taken after drawing and grouping, so the difference counts the typed angle alone.
  const int steps = UndoSteps();

  CCircle* circle = nullptr;
  // The call clears the pointer it is given, so a copy is passed. The original still holds the old
  // address afterwards and must not be dereferenced.
  CArc* shown = arc;
  ASSERT_EQ(Editing().ArcIncludedAngle(shown, "360", circle), TTypedValue::Applied);
  EXPECT_EQ(shown, nullptr) << "the arc is gone";
  ASSERT_NE(circle, nullptr);
  EXPECT_NEAR(circle->PositionX, 4, 1e-12);
  EXPECT_NEAR(circle->PositionY, 5, 1e-12);
  EXPECT_NEAR(circle->Radius, 3, 1e-12);
  EXPECT_EQ(circle->GetLineMachineTool(), mttExport);
  EXPECT_EQ(circle->GetGroup(), group);
  EXPECT_EQ(View().GetGraphObjCount(), items);
  EXPECT_EQ(UndoSteps(), steps + 1);
  // One undo brings the arc back.
  editor->MakeUndo();
  // After the undo the items are looked up by type, because neither pointer from before can be
  // relied on.
  int arcs = 0, circles = 0;
  for (int i = 0; i < View().GetGraphObjCount(); ++i) {
    CDrawingPrim* item = View().GetGraphObj(i);
    if (dynamic_cast<CArc*>(item) != nullptr) ++arcs;
    else if (dynamic_cast<CCircle*>(item) != nullptr) ++circles;
  }
  EXPECT_EQ(arcs, 1);
  EXPECT_EQ(circles, 0);
}

TEST_F(NumericEditing, SplinePointsMayMeetSomeButNotAllOfTheOthers) {
  const T2DPoint points[4] = {{0, 0}, {1, 1}, {2, 1}, {3, 0}};
  CSpline* spline = View().AddSpline(true, points);
  CNumericEditing e = Editing();
  // Point numbers start at 0. Point 1 lands on point 0, which is allowed while points 2 and 3 lie
  // elsewhere.
  ASSERT_EQ(e.SplinePoint(*spline, 1, "0", "0"), TTypedValue::Applied);
  EXPECT_NEAR(spline->GetControlCoord(1, 0), 0, 1e-12);
  // All three others made equal, then the fourth typed onto them.
  ASSERT_EQ(e.SplinePoint(*spline, 2, "0", "0"), TTypedValue::Applied);
  // Points 0, 1 and 2 now share the origin. Point 3 would come within 0.0001 of them all and leave
  // the spline without extent.
  EXPECT_EQ(e.SplinePoint(*spline, 3, "0.00005", "0"), TTypedValue::Refused);
  EXPECT_NEAR(spline->GetControlCoord(3, 0), 3, 1e-12);
  EXPECT_EQ(e.SplinePoint(*spline, 4, "1", "1"), TTypedValue::Refused) << "no fifth point";
}

TEST_F(NumericEditing, TypedTextLosesControlAndHighCharacters) {
  // The literal is split because a hex escape takes in every hex digit that follows, and C and D
  // are hex digits. Both bytes of the two-byte UTF-8 letter are dropped.
  EXPECT_EQ(CNumericEditing::CleanTypedText("A\tB\x01" "C\xc3\xa9" "D"), "ABCD");
  // Space and tilde are the first and last printable ASCII characters, so both ends of the kept
  // range are covered.
  EXPECT_EQ(CNumericEditing::CleanTypedText(" ~x"), " ~x");
}

TEST_F(NumericEditing, GroupPositionMovesTheLowerLeftCorner) {
  Line(2, 3, 12, 8);
  Line(5, 1, 6, 2);
  editor->SelectAll();
  // The corner is that of the common bounds, (2, 1): its X comes from the first line and its Y
  // from the second. Everything shifts by (-2, -1), which takes the upper corner from (12, 8) to
  // (10, 7).
  ASSERT_EQ(Editing().GroupPosition("0", "0"), TTypedValue::Applied);
  double minX, minY, maxX, maxY;
  Bounds(minX, minY, maxX, maxY);
  EXPECT_NEAR(minX, 0, 1e-9);
  EXPECT_NEAR(minY, 0, 1e-9);
  EXPECT_NEAR(maxX, 10, 1e-9);
  EXPECT_NEAR(maxY, 7, 1e-9);
}

TEST_F(NumericEditing, GroupSizesKeepTheLeftOrBottomEdgeAndNeverGoBelowATenthOfAMillimetre) {
  Drawn(Line(2, 3, 12, 8));
  editor->SelectAll();
  double minX, minY, maxX, maxY;
  struct Case {
    bool length;
    const char* text;
    double extent;
  } cases[] = {{true, "20", 20}, {false, "10", 10}, {true, "0.1", 0.1}, {false, "0.1", 0.1}, {true, "5*2", 10}};
  // Each row scales what the previous one left. The smallest size, 0.1, is itself accepted, and
  // the last row grows the length from 0.1 back to 10, so a selection shrunk that far can still be
  // resized.
  for (const Case& c : cases) {
    const int steps = UndoSteps();
    const TTypedValue r = c.length ? Editing().GroupLength(c.text) : Editing().GroupWidth(c.text);
    EXPECT_EQ(r, TTypedValue::Applied) << c.text;
    EXPECT_EQ(UndoSteps(), steps + 1) << c.text;
    Bounds(minX, minY, maxX, maxY);
    EXPECT_NEAR(minX, 2, 1e-9) << c.text;
    EXPECT_NEAR(minY, 3, 1e-9) << c.text;
    EXPECT_NEAR(c.length ? maxX - minX : maxY - minY, c.extent, 1e-9) << c.text;
  }
  EXPECT_EQ(Editing().GroupLength("long"), TTypedValue::NotParsed);
  // One call for each of the five accepted sizes; the unreadable text is turned away before the
  // conversion is reached.
  EXPECT_EQ(conversion.Calls, 5) << "asked to convert, with nothing to convert";
  EXPECT_TRUE(messages.Shown.empty()) << "straights alone ask nothing";
}

// A size below a tenth of a millimetre (zero and negative ones among them) is not rounded up
// unseen: it is refused with the reason, and the selection keeps its size and undo steps.
TEST_F(NumericEditing, GroupSizesBelowATenthOfAMillimetreAreRefusedWithTheReason) {
  Drawn(Line(2, 3, 12, 8));
  editor->SelectAll();
  // Formatted by the same function as the limit in the message, so the expected text follows the
  // display unit.
  const AnsiString smallest = FormatLengthInDisplayUnitsDefault(kSmallestGroupExtent);
  const struct {
    bool length;
    const char* text;
  } cases[] = {{true, "0"}, {true, "-3"}, {true, "0.0999"}, {false, "0"}, {false, "-10"}, {false, "0.05"}};
  // A negative size is refused here, unlike a straight's length, where the sign flips the line.
  // Since no row is taken, all of them see the same 10 by 5 selection.
  for (const auto& c : cases) {
    const int steps = UndoSteps();
    CNumericEditing e = Editing();
    EXPECT_EQ(c.length ? e.GroupLength(c.text) : e.GroupWidth(c.text), TTypedValue::Refused) << c.text;
    EXPECT_EQ(e.Why, AnsiString(c.length ? "The length" : "The width") + " must be at least " + smallest + "." +
                         kValueKeptNote)
        << c.text;
    EXPECT_EQ(UndoSteps(), steps) << c.text;
    double minX, minY, maxX, maxY;
    Bounds(minX, minY, maxX, maxY);
    EXPECT_NEAR(maxX - minX, 10, 1e-9) << c.text;
    EXPECT_NEAR(maxY - minY, 5, 1e-9) << c.text;
  }
  EXPECT_EQ(conversion.Calls, 0) << "nothing converted for a refused size";
}

TEST_F(NumericEditing, AGroupWithoutExtentIgnoresTheTypedSize) {
  Line(0, 0, 0, 10);  // no extent along x
  editor->SelectAll();
  // No scale factor can turn an extent of 0 into 5, so the value is passed over without counting
  // as refused. The same line is 10 high, so its width can be set.
  EXPECT_EQ(Editing().GroupLength("5"), TTypedValue::Ignored);
  EXPECT_EQ(Editing().GroupWidth("5"), TTypedValue::Applied);
}

TEST_F(NumericEditing, SizesOverArcsAskFirstAndNoChangesNothing) {
  Drawn(View().AddCircle(true, T2DPoint{10, 10}, 5));
  Drawn(Line(0, 0, 20, 0));
  editor->SelectAll();
  const int items = View().GetGraphObjCount();
  const int steps = UndoSteps();
  double minX, minY, maxX, maxY;

  // The service answers No.
  class TNo : public TRecordingMessages {
  public:
    bool Confirm(const AnsiString& text) override {
      Shown.push_back(text);
      return false;
    }
  } no;
  SetMessageDialogService(&no);
  EXPECT_EQ(Editing().GroupLength("40"), TTypedValue::Refused);
  // The usual service goes back before any assertion that could end the test early, since the
  // other one is a local object.
  SetMessageDialogService(&messages);
  ASSERT_EQ(no.Shown.size(), 1u);
  EXPECT_EQ(no.Shown[0], kSplineQuestion);
  // Comparing with the constant alone would accept any wording, so the opening sentence is also
  // checked literally.
  EXPECT_EQ(no.Shown[0].rfind("This action will generate splines from arcs or circles. ", 0), 0u);
  EXPECT_EQ(conversion.Calls, 0);
  EXPECT_EQ(View().GetGraphObjCount(), items);
  EXPECT_EQ(UndoSteps(), steps);
  Bounds(minX, minY, maxX, maxY);
  EXPECT_NEAR(maxX - minX, 20, 1e-9);

  // Yes: converted and scaled; one undo restores the circle and the old size.
  ASSERT_EQ(Editing().GroupLength("40"), TTypedValue::Applied);
  // Still 1 in total, because the refused attempt never reached the conversion.
  EXPECT_EQ(conversion.Calls, 1);
  // The bounds are read from the selection, so this also relies on the new splines having taken
  // the circle's place in it.
  Bounds(minX, minY, maxX, maxY);
  EXPECT_NEAR(minX, 0, 1e-6);
  EXPECT_NEAR(maxX - minX, 40, 1e-6);
  bool circleLeft = false;
  for (int i = 0; i < View().GetGraphObjCount(); ++i)
    if (dynamic_cast<CCircle*>(View().GetGraphObj(i)) != nullptr) circleLeft = true;
  EXPECT_FALSE(circleLeft) << "the circle became splines";
  // Conversion and scaling belong to one step: a single undo must bring back the circle with
  // radius 5 and the old item count.
  editor->MakeUndo();
  int circles = 0;
  for (int i = 0; i < View().GetGraphObjCount(); ++i)
    if (auto* c = dynamic_cast<CCircle*>(View().GetGraphObj(i))) {
      ++circles;
      EXPECT_NEAR(c->Radius, 5, 1e-9);
    }
  EXPECT_EQ(circles, 1);
  EXPECT_EQ(View().GetGraphObjCount(), items);
}

TEST_F(NumericEditing, ASizeTooSmallOverArcsIsRefusedBeforeTheSplineQuestion) {
  Drawn(View().AddCircle(true, T2DPoint{10, 10}, 5));
  Drawn(Line(0, 0, 20, 0));
  editor->SelectAll();
  CNumericEditing e = Editing();
  // The circle would call for the question, but the size is checked first, so the user is never
  // asked to agree to something that would then be refused.
  EXPECT_EQ(e.GroupWidth("-5"), TTypedValue::Refused);
  EXPECT_TRUE(messages.Shown.empty()) << "no question for a size that is not taken";
  EXPECT_FALSE(e.Why.empty());
  EXPECT_EQ(conversion.Calls, 0);
  int circles = 0;
  for (int i = 0; i < View().GetGraphObjCount(); ++i) circles += dynamic_cast<CCircle*>(View().GetGraphObj(i)) != nullptr;
  EXPECT_EQ(circles, 1);
}

TEST_F(NumericEditing, WithoutAConversionSizesOverArcsAreRefusedUnasked) {
  SetSplineConversion(nullptr);
  View().AddArc(true, T2DPoint{0, 0}, 5, 0, 1);
  Line(0, 0, 20, 5);
  editor->SelectAll();
  // The size itself is valid. The refusal comes from the arc, which cannot be scaled without a
  // conversion, and asking would be pointless when a yes could not be carried out.
  EXPECT_EQ(Editing().GroupWidth("40"), TTypedValue::Refused);
  EXPECT_TRUE(messages.Shown.empty());
}

}  // namespace
