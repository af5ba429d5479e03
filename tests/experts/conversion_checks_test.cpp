// The conversions the common machine expert offers (TrueType texts to lines, splines to arcs and
// straights, each one undo step, nothing changed when declined), lines below the machine's
// accuracy, sharp corners of grouped outlines, and whether a selection may be filleted.
#include <gtest/gtest.h>

#include <typeinfo>

#include "drawing/outline_font.h"
#include "drawing/text_objects.h"
#include "foundation/unit_text.h"
#include "support/common_expert_fixture.h"

namespace {

constexpr const char* kConvertTexts = "To proceed, text must be converted into simple primitives. Convert automatically?";

// Each test answers the experts' question through dialogs.Yes before calling Run, then compares
// the view's contents and its undo list with what was there before.
class ConversionTest : public CommonExpertTest {
protected:
  // Compares exact dynamic types, so an object of a derived class is not counted. The list walked
  // also holds members of groups: the spline test finds its one spline here although it sits
  // inside a group.
  template <class T>
  int Count(int view = 0) {
    int count = 0;
    for (CGraphic* item : *View(view)->GraphObjList)
      if (typeid(*item) == typeid(T)) ++count;
    return count;
  }
  COutLineTTFText* Text(double x, double y, const char* text) {
    COutLineTTFText* item = View(0)->AddTTFText(false, false, T2DPoint{x, y}, 20, 0, text, "DejaVu Sans", true);
    item->SetLineMachineTool(kLaserLine);
    return Drawn(item);
  }
  // The selection of the given lines, as the Corner command hands it over.
  CGroup* Selection(std::initializer_list<CDrawingPrim*> items) {
    // Selecting adds to the view's temporary group, so an earlier selection has to go first. The
    // returned group stays owned by the view and must not be deleted by the caller.
    View(0)->ClearSelection();
    for (CDrawingPrim* item : items) View(0)->SelectItem(item);
    return View(0)->ftmpGroup.get();
  }
};

}  // namespace

TEST_F(ConversionTest, TwoTrueTypeTextsMakeOneErrorAndAreConvertedTogetherOnRequest) {
  InitOutlineFonts();
  // Undo recording has to be on before the checks run; otherwise an empty undo list after a
  // declined question would prove nothing.
  View(0)->UndoEnabled = true;
  COutLineTTFText* first = Text(0, 0, "O");
  COutLineTTFText* second = Text(50, 0, "L");
  COutLineTTFText* other = Text(100, 0, "I");
  other->SetLineMachineTool(mtWaterJet);  // another machine's text is left alone
  CheckedExpert& expert = Expert();

  dialogs.Yes = false;
  EXPECT_FALSE(expert.Run(&CExpert::CheckTrueTypeText));
  EXPECT_EQ(expert.Message(), kConvertTexts);
  EXPECT_EQ(dialogs.Questions, (std::vector<AnsiString>{kConvertTexts}));
  // One error carries both laser texts in drawing order, and the single entry in dialogs.Questions
  // shows that the user is asked once, not once per text.
  EXPECT_EQ(Lines(*expert.GetExpertError()), (std::vector<CDrawingPrim*>{first, second}));
  EXPECT_FALSE(expert.GetExpertError()->FCorrected);
  EXPECT_EQ(Count<COutLineTTFText>(), 3);
  EXPECT_EQ(View(0)->UndoList->GetCount(), 0);

  dialogs.Yes = true;
  // Run returns false even when the conversion succeeds. FCorrected tells a repaired error from
  // one that remains, and only the next Run passes.
  EXPECT_FALSE(expert.Run(&CExpert::CheckTrueTypeText));
  EXPECT_TRUE(expert.GetExpertError()->FCorrected);
  // Of three texts the two laser ones are replaced, which leaves the water jet text.
  EXPECT_EQ(Count<COutLineTTFText>(), 1);
  EXPECT_GT(Count<CStraight>() + Count<CArc>(), 0);
  EXPECT_TRUE(expert.Run(&CExpert::CheckTrueTypeText)) << expert.Message();
  // One undo step brings both texts back.
  View(0)->Undo();
  EXPECT_EQ(Count<COutLineTTFText>(), 3);
  EXPECT_EQ(Count<CStraight>() + Count<CArc>(), 0);
}

