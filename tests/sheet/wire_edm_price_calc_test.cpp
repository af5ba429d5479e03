// The wire EDM's price calculator: the cost of cutting the quantity in stacks of n parts (full
// stacks at the stack's thickness, the remainder at its own), the cheapest stack size within the
// machine's thickest cut and "MaxStackHeight" (checked against a python3 brute force over every
// stack size, with numpy.interp for the rates), ties kept at the smaller stack, a part of no
// thickness cut alone; the component "Cutting cost" by mode; no run time, no handling and no
// preparation; the node of the price breakdown with its rows, hints and interpolation memos; the
// fabricator information's lines for component 261 with the composer's detail switch, and the
// generic line for every other component.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iomanip>
#include <memory>
#include <sstream>
#include <vector>

#include "common/python_output.h"
#include "foundation/assertion.h"
#include "foundation/number_text.h"
#include "foundation/unit_text.h"
#include "machines/costing_texts.h"
#include "pricing/info_collection.h"
#include "pricing/support/pricing_job.h"
#include "sheet/wire_edm_price_calc.h"
#include "support/line_recorder.h"
#include "support/wire_edm_fixture.h"

namespace {

// Speeds 5 and 1 m/min; cost per metre 2 at 1 mm, 8 at 10 mm and 20 at 50 mm; cost to start a
// region 1 at 1 mm and 3 at 50 mm; smallest holes 0.3 and 0.7.
const std::vector<double> kValues{5, 1, 2, 8, 20, 1, 3, 0.3, 0.7};
const std::vector<double> kCostNodes{1, 10, 50}, kCostValues{2, 8, 20};
const std::vector<double> kStartNodes{1, 50}, kStartValues{1, 3};

double Interpolated(const std::vector<double>& xs, const std::vector<double>& ys, double x) {
  if (x <= xs.front()) return ys.front();
  if (x >= xs.back()) return ys.back();
  std::size_t i = 1;
  while (xs[i] < x) ++i;
  return ys[i - 1] + (x - xs[i - 1]) * (ys[i] - ys[i - 1]) / (xs[i] - xs[i - 1]);
}
double Rate(double t) { return Interpolated(kCostNodes, kCostValues, t); }
double Start(double t) { return Interpolated(kStartNodes, kStartValues, t); }

class WirePricingJob : public PlainPricingJob {
public:
  CCollectionDrawingContainer* GetManufacturingDrawing() override { return Design; }
  CCollectionDrawingContainer* Design = nullptr;
};

class WirePriceCalcTest : public WireEDMTest {
protected:
  WirePriceCalcTest() {
    previousJob_ = SetPricingJob(&pricingJob);
    pricingJob.Design = design.get();
    fabMachine = &AddWireMachine(44, {{3, 5}, {17, 30}, {19, 30.8}, {21, 16}, {44, 1}});
    UseWireRows({WireRow(44, 6, 0, 100, kValues)});
    // A 100 x 50 mm plate with two holes of 5 mm radius.
    Rectangle(0, 0, 100, 50, kThroughCut, mtWireEDM);
    Circle(25, 25, 5, kThroughCut, mtWireEDM);
    Circle(75, 25, 5, kThroughCut, mtWireEDM);
    metres = (300.0 + 2 * 2 * M_PI * 5) / 1000.0;
    process.MT = wire.get();
    process.Name = "Wire EDM";
    wire->SetMfgProcess(&process);
    wire->SetSFR(&record);
  }
  ~WirePriceCalcTest() override {
    wire->SetSFR(nullptr);
    SetPricingJob(previousJob_);
  }

