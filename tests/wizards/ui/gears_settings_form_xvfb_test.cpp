// The spur-gear wizard's window on a screen, over an editor: the first run's values, a gear drawn
// from typed values as one undo step, the values back next time (the bore in the display unit),
// refusals that draw nothing, a module that is no number showing its last value again, and
// Cancel. Screenshots of the window are checked for the texts that matter.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <cmath>
#include <string>
#include <vector>

#include "common/dialog_screens.h"
#include "common/recording_dialogs.h"
#include "common/recording_help.h"
#include "drawing/circular.h"
#include "drawing/group.h"
#include "editor/support/editor_fixture.h"
#include "foundation/registry_manager.h"
#include "foundation/units.h"
#include "wizards/ui/gears_settings_form.h"

namespace {

class GearsForm : public EditorTest {
protected:
  void SetUp() override {
    EditorTest::SetUp();
    SetMessageDialogService(&dialogs);
    SetHelpTopics(&help);
    SetCurrentLengthUnit(0);
    View().UndoEnabled = true;
  }
  void TearDown() override {
    SetCurrentLengthUnit(0);
    SetHelpTopics(nullptr);
    SetMessageDialogService(nullptr);
    EditorTest::TearDown();
  }
  static void ForgetValues() { CRegistryManager(kApplicationRootKey, true).DeleteKey(kGearWizardKey); }
  static void Type(QLineEdit* edit, const QString& text) {
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
  }
  int Transactions() {
    int n = 0;
    for (int i = 0; i < View().UndoList->GetCount(); ++i) n += (*View().UndoList)[i]->EntryKind == ukTransaction ? 1 : 0;
    return n;
  }
  std::vector<AnsiString> Messages() const {
    std::vector<AnsiString> texts;
    for (const auto& [kind, text] : dialogs.Messages) texts.push_back(text);
    return texts;
  }
  RecordingDialogs dialogs;
  THelp help;
};

}  // namespace

TEST_F(GearsForm, TypedValuesDrawTheGearAsOneStepAndComeBackNextTime) {
  ForgetValues();
  {
    TGearsSettingsForm form;
    EXPECT_EQ(form.windowTitle(), "Spur Gear");
    QString module, pitch, teeth, angle, bore;
    bool moduleChosen = false, pitchOff = false, shows = false;
    WhileOpen([&] {
      ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
      module = form.ModuleEdit->text();
      pitch = form.PitchEdit->text();
      teeth = form.TeethEdit->text();
      angle = form.PressureAngleCB->currentText();
      bore = form.BoreEdit->text();
      moduleChosen = form.ModuleRB->isChecked();
      pitchOff = !form.PitchEdit->isEnabled();
      Type(form.ModuleEdit, "2.5");
      Type(form.TeethEdit, "40");
      form.PressureAngleCB->setCurrentIndex(2);
      Type(form.BoreEdit, "20");
      const QImage shot = form.grab().toImage();
      shows = ShowsText(shot, &form, form.ModuleEdit) && ShowsText(shot, &form, form.TeethEdit) &&
              ShowsText(shot, &form, form.BoreEdit) && ShowsText(shot, &form, form.PressureAngleCB) &&
              ShowsText(shot, &form, form.ModuleRB) && ShowsText(shot, &form, form.OKBtn);
      form.OKBtn->click();
    });
    ASSERT_TRUE(form.Execute(*editor));
    EXPECT_EQ(module, "2");
    EXPECT_EQ(pitch, "10");
    EXPECT_EQ(teeth, "20");
    EXPECT_EQ(angle, QString("20") + QChar(0x00B0));
    EXPECT_EQ(bore, "0");
    EXPECT_TRUE(moduleChosen);
    EXPECT_TRUE(pitchOff);
    EXPECT_TRUE(shows) << "the screenshot shows the typed values, the choices and the buttons";
    EXPECT_TRUE(Messages().empty());
  }
  // One closed group and the bore, selected in the editor, one undo step.
  CDrawingContainer& view = View();
  ASSERT_EQ(view.GetGroupObjCount(), 1);
  CGroup* outline = view.GetGroupObj(0);
  double x = 0, y = 0;
  EXPECT_TRUE(outline->IsClosed(x, y));
  EXPECT_EQ(view.GetGraphObjCount(), outline->GetItemsCount() + 1);
  EXPECT_EQ(editor->GetSelectionGroup()->GetItemsCount(), outline->GetItemsCount() + 1);
  double minX = 0, minY = 0, maxX = 0, maxY = 0;
  outline->GetBounds(minX, minY, maxX, maxY);
  EXPECT_NEAR(maxX - minX, 105.0, 1e-6) << "tip diameter 2.5 x 42";
  EXPECT_EQ(Transactions(), 1);
  editor->MakeUndo();
  EXPECT_EQ(view.GetGraphObjCount(), 0);
  EXPECT_EQ(view.GetGroupObjCount(), 0);

  // Next time: the same values, the bore in inches when lengths show in inches.
  SetCurrentLengthUnit(1);
  TGearsSettingsForm again;
  QString module, teeth, angle, bore;
  WhileOpen([&] {
    module = again.ModuleEdit->text();
    teeth = again.TeethEdit->text();
    angle = again.PressureAngleCB->currentText();
    bore = again.BoreEdit->text();
    again.CancelBtn->click();
  });
  EXPECT_FALSE(again.Execute(*editor));
  EXPECT_EQ(module, "2.5");
  EXPECT_EQ(teeth, "40");
  EXPECT_EQ(angle, QString("25") + QChar(0x00B0));
  EXPECT_EQ(bore, "0.787402");
  EXPECT_EQ(view.GetGraphObjCount(), 0) << "Cancel adds nothing";
  EXPECT_EQ(Transactions(), 0);
}

