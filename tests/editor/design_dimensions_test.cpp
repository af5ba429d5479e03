// Design dimensions: the text size of a view, labels that never read right to left, the
// economical labels of closed outlines, radius and diameter texts, one undo step for a whole
// run behind the lock question, and the bend and tap notes with the guard that takes them away.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <typeinfo>

#include "drawing/circular.h"
#include "drawing/collection.h"
#include "drawing/drawing_classes.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/stroke_font.h"
#include "drawing/text_objects.h"
#include "editor/design_dimensions.h"
#include "foundation/angles.h"
#include "foundation/assertion.h"
#include "foundation/unit_text.h"
#include "foundation/units.h"
#include "support/command_fixture.h"
#include "support/machine_lines.h"

namespace {

constexpr const char* kLockQuestion =
    "Confirmation: This drawing is currently locked. Please confirm that you want to make this change.";
constexpr std::uint8_t kBender = 6;

// Expected captions are built with the formatter for the current units, so the tests state sizes
// in millimetres and do not fix the unit or the number of decimals in a label.
AnsiString Length(double mm) { return FormatLengthInCurrentUnits(mm, true); }

// Fixture for two paths. AddSimpleDimensions and the Build functions write labels into the view,
// and the helpers here read them back. AddDesignDimensions and CDesignNotes give the items they
// made as a list that the tests index. Tests that expect notes install the bend and tap services
// first, because without them no note is made.
class DesignDimensions : public CommandTest {
protected:
  void SetUp() override {
    CommandTest::SetUp();
    RegisterDrawingClasses();
    RegisterTestLineParams();
  }
  // The labels and notes written so far.
  std::vector<CText*> Texts(CDrawingContainer& view) {
    std::vector<CText*> found;
    for (CGraphic* p : *view.GraphObjList)
      if (typeid(*p) == typeid(CText)) found.push_back(static_cast<CText*>(p));
    return found;
  }
  std::vector<CText*> Texts() { return Texts(View()); }
  std::vector<AnsiString> Captions() {
    std::vector<AnsiString> captions;
    for (CText* t : Texts()) captions.push_back(t->GetText());
    return captions;
  }
  // The middle of a label's baseline, where a label is centred.
  static T2DPoint BaselineMiddle(CText* text) {
    // Half the width, with the sign turned for a mirrored text, which runs from its position the
    // other way. At angle 0, a position of x 3 and a width of 10 the middle is x 8, or x -2 when
    // mirrored.
    const double w = text->GetTextWidth() / 2.0 * (text->MirroredHorizontally ? -1.0 : 1.0);
    return T2DPoint{text->PositionX + w * std::cos(text->Angle), text->PositionY + w * std::sin(text->Angle)};
  }
  CMachineDrawingContainer& MachineView() { return *dynamic_cast<CMachineDrawingContainer*>(&View()); }
  // A closed mill outline of the size, its lines standing 10 high.
  CGroup* MillOutline(double width, double height) {
    CGroup* g = View().AddRectangle(true, false, T2DPoint{0, 0}, T2DPoint{width, height});
    g->SetLineMachineTool(mttMill);
    g->SetHeight(1, 10);
    return g;
  }
};

}  // namespace

// ---------------------------------------------------------------- labels

TEST_F(DesignDimensions, TheTextHeightIsAHundredthOfTheLargerExtentOfTheCutLines) {
  EXPECT_DOUBLE_EQ(GetDimensionTextHeight(View()), 0.0);
  Line(0, 0, 200, 0);
  Line(0, 0, 0, 50);
  // Comment and export lines are left out.
  Line(-500, 0, 500, 0)->SetLineMachineTool(mttComment);
  // Counted in, the comment line (1000 wide) would give a height of 10 and this one (1800 high)
  // 18, so the 2 below has to come from the 200 by 50 of the first two lines.
  Line(0, -900, 0, 900)->SetLineMachineTool(mttExport);
  EXPECT_DOUBLE_EQ(GetDimensionTextHeight(View()), 2.0);
  SetDimensionTextSize(View());
  EXPECT_DOUBLE_EQ(DimTextHeight, 2.0);
  EXPECT_DOUBLE_EQ(DimTextOffset, 1.0);
}

