// The injection molding's panel: the mill's line page without grooves, boundary notes and line
// kind, its edge groups for a line of the design and for an auxiliary copy, the repeat count as
// the mold holds it (a stored 0 shows 1, the spin edit keeps 1 to 100), a reset that changes
// nothing, the panels handed out, and pictures of both pages.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <cstdlib>
#include <memory>
#include <string>

#include "forming/injection_mold.h"
#include "forming/ui/injection_mold_controls_form.h"
#include "foundation/ui/spin_edit.h"
#include "machines/machine_companions.h"
#include "support/sheet_fixture.h"

namespace {

// Each test gets a fresh molding machine with a panel attached to it. Tests put values on a line
// or in the tool, load them into the panel, and read back the controls or what storing wrote.
class InjectionMoldPanelTest : public SheetTest {
protected:
  InjectionMoldPanelTest() {
    RegisterInjectionMoldingParamsClass();
    molding = NewMachine<CInjectionMolding>(owner, kInjectionMoldRunMTI);
    // Both tables take a plain pointer, while the fixture's own unique_ptr keeps the machine
    // alive, so the entries have to be taken out again before it goes.
    owner.Shop[mtInjectionMolding] = molding.get();
    works.Machines[mtInjectionMolding] = molding.get();
    panel.reset(NewControlsForm<TInjectionMoldControlsForm>());
    panel->SetOwnerMachine(molding.get());
    panel->AttachToMachine();
  }
  // The panel goes first, while the machine it is attached to still exists. The members are
  // destroyed only after this body, so both tables have dropped their pointers by the time the
  // machine is freed.
  ~InjectionMoldPanelTest() override {
    panel.reset();
    owner.Shop.erase(mtInjectionMolding);
    works.Machines.erase(mtInjectionMolding);
  }

  // Without TEST_LOG_DIR no picture is made and the test runs on as usual. The folder has to exist
  // already, as nothing here creates it.
  void Save(QWidget* widget, const char* name) {
    const char* folder = std::getenv("TEST_LOG_DIR");
    if (folder == nullptr) return;
    widget->grab().toImage().save(QString::fromStdString(std::string(folder) + "/" + name));
  }
  // Returns a reference, so a test can plant counts such as 0 or -3 directly in the tool, past the
  // spin edit's limits, and later read what storing left there.
  std::int32_t& Stored() { return molding->GetTool()->FRepeatCount; }

  std::unique_ptr<CInjectionMolding> molding;
  std::unique_ptr<TInjectionMoldControlsForm> panel;
};

}  // namespace

TEST_F(InjectionMoldPanelTest, ThePanelHandsOutTheMillLinePageAndTheRepeatCountPage) {
  EXPECT_EQ(panel->GetRunMachineControlsPanel(), panel->LineInfoControlsPanel);
  EXPECT_EQ(panel->GetSpecificationsPanel(), panel->InjectionSpecsPanel);
  EXPECT_EQ(panel->RepeatCountGB->title(), " Repeat Count ");
  EXPECT_EQ(panel->Label_RepeatCount_Note->text().toStdString(), kInjectionRepeatCountNote);
  EXPECT_EQ(panel->UpCountSE->MinValue, 1);
  EXPECT_EQ(panel->UpCountSE->MaxValue, 100);
  EXPECT_EQ(panel->UpCountSE->GetFDelayInterval(), 100);
  // No specifications were loaded in this test, so the 1 is what the panel shows straight after
  // attaching.
  EXPECT_EQ(panel->UpCountSE->GetValue(), 1);
}

TEST_F(InjectionMoldPanelTest, ALinesEdgeGroupsAreEnabledButAnAuxiliaryCopysHeightSideWallAndFarEdgeAreNot) {
  struct Case {
    const char* Name;
    bool Auxiliary;
  };
  // The design's line comes round again after the copy to prove that groups disabled for a copy
  // are enabled again; two cases alone would not show it.
  const Case cases[] = {{"a line of the design", false}, {"an auxiliary copy", true}, {"the design's line again", false}};
  CGroup* line = Rectangle(0, 0, 100, 60, kThroughCut, mtInjectionMolding);
  CGroup* copy = Rectangle(10, 10, 40, 30, kThroughCut, mtInjectionMolding);
  copy->Linked = copy->Auxiliary = true;
  panel->show();
  for (const Case& c : cases) {
    CInjectionMoldingParams params;
    panel->LoadLineParams(c.Auxiliary ? copy : line, &params);
    // isHidden tells of the group's own state, so a group on a page that is not in front does not
    // count as hidden.
    EXPECT_FALSE(panel->SideWallGroup->isHidden()) << c.Name;
    EXPECT_FALSE(panel->FarEdgeGroup->isHidden()) << c.Name;
    EXPECT_FALSE(panel->NearEdgeGroup->isHidden()) << c.Name;
    EXPECT_TRUE(panel->NearEdgeGroup->isEnabled()) << c.Name;
    EXPECT_EQ(panel->HeightGroup->isEnabled(), !c.Auxiliary) << c.Name;
    EXPECT_EQ(panel->SideWallGroup->isEnabled(), !c.Auxiliary) << c.Name;
    EXPECT_EQ(panel->FarEdgeGroup->isEnabled(), !c.Auxiliary) << c.Name;
    // The casts give the list a single element type, which the loop needs because the controls are
    // of different classes.
    for (QWidget* hidden : {static_cast<QWidget*>(panel->GroovesCB), static_cast<QWidget*>(panel->GroovesParametersBtn),
                            static_cast<QWidget*>(panel->BoundaryNotesPanel), static_cast<QWidget*>(panel->LineIsGroup)}) {
      EXPECT_TRUE(hidden->isHidden()) << c.Name << " " << hidden->objectName().toStdString();
      EXPECT_FALSE(hidden->isEnabled()) << c.Name << " " << hidden->objectName().toStdString();
    }
    if (c.Auxiliary) {
      // A grab draws only the page in front, so the line page is brought forward first.
      panel->PageControl->setCurrentWidget(panel->LineInfoTS);
      Save(panel.get(), "injection_mold_auxiliary_line_page.png");
    }
  }
  panel->hide();
}

