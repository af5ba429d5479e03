// Material pricing of the machines that start from stock (the uncut blank, sawing, the
// fabricator's share of the region price, the tolerance discount, recycling, the part as one
// piece, shared cuts of tiled parts) and of the tools made for the order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <unistd.h>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/python_output.h"
#include "drawing/collection.h"
#include "drawing/drawing_classes.h"
#include "drawing/circular.h"
#include "drawing/group.h"
#include "geometry/polygon.h"
#include "drawing/machine_drawing_container.h"
#include "foundation/app_info.h"
#include "foundation/material_tables.h"
#include "foundation/number_text.h"
#include "foundation/units.h"
#include "machines/material_records.h"
#include "machines/material_sources.h"
#include "machines/materials_list.h"
#include "machines/tool_machine.h"
#include "pricing/support/constant_overrides.h"
#include "pricing/fabrication_price_calculator.h"
#include "pricing/named_constants.h"
#include "pricing/support/pricing_job.h"
#include "pricing/tool_price_calculator.h"

namespace {

// A sheet kind that cuts its blanks from the stock's thickness.
class SheetKind : public PlainSheetMachine {
public:
  using PlainSheetMachine::PlainSheetMachine;
  // With the fixture's stock this is 5 mm, so a 60 x 40 outline gives a blank of 60 x 40 x 5 =
  // 12000 cubic mm.
  double GetBlankThickness() override { return ShapedMaterial()->Thickness; }
  // Remembers the uncut blanks it is asked about.
  CMaterialShape AdjustBlank(const CMaterialShape& blank) override {
    // The blank goes back unchanged, so recording it does not alter the price. The list grows with
    // each call, and a test that counts blanks has to clear it first.
    Blanks.push_back(blank);
    return blank;
  }
  std::vector<CMaterialShape> Blanks;
};

// A fabricator whose country and recycling flags a test can change between calculations. It starts
// in country 2 and takes metal but not plastic.
class RecyclingFabricator : public IMaterialFabricator {
public:
  std::int32_t GetCountryID() override { return Country; }
  // Reports no house price and leaves the output argument untouched, so the expected prices in
  // these tests rest on the stock's or the material's own figures.
  bool FindHouseMaterialPrice(std::int32_t, double&) override { return false; }
  bool RecyclesMetalScrap() override { return Metal; }
  bool RecyclesPlasticScrap() override { return Plastic; }
  std::int32_t Country = 2;
  bool Metal = true;
  bool Plastic = false;
};

class Fabricators : public IMaterialFabricators {
public:
  // Id 7 is the one known fabricator, and any other id gives null. PricePerCubicInch() asks for
  // the same id, so expected and computed prices concern the same fabricator.
  IMaterialFabricator* FabricatorByID(std::int32_t id) override { return id == 7 ? &Fabricator : nullptr; }
  RecyclingFabricator Fabricator;
};

// Maps a country code to its price region. An unknown code returns false and leaves the region
// argument as the caller set it.
class Countries : public ICountryRegions {
public:
  bool FindCountryRegion(std::int32_t code, std::int32_t& region) override {
    auto it = Regions.find(code);
    if (it == Regions.end()) return false;
    region = it->second;
    return true;
  }
  // Country 2 is in region 1, where the fixture starts. Country 9 is in region 7, used for the
  // adjusted price caption.
  std::map<std::int32_t, std::int32_t> Regions{{2, 1}, {9, 7}};
};

// The job with the part's facts and tolerance discount.
class MaterialJob : public PlainPricingJob {
public:
  // A percentage, not a fraction: 10 multiplies the fabricator's price by 0.9.
  double GetToleranceCostDiscount() override { return ToleranceDiscount; }
  // Hands out a copy of Facts whatever the drawing holds, so a test can give the part a weight
  // that differs from the one its outline would yield.
  void GetPartProperties(CCollectionDrawingContainer*, TPartProperties& properties) override { properties = Facts; }
  // Null by default, in which case the machine being priced describes the part itself. When it
  // names another machine, the pieces come from that machine's calculator.
  CMachineTool* GetMainFabricationMachine() override { return Main; }
  double ToleranceDiscount = 0;
  TPartProperties Facts;
  CMachineTool* Main = nullptr;
};

// The scrap a cutting kind recycles.
class ScrapCalculator : public CFabricationPriceCalculator {
public:
  using CFabricationPriceCalculator::CFabricationPriceCalculator;
  // In cubic millimetres. The default is one cubic inch, so the scrap weighs exactly the density
  // figure, 0.098 lb for the fixture's material.
  double GetRecycleVolume() override { return Scrap; }
  double Scrap = CubicInchToCubicMm(1.0);
};

// A tool kind with its pieces.
class PiecesToolCalculator : public CToolFabricationPriceCalculator {
public:
  using CToolFabricationPriceCalculator::CToolFabricationPriceCalculator;
  // Calls CPriceCalculator's version directly, bypassing the direct base class, and then appends
  // the test's pieces. Weights, volumes and areas in the tool tests are therefore sums over Parts
  // alone.
  TElementaryPartsContainer& GetElementaryParts() override {
    TElementaryPartsContainer& parts = CPriceCalculator::GetElementaryParts();
    for (const TElementaryPart& part : Parts) parts.Add(part);
    return parts;
  }
  std::vector<TElementaryPart> Parts;
};

// Compares whole cells, so a money text has to match to the last character and not just appear
// inside a longer cell.
bool HasCell(const std::vector<AnsiString>& row, const AnsiString& text) {
  return std::find(row.begin(), row.end(), text) != row.end();
}

// Aluminium at $4 a kilogram as a 200 x 100 x 5 mm sheet at fabricator 7 (country 2, region 1),
// a 60 x 40 mm part on the sheet machine, ten parts.
class MaterialPricingTest : public MachinesTest {
protected:
  ConstantOverrides constants;  // first made, last gone

