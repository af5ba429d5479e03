// "Edge design" on mill lines of a plate: the two height edits through the outer region's
// height, the default hole bottom of circles by the largest drill, the far edge shut by a sloped
// wall or a through height, Cancel on "Remove all grooves?", the height limit of the fabricators'
// machines; and the read-only parameters panel of a line in inch display.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "common/recording_dialogs.h"
#include "foundation/message_dialog.h"
#include "foundation/unit_text.h"
#include "foundation/units.h"
#include "machines/machine_properties.h"
#include "machines/ui/radio_group.h"
#include "mill/support/milling_lines_fixture.h"
#include "mill/ui/mill_controls_form.h"
#include "mill/ui/mill_parameters_panel_form.h"

namespace {

using namespace milling_lines;

// Drives the edge design form as a user would and checks what it shows, what it holds and what it
// stores. Loading a line fills the form's own parameters, edits and clicks change those, and the
// line itself changes only when the parameters are saved. The fixture draws a plate 25 high, which
// is the outer region for the pockets and holes drawn on it. Message dialogs and the length unit
// are program-wide, so they are set before each test and put back after it.
class MillControlsFormTest : public MillingLinesTest {
protected:
  MillControlsFormTest() {
    // The recording dialogs must be in place before the form exists, so that no question opens a
    // real window and waits.
    previous = &GetMessageDialogService();
    SetMessageDialogService(&dialogs);
    SetCurrentLengthUnit(0);
    Expert();
    form.reset(NewControlsForm<TMillControlsForm>());
    form->SetOwnerMachine(&Mill());
    form->AttachToMachine();
    // The limit that decides the default hole bottom: circles up to 6 mm across count as drilled.
    form->SetMaxDrillDiameter(6.0);
    Rect({0, 0}, {120, 80}, 25.0);
  }
  ~MillControlsFormTest() override {
    // The form goes first, while the recording dialogs are still installed. The service must be
    // put back here because the recorder is a member and dies right after this body.
    form.reset();
    SetMessageDialogService(previous);
    SetCurrentLengthUnit(0);
  }

  // Replaces the whole text by key events, so the edit emits textEdited, which setText would not
  // do. The form also sees the texts in between, such as "1" on the way to "10".
  static void Type(QLineEdit* edit, const char* text) {
    edit->selectAll();
    QTest::keyClicks(edit, text);
  }

