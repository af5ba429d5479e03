// "Choose price/time combination" on a screen: its rows, clicks and double clicks on plans with
// and without errors, the single plan taken without a dialog, the height fitted to the rows, a
// photograph of the list, and the window the plan calculation disables and gives back.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QMainWindow>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <functional>

#include "foundation/adv_thread.h"
#include "foundation/number_text.h"
#include "foundation/ui/worker_wait_ui.h"
#include "jobs/plan_list.h"
#include "jobs/ui/choose_mfg_plan_form.h"
#include "jobs/support/plan_run_fixture.h"

using namespace works_test;

namespace {

// Runs the steps once the dialog's own event loop runs; a dialog the steps leave open fails the
// test and is closed, so that a failure cannot hang the program.
void WhileOpen(std::function<void()> steps) {
  QTimer::singleShot(0, qApp, [steps = std::move(steps)] {
    steps();
    QTimer::singleShot(50, qApp, [] {
      if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
        ADD_FAILURE() << "the dialog stayed open";
        dialog->reject();
      }
    });
  });
}

// A double click as the user makes it: press and release, then the second press.
void DoubleClick(QTreeWidget* list, const QPoint& at) {
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
}

QStringList RowTexts(QTreeWidget* list, int row) {
  QStringList texts;
  for (int column = 0; column < 3; ++column) texts << list->topLevelItem(row)->text(column);
  return texts;
}

QPoint RowCentre(QTreeWidget* list, int row) { return list->visualItemRect(list->topLevelItem(row)).center(); }

class ChoosePlan : public PlanRunTest {
protected:
  ChoosePlan() {
    SetAutoChooseMfgPlan(false);
    SetMfgPlanDialogShown(false);
  }

  // Best plans of one record each with the totals and days given; the machine texts listed in
  // broken carry an error (a stored plan gone wrong). The plans are current.
  void SetPlans(const std::vector<AnsiString>& texts, const std::vector<AnsiString>& broken = {}) {
    Works();
    UseMachines({mtLaserCutter});
    Records().BuildSFRRTs();
    std::vector<std::unique_ptr<CManufacturingPlan>> plans;
    double total = 100.0;
    std::int32_t days = 20;
    for (const AnsiString& text : texts) {
      auto plan = std::make_unique<CManufacturingPlan>(Job().GetMultipleFabsManager());
      plan->AddSFR(RunTime(text));
      plan->OrderCost.GrandTotal = total;
      plan->OrderCost.DeliveryTime = days;
      total += 50.25;
      days -= 3;
      if (std::find(broken.begin(), broken.end(), text) != broken.end()) {
        TExpertError error;
        error.Error = true;
        error.FMessage = "No shipping method links fabricator 6 and the customer";
        plan->SetExpertError(&error);
      }
      plans.push_back(std::move(plan));
    }
    Job().GetMultipleFabsManager()->GetPlans().SetBestPlans(std::move(plans));
    Part().SetPlansOutdated(false);
  }
  CManufacturingPlan* Plan(int index) { return Job().GetMultipleFabsManager()->GetPlans().GetBestPlan(index); }
};

