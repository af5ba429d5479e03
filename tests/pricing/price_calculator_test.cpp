// The price-calculator template: the calculation modes, the run time shared by the fabricator
// machines of one process, and the preparation and machining steps with their job setups, part
// time, handling, fabricator adjustment, learning curve and rejection allowance.
#include "pricing/support/constant_overrides.h"
#include "pricing/price_calculator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/fatal_check.h"
#include "drawing/collection.h"
#include "drawing/drawing_classes.h"
#include "drawing/straight.h"
#include "foundation/app_info.h"
#include "foundation/crypt_ini.h"
#include "foundation/data_table.h"
#include "foundation/material_tables.h"
#include "foundation/number_text.h"
#include "foundation/price_file_fixture.h"
#include "foundation/units.h"
#include "machines/support/plain_shop.h"
#include "pricing/info_collection.h"
#include "pricing/named_constants.h"
#include "pricing/pickup_time.h"
#include "pricing/support/pricing_job.h"

namespace {

// A machine kind's calculator: a given run time, elementary parts and pickups, and counts.
class TestCalculator : public CPriceCalculator {
public:
  using CPriceCalculator::CPriceCalculator;
  // The call is counted before the throw, so failed computations count too. The value of property
  // 19 is dropped: the read matters for its side effect, since a run time that touches fabricator
  // data may not be shared between fabricator machines.
  double CalcPartRunTime(TRunTimeExtra& extra) override {
    ++RunTimeCalls;
    if (FailRunTime) throw std::runtime_error("run time failed");
    if (ReadsFabricatorData) BoundProperties().GetFloatProperty(19, false);
    extra = Extra;
    return RunTime;
  }
  // Appends the test's parts to the container the base class hands out instead of replacing it, so
  // the base's own set-up of that container stays in force.
  TElementaryPartsContainer& GetElementaryParts() override {
    TElementaryPartsContainer& parts = CPriceCalculator::GetElementaryParts();
    for (const TElementaryPart& part : Parts) parts.Add(part);
    return parts;
  }
  std::int32_t GetRunPrecisePickups() override { return Precise; }
  std::int32_t GetRunImprecisePickups() override { return Imprecise; }
  // A kind that explains its run time: its own grid, a row and the total.
  bool HasRunTimeBreakdown() override { return ExplainsRunTime; }
  // The base class yields the hours, whether or not anybody wants an explanation. Rows are written
  // only for a non-null collection, and they go into a grid begun here, so that the account does
  // not depend on which grid the caller had open.
  double CalcRunTimeInto(CInfoCollection* collection) override {
    const double hours = CPriceCalculator::CalcRunTimeInto(collection);
    if (collection != nullptr) {
      collection->BeginGrid(4, false, true);
      collection->AddRow("3", "Stroke", "(const) 5 min", FormatDuration(hours), "");
      collection->AddTotalRow("Total", FormatDuration(hours));
    }
    return hours;
  }
  void PreparePart() override { ++PreparedParts; }
  // The count lets tests see that the end is reached once per calculation, also after an
  // exception. The base call must stay: it undoes what the beginning of the calculation bound.
  void EndCalculation() override {
    ++EndCalculations;
    CPriceCalculator::EndCalculation();
  }
  using CPriceCalculator::AddRejectionTime;

  double RunTime = 0.25;
  // The second element is the one that arrives as the record's ToolChangeTime, here 0.05.
  TRunTimeExtra Extra{0.25, 0.05, 0.0};
  bool FailRunTime = false;
  bool ReadsFabricatorData = false;
  std::vector<TElementaryPart> Parts;
  std::int32_t Precise = 1;
  std::int32_t Imprecise = 1;
  bool ExplainsRunTime = false;
  int RunTimeCalls = 0;
  int PreparedParts = 0;
  int EndCalculations = 0;
};

// Rates $60 (preparation) and $100 (machine); 30 min preparation setup, 0.5 min per point, 30
// min job setup, 6 min per view of a part, 8 hours a day, no adjustment, no learning curve.
std::map<int, double> FabricatorMachine() {
  // Keys are property numbers. Numbers 4 and 24 to 27 are left out on purpose of the default:
  // without 27 there is no inspection step and without 4 the profit is zero, so tests of those
  // steps add the properties themselves.
  return {{13, 60}, {14, 30}, {15, 0.5}, {16, 28}, {17, 30}, {18, 6}, {19, 100}, {21, 8},
          {44, 1}, {51, 0}, {52, 0}, {53, 0}, {54, 0}};
}

// Sets up one machine, one process, one fabricator machine and one price record, joined so that a
// test can change a property or the quantity and price again. Member order matters: the record
// points at fabricatorMachine and the calculator refers to the machine, so each is declared after
// what it uses and destroyed before it.
class PriceCalculatorTest : public MachinesTest {
protected:
  ConstantOverrides constants;  // first made, last gone

  PriceCalculatorTest() {
    RegisterDrawingClasses();
    // The pricing job is global. The former one is remembered and put back in the destructor, or
    // later tests would reach a destroyed job.
    previousJob_ = SetPricingJob(&job);
    machine = NewMachine<PlainRunMachine>(owner, 8, mtLaserCutter);
    owner.Quantity = 10;
    process.MT = machine.get();
    process.Name = "Laser Cut";
    machine->SetMfgProcess(&process);
    Bind(record);
    // The machine's lines in two views: two part setups per part.
    for (int view : {0, 4}) {
      // The two lines also count as two primitives, which the test of the extra job time relies
      // on.
      CStraight* line = job.Drawing.GetContainer(view)->AddStraight(0.0, 0.0, 10.0, 0.0);
      line->SetLineMachineTool(mtLaserCutter);
    }
  }
  ~PriceCalculatorTest() override {
    SetPricingJob(previousJob_);
  }
  // Points the machine at another record without making a new calculator; the cache tests switch
  // between fabricator machines this way.
  void Bind(PricingRecord& bound) { machine->SetSFR(&bound); }
  TestCalculator& Calculator() {
    // Made on first use and then kept, so counters and hooks carry over from one Price call to the
    // next. A test that needs fresh counters resets the pointer and the next call builds a new
    // calculator.
    if (calculator == nullptr) calculator = std::make_unique<TestCalculator>(*machine);
    return *calculator;
  }
  // Returns the summed cost only; the single steps are left in the record that is bound at the
  // time, where tests read them by component id.
  TMfgCost Price(std::uint8_t mode) {
    TMfgCost cost;
    Calculator().GetMfgCost(mode, cost);
    return cost;
  }

  PlainPricingJob job;
  std::unique_ptr<PlainRunMachine> machine;
  TManufacturingProcess process;
  NotifyingRecord fabricatorMachine{42, FabricatorMachine(), owner.Fabricators};
  PricingRecord record{&fabricatorMachine, nullptr};
  std::unique_ptr<TestCalculator> calculator;

private:
  IPricingJob* previousJob_ = nullptr;
};

// Compares whole cells, so a caption that carries an extra mark such as a trailing asterisk does
// not match its plain text.
bool HasCell(const std::vector<AnsiString>& row, const AnsiString& text) {
  return std::find(row.begin(), row.end(), text) != row.end();
}

// Times are held in hours, so minutes from the fabricator's properties are multiplied by kMinute
// before they are compared.
const double kHour = 1.0;
const double kMinute = kHour / 60.0;

}  // namespace

