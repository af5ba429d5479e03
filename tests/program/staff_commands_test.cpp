// The maker's staff commands in the running program: the hidden Coor menu's items, the
// reserved-command prompt of Shift+F8, the review of Ctrl+K on a clock the test drives, the
// screenshot of Ctrl+L (read back by ImageMagick's identify), the pricing modes that price at
// once, Update application... against a server on 127.0.0.1, and New user mode, whose moves of
// the settings tree python3 reads from the store's file.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/appearance_manager.h"
#include "app/job_commands.h"
#include "app/settings_set_aside.h"
#include "app/ui/main_form.h"
#include "app/ui/staff_commands.h"
#include "drawing/machine_drawing_container.h"
#include "editor/editor_control.h"
#include "editor/ui/editor_panel.h"
#include "foundation/app_info.h"
#include "foundation/preferences.h"
#include "foundation/registry.h"
#include "foundation/registry_manager.h"
#include "foundation/user_data.h"
#include "jobs/job.h"
#include "jobs/job_info.h"
#include "jobs/part.h"
#include "jobs/ui/choose_pricing_mode_form.h"
#include "jobs/ui/sequence_form.h"
#include "jobs/vellworks.h"
#include "machines/machine_types.h"
#include "ordering/program_update.h"
#include "ordering/support/mail_server.h"
#include "ordering/support/update_keys.h"
#include "ordering/ui/job_settings_dlg.h"
#include "part3d/ui/render_viewer_form.h"
#include "program/support/ordered_part.h"
#include "program/support/plate_job.h"
#include "program/support/pricing_info.h"
#include "program/support/run_program.h"

using namespace program_test;

namespace {

TStaffCommands& Staff() { return *MainForm->StaffCommands(); }

// The main window is the active one, as when the user works in it.
bool MainWindowActive() {
  MainForm->activateWindow();
  return QTest::qWaitFor([] { return QApplication::activeWindow() == MainForm; }, 10000);
}

// The names of the Coor menu's entries in their order (submenus by their menu's name).
std::vector<std::string> CoorEntries() {
  std::vector<std::string> names;
  for (QAction* item : MainForm->FindMenu("CoordMenuItem")->actions()) {
    if (item->isSeparator()) continue;
    names.push_back(item->menu() != nullptr ? item->menu()->objectName().toStdString() : item->objectName().toStdString());
  }
  return names;
}

// The text in the settings file below the key, as python3 reads it.
std::string SettingsTreeInFile(const std::string& key) {
  return mail_test::RunCommand("/usr/bin/python3 " TESS_SOURCE_DIR "/tests/app/settings_tree.py '" +
                               SettingsStore()->FileName() + "' '" + key + "'");
}

// What one Shift+F8 showed: the prompt's title, label and starting text, and the texts of the
// windows that followed.
struct TPrompted {
  std::string Title, Label, Start;
  std::vector<std::string> After;
  bool Asked = false;
};

// Shift+F8 on the editor; the prompt gets the text (or Cancel when cancel is set).
TPrompted ReservedCommand(const std::string& text, bool cancel = false) {
  TPrompted seen;
  ModalSteps steps([&](QWidget* shown) {
    if (auto* input = qobject_cast<QInputDialog*>(shown)) {
      seen.Asked = true;
      seen.Title = input->windowTitle().toStdString();
      seen.Label = input->labelText().toStdString();
      seen.Start = input->textValue().toStdString();
      if (cancel) {
        input->reject();
      } else {
        input->setTextValue(QString::fromStdString(text));
        input->accept();
      }
      return;
    }
    seen.After.push_back(WindowTexts(shown));
    CloseModal(shown);
  });
  EXPECT_TRUE(MainWindowActive());
  QTest::keyClick(MainForm->EditorPanel(), Qt::Key_F8, Qt::ShiftModifier);
  EXPECT_TRUE(seen.Asked) << "Shift+F8 asks for " << text;
  return seen;
}

}  // namespace