  MaterialPricingTest() {
    RegisterDrawingClasses();
    // The pricing job is a global pointer. The old one is kept here and put back in the
    // destructor's body, which runs before the members are destroyed, so the global does not
    // outlive the job it points to.
    previousJob_ = SetPricingJob(&job);
    material.Owner = &list;
    material.Code = 5;
    material.Name = "Aluminum 6061";
    // Pounds per cubic inch. The recycling and weight tests multiply it by cubic inches and
    // convert to kilograms where a price is per kilogram.
    material.Density = 0.098;
    material.Class = 1;
    material.RecyclePricePerKg = 1.5;
    material.BasePricePerKg = 3;
    owner.RawMaterial = &material;
    TShapedMaterial& stock = owner.Shaped;
    stock.Owner = &list;
    stock.FRawMaterial = &material;
    stock.RawMaterialCode = 5;
    stock.ShapeKind = 2;
    stock.Width = 200;
    stock.Length = 100;
    stock.Thickness = 5;
    stock.HasCustomPrice = 1;
    stock.CustomPricePerKg = 4;
    owner.Quantity = 10;
    machine = NewMachine<SheetKind>(owner, 8, mtLaserCutter);
    // The order of this list matters: a machine that stands behind another one in it is charged no
    // material.
    owner.SetPartMachines({machine.get()});
    process.MT = machine.get();
    process.Name = "Laser Cut";
    machine->SetMfgProcess(&process);
    machine->SetSFR(&record);
    // Each test starts with this 60 x 40 outline in the drawing. Tests that need another shape
    // delete region 0 first, because a second outer outline makes the part's pieces invalid.
    Outline(0, 0, 60, 40);
  }
  ~MaterialPricingTest() override {
    SetPricingJob(previousJob_);
  }
  // Draws a rectangle in the first view and assigns its lines to a machine type. The returned
  // group lets a test rotate the outline or delete it again.
  CGroup* Outline(double x0, double y0, double x1, double y1, std::uint8_t type = mtLaserCutter) {
    auto* view = static_cast<CMachineDrawingContainer*>(job.Drawing.GetContainer(0));
    CGroup* group = view->AddRectangle(true, false, T2DPoint{x0, y0}, T2DPoint{x1, y1});
    group->SetLineMachineTool(type);
    return group;
  }
  // Expected costs are built on the stock's own price per cubic inch, so the tests that use it
  // check blank sizes and factors and not the conversion from dollars per kilogram.
  double PricePerCubicInch() { return owner.Shaped.GetPricePerCubicInch(7); }
  // Runs the material step alone. A single step has to stand between BeginCalculation and
  // EndCalculation, while GetMfgCost is called without them.
  TMfgCost MaterialCost(CFabricationPriceCalculator& calculator) {
    calculator.BeginCalculation();
    TMfgCost cost;
    calculator.CalcMaterialCost(cost);
    calculator.EndCalculation();
    return cost;
  }

  MaterialJob job;
  Countries countries;
  Fabricators fabricators;
  // Holds pointers to the two members above, so it is declared after them: it is built later and
  // destroyed earlier than what it points to.
  CMaterialsList list{nullptr, &countries, &fabricators};
  TRawMaterial material;
  std::unique_ptr<SheetKind> machine;
  TManufacturingProcess process;
  // Availability 5 days, 2 for a rush job; the region price; the steps' rates and setups.
  PlainRecord fabricatorMachine{42, {{3, 5}, {45, 2}, {43, 100}, {44, 1}, {13, 60}, {14, 30}, {15, 0.5}, {16, 28},
                                     {17, 30}, {18, 6}, {19, 100}, {21, 8}, {51, 0}, {52, 0}, {53, 0}, {54, 0}}};
  // Refers to fabricatorMachine by address, so a test can change Properties[43], the percentage of
  // the region price, after set-up and the next calculation uses the new value.
  PricingRecord record{&fabricatorMachine, nullptr};

private:
  IPricingJob* previousJob_ = nullptr;
};

}  // namespace

// ---------------------------------------------------------------- the material cost

