// The job commands in the running program, as a user reaches them on the X screen of the test:
// the keys F5, F8, F9, Ctrl+M and Ctrl+J pressed by xdotool reach their commands, and what opens
// is screenshotted by ImageMagick and read; Place Order on an untitled design and the dated copy
// of an ordered design, with the order sent to a mail server on 127.0.0.1.
#include <gtest/gtest.h>

#include <QAction>
#include <QListWidget>
#include <QApplication>
#include <QListWidget>
#include <QCheckBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QWindow>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/appearance_manager.h"
#include "app/features_manager.h"
#include "app/job_commands.h"
#include "app/ui/main_form.h"
#include "drawing/collection.h"
#include "drawing/drawing_classes.h"
#include "drawing/drawing_container.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/straight.h"
#include "editor/editor_control.h"
#include "foundation/dates.h"
#include "foundation/preferences.h"
#include "foundation/recent_files.h"
#include "foundation/registry.h"
#include "foundation/registry_manager.h"
#include "foundation/system_helpers.h"
#include "foundation/ui/string_grid.h"
#include "foundation/user_data.h"
#include "jobs/job.h"
#include "jobs/ui/choose_machine_form.h"
#include "jobs/vellworks.h"
#include "machines/ui/radio_group.h"
#include "ordering/internet_features.h"
#include "ordering/order_file.h"
#include "ordering/payment.h"
#include "ordering/support/mail_server.h"
#include "ordering/support/order_parts.h"
#include "ordering/support/smtp_preferences.h"
#include "ordering/ui/job_settings_dlg.h"
#include "ordering/ui/main_window_jobs.h"
#include "ordering/ui/ordering_form.h"
#include "program/support/run_program.h"
#include "program_start.h"

using namespace mail_test;
using program_test::RunProgram;
using program_test::OneStartIsEnough;
using program_test::ToBuildFolder;

namespace {

// The plain start from the build folder, where the program's paths and the test's begin.
void PlainStart() {
  ToBuildFolder();
  program_test::PlainStart();
}

// How long a window or a command may take on a loaded machine.
constexpr int kWaitMs = 60000;




// Dark text on a light window: what a shown dialog looks like.
bool ShowsTextOnLight(const QImage& shot) {
  if (shot.isNull()) return false;
  int dark = 0, light = 0;
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x) {
      const int g = qGray(shot.pixel(x, y));
      if (g < 80) ++dark;
      if (g > 200) ++light;
    }
  return dark > 20 && light > shot.width() * shot.height() / 2;
}

// Every modal window that shows: its texts, a screenshot of the screen with it, its place; then
// the step (which closes it, or works it as a user would).
class ModalWatch : public QObject {
public:
  struct TShown {
    std::string ClassName;
    std::string Texts;
    QImage Shot;  // the window's part of the screenshot
    int Node = -2;  // the job settings' selected node
  };
  ModalWatch(std::string folder, std::function<void(QWidget*)> step)
      : folder_(std::move(folder)), step_(std::move(step)) {
    qApp->installEventFilter(this);
  }
  ~ModalWatch() override { qApp->removeEventFilter(this); }
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* window = qobject_cast<QWidget*>(watched);
    if (event->type() == QEvent::Show && window != nullptr && window->isWindow() &&
        window->windowModality() != Qt::NonModal) {
      QPointer<QWidget> shown = window;
      // Photographed once it is on the screen, painted: its window exposed and the screenshot
      // showing text on a light window (or, after a deadline, as it is then).
      auto* poll = new QTimer(this);
      auto clock = std::make_shared<QElapsedTimer>();
      clock->start();
      QObject::connect(poll, &QTimer::timeout, this, [this, shown, poll, clock] {
        if (shown == nullptr || !shown->isVisible()) {
          poll->deleteLater();
          return;
        }
        if (shown->windowHandle() == nullptr || !shown->windowHandle()->isExposed()) {
          if (clock->elapsed() < kWaitMs) return;
        }
        TShown s;
        const std::string file = folder_ + "/shot-" + std::to_string(Shown.size() + 1) + ".png";
        if (std::system(("import -window root " + file + " 2>/dev/null").c_str()) == 0) {
          const QImage screen(QString::fromStdString(file));
          s.Shot = screen.copy(shown->frameGeometry());
        }
        if (!ShowsTextOnLight(s.Shot) && clock->elapsed() < kWaitMs) return;
        poll->deleteLater();
        s.ClassName = shown->metaObject()->className();
        for (QLabel* label : shown->findChildren<QLabel*>())
          if (label->isVisible()) s.Texts += label->text().toStdString() + "\n";
        for (QTextEdit* edit : shown->findChildren<QTextEdit*>()) s.Texts += edit->toPlainText().toStdString() + "\n";
        if (auto* settings = qobject_cast<TJobSettingsDlg*>(shown)) s.Node = settings->SelectedNodeId();
        Shown.push_back(s);
        step_(shown);
      });
      poll->start(50);
    }
    return false;
  }
  std::vector<TShown> Shown;

