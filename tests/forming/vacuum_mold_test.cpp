// The vacuum molding and its die cutting on the plain shop of the sheet tests: the composites as
// the shop makes them, the formed sheets and the texts counted in sets of parts, the design-file
// block against bytes written by hand, the sheet geometry, the trim lines of a prepared copy and
// the mold lent to the mill.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <vector>

#include "forming/vacuum_mold.h"
#include "forming/vacuum_mold_die_cut.h"
#include "machines/machine_specification.h"
#include "mill/mill.h"
#include "pricing/fabrication_price_calculator.h"
#include "forming/support/mold_fixture.h"
#include "toolpaths/mill_simulator.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

void PutInt(Bytes& bytes, std::int32_t value) {
  for (int k = 0; k < 4; ++k) bytes.push_back(static_cast<std::uint8_t>((static_cast<std::uint32_t>(value) >> (8 * k)) & 0xff));
}

// The block after the halves' blocks, by hand: "VM1.<version>" and its zero byte, the word, then
// the integers given, little-endian.
Bytes VacMoldBlock(char version, std::int32_t word, const std::vector<std::int32_t>& values) {
  Bytes bytes = {'V', 'M', '1', '.', static_cast<std::uint8_t>(version), 0};
  PutInt(bytes, word);
  for (std::int32_t value : values) PutInt(bytes, value);
  return bytes;
}

class VacMoldTest : public MoldShopTest {
protected:
  VacMoldTest() {
    RegisterVacMoldParamsClass();
    Remake();
  }

  void Remake() {
    mold = NewMachine<CVacMold>(owner, 11);
    dieCut = NewMachine<CVacMoldDieCut>(owner, 18);
    PutInShop(mtVacMold, mold.get());
    PutInShop(mtVacMoldDieCut, dieCut.get());
  }
  CVacMoldRun& Run() { return *mold->GetRun(); }
  CVacMoldTool& Tool() { return *mold->GetTool(); }
  Bytes Halves() {
    TMemoryStream halves;
    mold->RunMachine()->SaveToStream(halves);
    mold->ToolMachine()->SaveToStream(halves);
    return halves.Bytes();
  }
  std::unique_ptr<CVacMold> mold;
  std::unique_ptr<CVacMoldDieCut> dieCut;
};

}  // namespace

TEST_F(VacMoldTest, TheCompositesAreMadeOfTheirRunsAndToolsWithIdsSectionsAndColumns) {
  EXPECT_EQ(mold->GetMTT(), mtVacMold);
  EXPECT_EQ(Run().GetMTI(), 11);
  EXPECT_EQ(Tool().GetMTI(), 12);
  EXPECT_EQ(Run().FTool, &Tool());
  EXPECT_EQ(Tool().FRun, &Run());
  EXPECT_EQ(Run().FConstantsSection, "VacuumMoldingRun");
  EXPECT_EQ(Tool().FConstantsSection, "VacuumMoldingTool");
  EXPECT_EQ(Run().FAppropriateColumn, "ThermoFormAppropriate");
  EXPECT_EQ(Tool().FAppropriateColumn, "VacMoldToolAppropriate");
  EXPECT_EQ(Run().FProcessType, kNegativeMolding);
  EXPECT_EQ(Tool().FRepeatCount, 1);
  EXPECT_EQ(Run().GetProcessName(), "Vacuum molding run");
  EXPECT_EQ(Tool().GetProcessName(), "Vacuum molding tool");

  EXPECT_EQ(dieCut->GetMTT(), mtVacMoldDieCut);
  EXPECT_EQ(dieCut->RunMachine()->GetMTI(), 18);
  EXPECT_EQ(dieCut->ToolMachine()->GetMTI(), 17);
  EXPECT_TRUE(dieCut->RunMachine()->IsSheetMachine());
  EXPECT_EQ(dieCut->ToolMachine()->FAppropriateColumn, "VacMoldDieCutToolAppropriate");
  EXPECT_EQ(dieCut->ToolMachine()->FConstantsSection, "VMDCTool");
  EXPECT_EQ(dieCut->ToolMachine()->GetPlanningCaption(), "Drawing, Planning");
  EXPECT_EQ(dieCut->ToolMachine()->GetMachiningCaption(), "Assembling");
  EXPECT_EQ(dieCut->ToolMachine()->GetMonitoringCaption(), "Assembling");
  EXPECT_NE(dynamic_cast<CVacMoldParams*>(mold->CreateLineParams().get()), nullptr);
}

