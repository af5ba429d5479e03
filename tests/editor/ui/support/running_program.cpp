/*
 * Runs the program as a child process and watches it from outside, through shell commands that
 * call xdotool and ImageMagick's import. Start finds the window and keeps its id; ShotNow asks
 * Geometry, which renews the id through Id, and cuts that rectangle out of a screenshot of the
 * root window. WaitForShot repeats ShotNow until a test on the picture passes, and Start, Shot and
 * Settled differ in the test they hand it. On a timeout Report collects the evidence for the test
 * failure. Start has to come first, since the window search needs its process and title.
 */
#include "running_program.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTest>

#include <cstdlib>

#include <sys/wait.h>

#include "foundation/registry_manager.h"

#include "qt_application.h"

int RunCommand(const QString& command) {
  const int status = std::system(command.toLocal8Bit().constData());
  // system() gives a wait status, not an exit code. A shell ended by a signal yields -1, which
  // callers comparing with 0 also take as failure.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

QImage ScreenShot(const QString& file) {
  if (RunCommand("/usr/bin/import -window root '" + file + "'") != 0) return QImage();
  return QImage(file);
}

// All three channels must be low, so pure red (255, 0, 0) is not dark.
bool Dark(QRgb c) { return qRed(c) < 100 && qGreen(c) < 100 && qBlue(c) < 100; }

QRect DarkBox(const QImage& image) {
  // The bounds start inside out, so the first dark pixel sets all four; maxX still at -1 means
  // that none was found.
  int minX = image.width(), minY = image.height(), maxX = -1, maxY = -1;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (Dark(image.pixel(x, y))) {
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
      }
  // Both corners are inclusive: a single dark pixel at (5, 7) gives a box 1 wide and 1 high.
  return maxX < 0 ? QRect() : QRect(QPoint(minX, minY), QPoint(maxX, maxY));
}

namespace {

bool Paper(QRgb c) { return qRed(c) > 250 && qGreen(c) > 250 && qBlue(c) > 250; }

}  // namespace

// Works in two passes, because the row test needs the column range. In a window 300 high a column
// counts with 180 paper pixels; with 200 columns found, a row counts with 180. Only the first and
// last hits are kept, so columns between them that fail still belong to the area.
QRect EditorArea(const QImage& window) {
  int left = -1, right = -1;
  for (int x = 0; x < window.width(); ++x) {
    int white = 0;
    for (int y = 0; y < window.height(); ++y) white += Paper(window.pixel(x, y)) ? 1 : 0;
    if (white * 10 >= window.height() * 6) {
      if (left < 0) left = x;
      right = x;
    }
  }
  if (left < 0) return QRect();
  int top = -1, bottom = -1;
  for (int y = 0; y < window.height(); ++y) {
    int white = 0;
    for (int x = left; x <= right; ++x) white += Paper(window.pixel(x, y)) ? 1 : 0;
    if (white * 10 >= (right - left + 1) * 9) {
      if (top < 0) top = y;
      bottom = y;
    }
  }
  if (top < 0) return QRect();
  return QRect(QPoint(left, top), QPoint(right, bottom));
}

QRect EditorDarkBox(const QImage& window) {
  const QRect area = EditorArea(window);
  if (!area.isValid()) return QRect();
  // The copy has its own origin, so the box is moved back: with the area at (60, 40), a dark pixel
  // at (5, 7) of the copy is at (65, 47) of the window. An empty box stays invalid when moved.
  return DarkBox(window.copy(area)).translated(area.topLeft());
}

// With overloads for double and bool, a plain integer is ambiguous and does not compile: write
// 1.0, not 1.
void SetPreference(const char* name, double value) {
  CRegistryManager settings(kAppSettingsKey, true);
  settings.WriteFloat(name, value);
}

void SetPreference(const char* name, bool value) {
  CRegistryManager settings(kAppSettingsKey, true);
  settings.WriteBool(name, value);
}

void SetClassicDrawingPreferences() {
  SetPreference("Grid Width", 420.0);
  SetPreference("Grid Height", 297.0);
  SetPreference("Smooth lines", false);
  SetPreference("Horizontal Nudge", 1.0);
  SetPreference("Vertical Nudge", 1.0);
}

// In a pipe the shell reports the exit code of the last command, so an xdotool failure ahead of tr
// or tail is not seen here; callers check for missing text instead.
QString CommandOutput(const QString& command) {
  QProcess shell;
  shell.setProcessChannelMode(QProcess::SeparateChannels);
  shell.setStandardErrorFile(QProcess::nullDevice());
  shell.start("/bin/sh", {"-c", command});
  // A command of these tests that does not end within a minute is broken, not slow.
  if (!shell.waitForFinished(60000)) {
    shell.kill();
    shell.waitForFinished(5000);
    return QString();
  }
  if (shell.exitStatus() != QProcess::NormalExit || shell.exitCode() != 0) return QString();
  return QString::fromLocal8Bit(shell.readAllStandardOutput()).trimmed();
}

QImage WindowShot(const QString& windowId, const QString& file) {
  const QString geometry = CommandOutput("xdotool getwindowgeometry --shell " + windowId + " | tr '\\n' ' '");
  int x = 0, y = 0, w = 0, h = 0;
  for (const QString& part : geometry.split(' ', Qt::SkipEmptyParts)) {
    const QStringList pair = part.split('=');
    if (pair.size() != 2) continue;
    if (pair[0] == "X") x = pair[1].toInt();
    if (pair[0] == "Y") y = pair[1].toInt();
    if (pair[0] == "WIDTH") w = pair[1].toInt();
    if (pair[0] == "HEIGHT") h = pair[1].toInt();
  }
  // The width stays 0 when xdotool printed no geometry, which saves taking a screenshot in vain.
  if (w == 0) return QImage();
  const QImage screen = ScreenShot(file);
  if (screen.isNull()) return QImage();
  return screen.copy(x, y, w, h);
}

// The condition is asked before the clock is read, so it runs at least once even with a timeout of
// 0. A slow condition is not interrupted and can overrun the limit.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs) {
  QElapsedTimer clock;
  clock.start();
  for (;;) {
    if (condition()) return true;
    if (clock.elapsed() > timeoutMs) return false;
    // Qt's events run meanwhile; the next look comes soon, not at a fixed time after an action.
    QTest::qWait(50);
  }
}

