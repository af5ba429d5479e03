// The injection molding on the plain shop of the sheet tests: the composite as the shop makes
// it, the mold's block against bytes written by hand, the run's texts in sets of parts, the
// clamping margin on the blank, the heights, the line summary, and the mold lent to the mill
// for planning and for a simulation.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "app/info_rich_text.h"
#include "forming/injection_mold.h"
#include "forming/vacuum_mold.h"
#include "foundation/data_table.h"
#include "foundation/unit_text.h"
#include "machines/machine_specification.h"
#include "machines/material_shape.h"
#include "mill/mill.h"
#include "mill/mill_services.h"
#include "forming/support/mold_fixture.h"
#include "toolpaths/mill_simulator.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Writes the value as four bytes, lowest first. The cast to unsigned comes before the shift, so
// negative values give their two's complement bytes: 1001 (0x3E9) becomes E9 03 00 00, and -7
// becomes F9 FF FF FF.
void PutInt(Bytes& bytes, std::int32_t value) {
  for (int k = 0; k < 4; ++k) bytes.push_back(static_cast<std::uint8_t>((static_cast<std::uint32_t>(value) >> (8 * k)) & 0xff));
}

// Remembers the machine type the mill plans for when its assigner is made.
class RecordingAssigner : public IOperationAssigner {
public:
  // Does nothing and keeps nothing; the planning test reads the mill's state in the factory that
  // makes this object.
  void AssignOperations(std::int32_t) override {}
};

class InjectionMoldTest : public MoldShopTest {
protected:
  InjectionMoldTest() {
    RegisterInjectionMoldingParamsClass();
    Remake();
  }
  ~InjectionMoldTest() override {
    Run().SetSFR(nullptr);
    Tool().SetSFR(nullptr);
  }

  // The new molding is made before the assignment destroys the old one, and the shop entry is then
  // pointed at it. Tests call this for a mold in its starting state, with a repeat count of 1, or
  // to destroy a mold in the middle of its simulation.
  void Remake() {
    mold = NewMachine<CInjectionMolding>(owner, kInjectionMoldRunMTI);
    PutInShop(mtInjectionMolding, mold.get());
  }
  CInjectionMoldingRun& Run() { return *mold->GetRun(); }
  CInjectionMoldTool& Tool() { return *mold->GetTool(); }
  // The framework's tool block of the mold as it stands.
  Bytes ToolBlock() {
    // The qualified call skips the mold's own SaveToStream, so the word and the repeat count which
    // that adds are left out.
    TMemoryStream out;
    Tool().CToolFabricationMachine::SaveToStream(out);
    return out.Bytes();
  }
  std::unique_ptr<CInjectionMolding> mold;
};

}  // namespace