// ---------------------------------------------------------------- modes

TEST_F(PriceCalculatorTest, AFullCalculationFilesPreparationAndMachining) {
  const TMfgCost cost = Price(cmFull);
  // Preparation: 30 min setup + 4 points x 0.5 min at $60; machining: 30 min job setup and 15
  // min run time per part at $100 (no elementary parts: nothing to set up or handle).
  const TMfgCost preparation = record.Prices.GetComponentCost(kPreparationComponentId);
  EXPECT_NEAR(preparation.GetJobTime(), 32 * kMinute, 1e-12);
  EXPECT_DOUBLE_EQ(preparation.GetRate(), 60.0);
  const TMfgCost machining = record.Prices.GetComponentCost(kMachiningComponentId);
  EXPECT_NEAR(machining.GetJobTime(), 30 * kMinute, 1e-12);
  EXPECT_NEAR(machining.GetTimePerPart(), 15 * kMinute, 1e-12);
  // The total is the sum of just these two steps: the default properties bring no inspection and
  // no profit, and the record is not a rush one.
  EXPECT_NEAR(cost.GetTotal(), preparation.GetTotal() + machining.GetTotal(), 1e-9);
  EXPECT_EQ(cost.GetQuantity(), 10);
  // The job notes the machine type it was asked to count points for, which shows that the four
  // points belong to this machine.
  EXPECT_EQ(job.PointsAsked, mtLaserCutter);

  EXPECT_EQ(record.Prices.GetComponent(kPreparationComponentId)->Caption, "Drawing, Programming, Planning - 32 min");
  EXPECT_EQ(record.Prices.GetComponent(kMachiningComponentId)->Caption,
            "Machine time (including job setup and each part setup) - " + FormatDuration(machining.GetTotalTime()));
  EXPECT_NEAR(record.PreparationTime, 32 * kMinute, 1e-12);
  EXPECT_NEAR(record.JobSetupTime, 0.5, 1e-12);
  // Half an hour of job setup at the machine rate of $100.
  EXPECT_NEAR(record.JobSetupCost, 50.0, 1e-9);
  EXPECT_DOUBLE_EQ(record.MachiningCost, machining.GetTotal());
  EXPECT_DOUBLE_EQ(record.ToolChangeTime, 0.05);

  // Preparation hours count a tenth as days of the availability group; machining hours over
  // the fabricator's working day.
  const auto preparationDays = record.TimesOf(kPreparationComponentId);
  ASSERT_EQ(preparationDays.size(), 1u);
  // 32 minutes are 0.533 hours and so 0.0533 days; the fabricator's 8 hours a day play no part
  // here.
  EXPECT_NEAR(preparationDays[0].Days, 32 * kMinute * 0.1, 1e-12);
  EXPECT_EQ(preparationDays[0].Letter, "A");
  EXPECT_EQ(preparationDays[0].Caption, "Laser Cut Drawing, Programming, Planning ");
  EXPECT_EQ(preparationDays[0].MachineText, "42");
  EXPECT_EQ(preparationDays[0].FabID, 7);
  const auto machiningDays = record.TimesOf(kMachiningComponentId);
  ASSERT_EQ(machiningDays.size(), 1u);
  // With ten parts the step takes 0.5 + 10 x 0.25 = 3 hours, which over 8 hours a day gives 0.375
  // days.
  EXPECT_NEAR(machiningDays[0].Days, machining.GetTotalTime() / 8.0, 1e-12);
  EXPECT_EQ(machiningDays[0].Caption, "Laser Cut Machining ");
  EXPECT_EQ(Calculator().EndCalculations, 1);
  EXPECT_FALSE(fabricatorMachine.AccessFlag);
}

// Stale components are put in first, so that the zero counts further down prove a clearing and not
// merely that nothing was filed.
TEST_F(PriceCalculatorTest, QuantityZeroClearsTheRecordAndRunsNoPass) {
  record.Prices.SetComponent(11, TMfgCost(4));
  record.Times.AddComponent(TTimeComponent{});
  owner.Quantity = 0;
  int runs = 0;
  // The hook fires once per pass, which makes the number of passes visible from outside.
  Calculator().OnBeforeRun = [&runs](CPriceCalculator&) { ++runs; };
  const TMfgCost cost = Price(cmFull);
  EXPECT_EQ(runs, 0);
  EXPECT_EQ(record.Prices.GetCount(), 0);
  EXPECT_EQ(record.Times.GetCount(), 0);
  EXPECT_EQ(cost.GetQuantity(), 0);
  EXPECT_EQ(cost.GetTotal(), 0.0);

  // The preliminary mode runs its pass once without a quantity and twice with one, and files
  // nothing.
  Price(cmPreliminary);
  EXPECT_EQ(runs, 1);
  owner.Quantity = 3;
  Price(cmPreliminary);
  // One pass from the call without a quantity plus two from this one.
  EXPECT_EQ(runs, 3);
  EXPECT_EQ(record.Prices.GetCount(), 0);
}

// The first full calculation files the steps for 10 parts. The second mode has to work from those
// filed steps, so the run time counter and the property reads are noted in between to show that
// nothing is computed again.
TEST_F(PriceCalculatorTest, RequantifyingKeepsTheStepsAndChangesOnlyTheQuantity) {
  Price(cmFull);
  const TMfgCost preparation = record.Prices.GetComponentCost(kPreparationComponentId);
  const TMfgCost machining = record.Prices.GetComponentCost(kMachiningComponentId);
  const int runTimes = Calculator().RunTimeCalls;
  const int reads = fabricatorMachine.Reads;

  owner.Quantity = 25;
  const TMfgCost cost = Price(cmRequantify);
  EXPECT_EQ(Calculator().RunTimeCalls, runTimes);
  // Only the working day of the time component and the fabricator's profit percentage.
  EXPECT_EQ(fabricatorMachine.Reads - reads, 2);
  const TMfgCost requantified = record.Prices.GetComponentCost(kMachiningComponentId);
  EXPECT_EQ(requantified.GetQuantity(), 25);
  EXPECT_DOUBLE_EQ(requantified.GetJobTime(), machining.GetJobTime());
  EXPECT_DOUBLE_EQ(requantified.GetPartTime(), machining.GetPartTime());
  EXPECT_EQ(record.Prices.GetComponentCost(kPreparationComponentId).GetQuantity(), 25);
  // Preparation is pure job cost, 32 minutes at $60 or $32, so its total is the same for 10 and
  // for 25 parts.
  EXPECT_DOUBLE_EQ(record.Prices.GetComponentCost(kPreparationComponentId).GetTotal(), preparation.GetTotal());
  EXPECT_EQ(cost.GetQuantity(), 25);
  // Job cost $50 and part cost $25 give 50 + 25 x 25 = $675, against $300 for the ten parts priced
  // before.
  EXPECT_NEAR(record.MachiningCost, machining.GetJobCost() + 25 * machining.GetPartCost(), 1e-9);
  // The machining days follow the new quantity; they are not counted twice.
  const auto days = record.TimesOf(kMachiningComponentId);
  ASSERT_EQ(days.size(), 1u);
  // 0.5 + 25 x 0.25 = 6.75 hours, or 0.84375 days. The single entry checked above shows that the
  // 0.375 days of the first calculation were replaced.
  EXPECT_NEAR(days[0].Days, requantified.GetTotalTime() / 8.0, 1e-12);
  EXPECT_EQ(record.TimesOf(kPreparationComponentId).size(), 1u);
}

