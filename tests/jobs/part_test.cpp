// The part: a new and a reset part, the drawing states that say which results are out of date,
// its machines in their kinds (priced machines, the main machine, the flags), keeping the used
// machines in step with the design, the material and stock record, the working copies of the
// design and the validation's progress.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "foundation/material_tables.h"
#include "machines/support/material_tables.h"
#include "support/works_fixture.h"

using namespace works_test;
using ::testing::ElementsAre;
using ::testing::StartsWith;

namespace {

// The slots of interest, each changed or current.
std::vector<int> ChangedSlots(CPart& part) {
  // The result keeps the order of the list below, so an expected vector must use it too. With
  // every slot changed it reads 2, 4, 5, 8, 9, the numbers the state tests compare against.
  std::vector<int> changed;
  for (int slot : {psValidation, psPrice, psPriceInfo, psOrderCalc, psPlans})
    if (part.IsStateChanged(static_cast<TPartStateSlot>(slot))) changed.push_back(slot);
  return changed;
}

// Keeps the order of the machines, so a comparison with ElementsAre checks their order as well as
// which ones are there.
std::vector<int> CodesOf(const std::vector<CMachineTool*>& machines) {
  std::vector<int> codes;
  for (CMachineTool* machine : machines) codes.push_back(machine->GetMTT());
  return codes;
}

}  // namespace

TEST_F(WorksTest, ANewPartAndAResetOne) {
  CPart& part = Part();
  EXPECT_EQ(part.GetMachinesCount(), 0);
  EXPECT_EQ(part.FRawMaterialCode, -1);
  EXPECT_EQ(part.GetRawMaterial(), nullptr);
  EXPECT_EQ(part.GetThickness(), 0.0);
  EXPECT_EQ(part.GetMachineMaterialCode(), -1);
  EXPECT_EQ(part.GetDesign(), &Design());
  EXPECT_EQ(part.GetFirstDesignView(), Design().GetContainer(0));

  // From here the part is given machines, lines in two different views, a tolerance and a material
  // code, so that each check after the reset has something to undo.
  UseMachines({mtLaserCutter, mtComment});
  AddLine(Design(), 0, mtLaserCutter);
  AddLine(Design(), 3, mtComment);
  part.FTolerance = 5.0;
  part.SetMachineMaterialCode(3);
  // Everything is marked current first; otherwise the outdated results checked after Reset could
  // be left over from the setup.
  part.SetAllOutdated(false);
  part.Reset();
  EXPECT_EQ(part.GetMachinesCount(), 0);
  EXPECT_EQ(part.FTolerance, kNewDesignTolerance);
  EXPECT_EQ(part.GetMachineMaterialCode(), -1);
  EXPECT_EQ(Editor.Clears, 1);
  EXPECT_EQ(Design().GetContainer(0)->GetGraphObjCount(), 0);
  EXPECT_EQ(Design().GetContainer(3)->GetGraphObjCount(), 0);
  EXPECT_TRUE(part.IsValidationOutdated());
  EXPECT_TRUE(part.IsPriceOutdated());
  EXPECT_TRUE(part.IsPriceInfoOutdated());
}

