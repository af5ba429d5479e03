// The design open dialog's preview drawn with OpenGL off screen (an offscreen surface and a
// framebuffer object on Mesa) by a plain renderer that draws the straights of the first view:
// the design's lines at its widened extent, the crossed box for another file, and both as
// the user sees them on the screen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <GL/gl.h>

#include "app/ui/design_preview_renderer.h"
#include "app/ui/open_zov_dialog.h"
#include "drawing/collection.h"
#include "drawing/straight.h"
#include "foundation/exceptions.h"
#include "foundation/registry_manager.h"
#include "support/design_files.h"
#include "foundation/ui/support/qt_application.h"

namespace {

using namespace design_files;
namespace fs = std::filesystem;

// Draws the preview with real OpenGL and checks it by looking at pixels. The fixture stores the
// setting as ticked, installs this renderer and writes a design and a file of another type. A
// selection in the dialog leads to RenderToImage, which draws the first view's straights and then
// the dialog's scene into one framebuffer and returns it as an image. PixelOf turns drawing points
// into pixels of that image and DarkNear looks for a line there. One test reads the dialog's image
// directly, the other a screenshot of the open dialog.
class PlainGlRenderer : public IDesignPreviewRenderer {
public:
  TDrawingWindow VisibleWindow(CCollectionDrawingContainer&) override { return {0, 0, 100, 100}; }

  QImage RenderToImage(CCollectionDrawingContainer& design, const QSize& size, const TDrawingWindow& window,
                       const std::function<void()>& scene) override {
    QSurfaceFormat format;
    // glBegin and the matrix stack used below do not exist in a core profile.
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    QOffscreenSurface surface;
    surface.setFormat(format);
    surface.create();
    QOpenGLContext context;
    context.setFormat(format);
    if (!context.create() || !context.makeCurrent(&surface)) throw Exception("no OpenGL context");
    // Copied into a string because the test reads it after this context has been destroyed.
    Version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    QImage image;
    {
      // The inner block destroys the framebuffer while its context is still current, which
      // releasing its OpenGL objects needs.
      QOpenGLFramebufferObject target(size);
      target.bind();
      glViewport(0, 0, size.width(), size.height());
      glClearColor(1, 1, 1, 1);
      glClear(GL_COLOR_BUFFER_BIT);
      glMatrixMode(GL_PROJECTION);
      glLoadIdentity();
      // The window is stretched over the whole picture without keeping its proportions: 64 by 32
      // units on 230 by 180 pixels give about 3.6 pixels per unit across and 5.6 up. PixelOf
      // relies on this.
      glOrtho(window.X1, window.X2, window.Y1, window.Y2, -1, 1);
      glMatrixMode(GL_MODELVIEW);
      glLoadIdentity();
      glColor3ub(0, 0, 160);
      glBegin(GL_LINES);
      // A request without views draws no lines of its own and shows the scene alone.
      if (design.GetCount() > 0)
        for (CGraphic* item : *design.GetContainer(0)->GraphObjList)
          if (auto* s = dynamic_cast<CStraight*>(item)) {
            glVertex2d(s->GetStartPoint().x, s->GetStartPoint().y);
            glVertex2d(s->GetEndPoint().x, s->GetEndPoint().y);
          }
      glEnd();
      // Called after glEnd, since the scene may begin its own primitives, and under the same
      // projection, so it draws in drawing coordinates.
      scene();
      glFinish();
      // Read back while the context is current; toImage puts the top row first, which is why
      // PixelOf measures y down from Y2.
      image = target.toImage().convertToFormat(QImage::Format_RGB32);
      target.release();
    }
    context.doneCurrent();
    return image;
  }
  std::string Version;
};

// The pixel of a drawing point in an image showing the window.
QPoint PixelOf(double x, double y, const TDrawingWindow& w, const QSize& size) {
  // For the window 8..72 by 19..51 at 230 by 180, the point (40, 20) gives x = 32 / 64 * 230 = 115
  // and y = 31 / 32 * 180 = 174.
  return QPoint(static_cast<int>((x - w.X1) / (w.X2 - w.X1) * size.width()),
                static_cast<int>((w.Y2 - y) / (w.Y2 - w.Y1) * size.height()));
}

// Whether some pixel within one pixel of p is dark (the lines are one pixel wide).
bool DarkNear(const QImage& image, QPoint p) {
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx) {
      const QPoint q = p + QPoint(dx, dy);
      // Neighbours outside the image are skipped, so points at the edge can be tested. The navy
      // lines have lightness 80 and pass the limit of 120; white has 255.
      if (image.rect().contains(q) && image.pixelColor(q).lightness() < 120) return true;
    }
  return false;
}

