// The vacuum molding's panel: the mill's line page without far edge and grooves, the process
// type and repeat count as the machine holds them (a stored type outside 0..1 is negative, a
// repeat count 0 shows 1, a typed 150 is held at 100), the reset to negative molding that keeps
// the count, the panels handed out, and pictures of both pages.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>

#include <cstdlib>
#include <memory>
#include <string>

#include "forming/ui/vac_mold_controls_form.h"
#include "forming/vacuum_mold.h"
#include "foundation/unit_text.h"
#include "foundation/ui/spin_edit.h"
#include "support/sheet_fixture.h"

namespace {

// Drives the vacuum mold's panel against a real machine object, without a user. The constructor
// puts a mold into the shop and attaches the panel to it. A test then sets the machine's fields,
// calls LoadSpecifications to bring them into the widgets, works the widgets, and calls
// StoreSpecifications before it reads the machine again. The process type lives in the mold's run,
// the repeat count in its tool, so both halves are checked.
class VacMoldPanelTest : public SheetTest {
protected:
  // The shop and the works get bare pointers while the fixture keeps ownership. The panel comes
  // last because it needs a finished mold to be attached to.
  VacMoldPanelTest() {
    RegisterVacMoldParamsClass();
    mold = NewMachine<CVacMold>(owner, 11);
    owner.Shop[mtVacMold] = mold.get();
    works.Machines[mtVacMold] = mold.get();
    panel.reset(NewControlsForm<TVacMoldControlsForm>());
    panel->SetOwnerMachine(mold.get());
    panel->AttachToMachine();
  }
  // The panel goes first because it was given the mold's pointer. The shop entry is erased while
  // the mold still lives, since members are destroyed only after this body.
  ~VacMoldPanelTest() override {
    panel.reset();
    owner.Shop.erase(mtVacMold);
  }

  // Without TEST_LOG_DIR no picture is made. The result of save is not checked, so no test outcome
  // depends on a picture.
  void Save(QWidget* widget, const char* name) {
    const char* folder = std::getenv("TEST_LOG_DIR");
    if (folder == nullptr) return;
    widget->grab().toImage().save(QString::fromStdString(std::string(folder) + "/" + name));
  }

  std::unique_ptr<CVacMold> mold;
  std::unique_ptr<TVacMoldControlsForm> panel;
};

}  // namespace

TEST_F(VacMoldPanelTest, ThePanelHandsOutTheMillLinePageAndItsSpecificationsPage) {
  // Pointers are compared: the panel must hand out its own widgets, not look-alikes.
  EXPECT_EQ(panel->GetRunMachineControlsPanel(), panel->LineInfoControlsPanel);
  EXPECT_EQ(panel->GetSpecificationsPanel(), panel->VacSpecsPanel);
  EXPECT_EQ(panel->ProcessTypeGB->title(), " Process type ");
  EXPECT_EQ(panel->GroupBox2->title(), " Repeat Count ");
  EXPECT_EQ(panel->Label15->text().toStdString(), kEmbeddedInSheetNote);
  EXPECT_EQ(panel->Label_Thickness_Note->text(), "Set thickness of part in Job | Material.");
  // With a sheet chosen the note names it instead of asking for one.
  owner.Thickness = 3.0;
  panel->LoadSpecifications();
  EXPECT_EQ(panel->Label_Thickness_Note->text().toStdString(),
            "Sheet thickness " + FormatLengthInDisplayUnitsDefault(3.0) + ", set in Job | Material.");
  // Going back to 0 shows that each load works the note out anew; a note set once would still name
  // 3 mm.
  owner.Thickness = 0.0;
  panel->LoadSpecifications();
  EXPECT_EQ(panel->Label_Thickness_Note->text(), "Set thickness of part in Job | Material.");
  EXPECT_TRUE(panel->memoLineInfoNote->isReadOnly());
}