TEST_F(ChoosePlan, ListsThePlansAndGivesTheClickedOneToTheJob) {
  SetPlans({"51", "61", "71"});
  TChooseMfgPlanForm form(nullptr, Job());
  bool ran = false;
  WhileOpen([&] {
    ran = true;
    EXPECT_TRUE(WasMfgPlanDialogShown());
    EXPECT_EQ(form.windowTitle(), "Choose price/time combination");
    EXPECT_EQ(form.TitleLabel->text(), "Please select the desired delivery time and price combination:");
    EXPECT_EQ(form.NotesLabel->text(),
              "(Days is total days for fabrication and delivery. Time is based on 5 days per week.)");
    QTreeWidget* list = form.PriceOptionsLV;
    QHeaderView* header = list->header();
    EXPECT_EQ(list->headerItem()->text(0), "Price");
    EXPECT_EQ(list->headerItem()->text(1), "Days");
    EXPECT_EQ(list->headerItem()->text(2), "Machine");
    EXPECT_EQ(header->sectionSize(0), 80);
    EXPECT_EQ(header->sectionSize(1), 80);
    ASSERT_EQ(list->topLevelItemCount(), 3);
    const QString point(QChar(CurrentNumberSeparators().decimal));
    EXPECT_EQ(RowTexts(list, 0), QStringList({"$100" + point + "00", "20 days", "51"}));
    EXPECT_EQ(RowTexts(list, 1), QStringList({"$150" + point + "25", "17 days", "61"}));
    // Nothing selected: nothing to confirm.
    EXPECT_FALSE(form.OkBtn->isEnabled());

    // The photograph shows the rows' texts: dark pixels on the list's light rows.
    const QImage shot = form.grab().toImage();
    const QRect row = list->visualItemRect(list->topLevelItem(0)).translated(list->viewport()->mapTo(&form, QPoint()));
    int dark = 0;
    for (int y = row.top(); y <= row.bottom(); ++y)
      for (int x = row.left(); x < row.left() + 80; ++x)
        if (shot.valid(x, y) && qGray(shot.pixel(x, y)) < 96) ++dark;
    EXPECT_GT(dark, 10);

    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, RowCentre(list, 2));
    EXPECT_TRUE(form.OkBtn->isEnabled());
    EXPECT_TRUE(Works().IsModified());
    QTest::mouseClick(form.OkBtn, Qt::LeftButton);
  });
  EXPECT_EQ(form.Choose(true), Plan(2));
  EXPECT_TRUE(ran);
  EXPECT_EQ(Job().GetSelectedMfgPlanIndex(), 2);
}

TEST_F(ChoosePlan, PlansWithErrorsAreLeftOutAndEachRowChoosesItsOwnPlan) {
  // The stored plan gone wrong sits between two good plans.
  SetPlans({"51", "61", "71"}, {"61"});
  TChooseMfgPlanForm form(nullptr, Job());
  WhileOpen([&] {
    QTreeWidget* list = form.PriceOptionsLV;
    ASSERT_EQ(list->topLevelItemCount(), 2);
    EXPECT_EQ(list->topLevelItem(1)->text(2), "71");
    DoubleClick(list, RowCentre(list, 1));
  });
  // The second row is the third plan, not the broken second one.
  EXPECT_EQ(form.Choose(true), Plan(2));
  EXPECT_EQ(Job().GetSelectedMfgPlanIndex(), 2);
  EXPECT_TRUE(Choices.Messages.empty());
}

TEST_F(ChoosePlan, OnePlanIsTakenWithoutTheDialogAndSelectedOnlyWithoutErrors) {
  for (bool broken : {false, true}) {
    SCOPED_TRACE(broken);
    SetPlans({"51"}, broken ? std::vector<AnsiString>{"51"} : std::vector<AnsiString>{});
    SetMfgPlanDialogShown(false);
    TChooseMfgPlanForm form(nullptr, Job());
    EXPECT_EQ(form.Choose(true), Plan(0));
    EXPECT_FALSE(WasMfgPlanDialogShown());
    EXPECT_EQ(Job().GetSelectedMfgPlanIndex(), broken ? -1 : 0);
    DestroyWorks();
  }
}

