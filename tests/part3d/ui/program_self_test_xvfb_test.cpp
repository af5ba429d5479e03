// The OpenGL self-test in the running program on an X screen of its own (Mesa), driven by
// xdotool as a user would: with fresh settings the wizard comes before the main window; its
// shapes are the blue lines step 2 names, one dragged moves, the preview shows the shapes, Done
// records the pass and the next start goes straight to the window; Help | Self Test... runs the
// wizard again and leaves the record alone. A drawing failure (the panels made to fail by the program's test switch
// TESSALINE_TEST_OPENGL_FAILURE) shows the failure dialog, and the program then ends with 1.
#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>

#include <cstdlib>
#include <optional>
#include <utility>
#include <string>

#include "editor/ui/support/qt_application.h"
#include "editor/ui/support/running_program.h"
#include "foundation/registry_manager.h"

namespace {

constexpr const char* kWizardTitle = "^Tessaline$";
constexpr const char* kMainTitle = "^Tessaline - .*";
// The wizard's Next / Done button and its editor's height, in window pixels.
constexpr int kNextX = 267, kNextY = 283;
constexpr int kEditorHeight = 201;

// An environment variable set for one scope (the program started meanwhile inherits it).
class ScopedVariable {
public:
  ScopedVariable(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  ~ScopedVariable() {
    if (old_) ::setenv(name_, old_->c_str(), 1);
    else ::unsetenv(name_);
  }

private:
  const char* name_;
  std::optional<std::string> old_;
};

bool Paper(QRgb c) { return qRed(c) > 235 && qGreen(c) > 235 && qBlue(c) > 235; }

// The box of what is drawn in the wizard's editor (everything that is not paper), in window
// pixels; invalid when nothing is.
QRect DrawnBox(const QImage& wizard) {
  int left = wizard.width(), top = wizard.height(), right = -1, bottom = -1;
  for (int y = 3; y < std::min(kEditorHeight, wizard.height()) - 3; ++y)
    for (int x = 3; x < wizard.width() - 3; ++x)
      if (!Paper(wizard.pixel(x, y))) {
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
      }
  return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

// The first drawn pixel of the leftmost drawn column (a point on the leftmost shape's line).
QPoint LeftmostLinePixel(const QImage& wizard) {
  const QRect box = DrawnBox(wizard);
  if (!box.isValid()) return QPoint(-1, -1);
  for (int y = box.top(); y <= box.bottom(); ++y)
    if (!Paper(wizard.pixel(box.left(), y))) return QPoint(box.left(), y);
  return QPoint(-1, -1);
}

// The drawn pixels of the wizard's editor that are blue, and the others.
std::pair<int, int> BlueAndOtherLinePixels(const QImage& wizard) {
  int blue = 0, other = 0;
  for (int y = 3; y < std::min(kEditorHeight, wizard.height()) - 3; ++y)
    for (int x = 3; x < wizard.width() - 3; ++x) {
      const QRgb c = wizard.pixel(x, y);
      if (Paper(c)) continue;
      (qBlue(c) > qRed(c) + 40 && qBlue(c) > qGreen(c) + 40 ? blue : other) += 1;
    }
  return {blue, other};
}

void Click(const QString& window, int x, int y) {
  RunCommand(QString("xdotool mousemove --window %1 %2 %3 click 1").arg(window).arg(x).arg(y));
}

bool Black(QRgb c) { return qRed(c) < 16 && qGreen(c) < 16 && qBlue(c) < 16; }

// The separate runs of lit pixels along the preview's row that has most of them (the shapes
// side by side), with the tool bar and the status bar left out.
int LitRuns(const QImage& preview) {
  int best = 0, bestRow = -1;
  for (int y = 40; y < preview.height() - 25; ++y) {
    int lit = 0;
    for (int x = 0; x < preview.width(); ++x) lit += Black(preview.pixel(x, y)) ? 0 : 1;
    if (lit > best && lit < preview.width() * 9 / 10) best = lit, bestRow = y;
  }
  if (bestRow < 0) return 0;
  int runs = 0;
  bool inside = false;
  for (int x = 0; x < preview.width(); ++x) {
    const bool lit = !Black(preview.pixel(x, bestRow));
    if (lit && !inside) ++runs;
    inside = lit;
  }
  return runs;
}

// The visible window of the title now (a window may be made again after it was first found).
QString Current(const QString& title) {
  return CommandOutput("xdotool search --onlyvisible --name '" + title + "' 2>/dev/null | tail -1");
}

bool SelfTestPassed() {
  CRegistryManager settings(kAppSettingsKey, false);
  return settings.FOpened && settings.ReadBoolDef("TestOGLPassed", false);
}

}  // namespace

TEST(ProgramSelfTest, FreshSettingsBringTheWizardFirstAndDoneRecordsThePass) {
  QTemporaryDir config, data, shots;
  const ScopedVariable fresh("TESSALINE_CONFIG_DIR", config.path().toStdString());
  const ScopedVariable ownData("XDG_DATA_HOME", data.path().toStdString());
  {
    TRunningProgram program;
    program.KeepSelfTestSetting = true;
    const QString wizard = program.Start({}, kWizardTitle);
    ASSERT_FALSE(wizard.isEmpty());
    EXPECT_EQ(CommandOutput(QString("xdotool search --onlyvisible --name '") + kMainTitle + "'"), "")
        << "the wizard comes before the main window";
    BringToFront(wizard);
    Click(wizard, kNextX, kNextY);

    // Step 2: the shapes in the editor; the leftmost one dragged to the right. On a loaded
    // machine a shot may catch the page while step 1 still shows or the editor is half drawn,
    // so the wait goes on until the shapes are there in blue.
    const QImage before = program.WaitForShot("the shapes in the wizard's editor", [](const QImage& w) {
      const QRect box = DrawnBox(w);
      const auto [blue, other] = BlueAndOtherLinePixels(w);
      return box.isValid() && box.width() > 200 && blue > 200 && other < blue / 20;
    });
    // "... dragging on one of the blue lines": the shapes are blue.
    const auto [blue, other] = BlueAndOtherLinePixels(before);
    EXPECT_GT(blue, 200) << SaveBesideLog(before, "step 2 lines").toStdString();
    EXPECT_LT(other, blue / 20) << "lines of another colour";
    const QPoint grip = LeftmostLinePixel(before);
    ASSERT_GE(grip.x(), 0) << SaveBesideLog(before, "step 2").toStdString();
    const auto moved = [&](const QImage& w) {
      const QRect box = DrawnBox(w);
      return box.isValid() && box.left() >= grip.x() + 20;
    };
    // Dragged as a person drags, with short pauses between press, moves and release; on a loaded
    // machine a press the editor has not taken yet starts no move, so the drag is tried again
    // from where the shape now is until it has moved (three times at most).
    QImage dragged = before;
    for (int attempt = 0; attempt < 3 && !moved(dragged); ++attempt) {
      const QPoint from = LeftmostLinePixel(dragged);
      if (from.x() < 0) break;
      QString drag = QString("xdotool mousemove --window %1 %2 %3 sleep 0.2 mousedown 1 sleep 0.2")
                         .arg(wizard)
                         .arg(from.x())
                         .arg(from.y());
      for (int step = 1; step <= 8; ++step)
        drag += QString(" mousemove --window %1 %2 %3 sleep 0.05").arg(wizard).arg(from.x() + 5 * step).arg(from.y() + 2 * step);
      drag += " mouseup 1";
      RunCommand(drag);
      WaitUntil([&] {
        dragged = program.ShotNow();
        return !dragged.isNull() && moved(dragged);
      }, 10000);
    }
    const QImage after = program.WaitForShot("the leftmost shape moved to the right", moved);
    EXPECT_GE(DrawnBox(after).left(), grip.x() + 20)
        << SaveBesideLog(before, "before the drag").toStdString() << " "
        << SaveBesideLog(after, "after the drag").toStdString();

    // Step 3: the preview shows the shapes side by side.
    Click(wizard, kNextX, kNextY);
    const QString preview = WaitForWindowTitled("3D Preview");
    ASSERT_FALSE(preview.isEmpty()) << WindowList().toStdString();
    QImage shot;
    EXPECT_TRUE(WaitUntil(
        [&] {
          shot = WindowShot(preview, shots.filePath("screen.png"));
          return !shot.isNull() && LitRuns(shot) >= 4;
        },
        kPictureMs))
        << "runs " << LitRuns(shot) << " " << SaveBesideLog(shot, "preview").toStdString();

    // Done: the wizard and the preview go, the main window comes, the pass is recorded.
    Click(wizard, kNextX, kNextY);
    EXPECT_FALSE(WaitForWindowTitled(kMainTitle).isEmpty()) << WindowList().toStdString();
    EXPECT_TRUE(SelfTestPassed());
  }
  {
    // The next start goes straight to the main window.
    TRunningProgram program;
    program.KeepSelfTestSetting = true;
    ASSERT_FALSE(program.Start({}, kMainTitle).isEmpty());
    EXPECT_EQ(CommandOutput(QString("xdotool search --onlyvisible --name '") + kWizardTitle + "'"), "");

    // Help | Self Test... runs the wizard again; its Done records nothing.
    CRegistryManager(kAppSettingsKey, true).WriteBool("TestOGLPassed", false);
    const QImage plain = program.WaitForShot("the window's first paint", [](const QImage& w) {
      return EditorArea(w).isValid();
    });
    BringToFront(program.Id());
    TypeKeys("alt+h");
    // The keys go to the menu once it is open: its fifth item.
    program.WaitForShot("the Help menu open", [&](const QImage& w) { return w != plain; });
    TypeKeys("Down Down Down Down Return");
    const QString wizard = WaitForWindowTitled(kWizardTitle);
    ASSERT_FALSE(wizard.isEmpty()) << WindowList().toStdString();
    BringToFront(wizard);
    Click(wizard, kNextX, kNextY);
    Click(wizard, kNextX, kNextY);
    EXPECT_FALSE(WaitForWindowTitled("3D Preview").isEmpty());
    Click(wizard, kNextX, kNextY);
    EXPECT_TRUE(WaitUntil(
        [&] { return CommandOutput(QString("xdotool search --onlyvisible --name '") + kWizardTitle + "'").isEmpty(); },
        kPictureMs));
    EXPECT_TRUE(program.Running());
    EXPECT_FALSE(SelfTestPassed()) << "Self Test never writes the record";
  }
}

TEST(ProgramSelfTest, ADrawingFailureShowsTheDialogAndEndsWithOne) {
  QTemporaryDir config, data;
  const ScopedVariable fresh("TESSALINE_CONFIG_DIR", config.path().toStdString());
  // No run of another test left behind to be recovered first.
  const ScopedVariable ownData("XDG_DATA_HOME", data.path().toStdString());
  CRegistryManager(kAppSettingsKey, true).WriteBool("TestOGLPassed", true);
  const ScopedVariable fail("TESSALINE_TEST_OPENGL_FAILURE", "1");
  TRunningProgram program;
  program.KeepSelfTestSetting = true;
  const QString dialog = program.Start({}, "^Information$");
  ASSERT_FALSE(dialog.isEmpty()) << WindowList().toStdString();
  // Its OK (centred at the bottom), once the dialog takes clicks; then the program ends.
  EXPECT_TRUE(WaitUntil(
      [&] {
        if (!program.Running()) return true;
        const QString now = Current("^Information$");
        if (now.isEmpty()) return false;
        const QString size = CommandOutput("xdotool getwindowgeometry --shell " + now + " | grep -E 'WIDTH|HEIGHT'");
        int width = 0, height = 0;
        for (const QString& line : size.split('\n')) {
          if (line.startsWith("WIDTH=")) width = line.mid(6).toInt();
          if (line.startsWith("HEIGHT=")) height = line.mid(7).toInt();
        }
        if (width > 0 && height > 0) Click(now, width / 2, height - 22);
        return false;
      },
      kProgramStartMs));
  EXPECT_TRUE(program.ExitedNormally());
  EXPECT_EQ(program.ExitCode(), 1);
}