TEST_F(VacMoldTest, SheetsAreThePartsToMakeBySetsRoundedUp) {
  struct Case {
    std::int32_t Parts, Copies, Sheets;
  };
  const Case cases[] = {{100, 4, 25}, {101, 4, 26}, {1, 4, 1}, {0, 4, 0}, {7, 1, 7}, {7, 0, 7}};
  for (const Case& c : cases) EXPECT_EQ(VacMoldSheetCount(c.Parts, c.Copies), c.Sheets) << c.Parts << "/" << c.Copies;

  // The run counts the job's quantity with the mold's copies.
  owner.Quantity = 101;
  Tool().FRepeatCount = 4;
  EXPECT_EQ(Run().GetSheetCount(), 26);
}

TEST_F(VacMoldTest, TheRunAndTheDieCutterCountInSetsOfPartsWhenTheMoldHoldsSeveral) {
  struct Case {
    std::int32_t Copies;
    const char* Machining;
    const char* Unit;
    const char* Note;
  };
  const Case cases[] = {
      {1, "Machining", "part", ""},
      {3, "Machining set of 3 parts", "set of 3 parts", "set of 3 parts"},
      {4, "Machining set of 4 parts", "set of 4 parts", "set of 4 parts"},
  };
  CFabricationMachine* dieRun = dieCut->RunMachine();
  for (const Case& c : cases) {
    Tool().FRepeatCount = c.Copies;
    EXPECT_EQ(Run().GetMachiningCaption(), c.Machining) << c.Copies;
    EXPECT_EQ(Run().GetPartUnitText(), c.Unit) << c.Copies;
    EXPECT_EQ(Run().GetPartUnitNote(), c.Note) << c.Copies;
    EXPECT_EQ(dieRun->GetMachiningCaption(), c.Machining) << c.Copies;
    EXPECT_EQ(dieRun->GetPartUnitText(), c.Unit) << c.Copies;
    EXPECT_EQ(dieRun->GetPartUnitNote(), c.Note) << c.Copies;
  }
}

TEST_F(VacMoldTest, TheSpecificationLinesNameTheProcessTypeRepeatCountAndTrimLine) {
  auto texts = [](CMachineTool& machine) {
    std::vector<TMachineSpecification> lines;
    machine.GetSpecifications(lines, spFabricatorInfo);
    std::vector<std::string> out;
    for (const auto& line : lines) out.push_back(line.Kind == 0 ? line.Name + ": " + line.Value : line.Name);
    return out;
  };
  Tool().FRepeatCount = 3;
  EXPECT_EQ(texts(Run()), (std::vector<std::string>{"Process type: Negative (female)", "Repeat count: 3"}));
  Run().FProcessType = kPositiveMolding;
  EXPECT_EQ(texts(Run()), (std::vector<std::string>{"Process type: Positive (male)", "Repeat count: 3"}));
  EXPECT_EQ(texts(*dieCut->RunMachine()), (std::vector<std::string>{"Trim permimeter per CAD file"}));

  std::vector<TTechFieldDef> fields;
  Run().GetTechFields(fields);
  ASSERT_GE(fields.size(), 2u);
  EXPECT_EQ(fields[fields.size() - 2].Caption, "Min.thickness (mm)");
  EXPECT_EQ(fields.back().Description, "Maximal sheet thickness (mm)");
}

