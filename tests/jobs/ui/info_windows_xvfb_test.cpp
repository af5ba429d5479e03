// The two information windows on a screen, as their pictures show them: the pricing
// information's tree and the cutting step's grid with its level colours and bars, and the
// fabricator information with its text, the shop-floor note and "Print drawing".
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <cstdlib>
#include <functional>
#include <memory>

#include "app/ui/info_rich_edit.h"
#include "drawing/drawing_container.h"
#include "editor/editor_control.h"
#include "editor/ui/editor_panel.h"
#include "foundation/registry_manager.h"
#include "jobs/ui/info_form.h"
#include "jobs/ui/pricing_info_form.h"
#include "pricing/ui/info_grid_view.h"
#include "support/info_windows_fixture.h"

using namespace works_test;

namespace {

// Pixels darker than the text colour's threshold inside a widget's rectangle of the picture.
int DarkPixels(const QImage& picture, QWidget* window, QWidget* widget) {
  // The picture is of the whole window, so the widget's corner is first mapped into window
  // coordinates. This holds while one picture pixel equals one widget unit.
  const QRect area(widget->mapTo(window, QPoint(0, 0)), widget->size());
  int dark = 0;
  // bottom() and right() of a QRect are the last row and column inside it, hence the <= in both
  // loops. A widget 100 wide at 0 ends at 99.
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      if (qGray(picture.pixel(x, y)) < 100) ++dark;
  return dark;
}

// The picture kept in the test's scratch folder, to look at after a failure.
void SavePicture(const QImage& picture, const char* name) {
  if (const char* folder = std::getenv("TEST_TMPDIR")) picture.save(QString(folder) + name);
}

// Clears the stored places of both windows, so that a size or position kept by an earlier run
// cannot shift the pixels the tests read.
class InfoWindowsOnScreen : public InfoWindowsTest {
protected:
  InfoWindowsOnScreen() {
    TRegistry settings;
    settings.DeleteKey(AnsiString(kDlgPositionsKey) + "\\PricingInfoForm");
    settings.DeleteKey(AnsiString(kDlgPositionsKey) + "\\InfoForm");
  }
};

}  // namespace

TEST_F(InfoWindowsOnScreen, ThePricingInformationShowsTheTreeAndTheStepsGridWithColoursAndBars) {
  // Nothing is ordered here, and the pricing information must still prepare. The fabricator
  // information refuses in that state.
  Job().FQuantity = 0;
  TPricingInfoForm form(Job());
  ASSERT_TRUE(form.PrepareInfo());
  form.resize(1100, 600);
  form.show();
  // The window must be exposed before it is grabbed, so that its layout is final and the mapped
  // rectangles match the picture.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  EXPECT_EQ(form.windowTitle(), "Pricing Info");
  form.TreeView->expandAll();
  // Node 2 is the cutting step, as the caption check below confirms. It must leave exactly one
  // grid on show.
  form.SelectNode(form.Collection()->GetNode(2));
  ASSERT_EQ(form.GridViews().size(), 1);
  CInfoGridView* grid = form.GridViews()[0];
  // Widens the Graph column so that its bars can be measured. In a cell 120 wide the right half is
  // 60 pixels, and one quarter of that is 15.
  grid->SetColWidth(6, 120);
  // Moves the current row to one that no colour check reads, so that its highlight cannot change a
  // result.
  grid->SetRow(kCuttingTotalRow);
  QApplication::processEvents();
  const QImage picture = form.grab().toImage();
  SavePicture(picture, "pricing_info.png");

  // The tree and the caption carry text.
  EXPECT_GT(DarkPixels(picture, &form, form.TreeView->viewport()), 100);
  EXPECT_EQ(form.CaptionPanel->text(), "Cutting, $20.00");
  EXPECT_GT(DarkPixels(picture, &form, form.CaptionPanel), 50);
  const std::pair<QToolButton*, const char*> buttons[] = {
      {form.OneLevelUpBtn, "One level up"},
      {form.PrintBtn, "Print selected entry"},
      {form.CopyToClipboardBtn, "Copy selected entry to the clipboard"},
      {form.CopyAllToClipboardBtn, "Copy all entries to the clipboard"}};
  for (const auto& [button, hint] : buttons) {
    EXPECT_EQ(button->toolTip(), hint);
    EXPECT_TRUE(button->isVisible()) << hint;
  }

  // Gives a cell's rectangle in the form's coordinates. The view's row numbers differ from the
  // grid's, so ViewRowOf translates them, and the viewport's offset is added by mapTo.
  auto cell = [&](int col, int row) {
    const QRect r = grid->visualRect(grid->Model()->index(grid->Model()->ViewRowOf(row), col));
    return QRect(grid->viewport()->mapTo(&form, r.topLeft()), r.size());
  };
  // The rows' level colours in the deepest grid.
  struct Case {
    int row;
    QColor background;
  } cases[] = {{kPiercesRow, QColor(255, 255, 0)},
               {kSetupTimeRow, QColor(255, 255, 204)},
               {kSetupTotalRow, QColor(255, 255, 0)},
               {kHandlingRow, QColor(255, 255, 0)}};
  for (const Case& c : cases) {
    // Read at mid height and 3 pixels in from the right edge, which keeps clear of the cell's
    // border.
    const QRect r = cell(1, c.row);
    EXPECT_EQ(picture.pixelColor(r.right() - 3, r.center().y()), c.background) << c.row;
  }
  // Bars of the Graph column: 10 of 20 dollars fill half of the right half, 5 a quarter.
  for (const auto& [row, quarters] : {std::pair{kPiercesRow, 2}, std::pair{kHandlingRow, 1}}) {
    const QRect r = cell(6, row);
    // A bar starts at the middle of the cell. With a width of 120 it begins 60 pixels in, and runs
    // 30 pixels for two quarters or 15 for one.
    const int left = r.left() + r.width() / 2;
    const int right = left + (r.width() - r.width() / 2) * quarters / 4;
    // Four probes hold each bar to its place: two just inside its ends must have the bar's colour,
    // and two just outside must not. A bar off by a few pixels at either end fails.
    EXPECT_EQ(picture.pixelColor(left + 1, r.center().y()), QColor(128, 0, 0)) << row;
    EXPECT_EQ(picture.pixelColor(right - 2, r.center().y()), QColor(128, 0, 0)) << row;
    EXPECT_NE(picture.pixelColor(right + 2, r.center().y()), QColor(128, 0, 0)) << row;
    EXPECT_NE(picture.pixelColor(left - 2, r.center().y()), QColor(128, 0, 0)) << row;
  }
  form.close();
}