TEST_F(InjectionMoldTest, TheCompositeIsMadeOfItsRunAndMoldAndIsNotOfferedInTheLists) {
  EXPECT_EQ(mold->GetMTT(), mtInjectionMolding);
  EXPECT_EQ(mold->GetMTI(), 16);
  EXPECT_EQ(Run().GetMTI(), 16);
  EXPECT_EQ(Tool().GetMTI(), 15);
  EXPECT_EQ(Run().GetMTT(), mtInjectionMolding);
  EXPECT_EQ(Tool().GetMTT(), mtInjectionMolding);
  EXPECT_EQ(Run().FTool, &Tool());
  EXPECT_EQ(Tool().FRun, &Run());
  EXPECT_EQ(Run().GetCompositeMachine(), mold.get());
  EXPECT_EQ(Tool().GetCompositeMachine(), mold.get());
  EXPECT_EQ(Run().FConstantsSection, "InjectionMoldingRun");
  EXPECT_EQ(Tool().FConstantsSection, "InjectionMoldingTool");
  EXPECT_EQ(Run().FAppropriateColumn, "InjectionMoldingAppropriate");
  EXPECT_EQ(Tool().FAppropriateColumn, "InjectionMoldingToolAppropriate");
  EXPECT_EQ(Run().GetProcessName(), "Injection molding run");
  EXPECT_EQ(Tool().GetProcessName(), "Injection molding tool");
  EXPECT_EQ(mold->GetDisplayName(), "Injection Mold Run");
  EXPECT_EQ(Tool().GetName(), "Injection Mold Tool");
  EXPECT_EQ(Tool().FRepeatCount, 1);

  EXPECT_FALSE(mold->VisibleInUI);
  // The casts give the list one element type, which the loop needs because the composite, the run
  // and the mold are different classes.
  for (CFabricationMachine* machine : {static_cast<CFabricationMachine*>(mold.get()),
                                       static_cast<CFabricationMachine*>(&Run()),
                                       static_cast<CFabricationMachine*>(&Tool())}) {
    EXPECT_FALSE(machine->FFlatPart) << machine->GetProcessName();
    EXPECT_TRUE(machine->FAllowedInAllViews) << machine->GetProcessName();
  }
  EXPECT_FALSE(mold->FCheckStandardThickness);
  EXPECT_FALSE(Run().FCheckStandardThickness) << "the run's expert asks no standard thickness";
  EXPECT_TRUE(mold->FHasSpecifications);
  EXPECT_TRUE(mold->FSpecsResettable);
  EXPECT_FALSE(Run().MachineOptions.Calculator.PriceSetupJob) << "no setup job from properties 13 and 14";
  EXPECT_FALSE(Tool().FPriceStockSawing);
  EXPECT_NE(dynamic_cast<CInjectionMoldingParams*>(mold->CreateLineParams().get()), nullptr);
  // Teal, under the machine's name.
  EXPECT_EQ(mold->GetColor(), 0x808000u);
}

TEST_F(InjectionMoldTest, TheMoldsBlockIsTheToolBlockThenTheWordAndTheRepeatCount) {
  Tool().FRepeatCount = 4;
  TMemoryStream out;
  Tool().SaveToStream(out);
  Bytes expected = ToolBlock();
  // The size is taken before the tail is added, because the cases below cut the plain tool block
  // out of expected and measure stream positions from its end.
  const std::size_t toolBlock = expected.size();
  // Two little-endian 32-bit integers: 0x3E9, the word 1001, then the repeat count 4.
  const Bytes tail = {0xE9, 0x03, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00};
  expected.insert(expected.end(), tail.begin(), tail.end());
  EXPECT_EQ(out.Bytes(), expected);

  // The composite adds nothing to its halves' blocks.
  TMemoryStream whole;
  mold->SaveToStream(whole);
  TMemoryStream halves;
  Run().SaveToStream(halves);
  Tool().SaveToStream(halves);
  EXPECT_EQ(whole.Bytes(), halves.Bytes());

  struct Case {
    const char* Name;
    Bytes After;  // behind the tool block
    // The return value expected of LoadFromStream; in the cases below it is true only where the
    // word 1001 is present but its repeat count is missing.
    bool Stop;
    std::int64_t Position;  // after the tool block
    std::int32_t Repeat;    // the mold held 1 before reading
  };
  Bytes withTag;
  PutInt(withTag, 1001);
  Bytes tagAndFour = withTag;
  PutInt(tagAndFour, 4);
  Bytes tagAndZero = withTag;
  PutInt(tagAndZero, 0);
  Bytes tagAndMinus = withTag;
  PutInt(tagAndMinus, -7);
  // The word 1000 is below 1001, so the loader takes no repeat count: the stream stands at
  // position 0 behind the tool block afterwards, with both the word and the 4 still unread.
  Bytes older;
  PutInt(older, 1000);
  PutInt(older, 4);
  const Case cases[] = {
      {"the repeat count 4", tagAndFour, false, 8, 4},
      {"before the repeat count: the next block's bytes stay", older, false, 0, 1},
      {"a repeat count 0 reads as 1", tagAndZero, false, 8, 1},
      {"a negative repeat count reads as 1", tagAndMinus, false, 8, 1},
      {"nothing after the tool block", {}, false, 0, 1},
      {"two stray bytes stay", {0xE9, 0x03}, false, 0, 1},
      {"a block cut short after the word ends the list", withTag, true, 4, 1},
  };
  for (const Case& c : cases) {
    // Each case needs a new mold: a repeat count read by the case before would hide whether this
    // one kept the 1 or set it.
    Remake();
    Bytes bytes(expected.begin(), expected.begin() + static_cast<std::ptrdiff_t>(toolBlock));
    bytes.insert(bytes.end(), c.After.begin(), c.After.end());
    TMemoryStream in(bytes);
    EXPECT_EQ(Tool().LoadFromStream(in), c.Stop) << c.Name;
    EXPECT_EQ(in.GetPosition(), static_cast<std::int64_t>(toolBlock) + c.Position) << c.Name;
    EXPECT_EQ(Tool().FRepeatCount, c.Repeat) << c.Name;
  }
}