TEST_F(VacMoldTest, SavingWritesTheTaggedBlockAfterTheHalves) {
  Tool().FRepeatCount = 3;
  Run().FProcessType = kPositiveMolding;
  TMemoryStream out;
  mold->SaveToStream(out);
  Bytes expected = Halves();
  const Bytes block = VacMoldBlock('9', 10, {3, 0});
  ASSERT_EQ(block.size(), 18u);
  expected.insert(expected.end(), block.begin(), block.end());
  EXPECT_EQ(out.Bytes(), expected);

  Remake();
  TMemoryStream in(out.Bytes());
  EXPECT_FALSE(mold->LoadFromStream(in));
  EXPECT_EQ(in.GetPosition(), static_cast<std::int64_t>(expected.size()));
  EXPECT_EQ(Tool().FRepeatCount, 3);
  EXPECT_EQ(Run().FProcessType, kPositiveMolding);
}

TEST_F(VacMoldTest, OlderNewerAndMissingBlocksReadAsTheirVersionSays) {
  const Bytes halves = Halves();
  const std::int64_t start = static_cast<std::int64_t>(halves.size());
  auto stream = [&halves](const Bytes& block, const Bytes& after) {
    Bytes bytes = halves;
    bytes.insert(bytes.end(), block.begin(), block.end());
    bytes.insert(bytes.end(), after.begin(), after.end());
    return bytes;
  };
  const Bytes next = {0xAA, 0xBB, 0xCC, 0xDD};
  // Versions 7 and 8 drop a byte and a double after the process type.
  auto withDropped = [](Bytes block) {
    block.push_back(0x01);
    for (int k = 0; k < 8; ++k) block.push_back(0x40);
    return block;
  };
  Bytes shortUnknown = VacMoldBlock('A', 6 + 4, {});
  Bytes longUnknown = VacMoldBlock('A', 1000, {});

  struct Case {
    const char* Name;
    Bytes Data;
    bool Stop;
    std::int64_t Position;  // after the halves
    bool NewerMessage;
    std::int32_t Repeat, ProcessType;  // the machine held 5 and 0 before reading
  };
  const Case cases[] = {
      {"version 9", stream(VacMoldBlock('9', 10, {3, 1}), next), false, 18, false, 3, 1},
      {"version 8 drops a byte and a double", stream(withDropped(VacMoldBlock('8', 10, {4, 0})), next), false, 27, false,
       4, 0},
      {"version 8 reads a repeat count 0 as 1", stream(withDropped(VacMoldBlock('8', 10, {0, 0})), next), false, 27,
       false, 1, 0},
      {"version 7 keeps the repeat count", stream(withDropped(VacMoldBlock('7', 10, {1})), next), false, 23, false, 5,
       1},
      {"a process type of 5 is negative", stream(VacMoldBlock('9', 10, {2, 5}), next), false, 18, false, 2, 1},
      {"a process type of -3 is negative", stream(VacMoldBlock('9', 10, {2, -3}), next), false, 18, false, 2, 1},
      {"no tag leaves the position", stream({}, next), false, 0, false, 5, 0},
      {"another tag leaves the position", stream({'V', 'X', '1', '.', '9', 0}, next), false, 0, false, 5, 0},
      {"an unknown version skips its rest", stream(shortUnknown, {1, 2, 3, 4}), false, 14, true, 5, 0},
      {"an unknown version never skips past the end", stream(longUnknown, {}), true, 10, true, 5, 0},
      {"a block cut short ends the list", stream(VacMoldBlock('9', 10, {3}), {}), true, 14, false, 3, 0},
  };
  for (const Case& c : cases) {
    Remake();
    Tool().FRepeatCount = 5;
    Run().FProcessType = 0;
    dialogs.Messages.clear();
    TMemoryStream in(c.Data);
    EXPECT_EQ(mold->LoadFromStream(in), c.Stop) << c.Name;
    EXPECT_EQ(in.GetPosition(), start + c.Position) << c.Name;
    EXPECT_LE(in.GetPosition(), in.GetSize()) << c.Name;
    ASSERT_EQ(dialogs.Messages.size(), c.NewerMessage ? 1u : 0u) << c.Name;
    if (c.NewerMessage) {
      EXPECT_EQ(dialogs.Messages[0].Text, "You need newer version of program for reading this drawing");
    }
    EXPECT_EQ(Tool().FRepeatCount, c.Repeat) << c.Name;
    EXPECT_EQ(Run().FProcessType, c.ProcessType) << c.Name;
  }
}

