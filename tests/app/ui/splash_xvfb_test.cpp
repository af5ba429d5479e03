// The splash on a virtual screen: borderless and centred, our picture, the status at the
// picture's lower right, and repainted every 50 ms by its threaded timer.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QScreen>
#include <QTest>

#include "app/ui/splash_form.h"
#include "foundation/threaded_timer.h"
#include "foundation/ui/support/qt_application.h"

namespace {

const bool kFoundationUi = UseFoundationUi();  // the timer's ticks reach the event loop

class PaintCounter : public QObject {
public:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
  int paints = 0;
};

bool Light(const QColor& c) { return c.lightness() > 180; }

TEST(SplashForm, ShowsOurPictureCentredWithTheStatusAtItsLowerRight) {
  TSplashForm splash;
  EXPECT_EQ(splash.windowTitle(), "Tessaline - loading...");
  EXPECT_TRUE(splash.windowFlags() & Qt::FramelessWindowHint);
  const QImage picture = QImage(":/app/splash.png").convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(picture.size(), QSize(350, 239));
  EXPECT_EQ(splash.size(), QSize(352, 241));  // the picture in a single-line border

  splash.show();
  splash.SetStatus("loading...");
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&splash));

  QScreen* screen = QGuiApplication::primaryScreen();
  EXPECT_LE((splash.frameGeometry().center() - screen->geometry().center()).manhattanLength(), 2);
  const QPoint origin = splash.SplashImage->mapToGlobal(QPoint(0, 0));
  EXPECT_EQ(origin, splash.mapToGlobal(QPoint(1, 1)));

  // The screen is read until the picture and the status stand on it (a loaded X server draws
  // late), up to a deadline.
  int same = 0, sampled = 0;
  int rightmost = -1, top = 1000, added = 0;
  QElapsedTimer waited;
  waited.start();
  do {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    const QImage shot = screen->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
    // The picture as stored, outside the status line.
    same = sampled = 0;
    for (int y = 0; y < 239; y += 7)
      for (int x = 0; x < 350; x += 7) {
        if (y >= 210) continue;
        ++sampled;
        if (shot.pixelColor(origin + QPoint(x, y)) == picture.pixelColor(x, y)) ++same;
      }
    // The status: light text ending at x 339, starting at y 219, where the picture has none.
    rightmost = -1, top = 1000, added = 0;
    for (int y = 212; y < 239; ++y)
      for (int x = 150; x < 350; ++x) {
        const bool lit = Light(shot.pixelColor(origin + QPoint(x, y)));
        if (!lit || Light(picture.pixelColor(x, y))) continue;
        ++added;
        rightmost = std::max(rightmost, x);
        top = std::min(top, y);
      }
  } while ((same != sampled || added <= 30) && waited.elapsed() < 20000);
  EXPECT_EQ(same, sampled);
  EXPECT_GT(added, 30);
  EXPECT_LE(rightmost, 338);
  EXPECT_GE(rightmost, 333);
  EXPECT_GE(top, 219);
  EXPECT_LE(top, 224);
  EXPECT_EQ(splash.StatusLabel->geometry().right() + 1, 339);
  EXPECT_EQ(splash.StatusLabel->geometry().top(), 219);
}

TEST(SplashForm, ThreadedTimerRepaintsThePictureEvery50ms) {
  TSplashForm splash;
  EXPECT_EQ(splash.RepaintTimer->GetInterval(), 50u);
  EXPECT_EQ(splash.RepaintTimer->GetThreadPriority(), TThreadPriority::tpHigher);
  EXPECT_FALSE(splash.RepaintTimer->GetEnabled());
  splash.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&splash));
  EXPECT_TRUE(splash.RepaintTimer->GetEnabled());
  PaintCounter counter;
  splash.SplashImage->installEventFilter(&counter);
  QElapsedTimer ticking;
  ticking.start();
  // Nothing else asks the picture to paint: every paint here is a tick. A loaded machine may
  // deliver the ticks late, never more often than every 50 ms.
  QTRY_VERIFY_WITH_TIMEOUT(counter.paints >= 4, 20000);
  EXPECT_LE(counter.paints, ticking.elapsed() / 50 + 2);

  splash.close();
  EXPECT_FALSE(splash.RepaintTimer->GetEnabled());
  const int closed = counter.paints;
  QTest::qWait(200);
  EXPECT_EQ(counter.paints, closed);
}

}  // namespace