TEST_F(InjectionMoldTest, TheRunSpeaksOfSetsOfPartsWhenTheMoldHoldsSeveralCopies) {
  struct Case {
    std::int32_t Copies;
    const char* Machining;
    const char* Unit;
    const char* Note;
  };
  const Case cases[] = {
      {1, "Machining", "part", ""},
      {3, "Machining set of 3 parts", "set of 3 parts", "set of 3 parts"},
      {12, "Machining set of 12 parts", "set of 12 parts", "set of 12 parts"},
  };
  // One copy gives the plain texts and an empty note; with 3 copies the unit, the note and the
  // machining caption all name the set. The specification line gives the bare count either way.
  for (const Case& c : cases) {
    Tool().FRepeatCount = c.Copies;
    EXPECT_EQ(Run().GetMachiningCaption(), c.Machining) << c.Copies;
    EXPECT_EQ(Run().GetPartUnitText(), c.Unit) << c.Copies;
    EXPECT_EQ(Run().GetPartUnitNote(), c.Note) << c.Copies;
    CInfoLineBuffer lines;
    Run().WriteSpecLines(lines);
    ASSERT_EQ(lines.GetLineCount(), 1) << c.Copies;
    EXPECT_EQ(lines.GetLine(0), "Repeat count: " + std::to_string(c.Copies));
  }
}

TEST_F(InjectionMoldTest, TheClampingMarginGrowsTheBlanksPlanOnEachSide) {
  Rectangle(0, 0, 100, 60, kThroughCut, mtInjectionMolding);
  CMaterialShape plain;
  // The base class's shape, taken by a qualified call, has no clamping margin in it and so serves
  // as the measure for the sizes below.
  Run().CRunFabricationMachine::GetPartBlockShape(plain);

  // Bound to a press with a margin of 0.5: both plan sizes grow by 1.0, the height stays.
  PlainRecord& press = owner.Fabricators.Add(16, 1, {{35, 0.5}});
  // The second press has the larger margin, so a result of 0.5 shows that the bound press decides,
  // and 2.0 after unbinding shows the maximum over both.
  owner.Fabricators.Add(16, 2, {{35, 2.0}});
  PlainSingleFabRecord record(&press, &Run());
  Run().SetSFR(&record);
  EXPECT_DOUBLE_EQ(Run().GetClampMargin(), 0.5);
  CMaterialShape blank;
  Run().GetPartBlockShape(blank);
  EXPECT_DOUBLE_EQ(blank.X, plain.X + 1.0);
  EXPECT_DOUBLE_EQ(blank.Y, plain.Y + 1.0);
  EXPECT_DOUBLE_EQ(blank.Z, plain.Z);
  CMaterialShape viaComposite;
  mold->GetPartBlockShape(viaComposite);
  EXPECT_DOUBLE_EQ(viaComposite.X, blank.X);

  // Unbound: the largest margin over the presses.
  Run().SetSFR(nullptr);
  EXPECT_DOUBLE_EQ(Run().GetClampMargin(), 2.0);

  // The bound press must state its margin.
  PlainRecord& silent = owner.Fabricators.Add(16, 3, {});
  PlainSingleFabRecord silentRecord(&silent, &Run());
  Run().SetSFR(&silentRecord);
  // Without property 35 the margin is an error rather than 0; a bound press that lacks it is not
  // passed over in favour of the others' margins.
  EXPECT_THROW(Run().GetClampMargin(), EDataInvalid);
  Run().SetSFR(nullptr);
}

