// The Price window on a screen: its picture shows a text in each plan's row and nothing below
// the last, the chosen row marked, the cost lines, the quantity note; the customer clicks a
// row, types a quantity and presses OK with the mouse and keys as on a desk.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QRegion>
#include <QScreen>
#include <QTest>
#include <QTreeWidget>

#include <cstdlib>
#include <cmath>
#include <string>

#include "foundation/ui/spin_edit.h"
#include "jobs/ui/support/price_window_fixture.h"
#include "jobs/ui/support/row_ink.h"

using namespace works_test;

namespace {

class PriceWindowOnScreen : public PriceWindowTest {
protected:
  // Dark pixels (text) inside a rectangle of a widget, in the window's picture.
  static int DarkPixels(const QImage& picture, QWidget* form, QWidget* widget, QRect area = {}) {
    if (area.isNull()) area = QRect(QPoint(0, 0), widget->size());
    area.translate(widget->mapTo(form, QPoint(0, 0)));
    area &= picture.rect();
    int dark = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
      for (int x = area.left(); x <= area.right(); ++x)
        if (qGray(picture.pixel(x, y)) < 100) ++dark;
    return dark;
  }
  // The screen's own picture of the window.
  static QImage Screenshot(QWidget& form, const char* name) {
    // The X server's picture once the window has painted what changed.
    form.repaint();
    QTest::qWait(50);
    QImage picture = form.screen()->grabWindow(form.winId()).toImage();
    if (picture.isNull() || picture.size() != form.size()) picture = form.grab().toImage();
    if (const char* tmp = std::getenv("TEST_TMPDIR")) picture.save(QString(tmp) + name);
    return picture;
  }
};

TEST_F(PriceWindowOnScreen, RowsLabelsAndTheChosenRowShow) {
  ForgetPlacement();
  Job().SetQuantity(10);
  std::vector<std::unique_ptr<CManufacturingPlan>> plans;
  plans.push_back(PricedPlan({"51"}, {.Total = 1234.5, .Days = 9, .Parts = 1000.0, .Shipping = 200.0, .Tax = 34.5}));
  plans.push_back(PricedPlan({"71"}, {.Total = 999.0, .Days = 14, .Parts = 900.0, .Shipping = 99.0}));
  plans.push_back(ErrorPlan("The laser 52 cannot cut 40 mm of steel."));
  SetBestPlans(std::move(plans));
  Job().SelectMfgPlan(0);

  TAnalyzeAndPriceForm form;
  RunWindow(form, [&] {
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_EQ(form.windowTitle(), "Price");
    QTreeWidget* list = form.PriceOptionsLV;
    ASSERT_EQ(list->topLevelItemCount(), 3);
    const QImage picture = Screenshot(form, "price_window.png");

    // A text in each row, nothing in the room of a fourth.
    for (int row = 0; row < 3; ++row) {
      const QRect rect = list->visualItemRect(list->topLevelItem(row)).adjusted(1, 1, -1, -2);
      // " - " of the plan with errors is a short stroke.
      EXPECT_GT(RowInk(picture, &form, list, rect), row == 2 ? 3 : 40) << "row " << row;
    }
    // The list ends with the third row.
    EXPECT_EQ(list->height(), form.PriceOptionsLV->HeightForRows(3));

    // The chosen plan's row is marked in the highlight colour.
    QRect first = list->visualItemRect(list->topLevelItem(0));
    const QPoint inside = list->viewport()->mapTo(&form, first.topLeft() + QPoint(first.width() - 6, first.height() / 2));
    EXPECT_EQ(QColor(picture.pixel(inside)), list->palette().color(QPalette::Active, QPalette::Highlight));

    // The cost lines and the note of the shipped range.
    EXPECT_EQ(form.FinalCostLabel->text().toStdString(), "$1,234.50");
    for (QWidget* label : {static_cast<QWidget*>(form.FinalCostLabel), static_cast<QWidget*>(form.QtyNoteLabel),
                           static_cast<QWidget*>(form.LabelMark), static_cast<QWidget*>(form.ManufacturingLabel),
                           static_cast<QWidget*>(form.SHCostLabel), static_cast<QWidget*>(form.Label9)})
      EXPECT_GT(DarkPixels(picture, &form, label), 10) << label->objectName().toStdString();
    EXPECT_EQ(form.QtyNoteLabel->text().toStdString(), "Quantity shipped will be between 9 and 11");

    // The plan with errors: its problem replaces the cost lines.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->topLevelItem(2)).center());
    EXPECT_TRUE(form.SummaryMemo->isVisible());
    EXPECT_FALSE(form.PricingPanel->isVisible());
    const QImage problem = Screenshot(form, "price_window_error_plan.png");
    EXPECT_GT(DarkPixels(problem, &form, form.SummaryMemo), 20);
  });
  EXPECT_TRUE(Acted);
}

// Seven plans and more: every row shows whole, its price grouped by thousands as the total
// below reads, also where the window kept the size it had for three plans before; beyond ten the
// list scrolls, and the last row scrolled to shows whole too.
TEST_F(PriceWindowOnScreen, EveryRowShowsWholeWithItsPriceGroupedAsTheTotal) {
  const struct {
    int Earlier;  // the plans of the window opened before, whose size is kept; 0: none
    int Count;
  } cases[] = {{0, 7}, {0, 8}, {0, 10}, {0, 12}, {3, 7}, {3, 11}};
  for (const auto& [earlier, count] : cases) {
    SCOPED_TRACE(::testing::Message() << earlier << " then " << count);
    ForgetPlacement();
    if (earlier > 0) {
      SetPricedPlans(earlier);
      {
        TAnalyzeAndPriceForm before;
        RunWindow(before, [&] { ASSERT_TRUE(QTest::qWaitForWindowExposed(&before)); });
      }
      ASSERT_TRUE(HasPlacement());
    }
    std::vector<std::unique_ptr<CManufacturingPlan>> plans;
    for (int i = 0; i < count; ++i)
      plans.push_back(PricedPlan({"51"}, {.Total = 1161.63 + 100.0 * i, .Days = 5 + i, .Parts = 1000.0 + 100.0 * i}));
    SetBestPlans(std::move(plans));
    Job().SelectMfgPlan(0);
    TAnalyzeAndPriceForm form;
    RunWindow(form, [&] {
      ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
      QTreeWidget* list = form.PriceOptionsLV;
      ASSERT_EQ(list->topLevelItemCount(), count);
      EXPECT_EQ(list->topLevelItem(0)->text(0).toStdString(), "$1,161.63");
      EXPECT_EQ(form.FinalCostLabel->text().toStdString(), "$1,161.63");
      const int shown = std::min(count, 10);
      const std::string name = "price_window_" + std::to_string(earlier) + "_" + std::to_string(count) + "_rows.png";
      const QImage picture = Screenshot(form, name.c_str());
      for (int row = 0; row < shown; ++row) {
        // Inside the list and not clipped by the panels round it nor covered by the warnings.
        const QRect rect = list->visualItemRect(list->topLevelItem(row));
        EXPECT_TRUE(list->viewport()->rect().contains(rect)) << "row " << row << " beyond the list";
        EXPECT_EQ(list->viewport()->visibleRegion().intersected(rect), QRegion(rect)) << "row " << row << " cut off";
        const int rowBottom = list->viewport()->mapTo(&form, rect.bottomLeft()).y();
        if (form.APWarningLabel->isVisible()) {
          EXPECT_LT(rowBottom, form.APWarningLabel->mapTo(&form, QPoint(0, 0)).y()) << "row " << row << " under the warning";
        }
        EXPECT_GT(RowInk(picture, &form, list, rect.adjusted(1, 1, -1, -2)), 40) << "row " << row;
      }
      // The last plan, scrolled to where there are more than ten.
      QTreeWidgetItem* last = list->topLevelItem(count - 1);
      list->scrollToItem(last);
      EXPECT_TRUE(list->viewport()->rect().contains(list->visualItemRect(last)));
      EXPECT_EQ(last->text(0).toStdString(), FormatPlanMoney(1161.63 + 100.0 * (count - 1)));
    });
    EXPECT_TRUE(Acted);
  }
}

TEST_F(PriceWindowOnScreen, CustomerChangesTheQuantityAndPressesOk) {
  ForgetPlacement();
  auto plans = [&] {
    std::vector<std::unique_ptr<CManufacturingPlan>> list;
    const double quantity = Job().GetQuantity();
    list.push_back(PricedPlan({"51"}, {.Total = 50.0 + 10.0 * quantity, .Days = 6, .Parts = 10.0 * quantity}));
    list.push_back(PricedPlan({"71"}, {.Total = 80.0 + 8.0 * quantity, .Days = 11, .Parts = 8.0 * quantity}));
    SetBestPlans(std::move(list));
  };
  plans();
  Job().SelectMfgPlan(0);
  TAnalyzeAndPriceForm form;
  RunWindow(form, [&] {
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_EQ(form.FinalCostLabel->text().toStdString(), "$60.00");
    // A click into the quantity, the old number replaced by typing.
    QTest::mouseDClick(form.PartQuantityEdit, Qt::LeftButton);
    QTest::keyClick(form.PartQuantityEdit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(form.PartQuantityEdit, "25");
    EXPECT_EQ(form.PartQuantityEdit->text().toStdString(), "25");
    EXPECT_TRUE(form.DelayTimer->isActive());
    NextPlans = plans;
    // The recalculation comes two seconds after the last key.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !form.DelayTimer->isActive(); }, 4000));
    EXPECT_EQ(Runs, 2);
    EXPECT_EQ(form.LabelMark->text().toStdString(), "+/- 3");
    // The first row after a new quantity; the customer takes the second and presses OK.
    QTreeWidget* list = form.PriceOptionsLV;
    EXPECT_EQ(list->currentItem(), list->topLevelItem(0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->topLevelItem(1)).center());
    EXPECT_EQ(form.FinalCostLabel->text().toStdString(), "$280.00");
    Screenshot(form, "price_window_quantity.png");
    QTest::mouseClick(form.OkBtn, Qt::LeftButton);
  });
  EXPECT_EQ(Job().GetQuantity(), 25);
  EXPECT_EQ(Job().GetSelectedMfgPlanIndex(), 1);
  EXPECT_EQ(Job().FSeenTotal, 280.0);
}

}  // namespace