TEST_F(ChoosePlan, TheHeightFollowsTheRowsFromTheDesignedFour) {
  auto heightWith = [&](const std::vector<AnsiString>& texts, int& rowHeight) {
    SetPlans(texts);
    TChooseMfgPlanForm form(nullptr, Job());
    int height = 0;
    WhileOpen([&] {
      height = form.height();
      rowHeight = form.PriceOptionsLV->visualItemRect(form.PriceOptionsLV->topLevelItem(0)).height();
      // The fourth row is fully visible in the designed list.
      QTreeWidget* list = form.PriceOptionsLV;
      const QRect last = list->visualItemRect(list->topLevelItem(list->topLevelItemCount() - 1));
      EXPECT_LE(last.bottom(), list->viewport()->height());
      form.reject();
    });
    EXPECT_EQ(form.Choose(true), nullptr);
    DestroyWorks();
    return height;
  };
  int h4 = 0, h2 = 0;
  const int four = heightWith({"51", "61", "71", "81"}, h4);
  const int two = heightWith({"51", "61"}, h2);
  ASSERT_GT(h4, 0);
  EXPECT_EQ(h2, h4);
  EXPECT_EQ(four - two, 2 * h4);
}

TEST_F(ChoosePlan, TheEntryPointAnswersWhatWasChosen) {
  SetPlans({"51", "61"});
  // Cancelled.
  WhileOpen([] { QTest::keyClick(QApplication::activeModalWidget(), Qt::Key_Escape); });
  EXPECT_FALSE(ChooseManufacturingPlan(Job(), true));
  // Chosen, then asked again without the dialog: the selected plan counts at once.
  WhileOpen([] {
    auto* form = qobject_cast<TChooseMfgPlanForm*>(QApplication::activeModalWidget());
    ASSERT_NE(form, nullptr);
    DoubleClick(form->PriceOptionsLV, RowCentre(form->PriceOptionsLV, 1));
  });
  EXPECT_TRUE(ChooseManufacturingPlan(Job(), true));
  EXPECT_EQ(Job().GetSelectedMfgPlanIndex(), 1);
  SetMfgPlanDialogShown(false);
  const int validations = Script.Calls;
  EXPECT_TRUE(ChooseManufacturingPlan(Job(), false));
  EXPECT_FALSE(WasMfgPlanDialogShown());
  EXPECT_EQ(Script.Calls, validations);
  // Auto-choose takes the first plan without a dialog.
  SetAutoChooseMfgPlan(true);
  EXPECT_TRUE(ChooseManufacturingPlan(Job(), true));
  EXPECT_EQ(Job().GetSelectedMfgPlanIndex(), 0);
  EXPECT_FALSE(WasMfgPlanDialogShown());
  SetAutoChooseMfgPlan(false);
  // A cancel order is not priced: nothing to choose, and that is fine.
  Job().GetJobSettingsInfo().OrderType = otCancelInProgress;
  EXPECT_TRUE(ChooseManufacturingPlan(Job(), true));
  // A failed calculation chooses nothing and shows no dialog.
  Job().GetJobSettingsInfo().OrderType = otStandard;
  Part().SetPlansOutdated(true);
  Script.Results = std::vector<bool>(static_cast<std::size_t>(Script.Calls), true);
  Script.Results.push_back(false);
  EXPECT_FALSE(ChooseManufacturingPlan(Job(), true));
  EXPECT_FALSE(WasMfgPlanDialogShown());
}

TEST_F(ChoosePlan, TheWindowIsDisabledWhileThePlansAreCalculatedAndGivenBackAfter) {
  QMainWindow window;
  window.resize(300, 200);
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  QtWorkerWait wait;
  SetWorkerWaitService(&wait);
  SetWorkerThreadsEnabled(true);
  Works();
  UseMachines({mtLaserCutter});
  bool enabledWhileRunning = true;
  bool onWorker = false;
  WhilePricing = [&] {
    onWorker = !IsMainThread();
    RunOnMainThread([&] { enabledWhileRunning = window.isEnabled(); });
  };
  EXPECT_FALSE(Job().GetMultipleFabsManager()->RunPlanCalculation(true));
  EXPECT_TRUE(onWorker);
  EXPECT_FALSE(enabledWhileRunning);
  EXPECT_TRUE(window.isEnabled());
  QTest::qWait(20);
  EXPECT_EQ(QApplication::activeWindow(), &window);
  SetWorkerWaitService(nullptr);
}

}  // namespace