TEST_F(VacMoldTest, TheLineParametersCarryTheMillRecordAndOneMoreByte) {
  CVacMoldParams params;
  params.FNearSide.NearEdgeShape = 2;
  params.FReserved = 7;
  TMemoryStream out;
  params.SaveToStream(&out);
  CMillParams plain;
  plain.FNearSide.NearEdgeShape = 2;
  TMemoryStream plainOut;
  plain.SaveToStream(&plainOut);
  ASSERT_EQ(out.Bytes().size(), plainOut.Bytes().size() + 1);
  EXPECT_EQ(out.Bytes().back(), 7);

  CVacMoldParams back;
  TMemoryStream in(out.Bytes());
  back.LoadFromStream(&in);
  EXPECT_EQ(back.FReserved, 7);
  EXPECT_EQ(back.FNearSide.NearEdgeShape, 2);
}

TEST_F(VacMoldTest, TheMoldAllowanceGrowsWithTheSheetThickness) {
  struct Case {
    double Margin, Height, Thickness, Allowance;
  };
  const Case cases[] = {
      {6.35, 20.0, 1.0, 20.0},   // thin sheet: the mold height
      {6.35, 20.0, 1.5, 40.0},   // thicker: twice the height
      {6.35, 5.0, 1.0, 12.7},    // a shallow mold: twice the margin
      {6.35, 5.0, 1.5, 12.7},
      {6.35, 20.0, 1.0001, 20.0},
  };
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(VacMoldToolAllowance(c.Margin, c.Height, c.Thickness), c.Allowance) << c.Thickness;
}

TEST_F(VacMoldTest, TheBasePlateHoldsTheCopiesInRowsCutToTheSheet) {
  struct Case {
    const char* Name;
    double Side1, Side2, CopyLength, CopyWidth;
    std::int32_t Copies;
    double Margin, Length, Width;
  };
  const Case cases[] = {
      // 5 copies, 3 fit along the sheet: 3 lengths by 2 widths plus the margins.
      {"two rows", 700, 600, 200, 100, 5, 10, 3 * 200 + 20, 2 * 100 + 20},
      {"fewer copies than a row", 700, 600, 200, 100, 2, 10, 2 * 200 + 20, 100 + 20},
      {"a row cut to the sheet", 610, 600, 200, 100, 3, 10, 610, 100 + 20},
      {"rows cut to the sheet", 700, 250, 200, 100, 9, 10, 620, 250},
      {"copy turned", 700, 600, 100, 200, 5, 10, 620, 220},
  };
  for (const Case& c : cases) {
    const TBasePlate plate = VacMoldBasePlate(c.Side1, c.Side2, c.CopyLength, c.CopyWidth, c.Copies, c.Margin);
    EXPECT_DOUBLE_EQ(plate.Length, c.Length) << c.Name;
    EXPECT_DOUBLE_EQ(plate.Width, c.Width) << c.Name;
  }
  // A copy longer than the sheet fails the record's price, not the program.
  EXPECT_THROW(VacMoldBasePlate(300, 200, 400, 100, 1, 10), EPriceCalculation);
  EXPECT_THROW(VacMoldBasePlate(300, 200, 300, 100, 1, 10), EPriceCalculation);
}