TEST_F(DesignDimensions, ALengthLabelNeverReadsRightToLeftAndStandsOnItsLeft) {
  struct Case {
    const char* name;
    T2DPoint from, to;
    double angle;      // of the label
    T2DPoint side;     // the direction from the line's middle to the label's
  };
  const double h = kPi / 2;
  // The side is the reading direction turned a quarter counterclockwise, (-sin, cos) of the angle.
  // Downwards is 270 degrees and gives (1, 0), to the right on the sheet. The line down to the
  // left runs at 225 degrees, so its label is turned by a half to 45 and stands at the upper left.
  const Case cases[] = {
      {"left to right", {0, 0}, {100, 0}, 0.0, {0, 1}},
      {"right to left", {100, 0}, {0, 0}, 0.0, {0, 1}},
      {"upwards", {0, 0}, {0, 100}, h, {-1, 0}},
      {"downwards", {0, 100}, {0, 0}, 3 * h, {1, 0}},
      {"down to the left", {100, 100}, {0, 0}, h / 2, {-std::sqrt(0.5), std::sqrt(0.5)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    View().ClearAll();
    CStraight* line = Line(c.from.x, c.from.y, c.to.x, c.to.y);
    ASSERT_TRUE(AddSimpleDimensions(*editor));
    const std::vector<CText*> texts = Texts();
    ASSERT_EQ(texts.size(), 1u);
    CText* label = texts[0];
    EXPECT_EQ(label->GetText(), Length(std::hypot(c.to.x - c.from.x, c.to.y - c.from.y)));
    EXPECT_EQ(label->GetLineMachineTool(), mttComment);
    EXPECT_NEAR(label->Angle, c.angle, 1e-9);
    EXPECT_DOUBLE_EQ(label->Height, DimTextHeight);
    // A label's position is where its text starts, so its middle is compared instead. In the first
    // case the extent of 100 gives a height of 1 and an offset of 0.5, which puts the middle at
    // (50, 0.5).
    const T2DPoint m = BaselineMiddle(label);
    const double midX = (c.from.x + c.to.x) / 2, midY = (c.from.y + c.to.y) / 2;
    EXPECT_NEAR(m.x, midX + c.side.x * DimTextOffset, 1e-9);
    EXPECT_NEAR(m.y, midY + c.side.y * DimTextOffset, 1e-9);
    EXPECT_EQ(line->GetGroup(), nullptr);
  }
}

TEST_F(DesignDimensions, ClosedOutlinesAreLabelledOncePerDistinctSide) {
  struct Case {
    const char* name;
    std::vector<T2DPoint> points;
    bool closed;
    std::vector<double> lengths;  // of the labels, in any order
  };
  std::vector<T2DPoint> hexagon;
  for (int k = 0; k < 6; ++k) hexagon.push_back({30 * std::cos(k * kPi / 3), 30 * std::sin(k * kPi / 3)});
  // In a closed outline a size is labelled once, however many sides have it. The trapezoid's legs
  // are both the root of 15 * 15 + 20 * 20, which is 25, so its four sides give three labels. The
  // open group keeps both labels of 40, because equal sides are not merged there.
  const Case cases[] = {
      {"square", {{0, 0}, {40, 0}, {40, 40}, {0, 40}}, true, {40}},
      {"rectangle", {{0, 0}, {40, 0}, {40, 20}, {0, 20}}, true, {40, 20}},
      {"regular hexagon", hexagon, true, {30}},
      // The two legs are of one size.
      {"trapezoid", {{0, 0}, {60, 0}, {45, 20}, {15, 20}}, true, {60, 25, 30}},
      {"open group of three straights", {{0, 0}, {40, 0}, {40, 20}, {0, 20}}, false, {40, 20, 40}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    View().ClearAll();
    std::vector<CGraphic*> lines;
    // An open outline has one line fewer than points. With four points the closed case runs to i =
    // 3, where the modulo below joins the last point to the first; the open case stops at i = 2.
    const std::size_t n = c.closed ? c.points.size() : c.points.size() - 1;
    for (std::size_t i = 0; i < n; ++i) {
      const T2DPoint& a = c.points[i];
      const T2DPoint& b = c.points[(i + 1) % c.points.size()];
      lines.push_back(Line(a.x, a.y, b.x, b.y));
    }
    View().NewGroupFromItems(lines.data(), static_cast<int>(lines.size()));
    ASSERT_TRUE(AddSimpleDimensions(*editor));
    std::vector<AnsiString> expected;
    for (double l : c.lengths) expected.push_back(Length(l));
    std::vector<AnsiString> captions = Captions();
    std::sort(expected.begin(), expected.end());
    std::sort(captions.begin(), captions.end());
    EXPECT_EQ(captions, expected);
  }
}

TEST_F(DesignDimensions, SquaresAndRectanglesAreLabelledOnTheirTopAndRightSides) {
  View().AddRectangle(true, false, T2DPoint{0, 0}, T2DPoint{40, 20});
  ASSERT_TRUE(AddSimpleDimensions(*editor));
  const std::vector<CText*> texts = Texts();
  ASSERT_EQ(texts.size(), 2u);
  CText* top = texts[0]->GetText() == Length(40) ? texts[0] : texts[1];
  CText* right = top == texts[0] ? texts[1] : texts[0];
  EXPECT_NEAR(BaselineMiddle(top).x, 20, 1e-9);
  EXPECT_GT(BaselineMiddle(top).y, 20);
  EXPECT_NEAR(std::fabs(BaselineMiddle(right).x - 40), DimTextOffset, 1e-9);
  EXPECT_NEAR(BaselineMiddle(right).y, 10, 1e-9);
}

TEST_F(DesignDimensions, CirclesGetTheirDiameterAboveAndArcsTheirRadiusOutsideTheMiddle) {
  for (bool mirrored : {false, true}) {
    SCOPED_TRACE(mirrored ? "mirrored view" : "plain view");
    View().ClearAll();
    editor->SetMirrorX(mirrored);
    Line(-100, 0, 100, 0);  // the view's extent: 200, a text height of 2
    // A diameter of 10 here and a radius of 10 on the next line give the same number, so the
    // letters D and R alone tell the two labels apart.
    View().AddCircle(true, T2DPoint{3, 4}, 5);
    View().AddArc(true, T2DPoint{50, 0}, 10, 0.0, kPi / 2);
    ASSERT_TRUE(AddSimpleDimensions(*editor));
    CText* diameter = nullptr;
    CText* radius = nullptr;
    for (CText* t : Texts()) {
      if (t->GetText() == "D " + Length(10)) diameter = t;
      if (t->GetText() == "R " + Length(10)) radius = t;
    }
    ASSERT_NE(diameter, nullptr);
    ASSERT_NE(radius, nullptr);
    EXPECT_EQ(diameter->MirroredHorizontally, mirrored);
    // Centred above the circle, whichever way the view shows texts.
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    // A mirrored text extends to the other side of its position, so centring is checked on the
    // bounds, which work for both views.
    diameter->GetBounds(x0, y0, x1, y1);
    EXPECT_NEAR((x0 + x1) / 2, 3.0, 1e-9);
    EXPECT_DOUBLE_EQ(diameter->PositionY, 4 + 5 + 1.0);
    EXPECT_DOUBLE_EQ(diameter->Angle, 0.0);
    if (mirrored) continue;
    // Across the radius at the middle of the sweep, just outside the arc.
    const T2DPoint m = BaselineMiddle(radius);
    // 11 is the radius of 10 plus the offset of 1, taken at 45 degrees, the middle of the sweep
    // from 0 to 90: about (57.78, 7.78).
    EXPECT_NEAR(m.x, 50 + 11 * std::cos(kPi / 4), 1e-9);
    EXPECT_NEAR(m.y, 11 * std::sin(kPi / 4), 1e-9);
    EXPECT_NEAR(radius->Angle, NormalizeAngle(kPi / 4 - kPi / 2), 1e-9);
  }
}

TEST_F(DesignDimensions, TheSelectionAloneIsLabelledAndStaysSelected) {
  CStraight* chosen = Line(0, 0, 30, 0);
  Line(0, 10, 50, 10);
  editor->SelectObjects(chosen, zeNone, false);
  ASSERT_TRUE(AddSimpleDimensions(*editor));
  EXPECT_EQ(Captions(), std::vector<AnsiString>{Length(30)});
  EXPECT_EQ(Selection().GetItemsCount(), 1);
  EXPECT_EQ(Selection().GetItem(0), chosen);
}

TEST_F(DesignDimensions, OneUndoRemovesAWholeRunAndALockedDesignAsksFirst) {
  View().AddRectangle(true, false, T2DPoint{0, 0}, T2DPoint{40, 20});
  View().AddCircle(true, T2DPoint{60, 0}, 5);
  Line(0, 50, 80, 50);
  View().AddArc(true, T2DPoint{0, 0}, 10, 1.0, 1.0);
  editor->SetReadOnly(true);
  // The list counts entries, not steps: a step is a transaction entry followed by its records. The
  // number serves to show that a cancelled run adds nothing and that one undo takes away
  // everything a confirmed run added.
  const int steps = View().UndoList->GetCount();

  // Cancel: nothing is written.
  surface.AnswerOk = false;
  EXPECT_FALSE(AddSimpleDimensions(*editor));
  EXPECT_EQ(surface.Questions, std::vector<AnsiString>{kLockQuestion});
  EXPECT_TRUE(Texts().empty());
  EXPECT_EQ(View().UndoList->GetCount(), steps);

  // OK: the labels are written and the design is locked again.
  surface.AnswerOk = true;
  EXPECT_TRUE(AddSimpleDimensions(*editor));
  // Two for the rectangle, whose four sides have two sizes, and one each for the circle, the
  // straight and the arc.
  EXPECT_EQ(Texts().size(), 5u);
  EXPECT_TRUE(editor->GetReadOnlySilent());
  View().Undo();
  EXPECT_TRUE(Texts().empty());
  EXPECT_EQ(View().UndoList->GetCount(), steps);
}

TEST_F(DesignDimensions, DegenerateLinesGetNothingAndEveryBuilderNeedsTheSimpleKind) {
  SetDimensionTextSize(View());
  EXPECT_EQ(BuildLengthDimension(View(), kAllDimensionFlags, T2DPoint{1, 1}, T2DPoint{1.00005, 1}), nullptr);
  EXPECT_EQ(BuildRadiusDimension(View(), kAllDimensionFlags, 1.0, 0.0, 0.0001, 0, 0), nullptr);
  EXPECT_TRUE(Texts().empty());
  // From here to the end of the test a failed assertion is thrown as EAssertionFailed, so it can
  // be caught and its message read.
  ScopedThrowingAssertions throwing;
  try {
    // The line is 10 long, so it is not turned down as degenerate; what stops it is the missing
    // BuildSimpleDimension flag, as dfAddToView alone is not enough.
    BuildLengthDimension(View(), dfAddToView, T2DPoint{0, 0}, T2DPoint{10, 0});
    ADD_FAILURE() << "no assertion";
  } catch (const EAssertionFailed& e) {
    EXPECT_NE(e.Message().find("Assertion failed: BuildSimpleDimension"), std::string::npos);
  }
  EXPECT_THROW(BuildRadiusDimension(View(), dfAddToView, 1.0, 0.0, 5, 0, 0), EAssertionFailed);
}

// ---------------------------------------------------------------- manufacturing notes

TEST_F(DesignDimensions, WithoutTheBendersAndTappersServicesNoNoteIsMade) {
  // Null is an accepted setting here and means no notes at all, although the tapped hole below
  // would otherwise get one.
  ScopedBendTapServices none(nullptr);
  MillOutline(100, 50);
  MachineView().AddCircleForMachine(mttTapper, true, 20, 20, 3);
  TListT<CDrawingPrim> notes(false, true);
  AddDesignDimensions(editor.get(), *editor->GetDesign(), notes, true, true, true, false);
  EXPECT_EQ(notes.GetCount(), 0);
  EXPECT_TRUE(Texts().empty());
}

TEST_F(DesignDimensions, TapAndBendNotesAreALeaderAndATextGroupedAtTheirLine) {
  // Declared before the scoped installer, so it is destroyed after it and the installed pointer
  // stays valid for the whole test.
  PlainBendTapServices services;
  ScopedBendTapServices installed(&services);
  struct Case {
    const char* name;
    double width, height, t;
  };
  // The leader's unit: 0.004 of the larger extent of the region around the line, at most 1.
  const Case cases[] = {{"100 x 50", 100, 50, 0.4}, {"300 x 100", 300, 100, 1.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    View().ClearAll();
    MillOutline(c.width, c.height);
    CCircle* hole = MachineView().AddCircleForMachine(mttTapper, true, 20, 20, 3);
    CStraight* bend = MachineView().AddStraightForMachine(kBender, true, 50, 0, 50, c.height);
    // The angle is entered under the line's pointer, so this has to come after the line is made
    // and before the notes are built.
    services.BendAngles[bend] = kPi / 2;
    MachineView().AddCircleForMachine(mttMill, true, 70, 20, 3);  // no note for other lines
    TListT<CDrawingPrim> notes(false, true);
    AddDesignDimensions(editor.get(), *editor->GetDesign(), notes, false, true, true, false);
    // Two notes of four items in a fixed order: first leader, second leader, text, group. Indexes
    // 0 to 3 are the bend note and 4 to 7 the tap note.
    ASSERT_EQ(notes.GetCount(), 8);

    // Items are walked from the last, so the bend note comes first.
    auto* leader1 = dynamic_cast<CStraight*>(notes[4]);
    auto* leader2 = dynamic_cast<CStraight*>(notes[5]);
    auto* text = dynamic_cast<CText*>(notes[6]);
    auto* group = dynamic_cast<CGroup*>(notes[7]);
    ASSERT_TRUE(leader1 && leader2 && text && group);
    // 100 * 0.004 is 0.4; 300 would give 1.2 and is cut to 1. With 0.4 the leader climbs from (23,
    // 20) to (25, 22), then runs level to x 31, and the text starts at (25.4, 22.4).
    const double t = c.t;
    EXPECT_DOUBLE_EQ(leader1->PositionX, 23.0);
    EXPECT_DOUBLE_EQ(leader1->PositionY, 20.0);
    EXPECT_NEAR(leader1->DeltaX, 5 * t, 1e-12);
    EXPECT_NEAR(leader1->DeltaY, 5 * t, 1e-12);
    EXPECT_NEAR(leader2->PositionX, 23 + 5 * t, 1e-12);
    EXPECT_NEAR(leader2->DeltaX, 15 * t, 1e-12);
    EXPECT_NEAR(leader2->DeltaY, 0.0, 1e-12);
    EXPECT_NEAR(text->PositionX, 23 + 6 * t, 1e-12);
    EXPECT_NEAR(text->PositionY, 20 + 6 * t, 1e-12);
    EXPECT_EQ(text->GetText(), "Tap " + services.TapDescription);
    EXPECT_DOUBLE_EQ(text->Height, 0.01 * c.width);
    for (CDrawingPrim* item : {static_cast<CDrawingPrim*>(leader1), static_cast<CDrawingPrim*>(leader2),
                               static_cast<CDrawingPrim*>(text)}) {
      // As made, the items of a note carry the mill tool and not the comment tool; KeepAsComments
      // changes that in the last test here.
      EXPECT_EQ(item->GetLineMachineTool(), mttMill);
      EXPECT_EQ(item->GetGroup(), group);
    }
    auto* bendText = dynamic_cast<CText*>(notes[2]);
    ASSERT_NE(bendText, nullptr);
    EXPECT_EQ(bendText->GetText(), "Bend " + FormatSignedAngle(kPi / 2, CurrentAngleUnit, true) +
                                       "; Inside radius: " + Length(1.5));
    EXPECT_NEAR(dynamic_cast<CStraight*>(notes[0])->PositionY, c.height / 2, 1e-12);
    EXPECT_EQ(hole->GetGroup(), nullptr);
  }
}

TEST_F(DesignDimensions, NotesOfTheSelectionAloneWithTheEditorsMirroringAsOneUndoStep) {
  PlainBendTapServices services;
  ScopedBendTapServices installed(&services);
  MillOutline(100, 50);
  CCircle* chosen = MachineView().AddCircleForMachine(mttTapper, true, 20, 20, 3);
  MachineView().AddCircleForMachine(mttTapper, true, 60, 20, 3);
  editor->SetMirrorX(true);
  editor->SelectObjects(chosen, zeNone, false);
  const int steps = View().UndoList->GetCount();
  TListT<CDrawingPrim> notes(false, true);
  AddDesignDimensions(editor.get(), *editor->GetDesign(), notes, true, true, false, true);
  ASSERT_EQ(notes.GetCount(), 4);
  EXPECT_TRUE(dynamic_cast<CText*>(notes[2])->MirroredHorizontally);
  EXPECT_EQ(Selection().GetItemsCount(), 1);
  EXPECT_EQ(Selection().GetItem(0), chosen);
  View().Undo();
  EXPECT_TRUE(Texts().empty());
  EXPECT_EQ(View().GetGroupObjCount(), 1);  // the outline
  EXPECT_EQ(View().UndoList->GetCount(), steps);
}

TEST_F(DesignDimensions, NotesGoAgainOnEveryExitUnlessKeptAsComments) {
  PlainBendTapServices services;
  ScopedBendTapServices installed(&services);
  MillOutline(100, 50);
  MachineView().AddCircleForMachine(mttTapper, true, 20, 20, 3);
  // Comparing the saved bytes covers the whole design, so a leftover item or a changed property
  // that is saved shows up.
  auto saved = [&] {
    TMemoryStream out;
    editor->GetDesign()->SaveToStream(&out, false);
    return out.Bytes();
  };
  const std::vector<std::uint8_t> before = saved();

  // A writer that fails half-way leaves the design as it found it.
  try {
    // The notes stay in the design as long as this object lives. When the exception leaves the
    // block, the destructor takes them out, and that is done before the handler is entered.
    CDesignNotes notes(*editor->GetDesign());
    notes.Add(editor.get(), false, true, true, false);
    ASSERT_EQ(notes.Items().GetCount(), 4);
    // Proves that the notes really were in the design; without it, equal bytes after the failure
    // would show nothing.
    EXPECT_NE(saved(), before);
    throw std::runtime_error("the file could not be written");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(saved(), before);
  EXPECT_TRUE(Texts().empty());

  // The Dimension command keeps them as comment lines.
  {
    CDesignNotes notes(*editor->GetDesign());
    notes.Add(editor.get(), true, true, true, false);
    // Has to be called before the object goes out of scope at the closing brace, which would
    // otherwise take the notes away again.
    notes.KeepAsComments();
  }
  const std::vector<CText*> texts = Texts();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0]->GetLineMachineTool(), mttComment);
  ASSERT_NE(texts[0]->GetGroup(), nullptr);
  EXPECT_EQ(texts[0]->GetGroup()->GetLineMachineTool(), mttComment);
}
