// The ordering wizard on a screen: pages 0, 5, 7 and 8 photographed, their texts drawn whole
// inside the window, the Next button drawn differently once its box is ticked, and the
// instructions page's mail link drawn in the link colour.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>

#include "app/ui/text_markup_panel.h"
#include "foundation/ui/string_grid.h"
#include "foundation/ui/support/qt_application.h"
#include "ordering/ui/support/wizard_fixture.h"

using namespace wizard_test;

namespace {

// Drives the ordering wizard through its own handlers and judges it by the pixels that reach the
// screen. Each test sets OnShown and then starts the wizard, so the checks run inside that
// callback while the form is up, and a flag proves afterwards that they ran. Screenshots cover the
// whole screen, and widget rectangles in global coordinates select the part to count or compare.
// UseFoundationUi is called during static initialisation, before any test body.
const bool kFoundationUi = UseFoundationUi();

// Events are handled both before and after the wait, so that queued repaints and those arriving
// within the 150 ms are in the picture. RGB32 gives every shot the same opaque pixel format, which
// lets two shots be compared value by value.
QImage ScreenShot(const char* name) {
  QApplication::processEvents();
  QTest::qWait(150);
  QApplication::processEvents();
  QImage shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
  shot.save(name);
  return shot;
}

QRect OnScreen(const QWidget* w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); }

// The rectangle is clipped to the shot, so parts of a widget beyond the screen count as nothing.
// QRect's bottom and right are inclusive, hence the <= in the loops.
int CountPixels(const QImage& shot, const QRect& rect, const std::function<bool(QColor)>& test) {
  int n = 0;
  const QRect r = rect.intersected(shot.rect());
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x)
      if (test(QColor(shot.pixel(x, y)))) ++n;
  return n;
}

// Lightness is the mean of the largest and smallest channel, so pure blue (0, 0, 255) gives 127
// and is not dark. Blue text needs a count of its own.
int DarkPixels(const QImage& shot, const QWidget* w) {
  return CountPixels(shot, OnScreen(w), [](QColor c) { return c.lightness() < 100; });
}

// The lowest row of the widget with a dark pixel, relative to its top; -1 when none.
int LowestDarkRow(const QImage& shot, const QWidget* w) {
  const QRect r = OnScreen(w);
  for (int y = r.bottom(); y >= r.top(); --y)
    for (int x = r.left(); x <= r.right(); ++x)
      if (QColor(shot.pixel(x, y)).lightness() < 100) return y - r.top();
  return -1;
}

// There is no clipping here: the rectangle must lie inside both images.
int DifferingPixels(const QImage& a, const QImage& b, const QRect& rect) {
  int n = 0;
  for (int y = rect.top(); y <= rect.bottom(); ++y)
    for (int x = rect.left(); x <= rect.right(); ++x)
      if (a.pixel(x, y) != b.pixel(x, y)) ++n;
  return n;
}

class WizardOnScreen : public WizardTest {};

TEST_F(WizardOnScreen, PlaceOrderPagesSevenAndZero) {
  Preferences(false, false);
  checks.Counts = {3, 2};
  TOrderingForm form(Job());
  form.move(40, 40);
  bool ran = false;
  form.OnShown = [&](TOrderingForm& f) {
    ran = true;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    const QImage page7 = ScreenShot("ordering_wizard_page7.png");
    EXPECT_TRUE(page7.rect().contains(OnScreen(&f)));
    // One of these texts may be drawn in blue, which DarkPixels misses, so dark and blue pixels
    // are added together.
    for (QWidget* w : std::initializer_list<QWidget*>{f.LabelLocalPriceFileVersion, f.CBSamePriceFileVersions,
                                                      f.LabelShortcutDownloadNewPriceFile})
      EXPECT_GT(DarkPixels(page7, w) + CountPixels(page7, OnScreen(w), [](QColor c) { return c.blue() > 150 && c.red() < 100; }),
                10)
          << w->objectName().toStdString();
    f.CBSamePriceFileVersions->setChecked(true);
    const QImage ticked = ScreenShot("ordering_wizard_page7_ticked.png");
    EXPECT_GT(DifferingPixels(page7, ticked, OnScreen(f.NextButton)), 20);  // enabled now
    f.NextButton->click();

    const QImage page0 = ScreenShot("ordering_wizard_page0.png");
    EXPECT_EQ(f.CurrentPage(), 0);
    // The summary's twelve rows are drawn: dark text near the grid's bottom too.
    EXPECT_GT(DarkPixels(page0, f.PropertyGrid), 200);
    EXPECT_GT(LowestDarkRow(page0, f.PropertyGrid), f.PropertyGrid->height() * 3 / 4);
    // The long texts are drawn down to their last line.
    for (QLabel* label : {f.Label14, f.LabelYouArePreparing}) {
      // The height the wrapped text needs at the present width. With three lines of 16 pixels it
      // is 48, and a dark pixel at row 32 or lower can only belong to the third line.
      const int height = label->heightForWidth(label->width());
      EXPECT_GE(label->height(), height) << label->objectName().toStdString();
      EXPECT_GE(LowestDarkRow(page0, label), height * 2 / 3) << label->objectName().toStdString();
    }
    EXPECT_GT(DarkPixels(page0, f.IgnoreWarningsCB), 50);
    EXPECT_TRUE(OnScreen(&f).contains(OnScreen(f.NextButton)));
    f.close();
  };
  form.PlaceOrder("/d/bracket.tes");
  EXPECT_TRUE(ran);
}

TEST_F(WizardOnScreen, TroubleshootingPageFiveAndTheInstructionsPageEight) {
  Preferences(false, true);
  TOrderingForm form(Job());
  form.move(40, 40);
  bool ran = false;
  form.OnShown = [&](TOrderingForm& f) {
    ran = true;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    // The memo is filled before the shot because its own dark pixels are counted below.
    f.ProblemDescriptionMemo->setPlainText("The arc tool stops after the second arc.");
    const QImage page5 = ScreenShot("ordering_wizard_page5.png");
    for (QWidget* w : std::initializer_list<QWidget*>{f.FeedbackCommentsLabel, f.TSS_EMailAddressEdit,
                                                      f.TSS_RecipientEMailEdit, f.ProblemDescriptionMemo,
                                                      f.IncludeDesignCB})
      EXPECT_GT(DarkPixels(page5, w), 20) << w->objectName().toStdString();
    EXPECT_GE(LowestDarkRow(page5, f.FeedbackCommentsLabel),
              f.FeedbackCommentsLabel->heightForWidth(f.FeedbackCommentsLabel->width()) * 2 / 3);
    f.NextButton->click();

    const QImage page8 = ScreenShot("ordering_wizard_page8.png");
    EXPECT_EQ(f.CurrentPage(), 8);
    EXPECT_GT(DarkPixels(page8, f.InfoTMP), 300);
    // The mail link in the link colour.
    EXPECT_GT(CountPixels(page8, OnScreen(f.InfoTMP), [](QColor c) { return c.blue() > 180 && c.red() < 80 && c.green() < 80; }),
              30);
    f.NextButton->click();
  };
  form.SendTroubleshooting();
  EXPECT_TRUE(ran);
  // The result is read after the second Next click, the one made on page 8.
  EXPECT_EQ(form.Result().Code, pocSavedForUser);
}

}  // namespace