TEST_F(VacMoldTest, TheCopyFootprintGrowsOnlyWhenTheFormedWallIsTooThin) {
  // 100 x 50 copy, 2 mm sheet: a formed surface of 8000 mm² leaves 1.25 mm of wall.
  TCopyFootprint kept = VacMoldCopyFootprint(100, 50, 8000, 2.0, 1.2, true, 0, 0);
  EXPECT_DOUBLE_EQ(kept.Length, 100);
  EXPECT_DOUBLE_EQ(kept.Width, 50);
  // A wall of 1.5 needs A' = 6000 mm² of sheet: s² + 150 s + (5000 - 6000) = 0.
  TCopyFootprint grown = VacMoldCopyFootprint(100, 50, 8000, 2.0, 1.5, true, 0, 0);
  const double s = (-150 + std::sqrt(150.0 * 150.0 + 4 * 1000)) / 2;
  EXPECT_NEAR(grown.Length, 100 + s, 1e-9);
  EXPECT_NEAR(grown.Width, 50 + s, 1e-9);
  // The grown sheet area is A' exactly, so the wall is what was asked.
  EXPECT_NEAR(FormedWallThickness(2.0, grown.Length * grown.Width, 8000), 1.5, 1e-9);
  // Never smaller than the mold.
  TCopyFootprint byMold = VacMoldCopyFootprint(100, 50, 8000, 2.0, 1.2, true, 140, 30);
  EXPECT_DOUBLE_EQ(byMold.Length, 140);
  EXPECT_DOUBLE_EQ(byMold.Width, 50);
  // Without a thickness nothing grows.
  EXPECT_DOUBLE_EQ(VacMoldCopyFootprint(100, 50, 8000, 0.0, 1.5, true, 0, 0).Length, 100);
}

TEST_F(VacMoldTest, TheSheetComesFromTheBoundOrTheLastUsableFormingMachine) {
  double a = 0, b = 0;
  EXPECT_FALSE(Run().GetSheetSize(a, b));
  owner.Fabricators.Add(11, 1, {{8, 600}, {9, 500}, {35, 1.0}});
  owner.Fabricators.Add(11, 2, {{8, 900}, {9, 700}, {35, 2.5}});
  owner.Fabricators.Add(11, 3, {{8, 300}, {9, 300}, {35, 0.5}}, false);
  ASSERT_TRUE(Run().GetSheetSize(a, b));
  EXPECT_EQ(a, 900);
  EXPECT_EQ(b, 700);
  EXPECT_DOUBLE_EQ(Run().GetClampMargin(), 2.5);
  // 3 x 3 copies; the 100 mm strip left holds no turned copy.
  EXPECT_EQ(CVacMoldRun::CountCopiesOnSheet(900, 700, 300, 200), 9);
  EXPECT_EQ(CVacMoldRun::CountCopiesOnSheet(900, 700, 1000, 200), 0);
}

TEST_F(VacMoldTest, TrimLinesLeaveOnlyThePreparedCopy) {
  Rectangle(0, 0, 100, 80, kThroughCut, mtVacMold);
  Rectangle(-10, -10, 110, 90, kThroughCut, mtVacMoldDieCut);
  // The prepared copy: the mold's outline and trim lines in the Top view and a trim line in a
  // side view.
  auto copy = MakeDesign();
  auto view = [&copy](int i) { return dynamic_cast<CMachineDrawingContainer*>(copy->GetContainer(i)); };
  for (const auto& [x0, y0, x1, y1] : std::vector<std::array<double, 4>>{{0, 0, 100, 0}, {100, 0, 100, 80}})
    view(0)->AddStraightForMachine(mtVacMold, true, x0, y0, x1, y1);
  view(0)->AddStraightForMachine(mtVacMoldDieCut, true, -10, -10, 110, -10);
  view(0)->AddStraightForMachine(mtVacMoldDieCut, true, 110, -10, 110, 90);
  view(0)->AddStraightForMachine(mtVacMoldDieCut, true, 110, 90, -10, 90);
  view(3)->AddStraightForMachine(mtVacMoldDieCut, true, 0, 0, 50, 0);
  auto trimLines = [](CCollectionDrawingContainer& collection) {
    int count = 0;
    for (int i = 0; i < collection.GetCount(); ++i)
      if (auto* v = dynamic_cast<CMachineDrawingContainer*>(collection.GetContainer(i)))
        count += v->CountLinesOfMachine(mtVacMoldDieCut, true);
    return count;
  };
  ASSERT_EQ(trimLines(*copy), 4);
  // The part processes its machines as it holds them, the die cutter as the composite: the
  // composite's processing is its run's.
  dieCut->ProcessRegions(copy.get(), 0);
  EXPECT_EQ(trimLines(*copy), 0);
  EXPECT_EQ(view(0)->CountLinesOfMachine(mtVacMold, true), 2);
  // The design the customer draws keeps its trim line.
  dieCut->ProcessRegions(design.get(), 0);
  dieCut->RunMachine()->ProcessRegions(design.get(), 0);
  EXPECT_EQ(trimLines(*design), 4);
}