TEST_F(MaterialPricingTest, TheFabricatorsShareOfTheRegionPriceAndTheToleranceDiscount) {
  // 12000 cubic mm is about 0.732 cubic inches, priced before any surcharge or discount.
  const double uncut = CubicMmToCubicInch(60.0 * 40.0 * 5.0) * PricePerCubicInch();
  ASSERT_GT(uncut, 0.0);
  // Percent is the fabricator's share of the region price, and the row shows its distance from
  // 100: 80 gives -20. The last case tells multiplying from adding: 80 percent less a 10 percent
  // tolerance discount is 0.8 x 0.9 = 0.72, not 0.70.
  const struct {
    double Percent, Tolerance;
    const char* Shown;
    double Factor;
  } cases[] = {
      {100, 0, "0 (const)", 1.0},
      {80, 0, "-20 (const)", 0.8},
      {120, 0, "20 (const)", 1.2},
      // The tolerance discount is taken on the fabricator's price.
      {80, 10, "-20 (const)", 0.8 * 0.9},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Percent);
    fabricatorMachine.Properties[43] = c.Percent;
    job.ToleranceDiscount = c.Tolerance;
    job.OpenInfo();
    CFabricationPriceCalculator calculator(*machine);
    const TMfgCost cost = MaterialCost(calculator);
    // The blank's sides come from the outline's (single-precision) points.
    EXPECT_NEAR(cost.GetPartCost(), uncut * c.Factor, uncut * 1e-5);
    // The cost is held per part with the quantity beside it, and nothing is booked as a cost of
    // the whole job.
    EXPECT_EQ(cost.GetQuantity(), 10);
    EXPECT_EQ(cost.GetJobCost(), 0.0);
    EXPECT_EQ(job.QuantitiesOf("Surcharge/discount relative to $/kg region pricing"),
              std::vector<AnsiString>{c.Shown});
    // The row is expected in each case, including those where the discount is zero.
    const auto tolerance = job.RowsOf("Material tolerance discount ");
    ASSERT_EQ(tolerance.size(), 1u);
    EXPECT_EQ(tolerance[0][0], FormatNumber(-c.Tolerance, 0, -1) + " (const)");
    EXPECT_EQ(job.RowsOf("Uncut cost").size(), 1u);
  }
}

TEST_F(MaterialPricingTest, ARoundBlankIsTheCircleAroundTheOutline) {
  machine->MachineOptions.Calculator.UsedMaterialCalculationType = umctPerRoundBlank;
  auto* view = static_cast<CMachineDrawingContainer*>(job.Drawing.GetContainer(0));
  // Removes the fixture's 60 x 40 outline, since a round blank is priced around a single outer
  // outline.
  view->DeleteItem(view->GetRegion(mtLaserCutter, 0));
  const struct {
    const char* Name;
    bool Circle;
    double Diameter;
  } cases[] = {
      {"a circle", true, 35},
      // A 30 x 40 rectangle: the circle on its diagonal.
      {"a rectangle", false, 50},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    CDrawingPrim* region = c.Circle ? static_cast<CDrawingPrim*>(view->AddCircleForMachine(mtLaserCutter, true, 0, 0, 17.5))
                                    : Outline(0, 0, 30, 40);
    job.OpenInfo();
    CFabricationPriceCalculator calculator(*machine);
    calculator.BeginCalculation();
    const double cost = calculator.CalcUncutCost();
    calculator.EndCalculation();
    const double expected =
        CubicMmToCubicInch(3.14159265358979323846 * c.Diameter * c.Diameter / 4 * 5) * PricePerCubicInch();
    EXPECT_NEAR(cost, expected, expected * 1e-5);
    // RowsOf is given just the start of the caption. The diameter that follows is covered by the
    // cost comparison above.
    EXPECT_EQ(job.RowsOf("Uncut cost (round blank D = ").size(), 1u);
    // Clears the outline before the next case. Left in place it would make two outer outlines, and
    // CalcUncutCost throws on those.
    view->DeleteItem(region);
  }
}

TEST_F(MaterialPricingTest, OnlyTheMaterialMachineWithAQuantityPaysForMaterial) {
  // Made once and used for all three situations: the machine list and the quantity are read from
  // the owner at calculation time, not when the calculator is constructed.
  CFabricationPriceCalculator calculator(*machine);
  auto first = NewMachine<SheetKind>(owner, 25, mtWaterJet);
  // The water jet now stands ahead of the laser, so the laser's material cost is zero although its
  // result still carries the quantity of 10.
  owner.SetPartMachines({first.get(), machine.get()});
  TMfgCost cost = MaterialCost(calculator);
  EXPECT_EQ(cost.GetTotal(), 0.0);
  EXPECT_EQ(cost.GetQuantity(), 10);
  owner.SetPartMachines({machine.get()});
  owner.Quantity = 0;
  cost = MaterialCost(calculator);
  EXPECT_EQ(cost.GetPartCost(), 0.0);
}