private:
  std::string folder_;
  std::function<void(QWidget*)> step_;
};

void CloseModal(QWidget* modal) {
  QTimer::singleShot(0, modal, [modal] { modal->close(); });
}


std::string Folder(const char* name) {
  // The test's own scratch folder: the two locales' runs go at once.
  const char* scratch = std::getenv("TEST_TMPDIR");
  const std::string folder = (scratch != nullptr && *scratch != '\0' ? std::string(scratch) : std::filesystem::temp_directory_path().string() + "/tess-jobs-" + std::to_string(::getpid()) + "/") + name;
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder;
}

// Presses the key on the main window as a user would; true once the command's code is the
// newest of the history and the watch has seen as many windows as the command opens (false
// when they do not come within the deadline).
bool PressKey(const std::string& key, std::uint8_t code, const ModalWatch& watch, std::size_t shownAfter) {
  const std::size_t before = ZOVFeaturesManager->GetLastOperations().size();
  const std::string id = std::to_string(MainForm->winId());
  if (std::system(("xdotool windowfocus --sync " + id + " 2>/dev/null; xdotool key " + key).c_str()) != 0) return false;
  const bool ran = QTest::qWaitFor([&] {
    const std::vector<std::uint8_t>& history = ZOVFeaturesManager->GetLastOperations();
    return history.size() > before && history.back() == code && watch.Shown.size() >= shownAfter;
  }, kWaitMs);
  if (!ran) {
    std::string seen;
    for (const auto& shown : watch.Shown) seen += shown.ClassName + ": " + shown.Texts + "\n";
    ADD_FAILURE() << key << " did not run its command " << int(code) << " and show " << shownAfter
                  << " windows in all; seen:\n" << seen;
  }
  return ran;
}

}  // namespace

