// The "Question" on a screen: every line of its texts drawn, a disabled text drawn paler than an
// enabled one, and a ticked box drawn unlike an unticked one, before and after a click.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>

#include "ordering/ui/save_to_pzovo_form.h"

namespace {

QImage ScreenShot() {
  QApplication::processEvents();
  return QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
}

QRect OnScreen(const QWidget* w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); }

// The lightness of the darkest pixel in the rectangle.
int Darkest(const QImage& shot, const QRect& rect) {
  int darkest = 255;
  for (int y = rect.top(); y <= rect.bottom(); ++y)
    for (int x = rect.left(); x <= rect.right(); ++x)
      darkest = std::min(darkest, QColor(shot.pixel(x, y)).lightness());
  return darkest;
}

// The lowest row with a pixel darker than the threshold; -1 when none.
int LowestRowDarkerThan(const QImage& shot, const QRect& rect, int threshold) {
  for (int y = rect.bottom(); y >= rect.top(); --y)
    for (int x = rect.left(); x <= rect.right(); ++x)
      if (QColor(shot.pixel(x, y)).lightness() < threshold) return y;
  return -1;
}

QRect IndicatorOf(QCheckBox* box) {
  QStyleOptionButton option;
  option.initFrom(box);
  const QRect local = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
  return QRect(box->mapToGlobal(local.topLeft()), local.size());
}

int DifferingPixels(const QImage& shot, const QRect& a, const QRect& b) {
  int differing = 0;
  for (int y = 0; y < std::min(a.height(), b.height()); ++y)
    for (int x = 0; x < std::min(a.width(), b.width()); ++x)
      if (shot.pixel(a.topLeft() + QPoint(x, y)) != shot.pixel(b.topLeft() + QPoint(x, y))) ++differing;
  return differing;
}

TEST(SaveToPzovoFormOnScreen, TextsDrawnWholeAndDisabledOnesPaler) {
  TSaveToPZOVOForm form(false);  // the price did not change
  form.move(60, 60);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  QTest::qWait(100);
  const QImage shot = ScreenShot();
  shot.save("save_to_pzovo_question.png");

  const QRect screen(QPoint(0, 0), shot.size());
  EXPECT_TRUE(screen.contains(OnScreen(&form)));
  // Both texts wrap to more than one line and show their last line.
  for (QLabel* label : {form.labelSaveDesign, form.labelSavePrice}) {
    const int height = label->heightForWidth(label->width());
    EXPECT_GE(label->height(), height) << label->objectName().toStdString();
    EXPECT_GT(height, label->fontMetrics().height() * 3 / 2) << label->objectName().toStdString();
    const QRect rect = OnScreen(label);
    EXPECT_GE(LowestRowDarkerThan(shot, rect, 200), rect.top() + height * 3 / 4)
        << label->objectName().toStdString();
  }
  // The enabled text is dark, the disabled one (no price change) visibly paler.
  const int design = Darkest(shot, OnScreen(form.labelSaveDesign));
  const int price = Darkest(shot, OnScreen(form.labelSavePrice));
  EXPECT_LT(design, 80);
  EXPECT_GT(price, design + 40);
  // The design box looks ticked, the just-return box does not.
  const QRect ticked = IndicatorOf(form.chkboxTransferNewDesign);
  const QRect unticked = IndicatorOf(form.chkboxJustReturnToPZOVO);
  const int unlike = DifferingPixels(shot, ticked, unticked);
  EXPECT_GT(unlike, 5);
  // The buttons lie below the boxes, OK left of Cancel, both on the screen.
  EXPECT_GT(OnScreen(form.YesBtn).top(), OnScreen(form.chkboxJustReturnToPZOVO).bottom());
  EXPECT_LT(OnScreen(form.YesBtn).right(), OnScreen(form.CancelBtn).left());
  EXPECT_TRUE(screen.contains(OnScreen(form.CancelBtn)));

  // Just return: the design text turns pale, and the two boxes swap their looks.
  QTest::mouseClick(form.chkboxJustReturnToPZOVO, Qt::LeftButton, {},
                    form.chkboxJustReturnToPZOVO->mapFromGlobal(IndicatorOf(form.chkboxJustReturnToPZOVO).center()));
  QTest::qWait(100);
  const QImage after = ScreenShot();
  after.save("save_to_pzovo_question_just_return.png");
  EXPECT_GT(Darkest(after, OnScreen(form.labelSaveDesign)), design + 40);
  EXPECT_LT(Darkest(after, OnScreen(form.chkboxJustReturnToPZOVO)), 80);
  int same = 0;
  for (int y = 0; y < ticked.height(); ++y)
    for (int x = 0; x < ticked.width(); ++x)
      if (after.pixel(unticked.topLeft() + QPoint(x, y)) == shot.pixel(ticked.topLeft() + QPoint(x, y))) ++same;
  EXPECT_GT(same, ticked.width() * ticked.height() * 9 / 10);
  EXPECT_TRUE(form.YesBtn->isEnabled());
}

}  // namespace