// PreparePart is the hook being watched: it runs in each pass although no step is filed and no
// machine run time is asked for.
TEST_F(PriceCalculatorTest, WithoutMachineStepsOnlyTheKindsHooksRun) {
  const TMfgCost cost = Price(cmNoMachineSteps);
  EXPECT_EQ(record.Prices.GetCount(), 0);
  EXPECT_EQ(record.Times.GetCount(), 0);
  EXPECT_EQ(cost.GetTotal(), 0.0);
  EXPECT_EQ(Calculator().PreparedParts, 2);  // the preliminary pass and the pass of mode 4
  EXPECT_EQ(Calculator().RunTimeCalls, 0);
}

TEST_F(PriceCalculatorTest, AFailingStepStillEndsTheCalculation) {
  Calculator().FailRunTime = true;
  // Set by hand beforehand, so that finding it false afterwards proves the clean-up ran on the way
  // out of the exception.
  fabricatorMachine.AccessFlag = true;
  EXPECT_THROW(Price(cmFull), std::runtime_error);
  EXPECT_EQ(Calculator().EndCalculations, 1);
  EXPECT_FALSE(fabricatorMachine.AccessFlag);
  // The managers were let go: the next calculation binds them again and succeeds.
  Calculator().FailRunTime = false;
  EXPECT_GT(Price(cmFull).GetTotal(), 0.0);
}

TEST_F(PriceCalculatorTest, WithoutABoundRecordTheCalculationIsFatal) {
  // Only a run-time record of a price run is priced.
  record.RunTime = false;
  // A bound record that is not marked as a run-time record ends in the same check as no record at
  // all, which is why the message names FSFR in both cases.
  EXPECT_NE(FatalText([&] { Price(cmFull); }).find("FSFR != NULL"), std::string::npos);
  machine->SetSFR(nullptr);
  const std::string text = FatalText([&] { Price(cmFull); });
  EXPECT_NE(text.find("FSFR != NULL"), std::string::npos) << text;
  // A machine's price entry asks the same of the record.
  EXPECT_NE(FatalText([&] { machine->CalculatePrice(2); }).find("FSFR != NULL"), std::string::npos);
}

// ---------------------------------------------------------------- the run time's cache

TEST_F(PriceCalculatorTest, AProcessSharesItsRunTimeAcrossFabricatorMachines) {
  // Has the same properties as the first machine, so any difference in time per part could come
  // only from the run time.
  NotifyingRecord secondMachine{43, FabricatorMachine(), owner.Fabricators};
  PricingRecord second{&secondMachine, nullptr};
  Calculator().BeginParamsCache();
  Price(cmFull);
  // The values change between the two pricings. If the second record still shows 0.25 hours and
  // 0.05 tool change time, they came from the cache.
  Calculator().RunTime = 9.0;  // a second computation would show
  Calculator().Extra = {1, 2, 3};
  Bind(second);
  Price(cmFull);
  Calculator().EndParamsCache();
  EXPECT_EQ(Calculator().RunTimeCalls, 1);
  EXPECT_DOUBLE_EQ(second.ToolChangeTime, 0.05);
  EXPECT_DOUBLE_EQ(second.Prices.GetComponentCost(kMachiningComponentId).GetTimePerPart(),
                   record.Prices.GetComponentCost(kMachiningComponentId).GetTimePerPart());
  // Computing a cacheable run time watches property reads through a handler on the shared
  // fabricator list; none may be left behind.
  EXPECT_FALSE(owner.Fabricators.OnPropertyAccess);

  // Without the cache every fabricator machine computes its own.
  Price(cmFull);
  EXPECT_EQ(Calculator().RunTimeCalls, 2);
  // Still the second record, now with the second element of the changed Extra, which shows that
  // closing the cache ended the sharing.
  EXPECT_DOUBLE_EQ(second.ToolChangeTime, 2.0);
}

// A run time that depends on the fabricator's properties would be wrong for the next machine. The
// first such read switches reuse off, so two rounds over two records must give four computations.
TEST_F(PriceCalculatorTest, ARunTimeThatReadsFabricatorDataIsComputedForEachMachine) {
  NotifyingRecord secondMachine{43, FabricatorMachine(), owner.Fabricators};
  PricingRecord second{&secondMachine, nullptr};
  Calculator().ReadsFabricatorData = true;
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    Calculator().BeginParamsCache();
    Bind(record);
    Price(cmFull);
    Bind(second);
    Price(cmFull);
    Calculator().EndParamsCache();
  }
  EXPECT_EQ(Calculator().RunTimeCalls, 4);
  // For the machine's life, even when a later run time reads nothing.
  EXPECT_FALSE(machine->MachineOptions.Calculator.ReuseCachedPrice);
  Calculator().ReadsFabricatorData = false;
  Calculator().BeginParamsCache();
  Price(cmFull);
  Bind(record);
  Price(cmFull);
  Calculator().EndParamsCache();
  // Four computations from the rounds and two more here, although the run time has stopped reading
  // fabricator data.
  EXPECT_EQ(Calculator().RunTimeCalls, 6);
  // The handler and the notify mark are put back after each computation.
  EXPECT_FALSE(owner.Fabricators.OnPropertyAccess);
  EXPECT_TRUE(fabricatorMachine.NotifyFlag);
}

// ---------------------------------------------------------------- the steps

TEST_F(PriceCalculatorTest, WithoutAMachineRateThereIsNoMachiningStep) {
  // A negative rate counts as no rate: the property is present, yet the step is left out instead
  // of being filed at a negative or zero price.
  fabricatorMachine.Properties[19] = -1;
  Price(cmFull);
  EXPECT_EQ(record.Prices.GetComponent(kMachiningComponentId), nullptr);
  EXPECT_TRUE(record.TimesOf(kMachiningComponentId).empty());
  // Looks through the captions as well as the id, so that a machining time filed under another
  // component would be found too.
  for (std::int32_t i = 0; i < record.Times.GetCount(); ++i)
    EXPECT_EQ(record.Times.GetComponentByIndex(i)->Caption.find("Machining"), AnsiString::npos);
  // Preparation has a rate of its own in property 13 and is not affected.
  EXPECT_NE(record.Prices.GetComponent(kPreparationComponentId), nullptr);
}

// The hours of the step are divided by property 21, and a zero there falls back to 8 so that there
// is no division by zero. The step's 3 hours become 0.375 days at 0 or 8 hours, 0.3 at 10 and
// 0.1875 at 16.
TEST_F(PriceCalculatorTest, MachiningDaysUseTheFabricatorsWorkingDay) {
  const struct {
    double HoursPerDay;
    double Divisor;
  } cases[] = {{0, 8}, {8, 8}, {10, 10}, {16, 16}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.HoursPerDay);
    fabricatorMachine.Properties[21] = c.HoursPerDay;
    Price(cmFull);
    const auto days = record.TimesOf(kMachiningComponentId);
    ASSERT_EQ(days.size(), 1u);
    EXPECT_NEAR(days[0].Days, record.Prices.GetComponentCost(kMachiningComponentId).GetTotalTime() / c.Divisor, 1e-12);
  }
}

