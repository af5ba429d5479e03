// The program as a user starts it on the X screen of a test (Xvfb, no window manager): started
// with its arguments (without the welcome and without reopening the design edited last), its
// window found by title with xdotool, pictures of its editor cut from screenshots taken by
// ImageMagick, and stopped again at the end.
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

class TRunningProgram {
public:
  TRunningProgram() = default;
  ~TRunningProgram();
  TRunningProgram(const TRunningProgram&) = delete;
  TRunningProgram& operator=(const TRunningProgram&) = delete;

  // Starts ./tessaline and waits for its window; the window's id, empty when none came. The
  // step, when given, runs once the process is there, before the window is looked for.
  QString Start(const QStringList& arguments, const QString& titlePattern,
                const std::function<void(qint64 pid)>& whileStarting = {});
  void Stop();
  bool Running() const { return process_.state() == QProcess::Running; }
  const QString& Id() const { return id_; }
  // xdotool's geometry of the window: X, Y, WIDTH, HEIGHT.
  std::map<QString, int> Geometry();
  // The window's part of a screenshot, once it shows something dark (or after ten seconds).
  QImage Shot(bool needDark);
  // The window's part of one screenshot, at once.
  QImage ShotNow();

private:
  QProcess process_;
  QTemporaryDir dir_;
  QString id_;
};

// Stored preferences for the programs started afterwards (lengths in millimetres).
void SetPreference(const char* name, double value);
void SetPreference(const char* name, bool value);
// The drawing preferences the window-reading tests are written for: a 420 x 297 mm sheet,
// unsmoothed lines (so that a line is dark, not grey) and arrow keys that move 1 mm.
void SetClassicDrawingPreferences();

// The output of a shell command (trimmed); empty when it failed.
QString CommandOutput(const QString& command);