TEST_F(MaterialPricingTest, SawingCountsItsCutsButChargesTheSawnArea) {
  constants["SawingCost"] = 0.5;
  machine->FPriceStockSawing = true;
  // Two sawn faces of the 200 x 100 x 5 stock: 1000 + 500 = 1500 square mm, about 2.325 square
  // inches.
  const double rectangle = SqMmToSqInch(200.0 * 5 + 100.0 * 5);
  const double round = SqMmToSqInch(3.14159265358979323846 * 100 * 100);
  // The number of sawings in the caption falls as the quantity rises, but the charged area does
  // not. Kind 2 shows 4 sawings for one part and 2 for three, and both charge about 2.325 square
  // inches. Kinds 3 and 4 have no sawing at all.
  const struct {
    std::uint8_t Kind;
    std::int32_t Quantity;
    const char* Caption;
    double Area;
    bool Dimensions;
  } cases[] = {
      {2, 1, "4 sawings", rectangle, true}, {2, 3, "2 sawings", rectangle, true},
      {1, 1, "4 sawings", rectangle, true}, {5, 1, "2 sawings", round, true},
      {5, 4, "1 sawing", round, true},      {3, 1, "0 sawings", 0, false},
      {4, 2, "0 sawings", 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Caption + std::string(" of kind ") + std::to_string(c.Kind));
    owner.Shaped.ShapeKind = c.Kind;
    owner.Quantity = c.Quantity;
    job.OpenInfo();
    CFabricationPriceCalculator calculator(*machine);
    calculator.BeginCalculation();
    const double cost = calculator.CalcSawingCost();
    calculator.EndCalculation();
    // 10.204... is 1 / 0.098, so at this density the last two factors cancel and the cost is the
    // area times the SawingCost of 0.5: about 1.16 for the rectangular stock.
    EXPECT_NEAR(cost, c.Area * 0.5 * 0.098 * 10.2040816326530608, 1e-9);
    const auto rows = job.RowsOf(c.Caption);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0], FormatNumber(c.Area, 0, -1));
    // The bulk kinds are sold by weight: no dimensions in the material rows.
    job.OpenInfo();
    // The same calculator is run a second time, into newly opened info, so the rows counted below
    // come from the material step and not from the sawing step.
    calculator.BeginCalculation();
    calculator.AddMaterialInfo();
    calculator.EndCalculation();
    EXPECT_EQ(job.RowsOf("Uncut dimensions (for qty 1)").size(), c.Dimensions ? 1u : 0u);
    EXPECT_EQ(job.RowsOf("Cost per cubic inch").size(), c.Dimensions ? 1u : 0u);
    EXPECT_EQ(job.RowsOf("Density").size(), 1u);
  }
}

TEST_F(MaterialPricingTest, TheFullSheetRowFollowsTheDisplayUnit) {
  // Both captions name the same sheet, as 96 x 25.4 = 2438.4 and 48 x 25.4 = 1219.2. The unit
  // changes the text, while the price expected below is the same for both.
  const struct {
    int Unit;
    std::string Caption;
  } cases[] = {{1, "Cost of full 96 x 48 \" sheet"}, {0, "Cost of full 2438.4 x 1219.2 mm sheet"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Caption);
    ScopedLengthUnit unit(c.Unit);
    job.OpenInfo();
    CFabricationPriceCalculator calculator(*machine);
    calculator.BeginCalculation();
    calculator.AddMaterialInfo();
    calculator.EndCalculation();
    const auto rows = job.RowsOf("Cost of full");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][1], c.Caption);
    // The full sheet has its own fixed length and width. From the stock it takes the 5 mm
    // thickness and the price, not the 200 x 100 size.
    const double sheet = CubicMmToCubicInch(2438.4 * 1219.2 * 5) * PricePerCubicInch();
    EXPECT_TRUE(HasCell(rows[0], FormatMoney(sheet, 2)));
    EXPECT_EQ(job.RowsOf("Material: Aluminum 6061").size(), 1u);
    EXPECT_EQ(job.RowsOf("Cost per pound").size(), 1u);
  }
  // A fabricator in price region 7 sees the rupee adjustment named.
  fabricators.Fabricator.Country = 9;
  constants["MaterialsCostAdjust"] = 5;
  job.OpenInfo();
  CFabricationPriceCalculator calculator(*machine);
  calculator.BeginCalculation();
  calculator.AddMaterialInfo();
  calculator.EndCalculation();
  EXPECT_EQ(job.RowsOf("Cost per pound (adjusted for ").size(), 1u);
}