  RecordingDialogs dialogs;
  MessageDialogService* previous = nullptr;
  std::unique_ptr<TMillControlsForm> form;
};

// The relative height is the absolute one less the outer height: 20 - 25 = -5, and 10 gives -15.
// The mode records which edit was typed in last, 1 for absolute and 2 for relative, and
// HeightValue stays in that edit's terms.
TEST_F(MillControlsFormTest, TheTwoHeightsFollowEachOtherThroughTheOuterRegion) {
  CGroup* pocket = Rect({20, 20}, {60, 60}, 20.0);
  form->LoadLineParams(pocket, nullptr);
  EXPECT_TRUE(form->HasOuterRegion());
  EXPECT_DOUBLE_EQ(form->OuterHeight(), 25.0);
  EXPECT_EQ(form->HeightFromOuterRegionEdit->text().toStdString(), Mm(-5.0));
  Type(form->HeightFromMilltableEdit, "10");
  EXPECT_EQ(form->HeightFromOuterRegionEdit->text().toStdString(), Mm(-15.0));
  EXPECT_EQ(form->HeightMode(), 1);
  Type(form->HeightFromOuterRegionEdit, "-5");
  EXPECT_EQ(form->HeightFromMilltableEdit->text().toStdString(), Mm(20.0));
  EXPECT_EQ(form->HeightMode(), 2);
  EXPECT_DOUBLE_EQ(form->HeightValue(), -5.0);
}

// Typed in either edit, the same height gives the same line: the dialog shows its equal in the
// other edit, and the stored line reads the same height, the same status text and the same
// through cut (a pocket typed relative is no cut through the part).
TEST_F(MillControlsFormTest, AHeightTypedRelativeStoresTheLineItsAbsoluteEqualDoes) {
  const struct {
    const char* Absolute;
    const char* Relative;
    double Height;
    bool Through;
  } cases[] = {{"19", "-6", 19.0, false}, {"25", "0", 25.0, false}, {"0", "-25", 0.0, true}};
  for (const auto& c : cases) {
    // Indexed by the bool of the loop below: 0 for the absolute pass, 1 for the relative one.
    std::string texts[2];
    for (const bool relative : {false, true}) {
      // Starts at 10, a height no case types, so the stored height can only come from the edit.
      CGroup* pocket = Rect({20, 20}, {60, 60}, 10.0);
      form->LoadLineParams(pocket, nullptr);
      QLineEdit* typed = relative ? form->HeightFromOuterRegionEdit : form->HeightFromMilltableEdit;
      QLineEdit* other = relative ? form->HeightFromMilltableEdit : form->HeightFromOuterRegionEdit;
      Type(typed, relative ? c.Relative : c.Absolute);
      EXPECT_EQ(other->text().toStdString(), Mm(relative ? c.Height : c.Height - 25.0)) << c.Relative;
      EXPECT_FALSE(form->LineParamsInvalid()) << c.Relative;
      form->SaveLineParams(pocket, pocket->GetMachineParams());
      EXPECT_NEAR(pocket->GetLineHeight(), c.Height, 1e-9) << c.Relative << (relative ? " relative" : " absolute");
      // Only height 0 goes through; 25, level with the plate's top, does not.
      EXPECT_EQ(pocket->IsCutThrough(), c.Through) << c.Relative << (relative ? " relative" : " absolute");
      texts[relative] = Mill().DescribeLine(pocket);
      // Removes the pocket so that the next pass draws the same rectangle on a plate without it.
      Top().DeleteRegionGroup(pocket);
    }
    EXPECT_EQ(texts[1], texts[0]) << c.Relative;
    EXPECT_EQ(texts[0], c.Through ? std::string("thru")
                                  : FormatLengthDefault(c.Height) + " absolute; " + FormatLengthDefault(c.Height - 25.0) +
                                        " relative");
  }
}

TEST_F(MillControlsFormTest, ALineWithoutAnOuterRegionIsAbsoluteWithAnUndefinedRelativeHeight) {
  // Drawn in another view, where no plate surrounds it.
  CGroup* alone = Rect(View(2), {0, 0}, {50, 20}, 20.0);
  form->LoadLineParams(alone, nullptr);
  EXPECT_FALSE(form->HasOuterRegion());
  EXPECT_EQ(form->HeightMode(), 1);
  EXPECT_EQ(form->HeightFromOuterRegionEdit->text(), "Undefined");
  EXPECT_TRUE(form->FromNextOuterPanel->isHidden());
}

// Hole bottom 0 is the drill's point and 1 is flat. The limit itself still counts as drilled, so
// 6.0 gives 0 and 7.0 gives 1.
TEST_F(MillControlsFormTest, ACircleNoWiderThanTheLargestDrillGetsTheDrillsPointByDefault) {
  const struct {
    double Diameter;
    int HoleBottom;
  } cases[] = {{5.0, 0}, {6.0, 0}, {7.0, 1}};
  for (const auto& c : cases) {
    CCircle* hole = Circle(Top(), 60, 40, c.Diameter / 2, 25.0);
    form->LoadLineParams(hole, nullptr);
    // The hole starts at the plate's full height of 25; typing 20 makes it a blind hole 5 deep.
    Type(form->HeightFromMilltableEdit, "20");
    EXPECT_EQ(form->BlindHoleRG->ItemIndex(), c.HoleBottom) << c.Diameter;
    // The choice must reach the parameters too, not just the radio group.
    EXPECT_EQ(form->Params().FNearSide.WallFlag, c.HoleBottom) << c.Diameter;
    EXPECT_TRUE(form->FarEdgeBottomPanel->isEnabled()) << c.Diameter;
  }
  CGroup* square = Rect({20, 20}, {30, 30}, 25.0);
  form->LoadLineParams(square, nullptr);
  Type(form->HeightFromMilltableEdit, "20");
  EXPECT_EQ(form->BlindHoleRG->ItemIndex(), 1) << "any other line is flat";
  EXPECT_FALSE(form->FarEdgeBottomPanel->isEnabled()) << "only round holes have a hole bottom";
}

TEST_F(MillControlsFormTest, ASlopedWallOrAThroughHeightShutsTheFarEdge) {
  CCircle* hole = Circle(Top(), 60, 40, 2.5, 20.0);
  form->LoadLineParams(hole, nullptr);
  EXPECT_TRUE(form->FarEdgeTopPanel->isEnabled());
  // Chooses a rounded bottom edge first, so that the straight shape found below shows the slope
  // has reset it.
  form->BottomEdgeRoundedRB->click();
  form->AngleCB->setEditText(QString::fromStdString(Degrees(80.0)));
  EXPECT_FALSE(form->FarEdgeTopPanel->isEnabled());
  EXPECT_FALSE(form->FarEdgeBottomPanel->isEnabled());
  EXPECT_FALSE(form->TipPanel->isHidden());
  EXPECT_EQ(form->Params().FNearSide.FarEdgeShape, kFarEdgeStraight);
  EXPECT_FALSE(form->AngleTipLabel->text().isEmpty());
  // Back to a vertical wall, which opens the far edge again; the next closing is then due to the
  // height alone.
  form->AngleCB->setEditText(QString::fromStdString(Degrees(90.0)));
  EXPECT_TRUE(form->FarEdgeTopPanel->isEnabled());
  Type(form->HeightFromMilltableEdit, "0");
  EXPECT_FALSE(form->FarEdgeTopPanel->isEnabled()) << "a through cut has no far edge";
  EXPECT_FALSE(form->FarEdgeBottomPanel->isEnabled());
}

TEST_F(MillControlsFormTest, CancelOnRemoveAllGroovesKeepsThemAndTheBoxChecked) {
  CGroup* pocket = Rect({20, 20}, {60, 60}, 20.0);
  TGrooveParameters groove;
  groove.Values[0] = 1;
  groove.Values[1] = 2;
  groove.Values[2] = 1;
  Shape(pocket, [&](TMillEdgeParams& edge) { edge.Grooves = {groove, groove}; });
  form->LoadLineParams(pocket, nullptr);
  ASSERT_TRUE(form->GroovesCB->isChecked());
  // Stands for Cancel. The click has already unchecked the box by the time the question is asked,
  // so the form has to check it again.
  dialogs.Answer = false;
  form->GroovesCB->click();
  // Stops the test here if no question came, since the next line reads the first one.
  ASSERT_EQ(dialogs.Questions.size(), 1u);
  EXPECT_EQ(dialogs.Questions[0], "Remove all grooves?");
  EXPECT_TRUE(form->GroovesCB->isChecked());
  EXPECT_EQ(form->Params().FNearSide.Grooves.size(), 2u);
  dialogs.Answer = true;
  form->GroovesCB->click();
  EXPECT_FALSE(form->GroovesCB->isChecked());
  EXPECT_TRUE(form->Params().FNearSide.Grooves.empty());
  EXPECT_EQ(EdgeOf(pocket).Grooves.size(), 2u) << "the line changes only when stored";
  // Saving is the step that carries the emptied groove list from the form to the line.
  form->SaveLineParams(pocket, pocket->GetItem(0)->GetMachineParams());
  EXPECT_TRUE(EdgeOf(pocket).Grooves.empty());
}

// The copy shows the part from another side, so a groove on its near side has to appear on the far
// side of the source. Piece 2 is saved: source 2 gets the groove as its own counterpart, and
// source 0 gets it as the first line of the source group.
TEST_F(MillControlsFormTest, ALinkedCopysNearSideBecomesTheFarSideOfItsSourceAndOfItsGroupsCounterpart) {
  CGroup* pocket = Rect({20, 20}, {60, 60}, 20.0);
  auto* copy = dynamic_cast<CGroup*>(View(1).InsertCopyOfPrim(pocket));
  ASSERT_NE(copy, nullptr);
  copy->LinkToCopySource(pocket);
  // Both lists are filled in the same way, so equal indexes are taken as counterparts.
  std::vector<CDrawingPrim*> sources, pieces;
  Lines(pocket, sources);
  Lines(copy, pieces);
  ASSERT_EQ(pieces.size(), 4u);
  const auto farGrooves = [](CDrawingPrim* line) {
    return dynamic_cast<CMillParams*>(line->GetMachineParams())->FFarSide.Grooves.size();
  };
  TGrooveParameters groove;
  groove.Values[0] = 1;
  groove.Values[1] = 2;
  groove.Values[2] = 1;
  form->LoadLineParams(pieces[2], nullptr);
  // Sets the groove directly in the form's parameters; saving then has to pass it on to the linked
  // lines.
  form->Params().FNearSide.Grooves = {groove};
  form->SaveLineParams(pieces[2], pieces[2]->GetMachineParams());
  EXPECT_EQ(farGrooves(sources[2]), 1u) << "the piece's own source";
  EXPECT_EQ(farGrooves(sources[0]), 1u) << "the counterpart of the piece's group, through its first line";
  EXPECT_EQ(farGrooves(sources[1]), 0u) << "no other line";
  EXPECT_EQ(farGrooves(sources[3]), 0u);
}

TEST_F(MillControlsFormTest, WithoutMachineLimitsNoHeightIsRefused) {
  // The fixture's shop has no fabricator machine that gives its largest part sizes: nothing is
  // known to hold a height against (a refusal of every height would lock the line).
  CGroup* pocket = Rect({20, 20}, {60, 60}, 20.0);
  form->LoadLineParams(pocket, nullptr);
  // Makes sure of the precondition: 0 stands for an unknown limit. Taken as a real maximum, it
  // would refuse the 5000 typed next.
  ASSERT_EQ(Mill().GetPropertiesManager().GetMaxValue(10, false), 0.0);
  Type(form->HeightFromMilltableEdit, "5000");
  EXPECT_FALSE(form->LineParamsInvalid());
  EXPECT_TRUE(dialogs.Messages.empty());
}

TEST_F(MillControlsFormTest, TheParametersPanelShowsInchesAndUndefinedWithoutAnOuterRegion) {
  CGroup* pocket = Rect({20, 20}, {60, 60}, 20.0);
  Shape(pocket, [](TMillEdgeParams& edge) {
    edge.NearEdgeShape = kNearEdgeRound;
    // 6.35 mm is exactly 0.25 inch, the value expected in the panel. A round edge has just a
    // radius, so the second value stays hidden.
    edge.NearEdgeSize = 6.35;
  });
  CGroup* alone = Rect(View(2), {0, 0}, {50, 20}, 20.0);
  TMillParametersPanelForm panel;
  // Changed after the panel was made: the unit in force when ShowParams runs is the one that
  // counts.
  SetCurrentLengthUnit(1);
  panel.ShowParams(dynamic_cast<CMillParams*>(pocket->GetItem(0)->GetMachineParams()));
  EXPECT_EQ(panel.TopEdgeTypeValue->text(), "Rounded");
  EXPECT_EQ(panel.TopEdgeValue1->text(), "Radius: 0.25 \"");
  EXPECT_TRUE(panel.TopEdgeValue2->isHidden());
  EXPECT_TRUE(panel.HoleBottomValue->isHidden()) << "a square pocket has no hole bottom";
  SetCurrentLengthUnit(0);
  panel.ShowParams(dynamic_cast<CMillParams*>(alone->GetItem(0)->GetMachineParams()));
  EXPECT_EQ(panel.OuterHeightValue->text(), "Undefined");
  EXPECT_EQ(panel.TopEdgeTypeValue->text(), "Straight");
  EXPECT_TRUE(panel.TopEdgeValue1->isHidden());
  // 20 high in the plate of 25, so the hole is blind and has a bottom to show.
  CCircle* hole = Circle(Top(), 90, 40, 2.5, 20.0);
  panel.ShowParams(dynamic_cast<CMillParams*>(hole->GetMachineParams()));
  EXPECT_FALSE(panel.HoleBottomValue->isHidden()) << "a round blind hole shows its bottom";
}

}  // namespace