TEST_F(ConversionTest, SplinesOfTheMachineBecomeArcsAndStraightsAsOneUndoStep) {
  View(0)->UndoEnabled = true;
  Drawer d = Draw();
  // A spline of another machine inside a region of this machine is not this machine's concern.
  Drawer::Outline foreign = d.From(0, 0);
  // Members are numbered in the order they are added: 0 and 1 are straights, 2 is the spline from
  // (10, 10) to (0, 10), and 3 is the straight that closes the outline.
  foreign.Line(10, 0).Line(10, 10).Spline(7, 14, 3, 14, 0, 10).Line(0, 0);
  CGroup* group = foreign.Group();
  group->GetItem(2)->SetLineMachineTool(mtWaterJet);
  group->GetItem(0)->SetLineMachineTool(kLaserLine);
  CheckedExpert& expert = Expert();
  expert.SetShowHints(true);
  EXPECT_TRUE(expert.Run(&CExpert::CheckSplines));

  group->GetItem(2)->SetLineMachineTool(kLaserLine);
  const char* text = "Error: Splines can not be used for Laser Cutter.\nConvert automatically into set of arcs and straights?";
  dialogs.Yes = false;
  EXPECT_FALSE(expert.Run(&CExpert::CheckSplines));
  EXPECT_EQ(expert.Message(), text);
  EXPECT_EQ(dialogs.Questions, (std::vector<AnsiString>{text}));
  // The error names the whole group, not the spline inside it.
  EXPECT_EQ(Lines(*expert.GetExpertError()), (std::vector<CDrawingPrim*>{group}));
  EXPECT_EQ(Count<CSpline>(), 1);
  EXPECT_EQ(View(0)->UndoList->GetCount(), 0);

  dialogs.Yes = true;
  EXPECT_FALSE(expert.Run(&CExpert::CheckSplines));
  EXPECT_TRUE(expert.GetExpertError()->FCorrected);
  EXPECT_EQ(Count<CSpline>(), 0);
  EXPECT_GT(Count<CArc>(), 0);
  // The replacement pieces must meet end to end and join the neighbouring straights, or the region
  // would no longer be closed.
  EXPECT_TRUE(group->IsClosedWP());
  EXPECT_TRUE(expert.Run(&CExpert::CheckSplines));
  View(0)->Undo();
  EXPECT_EQ(Count<CSpline>(), 1);
  // The drawing had no arcs before the conversion, so a single one left here would mean that the
  // undo step was incomplete.
  EXPECT_EQ(Count<CArc>(), 0);
}

TEST_F(ConversionTest, LinesBelowTheMachineAccuracyAreReportedUnlessALargeClosedOutlineHoldsThem) {
  // The accuracy is the largest general tolerance of the enabled fabricator machines: 0.5.
  owner.Fabricators.Add(8, 801, {{11, 0.2}});
  // This value decides the test: with 0.2 as the limit the 0.25 long line of the chain would pass,
  // with 0.5 it is reported.
  owner.Fabricators.Add(8, 802, {{11, 0.5}});
  owner.Fabricators.Add(8, 803, {{11, 2.0}}, false);
  MakeMachine();
  Drawer d = Draw();
  d.Polygon({{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0.25}});  // its last side is 0.25 long
  Drawer::Outline chain = d.From(200, 0);
  // The first line is 0.25 long and belongs to an open chain, so it is reported. The second is 10
  // long and passes.
  chain.Line(200, 0.25).Line(210, 0.25);
  chain.Arc(210, 1.25, 0.1);  // 0.1 long on a radius of 1: not reported
  CGroup* open = chain.Group();
  CheckedExpert& expert = Expert();
  EXPECT_FALSE(expert.Run(&CExpert::CheckLinesAboveAccuracy));
  EXPECT_EQ(expert.Message(), "Error: Selected line(s) are smaller than machine accuracy.\nConsider revising the design.");
  EXPECT_EQ(Lines(*expert.GetExpertError()), (std::vector<CDrawingPrim*>{open->GetItem(0)}));

  // A small closed outline is no excuse, nor is a short arc of a small radius.
  Fresh();
  d = Draw();
  d.Polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0.25}});
  Drawer::Outline arc = d.From(50, 0);
  // Arc takes the centre and the sweep angle. From (60, 0) around (60, 0.3) the radius is 0.3 and
  // the length 0.3 * 0.1 = 0.03, both below 0.5. The arc of the chain above was short too, but its
  // radius of 1 spared it.
  arc.Line(60, 0).Arc(60, 0.3, 0.1);
  CGroup* withArc = arc.Group();
  EXPECT_FALSE(expert.Run(&CExpert::CheckLinesAboveAccuracy));
  const std::vector<CDrawingPrim*> lines = Lines(*expert.GetExpertError());
  // Stops the test here on a wrong count, because the next line reads the second element. The
  // small polygon was drawn first and takes the first place.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1], withArc->GetItem(1));
}

