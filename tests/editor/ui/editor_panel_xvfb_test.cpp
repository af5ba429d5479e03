// The editor on screen, drawn by Mesa's software renderer under Xvfb at 96 dpi: pixels of a
// known straight and circle in the panel's frame and in a screenshot of the X screen, pictures
// of the design as bitmaps and JPEG files (read back by ImageMagick), the pictures of a design
// that no editor shows, and the panel's fonts and extensions.
#include <QApplication>
#include <QMainWindow>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cfloat>
#include <cmath>
#include <fstream>

#include "drawing/circular.h"
#include "drawing/collection.h"
#include "drawing/drawing_container.h"
#include "drawing/straight.h"
#include "editor/ui/design_picture.h"
#include "editor/ui/editor_panel.h"
#include "support/qt_application.h"

namespace {

// At 96 dots per inch and 25.4 mm per inch this is about 3.78 pixels per millimetre. It applies
// only to views at zoom 1 on a screen that reports 96 dpi; at another resolution the expected
// positions computed from it would be off.
constexpr double kPixelsPerMM = 96.0 / 25.4;

// The two thresholds leave a gap from 100 to 240, so a mid-grey grid point or a half-blended edge
// pixel counts as neither dark nor white.
bool Dark(QRgb c) { return qRed(c) < 100 && qGreen(c) < 100 && qBlue(c) < 100; }
bool White(QRgb c) { return qRed(c) > 240 && qGreen(c) > 240 && qBlue(c) > 240; }

// Whether a dark pixel lies within a pixel of (x, y).
bool DarkNear(const QImage& image, int x, int y) {
  // The 3 x 3 neighbourhood absorbs the rounding of a line to one pixel row or the next.
  // Neighbours outside the image are skipped, so a probe on the border is allowed.
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx)
      if (image.valid(x + dx, y + dy) && Dark(image.pixel(x + dx, y + dy))) return true;
  return false;
}

// The window is the panel's Qt parent and deletes it; the panel, editor and view pointers are
// borrowed and must not be deleted by a test.
class EditorOnScreen : public ::testing::Test {
protected:
  void SetUp() override {
    window.resize(400, 300);
    panel = new CEditorPanel(&window);
    window.setCentralWidget(panel);
    window.show();
    // The drawing context comes into being only once the window is shown, so the wait has to come
    // before the check of the context. A failed assertion here ends SetUp and keeps the test body
    // from running with null pointers.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(panel->ContextCreated());
    editor = &panel->Editor();
    view = editor->GetCurrDrawingContainer();
  }
  // A straight 80 mm long along x and a circle of radius 20 mm, both about the world origin,
  // shown at true size in the middle of the panel.
  void KnownDrawing() {
    // The straight goes in first, so it is object 0, which the picture test selects by that index.
    view->AddStraight(true, T2DPoint{-40, 0}, T2DPoint{40, 0});
    view->AddCircle(true, T2DPoint{0, 0}, 20.0);
    editor->SetZoom(1.0);
    editor->SetDeltaX(0.0);
    editor->SetDeltaY(0.0);
  }
  QImage Frame() {
    // update() only queues a repaint; the wait runs the event loop so that the repaint happens
    // before the framebuffer is read.
    panel->update();
    QTest::qWait(50);
    return panel->grabFramebuffer();
  }

  QMainWindow window;
  CEditorPanel* panel = nullptr;
  C2DEditor* editor = nullptr;
  CDrawingContainer* view = nullptr;
  QTemporaryDir dir;
};