  CWireEDMPriceCalc& Calculator() { return *dynamic_cast<CWireEDMPriceCalc*>(wire->GetPriceCalculator()); }
  // The stack height limit in millimetres.
  void LimitStacksTo(double mm) { wireConstants->Defaults["MaxStackHeight"] = mm / 25.4; }
  // The step after the run in a mode, as the template runs it.
  void RunAfterRun(std::uint8_t mode) {
    CWireEDMPriceCalc& calculator = Calculator();
    calculator.BeginCalculation();
    calculator.Mode = mode;
    calculator.AfterRun();
    calculator.EndCalculation();
  }
  TWireEDMStackCost Optimal() {
    CWireEDMPriceCalc& calculator = Calculator();
    calculator.BeginCalculation();
    const TWireEDMStackCost best = calculator.FindOptimalStack();
    calculator.EndCalculation();
    return best;
  }
  // The whole cost of stacks of n by the arithmetic of the table's nodes.
  double ExpectedTotal(int quantity, int n, double t, int holes) const {
    const int full = quantity / n, rest = quantity % n;
    double total = full * (metres * Rate(t * n) + holes * Start(t * n));
    if (rest > 0) total += metres * Rate(t * rest) + holes * Start(t * rest);
    return total;
  }

  WirePricingJob pricingJob;
  PlainRecord* fabMachine = nullptr;
  PricingRecord record{nullptr, nullptr};
  TManufacturingProcess process;
  double metres = 0.0;

private:
  IPricingJob* previousJob_ = nullptr;
};

TEST_F(WirePriceCalcTest, OnePartIsItsCutAtTheRateOfItsThicknessAndAStartPerHole) {
  record.Properties = fabMachine;
  owner.Quantity = 1;
  RunAfterRun(cmFull);
  TPriceComponent* component = record.Prices.GetComponent(kWireEDMCuttingComponentId);
  ASSERT_NE(component, nullptr);
  EXPECT_EQ(component->Caption, "Cutting cost");
  EXPECT_EQ(component->Cost.GetQuantity(), 1);
  EXPECT_NEAR(component->Cost.GetTotal(), metres * Rate(2.0) + 2 * Start(2.0), 1e-12);
  EXPECT_EQ(Calculator().GetOptimalQtyOfPartsInStack(), 1);
  // No machine time and no handling.
  TRunTimeExtra extra{};
  EXPECT_EQ(Calculator().CalcPartRunTime(extra), 0.0);
  const TElementaryPart part;
  for (const TPickupCounts& counts : {Calculator().GetPickups(part), Calculator().GetRunPickups(part)}) {
    EXPECT_EQ(counts.Precise, 0);
    EXPECT_EQ(counts.Imprecise, 0);
    EXPECT_EQ(counts.Stackups, 0);
  }
}

TEST_F(WirePriceCalcTest, SevenPartsInStacksOfThreeAreTwoStacksAndOnePartAtItsOwnThickness) {
  record.Properties = fabMachine;
  owner.Quantity = 7;
  LimitStacksTo(6.0);  // three parts of 2 mm
  const TWireEDMStackCost best = Optimal();
  EXPECT_EQ(best.PerStack, 3);
  EXPECT_EQ(best.FullStacks, 2);
  EXPECT_EQ(best.Remainder, 1);
  EXPECT_NEAR(best.Rate, Rate(6.0), 1e-12);
  EXPECT_NEAR(best.RemainderRate, Rate(2.0), 1e-12);
  EXPECT_NEAR(best.RemainderStart, Start(2.0), 1e-12);
  EXPECT_EQ(best.Cost.GetQuantity(), 7);
  EXPECT_NEAR(best.Cost.GetTotal(), ExpectedTotal(7, 3, 2.0, 2), 1e-12);
  EXPECT_NEAR(best.Cost.GetPartCost() * 7, best.Cost.GetTotal(), 1e-12);
  EXPECT_LT(best.Cost.GetTotal(), ExpectedTotal(7, 2, 2.0, 2));

  // Without the limit the seven go in one stack; the machine's MaxZ limits as the height does.
  LimitStacksTo(50.8);
  EXPECT_EQ(Optimal().PerStack, 7);
  UseWireRows({WireRow(44, 6, 0, 6.0, kValues)});
  wire->SetSFR(&record);
  EXPECT_EQ(Optimal().PerStack, 3);
  // A part thicker than half the limit is always cut alone.
  SetThickness(3.5);
  EXPECT_EQ(Optimal().PerStack, 1);
}

TEST_F(WirePriceCalcTest, EqualTotalsKeepTheSmallerStackAndAPartWithoutThicknessIsCutAlone) {
  record.Properties = fabMachine;
  owner.Quantity = 7;
  // A cost per metre proportional to the thickness and no start cost: every stack costs alike.
  UseWireRows({WireRow(44, 6, 0, 100, {5, 1, 1, 10, 50, 0, 0, 0.3, 0.7})});
  wire->SetSFR(&record);
  EXPECT_EQ(Optimal().PerStack, 1);
  // Cheaper per metre in thicker stacks: the thickest stack the limit allows.
  UseWireRows({WireRow(44, 6, 0, 100, {5, 1, 1, 2, 2, 0, 0, 0.3, 0.7})});
  wire->SetSFR(&record);
  EXPECT_EQ(Optimal().PerStack, 7);
  SetThickness(0.0);
  const TWireEDMStackCost alone = Optimal();
  EXPECT_EQ(alone.PerStack, 1);
  EXPECT_NEAR(alone.Cost.GetTotal(), 7 * metres * 1.0, 1e-12) << "the first node's rate";
}

TEST_F(WirePriceCalcTest, TheBestStackAgreesWithABruteForceOverEveryStackSize) {
  record.Properties = fabMachine;
  struct Case {
    int Quantity;
    double Thickness, LimitMm;
  };
  const Case cases[] = {{1, 2.0, 50.8}, {2, 2.0, 50.8}, {7, 2.0, 6.0},  {7, 2.0, 50.8}, {25, 1.5, 50.8},
                        {40, 0.8, 30.0}, {9, 12.0, 50.8}, {3, 26.0, 50.8}, {100, 0.5, 12.7}, {13, 4.0, 20.0}};
  std::ostringstream input, ours;
  input.precision(17);
  ours.precision(17);
  input << metres << " 2\n";
  for (const Case& c : cases) {
    owner.Quantity = c.Quantity;
    SetThickness(c.Thickness);
    LimitStacksTo(c.LimitMm);
    const TWireEDMStackCost best = Optimal();
    ours << best.PerStack << " " << best.Cost.GetTotal() << "\n";
    input << c.Quantity << " " << c.Thickness << " " << c.LimitMm << "\n";
  }
  const std::string data = dir.File("stacks.txt");
  std::ofstream(data) << input.str();
  // Every stack size up to the limit, its total by numpy's interpolation of the table's nodes;
  // the cheapest, the smaller of equal ones. Then the rates numpy gives at a few thicknesses.
  const std::string script = dir.File("stacks.py");
  std::ofstream(script)
      << "import sys, math, numpy\n"
         "rate = lambda t: float(numpy.interp(t, [1, 10, 50], [2, 8, 20]))\n"
         "start = lambda t: float(numpy.interp(t, [1, 50], [1, 3]))\n"
         "lines = open(sys.argv[1]).read().split('\\n')\n"
         "metres, holes = float(lines[0].split()[0]), int(lines[0].split()[1])\n"
         "for line in lines[1:]:\n"
         "    if not line.strip(): continue\n"
         "    q, t, limit = int(line.split()[0]), float(line.split()[1]), float(line.split()[2])\n"
         "    limit = min(limit, 100.0)\n"
         "    def total(n):\n"
         "        full, rest = divmod(q, n)\n"
         "        s = full * (metres * rate(t * n) + holes * start(t * n))\n"
         "        if rest: s += metres * rate(t * rest) + holes * start(t * rest)\n"
         "        return s\n"
         "    sizes = [n for n in range(1, q + 1) if n == 1 or n * t <= limit + 1e-9]\n"
         "    best = min(sizes, key=lambda n: (round(total(n), 9), n))\n"
         "    print(best, repr(total(best)))\n"
         "for t in [0.5, 1, 2.5, 6, 10, 33, 50, 80]: print('rate', repr(rate(t)), repr(start(t)))\n";
  std::string theirs;
  ASSERT_EQ(RunPythonForOutput(script, data, theirs), 0) << theirs;
  std::istringstream a(ours.str()), b(theirs);
  for (const Case& c : cases) {
    int mine = 0, numpy = 0;
    double myTotal = 0, numpyTotal = 0;
    a >> mine >> myTotal;
    b >> numpy >> numpyTotal;
    EXPECT_EQ(mine, numpy) << c.Quantity << " of " << c.Thickness << " mm up to " << c.LimitMm;
    EXPECT_NEAR(myTotal, numpyTotal, 1e-9) << c.Quantity << " of " << c.Thickness << " mm";
  }
  TWireEDMCostsRow row;
  ASSERT_TRUE(wire->FindCostsRow(44, 91, 6, &row));
  for (double t : {0.5, 1.0, 2.5, 6.0, 10.0, 33.0, 50.0, 80.0}) {
    std::string word;
    double rate = 0, start = 0;
    b >> word >> rate >> start;
    EXPECT_EQ(word, "rate");
    EXPECT_NEAR(wire->InterpolateSet(wire->GetMaterialCostColumns(), row.MaterialCost, t), rate, 1e-12) << t;
    EXPECT_NEAR(wire->InterpolateSet(wire->GetRegionStartCostColumns(), row.RegionStartCost, t), start, 1e-12) << t;
  }
}

TEST_F(WirePriceCalcTest, TheComponentIsDeletedInAPreliminaryRunLeftInTheFourthModeAndComputedOtherwise) {
  record.Properties = fabMachine;
  owner.Quantity = 3;
  RunAfterRun(cmFull);
  ASSERT_NE(record.Prices.GetComponent(kWireEDMCuttingComponentId), nullptr);
  const double full = record.Prices.GetComponent(kWireEDMCuttingComponentId)->Cost.GetTotal();
  RunAfterRun(cmNoMachineSteps);
  ASSERT_NE(record.Prices.GetComponent(kWireEDMCuttingComponentId), nullptr);
  owner.Quantity = 4;
  RunAfterRun(cmRequantify);
  EXPECT_EQ(record.Prices.GetComponent(kWireEDMCuttingComponentId)->Cost.GetQuantity(), 4);
  EXPECT_GT(record.Prices.GetComponent(kWireEDMCuttingComponentId)->Cost.GetTotal(), full);
  RunAfterRun(cmPreliminary);
  EXPECT_EQ(record.Prices.GetComponent(kWireEDMCuttingComponentId), nullptr);

  // A part without holes starts no region.
  FreshDesign();
  pricingJob.Design = design.get();
  Rectangle(0, 0, 100, 50, kThroughCut, mtWireEDM);
  owner.Quantity = 1;
  RunAfterRun(cmFull);
  EXPECT_NEAR(record.Prices.GetComponent(kWireEDMCuttingComponentId)->Cost.GetTotal(), 0.3 * Rate(2.0), 1e-12);
}

// The wire is priced by its cut and its starts alone: at a machine with a preparation rate and
// time the preparation step files an empty cost and writes nothing.
TEST_F(WirePriceCalcTest, TheWireEDMPricesNoPreparation) {
  record.Properties = fabMachine;
  fabMachine->Properties[13] = 14.0;
  fabMachine->Properties[14] = 20.0;
  fabMachine->Properties[15] = 0.5;
  owner.Quantity = 3;
  pricingJob.OpenInfo();
  CWireEDMPriceCalc& calculator = Calculator();
  calculator.BeginCalculation();
  TMfgCost cost(3);
  calculator.CalcPreparation(cost);
  calculator.EndCalculation();
  EXPECT_EQ(cost.GetTotal(), 0.0);
  EXPECT_EQ(cost.GetTotalTime(), 0.0);
  EXPECT_TRUE(pricingJob.ColumnsOf("Drawing, Programming, Planning").empty());
}

TEST_F(WirePriceCalcTest, TheBreakdownNodeShowsTheStacksRowsTheTotalAndHowTheRatesWereInterpolated) {
  record.Properties = fabMachine;
  owner.Quantity = 7;
  LimitStacksTo(6.0);
  CInfoCollection& info = pricingJob.OpenInfo();
  RunAfterRun(cmFull);
  TInfoNode* node = nullptr;
  for (std::int32_t i = 0; i < info.NodeCount(); ++i)
    if (info.GetNode(i)->Caption == "Cutting cost") node = info.GetNode(i);
  ASSERT_NE(node, nullptr);

  const AnsiString full = "2 stacks " + FormatLengthAutoDecimals(6.0, 0) + " thick of 3 parts";
  const AnsiString single = "1 part " + FormatLengthAutoDecimals(2.0, 0) + " thick";
  EXPECT_EQ(full, CWireEDMPriceCalc::DescribeStack(2, 3, 6.0));
  const double total = ExpectedTotal(7, 3, 2.0, 2);
  struct Row {
    AnsiString Quantity, Caption, Unit, Value, Amount, Hint;
  };
  const std::vector<Row> expected = {
      {"4", "Start inner region*", "", FormatMoney(Start(6), 2), FormatMoney(4 * Start(6), 2), full},
      {FormatNumber(2 * metres, 0, -1), "Cutting*", "m", FormatMoney(Rate(6), 2) + "/m",
       FormatMoney(2 * metres * Rate(6), 2), full},
      {"2", "Start inner region*", "", FormatMoney(Start(2), 2), FormatMoney(2 * Start(2), 2), single},
      {FormatNumber(metres, 0, -1), "Cutting*", "m", FormatMoney(Rate(2), 2) + "/m", FormatMoney(metres * Rate(2), 2),
       single},
  };
  std::vector<Row> seen;
  AnsiString totalCell, reservedAmount;
  std::vector<AnsiString> memos, texts;
  for (std::int32_t i = 0; i < info.ControlCount(); ++i) {
    TInfoControl* control = info.GetControl(i);
    if (control->NodeId == node->Id) {
      if (auto* memo = dynamic_cast<CInfoMemo*>(control->Control.get())) memos.push_back(memo->Text);
      if (auto* text = dynamic_cast<CInfoStaticText*>(control->Control.get())) texts.push_back(text->Caption);
    }
    CInfoGrid* grid = control->Grid();
    if (grid == nullptr) continue;
    TInfoGridProp* prop = control->GridProp();
    for (std::int32_t r = 1; r < grid->GetRowCount(); ++r) {
      if (grid->GetCell(1, r) == "Cutting cost total") totalCell = grid->GetCell(4, r);
      if (control->NodeId == node->ParentId && grid->GetCell(1, r).rfind("Cutting cost", 0) == 0)
        reservedAmount = grid->GetCell(prop->ColIndex[igcAmount], r);
      if (control->NodeId != node->Id || grid->GetCell(1, r).empty() || grid->GetCell(1, r) == "Cutting cost total")
        continue;
      seen.push_back({grid->GetCell(0, r), grid->GetCell(1, r), grid->GetCell(2, r), grid->GetCell(3, r),
                      grid->GetCell(4, r), prop->ElemToolTips[std::size_t(r - 1)]});
    }
  }
  ASSERT_EQ(seen.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(seen[i].Quantity, expected[i].Quantity) << i;
    EXPECT_EQ(seen[i].Caption, expected[i].Caption) << i;
    EXPECT_EQ(seen[i].Unit, expected[i].Unit) << i;
    EXPECT_EQ(seen[i].Value, expected[i].Value) << i;
    EXPECT_EQ(seen[i].Amount, expected[i].Amount) << i;
    EXPECT_EQ(seen[i].Hint, expected[i].Hint) << i;
  }
  EXPECT_EQ(totalCell, FormatMoney(total, 2));
  EXPECT_EQ(reservedAmount, FormatMoney(total, 2)) << "the machine's row of the step";

  // The node ends with its total row; how both rates come from the table's nodes is the run
  // time's account, which the machining step asks for within the calculation (before the cutting
  // cost is filed: the stack is chosen for it then).
  EXPECT_TRUE(memos.empty());
  EXPECT_TRUE(texts.empty());
  Calculator().BeginCalculation();
  EXPECT_EQ(Calculator().CalcRunTimeInto(&info), 0.0);
  Calculator().EndCalculation();
  for (std::int32_t i = 0; i < info.ControlCount(); ++i) {
    TInfoControl* control = info.GetControl(i);
    if (auto* memo = dynamic_cast<CInfoMemo*>(control->Control.get())) memos.push_back(memo->Text);
    if (auto* text = dynamic_cast<CInfoStaticText*>(control->Control.get())) texts.push_back(text->Caption);
  }

  const AnsiString stack = "1 stack " + FormatLengthAutoDecimals(6.0, 0) + " thick of 3 parts";
  EXPECT_EQ(texts, (std::vector<AnsiString>{"Cutting rate calculation for Tool steel D2:",
                                            "Cost to start inner region calculation for Tool steel D2:"}));
  ASSERT_EQ(memos.size(), 2u);
  auto node_ = [](double t) { return FormatLengthAutoDecimals(t, 0) + " thickness = "; };
  EXPECT_EQ(memos[0], "Interpolation nodes from table:\r\n" + node_(1) + "$2.00/m\r\n" + node_(10) + "$8.00/m\r\n" +
                          node_(50) + "$20.00/m\r\n\r\nInterpolated cutting rate for cutting " + stack + " = " +
                          FormatMoney(Rate(6), 2) + "/m\r\n");
  EXPECT_EQ(memos[1], "Interpolation nodes from table:\r\n" + node_(1) + "$1.00\r\n" + node_(50) +
                          "$3.00\r\n\r\nInterpolated cost of start inner region in " + stack + " = " +
                          FormatMoney(Start(6), 2) + "\r\n");
}

TEST_F(WirePriceCalcTest, TheFabricatorInformationListsTheCuttingOfComponent261WithTheDetailSwitchOn) {
  record.Properties = fabMachine;
  owner.Quantity = 7;
  LimitStacksTo(6.0);
  RunAfterRun(cmFull);
  // Outside the composition of the fabricator information there is nothing to write into.
  EXPECT_THROW(wire->WriteFabInfoComponent(kWireEDMCuttingComponentId), EAssertionFailed);

  LineRecorder composer;
  for (std::int32_t other : {3, 5, 6, 8}) EXPECT_FALSE(wire->WriteFabInfoComponent(other)) << other;
  EXPECT_TRUE(composer.Lines.empty()) << "the generic lines are the composer's";
  EXPECT_TRUE(wire->WriteFabInfoComponent(kWireEDMCuttingComponentId));
  EXPECT_FALSE(composer.Details);
  EXPECT_EQ(composer.Switches, 2);
  const AnsiString full = CWireEDMPriceCalc::DescribeStack(2, 3, 6.0);
  const AnsiString single = CWireEDMPriceCalc::DescribeStack(1, 1, 2.0);
  const std::vector<std::pair<AnsiString, double>> expected = {
      {"Start 4 inner region(s) x " + FormatMoney(Start(6), 2) + " each (" + full + ")", 4 * Start(6)},
      {"Cutting " + FormatNumber(2 * metres, 0, -1) + " m @ " + FormatMoney(Rate(6), 2) + "/m (" + full + ")",
       2 * metres * Rate(6)},
      {"Start 2 inner region(s) x " + FormatMoney(Start(2), 2) + " each (" + single + ")", 2 * Start(2)},
      {"Cutting " + FormatNumber(metres, 0, -1) + " m @ " + FormatMoney(Rate(2), 2) + "/m (" + single + ")",
       metres * Rate(2)},
  };
  ASSERT_EQ(composer.Lines.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(composer.Lines[i].Text, expected[i].first) << i;
    EXPECT_NEAR(composer.Lines[i].Amount, expected[i].second, 1e-12) << i;
    EXPECT_TRUE(composer.Lines[i].Details) << i;
    EXPECT_EQ(composer.Formats[i], "       %10s   %s");
  }

  // A part without holes: no start lines.
  FreshDesign();
  pricingJob.Design = design.get();
  Rectangle(0, 0, 100, 50, kThroughCut, mtWireEDM);
  owner.Quantity = 1;
  composer.Lines.clear();
  EXPECT_TRUE(wire->WriteFabInfoComponent(kWireEDMCuttingComponentId));
  ASSERT_EQ(composer.Lines.size(), 1u);
  EXPECT_EQ(composer.Lines[0].Text.rfind("Cutting 0.3 m @ ", 0), 0u) << composer.Lines[0].Text;

  // A material the machine has no row for: the calculator fails, the switch is off again.
  material.GroupCode = 4;
  material.Code = 4;
  EXPECT_THROW(wire->WriteFabInfoComponent(kWireEDMCuttingComponentId), EAssertionFailed);
  EXPECT_FALSE(composer.Details);
}

}  // namespace
