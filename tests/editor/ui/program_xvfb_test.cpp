// The program as a user starts it: "tessaline design.zov" on an X screen of its own. The window
// is found with xdotool, photographed with ImageMagick's import and the design must fill it,
// fitted and centred; the window is then resized as a user would.
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>

#include "drawing/circular.h"
#include "drawing/collection.h"
#include "drawing/drawing_container.h"
#include "drawing/straight.h"
#include "support/qt_application.h"

namespace {

bool Dark(QRgb c) { return qRed(c) < 100 && qGreen(c) < 100 && qBlue(c) < 100; }

// The output of a command.
QString Output(const QString& command, const QString& file) {
  if (RunCommand(command + " > '" + file + "' 2>/dev/null") != 0) return QString();
  std::ifstream in(file.toStdString());
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return QString::fromStdString(text).trimmed();
}

class Program : public ::testing::Test {
protected:
  void TearDown() override {
    if (process.state() != QProcess::NotRunning) {
      process.terminate();
      if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
      }
    }
  }
  // Starts the program and waits for its window; the window's id, empty when none came.
  QString Start(const QStringList& arguments, const QString& title) {
    process.setProgram("./tessaline");
    process.setArguments(arguments);
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start();
    if (!process.waitForStarted(10000)) return QString();
    return Output("timeout 20 xdotool search --sync --onlyvisible --name '" + title + "' | head -1", dir.filePath("id.txt"));
  }
  std::map<QString, int> Geometry(const QString& id) {
    std::map<QString, int> values;
    const QString text = Output("xdotool getwindowgeometry --shell " + id, dir.filePath("geometry.txt"));
    for (const QString& line : text.split('\n')) {
      const QStringList pair = line.split('=');
      if (pair.size() == 2) values[pair[0]] = pair[1].toInt();
    }
    return values;
  }
  // The window's part of a screenshot, once it shows something dark (or after ten seconds).
  QImage Shot(const QString& id, bool needDark) {
    QImage window;
    for (int attempt = 0; attempt < 40; ++attempt) {
      QTest::qWait(250);
      const auto g = Geometry(id);
      const QImage screen = ScreenShot(dir.filePath("screen.png"));
      if (screen.isNull() || g.count("WIDTH") == 0) continue;
      window = screen.copy(g.at("X"), g.at("Y"), g.at("WIDTH"), g.at("HEIGHT"));
      if (!needDark) return window;
      for (int y = 0; y < window.height(); y += 2)
        for (int x = 0; x < window.width(); ++x)
          if (Dark(window.pixel(x, y))) return window;
    }
    return window;
  }

  QProcess process;
  QTemporaryDir dir;
};

// The box of the dark pixels.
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

TEST_F(Program, OpensADesignFittedAndKeepsItWhenResized) {
  // A rectangle of 200 x 100 mm with a circle in it, placed far from the origin.
  const QString file = dir.filePath("design.zov");
  {
    CMachineCollectionDrawingContainer design;
    for (int i = 0; i < 6; ++i) design.AddContainer();
    CDrawingContainer* top = design.GetContainer(0);
    top->AddRectangle(true, false, T2DPoint{1000, 500}, T2DPoint{1200, 600});
    top->AddCircle(true, T2DPoint{1100, 550}, 30.0);
    ASSERT_TRUE(design.SaveToFile(file.toStdString()));
  }
  const QString id = Start({file}, "Tessaline - ");
  ASSERT_FALSE(id.isEmpty()) << "no window";
  const QImage window = Shot(id, true);
  ASSERT_FALSE(window.isNull());
  const QRect box = DarkBox(window);
  ASSERT_TRUE(box.isValid()) << "nothing drawn";
  // Fitted: the extent with 1/30 margins fills 96 % of the window's width (the limiting side),
  // so the rectangle takes 90 % of it, centred.
  const double expectedWidth = 0.96 * window.width() * 200.0 / (200.0 * 32.0 / 30.0);
  EXPECT_NEAR(box.width(), expectedWidth, 4.0);
  EXPECT_NEAR(box.center().x(), window.width() / 2.0, 3.0);
  EXPECT_NEAR(box.center().y(), window.height() / 2.0, 3.0);
  EXPECT_NEAR(box.height(), expectedWidth / 2.0, 4.0);
  // The circle in the middle: dark at its top, white at its centre.
  const double mm = box.width() / 200.0;
  bool circleTop = false;
  for (int dy = -2; dy <= 2; ++dy)
    circleTop = circleTop || Dark(window.pixel(box.center().x(), static_cast<int>(box.center().y() - 30 * mm) + dy));
  EXPECT_TRUE(circleTop);
  EXPECT_FALSE(Dark(window.pixel(box.center().x(), box.center().y())));

  // A larger window keeps the zoom: the drawing stays centred, as large as before.
  ASSERT_EQ(RunCommand("xdotool windowsize " + id + " 1200 860"), 0);
  QTest::qWait(500);
  const QImage larger = Shot(id, true);
  ASSERT_EQ(larger.width(), 1200);
  const QRect after = DarkBox(larger);
  ASSERT_TRUE(after.isValid());
  EXPECT_NEAR(after.width(), box.width(), 3);
  EXPECT_NEAR(after.center().x(), 600, 3);
  EXPECT_NEAR(after.center().y(), 430, 3);
  EXPECT_EQ(process.state(), QProcess::Running);
}

TEST_F(Program, StartsWithAnEmptyEditor) {
  const QString id = Start({}, "^Tessaline$");
  ASSERT_FALSE(id.isEmpty()) << "no window";
  const QImage window = Shot(id, false);
  ASSERT_FALSE(window.isNull());
  // White paper with the grey grid and nothing drawn.
  int grey = 0, white = 0;
  for (int y = 0; y < window.height(); ++y)
    for (int x = 0; x < window.width(); ++x) {
      const QRgb c = window.pixel(x, y);
      if (qRed(c) > 240 && qGreen(c) > 240 && qBlue(c) > 240) ++white;
      else if (std::abs(qRed(c) - 127) < 12 && qRed(c) == qGreen(c)) ++grey;
    }
  EXPECT_GT(white, window.width() * window.height() * 9 / 10);
  EXPECT_GT(grey, 50);
  EXPECT_FALSE(DarkBox(window).isValid());
}

}  // namespace