TEST_F(PriceCalculatorTest, JobSetupsShowAsAParameterOrAsARowOfTheirCount) {
  for (std::int32_t setups : {1, 3}) {
    SCOPED_TRACE(setups);
    // Opens a new breakdown for each round; otherwise the setup row of the first round would be
    // counted again in the second.
    job.OpenInfo();
    Calculator().JobSetupsCount = setups;
    Price(cmFull);
    const auto quantities = job.QuantitiesOf("SETUP: Job");
    ASSERT_EQ(quantities.size(), 1u);
    // A single setup leaves the quantity cell empty, while three setups show their number and take
    // 3 x 0.5 = 1.5 hours.
    EXPECT_EQ(quantities[0], setups == 1 ? "" : "3");
    EXPECT_NEAR(record.JobSetupTime, setups * 0.5, 1e-12);
  }
  // The extra job time and the time per additional primitive join the job time.
  Calculator().JobSetupsCount = 1;
  Calculator().ExtraJobTime = 0.25;
  Calculator().ExtraJobTimePerAddPrim = 0.1;  // two primitives: one additional
  Price(cmFull);
  // 0.85 hours in all. The time per additional primitive is charged from the second primitive on,
  // so two lines add it once.
  EXPECT_NEAR(record.JobSetupTime, 0.5 + 0.25 + 0.1, 1e-12);
}

// A kind that explains its run time shows its account in a node of its own under the machining
// step, beside the step's rows; a kind that does not gets no such node. Where the breakdown is too
// deep for nodes, the account's rows join the step's grid and its total keeps its own caption.
TEST_F(PriceCalculatorTest, TheKindsRunTimeAccountReachesTheBreakdownUnderTheMachiningStep) {
  for (bool explains : {false, true}) {
    SCOPED_TRACE(explains);
    // A new calculator starts its run time count at zero, which the check for exactly two calls at
    // the end of the round needs.
    calculator.reset();
    CInfoCollection& info = job.OpenInfo();
    Calculator().ExplainsRunTime = explains;
    Price(cmFull);
    const TInfoNode* iron = nullptr;
    const TInfoNode* account = nullptr;
    for (std::int32_t i = 0; i < info.NodeCount(); ++i) {
      // Compared by prefix, because the caption of the step's node goes on after this word; the
      // account's caption is compared whole.
      if (info.GetNode(i)->Caption.rfind("Iron", 0) == 0) iron = info.GetNode(i);
      if (info.GetNode(i)->Caption == "Machining") account = info.GetNode(i);
    }
    ASSERT_NE(iron, nullptr);
    ASSERT_EQ(account != nullptr, explains);
    if (account == nullptr) continue;
    EXPECT_EQ(account->ParentId, iron->Id);
    std::vector<AnsiString> inAccount, inIron;
    for (std::int32_t i = 0; i < info.ControlCount(); ++i) {
      const TInfoControl* control = info.GetControl(i);
      const CInfoGrid* grid = control->Grid();
      if (grid == nullptr) continue;
      // Starts at 1 to skip the heading row. GetCell takes the column first, and column 1 holds
      // the caption.
      for (std::int32_t row = 1; row < grid->GetRowCount(); ++row) {
        if (control->NodeId == account->Id) inAccount.push_back(grid->GetCell(1, row));
        if (control->NodeId == iron->Id) inIron.push_back(grid->GetCell(1, row));
      }
    }
    // The test class writes the Stroke and Total rows; a blank one is expected between them.
    // Comparing the whole list also catches rows of the step that strayed into the account.
    EXPECT_EQ(inAccount, (std::vector<AnsiString>{"Stroke", "", "Total"}));
    EXPECT_TRUE(HasCell(inIron, "Run time total")) << "the step's rows go on in the step's grid";
    EXPECT_EQ(Calculator().RunTimeCalls, 2) << "once priced, once explained";
  }

  // Too deep for nodes: the account's total is no total of the machining step.
  job.InfoMode = true;
  job.Info = std::make_unique<CInfoCollection>(kInfoModeLimitedDepth);
  job.Info->SetLevelLimit(0);
  job.Info->AddNode("Machine", false, -1);
  job.Info->BeginGrid(4, true, true);
  calculator.reset();
  Calculator().ExplainsRunTime = true;
  Price(cmFull);
  const auto strokes = job.RowsOf("Stroke");
  ASSERT_EQ(strokes.size(), 1u);
  const auto totals = job.RowsOf("Total");
  const auto irons = job.RowsOf("Iron");
  // Had the account's total been taken for the step's, there would be no row called Total or more
  // than one row called Iron.
  EXPECT_EQ(totals.size(), 1u) << "the account's total keeps its caption";
  EXPECT_EQ(irons.size(), 1u) << "the step's own total row";
}

TEST_F(PriceCalculatorTest, EachAdditionalPieceAddsArrangingTime) {
  const double each = RealConstant("ExtraTimeNeededToArrangeEachAddPartOnSheet") * kMinute;
  // With a constant of zero the comparison below would hold even if the pieces were ignored.
  ASSERT_GT(each, 0.0);
  std::map<std::int32_t, double> jobTimes;
  for (std::int32_t pieces : {1, 3}) {
    job.Pieces = pieces;
    Price(cmFull);
    jobTimes[pieces] = record.Prices.GetComponentCost(kPreparationComponentId).GetJobTime();
  }
  // The first piece is free of arranging time, so three pieces cost two additions more than one
  // piece.
  EXPECT_NEAR(jobTimes[3] - jobTimes[1], 2 * each, 1e-12);

  // Without the preparation switch the step files an empty cost; without the review switch no
  // points are asked for.
  machine->MachineOptions.Calculator.PriceDesignComplexity = false;
  job.Pieces = 1;
  // A value that is no machine type in these tests, so that an unwanted request for points would
  // overwrite it and be noticed.
  job.PointsAsked = -1;
  Price(cmFull);
  EXPECT_EQ(job.PointsAsked, -1);
  // The two minutes for the four points drop out of the 32, and the fixed setup remains.
  EXPECT_NEAR(record.Prices.GetComponentCost(kPreparationComponentId).GetJobTime(), 30 * kMinute, 1e-12);
  // Unlike a missing machine rate, this switch leaves the component readable with a zero total;
  // only its time entry is absent.
  machine->MachineOptions.Calculator.PriceSetupJob = false;
  Price(cmFull);
  EXPECT_EQ(record.Prices.GetComponentCost(kPreparationComponentId).GetTotal(), 0.0);
  EXPECT_TRUE(record.TimesOf(kPreparationComponentId).empty());
}

TEST_F(PriceCalculatorTest, TheFabricatorAdjustmentScalesTheTimePerPart) {
  Price(cmFull);
  const double plain = record.Prices.GetComponentCost(kMachiningComponentId).GetTimePerPart();
  fabricatorMachine.Properties[44] = 1.2;
  Price(cmFull);
  // The 15 minutes become 18. There are no elementary parts here, so the run time is all there is
  // to scale.
  EXPECT_NEAR(record.Prices.GetComponentCost(kMachiningComponentId).GetTimePerPart(), plain * 1.2, 1e-12);
}