TEST_F(WorksTest, WhatEachStateSetterMarksAndRecords) {
  // Each row gives a setter, the slots it leaves changed and how often it invalidates the plans.
  // Outdating the validation also outdates price and price info (2, 4, 5) but leaves the order
  // calculation and plans alone, while outdating the plans marks slot 9 only and invalidates
  // nothing.
  const struct {
    const char* What;
    std::function<void(CPart&)> Change;
    std::vector<int> Changed;
    int Invalidations;
  } cases[] = {
      {"validation", [](CPart& p) { p.SetValidationOutdated(true); }, {2, 4, 5}, 1},
      {"price", [](CPart& p) { p.SetPriceOutdated(true); }, {4, 5}, 1},
      {"order calculation", [](CPart& p) { p.SetOrderCalcOutdated(true); }, {5, 8, 9}, 1},
      {"plans", [](CPart& p) { p.SetPlansOutdated(true); }, {9}, 0},
      {"everything", [](CPart& p) { p.SetAllOutdated(true); }, {2, 4, 5, 8, 9}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    Part().SetAllOutdated(false);
    // The counter runs on through all rows, so only the difference counts. It is read after
    // SetAllOutdated(false), which keeps any invalidation made by that call out of the result.
    const int before = Made.Plans->Invalidations;
    c.Change(Part());
    EXPECT_EQ(ChangedSlots(Part()), c.Changed);
    EXPECT_EQ(Made.Plans->Invalidations - before, c.Invalidations);
  }
}

TEST_F(WorksTest, ANewPriceRecordsTheOrderCalculationAndCurrentPlansRecordItToo) {
  CPart& part = Part();
  part.SetAllOutdated(false);
  part.SetOrderCalcOutdated(true);
  // Marking the price outdated makes the order calculation current again, so the order of these
  // two calls matters: the order calculation has to be outdated first for the check to mean
  // anything.
  part.SetPriceOutdated(true);
  EXPECT_FALSE(part.IsOrderCalcOutdated());

  part.SetOrderCalcOutdated(true);
  // The second way to the same result: the order calculation is outdated again, and declaring the
  // plans current clears it along with the plans' own slot.
  part.SetPlansOutdated(false);
  EXPECT_FALSE(part.IsOrderCalcOutdated());
  EXPECT_FALSE(part.ArePlansOutdated());

  // Recording a result is recording the design as it stands: an edit outdates every result.
  part.SetAllOutdated(false);
  Design().SetUndoEnabled(true);
  CDrawingContainer* top = Design().GetContainer(0);
  // No state setter is called here. Adding the line and recording it for undo is enough to turn
  // all five slots from current to changed.
  top->UndoRecordObjAdded(top->AddStraight(0, 0, 1, 0), true);
  EXPECT_EQ(ChangedSlots(part), (std::vector<int>{2, 4, 5, 8, 9}));
}

TEST_F(WorksTest, APunchCountsOnceAmongMachinesAndTwiceAmongPricedOnes) {
  UseMachines({mtLaserCutter, mtPunch, mtComment});
  CPart& part = Part();
  TestComposite& punch = Machine<TestComposite>(mtPunch);
  EXPECT_EQ(part.GetMachinesCount(), 3);
  EXPECT_EQ(part.GetRunAndToolMachinesCount(), 1);
  EXPECT_EQ(part.GetRunAndToolMachine(0), punch.ToolMachine());
  // An index past the end gives null here and in GetFabricationMachine, whereas GetPricedMachine,
  // GetMachine and RemoveMachine stop with a fatal assertion, as checked at the end of this test.
  EXPECT_EQ(part.GetRunAndToolMachine(1), nullptr);
  ASSERT_EQ(part.GetPricedMachinesCount(), 4);
  // Tool machines come before run machines in the priced list. The punch adds one of each, so
  // three machines give four entries: punch tool, laser cutter, punch run, comment.
  EXPECT_EQ(part.GetPricedMachine(0), punch.ToolMachine());
  EXPECT_EQ(part.GetPricedMachine(1), &Machine(mtLaserCutter));
  EXPECT_EQ(part.GetPricedMachine(2), punch.RunMachine());
  EXPECT_EQ(part.GetPricedMachine(3), &Machine(mtComment));
  EXPECT_TRUE(part.UsesPricedMachineMTI(2));
  EXPECT_TRUE(part.UsesPricedMachineLike(punch.RunMachine()));
  EXPECT_FALSE(part.UsesPricedMachineMTI(3 + 20));
  EXPECT_TRUE(part.UsesSheetMachine());
  EXPECT_EQ(part.GetFabricationMachinesCount(), 3);
  EXPECT_EQ(part.GetFabricationMachine(2), &Machine(mtComment));
  EXPECT_EQ(part.GetFabricationMachine(3), nullptr);

  // The expected messages hold the text of the asserted condition and its source path, so
  // rewording a condition or moving the file means changing these strings as well.
  const std::string source = "src/jobs/part.cpp";
  EXPECT_THAT(FatalText([&] { part.GetPricedMachine(4); }),
              StartsWith(FatalPrefix("i >= 0 && i < TMCount + RMCount", source)));
  EXPECT_THAT(FatalText([&] { part.GetMachine(3); }), StartsWith(FatalPrefix("i >= 0 && i < MachinesCount", source)));
  EXPECT_THAT(FatalText([&] { part.RemoveMachine(-1); }),
              StartsWith(FatalPrefix("_Index >= 0 && _Index < MachinesCount", source)));
}

TEST_F(WorksTest, TheMainMachineAndTheKindsOfThePartsMachines) {
  // Bending, finisher, comment and export are never chosen as the main machine, even when they
  // stand first: comment, bending, laser cutter gives the laser cutter. Bending and finisher still
  // count as real machines; comment and export alone do not, and neither does an empty part.
  const struct {
    std::vector<std::uint8_t> Machines;
    int Main;  // code, or -1 for none
    bool InDepth, PreparedCopy, WithoutSheetStock, Sheet, Real;
  } cases[] = {
      {{mtBending, mtFinisher}, -1, false, false, false, false, true},
      {{}, -1, false, false, false, false, false},
      {{mtComment, mtExport}, -1, false, false, false, false, false},
      {{mtComment, mtBending, mtLaserCutter}, mtLaserCutter, false, false, false, true, true},
      {{mtTap, mtMill}, mtMill, true, true, false, false, true},
      {{mtExtrusion}, mtExtrusion, false, false, true, false, true},
      {{mtVacMold, mtVacMoldDieCut}, mtVacMold, false, true, false, false, true},
      {{mtInjectionMolding}, mtInjectionMolding, true, false, true, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::vector<int>(c.Machines.begin(), c.Machines.end())));
    UseMachines(c.Machines);
    CFabricationMachine* main = Part().GetMainFabricationMachine();
    // A missing main machine is turned into -1, so one comparison covers both the rows with a main
    // machine and those without.
    EXPECT_EQ(main != nullptr ? main->GetMTT() : -1, c.Main);
    EXPECT_EQ(Part().HasMachineWithFlagCleared(), c.InDepth);
    EXPECT_EQ(Part().HasMachineNeedingPreparedCopy(), c.PreparedCopy);
    EXPECT_EQ(Part().HasMachineWithoutSheetStock(), c.WithoutSheetStock);
    EXPECT_EQ(Part().UsesSheetMachine(), c.Sheet);
    EXPECT_EQ(Part().HasRealMachines(), c.Real);
  }
}