TEST(StaffCommands, TheCoorMenuHoldsTheStaffItemsAndTheirSwitches) {
  if (OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  ToBuildFolder();
  PlainStart();
  RunProgram([] {
    QMenu* coor = MainForm->FindMenu("CoordMenuItem");
    ASSERT_NE(coor, nullptr);
    EXPECT_FALSE(coor->menuAction()->isVisible()) << "customers never see it";
    EXPECT_EQ(CoorEntries(), (std::vector<std::string>{"PricingInfoItem", "FabInfoMI", "Review1", "RFQMI",
                                                       "ValidationLogMI", "Password1", "UpdateApplicationMI",
                                                       "DebugModeItem", "SkipExpertErrorsMI", "Newusermode",
                                                       "AutomaticPricingModeMI", "PzovoPricingModeMI",
                                                       "ManualPricingModeMI"}));
    EXPECT_FALSE(MainForm->FindAction("Password1")->isVisible());
    EXPECT_EQ(MainForm->FindAction("SkipExpertErrorsMI")->statusTip().toStdString(), kSkipExpertErrorsHint);
    EXPECT_FALSE(MainForm->FindAction("Newusermode")->isChecked()) << "no settings set aside";

    // Debug mode: the check and the program's flag go together, off at the start.
    QAction* debug = MainForm->FindAction("DebugModeItem");
    EXPECT_FALSE(debug->isChecked());
    EXPECT_FALSE(DebugMode);
    debug->trigger();
    EXPECT_TRUE(debug->isChecked());
    EXPECT_TRUE(DebugMode);
    debug->trigger();
    EXPECT_FALSE(DebugMode);

    // Skip expert errors: the check and the flag Analyze reads.
    QAction* skip = MainForm->FindAction("SkipExpertErrorsMI");
    ASSERT_NE(ZOVAppearenceManager, nullptr);
    skip->trigger();
    EXPECT_TRUE(skip->isChecked());
    EXPECT_TRUE(ZOVAppearenceManager->SkipExpertErrors);
    std::vector<std::string> shown;
    {
      ModalSteps answers([&](QWidget* window) {
        shown.push_back(WindowTexts(window));
        CloseModal(window);
      });
      MainForm->FindAction("Analyze1")->trigger();
      EXPECT_TRUE(QTest::qWaitFor([&] { return !shown.empty(); }, 10000));
    }
    ASSERT_FALSE(shown.empty());
    EXPECT_NE(shown[0].find(kSkipExpertErrorsText), std::string::npos) << shown[0];
    skip->trigger();
    EXPECT_FALSE(skip->isChecked());
    EXPECT_FALSE(ZOVAppearenceManager->SkipExpertErrors);
  });
}

TEST(StaffCommands, ShiftF8RunsTheReservedCommandTyped) {
  if (OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  ToBuildFolder();
  PlainStart();
  CRegistryManager(kAppSettingsKey, true).WriteBool(kDimensioningVisibleSetting, false);
  RunProgram([] {
    ASSERT_TRUE(MainWindowActive());
    QAction* dimension = MainForm->FindAction("AddDimesionMenuItem");
    ASSERT_NE(dimension, nullptr);
    ASSERT_FALSE(dimension->isVisible());

    // Commands that do nothing, text that is no command, and Cancel: no window, nothing shown.
    for (const char* text : {"COOR INFO", "rfq", "hello"}) {
      const TPrompted seen = ReservedCommand(text);
      ASSERT_TRUE(seen.Asked) << text;
      EXPECT_EQ(seen.Title, kReservedCommandCaption);
      EXPECT_EQ(seen.Label, kReservedCommandPrompt);
      EXPECT_EQ(seen.Start, "") << "without debug mode the prompt starts empty";
      EXPECT_TRUE(seen.After.empty()) << text << ": " << ::testing::PrintToString(seen.After);
      EXPECT_EQ(GlobalPreferences->GetStringOption(kLastReservedCommandOption), text);
    }
    TPrompted cancelled = ReservedCommand("FABEN", true);
    EXPECT_TRUE(cancelled.Asked);
    EXPECT_TRUE(cancelled.After.empty());
    EXPECT_EQ(GlobalPreferences->GetStringOption(kLastReservedCommandOption), "hello") << "Cancel stores nothing";
    EXPECT_FALSE(dimension->isVisible());

    // "fab info" in lower case: the fabricator information, which validates the job first (an
    // empty design cannot have one).
    const TPrompted fabInfo = ReservedCommand("fab info");
    ASSERT_EQ(fabInfo.After.size(), 1u) << ::testing::PrintToString(fabInfo.After);
    EXPECT_NE(fabInfo.After[0].find("Design must include at least one line."), std::string::npos) << fabInfo.After[0];

    // "SEQUENCE": the cutting-order window of the export lines.
    CMachineDrawingContainer* top = TopView();
    ASSERT_NE(top, nullptr);
    top->AddStraightForMachine(mtExport, true, 0, 0, 50, 0);
    top->AddStraightForMachine(mtExport, true, 50, 0, 50, 30);
    MainForm->Works()->UpdateUsedMachines();
    const TPrompted sequence = ReservedCommand("Sequence");
    EXPECT_TRUE(sequence.After.empty()) << ::testing::PrintToString(sequence.After);
    QWidget* window = nullptr;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
          for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<TSequenceForm*>(w) != nullptr && w->isVisible()) window = w;
          return window != nullptr;
        },
        10000));
    if (window != nullptr) window->close();

    // "FABEN": Tools | Dimension shows, and stays shown at the next start.
    ReservedCommand("faben");
    EXPECT_TRUE(dimension->isVisible());
    EXPECT_TRUE(CRegistryManager(kAppSettingsKey, true).ReadBoolDef(kDimensioningVisibleSetting, false));

    // In debug mode the prompt starts with the last command.
    DebugMode = true;
    const TPrompted again = ReservedCommand("COOR INFO");
    DebugMode = false;
    EXPECT_EQ(again.Start, "faben");
  });
  CRegistryManager(kAppSettingsKey, true).WriteBool(kDimensioningVisibleSetting, false);
}