TEST_F(PriceCalculatorTest, TheLearningCurveAveragesOverTheQuantity) {
  // Nodes (1, 40), (3, 25), (10, 12), (100, 4), straight between them.
  fabricatorMachine.Properties[51] = 40;
  fabricatorMachine.Properties[52] = 25;
  fabricatorMachine.Properties[53] = 12;
  fabricatorMachine.Properties[54] = 4;
  // Repeats the curve independently of the calculator: each branch is the straight line between
  // two neighbouring nodes, taken at the x where the segment's average is wanted.
  auto curve = [](double x) {
    if (x <= 3) return 40 + (x - 1) * (25 - 40) / 2;
    if (x <= 10) return 25 + (x - 3) * (12 - 25) / 7;
    if (x <= 100) return 12 + (x - 10) * (4 - 12) / 90;
    return 4.0;
  };
  TestCalculator& calculator = Calculator();
  // The percentage is asked for directly and not through Price, so the test opens and closes the
  // calculation itself.
  calculator.BeginCalculation();
  EXPECT_DOUBLE_EQ(calculator.GetLearningCurvePercent(1), 40.0);
  // Each segment counts with its width times the value at its middle, the last one by half, and
  // the sum is spread over the quantity. For 5 parts: 2 x 32.5 + 2 x 23.14 x 0.5 = 88.14, divided
  // by 5 gives about 17.63 percent.
  EXPECT_NEAR(calculator.GetLearningCurvePercent(5), ((3 - 1) * curve(2) + (5 - 3) * curve(4) * 0.5) / 5, 1e-12);
  // At 3 parts the first segment is also the last, so it is the one that is halved: 2 x 32.5 x 0.5
  // / 3, about 10.83 percent.
  EXPECT_NEAR(calculator.GetLearningCurvePercent(3), (3 - 1) * curve(2) * 0.5 / 3, 1e-12);
  calculator.EndCalculation();

  // The added time is that share of the time per part.
  owner.Quantity = 5;
  Price(cmFull);
  const double percent = calculator.GetLearningCurvePercent(5);
  const TMfgCost withCurve = record.Prices.GetComponentCost(kMachiningComponentId);
  // With 17.63 percent added the 15 minutes become about 17.6 minutes per part.
  EXPECT_NEAR(withCurve.GetTimePerPart(), 15 * kMinute * (1 + percent / 100), 1e-12);
}

TEST_F(PriceCalculatorTest, BeyondAHundredPartsTheLearningCurveKeepsItsLastValue) {
  // A curve that rises after its last node would add ever more time if it were extended.
  fabricatorMachine.Properties[51] = 10;
  fabricatorMachine.Properties[52] = 8;
  fabricatorMachine.Properties[53] = 6;
  fabricatorMachine.Properties[54] = 8;
  auto curve = [](double x) {
    if (x <= 3) return 10 + (x - 1) * (8 - 10) / 2;
    if (x <= 10) return 8 + (x - 3) * (6 - 8) / 7;
    // Holding x at 100 keeps the value at 8. Extended, the line would reach 18 at x = 550, the
    // middle of the stretch from 100 to 1000.
    return 6 + (std::min(x, 100.0) - 10) * (8 - 6) / 90;
  };
  TestCalculator& calculator = Calculator();
  calculator.BeginCalculation();
  for (std::int32_t q : {1000, 100000}) {
    SCOPED_TRACE(q);
    // The middles give 9, 7 and 7, so the first hundred parts sum to 18 + 49 + 630 = 697. For 1000
    // parts the rest adds 900 x 8 x 0.5 = 3600, and 4297 / 1000 is 4.297 percent.
    const double sum = 2 * curve(2) + 7 * curve(6.5) + 90 * curve(55) + (q - 100) * 8.0 * 0.5;
    EXPECT_NEAR(calculator.GetLearningCurvePercent(q), sum / q, 1e-9);
    // No average may exceed the curve's value at its last node, however large the quantity.
    EXPECT_LE(calculator.GetLearningCurvePercent(q), 8.0);
  }
  calculator.EndCalculation();
}

// The column is the smallest one not below the quantity, so 4 parts use the column for 10 and 11
// parts the one for 30. In the laser row each percentage equals its column's number, which makes
// the chosen column readable from the result; the nines of the other row would betray a lookup by
// the wrong machine type.
TEST_F(PriceCalculatorTest, TheRejectionShareFollowsTheQuantityColumn) {
  price_test::TempFolder dir;
  TCryptIniFile store{dir.File("zov.dat"), false, price_test::SampleKeys()};
  store.SetText(
      "[RejectionPercentsTable]\n"
      "Structure=RejectionPercentsTableCount;Names;MachineType;Percent1;Percent2;Percent3;Percent10;Percent30;"
      "Percent100;Percent300;Percent1000\n"
      "RejectionPercentsTableCount=2\nMaxIdent=2\nMaxCode=2\n"
      "1=1;Mill;1;9;9;9;9;9;9;9;9\n"
      "2=2;Laser;8;1;2;3;10;30;100;300;1000\n\n");
  store.DiscardChanges();
  TDataTable table(&store, "RejectionPercentsTable");
  table.Open();
  // The table pointer is global and the table is local to this test, so the former pointer is kept
  // and must be put back before the test returns.
  TDataTable* previous = RejectionPercentsTable;
  RejectionPercentsTable = &table;
  const struct {
    std::int32_t Quantity;
    double Percent;
  } cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 10}, {10, 10}, {11, 30}, {100, 100},
               {101, 300}, {300, 300}, {301, 1000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Quantity);
    owner.Quantity = c.Quantity;
    EXPECT_NEAR(Calculator().GetRejectionFraction(), c.Percent / 100, 1e-12);
  }
  // A machine type without a row has no allowance.
  auto waterjet = NewMachine<PlainRunMachine>(owner, 25, mtWaterJet);
  TestCalculator other(*waterjet);
  EXPECT_EQ(other.GetRejectionFraction(), 0.0);
  // The allowance is that share of the time per part.
  owner.Quantity = 4;
  TMfgCost cost(4);
  cost.SetPartTime(2.0);
  Calculator().AddRejectionTime(cost);
  // Four parts fall in the column for 10, so 10 percent of 2.0 hours is added to the part time.
  EXPECT_NEAR(cost.GetPartTime(), 2.2, 1e-12);
  RejectionPercentsTable = previous;
  store.DiscardChanges();
}