TEST_F(EditorOnScreen, AStraightAndACircleAtTrueSize) {
  KnownDrawing();
  const QImage frame = Frame();
  ASSERT_FALSE(frame.isNull());
  const int w = panel->width(), h = panel->height();
  // The probes below use the panel's coordinates as image indices, which holds only when one
  // logical pixel is one framebuffer pixel.
  ASSERT_EQ(frame.width(), w);
  const int cx = w / 2, cy = h / 2;
  // The straight along the middle row, 80 mm = 302 pixels long.
  EXPECT_TRUE(DarkNear(frame, cx - 100, cy));
  EXPECT_TRUE(DarkNear(frame, cx + 100, cy));
  // The end at 40 mm is 151.2 pixels from the centre. It is bracketed by a probe 1 mm inside
  // (147.4 pixels) and one 2 mm beyond (158.7 pixels), so the exact last pixel does not matter.
  EXPECT_TRUE(DarkNear(frame, static_cast<int>(cx - 39 * kPixelsPerMM), cy));
  EXPECT_TRUE(White(frame.pixel(static_cast<int>(cx - 42 * kPixelsPerMM), cy))) << "it ends at 40 mm";
  // The circle's top and bottom, 20 mm = 75.6 pixels from the centre; white inside and out.
  EXPECT_TRUE(DarkNear(frame, cx, static_cast<int>(std::lround(cy - 20 * kPixelsPerMM))));
  EXPECT_TRUE(DarkNear(frame, cx, static_cast<int>(std::lround(cy + 20 * kPixelsPerMM))));
  // 30 pixels up is clear of the straight and well inside the circle's 75.6 pixels; 24 mm, or 90.7
  // pixels, is clearly outside it.
  EXPECT_TRUE(White(frame.pixel(cx, cy - 30)));
  EXPECT_TRUE(White(frame.pixel(cx, static_cast<int>(cy - 24 * kPixelsPerMM))));
  EXPECT_TRUE(White(frame.pixel(5, 5))) << "the background of a new view is white";

  // The same on the X screen, where the window is.
  const QImage shot = ScreenShot(dir.filePath("screen.png"));
  ASSERT_FALSE(shot.isNull()) << "import could not take a screenshot";
  // The screenshot covers the whole X screen, so the panel's global origin is added to each panel
  // position.
  const QPoint origin = panel->mapToGlobal(QPoint(0, 0));
  EXPECT_TRUE(DarkNear(shot, origin.x() + cx + 100, origin.y() + cy));
  EXPECT_TRUE(DarkNear(shot, origin.x() + cx, origin.y() + static_cast<int>(std::lround(cy - 20 * kPixelsPerMM))));
  EXPECT_TRUE(White(shot.pixel(origin.x() + cx, origin.y() + cy - 30)));
}

TEST_F(EditorOnScreen, GridPointsAndBackgroundColour) {
  editor->SetZoom(1.0);
  // These offsets bring the world point (210, 148.5) to the middle of the panel.
  editor->SetDeltaX(-210.0);
  editor->SetDeltaY(-148.5);
  editor->SetShowGrid(true);
  editor->SetBckColor(0x00FFE0C0);  // blue 0xFF, green 0xE0, red 0xC0
  const QImage frame = Frame();
  const QRgb background = frame.pixel(1, 1);
  // The colour has different red and blue bytes, so exchanging the two channels would fail here.
  EXPECT_EQ(qRed(background), 0xC0);
  EXPECT_EQ(qBlue(background), 0xFF);
  // The middle of the drawing window sits at the middle of the panel; the grid point (210, 150)
  // lies 1.5 mm above it, in grey.
  const int cx = panel->width() / 2, cy = panel->height() / 2;
  const int px = cx, py = static_cast<int>(std::lround(cy - 1.5 * kPixelsPerMM));
  bool grey = false;
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx) {
      const QRgb c = frame.pixel(std::clamp(px + dx, 0, frame.width() - 1), std::clamp(py + dy, 0, frame.height() - 1));
      // The background's red is 0xC0 = 192, far outside 127 +/- 10, so bare background cannot pass
      // for a grid point.
      grey = grey || (std::abs(qRed(c) - 127) < 10 && std::abs(qGreen(c) - 127) < 10);
    }
  EXPECT_TRUE(grey);
}