TEST_F(WorksTest, UsedMachinesFollowTheLinesOfTheDesign) {
  CPart& part = Part();
  // Every used machine has lines: nothing goes.
  AddLine(Design(), 0, mtLaserCutter);
  AddLine(Design(), 0, mtComment);
  UseMachines({mtLaserCutter, mtComment});
  // The return value tells whether the list changed: false here with nothing removed, true below
  // once the water jet, which has no line, is dropped.
  EXPECT_FALSE(part.RemoveUnusedMachines());
  EXPECT_EQ(part.GetMachinesCount(), 2);

  // A machine without lines goes.
  UseMachines({mtWaterJet, mtLaserCutter, mtComment});
  EXPECT_TRUE(part.RemoveUnusedMachines());
  std::vector<CMachineTool*> left;
  for (int i = 0; i < part.GetMachinesCount(); ++i) left.push_back(part.GetMachine(i));
  EXPECT_THAT(CodesOf(left), ElementsAre(mtLaserCutter, mtComment));

  // The drawn machines join in the shop's order.
  part.ClearMachines();
  // The mill's line goes into another view than the first, so the update has to look beyond
  // container 0 to find it.
  AddLine(Design(), 1, mtMill);
  EXPECT_TRUE(part.UpdateUsedMachines());
  left.clear();
  for (int i = 0; i < part.GetMachinesCount(); ++i) left.push_back(part.GetMachine(i));
  // The mill was drawn last yet comes first, so the list follows neither the order of drawing nor
  // that of the earlier machine list.
  EXPECT_THAT(CodesOf(left), ElementsAre(mtMill, mtLaserCutter, mtComment));
  EXPECT_TRUE(part.IsMachineTypeDrawn(mtMill));
  EXPECT_FALSE(part.IsMachineTypeDrawn(mtWaterJet));
  EXPECT_FALSE(part.IsMachineTypeDrawn(4));

  part.RemoveMachineByType(mtLaserCutter);
  // The water jet is not among the part's machines, so this removal changes nothing: three
  // machines less the laser cutter leave two, and the comment machine moves up from index 2 to 1.
  part.RemoveMachineByType(mtWaterJet);
  EXPECT_EQ(part.GetMachinesCount(), 2);
  EXPECT_EQ(part.IndexOfMachine(&Machine(mtComment)), 1);
  EXPECT_EQ(part.GetMachineOfType(mtLaserCutter), nullptr);
}