TEST_F(PriceCalculatorTest, HandlingRowsPerJobShowTheQuantityAndThePickups) {
  price_test::TempFolder dir;
  TCryptIniFile store{dir.File("zov.dat"), false, price_test::SampleKeys()};
  store.SetText(
      "[MovingPartTimeOnWeightTable]\nStructure=MovingPartTimeOnWeightTableCount;Names;Weight;Time\n"
      "MovingPartTimeOnWeightTableCount=2\nMaxIdent=2\nMaxCode=2\n1=1;Light;1;36\n2=2;Heavy;11;72\n\n"
      "[MovingPartTimeOnSizesTable]\nStructure=MovingPartTimeOnSizesTableCount;Names;Size;Time\n"
      "MovingPartTimeOnSizesTableCount=2\nMaxIdent=2\nMaxCode=2\n1=1;Small;10;18\n2=2;Large;110;36\n\n");
  store.DiscardChanges();
  TDataTable weights(&store, "MovingPartTimeOnWeightTable");
  weights.Open();
  TDataTable sizes(&store, "MovingPartTimeOnSizesTable");
  sizes.Open();
  // The interpolator is shared by the whole application and built from two tables that live in
  // this test. It is destroyed at the end while both still exist.
  CreateAppPickupTimeInterpolator(&weights, &sizes);

  TElementaryPart part;
  part.SizeX = 100;
  part.SizeY = 50;
  part.Weight = 1;
  Calculator().Parts = {part};
  // The part is measured in millimetres, but handling time is looked up by square inches: 5000
  // square millimetres are about 7.75.
  const double area = SqMmToSqInch(100.0 * 50.0);
  const double precise = GetPartHandlingHours(1, area);
  const struct {
    std::int32_t Precise, Imprecise;
    const char* Caption;
    const char* Quantity;
    // An imprecise pickup takes half the time of a precise one, hence the division by 2 in the
    // first case. The hours cover the two pickups of one piece, although the row's quantity speaks
    // of all ten.
    double Hours;
  } cases[] = {
      {0, 2, "Imprecise pickup and move", "10 x 2", 2 * precise / 2},
      {2, 0, "Precise pickup and move", "20", 2 * precise},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Caption);
    job.OpenInfo();
    Calculator().Precise = c.Precise;
    Calculator().Imprecise = c.Imprecise;
    Calculator().BeginCalculation();
    // The pickup counts come through a member function pointer, here the one for the machine's
    // run, so the same routine can serve other steps with other counts.
    const double hours = Calculator().CalcHandlingTime(10, "", true, &CPriceCalculator::GetRunPickups);
    Calculator().EndCalculation();
    EXPECT_NEAR(hours, c.Hours, 1e-12);
    const auto quantities = job.QuantitiesOf(c.Caption);
    ASSERT_EQ(quantities.size(), 1u);
    EXPECT_EQ(quantities[0], c.Quantity);
  }
  // Priced per piece the rows show the pickups of one piece; the part time holds them.
  job.OpenInfo();
  Calculator().Precise = 1;
  Calculator().Imprecise = 1;
  Price(cmFull);
  EXPECT_EQ(job.QuantitiesOf("Precise pickup and move 1 piece"), std::vector<AnsiString>{"1"});
  const double parts = 1;  // one elementary part: one part setup of two views
  // One part setup of two views at 6 minutes each, the 15 minutes run time, then one precise
  // pickup plus an imprecise one at half its time, which is the factor 1.5.
  EXPECT_NEAR(record.Prices.GetComponentCost(kMachiningComponentId).GetTimePerPart(),
              parts * 12 * kMinute + 15 * kMinute + precise * 1.5, 1e-12);
  DestroyAppPickupTimeInterpolator();
  store.DiscardChanges();
}

// ---------------------------------------------------------------- availability, inspection, surcharges

TEST_F(PriceCalculatorTest, AvailabilityIsATimeComponentOfAFullCalculationOnly) {
  for (bool rush : {false, true}) {
    SCOPED_TRACE(rush ? "rush" : "standard");
    record.Rush = rush;
    Price(cmFull);
    const auto days = record.TimesOf(kAvailabilityComponentId);
    ASSERT_EQ(days.size(), 1u);
    EXPECT_EQ(days[0].Caption, rush ? "Laser Cut Rush availability " : "Laser Cut Availability ");
    EXPECT_EQ(days[0].Letter, "A");
    // Availability is filed with zero days for rush and standard records alike; only the caption
    // tells them apart.
    EXPECT_EQ(days[0].Days, 0.0);
  }
  // Re-quantifying and the machine-free mode file no second one.
  owner.Quantity = 12;
  Price(cmRequantify);
  EXPECT_EQ(record.TimesOf(kAvailabilityComponentId).size(), 1u);
  // Cleared first, so that a component found afterwards could come only from the machine-free
  // mode.
  record.Times.Clear();
  Price(cmNoMachineSteps);
  EXPECT_EQ(record.TimesOf(kAvailabilityComponentId).size(), 0u);
}

// The first parts up to the mandatory number are all handled, then a percentage of the rest. With
// 25 parts, 10 mandatory and 20 percent, the remaining 15 give 3 more, shown as each 5th part
// because 100 / 20 is 5, so 13 parts are handled. A batch smaller than the mandatory number is
// handled whole.
TEST_F(PriceCalculatorTest, InspectionHandlesTheMandatoryPartsThenEveryKthPart) {
  PickupTables tables;
  TElementaryPart part;
  part.SizeX = 100;
  part.SizeY = 50;
  part.Weight = 1;
  Calculator().Parts = {part};
  // The time of one imprecise pickup, half of a precise one; each inspected part needs two.
  const double each = HalfHandlingHours(1, SqMmToSqInch(100.0 * 50.0));
  fabricatorMachine.Properties[26] = 12;  // minutes of setup
  fabricatorMachine.Properties[27] = 40;  // dollars an hour
  machine->MachineOptions.Calculator.AddInspectLine = false;
  const struct {
    std::int32_t Quantity;
    double Mandatory, Percent;
    const char* First;  // the caption of the first row, the quantity column of each row
    const char* FirstQuantity;
    const char* Rest;
    const char* RestQuantity;
    std::int32_t Handled;
  } cases[] = {
      {25, 10, 20, "each of first 10 parts", "10 x 2", "each 5th part", "3 x 2", 13},
      {10, 10, 20, "each of first 10 parts", "10 x 2", nullptr, nullptr, 10},
      {4, 10, 20, "each of first 4 parts", "4 x 2", nullptr, nullptr, 4},
      {25, 10, 0, "each of first 10 parts", "10 x 2", nullptr, nullptr, 10},
      // More than every part: each remaining part once, and no "each 0th part".
      {25, 10, 250, "each of first 10 parts", "10 x 2", "each 1th part", "15 x 2", 25},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Quantity);
    constants["MandatoryMachineInspectionPartsQty"] = c.Mandatory;
    constants["RemainingMachineInspectionPartsPickupPercent"] = c.Percent;
    owner.Quantity = c.Quantity;
    job.OpenInfo();
    Price(cmFull);
    const TMfgCost inspection = record.Prices.GetComponentCost(kInspectionComponentId);
    // Inspection counts as job time, because the number of handled parts does not grow evenly with
    // the quantity. For the first case that is 12 minutes plus 26 pickups.
    EXPECT_NEAR(inspection.GetJobTime(), 12 * kMinute + c.Handled * 2 * each, 1e-12);
    EXPECT_DOUBLE_EQ(inspection.GetRate(), 40.0);
    EXPECT_EQ(job.QuantitiesOf(std::string("Imprecise pickup and move ") + c.First),
              std::vector<AnsiString>{c.FirstQuantity});
    const auto rest = job.RowsOf("Imprecise pickup and move each ");
    // The shorter prefix fits the row of the first parts as well as that of the rest, so one row
    // is expected even when nothing remains to be sampled.
    ASSERT_EQ(rest.size(), c.Rest != nullptr ? 2u : 1u);
    if (c.Rest != nullptr) {
      // The row's hint (the piece's weight and area) marks its caption.
      EXPECT_EQ(rest[1][1], std::string("Imprecise pickup and move ") + c.Rest + "*");
      // Cell 0 is the quantity column and cell 1 the caption.
      EXPECT_EQ(rest[1][0], c.RestQuantity);
    }
    EXPECT_EQ(job.RowsOf("Imprecise pickup and move each 0th").size(), 0u);
    EXPECT_EQ(record.Prices.GetComponent(kInspectionComponentId)->Caption,
              "Inspect - " + FormatDuration(inspection.GetTotalTime()));
    EXPECT_DOUBLE_EQ(record.InspectionTime, inspection.GetTotalTime());
  }
}