QString WindowList() {
  const QString ids = CommandOutput("xdotool search --onlyvisible --name '.*'");
  if (ids.isEmpty()) return "  (no visible window)\n";
  QString list;
  for (const QString& id : ids.split('\n')) {
    const QString geometry = CommandOutput("xdotool getwindowgeometry " + id + " | tr '\\n' ' '");
    // The four texts go in through one arg call, so a title containing %1 is not filled in by a
    // later value.
    list += QString("  %1 pid %2 \"%3\" %4\n")
                .arg(id, CommandOutput("xdotool getwindowpid " + id), CommandOutput("xdotool getwindowname " + id),
                     geometry.simplified());
  }
  return list;
}

QString SaveBesideLog(const QImage& picture, const QString& what) {
  if (picture.isNull()) return "no screenshot could be taken";
  const char* folder = std::getenv("TEST_LOG_DIR");
  if (folder == nullptr || *folder == '\0') folder = std::getenv("TEST_TMPDIR");
  if (folder == nullptr || *folder == '\0') return "no folder for the screenshot (TEST_LOG_DIR)";
  QDir().mkpath(folder);
  QString name = what;
  // Each run of other characters becomes one dash, so a title pattern cannot add folders to the
  // path. The same text used twice in a test writes over the first picture.
  name.replace(QRegularExpression("[^A-Za-z0-9]+"), "-");
  if (const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info())
    name = QString("%1.%2-%3").arg(test->test_suite_name(), test->name(), name.left(60));
  const QString file = QDir(folder).filePath(name + ".png");
  return picture.save(file) ? file : "the screenshot could not be saved to " + file;
}