TEST_F(MaterialPricingTest, RecyclersCreditOnlyTheClassTheyTake) {
  // One cubic inch of scrap weighs 0.098 lb, and at 1.5 per kilogram that is 1.5 x 0.4536 x 0.098,
  // about 0.067. A credit is a negative cost.
  const double metalCredit = -(1.5 * LbToKg(1.0) * 0.098);
  // Class 1 depends on the metal flag and class 2 on the plastic flag. Class 3 earns nothing even
  // from a fabricator that takes both.
  const struct {
    std::uint8_t Class;
    bool Metal, Plastic;
    double Credit;
  } cases[] = {
      {1, true, false, metalCredit}, {2, true, false, 0.0}, {2, false, true, metalCredit},
      {1, false, true, 0.0},         {3, true, true, 0.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.Class));
    material.Class = c.Class;
    fabricators.Fabricator.Metal = c.Metal;
    fabricators.Fabricator.Plastic = c.Plastic;
    job.OpenInfo();
    ScrapCalculator calculator(*machine);
    calculator.BeginCalculation();
    const TMfgCost credit = CPriceCalculator::GetRecycleCreditOf(calculator);
    calculator.EndCalculation();
    EXPECT_NEAR(credit.GetPartCost(), c.Credit, 1e-12);
    EXPECT_EQ(credit.GetQuantity(), 10);
    // A refused class leaves no row at all, instead of a row with a zero amount.
    EXPECT_EQ(job.RowsOf("Recycleable pieces from ").size(), c.Credit != 0.0 ? 1u : 0u);
  }
  // No scrap, no row.
  material.Class = 1;
  fabricators.Fabricator.Metal = true;
  job.OpenInfo();
  ScrapCalculator calculator(*machine);
  // The class and the metal flag match here, so the missing credit is due to the zero volume
  // alone.
  calculator.Scrap = 0;
  calculator.BeginCalculation();
  EXPECT_EQ(CPriceCalculator::GetRecycleCreditOf(calculator).GetPartCost(), 0.0);
  calculator.EndCalculation();
  EXPECT_TRUE(job.RowsOf("Recycleable").empty());

  // Covers the type codes 0 to 21: 0, 7 and 12 leave chips, and the others leave pieces.
  for (std::uint8_t type = 0; type < 22; ++type)
    EXPECT_EQ(CFabricationPriceCalculator::GetRecyclableCaption(type),
              type == 0 || type == 7 || type == 12 ? "Recycleable chips" : "Recycleable pieces");
}

TEST_F(MaterialPricingTest, AvailabilityDaysOfARushRecordAreItsOwn) {
  PickupTables tables;
  // Both passes price into the same record, yet one availability time is found after each, so
  // pricing a record again must replace the earlier time and not add a second one.
  for (bool rush : {false, true}) {
    record.Rush = rush;
    CFabricationPriceCalculator calculator(*machine);
    TMfgCost cost;
    calculator.GetMfgCost(cmFull, cost);
    const auto days = record.TimesOf(kAvailabilityComponentId);
    ASSERT_EQ(days.size(), 1u);
    // 5 and 2 are the fabricator machine's properties 3 and 45.
    EXPECT_EQ(days[0].Days, rush ? 2.0 : 5.0);
  }
}

// ---------------------------------------------------------------- pieces and blanks

TEST_F(MaterialPricingTest, ThePartIsOnePieceAndTheUncutWeightIsItsBlanks) {
  job.Facts.StockSize[0] = 60;
  job.Facts.StockSize[1] = 40;
  job.Facts.StockSize[2] = 5;
  // The volume is 60 x 40 x 5, but at the material's density it would weigh about 0.072 lb. The
  // weight of 0.07 set below differs on purpose from that, which shows that the piece takes its
  // weight from the part's facts.
  job.Facts.Volume = 12000;
  job.Facts.Weight = 0.07;
  CFabricationPriceCalculator calculator(*machine);
  calculator.BeginCalculation();
  TElementaryPartsContainer& parts = calculator.GetElementaryParts();
  ASSERT_EQ(parts.Count(), 1);
  const TElementaryPart part = parts.Get(0);
  EXPECT_EQ(part.SizeX, 60);
  EXPECT_EQ(part.SizeY, 40);
  EXPECT_EQ(part.SizeZ, 5);
  EXPECT_EQ(part.Weight, 0.07);
  EXPECT_EQ(part.RawMaterialCode, 5);
  EXPECT_NE(part.OuterRegion, nullptr);
  // The weight of one part in kilograms, although the quantity is ten.
  EXPECT_NEAR(calculator.GetPricedPartsWeight(), 0.07 * 0.45359702, 1e-9);
  // In pounds and for the whole quantity: ten blanks of about 0.732 cubic inches at 0.098 are
  // about 0.718. It comes from the blank and not from the 0.07 in the part's facts.
  EXPECT_NEAR(calculator.GetUncutMaterialWeight(), CubicMmToCubicInch(12000) * 0.098 * 10, 1e-5);
  // The outline's perimeter, 2 x (60 + 40) mm.
  EXPECT_NEAR(calculator.GetContourLength(), 200, 1e-9);
  calculator.EndCalculation();
}

TEST_F(MaterialPricingTest, AnotherMachineTakesThePiecesOfThePartsMainMachine) {
  // The main machine prices its pieces with a calculator of its own kind.
  class MainKind : public SheetKind {
  public:
    MainKind(IMachineOwner& owner, std::int32_t mti, TMachineToolTypes code) : SheetKind(owner, mti, code) {
      // The factory is set in the constructor so that it is in place before GetPriceCalculator is
      // first called. The cast in the test checks that the calculator has the type made here.
      FPriceCalculatorClass = [](CMachineTool& machine) -> std::unique_ptr<IMachinePriceCalculator> {
        return std::make_unique<CFabricationPriceCalculator>(machine);
      };
    }
  };
  auto main = NewMachine<MainKind>(owner, 25, mtWaterJet);
  job.Main = main.get();
  job.Facts.Weight = 1.25;
  auto* mainCalculator = dynamic_cast<CFabricationPriceCalculator*>(main->GetPriceCalculator());
  ASSERT_NE(mainCalculator, nullptr);
  CFabricationPriceCalculator calculator(*machine);
  calculator.BeginCalculation();
  TElementaryPartsContainer& parts = calculator.GetElementaryParts();
  // Compares addresses: the main machine's own container is handed on, not a copy. A change made
  // through either reference is seen through the other.
  EXPECT_EQ(&parts, &mainCalculator->GetElementaryParts());
  ASSERT_EQ(parts.Count(), 1);
  EXPECT_EQ(parts.Get(0).Weight, 1.25);
  calculator.EndCalculation();
}