// On a sheet machine the inspected parts are picked up only if the drawing has a bend. The flat
// case leaves the setup alone as inspection time, which gives round numbers for the hours and
// days.
TEST_F(PriceCalculatorTest, ASheetMachineWithoutBendingHandlesNoInspectedParts) {
  PickupTables tables;
  auto sheet = NewMachine<PlainSheetMachine>(owner, 8, mtLaserCutter);
  sheet->SetMfgProcess(&process);
  sheet->SetSFR(&record);
  sheet->MachineOptions.Calculator.AddInspectLine = false;
  // Hides the fixture's calculator of the same name on purpose of the machine: the calculator has
  // to belong to the sheet machine made here.
  TestCalculator calculator(*sheet);
  TElementaryPart part;
  part.SizeX = 100;
  part.SizeY = 50;
  part.Weight = 1;
  calculator.Parts = {part};
  fabricatorMachine.Properties[26] = 180;  // three hours of setup
  fabricatorMachine.Properties[27] = 40;
  for (bool bent : {false, true}) {
    SCOPED_TRACE(bent ? "bent" : "flat");
    job.Bent = bent;
    job.OpenInfo();
    TMfgCost cost;
    calculator.GetMfgCost(cmFull, cost);
    const TMfgCost inspection = record.Prices.GetComponentCost(kInspectionComponentId);
    const auto totals = job.RowsOf("Total");
    // Preparation, machining and inspection close with a total; the inspection's is the last.
    ASSERT_FALSE(totals.empty());
    // The asterisk marks a row that carries a hint; the total has one only when the pickups were
    // left out.
    EXPECT_EQ(totals.back()[1], bent ? "Total" : "Total*");
    EXPECT_EQ(job.RowsOf("Imprecise pickup and move each").empty(), !bent);
    if (!bent) {
      EXPECT_DOUBLE_EQ(inspection.GetTotalTime(), 3.0);
      const auto days = record.TimesOf(kInspectionComponentId);
      ASSERT_EQ(days.size(), 1u);
      // Inspection days are a tenth of the hours, as for preparation: 3 hours give 0.3 days, where
      // dividing by the working day of 8 hours would give 0.375.
      EXPECT_NEAR(days[0].Days, 0.3, 1e-12);
      EXPECT_EQ(days[0].Letter, "");
    }
  }
}

// The first part is charged in full and every further one at a percentage of it. Four points at 30
// seconds make 2 minutes, a further part at 50 percent takes 1 minute, and ten parts take 2 + 9 =
// 11 minutes.
TEST_F(PriceCalculatorTest, InspectedObjectsChargeTheFirstPartAndAShareOfEachFurtherOne) {
  fabricatorMachine.Properties[24] = 30;  // seconds a point
  fabricatorMachine.Properties[25] = 50;  // percent of the first part for each further part
  // No setup time, so the total consists of the point times alone.
  fabricatorMachine.Properties[26] = 0;
  fabricatorMachine.Properties[27] = 40;
  job.OpenInfo();
  Price(cmFull);
  const TMfgCost inspection = record.Prices.GetComponentCost(kInspectionComponentId);
  const double first = 4 * 30 / 3600.0;  // four programming points
  EXPECT_NEAR(inspection.GetFirstPartTime(), first, 1e-12);
  EXPECT_NEAR(inspection.GetSubsequentPartTime(), first / 2, 1e-12);
  EXPECT_NEAR(inspection.GetTotalTime(), first + 9 * first / 2, 1e-12);
  const auto points = job.RowsOf("Inspect primitives & regions of first part");
  ASSERT_EQ(points.size(), 1u);
  EXPECT_EQ(points[0][0], "4");
  const auto remaining = job.RowsOf("Inspect remaining parts");
  ASSERT_EQ(remaining.size(), 1u);
  // Nine is the quantity without the first part, and 50 is the percentage charged for each of
  // them.
  EXPECT_EQ(remaining[0][0], "9 x 50 (const)");

  // Re-quantified, the inspection keeps its times for the new quantity; the preliminary pass
  // alone inspects nothing.
  owner.Quantity = 20;
  Price(cmRequantify);
  const TMfgCost requantified = record.Prices.GetComponentCost(kInspectionComponentId);
  EXPECT_EQ(requantified.GetQuantity(), 20);
  EXPECT_DOUBLE_EQ(requantified.GetFirstPartTime(), inspection.GetFirstPartTime());
  // For 20 parts the same times give 2 + 19 = 21 minutes.
  EXPECT_NEAR(requantified.GetTotalTime(), first + 19 * first / 2, 1e-12);
  // Removes the filed inspection, so that its absence after the preliminary pass shows that this
  // mode files none.
  record.Prices.Clear();
  Price(cmPreliminary);
  EXPECT_EQ(record.Prices.GetComponent(kInspectionComponentId), nullptr);

  // Without the inspection switch or the fabricator's rate there is no inspection step.
  for (int step = 0; step < 2; ++step) {
    // The first round turns the switch off with the rate still present, the second turns it on
    // again and removes the rate, so each condition is shown to be enough by itself.
    if (step == 0) machine->MachineOptions.Calculator.PriceInspection = false;
    else {
      machine->MachineOptions.Calculator.PriceInspection = true;
      fabricatorMachine.Properties.erase(27);
    }
    Price(cmFull);
    EXPECT_EQ(record.Prices.GetComponent(kInspectionComponentId), nullptr);
  }
}