// The mold processed through its composite, as the part holds it, is processed by its run, which
// hands the mold's lines to the mill: a recess keeps the height drawn for it (the plain heights
// would make it a hole through the mold, the outline's first region alone keeping its height).
TEST_F(VacMoldTest, TheMoldsLinesKeepTheirHeightsThroughTheComposite) {
  Mill();
  CGroup* rim = Rectangle(0, 0, 100, 80, kThroughCut, mtVacMold);
  rim->SetHeight(1, 20.0);
  CCircle* recess = Circle(50, 40, 15, kThroughCut, mtVacMold);
  recess->SetHeight(1, 8.0);
  std::unique_ptr<CCollectionDrawingContainer> copy(design->CreateCopy(false));
  mold->ProcessRegions(copy.get(), 0);
  auto* top = dynamic_cast<CMachineDrawingContainer*>(copy->GetContainer(0));
  ASSERT_NE(top, nullptr);
  ASSERT_EQ(top->GetRegionCount(mtVacMold), 2);
  std::vector<double> heights;
  for (int i = 0; i < 2; ++i) heights.push_back(top->GetRegion(mtVacMold, i)->GetLineHeight());
  std::sort(heights.begin(), heights.end());
  EXPECT_NEAR(heights[0], 8.0, 1e-9);
  EXPECT_NEAR(heights[1], 20.0, 1e-9);
}

TEST_F(VacMoldTest, TheMillGetsItsOwnBackAfterEveryLoan) {
  CMill& m = Mill();
  owner.MachineMaterialCode = 1;
  Tool().SetMaterialCode(91);
  PlainRecord& moldMill = owner.Fabricators.Add(12, 40, {});
  PlainSingleFabRecord toolRecord(&moldMill, &Tool());
  Tool().SetSFR(&toolRecord);
  // The mold's process: its fabricator machines are the mill's entries while the mold is lent.
  TManufacturingProcess moldProcess;
  moldProcess.MT = &Tool();
  Tool().SetMfgProcess(&moldProcess);
  const CMill::TLentState before = m.GetLentState();
  TManufacturingProcess* ownEntries = m.EntriesProcess();
  ASSERT_NE(ownEntries, &moldProcess);
  auto expectOwn = [&](const char* when) {
    EXPECT_EQ(m.EntriesProcess(), ownEntries) << when;
    const CMill::TLentState now = m.GetLentState();
    EXPECT_EQ(now.MaterialCode, before.MaterialCode) << when;
    EXPECT_EQ(now.Process, before.Process) << when;
    EXPECT_EQ(now.SFR, before.SFR) << when;
    EXPECT_EQ(now.MTI, before.MTI) << when;
    EXPECT_EQ(now.MachineId, before.MachineId) << when;
    EXPECT_EQ(owner.MachineMaterialCode, 1) << when;
  };

  {
    CMillLoan loan(Tool(), m, 12);
    const CMill::TLentState lent = m.GetLentState();
    EXPECT_EQ(lent.MaterialCode, 91);
    EXPECT_EQ(lent.SFR, &toolRecord);
    EXPECT_EQ(lent.MTI, 12);
    EXPECT_EQ(lent.MachineId, 12);
    EXPECT_EQ(lent.Process, &moldProcess);
    EXPECT_EQ(m.EntriesProcess(), &moldProcess) << "the mill plans with the mold's fabricator machines";
  }
  expectOwn("after a scope");

  EXPECT_THROW(
      {
        CMillLoan loan(Tool(), m, 12);
        throw std::runtime_error("planning failed");
      },
      std::runtime_error);
  expectOwn("after an exception");

  Tool().AssignOperations(mtVacMold);
  expectOwn("after the assignment");

  // This mill has no simulator, so no simulation will tell its end: the mold comes back at once.
  EXPECT_EQ(Tool().CreateSimulator(), nullptr);
  EXPECT_FALSE(Tool().IsLentToMill());
  expectOwn("without a simulator");
  Tool().SetSFR(nullptr);
  Tool().SetMfgProcess(nullptr);
}

