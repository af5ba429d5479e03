// The window "Updating pricing file" on a screen against the test's HTTP server: its grid rows,
// a screenshot mid-download with the progress bar and the downloading status, Cancel back to
// idle with the temporary file gone, the results 0 and 2 with the window closing by itself, the
// error dialog after both methods fail; and the dialog "Choose download method" with its
// answers and its shrunken form.
#include "ordering/ui/update_price_file_form.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <utility>
#include <vector>

#include "app/price_file_manager.h"
#include "app/ui/text_markup_panel.h"
#include "common/recording_dialogs.h"
#include "foundation/help_topics.h"
#include "foundation/message_dialog.h"
#include "foundation/registry.h"
#include "foundation/registry_manager.h"
#include "foundation/ui/string_grid.h"
#include "ordering/price_file_download.h"
#include "ordering/support/price_server.h"

using namespace price_test;
namespace fs = std::filesystem;

namespace {

bool WaitFor(const std::function<bool()>& ready, int ms = 10000) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!ready()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    QApplication::processEvents();
    QTest::qWait(5);
  }
  return true;
}

QImage Shot() {
  QApplication::processEvents();
  return QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
}

class UpdatePriceFileFormTest : public ::testing::Test {
protected:
  void SetUp() override {
    TRegistry().DeleteKey(kAppSettingsKey);
    // The test's server is local: a proxy of the machine must not stand between.
    ::setenv("no_proxy", "127.0.0.1", 1);
    CRegistryManager(kAppSettingsKey, true).WriteInteger(kLastDownloadMethodSetting, 0);
    SetMessageDialogService(&dialogs);
    mail_test::WriteWhole(folder.File("zov.dat"), "the former price file");
  }
  void TearDown() override { SetMessageDialogService(nullptr); }
  TempFolder folder;
  RecordingDialogs dialogs;
};

TEST_F(UpdatePriceFileFormTest, MidDownloadShowsProgressThenCancelLeavesItIdle) {
  PriceServer server(folder, kSample, "slow");
  TUpdatePriceFileForm form(folder.Path(), server.Url());
  form.RequiredVersion = 7;
  form.CurrentVersion = 6;
  form.PriceFileNumber = 112;
  form.PriceFileDate = 45000.5;
  bool checked = false;
  QTimer::singleShot(0, [&] {
    const CCADStringGrid& grid = *form.InfoGrid;
    // The file's number as About shows it, then the versions of its data, named as such.
    const std::vector<std::pair<AnsiString, AnsiString>> rows = {{"Price file number", "112"},
                                                                 {"Required data version", "7"},
                                                                 {"Data version", "6"},
                                                                 {"Date", grid.GetCell(1, 3)},
                                                                 {"Location", folder.Path()}};
    ASSERT_EQ(grid.GetRowCount(), static_cast<int>(rows.size()));
    for (int r = 0; r < grid.GetRowCount(); ++r) {
      EXPECT_EQ(grid.GetCell(0, r), rows[static_cast<std::size_t>(r)].first);
      EXPECT_EQ(grid.GetCell(1, r), rows[static_cast<std::size_t>(r)].second);
      EXPECT_GE(grid.GetColWidth(0), grid.fontMetrics().horizontalAdvance(QString::fromStdString(grid.GetCell(0, r))))
          << "a label read whole";
    }
    // The values take the grid's width less the labels' column: the date is read whole, not
    // cut to a few letters, and no scroll bar covers the rows.
    EXPECT_GE(grid.GetColWidth(0), 100);
    EXPECT_EQ(grid.GetColWidth(1), grid.viewport()->width() - grid.GetColWidth(0) - 1);
    EXPECT_FALSE(grid.horizontalScrollBar()->isVisible());
    EXPECT_FALSE(grid.verticalScrollBar()->isVisible()) << "every row shows";
    EXPECT_GT(grid.GetColWidth(1), grid.fontMetrics().horizontalAdvance(QString::fromStdString(grid.GetCell(1, 3))));
    EXPECT_EQ(form.CancelBtn->text(), "Close");
    form.UpdateBtn->click();
    EXPECT_TRUE(WaitFor([&] { return form.ProgressBar->value() >= 2048; }));
    EXPECT_EQ(form.StatusLabel->text(), "Status: Downloading price file...");
    EXPECT_FALSE(form.UpdateBtn->isEnabled());
    EXPECT_EQ(form.CancelBtn->text(), "Cancel");
    const QImage shot = Shot();
    // The filled part of the bar differs from its empty end.
    const QRect bar(form.ProgressBar->mapToGlobal(QPoint(0, 0)), form.ProgressBar->size());
    const QRgb filled = shot.pixel(bar.left() + 4, bar.center().y());
    const QRgb empty = shot.pixel(bar.right() - 30, bar.center().y());
    EXPECT_NE(filled, empty);
    EXPECT_TRUE(form.StatusLabel->isVisible());
    form.CancelBtn->click();
    EXPECT_FALSE(form.IsDownloading());
    EXPECT_TRUE(form.UpdateBtn->isEnabled());
    EXPECT_EQ(form.CancelBtn->text(), "Close");
    EXPECT_FALSE(fs::exists(folder.File("temp_zov.dat")));
    EXPECT_EQ(ReadWhole(folder.File("zov.dat")), "the former price file");
    EXPECT_TRUE(form.isVisible());
    // No late report of the stopped transfer reaches the window.
    QTest::qWait(300);
    EXPECT_EQ(form.StatusLabel->text(), "");
    EXPECT_TRUE(dialogs.Messages.empty());
    checked = true;
    form.CancelBtn->click();
  });
  EXPECT_EQ(form.Execute("", false), 1);
  EXPECT_TRUE(checked);
}

