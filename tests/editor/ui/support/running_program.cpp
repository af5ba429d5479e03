#include "running_program.h"

#include <QTest>

#include <fstream>
#include <iterator>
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

namespace {

bool Paper(QRgb c) { return qRed(c) > 250 && qGreen(c) > 250 && qBlue(c) > 250; }

}  // namespace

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
  return DarkBox(window.copy(area)).translated(area.topLeft());
}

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

QString CommandOutput(const QString& command) {
  static QTemporaryDir dir;
  const QString file = dir.filePath("output.txt");
  if (RunCommand(command + " > '" + file + "' 2>/dev/null") != 0) return QString();
  std::ifstream in(file.toStdString());
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return QString::fromStdString(text).trimmed();
}

TRunningProgram::~TRunningProgram() { Stop(); }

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
    if (!id_.isEmpty()) return id_;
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
    if (!needDark || EditorDarkBox(window).isValid()) return window;
  }
  return window;
}