class PreviewOnScreen : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterDrawingClasses();
    {
      CRegistryManager settings(kApplicationRootKey, true);
      // Written before a dialog is built, because an unticked box left by another run would keep
      // the design from being drawn.
      settings.WriteBool(kShowPreviewValue, true);
    }
    auto owned = std::make_unique<PlainGlRenderer>();
    renderer = owned.get();
    previous = SetDesignPreviewRenderer(std::move(owned));
    folder = FreshFolder("preview_xvfb");
    WriteFile(folder / "bracket.zov", SmallDesign());
    WriteFile(folder / "notes.txt", SmallDesign());
  }
  void TearDown() override { SetDesignPreviewRenderer(std::move(previous)); }

  PlainGlRenderer* renderer = nullptr;
  std::unique_ptr<IDesignPreviewRenderer> previous;
  fs::path folder;
};

TEST_F(PreviewOnScreen, DesignLinesAndTheCrossedBoxAreDrawnOffScreen) {
  COpenZovDialog dialog;
  dialog.PreviewImage->resize(230, 180);
  const QSize size(230, 180);

  dialog.DoSelectionChange(QString::fromStdString((folder / "bracket.zov").string()));
  QImage image = dialog.ShownImage();
  ASSERT_EQ(image.size(), size);
  EXPECT_NE(renderer->Version.find("Mesa"), std::string::npos) << renderer->Version;
  const TDrawingWindow w{8, 19, 72, 51};
  // The points keep away from the corner at (70, 20), so each one tests only one of the two lines.
  for (double x : {15.0, 40.0, 65.0}) EXPECT_TRUE(DarkNear(image, PixelOf(x, 20, w, size))) << x;
  for (double y : {25.0, 35.0, 45.0}) EXPECT_TRUE(DarkNear(image, PixelOf(70, y, w, size))) << y;
  // Inside the L, and where the crossed box would run: white.
  EXPECT_FALSE(DarkNear(image, PixelOf(40, 35, w, size)));
  EXPECT_FALSE(DarkNear(image, PixelOf(50, 50, kEmptyPreviewWindow, size)));

  dialog.DoSelectionChange(QString::fromStdString((folder / "notes.txt").string()));
  image = dialog.ShownImage();
  for (double t : {10.0, 50.0, 90.0}) {
    EXPECT_TRUE(DarkNear(image, PixelOf(t, t, kEmptyPreviewWindow, size))) << t;
    // The second diagonal falls, so t = 10 looks at (10, 90).
    EXPECT_TRUE(DarkNear(image, PixelOf(t, 100 - t, kEmptyPreviewWindow, size))) << t;
  }
  // Off both diagonals: 60 differs from 30, and 60 + 30 is not 100.
  EXPECT_FALSE(DarkNear(image, PixelOf(60, 30, kEmptyPreviewWindow, size)));
  // The box's lines are black, the design's navy.
  const QColor box = image.pixelColor(PixelOf(50, 50, kEmptyPreviewWindow, size));
  // Navy has lightness 80, so a limit of 60 accepts the black lines and would reject the design's
  // colour.
  EXPECT_LT(box.lightness(), 60);
}

TEST_F(PreviewOnScreen, ScreenshotOfTheDialogShowsTheDesignsLines) {
  COpenZovDialog dialog;
  dialog.FileName = (folder / "bracket.zov").string();
  QImage shot;
  QRect imageRect;
  auto* timer = new QTimer;
  timer->setInterval(20);
  QObject::connect(timer, &QTimer::timeout, [&] {
    if (!dialog.isVisible() || !QTest::qWaitForWindowExposed(&dialog, 10)) return;
    // Stopped before the wait below, which runs the event loop and would let the timer fire again
    // inside this call.
    timer->stop();
    QTest::qWait(300);
    // Taken while the dialog is open and laid out, before reject closes it.
    imageRect = QRect(dialog.PreviewImage->mapToGlobal(QPoint(0, 0)), dialog.PreviewImage->size());
    // Window 0 stands for the whole screen, so the label's global position can be used to cut the
    // preview out of the shot.
    shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
    dialog.reject();
  });
  timer->start();
  dialog.Execute();
  delete timer;
  ASSERT_FALSE(shot.isNull());
  // Copying beyond the shot would fill in black pixels, which DarkNear would take for lines.
  ASSERT_TRUE(shot.rect().contains(imageRect)) << "preview off the screen";
  const QImage preview = shot.copy(imageRect);
  const TDrawingWindow w{8, 19, 72, 51};
  // The label has the size the open dialog's layout gave it, not the fixed 230 by 180 of the other
  // test.
  const QSize size = imageRect.size();
  ASSERT_GT(size.width(), 100);
  for (double x : {15.0, 40.0, 65.0}) EXPECT_TRUE(DarkNear(preview, PixelOf(x, 20, w, size))) << x;
  for (double y : {25.0, 35.0, 45.0}) EXPECT_TRUE(DarkNear(preview, PixelOf(70, y, w, size))) << y;
  EXPECT_FALSE(DarkNear(preview, PixelOf(40, 35, w, size)));
}

}  // namespace