TEST_F(ConversionTest, TheFirstSharpCornerIsAtTheFarEndOfMemberZero) {
  Drawer d = Draw();
  CGroup* rectangle = d.Rectangle(0, 0, 40, 20);
  CheckedExpert& expert = Expert();
  EXPECT_FALSE(expert.Run(&CExpert::CheckSharpCorners));
  // The radius goes through the same unit formatting as the message, so the expected text follows
  // whichever unit is current.
  EXPECT_EQ(expert.Message(),
            "Error: The indicated corner is sharp and cannot be machined.\nPlease Ungroup the line and use Tools | Corner... "
            "to round the corner. " +
                FormatLengthInCurrentUnits(1.2, true) + " minimum rounding radius recommended.");
  EXPECT_EQ(Lines(*expert.GetExpertError()), (std::vector<CDrawingPrim*>{rectangle}));
  // All four corners of the rectangle are sharp, yet one point is reported: (40, 0), where member
  // 0 ends, and not its start at (0, 0).
  ASSERT_EQ(expert.GetExpertError()->GetErrorPointsCount(), 1);
  EXPECT_NEAR(expert.GetExpertError()->GetErrorPoint(0).x, 40, 1e-9);
  EXPECT_NEAR(expert.GetExpertError()->GetErrorPoint(0).y, 0, 1e-9);

  // Rounded corners, and straights that continue each other, are no corners.
  Fresh();
  Drawer::Outline slot = Draw().From(0, 0);
  // The half turn around (40, 10) leads from (40, 0) to (40, 20), and the one around (0, 10) from
  // (0, 20) back to the start. Every joint is tangential, including the one between the two
  // straights at (20, 0).
  slot.Line(20, 0).Line(40, 0).Arc(40, 10, M_PI).Line(0, 20).Arc(0, 10, M_PI);
  slot.Group();
  EXPECT_TRUE(expert.Run(&CExpert::CheckSharpCorners)) << expert.Message();
}

TEST_F(ConversionTest, FilletPreconditionsGiveTheirMessageAndPoint) {
  struct Case {
    const char* Name;
    // Called inside the loop after Fresh, so the lines of a case are drawn into an empty drawing
    // and not while the table is being built.
    std::function<CGroup*(Drawer&)> Select;
    const char* Message;  // empty: may be filleted
    bool HasPoint;
    T2DPoint Point;
  } cases[] = {
      {"one line", [&](Drawer& d) { return Selection({d.Straight(0, 0, 10, 0)}); },
       "Please select at least two lines to perform this operation.", false, {}},
      {"two crossing straights",
       [&](Drawer& d) { return Selection({d.Straight(0, 0, 10, 10), d.Straight(0, 10, 10, 0)}); },
       "Filleting of intersected lines is not permitted.", true, {5, 5}},
      {"a T of three straights, its first line from another view",
       [&](Drawer& d) {
         // Three ends meet at (10, 0), which is the point expected. Being linked does not exempt
         // the first line from the count.
         CStraight* first = d.Straight(0, 0, 10, 0);
         first->Linked = true;
         return Selection({first, d.Straight(10, 0, 20, 0), d.Straight(10, 0, 10, 10)});
       },
       "Error: Filleting of line with three-way intersection (e.g. \"T\") is not permitted.", true, {10, 0}},
      {"two lines apart", [&](Drawer& d) { return Selection({d.Straight(0, 0, 10, 0), d.Straight(20, 0, 30, 0)}); },
       "Filleting of unconnected lines is not permitted.", false, {}},
      {"two closed outlines", [&](Drawer& d) { return Selection({d.Rectangle(0, 0, 10, 10), d.Rectangle(20, 0, 30, 10)}); },
       "Filleting of more than one closed line is not permitted.", false, {}},
      {"a corner", [&](Drawer& d) { return Selection({d.Straight(0, 0, 10, 0), d.Straight(10, 0, 10, 10)}); }, "",
       false, {}},
      {"an open chain of three", [&](Drawer& d) {
         return Selection({d.Straight(0, 0, 10, 0), d.Straight(10, 0, 10, 10), d.Straight(10, 10, 0, 10)});
       },
       "", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Fresh();
    Drawer d = Draw();
    CGroup* selection = c.Select(d);
    CheckedExpert& expert = Expert();
    // No case expects (-1, -1), so a point that the check leaves unset fails the comparison below.
    T2DPoint point{-1, -1};
    AnsiString message;
    // The result is the reverse of the checks started through Run: true means that filleting is
    // refused and a message was given, false that it may go ahead.
    EXPECT_EQ(expert.CheckFilletSelection(selection, point, message), *c.Message != '\0');
    EXPECT_EQ(message, c.Message);
    if (c.HasPoint) {
      EXPECT_NEAR(point.x, c.Point.x, 1e-6);
      EXPECT_NEAR(point.y, c.Point.y, 1e-6);
    }
    // The test reports nothing itself.
    EXPECT_FALSE(expert.GetExpertError()->Error);
  }
}