TEST_F(InjectionMoldTest, TheMoldIsTenMillimetresHighAndTheRunAsHighAsItsHighestRegion) {
  EXPECT_EQ(Tool().GetPartHeight(), 10.0);
  EXPECT_EQ(Run().GetPartHeight(), -999999.999999) << "no regions: the undefined height";
  // The composite gives its run's height, not the mold's 10.0.
  EXPECT_EQ(mold->GetPartHeight(), -999999.999999);
}

TEST_F(InjectionMoldTest, ALinesSummaryGivesItsHeightByModeAndItsNearEdgeAndSideAngle) {
  CGroup* line = Rectangle(0, 0, 100, 60, kThroughCut, mtInjectionMolding);
  auto* params = dynamic_cast<CInjectionMoldingParams*>(line->GetItem(0)->GetMachineParams());
  ASSERT_NE(params, nullptr) << "the lines carry the injection molding's parameters";
  const double right = std::numbers::pi / 2;
  // The expected texts take lengths and angles from the formatters, so the test is not tied to one
  // fixed unit.
  const AnsiString rightAngle = FormatAngleInCurrentUnits(right);
  struct Case {
    const char* Name;
    std::uint8_t Mode;
    double Height;
    std::uint8_t NearEdge;
    double Angle;
    AnsiString Expected;
  };
  // Near edge shapes 0, 1 and 2 read as Strt, Rnd and Chmfr. The last case adds pi/18, 10 degrees,
  // to the right angle, which makes 100 degrees.
  const Case cases[] = {
      {"absolute", 1, 12.0, 0, right, " " + FormatLengthInDisplayUnitsDefault(12.0) + " absolute; Strt near; " + rightAngle},
      {"rounded near edge", 1, 12.0, 1, right, " " + FormatLengthInDisplayUnitsDefault(12.0) + " absolute; Rnd near; " + rightAngle},
      {"chamfered, wall at 100 degrees", 1, 5.0, 2, right + std::numbers::pi / 18,
       " " + FormatLengthInDisplayUnitsDefault(5.0) + " absolute; Chmfr near; " +
           FormatAngleInCurrentUnits(right + std::numbers::pi / 18)},
  };
  params->FNearSide.SideWallAngle = right;
  for (const Case& c : cases) {
    line->SetHeight(c.Mode, c.Height);
    params->FNearSide.NearEdgeShape = c.NearEdge;
    params->FNearSide.SideWallAngle = c.Angle;
    EXPECT_EQ(InjectionMoldLineSummary(line), c.Expected) << c.Name;
    // Expected starts with a space and the name ends with one, so the full text has two spaces
    // between them, as spelled out further down.
    EXPECT_EQ(line->GetPropertyText(kLineMachineTextCode, AnsiString()), "Injection Mold Run " + c.Expected) << c.Name;
  }
  params->FNearSide.NearEdgeShape = 0;
  params->FNearSide.SideWallAngle = right;
  // Relative to the region around it: 5 below an outline 20 high.
  CGroup* outline = Rectangle(-20, -20, 150, 100, kThroughCut, mtInjectionMolding);
  outline->SetHeight(1, 20.0);
  line->SetHeight(2, -5.0);
  // Confirms that the outline is taken as the region around the line; otherwise a wrong text could
  // come from the nesting rather than from the summary.
  ASSERT_NEAR(line->GetRelativeHeight(), -5.0, 1e-9);
  EXPECT_EQ(InjectionMoldLineSummary(line),
            " " + FormatLengthInDisplayUnitsDefault(-5.0) + " relative; Strt near; " + rightAngle);
  // Without a height in any mode: "Undefined".
  line->SetHeight(1, UndefinedHeight);
  EXPECT_EQ(InjectionMoldLineSummary(line), "Undefined; Strt near; " + rightAngle);

  // A group read from a design names its members' machine whatever its own field holds.
  line->SetHeight(1, 12.0);
  line->MachineType = mtCNCPunch;
  EXPECT_EQ(line->GetPropertyText(kLineMachineTextCode, AnsiString()),
            "Injection Mold Run  " + FormatLengthInDisplayUnitsDefault(12.0) + " absolute; Strt near; " + rightAngle);
  line->MachineType = mtInjectionMolding;

  // The parameters answer code 101 for the line that owns them, nothing otherwise.
  params->OwnerLine = line;
  line->SetHeight(1, 12.0);
  params->FNearSide.NearEdgeShape = 0;
  params->FNearSide.SideWallAngle = right;
  EXPECT_EQ(params->GetPropertyText(kLineMachineTextCode),
            "Injection Mold Run  " + FormatLengthInDisplayUnitsDefault(12.0) + " absolute; Strt near; " + rightAngle);
  EXPECT_EQ(params->GetPropertyText(100), "");
  CInjectionMoldingParams loose;
  EXPECT_EQ(loose.GetPropertyText(kLineMachineTextCode), "");
}

