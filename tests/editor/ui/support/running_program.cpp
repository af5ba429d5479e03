#include "running_program.h"

#include <QTest>

#include <fstream>
#include <iterator>
#include <map>

#include "foundation/registry_manager.h"

#include "qt_application.h"

bool Dark(QRgb c) { return qRed(c) < 100 && qGreen(c) < 100 && qBlue(c) < 100; }

QRect DarkBox(const QImage& image) {
  int minX = image.width(), minY = image.height(), maxX = -1, maxY = -1;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (Dark(image.pixel(x, y))) {
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
      }
  return maxX < 0 ? QRect() : QRect(QPoint(minX, minY), QPoint(maxX, maxY));
}

QString CommandOutput(const QString& command) {
  static QTemporaryDir dir;
  const QString file = dir.filePath("output.txt");
  if (RunCommand(command + " > '" + file + "' 2>/dev/null") != 0) return QString();
  std::ifstream in(file.toStdString());
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return QString::fromStdString(text).trimmed();
}

namespace {

std::map<QString, QPoint>& Origins() {
  static std::map<QString, QPoint> origins;
  return origins;
}

// The window's whole picture of one screenshot.
QImage WindowShot(const QString& id, const QString& file) {
  std::map<QString, int> g;
  for (const QString& line : CommandOutput("xdotool getwindowgeometry --shell " + id).split('\n')) {
    const QStringList pair = line.split('=');
    if (pair.size() == 2) g[pair[0]] = pair[1].toInt();
  }
  const QImage screen = ScreenShot(file);
  if (screen.isNull() || g.count("WIDTH") == 0) return QImage();
  return screen.copy(g.at("X"), g.at("Y"), g.at("WIDTH"), g.at("HEIGHT"));
}

// A row of the editor: its paper, grid, lines and marks, but hardly any of the light grey of
// menus, tool bars and the status bar.
bool WhiteRow(const QImage& image, int y) {
  int chrome = 0;
  for (int x = 0; x < image.width(); ++x) {
    const QRgb c = image.pixel(x, y);
    if (qRed(c) == qGreen(c) && qGreen(c) == qBlue(c) && qRed(c) >= 200 && qRed(c) <= 250) ++chrome;
  }
  return chrome * 5 < image.width();
}

}  // namespace

TRunningProgram::~TRunningProgram() { Stop(); }

QPoint TRunningProgram::EditorOrigin(const QString& id) {
  const auto found = Origins().find(id);
  return found != Origins().end() ? found->second : QPoint();
}

bool TRunningProgram::MeasureEditor() {
  for (int attempt = 0; attempt < 40; ++attempt) {
    const QImage window = WindowShot(id_, dir_.filePath("window.png"));
    if (!window.isNull()) {
      // The longest run of white rows: the tool bar's and the menus' light rows are short.
      int first = -1, last = -1;
      for (int y = 0, runStart = -1; y <= window.height(); ++y) {
        const bool white = y < window.height() && WhiteRow(window, y);
        if (white && runStart < 0) runStart = y;
        if (!white && runStart >= 0) {
          if (y - 1 - runStart > last - first) {
            first = runStart;
            last = y - 1;
          }
          runStart = -1;
        }
      }
      // The menus above and the status bar below are never white: a window not yet painted is.
      if (first > 0 && last < window.height() - 1 && last - first > window.height() / 2) {
        top_ = first;
        bottom_ = window.height() - 1 - last;
        Origins()[id_] = QPoint(0, top_);
        return true;
      }
    }
    QTest::qWait(250);
  }
  return false;
}

QString TRunningProgram::Start(const QStringList& arguments, const QString& titlePattern,
                               const std::function<void(qint64 pid)>& whileStarting) {
  // The tests want the program's plain start: no welcome over the editor, no design reopened.
  {
    CRegistryManager settings(kAppSettingsKey, true);
    settings.WriteBool("ShowMessageAtStartUp", false);
    settings.WriteBool("ReadLastEditedStarting", false);
  }
  process_.setProgram("./tessaline");
  process_.setArguments(arguments);
  process_.setProcessChannelMode(QProcess::ForwardedChannels);
  process_.start();
  if (!process_.waitForStarted(10000)) return QString();
  if (whileStarting) whileStarting(process_.processId());
  // The newest visible window of that title (a second copy has the same title). A search fails
  // outright when a window it looks at closes meanwhile (the splash), so it is asked again until
  // the window shows; a machine busy with other tests may take a while to start the program.
  const QString search = "xdotool search --onlyvisible --pid " + QString::number(process_.processId()) +
                         " --name '" + titlePattern + "' | tail -1";
  for (int attempt = 0; attempt < 120 && process_.state() == QProcess::Running; ++attempt) {
    id_ = CommandOutput(search);
    if (!id_.isEmpty()) return MeasureEditor() ? id_ : QString();
    QTest::qWait(500);
  }
  return QString();
}

void TRunningProgram::Stop() {
  if (process_.state() == QProcess::NotRunning) return;
  process_.terminate();
  if (!process_.waitForFinished(5000)) {
    process_.kill();
    process_.waitForFinished(5000);
  }
}

std::map<QString, int> TRunningProgram::Geometry() {
  std::map<QString, int> values;
  const QString text = CommandOutput("xdotool getwindowgeometry --shell " + id_);
  for (const QString& line : text.split('\n')) {
    const QStringList pair = line.split('=');
    if (pair.size() == 2) values[pair[0]] = pair[1].toInt();
  }
  if (values.count("HEIGHT") != 0) {
    values["Y"] += top_;
    values["HEIGHT"] -= top_ + bottom_;
  }
  return values;
}

QImage TRunningProgram::ShotNow() {
  const auto g = Geometry();
  const QImage screen = ScreenShot(dir_.filePath("screen.png"));
  if (screen.isNull() || g.count("WIDTH") == 0) return QImage();
  return screen.copy(g.at("X"), g.at("Y"), g.at("WIDTH"), g.at("HEIGHT"));
}

QImage TRunningProgram::Shot(bool needDark) {
  QImage window;
  for (int attempt = 0; attempt < 120; ++attempt) {
    QTest::qWait(250);
    window = ShotNow();
    if (window.isNull()) continue;
    if (!needDark || DarkBox(window).isValid()) return window;
  }
  return window;
}