TEST_F(InjectionMoldPanelTest, ApplyingALineWritesItsHeightAndNeverMakesItABoundary) {
  CGroup* line = Rectangle(0, 0, 100, 60, kThroughCut, mtInjectionMolding);
  CInjectionMoldingParams shown;
  line->SetHeight(1, 8.0);
  panel->LoadLineParams(line, &shown);
  CInjectionMoldingParams applied;
  // The line is changed after loading, and the parameters saved into are new, so the 8.0 expected
  // below can only come from the panel. Likewise the boundary flag starts true, so that saving has
  // to clear it.
  line->SetHeight(1, 0.0);
  line->SetBoundary(true);
  panel->SaveLineParams(line, &applied);
  EXPECT_DOUBLE_EQ(line->GetLineHeight(), 8.0);
  EXPECT_FALSE(line->IsBoundary());
}

TEST_F(InjectionMoldPanelTest, TheRepeatCountLoadsAtLeastOneAndStoresWithinOneToAHundred) {
  // A case runs left to right: with 2 stored the panel shows 2, the text becomes 150, and storing
  // writes 100.
  struct Case {
    const char* Name;
    std::int32_t StoredBefore;
    std::int32_t Shown;
    const char* Typed;  // null: stored as shown
    std::int32_t StoredAfter;
  };
  const Case cases[] = {
      {"a stored 0 shows and stores 1", 0, 1, nullptr, 1},
      {"a stored -3 shows 1", -3, 1, nullptr, 1},
      {"4 stays 4", 4, 4, nullptr, 4},
      {"100 stays 100", 100, 100, nullptr, 100},
      {"typed 150 stores 100", 2, 2, "150", 100},
      {"typed 0 stores 1", 2, 2, "0", 1},
      {"typed 37 stores 37", 2, 2, "37", 37},
  };
  for (const Case& c : cases) {
    Stored() = c.StoredBefore;
    panel->LoadSpecs();
    EXPECT_EQ(panel->UpCountSE->GetValue(), c.Shown) << c.Name;
    // Loading is not an edit, even where it raises a stored 0 to a shown 1.
    EXPECT_FALSE(panel->SpecsModified()) << c.Name;
    // The text is set without leaving the edit, so the limits must take effect by the time the
    // count is stored.
    if (c.Typed != nullptr) panel->UpCountSE->setText(c.Typed);
    panel->StoreSpecs();
    EXPECT_EQ(Stored(), c.StoredAfter) << c.Name;
  }
  // The arrows stop at the ends.
  Stored() = 100;
  panel->LoadSpecs();
  // One step up from 100 would be 101, and below, one step down from 1 would be 0; both clicks
  // must leave the value alone.
  panel->UpCountSE->UpClick();
  EXPECT_EQ(panel->UpCountSE->GetValue(), 100);
  Stored() = 1;
  panel->LoadSpecs();
  panel->UpCountSE->DownClick();
  EXPECT_EQ(panel->UpCountSE->GetValue(), 1);
}

TEST_F(InjectionMoldPanelTest, AChangedCountMarksTheSpecificationsAfterTheDelayAndResetKeepsIt) {
  Stored() = 3;
  panel->LoadSpecs();
  panel->UpCountSE->UpClick();
  // The spin edit reports a change only after its delay, so the test keeps the event loop running
  // until the mark appears, for 5 seconds at most.
  EXPECT_TRUE(QTest::qWaitFor([this] { return panel->SpecsModified(); }, 5000));
  EXPECT_EQ(panel->UpCountSE->GetValue(), 4);
  panel->ResetSpecsToDefaults();
  EXPECT_EQ(panel->UpCountSE->GetValue(), 4) << "reset does nothing";
  // Storing after the reset shows that the edited 4 survives it, and neither the loaded 3 nor a
  // default of 1 comes back.
  panel->StoreSpecs();
  EXPECT_EQ(Stored(), 4);

  panel->show();
  panel->FocusSpecControls();
  EXPECT_EQ(panel->PageControl->currentWidget(), panel->SpecsTS);
  Save(panel.get(), "injection_mold_specifications_page.png");
  panel->hide();
}

TEST_F(InjectionMoldPanelTest, TheRegisteredClassHandsOutPanelsFreedWithTheRegistration) {
  // A QPointer does not own the form and turns null when the form is destroyed, so it can be asked
  // safely after the scope ends.
  QPointer<QWidget> made;
  {
    // The registration lasts as long as this object. The test never deletes the form it gets,
    // since the end of the scope must do that.
    InjectionMoldUi ui;
    TControlsFormFactory factory = ControlsFormClass(kInjectionMoldControlsFormClass);
    ASSERT_TRUE(factory);
    auto* form = dynamic_cast<TInjectionMoldControlsForm*>(factory());
    ASSERT_NE(form, nullptr);
    made = form;
  }
  EXPECT_TRUE(made.isNull());
  // Once the registration has ended, the name still gives something that can be called, but it
  // makes no form.
  EXPECT_EQ(ControlsFormClass(kInjectionMoldControlsFormClass)(), nullptr);
}
