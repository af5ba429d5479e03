// The OpenGL panel's parts that need no drawing context: the format flags, where a printed
// picture goes, BMP textures, JPEG quality, and the path of a failure of the drawing system.
#include <QCoreApplication>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <fstream>
#include <sstream>

#include "common/recording_dialogs.h"
#include "editor/opengl_failure.h"
#include "editor/ui/editor_panel.h"
#include "foundation/exceptions.h"
#include "foundation/internal_error.h"
#include "foundation/system_helpers.h"
#include "support/qt_application.h"

namespace {

// One panel goes through every case, so each round first sets a known flag alone and only then
// asks for the combination under test. The outcome depends on which of the two flags was held
// before the call, and exactly one of them is set afterwards.
TEST(OpenGLPanel, GdiDrawingAndDoubleBufferingExcludeEachOther) {
  COpenGLPanel panel;
  const TPFDFlags base = f_PFD_DRAW_TO_WINDOW | f_PFD_SUPPORT_OPENGL;
  EXPECT_EQ(panel.GetPFDFlags(), base | f_PFD_DOUBLEBUFFER);
  // Each row holds only the bits that vary; the loop adds the window and OpenGL bits to all three
  // values, so the comparison also proves that those two survive the call.
  struct Case {
    TPFDFlags before;  // GDI or double buffering
    TPFDFlags asked;
    TPFDFlags kept;
  };
  const Case cases[] = {
      // Both asked: the one set before stays.
      {f_PFD_DOUBLEBUFFER, f_PFD_SUPPORT_GDI | f_PFD_DOUBLEBUFFER, f_PFD_DOUBLEBUFFER},
      {f_PFD_SUPPORT_GDI, f_PFD_SUPPORT_GDI | f_PFD_DOUBLEBUFFER, f_PFD_SUPPORT_GDI},
      // Neither asked: the one not set before comes in.
      {f_PFD_DOUBLEBUFFER, 0, f_PFD_SUPPORT_GDI},
      {f_PFD_SUPPORT_GDI, 0, f_PFD_DOUBLEBUFFER},
      // One asked: taken as it is.
      {f_PFD_DOUBLEBUFFER, f_PFD_SUPPORT_GDI, f_PFD_SUPPORT_GDI},
  };
  for (const Case& c : cases) {
    panel.SetPFDFlags(base | c.before);
    // Checks the starting state before the real question is put: the result of the next call means
    // nothing unless this single flag was accepted.
    ASSERT_EQ(panel.GetPFDFlags(), base | c.before);
    panel.SetPFDFlags(base | c.asked);
    EXPECT_EQ(panel.GetPFDFlags(), base | c.kept) << c.before << " " << c.asked;
  }
  // The last case leaves the panel on GDI, so double buffering is set again before the surface
  // format is read.
  panel.SetPFDFlags(base | f_PFD_DOUBLEBUFFER);
  EXPECT_EQ(panel.format().swapBehavior(), QSurfaceFormat::DoubleBuffer);
  EXPECT_EQ(panel.format().profile(), QSurfaceFormat::CompatibilityProfile);
  EXPECT_EQ(panel.format().redBufferSize(), 8);
  EXPECT_EQ(panel.format().depthBufferSize(), 24);
}

TEST(OpenGLPanel, WhereAPrintedPictureGoes) {
  const QSize picture(400, 300);
  const QSize page(4800, 6600);  // letter at 600 dpi, in pixels
  // 0.18 inch at 600 dpi gives 108 pixels, which is both the left and the top offset of the
  // picture.
  const int margin = static_cast<int>(600 * 0.18);
  int ppi = 96;
  // Without scaling, a picture pixel becomes a printer pixel, and the resolution plays no part in
  // the size.
  EXPECT_EQ(COpenGLPanel::PrintRectangle(pglNone, picture, 600, ppi, page), QRect(margin, margin, 400, 300));
  // Proportional printing keeps the physical size: 400 x 600 / 96 = 2500 and 300 x 600 / 96 =
  // 1875.
  EXPECT_EQ(COpenGLPanel::PrintRectangle(pglProportional, picture, 600, ppi, page), QRect(margin, margin, 2500, 1875));
  // A resolution below 1 is taken as 96 and stays so.
  ppi = 0;
  // The resolution is passed by reference: the 0 is replaced before the scaling, which gives 2500
  // again, and the caller sees the 96.
  EXPECT_EQ(COpenGLPanel::PrintRectangle(pglProportional, picture, 600, ppi, page).width(), 2500);
  EXPECT_EQ(ppi, 96);
  // To fit: one real factor, the width limiting (4800 - 2 x 108 = 4584 for 400 pixels).
  const QRect fit = COpenGLPanel::PrintRectangle(pglPrintToFit, picture, 600, ppi, page);
  EXPECT_EQ(fit.width(), 4584);
  // The same factor serves both sides: 4584 / 400 = 11.46, and 300 x 11.46 = 3438, well within the
  // 6384 pixels of height between the margins.
  EXPECT_EQ(fit.height(), 3438);
  // A picture larger than the page shrinks to fit instead of vanishing.
  const QRect shrunk = COpenGLPanel::PrintRectangle(pglPrintToFit, QSize(20000, 10000), 600, ppi, page);
  EXPECT_EQ(shrunk.width(), 4584);
  // Here the factor is below 1: 4584 / 20000 = 0.2292, and 10000 x 0.2292 = 2292. A factor cut to
  // a whole number would be 0.
  EXPECT_EQ(shrunk.height(), 2292);
}

TEST(OpenGLPanel, BmpTexturesFromTheBottomRowUp) {
  QTemporaryDir dir;
  // Four different colours with unequal channels, so that a swapped row, column or red and blue
  // shows in the bytes. A width of 2 makes 6 bytes a row, which BMP pads to 8.
  QImage image(2, 2, QImage::Format_RGB888);
  image.setPixel(0, 0, qRgb(10, 20, 30));    // top left
  image.setPixel(1, 0, qRgb(40, 50, 60));
  image.setPixel(0, 1, qRgb(70, 80, 90));    // bottom left
  image.setPixel(1, 1, qRgb(100, 110, 120));
  const QString file = dir.filePath("t.bmp");
  ASSERT_TRUE(image.save(file, "BMP"));
  auto rgb = COpenGLPanel::LoadBMPTexture(file.toStdString(), false);
  ASSERT_NE(rgb, nullptr);
  EXPECT_EQ(rgb->Components, 3);
  EXPECT_EQ(rgb->Format, static_cast<unsigned>(GL_RGB));
  // Twelve bytes exactly: the file's row padding is dropped and its blue-green-red order turned to
  // red first. The bottom row leads, as OpenGL expects the first row of a texture at the bottom.
  EXPECT_EQ(rgb->Pixels, (std::vector<std::uint8_t>{70, 80, 90, 100, 110, 120, 10, 20, 30, 40, 50, 60}));
  auto rgba = COpenGLPanel::LoadBMPTexture(file.toStdString(), true);
  ASSERT_NE(rgba, nullptr);
  EXPECT_EQ(rgba->Format, static_cast<unsigned>(GL_RGBA));
  // The bitmap has no transparency of its own, so the added fourth byte makes the pixel opaque.
  EXPECT_EQ(std::vector<std::uint8_t>(rgba->Pixels.begin(), rgba->Pixels.begin() + 4),
            (std::vector<std::uint8_t>{70, 80, 90, 255}));
  EXPECT_EQ(COpenGLPanel::LoadBMPTexture(dir.filePath("none.bmp").toStdString(), false), nullptr);
  // The right two-letter signature with no valid header behind it; the result is null, the same as
  // for an absent file.
  std::ofstream(dir.filePath("bad.bmp").toStdString()) << "BM not a bitmap";
  EXPECT_EQ(COpenGLPanel::LoadBMPTexture(dir.filePath("bad.bmp").toStdString(), false), nullptr);
}

TEST(OpenGLPanel, JpegQualityOneToHundredElseTheDefault) {
  QTemporaryDir dir;
  QImage image(64, 48, QImage::Format_RGB888);
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) image.setPixel(x, y, qRgb(x * 4, y * 5, (x ^ y) * 3));
  struct Case {
    int asked, expected;
  };
  // Both ends of the range and the first value beyond each: 1 and 100 are used as given, 0 and 101
  // fall back to the default.
  for (const Case& c : {Case{0, kDefaultJpegQuality}, Case{1, 1}, Case{100, 100}, Case{101, kDefaultJpegQuality}}) {
    const std::vector<std::uint8_t> bytes = EncodeJpeg(image, c.asked);
    ASSERT_FALSE(bytes.empty());
    const QString file = dir.filePath(QString("q%1.jpg").arg(c.asked));
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before the command below reads it.
    std::ofstream(file.toStdString(), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                             static_cast<std::streamsize>(bytes.size()));
    const QString out = dir.filePath("identify.txt");
    // ImageMagick reports the quality it estimates from the file itself, so the check doesn't rely
    // on the encoder's own word.
    ASSERT_EQ(RunCommand("/usr/bin/identify -format '%m %wx%h %Q' '" + file + "' > '" + out + "'"), 0);
    std::ifstream in(out.toStdString());
    std::string format, size;
    int quality = 0;
    in >> format >> size >> quality;
    EXPECT_EQ(format, "JPEG");
    EXPECT_EQ(size, "64x48");
    EXPECT_EQ(quality, c.expected) << c.asked;
  }
}