TEST_F(VacMoldPanelTest, AMoldLineShowsHeightsNearEdgeAndSideAngleButNoFarEdgeOrGrooves) {
  CGroup* outline = Rectangle(0, 0, 100, 60, kThroughCut, mtVacMold);
  CVacMoldParams params;
  panel->show();
  panel->LoadLineParams(outline, &params);
  // isHidden asks for the widget's own hidden state. isVisible would also be false for a widget on
  // a tab page that is not in front.
  EXPECT_TRUE(panel->FarEdgeGroup->isHidden());
  EXPECT_TRUE(panel->GroovesCB->isHidden());
  EXPECT_FALSE(panel->GroovesCB->isEnabled());
  EXPECT_TRUE(panel->GroovesParametersBtn->isHidden());
  EXPECT_TRUE(panel->TipPanel->isHidden());
  EXPECT_FALSE(panel->SideWallGroup->isHidden());
  EXPECT_FALSE(panel->NearEdgeGroup->isHidden());
  EXPECT_TRUE(panel->HeightGroup->isEnabled());
  // The page must be in front before the picture is taken, as grab draws the panel as it stands.
  panel->PageControl->setCurrentWidget(panel->LineInfoTS);
  Save(panel.get(), "vac_mold_line_page.png");
  panel->hide();
}

TEST_F(VacMoldPanelTest, StoredSettingsLoadHeldToWhatThePanelOffers) {
  struct Case {
    std::int32_t ProcessType, Repeat;
    bool Negative;
    std::int32_t Shown;
  };
  // Type 7 and type -2 lie on either side of 0..1 and both load as negative. Count 0 is raised to
  // 1, while 100 sits on the limit and is shown unchanged.
  const Case cases[] = {{0, 3, false, 3}, {1, 1, true, 1}, {7, 0, true, 1}, {-2, 100, true, 100}};
  for (const Case& c : cases) {
    mold->GetRun()->FProcessType = c.ProcessType;
    mold->GetTool()->FRepeatCount = c.Repeat;
    panel->LoadSpecifications();
    EXPECT_EQ(panel->NegativeRB->isChecked(), c.Negative) << c.ProcessType;
    EXPECT_EQ(panel->PositiveRB->isChecked(), !c.Negative) << c.ProcessType;
    // Each process type has its own panel: the female one shows for negative molding, the male one
    // for positive, never both.
    EXPECT_EQ(panel->FemalePanel->isHidden(), !c.Negative) << c.ProcessType;
    EXPECT_EQ(panel->MalePanel->isHidden(), c.Negative) << c.ProcessType;
    EXPECT_EQ(panel->UpCountSE->GetValue(), c.Shown) << c.Repeat;
    EXPECT_EQ(panel->ProcessTypeLabel->text().toStdString(), kProcessTypeExplanation);
  }
}

TEST_F(VacMoldPanelTest, TypingARepeatCountBeyondTheLimitStoresTheLimit) {
  // Starting from 2 makes sure that the limit found later was stored by this test.
  mold->GetTool()->FRepeatCount = 2;
  panel->LoadSpecifications();
  panel->UpCountSE->setText("150");
  panel->StoreSpecifications();
  EXPECT_EQ(mold->GetTool()->FRepeatCount, kMaxRepeatCount);

  // click() emits clicked as well as toggled, as a user's press does; setChecked would emit only
  // toggled.
  panel->PositiveRB->click();
  EXPECT_TRUE(panel->SpecsModified());
  panel->StoreSpecifications();
  EXPECT_EQ(mold->GetRun()->FProcessType, kPositiveMolding);
}

TEST_F(VacMoldPanelTest, ResetSelectsNegativeMoldingAndKeepsTheRepeatCount) {
  mold->GetRun()->FProcessType = kPositiveMolding;
  mold->GetTool()->FRepeatCount = 4;
  panel->LoadSpecifications();
  // If positive were not selected here, finding negative after the reset would prove nothing.
  ASSERT_TRUE(panel->PositiveRB->isChecked());
  panel->ResetSpecsToDefaults();
  EXPECT_TRUE(panel->NegativeRB->isChecked());
  EXPECT_EQ(panel->UpCountSE->GetValue(), 4);
  // The reset is seen in the widgets first; the machine's fields are compared only after this
  // store.
  panel->StoreSpecifications();
  EXPECT_EQ(mold->GetRun()->FProcessType, kNegativeMolding);
  EXPECT_EQ(mold->GetTool()->FRepeatCount, 4);
  panel->show();
  panel->PageControl->setCurrentWidget(panel->VacSpecsTS);
  Save(panel.get(), "vac_mold_specifications_page.png");
  panel->hide();
}