TEST_F(VacMoldTest, TheMillSimulatorsEndHandsTheMoldBack) {
  const TMillSimulatorFactory previousSimulators = SetMillSimulatorFactory(CreateMillSimulator);
  const TSimulationEndCallback previousEnd = SetSimulationEndCallback(EndMoldSimulation);
  CMill& m = Mill();
  const std::int32_t ownMTI = m.GetLentState().MTI;
  auto* simulator = dynamic_cast<CMillSimulator*>(Tool().CreateSimulator());
  ASSERT_NE(simulator, nullptr);
  EXPECT_EQ(simulator->OwnerType, mtVacMold) << "the simulator names the mold as its owner";
  EXPECT_TRUE(Tool().IsLentToMill());
  EXPECT_EQ(m.GetLentState().MTI, 12);
  simulator->Stop();
  EXPECT_FALSE(Tool().IsLentToMill()) << "the simulation's end hands the mold back";
  EXPECT_EQ(m.GetLentState().MTI, ownMTI);
  SetSimulationEndCallback(previousEnd);
  SetMillSimulatorFactory(previousSimulators);
}

TEST_F(VacMoldTest, ALoanLeavesAnUnchangedDesignUnmodifiedButKeepsChangesMadeDuringIt) {
  CMill& m = Mill();
  owner.MaterialChangeMarksModified = true;
  owner.MachineMaterialCode = 1;
  Tool().SetMaterialCode(91);

  owner.DesignModified = false;
  { CMillLoan loan(Tool(), m, 12); }
  EXPECT_FALSE(owner.DesignModified) << "the swap alone is no change";

  owner.DesignModified = false;
  Tool().CreateSimulator();
  EXPECT_FALSE(owner.DesignModified);
  Tool().EndSimulation();
  EXPECT_FALSE(owner.DesignModified);

  owner.DesignModified = false;
  {
    CMillLoan loan(Tool(), m, 12);
    owner.MarkDesignModified();  // the user changed the design meanwhile
  }
  EXPECT_TRUE(owner.DesignModified);

  owner.DesignModified = true;
  { CMillLoan loan(Tool(), m, 12); }
  EXPECT_TRUE(owner.DesignModified);
}