TEST(OpenGLPanel, FailuresThrowOrEndAfterThePaint) {
  COpenGLPanel panel;
  panel.DontShowErrorMessageThrowException = true;
  try {
    panel.HandleOpenGLError("OpenGL context creation failed");
    // Reached only when the call returns instead of throwing.
    ADD_FAILURE() << "no exception";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "OpenGL context creation failed");
  }

  // Otherwise: logged at once; the dialog, the save offer and the end come afterwards.
  QTemporaryDir dir;
  SetExceptionLogFolder(dir.path().toStdString() + "/");
  RecordingDialogs dialogs;
  SetMessageDialogService(&dialogs);
  std::vector<AnsiString> shown;
  TOpenGLFailureDialog previous = SetOpenGLFailureDialog([&](const AnsiString& m) { shown.push_back(m); });
  int saves = 0;
  SetDesignSaveHooks([] { return true; }, [&] {
    ++saves;
    return true;
  });
  panel.DontShowErrorMessageThrowException = false;
  // Two failures in a row before the event loop runs, as one paint may produce: both calls return,
  // and the dialog is put off.
  panel.HandleOpenGLError("RealizePalette:5");
  panel.HandleOpenGLError("wglMakeCurrent: 0 : twice");
  EXPECT_TRUE(shown.empty()) << "nothing inside the paint";
  // Read before any event is processed, which proves that the entry was written during the call
  // and not with the dialog.
  std::ifstream log(ExceptionLogPath());
  std::stringstream text;
  text << log.rdbuf();
  EXPECT_NE(text.str().find("RealizePalette:5"), std::string::npos);
  // Runs the postponed part: the dialog with the first message of the burst, then a single save
  // question, whose answer here leads to one save.
  QCoreApplication::processEvents();
  EXPECT_EQ(shown, (std::vector<AnsiString>{"RealizePalette:5"})) << "one dialog for a burst";
  ASSERT_EQ(dialogs.Questions.size(), 1u);
  EXPECT_EQ(dialogs.Questions[0], kSaveDesignQuestion);
  EXPECT_EQ(saves, 1);
  // The hooks and the dialog refer to local variables of this test, so they are taken out before
  // those go out of scope.
  SetDesignSaveHooks(nullptr, nullptr);
  SetOpenGLFailureDialog(previous);
  SetMessageDialogService(nullptr);
  SetExceptionLogFolder("");
}

TEST(OpenGLPanel, TheDefaultFailureDialogIsTheMessageDialog) {
  RecordingDialogs dialogs;
  SetMessageDialogService(&dialogs);
  // Called directly, without a panel: the text reaches the message service unchanged, as one error
  // message.
  ShowOpenGLFailureDialog("ChoosePixelFormat:0");
  ASSERT_EQ(dialogs.Messages.size(), 1u);
  EXPECT_EQ(dialogs.Messages[0].first, mkError);
  EXPECT_EQ(dialogs.Messages[0].second, "ChoosePixelFormat:0");
  SetMessageDialogService(nullptr);
}

}  // namespace