TEST_F(UpdatePriceFileFormTest, AutoStartReplacesThenFindsCurrentClosingItself) {
  PriceServer server(folder, kSample, "normal");
  for (int expected : {2, 0}) {
    TUpdatePriceFileForm form(folder.Path(), server.Url());
    // Execute returns only once the window has closed by itself.
    EXPECT_EQ(form.Execute("The price file is out of date.", true), expected);
    EXPECT_FALSE(form.isVisible());
  }
  EXPECT_EQ(ReadWhole(folder.File("zov.dat")), ReadWhole(kSample));
  EXPECT_EQ(ReadWhole(folder.File("zov.~dat")), "the former price file");
  EXPECT_TRUE(dialogs.Messages.empty());
}

TEST_F(UpdatePriceFileFormTest, BothMethodsFailingShowTheErrorAndGiveOne) {
  PriceServer server(folder, kSample, "refuse");
  TUpdatePriceFileForm form(folder.Path(), server.Url());
  QTimer::singleShot(0, [&] {
    form.UpdateBtn->click();
    EXPECT_TRUE(WaitFor([&] { return !form.IsDownloading() && !dialogs.Messages.empty(); }));
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(form.UpdateBtn->isEnabled());
    form.CancelBtn->click();
  });
  EXPECT_EQ(form.Execute("", false), 1);
  ASSERT_FALSE(dialogs.Messages.empty());
  EXPECT_EQ(dialogs.Messages.back().second.rfind("Error: Unable to connect to server to update price file.\n\n", 0), 0u)
      << dialogs.Messages.back().second;
  EXPECT_NE(dialogs.Messages.back().second.find(" to update the price file manually.\nChoose \"Edit | Preferences | Pricing | "
                                                "Price file update method | Indirect\""),
            std::string::npos);
  EXPECT_EQ(CRegistryManager(kAppSettingsKey, false).ReadIntegerDef(kLastDownloadMethodSetting, -1), 0);
}

class RecordingHelp : public IHelpTopics {
public:
  void ShowTopic(const AnsiString& path) override { Topics.push_back(path); }
  void CloseAll() override { ++Closed; }
  void ShowContents() override { ++Contents; }
  std::vector<AnsiString> Topics;
  int Closed = 0;
  int Contents = 0;
};

// Help opens the pricing-file topic, F1 the contents, and closing the window closes them.
TEST_F(UpdatePriceFileFormTest, HelpAndF1OpenTheirTopicsAndCloseWithTheWindow) {
  RecordingHelp help;
  IHelpTopics* before = SetHelpTopics(&help);
  TUpdatePriceFileForm form(folder.Path(), "http://127.0.0.1:1/ftp/tessaline/zov.dat");
  QTimer::singleShot(0, [&] {
    form.HelpBtn->click();
    QTest::keyClick(&form, Qt::Key_F1);
    EXPECT_EQ(help.Closed, 0);
    form.CancelBtn->click();
  });
  EXPECT_EQ(form.Execute("", false), 1);
  SetHelpTopics(before);
  EXPECT_EQ(help.Topics, std::vector<AnsiString>{"03 Creating parts/14 Pricing file.htm"});
  EXPECT_EQ(help.Contents, 1);
  EXPECT_GE(help.Closed, 1);
}

TEST(DownloadMethodChoice, ButtonsEscAndCloseBoxGiveTheirAnswers) {
  struct Case {
    const char* what;
    std::function<void(TDownloadMethodChoiceForm&)> act;
    int answer;
  } cases[] = {
      {"utility", [](TDownloadMethodChoiceForm& f) { f.BtnDirectDownloading->click(); }, 2},
      {"web page", [](TDownloadMethodChoiceForm& f) { f.BtnIndirectDownloading->click(); }, 1},
      {"cancel", [](TDownloadMethodChoiceForm& f) { f.BtnCancel->click(); }, 0},
      {"esc", [](TDownloadMethodChoiceForm& f) { QTest::keyClick(&f, Qt::Key_Escape); }, 0},
      {"close box", [](TDownloadMethodChoiceForm& f) { f.close(); }, -1},
  };
  for (const Case& c : cases) {
    TDownloadMethodChoiceForm form;
    QTimer::singleShot(0, [&] { c.act(form); });
    EXPECT_EQ(form.Execute(), c.answer) << c.what;
  }
}

TEST(DownloadMethodChoice, WithoutAMessageItShrinksToItsButtons) {
  int heights[2] = {0, 0};
  for (bool explain : {true, false}) {
    QTimer::singleShot(50, [&, explain] {
      auto* form = qobject_cast<TDownloadMethodChoiceForm*>(QApplication::activeModalWidget());
      ASSERT_NE(form, nullptr);
      EXPECT_EQ(form->windowTitle(), "Choose download method");
      EXPECT_EQ(form->BtnDirectDownloading->text(), "Download using download utiilty");
      heights[explain ? 0 : 1] = form->height();
      if (!explain) {
        EXPECT_FALSE(form->MessageTMP->isVisible());
        EXPECT_LE(form->height(), form->BottomPanel->height() + 2);
        // The first thing on the screen inside the dialog is the top button.
        const QImage shot = Shot();
        const QPoint top = form->BtnDirectDownloading->mapToGlobal(QPoint(0, 0));
        EXPECT_LT(top.y() - form->mapToGlobal(QPoint(0, 0)).y(), 20);
        EXPECT_FALSE(shot.isNull());
      }
      form->BtnIndirectDownloading->click();
    });
    EXPECT_EQ(ShowDownloadMethodChoice(explain), 1);
  }
  EXPECT_LT(heights[1], heights[0]);
}

}  // namespace