TEST_F(EditorOnScreen, JpegPictureOfTheWholeDesign) {
  KnownDrawing();
  // Grid, selection and a changed zoom are all set up on purpose: the picture must leave out the
  // first two, and rendering it must not disturb any of them.
  editor->SetShowGrid(true);
  view->SelectItem(view->GetGraphObj(0));
  editor->ZoomIn(0.75);
  const double zoom = editor->GetZoom(), dx = editor->GetDeltaX();
  const int history = editor->GetZoomHistoryCount();

  // DBL_MAX as the first bound asks for the whole design, fitted to the picture; the text test
  // below passes a real rectangle instead.
  const QImage picture = panel->RenderToBitmap(250, 250, DBL_MAX, 0, 0, 0);
  ASSERT_EQ(picture.size(), QSize(250, 250));
  // Fitted: the straight spans the picture less the margins, through the middle.
  int darkInMiddleRow = 0, grey = 0;
  // Columns are counted, not pixels. The circle crosses this row at only two places, so more than
  // 200 of 250 columns can come only from the straight.
  for (int x = 0; x < 250; ++x) darkInMiddleRow += DarkNear(picture, x, 125) ? 1 : 0;
  for (int y = 0; y < 250; ++y)
    for (int x = 0; x < 250; ++x) {
      const QRgb c = picture.pixel(x, y);
      if (std::abs(qRed(c) - 127) < 20 && qRed(c) == qGreen(c) && qGreen(c) == qBlue(c)) ++grey;
    }
  EXPECT_GT(darkInMiddleRow, 200);
  EXPECT_EQ(grey, 0) << "no grid";
  // No handle squares: the picture equals one made without the selection.
  view->ClearSelection();
  EXPECT_EQ(panel->RenderToBitmap(250, 250, DBL_MAX, 0, 0, 0), picture);
  // Selected again because the check at the end expects one item in the selection group.
  view->SelectItem(view->GetGraphObj(0));

  const std::vector<std::uint8_t> jpeg = panel->RenderToJpeg(250, 250, DBL_MAX, 0, 0, 0, 0);
  const QString file = dir.filePath("design.jpg");
  {
    // The inner scope closes the stream, which flushes the file before the external program reads
    // it.
    std::ofstream out(file.toStdString(), std::ios::binary);
    out.write(reinterpret_cast<const char*>(jpeg.data()), static_cast<std::streamsize>(jpeg.size()));
  }
  const QString info = dir.filePath("identify.txt");
  // The output goes through a file because RunCommand hands back only the exit status here. The
  // format string separates its three fields with spaces to suit the stream reads below.
  ASSERT_EQ(RunCommand("/usr/bin/identify -format '%m %wx%h %Q' '" + file + "' > '" + info + "'"), 0);
  std::ifstream in(info.toStdString());
  std::string format, size;
  int quality = 0;
  in >> format >> size >> quality;
  EXPECT_EQ(format, "JPEG");
  EXPECT_EQ(size, "250x250");
  EXPECT_EQ(quality, kDefaultJpegQuality) << "quality 0 keeps the default";
  // Qualities 1 and 100 must give a smaller and a larger file than the default, which shows that
  // the value reaches the encoder; 101 is out of range and gives the default's size.
  const auto small = panel->RenderToJpeg(250, 250, DBL_MAX, 0, 0, 0, 1);
  const auto large = panel->RenderToJpeg(250, 250, DBL_MAX, 0, 0, 0, 100);
  EXPECT_LT(small.size(), jpeg.size());
  EXPECT_GT(large.size(), jpeg.size());
  EXPECT_EQ(panel->RenderToJpeg(250, 250, DBL_MAX, 0, 0, 0, 101).size(), jpeg.size());

  // The editor shows what it showed.
  EXPECT_EQ(editor->GetZoom(), zoom);
  EXPECT_EQ(editor->GetDeltaX(), dx);
  EXPECT_EQ(editor->GetZoomHistoryCount(), history);
  EXPECT_EQ(editor->GetSelectionGroup()->GetItemsCount(), 1);
  const QImage frame = Frame();
  EXPECT_TRUE(DarkNear(frame, panel->width() / 2, panel->height() / 2));
}

TEST_F(EditorOnScreen, TextsKeepTheirGlyphListsAcrossPictures) {
  editor->SetZoom(1.0);
  editor->SetDeltaX(0);
  editor->SetDeltaY(0);
  view->AddTTFText(false, false, T2DPoint{-30, -5}, 15.0, 0.0, "Tess", "DejaVu Sans", true);
  // The text is drawn on screen both before and after the picture, so glyph lists lost or replaced
  // while rendering it would show as a difference between the frames.
  const QImage before = Frame();
  const QImage picture = panel->RenderToBitmap(200, 100, -35, -10, 35, 15);
  int dark = 0;
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) dark += Dark(picture.pixel(x, y)) ? 1 : 0;
  EXPECT_GT(dark, 50) << "the glyphs are in the picture";
  EXPECT_EQ(Frame(), before) << "and still on screen";
}

