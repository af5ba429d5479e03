// The comment panel on a screen, lent to a host window as the machine chooser lends it: its
// texts drawn in full, the two addressees exclusive across their panels as the screen shows
// them, and the choices clicked reaching the line.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QVBoxLayout>

#include "drawing/straight.h"
#include "machines/comment_machine.h"
#include "machines/ui/comment_controls_form.h"
#include "machines/ui/machines_ui.h"
#include "machines/ui/radio_group.h"
#include "support/plain_shop.h"

namespace {

QImage ScreenShot() {
  QApplication::processEvents();
  return QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
}

// The radio button's indicator on the screen.
QRect IndicatorOf(QRadioButton* button) {
  QStyleOptionButton option;
  option.initFrom(button);
  const QRect local = button->style()->subElementRect(QStyle::SE_RadioButtonIndicator, &option, button);
  return QRect(button->mapToGlobal(local.topLeft()), local.size());
}

// A click where a user clicks: on the button's indicator.
void ClickIndicator(QRadioButton* button) {
  QTest::mouseClick(button, Qt::LeftButton, {}, button->mapFromGlobal(IndicatorOf(button).center()));
}

int DifferingPixels(const QImage& a, const QRect& ra, const QImage& b, const QRect& rb) {
  int differing = 0;
  for (int y = 0; y < ra.height(); ++y)
    for (int x = 0; x < ra.width(); ++x)
      if (a.pixel(ra.topLeft() + QPoint(x, y)) != b.pixel(rb.topLeft() + QPoint(x, y))) ++differing;
  return differing;
}

// The lowest row of the rectangle with a dark (text) pixel; -1 when none.
int LowestDarkRow(const QImage& shot, const QRect& rect) {
  for (int y = rect.bottom(); y >= rect.top(); --y)
    for (int x = rect.left(); x <= rect.right(); ++x)
      if (QColor(shot.pixel(x, y)).lightness() < 100) return y;
  return -1;
}

class CommentPanelTest : public MachinesTest {};

}  // namespace

TEST_F(CommentPanelTest, LentToAHostItShowsItsTextsAndTakesClicks) {
  MachinesUi ui;
  auto comment = NewMachine<CCommentMachine>(owner, -1);
  CStraight line(nullptr, -1);
  line.ReplaceMachineParams(new CCommentParams, true);
  auto* params = dynamic_cast<CCommentParams*>(line.GetMachineParams());

  // The host: a window with a settings area, as the machine chooser has.
  QWidget host;
  host.setWindowTitle("Machine");
  auto* hostLayout = new QVBoxLayout(&host);
  auto* caption = new QLabel("Settings of the selected lines", &host);
  auto* area = new QWidget(&host);
  hostLayout->addWidget(caption);
  hostLayout->addWidget(area, 1);
  host.resize(660, 560);
  host.move(40, 40);

  TPanelLoan loan;
  QWidget* control = ControlWidget(comment->GetLineControlsPanel(&line, params));
  auto* form = dynamic_cast<TCommentMachineControlsForm*>(loan.Borrow(control, area));
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(control, form->NullControlsPanel);
  form->UpdateLineControls();
  host.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
  QTest::qWait(100);

  const QImage before = ScreenShot();
  before.save("comment_panel.png");
  const QRect hostRect(host.mapToGlobal(QPoint(0, 0)), host.size());
  EXPECT_TRUE(hostRect.contains(QRect(control->mapToGlobal(QPoint(0, 0)), control->size())));

  // Both descriptions are drawn to their last line.
  for (QLabel* label : {form->DescriptionLabel, form->MachinistCommentsLabel}) {
    const QRect rect(label->mapToGlobal(QPoint(0, 0)), label->size());
    const int textHeight = label->heightForWidth(label->width());
    ASSERT_GT(textHeight, 0);
    EXPECT_GE(label->height(), textHeight) << label->objectName().toStdString();
    const int lowest = LowestDarkRow(before, rect);
    EXPECT_GE(lowest, rect.top() + textHeight * 4 / 5) << label->objectName().toStdString();
  }

  // The customer is chosen: "Myself" looks checked and "Machinist" does not.
  const QRect myself = IndicatorOf(form->CommentsToMyselfRB);
  const QRect machinist = IndicatorOf(form->CommentsToMachinistRB);
  ASSERT_EQ(myself.size(), machinist.size());
  const int unlike = DifferingPixels(before, myself, before, machinist);
  EXPECT_GT(unlike, 10);

  ClickIndicator(form->CommentsToMachinistRB);
  ClickIndicator(form->LineTypeRG->Button(1));
  QTest::qWait(100);
  const QImage after = ScreenShot();
  after.save("comment_panel_machinist.png");
  // The two indicators have exchanged their looks although they lie on different panels.
  EXPECT_LE(DifferingPixels(after, machinist, before, myself), unlike / 10);
  EXPECT_LE(DifferingPixels(after, myself, before, machinist), unlike / 10);
  EXPECT_FALSE(form->CommentsToMyselfRB->isChecked());
  EXPECT_EQ(form->LineTypeRG->ItemIndex(), 1);

  // Accepting gives the line the panel's settings: dashed, to the machinist, silver.
  comment->ApplyLineParams(&line);
  EXPECT_EQ(params->LineType, 2);
  EXPECT_TRUE(params->ToMachinist);
  const TDrawAttributes style = comment->GetLineStyle(&line);
  EXPECT_EQ(style.LineStyle, 2);
  EXPECT_EQ(style.Colour, 0xC0C0C0u);

  // Clicking "Myself" again takes the choice back.
  ClickIndicator(form->CommentsToMyselfRB);
  EXPECT_FALSE(form->CommentsToMachinistRB->isChecked());
  comment->ApplyLineParams(&line);
  EXPECT_FALSE(params->ToMachinist);

  loan.GiveBack();
  EXPECT_EQ(control->parentWidget(), form->TabSheet2);
}