TEST_F(MaterialPricingTest, ADesignOfTheWrongPiecesIsAPriceErrorOfTheRecord) {
  // A second outline apart from the first gives the part two outer regions, where a single piece
  // is expected.
  Outline(100, 0, 130, 20);
  CFabricationPriceCalculator calculator(*machine);
  calculator.BeginCalculation();
  EXPECT_THROW(calculator.GetElementaryParts(), EPriceCalculation);
  machine->MachineOptions.Calculator.UsedMaterialCalculationType = umctPerRoundBlank;
  EXPECT_THROW(calculator.CalcUncutCost(), EPriceCalculation);
  calculator.EndCalculation();

  // A job with nothing drawn in it: having no outline is an error just like having two.
  MaterialJob empty;
  SetPricingJob(&empty);
  CFabricationPriceCalculator bare(*machine);
  bare.BeginCalculation();
  EXPECT_THROW(bare.GetElementaryParts(), EPriceCalculation);
  EXPECT_THROW(bare.CalcUncutCost(), EPriceCalculation);
  bare.EndCalculation();
  // Put back before the local job is destroyed at the end of the test. Otherwise the global would
  // point to a dead object until the fixture's destructor runs.
  SetPricingJob(&job);
}

TEST_F(MaterialPricingTest, TwoTiledPartsShareTheCutOfTheirLongerSide) {
  // Two 30 x 50 parts stack along y: they share one 30 mm side.
  auto* view = static_cast<CMachineDrawingContainer*>(job.Drawing.GetContainer(0));
  view->DeleteItem(view->GetRegion(mtLaserCutter, 0));
  Outline(0, 0, 30, 50);
  owner.Quantity = 2;
  CFabricationPriceCalculator calculator(*machine);
  calculator.BeginCalculation();
  TPartsTilingInfo info;
  const double saved = CalcCommonCutSaving(calculator, &info, 1000, 1000);
  // One part's own perimeter, 2 x (30 + 50) mm.
  EXPECT_NEAR(info.Total, 160, 1e-9);
  EXPECT_EQ(info.Lines.size(), 4u);
  // ny = 2, nx = 1: (60 x 3/4 + 100) / 160.
  EXPECT_NEAR(info.ReductionCoeff, 145.0 / 160.0, 1e-12);
  // The saving is per part. Cut apart, two parts need 320 mm; one shared 30 mm side leaves 290, or
  // 145 each, which is 15 less than 160.
  EXPECT_NEAR(saved, 15, 1e-9);
  owner.Quantity = 1;
  // A single part has no neighbour to share a cut with. The info argument may be null when the
  // details are not wanted.
  EXPECT_EQ(CalcCommonCutSaving(calculator, nullptr, 1000, 1000), 0.0);
  calculator.EndCalculation();
}

// ---------------------------------------------------------------- tools

class ToolPricingTest : public MaterialPricingTest {
protected:
  // Adds a tool that shares the laser's record and process. The tool finds its material by code 5
  // in the owner's table, which holds a copy, so later changes to the fixture's material do not
  // reach it.
  ToolPricingTest() {
    tool = NewMachine<PlainToolMachine>(owner, 30, mtVacMoldDieCut);
    tool->SetMfgProcess(&process);
    tool->SetSFR(&record);
    tool->SetMaterialCode(5);
    owner.Materials[5] = material;
    owner.Materials[5].Owner = &list;
    TElementaryPart a, b;
    // Together the two pieces give the totals the tests expect: weight 2.5 + 0.5 = 3 lb, volume
    // 20000 + 1000 = 21000 cubic mm, footprint 100 x 50 + 10 x 10 = 5100 square mm.
    a.SizeX = 100, a.SizeY = 50, a.Volume = 20000, a.Weight = 2.5;
    b.SizeX = 10, b.SizeY = 10, b.Volume = 1000, b.Weight = 0.5;
    pieces = {a, b};
  }
  std::unique_ptr<PlainToolMachine> tool;
  std::vector<TElementaryPart> pieces;
};

TEST_F(ToolPricingTest, AToolNotToBeMadeIsNotPriced) {
  // For both origins nothing may be written into the record, neither prices nor times, and the
  // total stays zero even though the calculator has pieces with weight.
  for (std::uint8_t origin : {toReuse, toSuppliedByCustomer}) {
    tool->SetToolOrigin(origin);
    PiecesToolCalculator calculator(*tool);
    calculator.Parts = pieces;
    TMfgCost cost;
    calculator.GetMfgCost(cmFull, cost);
    EXPECT_EQ(record.Prices.GetCount(), 0);
    EXPECT_EQ(record.Times.GetCount(), 0);
    EXPECT_EQ(cost.GetTotal(), 0.0);
    // Its material step is a zero cost of no quantity.
    calculator.BeginCalculation();
    TMfgCost material;
    calculator.CalcMaterial(material);
    calculator.EndCalculation();
    EXPECT_EQ(material.GetQuantity(), 0);
    EXPECT_EQ(material.GetTotal(), 0.0);
  }
}