TEST_F(EditorOnScreen, PanelFontsAndExtensions) {
  // glGetString and the raster calls below need a current context; it is released again at the end
  // of the test.
  ASSERT_TRUE(panel->SetCurrentContext());
  const AnsiString extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
  const std::string first = extensions.substr(0, extensions.find(' '));
  EXPECT_TRUE(panel->QueryOpenGLExtention(first));
  // Half a name is a substring of the extension list but not an entry in it, so a plain substring
  // search would wrongly accept it.
  EXPECT_FALSE(panel->QueryOpenGLExtention(first.substr(0, first.size() / 2)));
  EXPECT_FALSE(panel->QueryOpenGLExtention(""));

  panel->Create3DFont();
  ASSERT_NE(panel->GetFont3D(), nullptr);
  double size[3] = {-1, -1, -1};
  panel->Get3DTextSize("A", size);
  // The metrics table starts at the space, character 32, so 'A' (65) is entry 33.
  const TGlyphMetricsFloat& a = panel->GetFont3D()->Metrics['A' - 32];
  EXPECT_EQ(size[0], a.BlackBoxX);
  EXPECT_EQ(size[1], a.BlackBoxY);
  EXPECT_FLOAT_EQ(static_cast<float>(size[2]), 0.1f);
  EXPECT_GT(a.BlackBoxX, 0.3f);
  EXPECT_LT(a.BlackBoxX, 1.0f);
  panel->Get3DTextSize("AB", size);
  // A string's width is the advance of each character before the last plus the inked width of the
  // last, not the sum of all advances.
  EXPECT_FLOAT_EQ(static_cast<float>(size[0]), a.CellIncX + panel->GetFont3D()->Metrics['B' - 32].BlackBoxX);
  // Character 16 lies below the table's first entry and would index it at -16; it must add no
  // width.
  char outside[2] = {'\x10', 0};
  panel->Get3DTextSize(outside, size);
  EXPECT_EQ(size[0], 0.0);

  // A character below the first glyph draws nothing at all.
  panel->Create2DFont();
  ASSERT_NE(panel->GetFont2D(), nullptr);
  glRasterPos2d(0, 0);
  panel->Draw2DText(AnsiString("A") + outside);
  GLdouble position[4] = {};
  // Drawing a glyph bitmap advances the raster position, so comparing its x before and after a
  // call shows whether that call drew something.
  glGetDoublev(GL_CURRENT_RASTER_POSITION, position);
  const double before = position[0];
  panel->Draw2DText("A");
  glGetDoublev(GL_CURRENT_RASTER_POSITION, position);
  EXPECT_GT(position[0], before) << "a drawn glyph moves the raster on";
  panel->doneCurrent();
}

TEST_F(EditorOnScreen, SavedAndPrintedPictures) {
  KnownDrawing();
  const QImage frame = Frame();
  const QString bmp = dir.filePath("panel.bmp");
  ASSERT_TRUE(panel->SaveOpenGLPanelToFile(bmp.toStdString()));
  const QImage saved(bmp);
  EXPECT_EQ(saved.size(), frame.size());
  // Both images are brought to one format without alpha, since a bitmap read from disk may have
  // another pixel layout than the framebuffer's image.
  EXPECT_EQ(saved.convertToFormat(QImage::Format_RGB888), frame.convertToFormat(QImage::Format_RGB888));

  const QString pdf = dir.filePath("panel.pdf");
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(pdf);
  // Zeroed beforehand so that the check after printing proves the call itself sets the value to
  // 96.
  panel->PixelsPerInch = 0;
  panel->PrintOpenGLPanel(&printer);
  EXPECT_EQ(panel->PixelsPerInch, 96);
  std::ifstream in(pdf.toStdString(), std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes.rfind("%PDF", 0), 0u);
  // The dictionary describing a PDF object is plain text even when its data is compressed, so the
  // name can be searched for in the raw bytes.
  EXPECT_NE(bytes.find("/Image"), std::string::npos) << "one picture on the page";
}

// No fixture is used: the design has no panel or editor of its own, and rendering must work
// without either.
TEST(DesignPicture, ADesignNoEditorShows) {
  CMachineCollectionDrawingContainer design;
  for (int i = 0; i < 6; ++i) design.AddContainer();
  CDrawingContainer* top = design.GetContainer(0);
  top->AddStraight(true, T2DPoint{0, 0}, T2DPoint{100, 50});
  top->AddCircle(true, T2DPoint{50, 25}, 10.0);
  // Fitting the design to the picture needs a different zoom, so the old one is kept to check that
  // it comes back.
  const double zoom = top->Zoom;
  const QImage picture = RenderDesignPicture(design, 0, 250, 250);
  ASSERT_EQ(picture.size(), QSize(250, 250));
  int dark = 0;
  for (int y = 0; y < 250; ++y)
    for (int x = 0; x < 250; ++x) dark += Dark(picture.pixel(x, y)) ? 1 : 0;
  EXPECT_GT(dark, 200);
  // The design is twice as wide as it is high, so in a square picture the corners stay empty.
  EXPECT_TRUE(White(picture.pixel(2, 2)));
  EXPECT_EQ(top->GetEditor(), nullptr) << "the view is free again";
  EXPECT_EQ(top->Zoom, zoom) << "and keeps its settings";
  // Index 9 lies beyond the six views added; the result is a null image.
  EXPECT_TRUE(RenderDesignPicture(design, 9, 250, 250).isNull());
}

}  // namespace