TEST(StaffCommands, CtrlKWalksTheReviewOnTheClockAndLeavesTheWindowEnabled) {
  if (OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  ToBuildFolder();
  PlainStart();
  // The preview's job check would stop at the plain rectangle's errors; the preview is what the
  // review's last step opens.
  CRegistryManager(kAppSettingsKey, true).WriteBool("DoNotCheckShowingPossibility", true);
  std::int64_t now = 1000000;
  const auto previousClock = TStaffCommands::Clock;
  TStaffCommands::Clock = [&now] { return now; };
  RunProgram([&] {
    ASSERT_TRUE(MainWindowActive());
    CMachineDrawingContainer* top = TopView();
    ASSERT_NE(top, nullptr);
    top->AddRectangle(true, false, T2DPoint{0, 0}, T2DPoint{400, 300});
    C2DEditor& editor = MainForm->Editor();
    editor.SetZoom(7.0);
    const auto summary = [] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<TJobSettingsDlg*>(w); dialog != nullptr && dialog->isVisible()) return dialog;
      return static_cast<TJobSettingsDlg*>(nullptr);
    };
    const auto press = [&](Qt::Key key, std::int64_t afterMs) {
      now += afterMs;
      QWidget* target = QApplication::activeWindow() != nullptr ? QApplication::activeWindow() : MainForm;
      QTest::keyClick(summary() != nullptr ? summary() : target, key);
    };

    // Ctrl+K: the window goes disabled and the job's summary opens beside it, without waiting.
    QTest::keyClick(MainForm->EditorPanel(), Qt::Key_K, Qt::ControlModifier);
    EXPECT_TRUE(Staff().Review().Active());
    EXPECT_FALSE(MainForm->isEnabled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return summary() != nullptr; }, 10000)) << "the job settings opened";
    QPointer<TJobSettingsDlg> first = summary();
    EXPECT_EQ(first->SelectedNodeId(), jsnSummary);
    EXPECT_FALSE(first->isModal());

    // A repeat within 150 ms is dropped; the next key fits the drawing.
    press(Qt::Key_Right, 100);
    EXPECT_EQ(Staff().Review().Step(), 1);
    EXPECT_FALSE(first.isNull());
    press(Qt::Key_Right, 200);
    EXPECT_EQ(Staff().Review().Step(), 2);
    EXPECT_TRUE(QTest::qWaitFor([&] { return first.isNull() || !first->isVisible(); }, 10000))
        << "the review closed the summary";
    EXPECT_TRUE(Staff().Review().Active()) << "closed by the review, it does not end it";
    const double fitted = editor.GetZoom();
    EXPECT_NE(fitted, 7.0);
    press(Qt::Key_Space, 200);
    EXPECT_EQ(Staff().Review().Step(), 3);
    EXPECT_DOUBLE_EQ(editor.GetZoom(), 1.0);
    // Back waits 500 ms after a step.
    press(Qt::Key_Left, 400);
    EXPECT_EQ(Staff().Review().Step(), 3);
    press(Qt::Key_Up, 200);
    EXPECT_EQ(Staff().Review().Step(), 2);
    EXPECT_DOUBLE_EQ(editor.GetZoom(), fitted);
    press(Qt::Key_Right, 200);
    press(Qt::Key_Right, 200);
    EXPECT_EQ(Staff().Review().Step(), 4);
    EXPECT_FALSE(MainForm->isEnabled());
    EXPECT_TRUE(QTest::qWaitFor([] { return OpenPreview3D() != nullptr && OpenPreview3D()->isVisible(); }, 10000))
        << "the last step shows the 3D preview";
    // A forward key at the last step ends it as Escape does.
    press(Qt::Key_Right, 200);
    EXPECT_FALSE(Staff().Review().Active());
    EXPECT_TRUE(MainForm->isEnabled());
    if (OpenPreview3D() != nullptr) OpenPreview3D()->close();
    ASSERT_TRUE(QTest::qWaitFor([] { return OpenPreview3D() == nullptr || !OpenPreview3D()->isVisible(); }, 10000));

    // Escape at the summary ends the review and closes it.
    ASSERT_TRUE(MainWindowActive());
    QTest::keyClick(MainForm->EditorPanel(), Qt::Key_K, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return summary() != nullptr; }, 10000));
    QPointer<TJobSettingsDlg> second = summary();
    press(Qt::Key_Escape, 1000);
    EXPECT_FALSE(Staff().Review().Active());
    EXPECT_TRUE(MainForm->isEnabled());
    EXPECT_TRUE(QTest::qWaitFor([&] { return second.isNull() || !second->isVisible(); }, 10000));

    // Coor | Review... starts it as Ctrl+K does; closing the summary ends it at the next event.
    MainForm->FindAction("Review1")->trigger();
    EXPECT_TRUE(Staff().Review().Active());
    ASSERT_TRUE(QTest::qWaitFor([&] { return summary() != nullptr; }, 10000));
    QPointer<TJobSettingsDlg> third = summary();
    third->close();
    EXPECT_TRUE(QTest::qWaitFor([] { return !Staff().Review().Active() && MainForm->isEnabled(); }, 10000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return third.isNull(); }, 10000)) << "the summary frees itself when closed";
  });
  TStaffCommands::Clock = previousClock;
  CRegistryManager(kAppSettingsKey, true).WriteBool("DoNotCheckShowingPossibility", false);
}