TEST_F(ToolPricingTest, TheToolsMaterialIsItsWeightAtTheCountrysPriceLessTheFabricatorsShare) {
  fabricatorMachine.Properties[43] = 80;
  TRawMaterial* toolMaterial = tool->GetRawMaterial();
  ASSERT_NE(toolMaterial, nullptr);
  std::uint8_t source = 0;
  // Country 2 is the fabricator's country. The price is per kilogram, so it is converted to pounds
  // to match the weights of the pieces.
  const double perLb = LbToKg(1.0) * toolMaterial->GetPriceForCountry(2, source);
  ASSERT_GT(perLb, 0.0);
  job.OpenInfo();
  PiecesToolCalculator calculator(*tool);
  calculator.Parts = pieces;
  calculator.BeginCalculation();
  TMfgCost cost;
  calculator.CalcMaterial(cost);
  // 3 lb at the price per pound, times the 80 percent share set above.
  EXPECT_NEAR(cost.GetPartCost(), 3.0 * perLb * 0.8, 1e-9);
  EXPECT_EQ(cost.GetQuantity(), 1);  // one tool
  EXPECT_EQ(job.QuantitiesOf("Raw material for one part"), std::vector<AnsiString>{"3"});
  EXPECT_EQ(calculator.GetToolWeight(), 3.0);
  // A tool has no blank of its own here: its uncut weight is simply the weight of its pieces.
  EXPECT_EQ(calculator.GetUncutMaterialWeight(), calculator.GetToolWeight());
  EXPECT_EQ(calculator.GetToolVolume(false), 21000.0);
  EXPECT_EQ(calculator.GetToolFootprintArea(), 5100.0);
  // Tools earn no recycling credit.
  EXPECT_EQ(CPriceCalculator::GetRecycleCreditOf(calculator).GetTotal(), 0.0);
  calculator.EndCalculation();
}

TEST_F(ToolPricingTest, TheRejectionAllowanceIsAddedBeforeTheDiscount) {
  price_test::TempFolder dir;
  TCryptIniFile store{dir.File("zov.dat"), false, price_test::SampleKeys()};
  // The single row is for machine type 30, the number this test's tool was created with. Each
  // quantity column holds 10 percent, so the result does not depend on which column is picked.
  store.SetText(
      "[RejectionPercentsTable]\n"
      "Structure=RejectionPercentsTableCount;Names;MachineType;Percent1;Percent2;Percent3;Percent10;Percent30;"
      "Percent100;Percent300;Percent1000\n"
      "RejectionPercentsTableCount=1\nMaxIdent=1\nMaxCode=1\n"
      "1=1;Die;30;10;10;10;10;10;10;10;10\n\n");
  store.DiscardChanges();
  // Declared after the store it reads from, so it is destroyed first.
  TDataTable table(&store, "RejectionPercentsTable");
  table.Open();
  TDataTable* previous = RejectionPercentsTable;
  RejectionPercentsTable = &table;
  fabricatorMachine.Properties[43] = 50;
  std::uint8_t source = 0;
  const double raw = 3.0 * LbToKg(1.0) * tool->GetRawMaterial()->GetPriceForCountry(2, source);
  job.OpenInfo();
  PiecesToolCalculator calculator(*tool);
  calculator.Parts = pieces;
  calculator.BeginCalculation();
  TMfgCost cost;
  calculator.CalcMaterial(cost);
  calculator.EndCalculation();
  // The global table is put back before any assertion is made, so a failing ASSERT cannot leave it
  // pointing to the local table.
  RejectionPercentsTable = previous;
  store.DiscardChanges();
  const double rejection = raw * 0.1 * tool->GetRejectionMultiplier();
  // Both the material and the allowance are halved by the 50 percent share. Adding the allowance
  // after the discount would give raw x 0.5 + rejection, which is more.
  EXPECT_NEAR(cost.GetPartCost(), (raw + rejection) * 0.5, 1e-9);
  // The rejection row shows the allowance on the undiscounted cost.
  const auto rows = job.RowsOf("Rejection");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_TRUE(HasCell(rows[0], FormatMoney(rejection, 2)));
}

