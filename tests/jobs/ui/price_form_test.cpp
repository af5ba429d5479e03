// The Price window: the quantity note, the quantity typed (the limit, a burst of keys, an empty
// text, nothing to make), the buttons' counts, the list's rows and the window's height, plans
// with errors, money in any locale, sets of pieces, no plan at all, and what the job keeps when
// the window closes with and without OK.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include <clocale>
#include <locale>

#include "drawing/group.h"
#include "drawing/machine_drawing_container.h"
#include "foundation/exceptions.h"
#include "foundation/help_topics.h"
#include "foundation/parent_program.h"
#include "app/appearance_manager.h"
#include "foundation/ui/spin_edit.h"
#include "jobs/job_validator.h"
#include "jobs/part.h"
#include "jobs/ui/support/price_window_fixture.h"

using namespace works_test;

namespace {

class PriceWindow : public PriceWindowTest {
protected:
  // $100.00 in 7 days on machine 51, $250.00 in 12 days on 71.
  void SetTwoPlans() {
    std::vector<std::unique_ptr<CManufacturingPlan>> list;
    list.push_back(PricedPlan({"51"}, {100.0, 7, 80.0}));
    list.push_back(PricedPlan({"71"}, {250.0, 12, 200.0}));
    SetBestPlans(std::move(list));
  }
};

TEST_F(PriceWindow, QuantityNoteAndMarkFollowTheShippedRange) {
  struct Case {
    std::int32_t Quantity;
    bool Shown;
    const char* Mark;
    const char* Note;
  } cases[] = {
      {9, false, "", ""},
      {10, true, "+/- 1", "Quantity shipped will be between 9 and 11"},
      {100, true, "+/- 5", "Quantity shipped will be between 95 and 105"},
      {30, true, "+/- 3", "Quantity shipped will be between 27 and 33"},
  };
  for (const Case& c : cases) {
    // A new quantity drops the plans: it comes first, as the plan run then follows.
    Job().SetQuantity(c.Quantity);
    SetPricedPlans(2);
    TAnalyzeAndPriceForm form;
    RunWindow(form, [&] {
      EXPECT_EQ(form.QtyNoteLabel->isVisible(), c.Shown) << c.Quantity;
      EXPECT_EQ(form.LabelMark->isVisible(), c.Shown) << c.Quantity;
      EXPECT_EQ(form.PartQuantityEdit->text().toStdString(), std::to_string(c.Quantity));
      if (c.Shown) {
        EXPECT_EQ(form.LabelMark->text().toStdString(), c.Mark);
        EXPECT_EQ(form.QtyNoteLabel->text().toStdString(), c.Note);
      }
    });
    EXPECT_TRUE(Acted);
  }
}

TEST_F(PriceWindow, TypedQuantityIsLimitedAndABurstRecalculatesOnce) {
  SetPricedPlans(2);
  TAnalyzeAndPriceForm form;
  RunWindow(form, [&] {
    EXPECT_EQ(Runs, 1);  // the window's own first calculation
    EXPECT_FALSE(form.DelayTimer->isActive());
    form.PartQuantityEdit->setFocus();
    form.PartQuantityEdit->selectAll();
    QTest::keyClicks(form.PartQuantityEdit, "2000000");
    EXPECT_EQ(form.PartQuantityEdit->text().toStdString(), "1000000");
    EXPECT_EQ(form.PartQuantityEdit->cursorPosition(), 7);
    EXPECT_EQ(Job().GetQuantity(), 1000000);
    EXPECT_TRUE(form.QuantityModified());
    // Seven keys, one pending recalculation two seconds after the last.
    EXPECT_TRUE(form.DelayTimer->isActive());
    EXPECT_TRUE(form.DelayTimer->isSingleShot());
    EXPECT_EQ(form.DelayTimer->interval(), 2000);
    EXPECT_EQ(Runs, 1);
    form.DelayTimerTimer();
    EXPECT_EQ(Runs, 2);
    EXPECT_FALSE(form.DelayTimer->isActive());

    // An emptied edit changes nothing and waits for nothing.
    form.PartQuantityEdit->clear();
    EXPECT_FALSE(form.DelayTimer->isActive());
    EXPECT_EQ(Job().GetQuantity(), 1000000);
  });
  EXPECT_EQ(Runs, 2);
}

TEST_F(PriceWindow, QuantityZeroMovesThePartsIntoTooling) {
  Job().SetQuantity(4);
  auto plans = [&] {
    std::vector<std::unique_ptr<CManufacturingPlan>> list;
    list.push_back(PricedPlan({"51"}, {.Total = 1500.0, .Days = 9, .Parts = 1000.0, .Tooling = 200.0,
                                       .Shipping = 80.0, .Tax = 20.0, .Overhead = 250.0, .Adjust = 50.0}));
    SetBestPlans(std::move(list));
  };
  plans();
  Job().FExtraCost = 5.0;
  TAnalyzeAndPriceForm form;
  RunWindow(form, [&] {
    // parts = 1000 + 250 - 50 = 1200, 300 each
    EXPECT_EQ(form.ManufacturingCostLabel->text().toStdString(), "$1,200.00");
    EXPECT_EQ(form.EachPartCostLabel->text().toStdString(), "$300.00");
    EXPECT_EQ(form.ToolCostLabel->text().toStdString(), "$200.00");
    EXPECT_EQ(form.SubTotalLabel->text().toStdString(), "$1,405.00");
    EXPECT_EQ(form.TaxLabel->text().toStdString(), "$20.00");
    EXPECT_EQ(form.SHCostLabel->text().toStdString(), "$80.00");
    EXPECT_EQ(form.FinalCostLabel->text().toStdString(), "$1,500.00");
    // No tool to make: the tooling line is hidden, the total still holds it.
    EXPECT_FALSE(form.ToolingCostPanel->isVisible());

    form.PartQuantityEdit->setFocus();
    form.PartQuantityEdit->selectAll();
    QTest::keyClicks(form.PartQuantityEdit, "0");
    NextPlans = plans;
    form.DelayTimerTimer();
    EXPECT_EQ(form.ToolCostLabel->text().toStdString(), "$1,400.00");
    EXPECT_EQ(form.ManufacturingCostLabel->text().toStdString(), "$0.00");
    EXPECT_EQ(form.EachPartCostLabel->text().toStdString(), "$0.00");
    EXPECT_EQ(form.SubTotalLabel->text().toStdString(), "$1,405.00");
  });
  EXPECT_EQ(Job().GetQuantity(), 0);
}

// The list and the cost lines below it read in one locale: the total is the selected row's
// price to the letter, decimal separator and thousands grouped alike.
TEST_F(PriceWindow, AmountsReadInTheLocaleOfThePlanList) {
  SetBestPlans([&] {
    std::vector<std::unique_ptr<CManufacturingPlan>> plans;
    plans.push_back(PricedPlan({"51"}, {.Total = 1234.5, .Days = 3, .Parts = 1234567.891}));
    return plans;
  }());
  struct TCase {
    const char* Locale;
    const char* Row;
    const char* Total;
    const char* Parts;
  };
  for (const TCase& c : {TCase{"C", "$1,234.50", "$1,234.50", "$1,234,567.89"},
                         TCase{"de_DE.UTF-8", "$1.234,50", "$1.234,50", "$1.234.567,89"}}) {
    std::locale previous;
    try {
      std::locale::global(std::locale(c.Locale));
    } catch (const std::runtime_error&) {
      ADD_FAILURE() << "locale " << c.Locale << " missing";
      continue;
    }
    TAnalyzeAndPriceForm form;
    RunWindow(form, [&] {
      ASSERT_EQ(form.PriceOptionsLV->topLevelItemCount(), 1) << c.Locale;
      EXPECT_EQ(form.PriceOptionsLV->topLevelItem(0)->text(0).toStdString(), c.Row) << c.Locale;
      EXPECT_EQ(form.FinalCostLabel->text().toStdString(), c.Total) << c.Locale;
      EXPECT_EQ(form.ManufacturingCostLabel->text().toStdString(), c.Parts) << c.Locale;
    });
    std::locale::global(previous);
  }
}

TEST_F(PriceWindow, ButtonsCountMachineErrorsAndPlanNotices) {
  struct Case {
    int MachineErrors;
    const char* Machines;
    int Notices;
    const char* Specific;
  } cases[] = {{0, "0 Machines", 0, "0 Specific"}, {1, "1 Machine", 2, "2 Specific"}, {3, "3 Machines", 1, "1 Specific"}};
  for (const Case& c : cases) {
    CExpertErrorsManager errors;
    for (int i = 0; i < c.MachineErrors; ++i) {
      TExpertError* error = errors.AddError("Too thick for the laser");
      error->FFabricatorDependent = true;
    }
    // An error of kind 1 is never a machine's incompatibility.
    errors.AddError("Not counted")->FFabricatorDependent = true;
    errors.GetItem(errors.GetCount() - 1)->FErrorClass = ecErrorNotCountedAsFailedMachine;
    Job().FLastErrors = &errors;
    SetBestPlans([&] {
      std::vector<std::unique_ptr<CManufacturingPlan>> plans;
      plans.push_back(PricedPlan({"51"}, {200.0, 4, 100.0}));
      for (int i = 0; i < c.Notices; ++i) plans.back()->AddHint("Hint " + std::to_string(i));
      return plans;
    }());
    TAnalyzeAndPriceForm form;
    RunWindow(form, [&] {
      EXPECT_EQ(form.MachinesBtn->text().toStdString(), c.Machines);
      EXPECT_EQ(form.MachinesBtn->isEnabled(), c.MachineErrors > 0);
      EXPECT_EQ(form.NoticesBtn->text().toStdString(), c.Specific);
      EXPECT_EQ(form.NoticesBtn->isEnabled(), c.Notices > 0);
      if (c.Notices > 0) form.NoticesBtn->click();
      if (c.MachineErrors > 0) {
        form.MachinesBtn->click();
        // Still running: OK after the machines window still chooses the plan.
        EXPECT_TRUE(form.isVisible());
        form.OkBtn->click();
      }
    });
    EXPECT_EQ(Job().GetSelectedMfgPlanIndex(), c.MachineErrors > 0 ? 0 : -1);
    EXPECT_EQ(NoticesShown, c.Notices > 0 ? std::vector<int>{c.Notices} : std::vector<int>{});
    EXPECT_EQ(MachinesWindows, c.MachineErrors > 0 ? std::vector<int>{0} : std::vector<int>{});
    NoticesShown.clear();
    MachinesWindows.clear();
    Job().FLastErrors = nullptr;
  }
}

// Help opened beside the window, as the help manager would.
class RecordingHelp : public IHelpTopics {
public:
  void ShowTopic(const AnsiString& path) override { Topics.push_back(path); }
  void CloseAll() override { ++Closes; }
  std::vector<AnsiString> Topics;
  int Closes = 0;
};

TEST_F(PriceWindow, HelpTopicsAndTheWindowsOwnKeys) {
  RecordingHelp help;
  IHelpTopics* previous = SetHelpTopics(&help);
  SetPricedPlans(1);
  TAnalyzeAndPriceForm form;
  RunWindow(form, [&] {
    form.BtnHelpCostReduction->click();
    form.HelpBtn->click();
    QTest::keyClick(&form, Qt::Key_F1);
    EXPECT_EQ(form.HelpBtn->toolTip().toStdString(), "Display help page with information about tooling");
    // Esc closes the window (without choosing a plan).
    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_FALSE(form.isVisible());
  });
  SetHelpTopics(previous);
  EXPECT_EQ(help.Topics, (std::vector<AnsiString>{"08 Tips/03 Reducing costs.htm", "03 Creating parts/13 Pricing.htm",
                                                  "03 Creating parts/13 Pricing.htm"}));
  EXPECT_GE(help.Closes, 1);  // closing the window closes the help windows
  EXPECT_EQ(Job().GetSelectedMfgPlanIndex(), -1);
}

TEST_F(PriceWindow, TheUpdateHintShowsOnlyWhenTheCheckIsDue) {
  for (bool due : {false, true}) {
    SetPricedPlans(1);
    TPriceWindowServices services = GetPriceWindowServices();
    services.PriceFileUpdateDue = [due] { return due; };
    SetPriceWindowServices(std::move(services));
    TAnalyzeAndPriceForm form;
    RunWindow(form, [&] {
      EXPECT_EQ(form.NeedToUpdateDatFileLabel->isVisible(), due);
      EXPECT_EQ(form.NeedToUpdateDatFileLabel->text().toStdString(),
                "For current pricing please choose Order | Update Price File.");
    });
  }
}

TEST_F(PriceWindow, SkippedExpertErrorsAreCounted) {
  InstallJobValidatorSlot();
  SetPricedPlans(1);
  Job().SetCustomerInfo(ciCountry, kDefaultCountry);
  CJobValidator* validator = GetJobValidator(Job());
  ASSERT_NE(validator, nullptr);
  validator->GetSkippedErrors().AddError("Hole too close to the edge");
  validator->GetSkippedErrors().AddError("Slot too narrow");
  CreateAppearenceManager(nullptr, nullptr, nullptr, nullptr, nullptr);
  ZOVAppearenceManager->SkipExpertErrors = true;
  TAnalyzeAndPriceForm form;
  RunWindow(form, [&] { EXPECT_EQ(form.APWarningLabel->text().toStdString(), "2 errors skipped"); });
  DestroyAppearenceManager();
  DestroyWorks();
  RemoveJobValidatorSlot();
}

TEST_F(PriceWindow, ColumnWidthsAreKeptBetweenWindows) {
  SetPricedPlans(2);
  {
    TAnalyzeAndPriceForm form;
    RunWindow(form, [&] { form.PriceOptionsLV->setColumnWidth(0, 123); });
  }
  TRegistry registry;
  ASSERT_TRUE(registry.KeyExists(AnsiString(kGridSettingsKey) + "\\" + kPriceWindowName));
  TAnalyzeAndPriceForm again;
  RunWindow(again, [&] { EXPECT_EQ(again.PriceOptionsLV->columnWidth(0), 123); });
}

TEST_F(PriceWindow, ListShowsUpToTenRowsAndTheWindowFollows) {
  auto heightFor = [&](int plans, int* shownRows = nullptr, bool* scrolls = nullptr) {
    SetPricedPlans(plans);
    ForgetPlacement();
    TAnalyzeAndPriceForm form;
    int height = 0;
    RunWindow(form, [&] {
      QTreeWidget* list = form.PriceOptionsLV;
      EXPECT_EQ(list->topLevelItemCount(), plans);
      EXPECT_EQ(list->headerItem()->text(0).toStdString(), "Price");
      EXPECT_EQ(list->headerItem()->text(2).toStdString(), "Machine IDs");
      height = form.height();
      // No room left under the list: the window is what its layout asks at its width.
      EXPECT_EQ(height, std::max(form.minimumHeight(), form.layout()->totalHeightForWidth(form.width()))) << plans;
      const int rowHeight = form.PriceOptionsLV->RowHeight();
      if (shownRows != nullptr) *shownRows = list->viewport()->height() / rowHeight;
      if (scrolls != nullptr) *scrolls = list->verticalScrollBar()->maximum() > 0;
      // The last column takes the rest of the list's width.
      EXPECT_EQ(list->columnWidth(0) + list->columnWidth(1) + list->columnWidth(2), list->viewport()->width());
    });
    return height;
  };
  TPricePlanList probe(nullptr);
  probe.addTopLevelItem(new QTreeWidgetItem(QStringList{"$1.00", "1 days", "51"}));
  const int rowHeight = probe.RowHeight();

  const int four = heightFor(4);
  EXPECT_EQ(heightFor(3), four - rowHeight);
  int shown = 0;
  bool scrolls = false;
  EXPECT_EQ(heightFor(11, &shown, &scrolls), four + 6 * rowHeight);
  EXPECT_EQ(shown, 10);
  EXPECT_TRUE(scrolls);
  EXPECT_EQ(heightFor(10, &shown, &scrolls), four + 6 * rowHeight);
  EXPECT_FALSE(scrolls);
  EXPECT_TRUE(HasPlacement());  // kept when the window went

  // A kept size wins over the rows.
  SetPricedPlans(3);
  TAnalyzeAndPriceForm form;
  RunWindow(form, [&] { EXPECT_EQ(form.height(), four + 6 * rowHeight); });
}

// Plans that all have errors: no cost-reduction group beside the list, so the window is as tall
// as its rows and texts, with no room left under the list (the least size taken before the
// window showed once held it at the designed rows and the group's height).
TEST_F(PriceWindow, OnlyErrorPlansTheWindowIsAsTallAsItsRows) {
  struct Shown {
    int Height = 0;
    int Natural = 0;
    int RowHeight = 0;
  };
  auto shown = [&](int plans) {
    std::vector<std::unique_ptr<CManufacturingPlan>> list;
    for (int i = 0; i < plans; ++i) list.push_back(ErrorPlan("No fabrication machines are used in your design."));
    SetBestPlans(std::move(list));
    ForgetPlacement();
    TAnalyzeAndPriceForm form;
    Shown result;
    RunWindow(form, [&] {
      EXPECT_FALSE(form.PanelCostReduction->isVisible());
      EXPECT_EQ(form.PriceOptionsLV->height(), form.PriceOptionsLV->HeightForRows(std::min(plans, 10)));
      result.Height = form.height();
      // What the shown window's layout asks at its width, its size hints all up to date.
      result.Natural = std::max(form.minimumHeight(), form.layout()->totalHeightForWidth(form.width()));
      result.RowHeight = form.PriceOptionsLV->RowHeight();
    });
    return result;
  };
  const Shown one = shown(1);
  for (int plans : {1, 3, 10, 11}) {
    const Shown s = shown(plans);
    EXPECT_EQ(s.Height, s.Natural) << plans << " plans";
    EXPECT_EQ(s.Height - one.Height, (std::min(plans, 10) - 1) * one.RowHeight) << plans << " plans";
  }
}

TEST_F(PriceWindow, PlanWithErrorsShowsItsProblemOnceAndOkKeepsTheChoice) {
  const std::string problem = "Laser 71: the sheet is too thick.\nChoose a thinner sheet.";
  SetBestPlans([&] {
    std::vector<std::unique_ptr<CManufacturingPlan>> plans;
    plans.push_back(PricedPlan({"51"}, {300.0, 5, 200.0}));
    plans.push_back(ErrorPlan(problem));
    return plans;
  }());
  // No plan chosen yet: the window opens on the plan that can be made, not on the other
  // fabricator's problem (which read as if no plan could be made).
  Plans().GetStoredPlan().Clear();
  Dialogs.Messages.clear();
  TAnalyzeAndPriceForm form;
  const bool priced = RunWindow(
      form,
      [&] {
        EXPECT_EQ(form.PriceOptionsLV->currentItem(), form.PriceOptionsLV->topLevelItem(0));
        EXPECT_TRUE(form.PricingPanel->isVisible());
        EXPECT_FALSE(form.SummaryMemo->isVisible());
        EXPECT_TRUE(Dialogs.Messages.empty()) << "no problem shown for a plan the customer did not pick";
        // The customer looks at the error plan: its problem is shown once.
        QTreeWidgetItem* errorRow = form.PriceOptionsLV->topLevelItem(1);
        form.PriceOptionsLV->setCurrentItem(errorRow);
        EXPECT_EQ(errorRow->text(0).toStdString(), " - ");
        EXPECT_EQ(errorRow->text(1).toStdString(), " - ");
        EXPECT_EQ(form.PriceOptionsLV->topLevelItem(0)->text(0).toStdString(), "$300.00");
        EXPECT_EQ(form.PriceOptionsLV->topLevelItem(0)->text(1).toStdString(), "5 days");
        EXPECT_EQ(form.PriceOptionsLV->topLevelItem(0)->text(2).toStdString(), "51");
        EXPECT_TRUE(form.SummaryMemo->isVisible());
        EXPECT_FALSE(form.PricingPanel->isVisible());
        EXPECT_EQ(form.SummaryMemo->toPlainText().toStdString(), problem);
        EXPECT_TRUE(form.PanelCostReduction->isVisible());
      },
      true);
  EXPECT_TRUE(priced);
  ASSERT_EQ(Dialogs.Messages.size(), 1u);
  EXPECT_EQ(Dialogs.Messages[0].second, problem);
  EXPECT_FALSE(Plans().GetBestPlan(1)->GetExpertError()->FShown);
  // OK on the error plan chooses nothing.
  EXPECT_EQ(Job().GetSelectedMfgPlanIndex(), -1);

  // When no plan can be made, the first plan with errors is preselected and its problem shown
  // at once.
  SetBestPlans([&] {
    std::vector<std::unique_ptr<CManufacturingPlan>> plans;
    plans.push_back(ErrorPlan(problem));
    plans.push_back(ErrorPlan("Press brake 92: the sheet is too thick."));
    return plans;
  }());
  Plans().GetStoredPlan().Clear();
  Dialogs.Messages.clear();
  TAnalyzeAndPriceForm errorsOnly;
  RunWindow(errorsOnly, [&] {
    EXPECT_EQ(errorsOnly.PriceOptionsLV->currentItem(), errorsOnly.PriceOptionsLV->topLevelItem(0));
    EXPECT_EQ(errorsOnly.SummaryMemo->toPlainText().toStdString(), problem);
  });
  ASSERT_EQ(Dialogs.Messages.size(), 1u);
  EXPECT_EQ(Dialogs.Messages[0].second, problem);
}

TEST_F(PriceWindow, ClosingWithoutOkKeepsTheStoredPlanAndWhatTheCustomerSaw) {
  auto twoPlans = [&] {
    std::vector<std::unique_ptr<CManufacturingPlan>> plans;
    plans.push_back(PricedPlan({"51"}, {100.0, 7, 80.0}));
    plans.push_back(PricedPlan({"71"}, {250.0, 12, 200.0}));
    SetBestPlans(std::move(plans));
    Job().SelectMfgPlan(1);
  };
  twoPlans();
  ASSERT_EQ(Job().FSeenTotal, 250.0);
  {
    TAnalyzeAndPriceForm form;
    RunWindow(form, [&] {
      EXPECT_EQ(form.PriceOptionsLV->currentItem(), form.PriceOptionsLV->topLevelItem(1));
      // The customer looks at the cheaper plan, then leaves without OK.
      form.PriceOptionsLV->setCurrentItem(form.PriceOptionsLV->topLevelItem(0));
      EXPECT_EQ(form.FinalCostLabel->text().toStdString(), "$100.00");
      EXPECT_EQ(Job().FSeenTotal, 100.0);
    });
  }
  EXPECT_EQ(Job().GetSelectedMfgPlanIndex(), 1);
  EXPECT_EQ(Job().FSeenTotal, 250.0);
  EXPECT_EQ(Job().FSeenDeliveryDays, 12);

  // With OK the plan looked at becomes the job's.
  {
    TAnalyzeAndPriceForm form;
    RunWindow(form, [&] { form.PriceOptionsLV->setCurrentItem(form.PriceOptionsLV->topLevelItem(0)); }, true);
  }
  EXPECT_EQ(Job().GetSelectedMfgPlanIndex(), 0);
  EXPECT_EQ(Job().FSeenTotal, 100.0);
  EXPECT_EQ(Job().FSeenDeliveryDays, 7);
}

TEST_F(PriceWindow, AFailedPlanRunReachesTheCallerAndKeepsTheStoredPlan) {
  std::vector<std::unique_ptr<CManufacturingPlan>> plans;
  plans.push_back(PricedPlan({"51"}, {100.0, 7, 80.0}));
  plans.push_back(PricedPlan({"71"}, {250.0, 12, 200.0}));
  SetBestPlans(std::move(plans));
  Job().SelectMfgPlan(1);
  TPriceWindowServices services = GetPriceWindowServices();
  // The run first hands over other plans, then fails.
  services.RunPlanCalculation = [&](CJob&) {
    SetPricedPlans(1);
    throw Exception("No shipping rate to the customer");
  };
  SetPriceWindowServices(std::move(services));
  TAnalyzeAndPriceForm form;
  EXPECT_THROW(form.Execute(Job()), Exception);
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(Job().FSeenTotal, 250.0);
  EXPECT_EQ(Plans().GetStoredPlan().GetSFRsCount(), 1);
  EXPECT_EQ(Plans().GetStoredPlan().GetSFR(0)->GetMachineText(), "71");
}

TEST_F(PriceWindow, ChangedQuantityPreselectsTheFirstRow) {
  SetTwoPlans();
  Job().SelectMfgPlan(1);
  TAnalyzeAndPriceForm form;
  RunWindow(form, [&] {
    EXPECT_EQ(form.PriceOptionsLV->currentItem(), form.PriceOptionsLV->topLevelItem(1));
    NextPlans = [this] { SetTwoPlans(); };  // the recalculation brings new plans
    form.PartQuantityEdit->setFocus();
    form.PartQuantityEdit->selectAll();
    QTest::keyClicks(form.PartQuantityEdit, "3");
    form.DelayTimerTimer();
    EXPECT_EQ(form.PriceOptionsLV->currentItem(), form.PriceOptionsLV->topLevelItem(0));
  });
}

TEST_F(PriceWindow, RunForTheParentProgramSaysWhatTheCustomerSawThere) {
  SetPricedPlans(1);  // $100.00
  Job().SetCustomerInfo(ciCountry, kDefaultCountry);
  Job().FSeenTotal = 1150.0;
  Job().FSeenDeliveryDays = 8;
  Works().SetModified(false);
  PzovoWindowHandle = 0x1234;
  TAnalyzeAndPriceForm form;
  RunWindow(form, [&] {
    EXPECT_EQ(form.APWarningLabel->text().toStdString(),
              "Price which user saw ($1150.00) differs from price computed locally.\nUser saw: $1150.00, 8 days");
  });
  PzovoWindowHandle = 0;
  // Shown for the parent program, the design counts as changed; the parent's figures stay.
  EXPECT_TRUE(Works().IsModified());
  EXPECT_EQ(Job().FSeenTotal, 1150.0);
}

TEST_F(PriceWindow, OkRightAfterTypingTakesThePlansOfTheNewQuantity) {
  SetTwoPlans();
  Job().SelectMfgPlan(1);
  TAnalyzeAndPriceForm form;
  RunWindow(form, [&] {
    form.PartQuantityEdit->setFocus();
    form.PartQuantityEdit->selectAll();
    QTest::keyClicks(form.PartQuantityEdit, "12");
    // The new quantity freed the plans: the rows wait for the recalculation.
    EXPECT_FALSE(form.PriceOptionsLV->isEnabled());
    EXPECT_EQ(form.PlanOfRow(0), nullptr);
    NextPlans = [this] { SetTwoPlans(); };
    form.OkBtn->click();
  });
  EXPECT_EQ(Runs, 2);
  EXPECT_EQ(Job().GetQuantity(), 12);
  EXPECT_EQ(Job().GetSelectedMfgPlanIndex(), 0);
  EXPECT_EQ(Job().FSeenTotal, 100.0);
}

TEST_F(PriceWindow, SeveralPiecesAreSets) {
  auto* top = dynamic_cast<CMachineDrawingContainer*>(Design().GetContainer(0));
  ASSERT_NE(top, nullptr);
  top->AddRectangle(true, false, T2DPoint{0, 0}, T2DPoint{10, 10})->SetLineMachineTool(mtLaserCutter);
  SetPricedPlans(1);
  struct Case {
    int Pieces;
    std::int32_t Quantity;
    const char* Text;
  } cases[] = {{1, 1, "Fabricated parts"}, {2, 1, "Set of 2 fabricated parts"}, {2, 5, "Sets of 2 fabricated parts"}};
  for (const Case& c : cases) {
    if (c.Pieces == 2 && Part().GetPiecesCount() < 2)
      top->AddRectangle(true, false, T2DPoint{20, 0}, T2DPoint{30, 10})->SetLineMachineTool(mtLaserCutter);
    ASSERT_EQ(Part().GetPiecesCount(), c.Pieces);
    Job().SetQuantity(c.Quantity);
    TAnalyzeAndPriceForm form;
    RunWindow(form, [&] { EXPECT_EQ(form.ManufacturingLabel->text().toStdString(), c.Text); });
  }
}

TEST_F(PriceWindow, NoPlanOpensAllMachinesAreIncompatibleInstead) {
  SetBestPlans({});
  TAnalyzeAndPriceForm form;
  bool shown = false;
  QTimer::singleShot(0, &form, [&] {
    shown = form.isVisible();
    form.reject();
  });
  EXPECT_FALSE(form.Execute(Job()));
  EXPECT_FALSE(shown);
  EXPECT_EQ(MachinesWindows, std::vector<int>{1});
  EXPECT_FALSE(form.PriceOptionsPanel->isVisibleTo(&form));
  EXPECT_TRUE(form.LabelDesignIsIncompWithAllMachinesClickHere->isVisibleTo(&form));
}

TEST_F(PriceWindow, ShownErrorOfTheValidationKeepsTheWindowClosed) {
  SetPricedPlans(1);
  CExpertErrorsManager errors;
  errors.AddError("The design has open contours")->FShown = true;
  Job().FLastErrors = &errors;
  TAnalyzeAndPriceForm form;
  EXPECT_FALSE(RunWindow(form, [] {}));
  EXPECT_FALSE(Acted);
  Job().FLastErrors = nullptr;
}

TEST_F(PriceWindow, WarningsUnderTheList) {
  struct Case {
    const char* Country;
    std::uint8_t OrderType;
    const char* MachineIDs;
    const char* Warning;
  } cases[] = {
      {"U.S.A.", otStandard, "", ""},
      // The job's own text is compared: an empty country is not "U.S.A." here.
      {"", otStandard, "", "Intl customers may be charged duty and other import fees by relevant agencies."},
      {"U.S.A.", otPrototype, "51",
       "Warning: Not all machines are considered due to override in Job | Settings | Order Options."},
  };
  for (const Case& c : cases) {
    SetPricedPlans(1);
    Job().SetCustomerInfo(ciCountry, c.Country);
    Job().GetJobSettingsInfo().OrderType = c.OrderType;
    Job().GetJobSettingsInfo().MachineIDs = c.MachineIDs;
    TAnalyzeAndPriceForm form;
    RunWindow(form, [&] {
      EXPECT_EQ(form.APWarningLabel->isVisible(), *c.Warning != '\0') << c.Warning;
      EXPECT_EQ(form.APWarningLabel->text().toStdString(), c.Warning);
    });
  }
}

}  // namespace
