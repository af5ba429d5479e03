// The program as a user starts it on the X screen of a test (Xvfb, no window manager): started
// with its arguments (without the welcome and without reopening the design edited last), its
// window found by title with xdotool, pictures of its editor cut from screenshots taken by
// ImageMagick, and stopped again at the end. Geometry, pictures and the origin are the editor's:
// the white area between the window's menus and tool bar and its status bar.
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
  // xdotool's geometry of the window less its menus, tool bar and status bar: the editor's X, Y,
  // WIDTH, HEIGHT.
  std::map<QString, int> Geometry();
  // Where the editor lies in the window of the id (for xdotool's moves relative to the window).
  static QPoint EditorOrigin(const QString& id);
  // The window's part of a screenshot, once it shows something dark (or after ten seconds).
  QImage Shot(bool needDark);
  // The window's part of one screenshot, at once.
  QImage ShotNow();

private:
  // The rows above and below the editor, measured on the first picture the window shows.
  bool MeasureEditor();
  QProcess process_;
  int top_ = 0;
  int bottom_ = 0;
  QTemporaryDir dir_;
  QString id_;
};

// The output of a shell command (trimmed); empty when it failed.
QString CommandOutput(const QString& command);
