// The Price window of the running program over a laser plate the sample lasers price: a new
// quantity re-prices the plans with the price run's progress window up while it runs and gone
// afterwards, and every row's price reads as the total below the list, thousands grouped, each
// row painted in full.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QTreeWidget>
#include <QWindow>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/progress.h"
#include "foundation/ui/progress_form.h"
#include "foundation/ui/spin_edit.h"
#include "jobs/job.h"
#include "jobs/part.h"
#include "jobs/ui/price_form.h"
#include "jobs/ui/support/row_ink.h"
#include "jobs/vellworks.h"
#include "machines/machine_types.h"
#include "program/support/ordered_part.h"
#include "program/support/plate_job.h"
#include "program/support/run_program.h"

using namespace program_test;

namespace {

// Notes the part's progress window coming up, and its comments each time it goes (its log holds
// every comment it showed while up).
class ProgressShowings : public QObject {
public:
  ProgressShowings() { qApp->installEventFilter(this); }
  ~ProgressShowings() override { qApp->removeEventFilter(this); }
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* form = qobject_cast<TProgressForm*>(watched);
    if (form == nullptr) return false;
    // Each time it comes up: the window it stands in front of (a window manager keeps a modal
    // window over any other that is not its own).
    if (event->type() == QEvent::Show)
      InFrontOf.push_back(form->windowHandle() != nullptr ? form->windowHandle()->transientParent() : nullptr);
    if (event->type() == QEvent::Hide)
      for (const QString& line : form->ProgressLogMemo->toPlainText().split('\n'))
        Comments.push_back(line.toStdString());
    return false;
  }
  std::vector<QWindow*> InFrontOf;
  std::vector<std::string> Comments;
};

}  // namespace

TEST(PriceWindowInTheProgram, ANewQuantityShowsThePriceRunsProgressAndEveryRowReadsAsTheTotal) {
  if (OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  RunOnTopView([&](CMachineDrawingContainer* top) {
    // A 120 x 80 mm plate of aluminium, 6.35 mm thick, that the sample's lasers cut.
    MachineRectangle(*top, {0, 0}, {120, 80}, mtLaserCutter);
    CJob& job = *Vellworks->GetJob();
    GiveJobCustomerAndMaterial(job, 6.35, 1);
    ASSERT_TRUE(MainForm->Works()->UpdateUsedMachines());
    CProgressManager& progress = job.GetPart()->GetProgress();

    std::vector<std::string> others;
    std::vector<std::string> beforeRows, afterRows, duringRun;
    std::vector<QWindow*> inFrontOf;
    QWindow* priceWindow = nullptr;
    std::string total;
    bool listEnabledAfter = false, progressGoneAfter = false, done = false;
    int rowsShownWhole = -1, rowsInked = -1;
    ModalSteps steps([&](QWidget* shown) {
      auto* window = qobject_cast<TAnalyzeAndPriceForm*>(shown);
      if (window == nullptr) {
        others.push_back(WindowTexts(shown));
        CloseModal(shown);
        return;
      }
      QTreeWidget* list = window->PriceOptionsLV;
      for (int row = 0; row < list->topLevelItemCount(); ++row)
        beforeRows.push_back(list->topLevelItem(row)->text(0).toStdString());
      // The customer types a quantity of 2500; two seconds later the plans are priced again.
      ProgressShowings watch;
      window->PartQuantityEdit->setFocus();
      window->PartQuantityEdit->selectAll();
      QTest::keyClicks(window->PartQuantityEdit, "2500");
      EXPECT_TRUE(window->DelayTimer->isActive());
      EXPECT_TRUE(QTest::qWaitFor([&] { return !window->DelayTimer->isActive() && list->isEnabled(); }, 60000));
      duringRun = watch.Comments;
      inFrontOf = watch.InFrontOf;
      priceWindow = window->windowHandle();
      progressGoneAfter = !progress.IsVisible();
      listEnabledAfter = list->isEnabled();
      for (int row = 0; row < list->topLevelItemCount(); ++row)
        afterRows.push_back(list->topLevelItem(row)->text(0).toStdString());
      // The first row chosen: its price is the total below the list, to the letter.
      list->setCurrentItem(list->topLevelItem(0));
      QApplication::processEvents();
      total = window->FinalCostLabel->text().toStdString();
      // Each row whole inside the list and painted with its texts.
      window->repaint();
      QTest::qWait(50);
      QImage picture = window->screen()->grabWindow(window->winId()).toImage();
      if (picture.isNull() || picture.size() != window->size()) picture = window->grab().toImage();
      if (const char* tmp = std::getenv("TEST_TMPDIR")) picture.save(QString(tmp) + "price-window-quantity.png");
      rowsShownWhole = rowsInked = 0;
      for (int row = 0; row < list->topLevelItemCount(); ++row) {
        const QRect rect = list->visualItemRect(list->topLevelItem(row));
        if (list->viewport()->rect().contains(rect)) ++rowsShownWhole;
        if (RowInk(picture, window, list, rect.adjusted(1, 1, -1, -2)) > 40) ++rowsInked;
      }
      done = true;
      window->reject();
    });
    MainForm->FindAction("AnalyzeMI")->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return done || !others.empty(); }, 120000)) << steps.Titles.size();
    ASSERT_TRUE(done) << ::testing::PrintToString(others);

    ASSERT_FALSE(beforeRows.empty());
    // The re-price ran under the price run's own progress, which is gone once the plans are back.
    ASSERT_FALSE(inFrontOf.empty()) << "no progress came up";
    for (QWindow* over : inFrontOf) EXPECT_EQ(over, priceWindow);
    EXPECT_NE(std::find(duringRun.begin(), duringRun.end(), "Calculating price..."), duringRun.end())
        << ::testing::PrintToString(duringRun);
    EXPECT_TRUE(progressGoneAfter);
    EXPECT_TRUE(listEnabledAfter);
    EXPECT_EQ(job.GetQuantity(), 2500);

    // 2500 plates cost thousands: grouped in the list as in the total (de_DE: "$12.345,67").
    ASSERT_FALSE(afterRows.empty());
    for (const std::string& price : afterRows)
      EXPECT_NE(price.find('.'), std::string::npos) << ::testing::PrintToString(afterRows);
    EXPECT_EQ(total, afterRows[0]);
    EXPECT_EQ(rowsShownWhole, static_cast<int>(std::min<std::size_t>(afterRows.size(), kPriceWindowMaxRows)));
    EXPECT_EQ(rowsInked, rowsShownWhole);
  });
}