TEST_F(InjectionMoldTest, TheMillGetsItsOwnBackAfterAnAssignmentAndPlansForTypeTwenty) {
  CMill& m = Mill();
  owner.MachineMaterialCode = 1;
  owner.MaterialChangeMarksModified = true;
  // The mold's material, 91, differs from the machine material, 1, so a code that is not restored
  // after the assignment shows up in the comparisons below.
  Tool().SetMaterialCode(91);
  PlainRecord& moldMill = owner.Fabricators.Add(15, 40, {});
  PlainSingleFabRecord toolRecord(&moldMill, &Tool());
  Tool().SetSFR(&toolRecord);
  TManufacturingProcess moldProcess;
  moldProcess.MT = &Tool();
  Tool().SetMfgProcess(&moldProcess);
  const CMill::TLentState before = m.GetLentState();
  TManufacturingProcess* ownEntries = m.EntriesProcess();

  // Filled while the factory runs, which is the moment the mill stands in for the mold. Comparing
  // with one-element vectors also proves that the factory was called exactly once.
  std::vector<std::uint8_t> plannedFor;
  std::vector<std::int32_t> lentMTI;
  std::vector<TManufacturingProcess*> entriesOf;
  const TOperationAssignerFactory previous =
      SetMillOperationAssignerFactory([&](CMachineTool& machine) -> std::unique_ptr<IOperationAssigner> {
        auto& planning = dynamic_cast<CMill&>(machine);
        plannedFor.push_back(planning.GetAssignMachineType());
        lentMTI.push_back(planning.GetLentState().MTI);
        entriesOf.push_back(planning.EntriesProcess());
        return std::make_unique<RecordingAssigner>();
      });
  // Cleared only now, since the material change above may have marked the design; a mark found
  // afterwards can then come only from the assignment.
  owner.DesignModified = false;
  Tool().AssignOperations(0);
  // The factory captures the test's local vectors by reference, so it is taken out as soon as the
  // planning is done.
  SetMillOperationAssignerFactory(previous);

  EXPECT_EQ(plannedFor, std::vector<std::uint8_t>{mtInjectionMolding});
  EXPECT_EQ(lentMTI, std::vector<std::int32_t>{15}) << "the mill plans as the mold";
  EXPECT_EQ(entriesOf, std::vector<TManufacturingProcess*>{&moldProcess}) << "with the mold's fabricator machines";
  EXPECT_EQ(m.EntriesProcess(), ownEntries) << "and with its own again afterwards";
  const CMill::TLentState after = m.GetLentState();
  EXPECT_EQ(after.MaterialCode, before.MaterialCode);
  EXPECT_EQ(after.Process, before.Process);
  EXPECT_EQ(after.SFR, before.SFR);
  EXPECT_EQ(after.MTI, before.MTI);
  EXPECT_EQ(after.MachineId, before.MachineId);
  EXPECT_EQ(owner.MachineMaterialCode, 1);
  EXPECT_FALSE(owner.DesignModified) << "an unmodified design stays unmodified";
  EXPECT_EQ(m.GetAssignMachineType(), 0);
  // moldProcess is a local of the test, so the mold must let go of it before the test ends.
  Tool().SetMfgProcess(nullptr);
}

