// The coordinator's and the validation's windows on a screen: the fabricator chooser, the
// pricing-mode window (with the chooser nested in it), the incompatible machines window in its
// machines and list layouts, and the information window of the validation log; driven with
// QTest while open and photographed.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <regex>

#include "common/dialog_screens.h"
#include "app/ui/info_rich_edit.h"
#include "common/command_output.h"
#include "app/ui/text_markup_panel.h"
#include "experts/expert_error.h"
#include "foundation/registry_manager.h"
#include "foundation/ui/window_placement.h"
#include "jobs/job_validator.h"
#include "jobs/support/coordinator_fixture.h"
#include "jobs/ui/choose_fabricator_form.h"
#include "jobs/ui/choose_pricing_mode_form.h"
#include "jobs/ui/incompatible_machines_form.h"
#include "jobs/ui/info_form.h"
#include "jobs/ui/validation_windows.h"
#include "machines/ui/radio_group.h"

namespace works_test {
namespace {

// The shown dialog of the class (a modal one runs its own loop when this is called).
template <class Dialog>
Dialog* Shown() {
  // The predicate is polled while events run, for up to 2000 ms. The scan does not stop at a
  // match, so with two visible windows of one class the later one in topLevelWidgets() is
  // returned.
  Dialog* found = nullptr;
  const bool shows = QTest::qWaitFor([&] {
    for (QWidget* window : QApplication::topLevelWidgets())
      if (auto* dialog = qobject_cast<Dialog*>(window); dialog != nullptr && dialog->isVisible()) found = dialog;
    return found != nullptr;
  }, 2000);
  // ADD_FAILURE records the failure but does not leave the function, so a null pointer comes back
  // after a timeout. Steps that go on to read the form check it with ASSERT_NE first.
  if (!shows) ADD_FAILURE() << "no dialog shows";
  return found;
}

// Pictures are kept for a person to look at. Without TEST_TMPDIR nothing is written, and the
// result of save() is not read, so a picture that cannot be stored fails no test.
void SavePicture(const QImage& picture, const char* name) {
  if (const char* tmp = std::getenv("TEST_TMPDIR")) picture.save(QString(tmp) + name);
}

// A row that does not exist gives an empty list, so the caller's comparison fails with a readable
// message instead of reading through a null item.
QStringList Row(QTreeWidget* list, int row) {
  QStringList cells;
  QTreeWidgetItem* item = list->topLevelItem(row);
  for (int c = 0; item != nullptr && c < list->columnCount(); ++c) cells << item->text(c);
  return cells;
}

// Texts come in the order of the rows in the list, so comparing with a fixed list checks the
// sorting as well as the contents.
QStringList Column(QTreeWidget* list, int column) {
  QStringList cells;
  for (int r = 0; r < list->topLevelItemCount(); ++r) cells << list->topLevelItem(r)->text(column);
  return cells;
}

// The result follows row order, not the order of the clicks: selecting 112 and then 5 still reads
// "5", "112".
QStringList SelectedTexts(QTreeWidget* list) {
  QStringList texts;
  for (int r = 0; r < list->topLevelItemCount(); ++r)
    if (list->topLevelItem(r)->isSelected()) texts << list->topLevelItem(r)->text(0);
  return texts;
}

// A failed ASSERT_NE returns from this helper only, and the calling steps carry on. The click goes
// to the viewport because visualItemRect() gives viewport coordinates.
void ClickRow(QTreeWidget* list, int row, Qt::KeyboardModifiers modifiers = {}) {
  QTreeWidgetItem* item = list->topLevelItem(row);
  ASSERT_NE(item, nullptr) << row;
  QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers, list->visualItemRect(item).center());
}

// A view takes a double click on the row it saw pressed: the first click, then the second.
void DoubleClickRow(QTreeWidget* list, int row) {
  QTreeWidgetItem* item = list->topLevelItem(row);
  ASSERT_NE(item, nullptr) << row;
  // The point is taken once, before the first click, so that both clicks land on the same spot.
  const QPoint at = list->visualItemRect(item).center();
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
}

// Fixture for all the windows below. Tests fill Errors and point the job's FLastErrors at it where
// a window reads the job's errors; the destructor takes that pointer back.
class CoordinatorWindows : public CoordinatorRecordsTest {
protected:
  CoordinatorWindows() {
    // Forgets the stored placement of these two windows, so each test starts from their default
    // size. The check that closing a window stores its place also relies on this, since an entry
    // found later must come from that test.
    CRegistryManager settings(kDlgPositionsKey, true);
    for (const char* form : {"AnalyzeAndPriceIncompatibleForm", "InfoForm"}) settings.DeleteKey(form);
  }
  ~CoordinatorWindows() override {
    // Errors is destroyed right after this body, before the base fixture is torn down, so the job
    // must not keep its address. A list set by someone else is left alone.
    if (Job().FLastErrors == &Errors) Job().FLastErrors = nullptr;
  }
  // Adds an error tied to one machine: the message goes into Errors, and the record of the given
  // machine text goes into SFR. The pointer returned is to the error in Errors, so it must not be
  // used after Errors.Clear().
  TExpertError* MachineError(const AnsiString& machine, const AnsiString& message) {
    TExpertError* error = Errors.AddError(message);
    error->FFabricatorDependent = true;
    error->SFR = Record(machine);
    return error;
  }
  CExpertErrorsManager Errors;
};

// ---------------------------------------------------------------- the fabricator chooser

TEST_F(CoordinatorWindows, TheChooserSelectsWholeMachineTextsAndJoinsTheChosenOnes) {
  TManufacturingProcess* laser = LaserProcess();
  // The machines are given out of row order and with a space after the comma; the answer comes
  // back in row order without spaces.
  AnsiString texts = "112, 5";
  bool ran = false;
  // The steps are handed over before ChooseFabricators is called, because that call returns only
  // once the dialog has closed.
  WhileOpen([&] {
    auto* form = Shown<TChooseFabricatorForm>();
    ASSERT_NE(form, nullptr);
    ran = true;
    EXPECT_EQ(form->windowTitle(), "Choose Fabricator");
    EXPECT_EQ(form->FabsLV->headerItem()->text(0), "Mach ID");
    EXPECT_EQ(form->FabsLV->headerItem()->text(1), "Fabricator");
    EXPECT_EQ(form->FabsLV->columnWidth(0), 60);
    EXPECT_EQ(form->FabsLV->columnWidth(1), 300);
    // The order is by number. Sorted as text the rows would read 112, 12, 5, 9.
    EXPECT_EQ(Column(form->FabsLV, 0), (QStringList{"5", "9", "12", "112"}));
    EXPECT_EQ(Row(form->FabsLV, 1), (QStringList{"9", "103 - Deccan Engineering"}));
    EXPECT_EQ(Row(form->FabsLV, 2), (QStringList{"12", "101 - Lakeshore Precision"}));
    // 12 is not preselected by 112.
    EXPECT_EQ(SelectedTexts(form->FabsLV), (QStringList{"5", "112"}));
    // Each row carries its record.
    for (int row = 0; row < 4; ++row)
      EXPECT_EQ(form->RecordOfRow(row), Record(form->FabsLV->topLevelItem(row)->text(0).toStdString()));
    const QImage shot = form->grab().toImage();
    SavePicture(shot, "choose_fabricator.png");
    EXPECT_TRUE(ShowsText(shot, form, form->FabsLV));
    EXPECT_TRUE(ShowsText(shot, form, form->TipsLbl));
    // Ctrl adds 9; row order decides the text's order.
    ClickRow(form->FabsLV, 1, Qt::ControlModifier);
    QTest::mouseClick(form->OkBtn, Qt::LeftButton);
  });
  ASSERT_TRUE(ChooseFabricators(Job(), laser, texts));
  EXPECT_TRUE(ran);
  // 5 and 112 were preselected and Ctrl added 9, so rows 0, 1 and 3 are joined.
  EXPECT_EQ(texts, "5,9,112");

  // Cancel leaves the text as it was.
  WhileOpen([] { QTest::keyClick(Shown<TChooseFabricatorForm>(), Qt::Key_Escape); });
  EXPECT_FALSE(ChooseFabricators(Job(), laser, texts));
  EXPECT_EQ(texts, "5,9,112");

  // A double click is OK.
  WhileOpen([] {
    auto* form = Shown<TChooseFabricatorForm>();
    ASSERT_NE(form, nullptr);
    // The chooser opens with 5, 9 and 112 selected from the previous answer. Clearing them leaves
    // row 2, machine 12, as the sole selection when the double click confirms.
    form->FabsLV->clearSelection();
    DoubleClickRow(form->FabsLV, 2);
  });
  EXPECT_TRUE(ChooseFabricators(Job(), laser, texts));
  EXPECT_EQ(texts, "12");
}

TEST_F(CoordinatorWindows, InactiveFabricatorsShowOnlyFromThePopUpMenuWhichClearsTheSelection) {
  TManufacturingProcess* anodizing = UseAnodizing();
  AnsiString texts = "F101/31";
  WhileOpen([&] {
    auto* form = Shown<TChooseFabricatorForm>();
    ASSERT_NE(form, nullptr);
    // F102/31 belongs to an inactive fabricator and is missing until the menu's switch is turned
    // on.
    EXPECT_EQ(Column(form->FabsLV, 0), (QStringList{"F101/31", "F103/31"}));
    EXPECT_EQ(SelectedTexts(form->FabsLV), (QStringList{"F101/31"}));
    // The list's pop-up menu offers the switch.
    emit form->FabsLV->customContextMenuRequested(QPoint(10, 10));
    EXPECT_TRUE(QTest::qWaitFor([&] { return form->FabsPM->isVisible(); }));
    EXPECT_EQ(form->FabsPM->actions().value(0), form->ShowInactiveFabsPI);
    // The menu is closed first and the action triggered directly, so the rest of the steps run
    // without an open pop-up.
    form->FabsPM->close();
    form->ShowInactiveFabsPI->trigger();
    EXPECT_TRUE(form->ShowInactiveFabsPI->isChecked());
    EXPECT_EQ(Column(form->FabsLV, 0), (QStringList{"F101/31", "F102/31", "F103/31"}));
    EXPECT_EQ(Row(form->FabsLV, 1), (QStringList{"F102/31", "102 - Gone Tooling"}));
    // F101/31 is still listed but no longer selected: switching drops the whole selection, not
    // just rows that vanish.
    EXPECT_TRUE(SelectedTexts(form->FabsLV).isEmpty());
    // Selects the inactive F102/31 just before it is hidden again, to show that a machine no
    // longer listed cannot be confirmed with OK.
    ClickRow(form->FabsLV, 1);
    form->ShowInactiveFabsPI->trigger();
    EXPECT_EQ(Column(form->FabsLV, 0), (QStringList{"F101/31", "F103/31"}));
    EXPECT_TRUE(SelectedTexts(form->FabsLV).isEmpty());
    QTest::mouseClick(form->OkBtn, Qt::LeftButton);
  });
  // Nothing selected: confirmed, and no machine.
  ASSERT_TRUE(ChooseFabricators(Job(), anodizing, texts));
  // An empty text with a true result differs from Cancel, which returns false and keeps the old
  // text.
  EXPECT_EQ(texts, "");
}

// ---------------------------------------------------------------- the pricing-mode window

class PricingModeWindow : public CoordinatorWindows {
protected:
  // The chooser the window opens, answering as the test says.
  void Answer(bool ok, const AnsiString& texts) {
    // The stored answer is read when the chooser is asked, not when it is installed, so a test may
    // change it while the window is open.
    chooserOk = ok;
    chooserTexts = texts;
  }
  // Replaces the real chooser with a recorded one. The lambda keeps a pointer to the fixture, so
  // the form must not outlive it; forms local to a test body meet this.
  void Install(TChoosePricingModeForm& form) {
    form.ChooseMachines = [this](TManufacturingProcess* process, AnsiString& texts) {
      // Recorded before the text is overwritten, so asked holds what the window passed in, not
      // what it got back.
      asked.push_back(texts);
      askedFor = process;
      // A refused answer leaves the text untouched, as the real chooser does on Cancel.
      if (chooserOk) texts = chooserTexts;
      return chooserOk;
    };
  }
  bool chooserOk = true;
  AnsiString chooserTexts;
  // One entry per call of the installed chooser, so an empty vector proves that it was not opened.
  std::vector<AnsiString> asked;
  TManufacturingProcess* askedFor = nullptr;
};

TEST_F(PricingModeWindow, CancelChangesNothingEvenAfterEdits) {
  AppPricingModesManager->SetMode(pmCustom);
  // No machine has the ID 77. The row shows only 5, yet the manager's own text must still hold 77
  // after Cancel.
  AppPricingModesManager->SetMachineIDsToUse("5, 77");
  AppPricingModesManager->SetDisallowedMachines("112");
  TChoosePricingModeForm form(nullptr, Job(), *AppPricingModesManager);
  Install(form);
  Answer(true, "9,5");
  WhileOpen([&] {
    EXPECT_EQ(form.windowTitle(), "Choose pricing mode");
    // The program's own mode shows as the manual one.
    EXPECT_EQ(form.PMRG->ItemIndex(), 2);
    EXPECT_EQ(form.PMRG->ItemsCount(), 3);
    EXPECT_TRUE(form.ManualModePanel->isVisible());
    EXPECT_EQ(form.ProcessesLV->headerItem()->text(1), "Allowed machines");
    EXPECT_EQ(Row(form.ProcessesLV, 0),
              (QStringList{QString::fromStdString(LaserProcess()->Name), "5", "112"}));
    EXPECT_EQ(form.DetailedMachinesInfoLbl->text(),
              "1 Allowed: 5 - Lakeshore Precision (101)\n\n1 Disallowed: 112 - Deccan Engineering (103)");
    const QImage shot = form.grab().toImage();
    SavePicture(shot, "choose_pricing_mode.png");
    EXPECT_TRUE(ShowsText(shot, &form, form.ProcessesLV));
    EXPECT_TRUE(ShowsText(shot, &form, form.DetailedMachinesInfoLbl));

    QTest::mouseClick(form.AllowMachinesBtn, Qt::LeftButton);
    // The chooser is given the matched IDs of the selected process alone: "5", without 77.
    EXPECT_EQ(asked, (std::vector<AnsiString>{"5"}));
    EXPECT_EQ(askedFor, LaserProcess());
    // The answer "9,5" keeps its order and is only respaced for display; it is not sorted by
    // number.
    EXPECT_EQ(Row(form.ProcessesLV, 0).value(1), "9, 5");
    // A blank line separates the allowed part from the disallowed one, and section() with index 0
    // takes the allowed part.
    EXPECT_EQ(form.DetailedMachinesInfoLbl->text().section("\n\n", 0, 0),
              "2 Allowed: 9 - Deccan Engineering (103), 5 - Lakeshore Precision (101)");
    QTest::mouseClick(form.CancelBtn, Qt::LeftButton);
  });
  EXPECT_FALSE(form.Execute());
  // The window showed this mode as manual, but without OK the manager keeps pmCustom.
  EXPECT_EQ(AppPricingModesManager->GetMode(), pmCustom);
  EXPECT_EQ(AppPricingModesManager->GetMachineIDsText(), "5, 77");
  EXPECT_EQ(AppPricingModesManager->GetDisallowedMachinesText(), "112");
}

TEST_F(PricingModeWindow, OKWritesTheManualListsWithoutTheUnmatchedIDs) {
  UseMachines({mtLaserCutter});
  TManufacturingProcess* anodizing = UseAnodizing();
  AppPricingModesManager->SetMode(pmCustom);
  // The IDs are divided among the processes: 5 goes to the laser row, F103/31 to the anodizing
  // row, and 77 to neither. The disallowed 404 matches nothing either, so the second row reads "
  // None ".
  AppPricingModesManager->SetMachineIDsToUse("5, 77, F103/31");
  AppPricingModesManager->SetDisallowedMachines("404");
  TChoosePricingModeForm form(nullptr, Job(), *AppPricingModesManager);
  Install(form);
  WhileOpen([&] {
    ASSERT_EQ(form.ProcessesLV->topLevelItemCount(), 2);
    // mid(1) skips the process name and compares just the allowed and disallowed columns.
    EXPECT_EQ(Row(form.ProcessesLV, 1).mid(1), (QStringList{"F103/31", " None "}));
    // The second row's pop-up menu: disallow what the chooser gives.
    ClickRow(form.ProcessesLV, 1);
    Answer(true, "F101/31");
    form.DisallowMachinesPI->trigger();
    EXPECT_EQ(askedFor, anodizing);
    EXPECT_EQ(Row(form.ProcessesLV, 1).mid(1), (QStringList{"F103/31", "F101/31"}));
    QTest::mouseClick(form.OkBtn, Qt::LeftButton);
  });
  ASSERT_TRUE(form.Execute());
  EXPECT_EQ(AppPricingModesManager->GetMode(), pmManual);
  // The text is rebuilt from the rows in their order, laser first, so the unmatched 77 is gone;
  // 404 disappears from the disallowed text in the same way.
  EXPECT_EQ(AppPricingModesManager->GetMachineIDsText(), "5, F103/31");
  EXPECT_EQ(AppPricingModesManager->GetDisallowedMachinesText(), "F101/31");
}

TEST_F(PricingModeWindow, NoRestrictionsReadAllAndNoneAndOtherModesKeepTheLists) {
  AppPricingModesManager->SetMachineIDsToUse("9");
  TChoosePricingModeForm form(nullptr, Job(), *AppPricingModesManager);
  Install(form);
  WhileOpen([&] {
    EXPECT_EQ(form.PMRG->ItemIndex(), 0);
    EXPECT_FALSE(form.ManualModePanel->isVisible());
    QTest::mouseClick(form.PMRG->Button(2), Qt::LeftButton);
    EXPECT_TRUE(form.ManualModePanel->isVisible());
    EXPECT_EQ(Row(form.ProcessesLV, 0).value(1), "9");
    // Reset, then another mode and back: the manager's texts again.
    form.ResetFabPI->trigger();
    EXPECT_EQ(Row(form.ProcessesLV, 0).mid(1), (QStringList{" All ", " None "}));
    EXPECT_EQ(form.DetailedMachinesInfoLbl->text(), "Allowed all\n\nNone disallowed");
    QTest::mouseClick(form.PMRG->Button(1), Qt::LeftButton);
    EXPECT_FALSE(form.ManualModePanel->isVisible());
    QTest::mouseClick(form.PMRG->Button(2), Qt::LeftButton);
    // The reset lived only in the window. Returning to the manual mode reads the manager's lists
    // again, so " All " becomes "9" once more.
    EXPECT_EQ(Row(form.ProcessesLV, 0).value(1), "9");
    // No row selected: the buttons do nothing and the details are empty.
    form.ProcessesLV->clearSelection();
    EXPECT_EQ(form.DetailedMachinesInfoLbl->text(), "");
    QTest::mouseClick(form.AllowMachinesBtn, Qt::LeftButton);
    form.ResetFabPI->trigger();
    // With no row selected there is no process to ask about, so the button must not open the
    // chooser.
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(Row(form.ProcessesLV, 0).value(1), "9");
    QTest::mouseClick(form.PMRG->Button(0), Qt::LeftButton);
    QTest::mouseClick(form.OkBtn, Qt::LeftButton);
  });
  ASSERT_TRUE(form.Execute());
  EXPECT_EQ(AppPricingModesManager->GetMode(), pmAutomatic);
  EXPECT_EQ(AppPricingModesManager->GetMachineIDsText(), "9") << "only the manual mode writes the lists";
}

TEST_F(PricingModeWindow, TheFabricatorChooserOpensFromTheWindowAndADoubleClick) {
  AppPricingModesManager->SetMode(pmManual);
  // Install is not called here, so the window opens the real fabricator chooser.
  TChoosePricingModeForm form(nullptr, Job(), *AppPricingModesManager);
  WhileOpen([&] {
    // The inner steps have to be queued before the double click, which does not return until the
    // nested chooser has closed.
    WhileOpen([&] {
      auto* chooser = Shown<TChooseFabricatorForm>();
      ASSERT_NE(chooser, nullptr);
      EXPECT_TRUE(SelectedTexts(chooser->FabsLV).isEmpty());
      ClickRow(chooser->FabsLV, 0);
      ClickRow(chooser->FabsLV, 2, Qt::ControlModifier);
      QTest::mouseClick(chooser->OkBtn, Qt::LeftButton);
    });
    DoubleClickRow(form.ProcessesLV, 0);
    // Rows 0 and 2 of 5, 9, 12, 112 were chosen. The chooser joins them as "5,12" and the window
    // respaces them.
    EXPECT_EQ(Row(form.ProcessesLV, 0).value(1), "5, 12");
    QTest::mouseClick(form.OkBtn, Qt::LeftButton);
  });
  ASSERT_TRUE(form.Execute());
  EXPECT_EQ(AppPricingModesManager->GetMachineIDsText(), "5, 12");
}

// ---------------------------------------------------------------- incompatible machines

TEST_F(CoordinatorWindows, MachinesOfOneMessageShareARowSplitIntoReasonAndSuggestion) {
  // Three errors with the same message, one per machine. The prefix "Error: " is dropped and the
  // text is split after its first sentence, whose trailing space stays with the reason.
  for (const char* machine : {"9", "12", "112"}) MachineError(machine, "Error: Too thick. Use a thinner sheet.");
  Job().FLastErrors = &Errors;
  TAnalyzeAndPriceIncompatibleForm form(nullptr, Job());
  bool ran = false;
  WhileOpen([&] {
    ran = true;
    CCADStringGrid* grid = form.InCompatibleMachinesSG;
    // The title counts machines, not rows: three machines share the single row below the header.
    EXPECT_EQ(form.windowTitle(), "3 incompatible machines");
    EXPECT_TRUE(form.DlgCaptionTMP->isVisible());
    EXPECT_FALSE(form.pnNoIncompatible->isVisible());
    ASSERT_EQ(grid->GetRowCount(), 2);
    EXPECT_EQ(grid->GetRowCells(0), (std::vector<AnsiString>{"Machine", "Reason", "Suggestion"}));
    EXPECT_EQ(grid->GetRowCells(1), (std::vector<AnsiString>{"9, 12, 112", "Too thick. ", "Use a thinner sheet."}));
    EXPECT_EQ(grid->GetColWidth(0), 84);
    EXPECT_EQ(grid->GetColWidth(1), 283);
    // The last column fills the grid.
    EXPECT_NEAR(grid->GetColWidth(0) + grid->GetColWidth(1) + grid->GetColWidth(2), grid->width() - 4, 1);
    const QImage shot = form.grab().toImage();
    SavePicture(shot, "incompatible_machines.png");
    EXPECT_TRUE(ShowsText(shot, &form, grid));
    EXPECT_TRUE(ShowsText(shot, &form, form.DlgCaptionTMP));
    // The row was shown at the opening.
    EXPECT_TRUE(Errors.GetItem(0)->FShown);

    QApplication::clipboard()->clear();
    QTest::keyClick(grid, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "9, 12, 112\r\nToo thick. \r\nUse a thinner sheet.");
    // Cleared again so that the check of Ctrl+Insert cannot pass on the text left by Ctrl+C.
    QApplication::clipboard()->clear();
    QTest::keyClick(grid, Qt::Key_Insert, Qt::ControlModifier);
    // Three cells joined by line breaks contain two of them.
    EXPECT_EQ(QApplication::clipboard()->text().count("\r\n"), 2);
    QTest::keyClick(&form, Qt::Key_Escape);
  });
  // Closing with Escape still returns true here.
  EXPECT_TRUE(form.ShowMachines(0));
  EXPECT_TRUE(ran);
  EXPECT_FALSE(form.isVisible());
}

TEST_F(CoordinatorWindows, OneMachineAllMachinesAndNone) {
  MachineError("5", "Error: Hole too small. Enlarge it.");
  Job().FLastErrors = &Errors;
  {
    TAnalyzeAndPriceIncompatibleForm form(nullptr, Job());
    WhileOpen([&] {
      EXPECT_EQ(form.windowTitle(), "1 incompatible machine");
      QTest::mouseClick(form.btClose, Qt::LeftButton);
    });
    EXPECT_TRUE(form.ShowMachines(0));
    EXPECT_FALSE(form.isVisible());
  }
  // The window keeps its place.
  QWidget placed;
  // The stored entry is found by object name, so a plain widget with the form's name can ask for
  // it. The fixture deleted the entry at the start, so success means that closing the window above
  // stored it.
  placed.setObjectName("AnalyzeAndPriceIncompatibleForm");
  EXPECT_TRUE(RestoreFormPlacement(kDlgPositionsKey, &placed, false));
  {
    TAnalyzeAndPriceIncompatibleForm form(nullptr, Job());
    WhileOpen([&] {
      EXPECT_EQ(form.windowTitle(), kAllMachinesIncompatibleCaption);
      EXPECT_FALSE(form.DlgCaptionTMP->isVisible());
      EXPECT_EQ(form.InCompatibleMachinesSG->GetRowCells(1),
                (std::vector<AnsiString>{"5", "Hole too small. ", "Enlarge it."}));
      form.accept();
    });
    // The same single error as before: the argument 1 instead of 0 changes the title and hides the
    // caption panel, while the row stays the same.
    EXPECT_TRUE(form.ShowMachines(1));
  }
  // The job still points at Errors, which is now an empty list rather than a null pointer.
  Errors.Clear();
  TAnalyzeAndPriceIncompatibleForm form(nullptr, Job());
  WhileOpen([&] {
    EXPECT_EQ(form.windowTitle(), "0 incompatible machines");
    EXPECT_TRUE(form.pnNoIncompatible->isVisible());
    EXPECT_EQ(form.pnNoIncompatible->text(), "There are no compatible machines");
    // With no errors the grid still keeps one blank row under its header.
    EXPECT_EQ(form.InCompatibleMachinesSG->GetRowCount(), 2);
    EXPECT_EQ(form.InCompatibleMachinesSG->GetRowCells(1), (std::vector<AnsiString>{"", "", ""}));
    form.accept();
  });
  EXPECT_TRUE(form.ShowMachines(0));
}

TEST_F(CoordinatorWindows, AnAnalysisListsItsWarningsNumberedThroughTheValidationServices) {
  InstallValidationWindows();
  Errors.AddError("Sharp inside corner.");
  TExpertError* shown = Errors.AddError("Already seen.");
  // An error already marked as shown is left out, and the rest are numbered without a gap: three
  // errors give rows 1 and 2.
  shown->FShown = true;
  TExpertError* thin = Errors.AddError("Thin wall between the holes.");
  Job().FLastErrors = &Errors;
  bool ran = false;
  WhileOpen([&] {
    auto* form = Shown<TAnalyzeAndPriceIncompatibleForm>();
    ASSERT_NE(form, nullptr);
    ran = true;
    CCADStringGrid* grid = form->InCompatibleMachinesSG;
    EXPECT_EQ(form->windowTitle(), "Warnings");
    EXPECT_FALSE(form->DlgCaptionTMP->isVisible());
    EXPECT_FALSE(form->pnNoIncompatible->isVisible());
    ASSERT_EQ(grid->GetColCount(), 2);
    ASSERT_EQ(grid->GetRowCount(), 3);
    EXPECT_EQ(grid->GetRowCells(0), (std::vector<AnsiString>{"#", ""}));
    EXPECT_EQ(grid->GetRowCells(1), (std::vector<AnsiString>{"1", "Sharp inside corner."}));
    EXPECT_EQ(grid->GetRowCells(2), (std::vector<AnsiString>{"2", "Thin wall between the holes."}));
    EXPECT_TRUE(ShowsText(form->grab().toImage(), form, grid));
    // A row chosen shows its error and leaves it for later lists.
    QTest::keyClick(grid, Qt::Key_Down);
    // Down moves from row 1, the first below the header, to row 2, which holds the thin wall
    // error.
    EXPECT_EQ(grid->GetRow(), 2);
    EXPECT_FALSE(thin->FShown);
    QTest::keyClick(form, Qt::Key_Escape);
  });
  GetValidationServices().ShowJobWarnings(Job());
  EXPECT_TRUE(ran);
  RemoveValidationWindows();
  // After removal the service is empty and tests false, so code that calls it has to check it
  // first.
  EXPECT_FALSE(GetValidationServices().ShowJobWarnings);
}

// ---------------------------------------------------------------- the validation log

TEST_F(CoordinatorWindows, TheValidationLogShowsItsLinesAndPrintsThemTitled) {
  InstallValidationWindows();
  // The empty third string counts as a line of its own, which makes four lines in the view.
  const std::vector<AnsiString> lines{"Job expert: 0.02 s", "Laser expert: 0.10 s", "", "Total time: 00:00:01"};
  bool ran = false;
  WhileOpen([&] {
    auto* form = Shown<TInfoForm>();
    ASSERT_NE(form, nullptr);
    ran = true;
    EXPECT_EQ(form->windowTitle(), kValidationLogCaption);
    ASSERT_NE(form->View(), nullptr);
    EXPECT_EQ(form->View()->GetLineCount(), 4);
    EXPECT_EQ(form->View()->GetLine(1), "Laser expert: 0.10 s");
    EXPECT_TRUE(form->View()->isReadOnly());
    EXPECT_TRUE(QFontInfo(form->View()->currentFont()).fixedPitch());
    EXPECT_FALSE(form->AdditionalLabel->isVisible());
    const QImage shot = form->grab().toImage();
    SavePicture(shot, "validation_log.png");
    EXPECT_TRUE(ShowsText(shot, form, form->View()));

    const char* tmp = std::getenv("TEST_TMPDIR");
    // The fallback ends in a slash because the file name is appended directly.
    const std::string file = std::string(tmp != nullptr ? tmp : "/tmp/") + "validation_log.pdf";
    QPrinter printer(QPrinter::HighResolution);
    // Printing to a PDF file needs no printer and lets the title and text be read back with
    // pdfinfo and pdftotext, which must be installed.
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(file));
    form->PrintText(printer);
    const std::string info = CommandOutput("pdfinfo '" + file + "'");
    // pdfinfo pads its labels with spaces, hence " +"; the closing line break rules out a longer
    // title.
    EXPECT_TRUE(std::regex_search(info, std::regex("Title: +ZOV information document\n"))) << info;
    // The final "-" makes pdftotext write to standard output, where CommandOutput can collect it.
    const std::string text = CommandOutput("pdftotext -layout '" + file + "' -");
    EXPECT_NE(text.find("Laser expert: 0.10 s"), std::string::npos) << text;
    EXPECT_NE(text.find("Total time: 00:00:01"), std::string::npos) << text;
    QTest::keyClick(form, Qt::Key_Escape);
  });
  GetValidationServices().ShowLines(kValidationLogCaption, lines);
  EXPECT_TRUE(ran);
  RemoveValidationWindows();

  // An empty caption keeps the window's own.
  TInfoForm form;
  // No steps are queued to close this window, so with false as the last argument the call has to
  // return without waiting for the user.
  form.ShowLines({"one"}, "", false);
  EXPECT_EQ(form.windowTitle(), "Information");
}

}  // namespace
}  // namespace works_test