// Stopping here lets the program end on request; QProcess's own destructor would kill it.
TRunningProgram::~TRunningProgram() { Stop(); }

QString TRunningProgram::FindWindow() const {
  if (process_.state() != QProcess::Running) return QString();
  // The newest visible window of that title (a second copy has the same title). A search fails
  // outright when a window it looks at closes meanwhile (the splash): the caller asks again.
  return CommandOutput("xdotool search --onlyvisible --pid " + QString::number(process_.processId()) + " --name '" +
                       title_ + "' | tail -1");
}

QString TRunningProgram::Start(const QStringList& arguments, const QString& titlePattern,
                               const std::function<void(qint64 pid)>& whileStarting) {
  // The tests want the program's plain start: no welcome over the editor, no design reopened,
  // and unless a test starts with fresh settings, no OpenGL self-test before the window.
  {
    CRegistryManager settings(kAppSettingsKey, true);
    settings.WriteBool("ShowMessageAtStartUp", false);
    settings.WriteBool("ReadLastEditedStarting", false);
    if (!KeepSelfTestSetting) settings.WriteBool("TestOGLPassed", true);
  }
  title_ = titlePattern;
  // An id from an earlier run must go: if the new program ended at once, the wait below would skip
  // the search and the old id would pass for a found window.
  id_.clear();
  process_.setProgram("./tessaline");
  process_.setArguments(arguments);
  process_.setProcessChannelMode(QProcess::ForwardedChannels);
  // QProcess refuses to start while its process still runs, so an object is reused only after
  // Stop.
  process_.start();
  if (!process_.waitForStarted(kProgramStartMs)) {
    ADD_FAILURE() << "./tessaline did not start: " << process_.errorString().toStdString();
    return QString();
  }
  if (whileStarting) whileStarting(process_.processId());
  const QString what = "a visible window titled '" + titlePattern + "' of pid " + QString::number(process_.processId());
  // The wait also ends when the program has exited, so its success alone does not mean a window;
  // the check of id_ after it tells the two apart.
  if (!WaitUntil([&] { return process_.state() != QProcess::Running || !(id_ = FindWindow()).isEmpty(); },
                 kProgramStartMs) ||
      id_.isEmpty()) {
    ADD_FAILURE() << Report(what, QImage()).toStdString();
    return QString();
  }
  // The self-test's first page shows no editor: its test waits for what it needs.
  if (KeepSelfTestSetting) return id_;
  // Mapped is not yet painted: the first picture shows the editor's paper.
  const QImage painted = WaitForShot("the first paint of the window", [](const QImage& window) {
    return EditorArea(window).isValid();
  }, kProgramStartMs);
  // On a timeout WaitForShot has already recorded the failure but still returns its last picture,
  // so the area is checked once more.
  if (painted.isNull() || !EditorArea(painted).isValid()) return QString();
  return id_;
}

// Returns at once when nothing runs, so an explicit call followed by the destructor is fine. The
// kill comes only after 30 seconds without an exit.
void TRunningProgram::Stop() {
  if (process_.state() == QProcess::NotRunning) return;
  process_.terminate();
  if (!process_.waitForFinished(30000)) {
    process_.kill();
    process_.waitForFinished(30000);
  }
}

// Returns a reference to the member, which a later call may clear or replace; copy it to keep it.
// It is empty when the program has ended or no window came within kPictureMs.
const QString& TRunningProgram::Id() {
  // A window id that no longer answers is not used: the window is looked up again.
  if (!id_.isEmpty() && CommandOutput("xdotool getwindowname " + id_).isEmpty()) id_.clear();
  if (id_.isEmpty()) WaitUntil([&] { return process_.state() != QProcess::Running || !(id_ = FindWindow()).isEmpty(); }, kPictureMs);
  return id_;
}