TEST(StaffCommands, CtrlLWritesTheWindowAsAJpegOfQuality65) {
  if (OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  ToBuildFolder();
  PlainStart();
  const std::string path = UserDataFile(kScreenshotFileName);
  std::filesystem::remove(path);
  RunProgram([&] {
    ASSERT_TRUE(MainWindowActive());
    MainForm->showNormal();
    MainForm->setGeometry(40, 50, 800, 600);
    ASSERT_TRUE(QTest::qWaitFor([] { return MainForm->frameGeometry().width() == 800; }, 10000));
    QTest::keyClick(MainForm->EditorPanel(), Qt::Key_L, Qt::ControlModifier);
    EXPECT_EQ(Staff().ScreenshotsTaken(), 1);
    ASSERT_TRUE(std::filesystem::exists(path));
    const QRect frame = MainForm->frameGeometry();
    EXPECT_EQ(mail_test::RunCommand("identify -format '%w %h %Q' '" + path + "'"),
              std::to_string(frame.width()) + " " + std::to_string(frame.height()) + " 65");
    // A Ctrl+L that arrives while one is taken (it runs the pending events) is dropped.
    for (int i = 0; i < 2; ++i)
      QCoreApplication::postEvent(MainForm->EditorPanel(),
                                  new QKeyEvent(QEvent::KeyPress, Qt::Key_L, Qt::ControlModifier));
    QCoreApplication::sendPostedEvents(MainForm->EditorPanel(), QEvent::KeyPress);
    EXPECT_EQ(Staff().ScreenshotsTaken(), 2);
  });
}

// The Automatic and Pzovo modes price at once; Manual only after the chooser's OK. The priced
// plate's pricing information shows the raw material's "Raw ID" only in debug mode, and follows
// the mode when it is toggled after the price.
TEST(StaffCommands, ThePricingModesPriceAtOnceAndDebugModeShowsRawIDs) {
  if (OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  ToBuildFolder();
  PlainStart();
  RunProgram([&] {
    // Pzovo (on the empty design): Price runs and shows its window, with the design's problem.
    std::vector<std::string> said;
    const auto priceWindow = [&] {
      return std::any_of(said.begin(), said.end(), [](const std::string& t) { return t.rfind("Price:", 0) == 0; });
    };
    {
      ModalSteps answers([&](QWidget* shown) {
        said.push_back(WindowTexts(shown));
        CloseModal(shown);
      });
      MainForm->FindAction("PzovoPricingModeMI")->trigger();
      EXPECT_TRUE(QTest::qWaitFor(priceWindow, 30000)) << ::testing::PrintToString(said);
    }
    EXPECT_TRUE(MainForm->FindAction("PzovoPricingModeMI")->isChecked());

    CMachineDrawingContainer* top = TopView();
    ASSERT_NE(top, nullptr);
    CGroup* plate = MachineRectangle(*top, T2DPoint{0, 0}, T2DPoint{120, 80}, mtCNCPunch);
    ASSERT_NE(plate, nullptr);
    CJob& job = *Vellworks->GetJob();
    GiveJobCustomerAndMaterial(job, 1.5, 1);
    MainForm->Works()->UpdateUsedMachines();

    // Automatic: Price runs, its window lists the plans.
    const TPricedPlans automatic = PriceThePart(MainForm->FindAction("AutomaticPricingModeMI"), 60000);
    EXPECT_FALSE(automatic.Rows.empty()) << ::testing::PrintToString(automatic.Others);
    EXPECT_TRUE(MainForm->FindAction("AutomaticPricingModeMI")->isChecked());

    // Manual: Cancel in the chooser prices nothing; OK prices.
    for (bool ok : {false, true}) {
      bool chooser = false, priced = false;
      ModalSteps steps([&](QWidget* shown) {
        if (auto* form = qobject_cast<TChoosePricingModeForm*>(shown)) {
          chooser = true;
          (ok ? form->OkBtn : form->CancelBtn)->click();
          return;
        }
        if (qobject_cast<TAnalyzeAndPriceForm*>(shown) != nullptr) priced = true;
        CloseModal(shown);
      });
      MainForm->FindAction("ManualPricingModeMI")->trigger();
      EXPECT_TRUE(QTest::qWaitFor([&] { return chooser && (!ok || priced); }, 60000)) << ok;
      EXPECT_EQ(priced, ok);
      EXPECT_EQ(MainForm->FindAction("ManualPricingModeMI")->isChecked(), ok);
    }
    (void)PriceThePart(MainForm->FindAction("AutomaticPricingModeMI"), 60000);

    // The pricing information: "Raw ID" only in debug mode.
    const auto rawIdRows = [&job] {
      int rows = 0;
      const CInfoCollection* info = job.GetInfoCollection();
      for (std::int32_t i = 0; info != nullptr && i < info->ControlCount(); ++i)
        if (const CInfoGrid* grid = info->GetControl(i)->Grid())
          for (std::int32_t row = 0; row < grid->GetRowCount(); ++row)
            for (std::int32_t col = 0; col < grid->GetColCount(); ++col)
              if (grid->GetCell(col, row) == "Raw ID") ++rows;
      return rows;
    };
    bool shown = false;
    (void)PricingInfoCaptions(job, shown);
    EXPECT_TRUE(shown);
    EXPECT_EQ(rawIdRows(), 0);
    // The information follows the flag at its next opening, with no Price in between, both ways.
    MainForm->FindAction("DebugModeItem")->trigger();
    (void)PricingInfoCaptions(job, shown);
    EXPECT_TRUE(shown);
    EXPECT_EQ(rawIdRows(), 1);
    MainForm->FindAction("DebugModeItem")->trigger();
    (void)PricingInfoCaptions(job, shown);
    EXPECT_TRUE(shown);
    EXPECT_EQ(rawIdRows(), 0);
  });
}

// Coor | Update application... fetches the signed installer from the server the settings name
// and starts it.
TEST(StaffCommands, UpdateApplicationFetchesAndStartsTheSignedInstaller) {
  if (OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  ::setenv("no_proxy", "127.0.0.1", 1);
  mail_test::UpdateKeys keys;
  mail_test::TempFolder served;
  mail_test::TempFolder target;
  const std::string installer = served.File("setup");
  const std::string marker = target.File("ran.txt");
  { std::ofstream(installer) << "#!/bin/sh\necho started > '" << marker << "'\n"; }
  keys.Sign(installer, "trusted@update.test");
  mail_test::ScriptServer server;
  server.Start(TESS_SOURCE_DIR "/tests/ordering/folder_test_server.py", {served.Path()});
  ASSERT_GT(server.Port(), 0);
  ToBuildFolder();
  PlainStart();
  {
    CRegistryManager settings(kAppSettingsKey, true);
    settings.WriteString(kProgramUpdateUrlSetting, "http://127.0.0.1:" + std::to_string(server.Port()) + "/setup");
    settings.WriteString(kProgramUpdateKeySetting, keys.PublicKey());
  }
  // The downloader is made for the settings of the run that first asks for one.
  SetProgramUpdateDownloader(nullptr);
  std::vector<std::string> errors;
  RunProgram([&] {
    ModalSteps steps([&](QWidget* shown) {
      errors.push_back(WindowTexts(shown));
      CloseModal(shown);
    });
    MainForm->FindAction("UpdateApplicationMI")->trigger();
    EXPECT_TRUE(QTest::qWaitFor([&] { return std::filesystem::exists(marker); }, 30000))
        << ::testing::PrintToString(errors);
  });
  EXPECT_TRUE(errors.empty()) << ::testing::PrintToString(errors);
  SetProgramUpdateDownloader(nullptr);
  CRegistryManager settings(kAppSettingsKey, true);
  settings.DeleteValue(kProgramUpdateUrlSetting);
  settings.DeleteValue(kProgramUpdateKeySetting);
}

// New user mode: the question, then the modified design offered for saving (Cancel stops
// everything); the program ends with 0 and only then does the settings tree move, with what
// the closing window wrote in it; the next start has the default preferences and the item
// checked, and its question puts the tree back (No changes nothing).
TEST(StaffCommands, NewUserModeSetsTheSettingsAsideAfterTheWindowAndPutsThemBack) {
  if (OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  ToBuildFolder();
  PlainStart();
  CRegistryManager(kSetAsideSettingsKey, false).DeleteKey(kSetAsideSettingsKey);
  const std::string folder = ScratchFolder("staff", "newuser");
  const std::string design = folder + "/part.zov";
  // The answers, in turn, to the questions that come; what each asked.
  std::vector<QMessageBox::StandardButton> answers;
  std::vector<std::string> asked;
  const auto answering = [&] {
    return std::make_unique<ModalSteps>([&](QWidget* shown) {
      auto* box = qobject_cast<QMessageBox*>(shown);
      if (box == nullptr || answers.empty()) {
        asked.push_back(WindowTexts(shown));
        CloseModal(shown);
        return;
      }
      asked.push_back(box->text().toStdString());
      QAbstractButton* button = box->button(answers.front());
      answers.erase(answers.begin());
      if (button != nullptr) button->click();
    });
  };

  RunProgram([&] {
    QAction* item = MainForm->FindAction("Newusermode");
    ASSERT_NE(item, nullptr);
    EXPECT_FALSE(item->isChecked());
    GlobalPreferences->SetStringOption(kLastReservedCommandOption, "FABEN");
    MainForm->SetDesignFileName(design);
    TopView()->AddStraight(0, 0, 80, 0);
    MainForm->Works()->SetModified(true);
    auto steps = answering();
    // No: nothing happens.
    answers = {QMessageBox::No};
    item->trigger();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], kSetAsideQuestion);
    EXPECT_FALSE(item->isChecked());
    // Yes, then Cancel at the design's question: nothing happens either.
    answers = {QMessageBox::Yes, QMessageBox::Cancel};
    item->trigger();
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[2], kSaveDesignPromptText);
    EXPECT_EQ(RequestedSettingsMove(), TSettingsMove::None);
    EXPECT_FALSE(std::filesystem::exists(design));
    // Yes and Yes: the design is saved and the program ends.
    answers = {QMessageBox::Yes, QMessageBox::Yes};
    item->trigger();
    EXPECT_TRUE(std::filesystem::exists(design)) << "the design is saved before the settings go";
    EXPECT_EQ(RequestedSettingsMove(), TSettingsMove::SetAside);
  });
  EXPECT_EQ(RequestedSettingsMove(), TSettingsMove::None);
  const std::string setAside = SettingsTreeInFile(kSetAsideSettingsKey);
  EXPECT_EQ(SettingsTreeInFile(kApplicationRootKey), "") << "the settings went as a whole";
  // What the window wrote as it closed went with them: its preferences and the run marker.
  EXPECT_NE(setAside.find("\"Last executed reserved command\"=str:\"FABEN\""), std::string::npos) << setAside;
  EXPECT_NE(setAside.find("\"RUN\"=int:0"), std::string::npos) << setAside;

  PlainStart();
  RunProgram([&] {
    QAction* item = MainForm->FindAction("Newusermode");
    EXPECT_TRUE(item->isChecked());
    EXPECT_EQ(GlobalPreferences->GetStringOption(kLastReservedCommandOption), "") << "the preferences' defaults";
    auto steps = answering();
    asked.clear();
    answers = {QMessageBox::No};
    item->trigger();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], kRestoreSettingsQuestion);
    EXPECT_TRUE(item->isChecked());
    EXPECT_EQ(RequestedSettingsMove(), TSettingsMove::None);
    answers = {QMessageBox::Yes};
    item->trigger();
    EXPECT_EQ(RequestedSettingsMove(), TSettingsMove::Restore);
  });
  EXPECT_EQ(SettingsTreeInFile(kSetAsideSettingsKey), "");
  EXPECT_EQ(SettingsTreeInFile(kApplicationRootKey), setAside) << "the settings are back as they were set aside";
  std::filesystem::remove_all(folder);
}