TEST_F(WorksTest, FinishersGoWhereverTheyStand) {
  // Finishers stand at the start, in the middle and at the end, so a removal loop that skips an
  // entry or stops early would leave one behind. Five machines less three finishers leave two.
  UseMachines({mtFinisher, mtLaserCutter, mtFinisher, mtBending, mtFinisher});
  Part().RemoveFinishers();
  EXPECT_EQ(Part().GetMachinesCount(), 2);
  EXPECT_FALSE(Part().UsesMachineType(mtFinisher));
  EXPECT_TRUE(Part().UsesBender());
}

TEST_F(WorksTest, RegionsBendLinesAndStockSizesOverThePartsMachines) {
  UseMachines({mtLaserCutter, mtBending});
  CStraight* bend = AddLine(Design(), 0, mtBending);
  std::vector<CDrawingPrim*> lines;
  EXPECT_TRUE(Part().ProcessRegionsForMachines(&Design(), &lines));
  // The list receives the very line drawn in the design, compared by pointer, not a copy of it.
  EXPECT_THAT(lines, ElementsAre(bend));
  EXPECT_FALSE(Part().RunOperationAssigners());

  // Without a bender there are no bend lines to ask for.
  UnregisterMachineKind(mtBending);
  // The works made with the bender must go after its kind is unregistered, so that the next call
  // to Part() works with a shop that has none.
  DestroyWorks();
  EXPECT_THAT(FatalText([&] { Part().ProcessRegionsForMachines(&Design(), &lines); }),
              StartsWith(FatalPrefix("Bender != NULL", "src/jobs/part.cpp")));
  // A null list asks for no bend lines, so the same call succeeds without a bender.
  EXPECT_TRUE(Part().ProcessRegionsForMachines(&Design(), nullptr));
}

TEST_F(WorksTest, TheValidationsProgressCountsTheShippingStepsAndDoublesTheTotal) {
  UseMachines({mtLaserCutter});
  Part().CountValidationSteps(3);
  // No machine has an expert here: the distance calculation's 20 steps only.
  EXPECT_EQ(Made.Plans->ProgressSteps, 20);
  // The plans report 20 steps and the progress holds twice that, 40, with the position still at
  // the start.
  EXPECT_EQ(Part().GetProgress().GetTotal(), 40);
  EXPECT_EQ(Part().GetProgress().GetPosition(), 0);
}