std::map<QString, int> TRunningProgram::Geometry() {
  std::map<QString, int> values;
  const QString& id = Id();
  if (id.isEmpty()) return values;
  const QString text = CommandOutput("xdotool getwindowgeometry --shell " + id);
  for (const QString& line : text.split('\n')) {
    const QStringList pair = line.split('=');
    if (pair.size() == 2) values[pair[0]] = pair[1].toInt();
  }
  return values;
}

QImage TRunningProgram::ShotNow() {
  const auto g = Geometry();
  // With no window the map is empty, and at() below would throw.
  if (g.count("WIDTH") == 0 || g.count("X") == 0) return QImage();
  const QImage screen = ScreenShot(dir_.filePath("screen.png"));
  if (screen.isNull()) return QImage();
  return screen.copy(g.at("X"), g.at("Y"), g.at("WIDTH"), g.at("HEIGHT"));
}

// The failure it records does not stop the test, so the caller goes on with the last picture,
// which may be null. ShotNow can itself wait for a lost window, so the total may exceed timeoutMs.
QImage TRunningProgram::WaitForShot(const QString& what, const std::function<bool(const QImage&)>& test,
                                    int timeoutMs) {
  QImage window;
  if (WaitUntil([&] {
        window = ShotNow();
        return !window.isNull() && test(window);
      }, timeoutMs))
    return window;
  ADD_FAILURE() << Report(what, window).toStdString();
  return window;
}

QImage TRunningProgram::Shot(bool needDark) {
  return WaitForShot(needDark ? "the editor painted with a dark drawing" : "the editor painted",
                     [needDark](const QImage& window) {
                       // The dark test covers the paint test too, as EditorDarkBox is invalid
                       // without an editor area.
                       return needDark ? EditorDarkBox(window).isValid() : EditorArea(window).isValid();
                     });
}

QImage TRunningProgram::Settled(const QString& what) {
  QImage before = ShotNow();
  return WaitForShot(what + " (two screenshots in a row the same)", [&](const QImage& now) {
    const bool same = now == before;
    // With shots A, B, B the first look compares B with A and fails, the second compares B with B
    // and passes. Null shots never get here, so they do not replace the picture to compare with.
    before = now;
    return same;
  });
}

QString TRunningProgram::Report(const QString& what, const QImage& last) {
  QString state;
  if (process_.state() == QProcess::Running)
    state = "running as pid " + QString::number(process_.processId());
  else
    state = QString("not running (exit code %1, %2)").arg(process_.exitCode()).arg(process_.errorString());
  // Without a picture of the window the whole screen is taken, which can show what stood there
  // instead.
  const QImage screen = last.isNull() ? ScreenShot(dir_.filePath("screen.png")) : last;
  return QString("waited for %1 in vain\nthe program: %2\nthe visible windows:\n%3last screenshot%4: %5")
      .arg(what, state, WindowList(), last.isNull() ? " (the whole screen)" : " (the window)",
           SaveBesideLog(screen, what));
}

// The keys are left unquoted so that "ctrl+a Delete" reaches xdotool as two keys. They go to the
// focused window, so call BringToFront first.
void TypeKeys(const QString& keys) { RunCommand("xdotool key --delay 30 " + keys); }

// Raising matters for pictures as well: they are cut from the root window, where a covering window
// would show.
void BringToFront(const QString& windowId) {
  RunCommand("xdotool windowraise " + windowId);
  RunCommand("xdotool windowfocus --sync " + windowId);
}

// Searches the windows of all processes, unlike FindWindow, and takes the first match. A timeout
// records no test failure, so the caller must check for an empty id.
QString WaitForWindowTitled(const QString& title) {
  QString id;
  WaitUntil(
      [&] {
        id = CommandOutput("xdotool search --onlyvisible --name '" + title + "' | head -1");
        return !id.isEmpty();
      },
      kPictureMs);
  return id;
}