TEST_F(ToolPricingTest, ThePerimeterAddsRunTimeAtItsRate) {
  auto* view = static_cast<CMachineDrawingContainer*>(job.Drawing.GetContainer(0));
  view->DeleteItem(view->GetRegion(mtLaserCutter, 0));
  // Drawn for the tool's own machine type. 2 x (254 + 127) = 762 mm, which is 30 inches.
  Outline(0, 0, 254, 127, mtVacMoldDieCut);  // 30 inches round
  // ToolPerimTime is in minutes per inch: at 2, 30 inches take 60 minutes, or 1 hour. At 0 the
  // time is zero, but the perimeter row is still expected.
  for (double minutes : {0.0, 2.0}) {
    SCOPED_TRACE(minutes);
    PiecesToolCalculator calculator(*tool);
    calculator.ToolPerimTime = minutes;
    calculator.BeginCalculation();
    CInfoCollection breakdown(kInfoModeFullTree);
    breakdown.AddNode("Run", false, -1);
    const double hours = calculator.CalcRunTimeInto(&breakdown);
    EXPECT_NEAR(calculator.GetToolPerimeter(), 762, 1e-9);
    calculator.EndCalculation();
    EXPECT_NEAR(hours, 30 * minutes / 60, 1e-12);
    bool found = false;
    // Looks through every control of the breakdown, because a control without a grid returns null
    // and the position of the perimeter row is not fixed here.
    for (std::int32_t i = 0; i < breakdown.ControlCount(); ++i)
      if (const CInfoGrid* grid = breakdown.GetControl(i)->Grid())
        for (std::int32_t row = 0; row < grid->GetRowCount(); ++row)
          if (grid->GetCell(1, row) == "Tool perim, in") {
            found = true;
            EXPECT_EQ(grid->GetCell(0, row), "30");
          }
    EXPECT_TRUE(found);
  }
}

// An independent check: shapely's smallest rotated rectangle around each outline gives the
// sides of its uncut blank.
TEST_F(MaterialPricingTest, UncutBlanksAgreeWithShapelysSmallestRotatedRectangles) {
  auto* view = static_cast<CMachineDrawingContainer*>(job.Drawing.GetContainer(0));
  view->DeleteItem(view->GetRegion(mtLaserCutter, 0));
  // Each rectangle turns about its own centre, so its sides keep their length while its upright
  // bounding box grows. This one still needs a 60 x 25 blank, although turned by 30 degrees its
  // upright box would be about 64.5 x 51.7.
  Outline(0, 0, 60, 25)->Rotate(30, 12.5, 0.5235987755982988);
  Outline(100, 0, 140, 40)->Rotate(120, 20, 0.7853981633974483);
  Outline(200, 0, 290, 10)->Rotate(245, 5, -1.2);
  view->AddCircleForMachine(mtLaserCutter, true, 400, 0, 17.5);
  CFabricationPriceCalculator calculator(*machine);
  calculator.BeginCalculation();
  TListT<CDrawingPrim>& outer = calculator.GetOuterRegions();
  ASSERT_EQ(outer.GetCount(), 4);
  // Drops anything recorded earlier, so that entry i of Blanks belongs to outline i in the
  // comparison below.
  machine->Blanks.clear();
  double area = 0, volume = 0;
  calculator.GetUncutAreaAndVolume(area, volume);
  ASSERT_EQ(machine->Blanks.size(), 4u);

  // A writable array and not a string literal, because mkdtemp replaces the X characters in place.
  char dir[] = "/tmp/tess-blanks-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string input = std::string(dir) + "/outlines.txt";
  {
    // The stream lives in its own block so that it is flushed and closed before the script opens
    // the file.
    std::ofstream out(input);
    // Nine significant digits are enough to write a single-precision coordinate and read back the
    // same value.
    out.precision(9);
    for (std::int32_t i = 0; i < outer.GetCount(); ++i) {
      CPolygon* polygon = outer.GetItem(i)->GetPolygon();
      out << "P";
      for (int k = 0; k < polygon->PointCount; ++k) out << ' ' << polygon->Points[k].x << ' ' << polygon->Points[k].y;
      out << '\n';
    }
  }
  std::string answer;
  const int status = RunPythonForOutput(TESS_SOURCE_DIR "/tests/drawing/shapely_outline_check.py", input, answer);
  // The file goes first, since rmdir removes only an empty folder. Both calls come before the
  // status is checked, so a failing script leaves nothing behind.
  std::remove(input.c_str());
  rmdir(dir);
  ASSERT_EQ(status, 0) << answer;
  calculator.EndCalculation();

  // The script answers with two lines for each outline, in the order they were written: A with an
  // area, then R with the sides of the rectangle. The tag checks catch an answer that has slipped
  // out of step.
  std::istringstream lines(answer);
  double sum = 0;
  for (std::size_t i = 0; i < machine->Blanks.size(); ++i) {
    SCOPED_TRACE(i);
    std::string tag;
    double outlineArea = 0, length = 0, width = 0;
    lines >> tag >> outlineArea;
    ASSERT_EQ(tag, "A");
    lines >> tag >> length >> width;
    ASSERT_EQ(tag, "R");
    const CMaterialShape& blank = machine->Blanks[i];
    // Blank sides are in inches, and either X or Y may be the longer one, so the longer is
    // compared with the length and the shorter with the width.
    EXPECT_NEAR(InchToMm(std::max(blank.X, blank.Y)), length, 1e-3);
    EXPECT_NEAR(InchToMm(std::min(blank.X, blank.Y)), width, 1e-3);
    EXPECT_NEAR(InchToMm(blank.Z), 5, 1e-9);
    sum += length * width;
  }
  // The totals are in square and cubic millimetres, unlike the recorded blanks, so the sum of the
  // script's sides is compared without conversion.
  EXPECT_NEAR(area, sum, sum * 1e-6);
  EXPECT_NEAR(volume, sum * 5, sum * 5e-5);  // the cubic-inch factor is the price list's rounded one
}