TEST_F(WorksTest, TheWorkingCopiesOfTheDesignAreMadeOnceUntilFreed) {
  CStraight* line = AddLine(Design(), 0, mtLaserCutter);
  line->SetLineMachineTool(mtLaserCutter);
  UseMachines({mtLaserCutter});
  CCollectionDrawingContainer* copy = Part().GetManufacturingDrawing();
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, &Design());
  // A second request returns the same pointer: the copy is kept, not rebuilt on each call.
  EXPECT_EQ(Part().GetManufacturingDrawing(), copy);
  EXPECT_EQ(copy->GetContainer(0)->GetGraphObjCount(), 1);
  EXPECT_EQ(Part().GetFirstManufacturingView(), copy->GetContainer(0));
  CCollectionDrawingContainer* validation = Part().GetValidationDrawing();
  ASSERT_NE(validation, nullptr);
  EXPECT_NE(validation, copy);

  // After a change the next request builds them anew from the design.
  Part().FreeManufacturingDrawings();
  AddLine(Design(), 0, mtLaserCutter, 20.0);
  EXPECT_EQ(Part().GetManufacturingDrawing()->GetContainer(0)->GetGraphObjCount(), 2);
  EXPECT_EQ(Part().GetValidationDrawing()->GetContainer(0)->GetGraphObjCount(), 2);
}

// Runs without the fixture, so it sets up and takes down the constants itself. The inner block
// makes the works go away before the constants they may read are freed.
TEST(PartWithoutEditor, HasNoDesignAndEveryResultIsOutOfDate) {
  ScopedThrowingAssertions assertions;
  CreateGeneralConstants(nullptr);
  TRealConstantSource previous = SetRealConstantSource(GeneralRealConst);
  {
    CVellworks works(nullptr, nullptr, nullptr);
    CPart& part = *works.GetJob()->GetPart();
    EXPECT_EQ(part.GetDesign(), nullptr);
    EXPECT_EQ(part.GetDrawingStates(), nullptr);
    EXPECT_EQ(part.GetManufacturingDrawing(), nullptr);
    EXPECT_EQ(part.GetFirstDesignView(), nullptr);
    // Without a design there are no drawing states to record into, so marking everything current
    // has no effect and the price stays outdated.
    part.SetAllOutdated(false);
    EXPECT_TRUE(part.IsPriceOutdated());
    EXPECT_FALSE(works.IsModified());
    // Nothing is checked after this call; the point is that Reset gets through without a design or
    // an editor.
    part.Reset();
  }
  // The previous source is put back before the constants are freed, so the global source does not
  // go on pointing at freed ones.
  SetRealConstantSource(previous);
  FreeGeneralConstants();
}

// The part's material and stock record over small material tables.
class PartMaterial : public WorksTest {
protected:
  PartMaterial() {
    // The second number of a raw material row is its code, so Acrylic is found as 3, not 2. Only
    // Aluminium has a stock size, a plate 6.35 high, and two tolerance rows share the value 5 with
    // different discounts; the tests below rely on all three.
    store.SetText(MaterialGroupsSection() + "[RAW_MATERIALS_TABLE]\n" + RawMaterialsStructure() + "\n" +
                  RawRow(1, 1, "Aluminium") + "\n" + RawRow(2, 3, "Acrylic") + "\n" +
                  "[SHAPED_MATERIALS_TABLE]\n"
                  "Structure=SHAPED_MATERIALS_TABLECount;Names;RawMaterialCode;Height;Price\n"
                  "1=10;Plate;1;6.35;4\n"
                  "[MATERIAL_TOLERANCES]\n"
                  "Structure=MATERIAL_TOLERANCESCount;Names;Tolerance;CostDiscount\n"
                  "1=1;Standard;10;0\n"
                  "2=2;Commercial;5;2.5\n"
                  "3=3;Loose;5;7\n");
    CreateMaterialTables(store);
  }
  ~PartMaterial() override {
    // The works go first, because their part looks materials up in the tables freed next.
    DestroyWorks();
    FreeMaterialTables();
    store.DiscardChanges();
  }
  // Declared before the store, whose path comes from it; members are destroyed in reverse order,
  // so the folder outlives the store.
  price_test::TempFolder dir;
  TCryptIniFile store{dir.File("zov.dat"), false, price_test::SampleKeys()};
};