TEST_F(VacMoldTest, TheMoldsCopiesFitOnTheSheetOrNotAndTheRawSheetAddsTheClampMargins) {
  // A 100 x 80 mold on a 2 mm sheet whose formed surface is 10000 mm², on a 220 x 90 sheet that
  // holds two copies side by side (turned, none fits) and needs an inch of clamping all round.
  Rectangle(0, 0, 100, 80, kThroughCut, mtVacMold);
  owner.Thickness = 2.0;
  owner.Fabricators.Add(11, 1, {{8, 220}, {9, 90}, {35, 1.0}});
  std::vector<bool> progress;
  const TVacMoldPartFacts previous = SetVacMoldPartFacts([&progress](bool showProgress) {
    progress.push_back(showProgress);
    TPartProperties facts;
    facts.SurfaceArea = 10000;
    return facts;
  });
  ASSERT_LT(Tool().GetPartHeight(), 80.0) << "the mold's allowance stays inside the part";

  struct Case {
    std::int32_t Repeat;
    bool Raw, Progress, Fits;
    double Length, Width, Wall;
  };
  const Case cases[] = {
      {1, false, true, true, 220, 90, 2.0},                   // the whole sheet for one copy
      {2, false, false, true, 220, 90, 2.0 * 9900 / 10000},   // half the sheet each
      {3, false, true, false, 220, 90, 2.0 * 6600 / 10000},   // a third: too many copies
      {2, true, false, true, 220 + 50.8, 90 + 50.8, 2.0 * 9900 / 10000},
      {3, true, true, false, 220 + 50.8, 90 + 50.8, 2.0 * 6600 / 10000},
  };
  for (const Case& c : cases) {
    Tool().FRepeatCount = c.Repeat;
    progress.clear();
    double length = 0, width = 0, wall = 0;
    std::int32_t copies = -1;
    const bool fits = c.Raw ? Run().FitCopiesOnRawSheet(length, width, &copies, c.Progress, wall)
                            : Run().FitCopiesOnSheet(length, width, &copies, c.Progress, wall);
    EXPECT_EQ(fits, c.Fits) << c.Repeat << (c.Raw ? " raw" : "");
    EXPECT_EQ(copies, 2) << c.Repeat;
    EXPECT_NEAR(length, c.Length, 1e-9) << c.Repeat;
    EXPECT_NEAR(width, c.Width, 1e-9) << c.Repeat;
    EXPECT_NEAR(wall, c.Wall, 1e-12) << c.Repeat;
    EXPECT_EQ(progress, std::vector<bool>{c.Progress}) << "the facts computed once, with the caller's progress flag";
  }
  // The count is optional.
  double length = 0, width = 0, wall = 0;
  Tool().FRepeatCount = 1;
  EXPECT_TRUE(Run().FitCopiesOnSheet(length, width, nullptr, false, wall));

  // A shop without forming machines has no sheet: nothing fits and the wall is nothing.
  owner.Fabricators.ByMTI.clear();
  EXPECT_FALSE(Run().FitCopiesOnSheet(length, width, nullptr, false, wall));
  EXPECT_EQ(length, 0.0);
  EXPECT_EQ(wall, 0.0);
  SetVacMoldPartFacts(previous);
}

TEST_F(VacMoldTest, TheStockIsTheRawSheetAndTheBlankTheSheetThickPartWithItsClampedRim) {
  Rectangle(0, 0, 100, 80, kThroughCut, mtVacMold);
  owner.Thickness = 2.0;
  owner.Fabricators.Add(11, 1, {{8, 220}, {9, 90}, {35, 1.0}});
  const TVacMoldPartFacts previous = SetVacMoldPartFacts([](bool) {
    TPartProperties facts;
    facts.SurfaceArea = 10000;
    return facts;
  });
  double width = 0, length = 0, height = 0;
  Run().GetExtents(width, length, height);

  // The composite the part holds answers with its run's shapes.
  CMaterialShape blank, stock;
  mold->GetPartBlockShape(blank);
  mold->GetStockShape(stock);
  EXPECT_NEAR(blank.X, width / 25.4 + 2.0, 1e-12);
  EXPECT_NEAR(blank.Y, length / 25.4 + 2.0, 1e-12);
  EXPECT_NEAR(blank.Z, 2.0 / 25.4, 1e-12) << "the blank is as thick as the sheet, not the mold";
  EXPECT_NEAR(stock.X, (220 + 50.8) / 25.4, 1e-12) << "the raw sheet with its clamped rim";
  EXPECT_NEAR(stock.Y, (90 + 50.8) / 25.4, 1e-12);
  EXPECT_NEAR(stock.Z, blank.Z, 1e-12);

  // Without forming machines there is no sheet to buy, and no clamping margin either.
  owner.Fabricators.ByMTI.clear();
  mold->GetPartBlockShape(blank);
  mold->GetStockShape(stock);
  EXPECT_NEAR(blank.X, width / 25.4, 1e-12);
  EXPECT_EQ(stock.X, 0.0);
  EXPECT_EQ(stock.Y, 0.0);
  SetVacMoldPartFacts(previous);
}