TEST(JobCommandsOnScreen, TheKeysReachTheirCommandsAndWhatOpensIsOnTheScreen) {
  if (OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  PlainStart();
  const std::string folder = Folder("keys");
  RunProgram([&] {
    ASSERT_NE(MainForm, nullptr);
    ASSERT_NE(GetJobCommandDispatcher(), nullptr);
    // The items with their keys after the captions.
    const std::pair<const char*, const char*> items[] = {
        {"LineMachineMI", "&Machine...\tF5"}, {"Analyze1", "&Analyze\tF8"},       {"AnalyzeMI", "&Price\t\tF9"},
        {"Material1", "&Material...\tCtrl+M"}, {"Settings1", "&Settings...\tCtrl+J"},
        {"AddDimesionMenuItem", "Dimension"}, {"OrderMI", "&Place Order..."},
        {"UpdatePricingFileItem", "&Update Price File"}};
    for (const auto& [name, text] : items) {
      QAction* action = MainForm->FindAction(name);
      ASSERT_NE(action, nullptr) << name;
      EXPECT_EQ(action->text().toStdString(), text);
    }
    // Dimensioning is the maker's: without the setting the customer does not see it.
    EXPECT_FALSE(MainForm->FindAction("AddDimesionMenuItem")->isVisible());
    // The coordinators' information item heads their menu and runs command 55, the pricing
    // information (on an empty design it has nothing to explain; what it says is closed).
    QMenu* coor = MainForm->FindMenu("CoordMenuItem");
    ASSERT_NE(coor, nullptr);
    ASSERT_FALSE(coor->actions().isEmpty());
    EXPECT_EQ(coor->actions().first()->objectName(), "PricingInfoItem");
    EXPECT_EQ(coor->actions().first()->text(), "Info...");
    MainForm->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(MainForm, kWaitMs));
    {
      ModalWatch info(Folder("keys-info"), CloseModal);
      coor->actions().first()->trigger();
    }
    EXPECT_EQ(ZOVFeaturesManager->GetLastOperations().back(), kJobCommandCoordinatorInfo);
    ModalWatch watch(folder, CloseModal);
    // F5 on an empty view: the Machine command's first refusal.
    ASSERT_TRUE(PressKey("F5", kJobCommandChooseMachine, watch, 1));
    ASSERT_EQ(watch.Shown.size(), 1u);
    EXPECT_NE(watch.Shown[0].Texts.find("Please draw design."), std::string::npos) << watch.Shown[0].Texts;
    EXPECT_TRUE(ShowsTextOnLight(watch.Shown[0].Shot));
    // F8: the analysis of the empty design reports on it.
    ASSERT_TRUE(PressKey("F8", kJobCommandAnalyze, watch, 2));
    EXPECT_GE(watch.Shown.size(), 2u);
    if (watch.Shown.size() >= 2) {
      EXPECT_TRUE(ShowsTextOnLight(watch.Shown[1].Shot)) << watch.Shown[1].Texts;
    }
    if (watch.Shown.size() >= 2) {
      EXPECT_NE(watch.Shown[1].Texts.find("Error: Design must include at least one line."), std::string::npos)
          << watch.Shown[1].Texts;
    }
    const std::size_t afterAnalysis = watch.Shown.size();
    // Ctrl+M: the material chooser.
    ASSERT_TRUE(PressKey("ctrl+m", kJobCommandChooseMaterial, watch, afterAnalysis + 1));
    ASSERT_EQ(watch.Shown.size(), afterAnalysis + 1);
    EXPECT_EQ(watch.Shown.back().ClassName, "TChoosePartMaterialForm");
    EXPECT_TRUE(ShowsTextOnLight(watch.Shown.back().Shot));
    // Ctrl+J: the job settings at the page shown last.
    CRegistryManager(kAppSettingsKey, true).WriteInteger("LastJobSettingsTreeNode", 7);
    ASSERT_TRUE(PressKey("ctrl+j", kJobCommandLastSettingsPage, watch, afterAnalysis + 2));
    ASSERT_EQ(watch.Shown.size(), afterAnalysis + 2);
    EXPECT_EQ(watch.Shown.back().ClassName, "TJobSettingsDlg");
    EXPECT_EQ(watch.Shown.back().Node, 7);
    EXPECT_TRUE(ShowsTextOnLight(watch.Shown.back().Shot));
    // F9: the Price window, after the problem of the empty design's one plan is shown; the Price
    // button is usable again once it has closed.
    ASSERT_TRUE(PressKey("F9", kJobCommandPrice, watch, afterAnalysis + 4));
    ASSERT_EQ(watch.Shown.size(), afterAnalysis + 4);
    EXPECT_EQ(watch.Shown.back().ClassName, "TAnalyzeAndPriceForm");
    EXPECT_TRUE(ShowsTextOnLight(watch.Shown.back().Shot));
    EXPECT_TRUE(MainForm->FindAction("AnalyzeAndPriceBtn")->isEnabled());
    // The expert corrections' settings commands open their pages.
    for (const auto& [code, node] : {std::pair{50, 0}, std::pair{51, 5}, std::pair{52, 7}, std::pair{53, 9}}) {
      CallJobCommand(static_cast<std::uint8_t>(code), "");
      ASSERT_FALSE(watch.Shown.empty());
      EXPECT_EQ(watch.Shown.back().ClassName, "TJobSettingsDlg") << code;
      EXPECT_EQ(watch.Shown.back().Node, node) << code;
    }
    const std::size_t afterSettings = watch.Shown.size();
    // F5 on a selected line opens the machine chooser.
    C2DEditor& editor = MainForm->Editor();
    editor.AddLine(0, 0, 100, 0);
    editor.SelectAll();
    ASSERT_TRUE(PressKey("F5", kJobCommandChooseMachine, watch, afterSettings + 1));
    ASSERT_EQ(watch.Shown.size(), afterSettings + 1);
    EXPECT_EQ(watch.Shown.back().ClassName, "TChooseMachineToolForm");
    EXPECT_TRUE(ShowsTextOnLight(watch.Shown.back().Shot));
  });
}