TEST_F(PriceCalculatorTest, RushAndProfitAreShareOfTheSumFiledSoFar) {
  fabricatorMachine.Properties[4] = 20;
  constants["FabRushJobSurchargePerc"] = 10;
  record.Rush = true;
  // Base 100: the rush 10, the profit 20 % of 110.
  Calculator().OnBeforeSurcharges = [this](CPriceCalculator&) {
    record.Prices.Clear();
    TMfgCost base(owner.Quantity);
    base.SetJobCost(100);
    record.Prices.SetComponent(kMachiningComponentId, base);
  };
  job.OpenInfo();
  TMfgCost cost = Price(cmFull);
  EXPECT_DOUBLE_EQ(record.Prices.GetComponentCost(kRushSurchargeComponentId).GetTotal(), 10.0);
  EXPECT_DOUBLE_EQ(record.Prices.GetComponentCost(kFabProfitComponentId).GetTotal(), 22.0);
  // 100 + 10 + 22: the total is built from the replaced sum, so the surcharges look at what is
  // filed in the record at that moment.
  EXPECT_DOUBLE_EQ(cost.GetTotal(), 132.0);
  EXPECT_EQ(record.Prices.GetComponent(kRushSurchargeComponentId)->Caption,
            "Surcharge for rush job - 10% of " + FormatMoney(100, 2));
  // The base named in the caption already includes the rush surcharge.
  EXPECT_EQ(record.Prices.GetComponent(kFabProfitComponentId)->Caption,
            "Fabricator profit - 20% of " + FormatMoney(110, 2));
  EXPECT_DOUBLE_EQ(record.ProfitPercent, 20.0);
  const auto rush = job.RowsOf("Surcharge for Rush job");
  ASSERT_EQ(rush.size(), 1u);
  EXPECT_EQ(rush[0][0], "10 (const)");
  EXPECT_EQ(job.RowsOf("Fabricator profit").size(), 1u);

  // The preliminary pass (which every mode but the full one runs first) takes both away, and
  // the machine-free mode files none again.
  Calculator().OnBeforeSurcharges = nullptr;
  for (std::uint8_t mode : {cmPreliminary, cmNoMachineSteps}) {
    record.Prices.Clear();
    TMfgCost filed(owner.Quantity);
    // Empty costs are enough here, since only the presence of the two components is checked.
    record.Prices.SetComponent(kRushSurchargeComponentId, filed);
    record.Prices.SetComponent(kFabProfitComponentId, filed);
    Price(mode);
    EXPECT_EQ(record.Prices.GetCount(), 0);
  }
}

TEST_F(PriceCalculatorTest, RequantifyingRecomputesRushAndProfitOnTheNewSum) {
  fabricatorMachine.Properties[4] = 20;
  constants["FabRushJobSurchargePerc"] = 10;
  record.Rush = true;
  Price(cmFull);
  owner.Quantity = 30;
  Price(cmRequantify);
  // For 30 parts the base is 32 + 50 + 30 x 25 = $832, so the rush is $83.20 and the profit 20
  // percent of $915.20, or $183.04. The surcharges filed for 10 parts must not be part of the new
  // base, or they would compound with each new quantity.
  const double base = record.Prices.GetComponentCost(kPreparationComponentId).GetTotal() +
                      record.Prices.GetComponentCost(kMachiningComponentId).GetTotal();
  EXPECT_NEAR(record.Prices.GetComponentCost(kRushSurchargeComponentId).GetTotal(), base * 0.1, 1e-9);
  EXPECT_NEAR(record.Prices.GetComponentCost(kFabProfitComponentId).GetTotal(), RoundTo(base * 1.1 * 0.2, 2), 1e-9);
  EXPECT_EQ(record.Prices.GetComponentCost(kFabProfitComponentId).GetQuantity(), 30);
}

TEST_F(PriceCalculatorTest, SurchargesOfAZeroBaseOrWithoutRushOrProfit) {
  constants["FabRushJobSurchargePerc"] = 10;
  Calculator().BeginCalculation();
  // The surcharge methods are called directly, so the mode that GetMfgCost receives as its
  // argument is set by hand.
  Calculator().Mode = cmFull;
  TMfgCost cost;
  Calculator().CalcRushSurcharge(cost, 0.0);
  // Even on a zero base the cost comes back with the owner's quantity, ready to be added to other
  // costs of that quantity.
  EXPECT_EQ(cost.GetQuantity(), 10);
  EXPECT_EQ(cost.GetJobCost(), 0.0);
  fabricatorMachine.Properties[4] = 20;
  Calculator().CalcFabProfit(cost, 0.0);
  EXPECT_EQ(cost.GetJobCost(), 0.0);
  // The percentage is recorded on the record although the amount is zero.
  EXPECT_DOUBLE_EQ(record.ProfitPercent, 20.0);
  // Profit is rounded to cents; a machine that takes none, or a fabricator without the
  // property, charges none.
  Calculator().CalcFabProfit(cost, 33.337);
  // 20 percent of 33.337 is 6.6674, rounded to 6.67.
  EXPECT_DOUBLE_EQ(cost.GetJobCost(), 6.67);
  machine->MachineOptions.Calculator.AddFabricatorProfit = false;
  Calculator().CalcFabProfit(cost, 100);
  // The same cost object still held 6.67, so this also shows that the method resets it instead of
  // leaving the old amount.
  EXPECT_EQ(cost.GetJobCost(), 0.0);
  machine->MachineOptions.Calculator.AddFabricatorProfit = true;
  fabricatorMachine.Properties.erase(4);
  Calculator().CalcFabProfit(cost, 100);
  EXPECT_EQ(cost.GetJobCost(), 0.0);
  // The recorded percentage goes back to zero too, so no figure of an earlier calculation remains.
  EXPECT_EQ(record.ProfitPercent, 0.0);
  Calculator().EndCalculation();

  // A standard record never gets a rush surcharge.
  Price(cmFull);
  EXPECT_EQ(record.Prices.GetComponent(kRushSurchargeComponentId), nullptr);
  // The profit component is filed even though property 4 has been erased above; its amount is then
  // zero.
  EXPECT_NE(record.Prices.GetComponent(kFabProfitComponentId), nullptr);
}

TEST_F(PriceCalculatorTest, MaterialRejectionAndFabricatorAdjustmentOfAPartCost) {
  fabricatorMachine.Properties[44] = 1.25;
  job.OpenInfo();
  Calculator().BeginCalculation();
  TMfgCost cost(10);
  cost.SetPartCost(8);
  Calculator().AddFabAdjustmentCost(cost);
  // The factor 1.25 applied to $8 gives $10 per part.
  EXPECT_DOUBLE_EQ(cost.GetPartCost(), 10.0);
  const auto rows = job.RowsOf("Added cost per fab adjustment factor");
  ASSERT_EQ(rows.size(), 1u);
  // The row shows the added part only: 25 percent of $8 is $2 per part, or $20 for the ten parts,
  // beside the $8 it is based on.
  EXPECT_EQ(rows[0][0], "10 x 25% (const)");
  EXPECT_TRUE(HasCell(rows[0], FormatMoney(8, 2)));
  EXPECT_TRUE(HasCell(rows[0], FormatMoney(20, 2)));
  // No rejection table: no allowance, shown with or without its base.
  EXPECT_EQ(Calculator().CalcRejectionCost(true, 50), 0.0);
  EXPECT_EQ(Calculator().CalcRejectionCost(false, 50), 0.0);
  const auto rejection = job.RowsOf("Rejection");
  ASSERT_EQ(rejection.size(), 2u);
  EXPECT_TRUE(HasCell(rejection[0], FormatMoney(50, 2)));
  EXPECT_FALSE(HasCell(rejection[1], FormatMoney(50, 2)));
  // A zero allowance is still written out as an amount, so the row does not vanish from the
  // breakdown.
  EXPECT_TRUE(HasCell(rejection[1], FormatMoney(0, 2)));
  Calculator().EndCalculation();
}
