// The design open dialog's pictures made by the editor: a design's lines in the window asked
// for, the dialog's own lines drawn into the same picture, a design without views shown empty,
// and the design left as it was.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include "app/design_preview.h"
#include "app/ui/editor_preview_renderer.h"
#include "drawing/collection.h"
#include "drawing/drawing_classes.h"
#include "drawing/drawing_container.h"
#include "drawing/outline_font.h"
#include "foundation/ui/support/qt_application.h"

namespace {

bool Dark(QRgb c) { return qRed(c) < 100 && qGreen(c) < 100 && qBlue(c) < 100; }
bool Red(QRgb c) { return qRed(c) > 200 && qGreen(c) < 80 && qBlue(c) < 80; }

// The pixel of a drawing point in a picture of the window (2 % free on the limiting side).
QPoint PixelOf(const TDrawingWindow& w, const QSize& size, double x, double y) {
  const double scaleX = size.width() * 0.96 / (w.X2 - w.X1), scaleY = size.height() * 0.96 / (w.Y2 - w.Y1);
  const double scale = std::min(scaleX, scaleY);
  const double cx = (w.X1 + w.X2) / 2, cy = (w.Y1 + w.Y2) / 2;
  return QPoint(static_cast<int>(size.width() / 2.0 + (x - cx) * scale),
                static_cast<int>(size.height() / 2.0 - (y - cy) * scale));
}

bool NearPixel(const QImage& image, QPoint p, bool (*test)(QRgb)) {
  for (int dy = -2; dy <= 2; ++dy)
    for (int dx = -2; dx <= 2; ++dx)
      if (image.valid(p.x() + dx, p.y() + dy) && test(image.pixel(p.x() + dx, p.y() + dy))) return true;
  return false;
}

class EditorPreviewRenderer : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterDrawingClasses();
    InitOutlineFonts();
    renderer = MakeEditorPreviewRenderer();
  }
  std::unique_ptr<IDesignPreviewRenderer> renderer;
};

TEST_F(EditorPreviewRenderer, TheDesignAndTheDialogsLines) {
  CMachineCollectionDrawingContainer design;
  for (int v = 0; v < 6; ++v) design.AddContainer();
  CDrawingContainer* top = design.GetContainer(0);
  top->AddStraight(true, T2DPoint{10, 20}, T2DPoint{70, 20});
  top->AddStraight(true, T2DPoint{70, 20}, T2DPoint{70, 50});
  top->BckColor = 0x00202020;  // a dark paper: the preview is white all the same
  TDrawingWindow window;
  ASSERT_TRUE(PreviewWindowOf(design, window));
  const QSize size(240, 160);
  int scenes = 0;
  const QImage image = renderer->RenderToImage(design, size, window, [&] {
    ++scenes;
    glColor3f(1, 0, 0);
    glBegin(GL_LINES);
    glVertex2d(10, 40);
    glVertex2d(40, 40);
    glEnd();
  });
  ASSERT_EQ(image.size(), size);
  EXPECT_EQ(scenes, 1);
  EXPECT_TRUE(NearPixel(image, PixelOf(window, size, 40, 20), Dark));
  EXPECT_TRUE(NearPixel(image, PixelOf(window, size, 70, 35), Dark));
  EXPECT_TRUE(NearPixel(image, PixelOf(window, size, 25, 40), Red)) << "the scene draws in drawing coordinates";
  EXPECT_TRUE(NearPixel(image, QPoint(3, 3), [](QRgb c) { return qRed(c) > 240 && qGreen(c) > 240; }));
  // The design is as it was.
  EXPECT_EQ(top->GetEditor(), nullptr);
  EXPECT_EQ(top->BckColor, 0x00202020);
  EXPECT_EQ(top->Zoom, 1000000.0);
}

TEST_F(EditorPreviewRenderer, ADesignWithoutViewsShowsTheScene) {
  CMachineCollectionDrawingContainer nothing;
  const TDrawingWindow window = renderer->VisibleWindow(nothing);
  EXPECT_EQ(window, kEmptyPreviewWindow);
  const QSize size(200, 200);
  const QImage image = renderer->RenderToImage(nothing, size, window, [] {
    glColor3f(0, 0, 0);
    glBegin(GL_LINES);
    glVertex2d(0, 0);
    glVertex2d(100, 100);
    glEnd();
  });
  ASSERT_EQ(image.size(), size);
  EXPECT_TRUE(NearPixel(image, PixelOf(window, size, 50, 50), Dark));
  EXPECT_EQ(nothing.GetCount(), 0);

  // An empty design shows its drawing window.
  CMachineCollectionDrawingContainer empty;
  empty.AddContainer();
  EXPECT_EQ(renderer->VisibleWindow(empty), (TDrawingWindow{0, 0, 420, 297}));
}

}  // namespace