TEST(JobCommandsOnScreen, TheSettingShowsTheDimensionItem) {
  if (OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  PlainStart();
  CRegistryManager(kAppSettingsKey, true).WriteBool(kDimensioningVisibleSetting, true);
  RunProgram([&] {
    QAction* dimension = MainForm->FindAction("AddDimesionMenuItem");
    ASSERT_NE(dimension, nullptr);
    EXPECT_TRUE(dimension->isVisible());
  });
  CRegistryManager(kAppSettingsKey, true).WriteBool(kDimensioningVisibleSetting, false);
}

TEST(JobCommandsOnScreen, AMachinistsDashedCommentIsDrawnDashedOnceChosen) {
  if (OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  PlainStart();
  const std::string folder = Folder("comment");
  RunProgram([&] {
    C2DEditor& editor = MainForm->Editor();
    CStraight* line = editor.AddLine(0, 0, 100, 0);
    ASSERT_NE(line, nullptr);
    editor.SelectAll();
    // Line | Machine: "Comment" in the list (the chooser opens on the line's own machine), the
    // comment's page, "Machinist" and "Dashed", OK.
    bool chosen = false;
    ModalWatch watch(folder, [&chosen](QWidget* modal) {
      auto* chooser = qobject_cast<TChooseMachineToolForm*>(modal);
      if (chooser == nullptr) return CloseModal(modal);
      const QList<QListWidgetItem*> comment = chooser->AllMachinesLB->findItems("Comment", Qt::MatchExactly);
      if (comment.isEmpty()) return CloseModal(modal);
      chooser->AllMachinesLB->setCurrentItem(comment.front());
      // The comment machine's panels, lent to the chooser.
      auto* machinist = modal->findChild<QRadioButton*>("CommentsToMachinistRB");
      auto* lineType = modal->findChild<TRadioGroup*>("LineTypeRG");
      if (chooser == nullptr || machinist == nullptr || lineType == nullptr) return CloseModal(modal);
      machinist->click();
      lineType->Button(1)->click();
      chosen = true;
      chooser->OKBtn->click();
    });
    MainForm->FindAction("LineMachineMI")->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return chosen && QApplication::activeModalWidget() == nullptr; }, kWaitMs));
    ASSERT_TRUE(chosen);
    EXPECT_EQ(line->GetDrawAttributes()->LineStyle, 2);
    // And so it is drawn when the design is read again.
    const std::string design = folder + "/comment.zov";
    ASSERT_TRUE(MainForm->SaveDesignTo(false, design));
    ASSERT_TRUE(MainForm->OpenDesignFile(design));
    CDrawingContainer* view = MainForm->Editor().GetDesign()->GetContainer(0);
    ASSERT_EQ(view->GetGraphObjCount(), 1);
    EXPECT_EQ(view->GetGraphObj(0)->GetDrawAttributes()->LineStyle, 2);
  });
}