TEST_F(PartMaterial, TheStockRecordFollowsTheMainMachineAndTheStockSizes) {
  CPart& part = Part();
  // Asking for the stock record before a raw material is set is a fatal error, not a null result.
  EXPECT_THAT(FatalText([&] { part.GetShapedMaterial(); }),
              StartsWith(FatalPrefix("TestRawMaterial != NULL", "src/jobs/part.cpp")));

  part.FRawMaterialCode = 1;
  part.SetThickness(3.0);
  ASSERT_NE(part.GetRawMaterial(), nullptr);
  EXPECT_EQ(part.GetRawMaterial()->Name, "Aluminium");
  // No main machine: a 48 inch square sheet at the unpriced price.
  TShapedMaterial* stock = part.GetShapedMaterial();
  EXPECT_EQ(stock->RawMaterialCode, 1);
  EXPECT_EQ(stock->FRawMaterial, part.GetRawMaterial());
  EXPECT_EQ(stock->ShapeKind, 2);
  // 48 inches at 25.4 mm each make 1219.2 mm.
  EXPECT_DOUBLE_EQ(stock->Width, 1219.2);
  EXPECT_DOUBLE_EQ(stock->Length, 1219.2);
  EXPECT_EQ(stock->Thickness, 3.0);
  EXPECT_DOUBLE_EQ(stock->CustomPricePerKg, kUnpricedStockPricePerKg);
  EXPECT_EQ(stock->HasCustomPrice, 0);

  // A stock size of the thickness prices it.
  part.SetThickness(6.35);
  stock = part.GetShapedMaterial();
  EXPECT_EQ(stock->HasCustomPrice, 1);
  EXPECT_EQ(stock->PriceSource, mpsStockSize);
  EXPECT_GT(stock->CustomPricePerKg, 0.0);
  EXPECT_NE(stock->CustomPricePerKg, kUnpricedStockPricePerKg);

  // A machine without sheet stock makes it kind 4; a turning mill kind 5.
  UseMachines({mtExtrusion});
  EXPECT_EQ(part.GetShapedMaterial()->ShapeKind, 4);
  UseMachines({mtMill});
  Machine<TestMill>(mtMill).Turned = true;
  // The shape follows the material passed in, not the part's own: the part still has code 1 while
  // the result carries 3. The caller owns the result, and with no stock size listed for that
  // material it has no custom price.
  std::unique_ptr<TShapedMaterial> other = part.NewMaterialShape(part.GetMaterialsList().FindRawMaterial(3));
  EXPECT_EQ(other->ShapeKind, 5);
  EXPECT_EQ(other->RawMaterialCode, 3);
  EXPECT_EQ(other->Owner, nullptr);
  EXPECT_EQ(other->HasCustomPrice, 0);
}

TEST_F(PartMaterial, TheToleranceDiscountIsTheFirstRowOfThePartsTolerance) {
  // At 5.0 the rows with 2.5 and 7 both match and the first wins. A difference of 1e-10 still
  // counts as equal, while 7.0 matches no row and gives no discount.
  const struct {
    double Tolerance;
    double Discount;
  } cases[] = {{10.0, 0.0}, {5.0, 2.5}, {5.0 + 1e-10, 2.5}, {7.0, 0.0}};
  for (const auto& c : cases) {
    Part().FTolerance = c.Tolerance;
    EXPECT_EQ(Part().GetToleranceCostDiscount(), c.Discount) << c.Tolerance;
  }
}