TEST_F(InjectionMoldTest, TheSimulationsEndHandsTheMoldBackAndClearsItsFlatPartMark) {
  const TMillSimulatorFactory previousSimulators = SetMillSimulatorFactory(CreateMillSimulator);
  // Stop reaches EndMoldSimulation through this callback, which is how the mold gets handed back;
  // both replaced hooks are restored at the end of the test.
  const TSimulationEndCallback previousEnd = SetSimulationEndCallback(EndMoldSimulation);
  CMill& m = Mill();
  owner.MachineMaterialCode = 1;
  owner.MaterialChangeMarksModified = true;
  Tool().SetMaterialCode(91);
  const CMill::TLentState before = m.GetLentState();
  owner.DesignModified = false;

  // The composite's simulation is the mold's (the pricing information asks the machine of type 20).
  auto* simulator = dynamic_cast<CMillSimulator*>(mold->CreateSimulator());
  ASSERT_NE(simulator, nullptr);
  EXPECT_EQ(simulator->OwnerType, mtInjectionMolding) << "the simulator names the mold as its owner";
  EXPECT_TRUE(Tool().IsLentToMill());
  EXPECT_TRUE(Tool().FFlatPart);
  EXPECT_EQ(m.GetLentState().MTI, 15);
  EXPECT_EQ(m.GetLentState().MaterialCode, 91);

  // The end of another mold's simulation is not this mold's.
  EndMoldSimulation(mtVacMold);
  // EndMoldSimulation goes by the machine type it is given: mtVacMold leaves this mold lent,
  // whereas mtInjectionMolding, the simulator's owner type, ends the loan.
  EXPECT_TRUE(Tool().IsLentToMill());

  simulator->Stop();
  EXPECT_FALSE(Tool().IsLentToMill()) << "the simulation's end hands the mold back";
  EXPECT_FALSE(Tool().FFlatPart);
  const CMill::TLentState after = m.GetLentState();
  EXPECT_EQ(after.MTI, before.MTI);
  EXPECT_EQ(after.MachineId, before.MachineId);
  EXPECT_EQ(after.MaterialCode, before.MaterialCode);
  EXPECT_EQ(after.SFR, before.SFR);
  EXPECT_EQ(after.Process, before.Process);
  EXPECT_EQ(owner.MachineMaterialCode, 1);
  EXPECT_FALSE(owner.DesignModified);

  // A mold that goes while its simulation runs is forgotten: the end reaches nothing.
  ASSERT_NE(Tool().CreateSimulator(), nullptr);
  // Remake destroys the lent mold and puts another in the shop. No expectation follows: the point
  // is that the call after it must not reach the destroyed mold.
  Remake();
  EndMoldSimulation(mtInjectionMolding);
  SetSimulationEndCallback(previousEnd);
  SetMillSimulatorFactory(previousSimulators);
}

TEST_F(InjectionMoldTest, WithoutAMillTheMoldIsNeitherPlannedNorSimulated) {
  // Unlike the two tests before, this one does not call Mill(), so there is no mill to borrow:
  // planning returns false, the simulator is null, and the mold must not be left marked as lent or
  // flat.
  EXPECT_FALSE(Tool().AssignOperations(0));
  EXPECT_EQ(Tool().CreateSimulator(), nullptr);
  EXPECT_FALSE(Tool().IsLentToMill());
  EXPECT_FALSE(Tool().FFlatPart);
}