TEST(JobCommandsOnScreen, PlaceOrderOnAnUntitledDesignWantsItSavedFirst) {
  if (OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  PlainStart();
  const std::string folder = Folder("untitled");
  RunProgram([&] {
    ModalWatch watch(folder, CloseModal);  // the Save As dialog is cancelled
    MainForm->FindAction("OrderMI")->trigger();
    (void)QTest::qWaitFor([&] { return watch.Shown.size() >= 2; }, kWaitMs);
    ASSERT_EQ(watch.Shown.size(), 2u);
    EXPECT_NE(watch.Shown[0].ClassName.find("Save"), std::string::npos) << watch.Shown[0].ClassName;
    EXPECT_NE(watch.Shown[1].Texts.find("Drawing file should be saved before placing an order."), std::string::npos)
        << watch.Shown[1].Texts;
    EXPECT_EQ(MainForm->DesignFileName(), "Untitled");
    EXPECT_EQ(ZOVFeaturesManager->GetLastOperations().back(), kPlaceOrderFeature);
  });
}

// Two orders of a design named part reach the mail server on 127.0.0.1 and leave one dated copy;
// the design stays as it was. Another copy of the program ordering at the same time (program
// tests running side by side did) keeps its working files: this run's are its own, never the
// fixed names of the shared temporary folder, which once lost an order to "Cannot read the order
// file." under load.
TEST(JobCommandsOnScreen, AnOrderedDesignLeavesItsDatedCopyAndStaysAsItWas) {
  if (OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  PlainStart();
  const std::string folder = Folder("order");
  TempFolder tmp;
  TestCertificates certificates(tmp, "good-");
  ASSERT_TRUE(certificates.Made);
  MailServer server(tmp, {&certificates, "ada", "s3cret!"});
  ASSERT_GT(server.Port(), 0);
  {
    TRegistry registry;
    registry.OpenKey(kAppSettingsKey, true);
    registry.WriteString(kOrderPublicKeyFileSetting,
                         std::filesystem::absolute(TESS_DATA_DIR "/order/sample-order-key.pub.asc").string());
    registry.WriteString(kSmtpCaFileSetting, certificates.CA);
    registry.WriteString(kMakerSmtpServerSetting, "");
    CreateRegistryManager();
    SaveDirectSmtpWithLogin(server.Port(), "ada", "s3cret!");
    FreeRegistryManager();
  }
  // Copies of earlier runs (another day's, when the build folder is reused) are not this one's.
  std::filesystem::create_directories(UserDataFolder() + "Orders");
  for (const auto& entry : std::filesystem::directory_iterator(UserDataFolder() + "Orders"))
    if (entry.path().filename().string().rfind("part order ", 0) == 0) std::filesystem::remove(entry.path());
  // The program's temporary folder, the test's own; in it what another copy of the program that
  // orders at the same time keeps there: its run's folder, and files of the names an order's
  // working files have. None of them is this run's to overwrite or delete.
  const char* systemTmp = std::getenv("TMPDIR");
  const std::string previousTmp = systemTmp != nullptr ? systemTmp : "";
  std::filesystem::create_directories(folder + "/tmp");
  ::setenv("TMPDIR", (folder + "/tmp").c_str(), 1);
  const std::string programTmp = GetTempFolder();
  const std::vector<std::string> othersFiles = {programTmp + "~ca1-run/Order.enc", programTmp + "Order.enc",
                                                programTmp + "ThumbDrawing.enc", programTmp + "part.ord"};
  std::filesystem::create_directories(programTmp + "~ca1-run");
  for (const std::string& file : othersFiles) std::ofstream(file) << "another copy's";
  // A design named part with one line.
  const std::string design = folder + "/part.zov";
  {
    RegisterDrawingClasses();
    CMachineCollectionDrawingContainer plain;
    for (int i = 0; i < 6; ++i) plain.AddContainer();
    plain.GetContainer(0)->AddStraight(0, 0, 50, 0);
    ASSERT_TRUE(plain.SaveToFile(design));
  }
  RunProgram(
      [&] {
        ASSERT_EQ(MainForm->DesignFileName(), design);
        CJob& job = *Vellworks->GetJob();
        TOrderPayment payment;
        payment.Type = ptPurchaseOrder;
        payment.PONumber = "PO-1187";
        GetJobPaymentManager(job)->GetJobPayment() = payment;
        job.SetCustomerInfo(ciEmail, "ada@example.com");
        // A cancel order: no price, so no validation for pricing, and the plan chooser lets it
        // pass without a plan.
        job.GetJobSettingsInfo().OrderType = otCancelInProgress;
        job.GetJobSettingsInfo().OrderID = 1187;
        MainForm->Works()->SetModified(true);
        const QString caption = MainForm->windowTitle();
        // The wizard is worked as a user would, its order summary read; the messages after it
        // are closed.
        std::vector<std::pair<std::string, std::string>> summary;
        ModalWatch watch(folder, [&summary](QWidget* modal) {
          if (auto* wizard = qobject_cast<TOrderingForm*>(modal)) {
            summary.clear();
            for (int row = 0; row < wizard->PropertyGrid->GetRowCount(); ++row)
              summary.emplace_back(wizard->PropertyGrid->GetCell(0, row), wizard->PropertyGrid->GetCell(1, row));
            if (wizard->CurrentPage() == 7) {
              wizard->CBSamePriceFileVersions->setChecked(true);
              wizard->NextButton->click();
            }
            wizard->ChecklistCB->setChecked(true);
            if (!wizard->IgnoreWarningsCB->isHidden()) wizard->IgnoreWarningsCB->setChecked(true);
            wizard->NextButton->click();
          } else if (qobject_cast<QDialog*>(modal) != nullptr && modal->windowTitle() != "Sending ...") {
            CloseModal(modal);
          }
        });
        std::int32_t year = 0, month = 0, day = 0;
        DecodeDate(Today(), year, month, day);
        char dated[16];
        std::snprintf(dated, sizeof dated, "%02d-%02d-%04d", month, day, year);
        const std::string copy = UserDataFolder() + "Orders/part order " + dated + ".zov";
        std::filesystem::remove(copy);
        std::filesystem::file_time_type firstWrite;
        for (int order = 1; order <= 2; ++order) {
          MainForm->FindAction("OrderMI")->trigger();
          (void)QTest::qWaitFor([&] { return server.HasMessage(order); }, kWaitMs);
          std::string seen;
          for (const auto& shown : watch.Shown) seen += shown.ClassName + ": " + shown.Texts + "\n";
          ASSERT_TRUE(server.HasMessage(order)) << order << "\n" << seen;
          ASSERT_TRUE(std::filesystem::is_regular_file(copy)) << copy;
          if (order == 1) {
            // Dated back, so that the second order's write shows however close it follows.
            firstWrite = std::filesystem::last_write_time(copy) - std::chrono::seconds(5);
            std::filesystem::last_write_time(copy, firstWrite);
          } else {
            EXPECT_GT(std::filesystem::last_write_time(copy), firstWrite);  // overwritten
          }
          // The design stays what it was: its name, its caption, the file edited last; the copy
          // is no save of it (the order saved the design itself first).
          EXPECT_EQ(MainForm->DesignFileName(), design);
          EXPECT_EQ(MainForm->windowTitle(), caption);
          EXPECT_FALSE(MainForm->Works()->IsModified());
          EXPECT_EQ(OpenedFilesManager->GetLastFile(), design);
          EXPECT_EQ(CRegistryManager(kAppSettingsKey, true).ReadStringDef("Last edited file", ""), design);
        }
        // The customer reviewed what is ordered: the job's own overview, as much of it as a
        // cancel order has.
        const std::vector<std::pair<std::string, std::string>> reviewed = {
            {"File name", design}, {"Customer email", "ada@example.com"}, {"Order type", "Cancel order #1187"}};
        EXPECT_EQ(summary, reviewed);
        // One copy for the day.
        int copies = 0;
        for (const auto& entry : std::filesystem::directory_iterator(UserDataFolder() + "Orders"))
          if (entry.path().filename().string().rfind("part order ", 0) == 0) ++copies;
        EXPECT_EQ(copies, 1);
        EXPECT_GT(std::filesystem::file_size(copy), 0u);
        // The order itself: gpg reads what was mailed (from the build folder, which the window
        // left for the design's).
        ToBuildFolder();
        TempFolder files, parts;
        ReadMail(server.MessagePath(2), files.Path());
        SplitWithStruct(files.File("Order.enc"), parts);
        Gpg gpg;
        EXPECT_NE(gpg.Decrypt(parts.File("info.asc")).find("[Common]"), std::string::npos);
      },
      {design});
  for (const std::string& file : othersFiles) EXPECT_EQ(ReadWhole(file), "another copy's") << file;
  if (previousTmp.empty())
    ::unsetenv("TMPDIR");
  else
    ::setenv("TMPDIR", previousTmp.c_str(), 1);
}