TEST_F(GearsForm, RefusedValuesDrawNothingAndSayWhyOrShowTheLastValueAgain) {
  ForgetValues();
  TGearsSettingsForm form;
  struct TStep {
    const char* Module;
    const char* Teeth;
    const char* Bore;
    const char* Message;     // empty: none
    const char* ModuleAfter;  // what the module field shows afterwards
  };
  // Module 2 and 20 teeth: the root is 40 - 5 = 35 mm across.
  const TStep steps[] = {
      {"2", "5", "0", kGearTeethError, "2"},
      {"2", "401", "0", kGearTeethError, "2"},
      {"2", "12.5", "0", kGearTeethError, "2"},
      {"2", "many", "0", kGearTeethError, "2"},
      {"2", "20", "35", "The bore must be smaller than the root diameter (35 mm).", "2"},
      {"0", "20", "0", "", "2"},
      {"-3", "20", "0", "", "2"},
      {"abc", "20", "0", "", "2"},
      {"1.5", "20", "-1", "", "1.5"},
  };
  std::vector<std::string> seen;
  bool open = true, shows = false;
  WhileOpen([&] {
    if (!QTest::qWaitForWindowExposed(&form)) ADD_FAILURE() << "the wizard did not show";
    for (const TStep& s : steps) {
      dialogs.Messages.clear();
      // The field to refuse last: OK, not a move to another field, checks it.
      Type(form.TeethEdit, s.Teeth);
      if (std::string(s.Bore) == "-1") {
        Type(form.ModuleEdit, s.Module);
        Type(form.BoreEdit, s.Bore);
      } else {
        Type(form.BoreEdit, s.Bore);
        Type(form.ModuleEdit, s.Module);
      }
      form.OKBtn->click();
      std::string line = std::string(s.Module) + "/" + s.Teeth + "/" + s.Bore + ": ";
      for (const AnsiString& m : Messages()) line += m;
      line += " | " + form.ModuleEdit->text().toStdString();
      if (!form.isVisible()) line += " CLOSED";
      seen.push_back(line);
    }
    open = form.isVisible();
    const QImage shot = form.grab().toImage();
    shows = ShowsText(shot, &form, form.ModuleEdit) && ShowsText(shot, &form, form.TeethEdit);
    form.CancelBtn->click();
  });
  EXPECT_FALSE(form.Execute(*editor));
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    const TStep& s = steps[i];
    const std::string expected =
        std::string(s.Module) + "/" + s.Teeth + "/" + s.Bore + ": " + s.Message + " | " + s.ModuleAfter;
    EXPECT_EQ(seen.at(i), expected);
  }
  EXPECT_TRUE(open);
  EXPECT_TRUE(shows);
  EXPECT_EQ(View().GetGraphObjCount(), 0) << "nothing drawn";
  EXPECT_EQ(Transactions(), 0) << "no undo step";
  CRegistryManager key(kGearWizardKey, false);
  EXPECT_FALSE(key.FOpened && key.ValueExists("Module")) << "nothing remembered without a gear";
}

TEST_F(GearsForm, ADiametralPitchDrawsItsGearAndAModuleLeftAsNoNumberShowsItsLastValue) {
  ForgetValues();
  TGearsSettingsForm form;
  QString afterLeaving;
  bool active = false;
  WhileOpen([&] {
    form.activateWindow();
    active = QTest::qWaitForWindowActive(&form);
    // Left for another field, a module that is no number shows its last value at once.
    Type(form.ModuleEdit, "x");
    form.TeethEdit->setFocus();
    if (!QTest::qWaitFor([&] { return form.ModuleEdit->text() != "x"; }, 5000)) ADD_FAILURE() << "still x";
    afterLeaving = form.ModuleEdit->text();
    form.PitchRB->click();
    Type(form.PitchEdit, "10");
    Type(form.TeethEdit, "24");
    form.PressureAngleCB->setCurrentIndex(0);
    form.OKBtn->click();
  });
  ASSERT_TRUE(form.Execute(*editor));
  EXPECT_TRUE(active);
  EXPECT_EQ(afterLeaving, "2");
  ASSERT_EQ(View().GetGroupObjCount(), 1);
  double minX = 0, minY = 0, maxX = 0, maxY = 0;
  View().GetGroupObj(0)->GetBounds(minX, minY, maxX, maxY);
  EXPECT_NEAR(maxX - minX, 2.54 * 26, 1e-6) << "10 teeth per inch is a module of 2.54 mm";
  const TGearSettings kept = LoadGearSettings();
  EXPECT_TRUE(kept.UseDiametralPitch);
  EXPECT_EQ(kept.DiametralPitch, 10.0);
  EXPECT_EQ(kept.Teeth, 24);
  EXPECT_EQ(kept.PressureAngleIndex, 0);
}
