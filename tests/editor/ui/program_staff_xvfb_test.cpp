// The staff's keys in the running program on an X screen of its own, pressed by xdotool:
// Shift+F8 asks "Reserved command:" in a window titled "Tessaline" (photographed and read for
// its edit box and its text), "FABEN" typed there shows Tools | Dimension from then on (python3
// reads the value from the settings file) and "fab info" runs the fabricator information;
// Ctrl+L leaves "screenshot.jpg" of the window's size at quality 65 (ImageMagick's identify),
// which is gone once the program has ended; Ctrl+K opens the job's summary beside the disabled
// window (photographed) and Escape closes it again.
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "foundation/registry.h"
#include "foundation/registry_manager.h"
#include "foundation/user_data.h"
#include "support/qt_application.h"
#include "support/running_program.h"

namespace {

class ProgramStaff : public ::testing::Test {
protected:
  void SetUp() override { SetClassicDrawingPreferences(); }

  static void Keys(const QString& keys) { TypeKeys(keys); }
  static void Front(const QString& id) { BringToFront(id); }
  static QString WaitForWindow(const QString& title) { return WaitForWindowTitled(title); }
  static bool WindowGone(const QString& title) {
    return WaitUntil([&] { return CommandOutput("xdotool search --onlyvisible --name '" + title + "'").isEmpty(); },
                     kPictureMs);
  }
  // The window's part of a screenshot of the whole screen.
  QImage ShotOf(const QString& id) { return WindowShot(id, dir.filePath("screen.png")); }
  // The settings of "App Settings" as python3 reads them from the program's settings file.
  static QString AppSettingsInFile() {
    return CommandOutput(QString("/usr/bin/python3 " TESS_SOURCE_DIR "/tests/app/settings_tree.py '%1' "
                                 "'\\Software\\Quenby Works\\Tessaline\\App Settings'")
                             .arg(QString::fromStdString(SettingsStore()->FileName())));
  }

  TRunningProgram program;
  QTemporaryDir dir;
};

// The longest run of white pixels in a row of the picture (an edit box).
int LongestWhiteRun(const QImage& picture) {
  int longest = 0;
  for (int y = 0; y < picture.height(); ++y) {
    int run = 0;
    for (int x = 0; x < picture.width(); ++x) {
      run = picture.pixel(x, y) == qRgb(255, 255, 255) ? run + 1 : 0;
      longest = std::max(longest, run);
    }
  }
  return longest;
}

TEST_F(ProgramStaff, ReservedCommandsScreenshotAndReviewByTheirKeys) {
  const std::string screenshot = UserDataFile("screenshot.jpg");
  std::filesystem::remove(screenshot);
  // Tools | Dimension hidden, as for a customer.
  CRegistryManager(kAppSettingsKey, true).WriteBool("DimensioningVisible", false);
  const QString id = program.Start({}, "^Tessaline - Untitled$");
  ASSERT_FALSE(id.isEmpty()) << "no window";
  program.Shot(false);

  // Shift+F8: the prompt, empty.
  Front(id);
  Keys("shift+F8");
  const QString prompt = WaitForWindow("^Tessaline$");
  ASSERT_FALSE(prompt.isEmpty()) << WindowList().toStdString();
  const QImage asked = ShotOf(prompt);
  SaveBesideLog(asked, "reserved command prompt");
  ASSERT_FALSE(asked.isNull());
  EXPECT_GT(LongestWhiteRun(asked), asked.width() / 2) << "the edit box spans the prompt";
  EXPECT_TRUE(DarkBox(asked).isValid()) << "the prompt's text is drawn";
  Front(prompt);
  RunCommand("xdotool type --delay 20 'FABEN'");
  Keys("Return");
  ASSERT_TRUE(WindowGone("^Tessaline$"));
  EXPECT_TRUE(WaitUntil([] { return AppSettingsInFile().contains("\"DimensioningVisible\"=int:1"); }, kPictureMs))
      << AppSettingsInFile().toStdString();

  // "fab info" in lower case: the fabricator information validates the empty design first.
  Front(id);
  Keys("shift+F8");
  const QString again = WaitForWindow("^Tessaline$");
  ASSERT_FALSE(again.isEmpty());
  Front(again);
  RunCommand("xdotool type --delay 20 'fab info'");
  Keys("Return");
  const QString notice = WaitForWindow("^Expert Notice$");
  EXPECT_FALSE(notice.isEmpty()) << WindowList().toStdString();
  if (!notice.isEmpty()) {
    Front(notice);
    Keys("Return");
    EXPECT_TRUE(WindowGone("^Expert Notice$"));
  }

  // Ctrl+L: the window's picture at quality 65.
  Front(id);
  Keys("ctrl+l");
  ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(screenshot) && std::filesystem::file_size(screenshot) > 0; },
                        kPictureMs));
  const auto g = program.Geometry();
  ASSERT_EQ(g.count("WIDTH"), 1u);
  EXPECT_EQ(CommandOutput(QString("identify -format '%w %h %Q' '%1'").arg(QString::fromStdString(screenshot))),
            QString("%1 %2 65").arg(g.at("WIDTH")).arg(g.at("HEIGHT")));

  // Ctrl+K: the job's summary beside the window; Escape closes it.
  Front(id);
  Keys("ctrl+k");
  const QString summary = WaitForWindow("^Job settings$");
  ASSERT_FALSE(summary.isEmpty()) << WindowList().toStdString();
  // The tree's last node, the summary, is the selected one: its highlight lies in the tree's
  // lower rows, below every other node. The window may be up before its highlight is drawn.
  const auto highlightOf = [](const QImage& image) {
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width() / 5; ++x) {
        const QColor c = image.pixelColor(x, y);
        if (c.blue() > c.red() + 80 && c.blue() > 150) return y;
      }
    return -1;
  };
  QImage review;
  int highlightTop = -1;
  EXPECT_TRUE(WaitUntil(
      [&] {
        review = ShotOf(summary);
        highlightTop = highlightOf(review);
        return highlightTop > 100;
      },
      kPictureMs));
  SaveBesideLog(review, "review summary");
  ASSERT_FALSE(review.isNull());
  EXPECT_GT(review.width(), 300);
  EXPECT_TRUE(DarkBox(review).isValid()) << "the summary's texts are drawn";
  EXPECT_GT(highlightTop, 100) << "the summary node is selected";
  Front(summary);
  Keys("Escape");
  EXPECT_TRUE(WindowGone("^Job settings$"));

  // File | Exit: the program ends by itself, and the screenshot goes with it.
  Front(id);
  Keys("alt+f");
  Keys("x");
  EXPECT_TRUE(WaitUntil([&] { return !program.Running(); }, kProgramStartMs)) << WindowList().toStdString();
  EXPECT_TRUE(program.ExitedNormally());
  EXPECT_EQ(program.ExitCode(), 0);
  EXPECT_FALSE(std::filesystem::exists(screenshot)) << "the screenshot goes at exit";
}

}  // namespace
