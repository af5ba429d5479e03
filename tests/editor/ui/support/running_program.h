// The program as a user starts it on the X screen of a test (Xvfb, no window manager): started
// with its arguments (without the welcome and without reopening the design edited last), its
// window found by title with xdotool, pictures of its editor cut from screenshots taken by
// ImageMagick, and stopped again at the end.
//
// Nothing here sleeps for a fixed time: every step waits for a condition (the window mapped and
// painted, a picture showing what an action must draw) up to a deadline, because the machines
// that run the tests are loaded. When a deadline passes, the test fails with what was awaited
// and what was seen: the visible windows, and the last screenshot, saved beside the test's log
// (TEST_LOG_DIR).
#pragma once

#include <QImage>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <map>

bool Dark(QRgb c);
// The box of the dark pixels of a picture; invalid when there are none.
QRect DarkBox(const QImage& image);
// The editor's picture in a picture of the program's window: the columns that are mostly
// paper white, and within them the rows that are nearly all white (the tool bar and the rulers
// around the editor are not); invalid when there is none.
QRect EditorArea(const QImage& window);
// The dark pixels' box inside the editor's picture, in window pixels.
QRect EditorDarkBox(const QImage& window);

// How long a program may take to show its window, and an action to show in a picture, on a
// loaded machine.
inline constexpr int kProgramStartMs = 180000;
inline constexpr int kPictureMs = 60000;

// Asks the condition again, while Qt's events run, until it holds or the time is up; whether it
// held.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs);

// The visible windows of the X screen, one line each: id, pid, geometry and title.
QString WindowList();
// Saves a picture beside the test's log, named after the running test and the text; the file's
// path, or a note of why there is none.
QString SaveBesideLog(const QImage& picture, const QString& what);

class TRunningProgram {
public:
  TRunningProgram() = default;
  ~TRunningProgram();
  TRunningProgram(const TRunningProgram&) = delete;
  TRunningProgram& operator=(const TRunningProgram&) = delete;

  // Starts ./tessaline and waits for its window of that title (a regular expression) to be
  // mapped and painted; the window's id, or empty (and a test failure saying what was seen) when
  // none came. The step, when given, runs once the process is there, before the window is
  // looked for.
  QString Start(const QStringList& arguments, const QString& titlePattern,
                const std::function<void(qint64 pid)>& whileStarting = {});
  void Stop();
  // Set: the start leaves "TestOGLPassed" as it is (a fresh settings folder brings the OpenGL
  // self-test before the window) and waits only for the window of the title, which may show no
  // editor (the self-test's first page, the drawing-failure dialog).
  bool KeepSelfTestSetting = false;
  bool Running() const { return process_.state() == QProcess::Running; }
  qint64 Pid() const { return process_.processId(); }
  // The exit code of a program that ended by itself.
  int ExitCode() const { return process_.exitCode(); }
  bool ExitedNormally() const { return process_.exitStatus() == QProcess::NormalExit; }
  // The window's id; a window that went away (a window is made again when it changes its kind)
  // is looked up again by the process and the title.
  const QString& Id();
  // xdotool's geometry of the window: X, Y, WIDTH, HEIGHT; empty when it has no window.
  std::map<QString, int> Geometry();
  // The window's part of one screenshot, at once; null when the window or the shot is missing.
  QImage ShotNow();
  // The window's part of a screenshot once it passes the test; on a timeout the last one seen,
  // and a test failure that says what was awaited and what was seen.
  QImage WaitForShot(const QString& what, const std::function<bool(const QImage&)>& test,
                     int timeoutMs = kPictureMs);
  // The window once its editor is painted (and, when asked, shows something dark).
  QImage Shot(bool needDark);
  // The window once two screenshots in a row are the same: whatever the last action changes has
  // been drawn.
  QImage Settled(const QString& what);
  // What was seen: the process's state, the visible windows, the screenshot saved.
  QString Report(const QString& what, const QImage& last);

private:
  QString FindWindow() const;

  QProcess process_;
  QTemporaryDir dir_;
  QString id_;
  QString title_;
};

// Stored preferences for the programs started afterwards (lengths in millimetres).
void SetPreference(const char* name, double value);
void SetPreference(const char* name, bool value);
// The drawing preferences the window-reading tests are written for: a 420 x 297 mm sheet,
// unsmoothed lines (so that a line is dark, not grey) and arrow keys that move 1 mm.
void SetClassicDrawingPreferences();

// The output of a shell command (trimmed); empty when it failed.
QString CommandOutput(const QString& command);

// The window's part of a screenshot of the whole screen written to file (xdotool's geometry of
// the window id); a null image when either failed.
QImage WindowShot(const QString& windowId, const QString& file);

// xdotool on the test's display: keys typed with a short delay between them, a window raised
// and given the keyboard (--sync waits for the focus; there is no window manager), and the id of a visible window of a title (a regular expression) once
// there is one (empty after the picture deadline).
void TypeKeys(const QString& keys);
void BringToFront(const QString& windowId);
QString WaitForWindowTitled(const QString& title);