TEST_F(InfoWindowsOnScreen, TheFabricatorInformationShowsItsTextTheNoteAndPrintDrawing) {
  QImage picture;
  QString caption;
  int textInk = 0, labelInk = 0, boxInk = 0;
  bool seen = false;
  // The modal call below does not return while the window is open, so the picture is taken from a
  // timer that runs in the window's own event loop. The lambda writes to the test's locals by
  // reference and holds its own function alive.
  auto poll = std::make_shared<std::function<void()>>();
  *poll = [&, poll] {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      auto* form = qobject_cast<TInfoForm*>(widget);
      if (form == nullptr || !form->isVisible()) continue;
      seen = true;
      EXPECT_TRUE(QTest::qWaitForWindowExposed(form));
      QApplication::processEvents();
      // The picture and the pixel counts are taken before the window is rejected. After that the
      // form can no longer be asked for its widgets' places.
      picture = form->grab().toImage();
      SavePicture(picture, "fabricator_info.png");
      caption = form->windowTitle();
      textInk = DarkPixels(picture, form, form->View()->viewport());
      labelInk = DarkPixels(picture, form, form->AdditionalLabel);
      boxInk = DarkPixels(picture, form, form->PrintDrawingCB);
      // Ends the modal call, so that the test goes on with the values gathered here.
      form->reject();
      return;
    }
    QTimer::singleShot(10, *poll);
  };
  QTimer::singleShot(0, *poll);
  ASSERT_TRUE(ShowFabricatorInfo(nullptr, Job(), "bracket.zov", 0, 0, nullptr));
  // Without this stop, a window that never showed would be reported as three ink counts of 0.
  ASSERT_TRUE(seen);
  EXPECT_EQ(caption, "unknown - Fabricator Info");
  // The limits only tell drawn text from a blank area. The text view holds many lines, so it must
  // show far more ink than the label or the check box.
  EXPECT_GT(textInk, 500);
  EXPECT_GT(labelInk, 30);
  EXPECT_GT(boxInk, 30);
}

TEST(DrawingPrintout, TheEditorsDrawingPrintsFittedUnderTheTitle) {
  QMainWindow window;
  window.resize(400, 300);
  // The window is the panel's parent and deletes it, so the raw pointer needs no delete.
  auto* panel = new CEditorPanel(&window);
  window.setCentralWidget(panel);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  C2DEditor& editor = panel->Editor();
  CDrawingContainer* view = editor.GetCurrDrawingContainer();
  ASSERT_NE(view, nullptr);
  view->AddStraight(true, T2DPoint{-40, 0}, T2DPoint{40, 0});
  view->AddCircle(true, T2DPoint{0, 0}, 20.0);

  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(DrawingFileBeside(folder.filePath("info.pdf")));
  // The drawing's file is named after the document's: "-drawing" goes in before the extension, so
  // both lie in one folder and neither overwrites the other.
  EXPECT_EQ(printer.outputFileName(), folder.filePath("info-drawing.pdf"));
  ASSERT_TRUE(PrintEditorDrawing(printer, &editor, "bracket.zov"));
  const std::string file = printer.outputFileName().toStdString();
  const std::string info = CommandOutput("pdfinfo '" + file + "'");
  // The title is looked for in the file's properties, so this does not depend on where it stands
  // on the page.
  EXPECT_NE(info.find("bracket.zov"), std::string::npos) << info;
  // The page carries the drawing: ink on the page's picture.
  CommandOutput("pdftoppm -r 30 -png -singlefile '" + file + "' '" + folder.filePath("page").toStdString() + "'");
  // pdftoppm adds the .png itself, and -singlefile keeps a page number out of the name, so "page"
  // becomes page.png.
  QImage page(folder.filePath("page.png"));
  ASSERT_FALSE(page.isNull());
  // Counts the pixels darker than mid grey. At 30 dots per inch the picture is small enough to go
  // through pixel by pixel.
  int ink = 0;
  for (int y = 0; y < page.height(); ++y)
    for (int x = 0; x < page.width(); ++x)
      if (qGray(page.pixel(x, y)) < 128) ++ink;
  EXPECT_GT(ink, 20);
  // No editor, nothing printed.
  EXPECT_FALSE(PrintEditorDrawing(printer, nullptr, "bracket.zov"));
}
