// The injection molding's experts and price calculators: what start-up installs, which of the
// framework's checks each expert registers (the run none of the line checks, the mold the common
// and 3D line checks but none of the milling expert's own or the material checks), an open line
// through both, the mold's tooling level, and a mold not to be made costing nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "forming/injection_mold.h"
#include "forming/injection_mold_expert.h"
#include "forming/injection_mold_price_calc.h"
#include "pricing/support/pricing_job.h"
#include "sheet/support/runnable_expert.h"
#include "sheet/support/sheet_fixture.h"

namespace {

// Runs a whole level as a validation runs it.
template <class Base>
class LevelExpert : public CRunnableExpert<Base> {
public:
  using CRunnableExpert<Base>::CRunnableExpert;
  // Registration happens once, on the first call, and the old error is cleared so that a second
  // run on the same expert starts fresh. FMode is set before PrepareRun and goes back to
  // kNoExpertRun after FinishRun, so PrepareRun, the checks and FinishRun are all called under the
  // requested mode.
  bool RunWholeLevel(std::uint8_t level, std::uint8_t mode) {
    if (!this->ChecksRegistered()) this->RegisterAllChecks();
    this->ResetError();
    this->FMode = mode;
    this->PrepareRun();
    const bool passed = this->RunLevel(level) && !this->HasError();
    this->FinishRun();
    this->FMode = kNoExpertRun;
    return passed;
  }
  int CountAtLevel(std::uint8_t level) {
    // Registers first, so a count of 0 means that the expert registers nothing at this level and
    // not that its checks have yet to be registered.
    if (!this->ChecksRegistered()) this->RegisterAllChecks();
    int count = 0;
    for (int i = 0; i < this->GetChecksCount(); ++i)
      if (this->GetCheck(i)->FLevel == level) ++count;
    return count;
  }
};
using RunExpert = LevelExpert<CInjectionMoldExpert>;
using ToolExpert = LevelExpert<CInjectionMoldToolExpert>;

class InjectionMoldExpertTest : public SheetTest {
protected:
  // The factories go in before NewMachine, so the molding finds the runnable experts rather than
  // the ones start-up installs; Run() and Tool() depend on that for their casts. The parameter
  // class is registered before a test draws lines for the injection molding.
  InjectionMoldExpertTest() {
    RegisterInjectionMoldingParamsClass();
    TInjectionMoldCompanions companions;
    companions.RunExpert = [](CMachineTool& machine) -> std::unique_ptr<IMachineExpert> {
      return std::make_unique<RunExpert>(machine);
    };
    companions.ToolExpert = [](CMachineTool& machine) -> std::unique_ptr<IMachineExpert> {
      return std::make_unique<ToolExpert>(machine);
    };
    previous_ = SetInjectionMoldCompanions(std::move(companions));
    molding = NewMachine<CInjectionMolding>(owner, kInjectionMoldRunMTI);
    owner.Shop[mtInjectionMolding] = molding.get();
    works.Machines[mtInjectionMolding] = molding.get();
  }
  // This body runs before the members are destroyed, so the molding still exists while its record
  // is unbound and its entries are erased. The companions set aside by the constructor go back
  // last, leaving later tests the set they would have had.
  ~InjectionMoldExpertTest() override {
    molding->GetTool()->SetSFR(nullptr);
    owner.Shop.erase(mtInjectionMolding);
    works.Machines.erase(mtInjectionMolding);
    SetInjectionMoldCompanions(std::move(previous_));
  }
  // The cast is not checked: it holds only while the expert comes from the constructor's factory,
  // so the test that swaps the companions makes its own molding and does not call this. UseDesign
  // runs again on each call, after whatever lines the test has drawn.
  RunExpert& Run() {
    auto* expert = dynamic_cast<RunExpert*>(molding->GetRun()->GetExpert());
    expert->UseDesign();
    return *expert;
  }
  ToolExpert& Tool() {
    auto* expert = dynamic_cast<ToolExpert*>(molding->GetTool()->GetExpert());
    expert->UseDesign();
    return *expert;
  }
  // Two straights that do not close.
  CGroup* OpenLine() {
    // The straights share the point (50, 0), while (0, 0) and (50, 30) each belong to one straight
    // only; these two free ends make the line open.
    CGraphic* lines[] = {Top()->AddStraightForMachine(mtInjectionMolding, true, 0, 0, 50, 0),
                         Top()->AddStraightForMachine(mtInjectionMolding, true, 50, 0, 50, 30)};
    CGroup* group = Top()->NewGroupFromItems(lines, 2);
    group->SetLineMachineTool(mtInjectionMolding);
    return group;
  }

  std::unique_ptr<CInjectionMolding> molding;

private:
  TInjectionMoldCompanions previous_;
};

using TMethod = bool (CExpert::*)();
using T3DMethod = bool (C3DExpert::*)();
using TMillMethod = bool (CMillingExpert::*)();

// The design-level checks of the common expert's line table and of the 3D expert.
const TMethod kCommonLineChecks[] = {
    &CExpert::CheckOverlappingMembers, &CExpert::CheckThreeLinesAtPoint, &CExpert::CheckGroupConsistency,
    &CExpert::CheckCoveringPair,       &CExpert::CheckTIntersections,    &CExpert::CheckSelfCrossing,
    &CExpert::CheckIntersectingLines,  &CExpert::CheckCoveringLines,     &CExpert::CheckOpenLines,
    &CExpert::CheckTrueTypeText,       &CExpert::CheckLinesInsideInnerLines,
};
const TMillMethod kMillingOwnChecks[] = {
    &CMillingExpert::AdviseAllSurfacesCost, &CMillingExpert::AdviseSmallerStock, &CMillingExpert::CheckInsideUserBoundary,
    &CMillingExpert::CheckProtrusions,      &CMillingExpert::CheckHoleDepths,    &CMillingExpert::CheckConvexArcs,
    &CMillingExpert::CheckMachineSupported, &CMillingExpert::CheckCenterAlignment, &CMillingExpert::CheckSideViewSize,
    &CMillingExpert::CheckHeightsDifferFromOuter, &CMillingExpert::CheckSideEdgeAngles, &CMillingExpert::CheckNearEdges,
    &CMillingExpert::CheckFarEdges,         &CMillingExpert::CheckGrooves,       &CMillingExpert::CheckSingleUserBoundary,
    &CMillingExpert::CheckHolesTangentToEdge, &CMillingExpert::CheckUserBoundaryRules, &CMillingExpert::CheckTangentToRecess,
};

}  // namespace

TEST_F(InjectionMoldExpertTest, TheRunExpertRegistersTheCommonDesignChecksButNoLineOr3DChecks) {
  RunExpert& expert = Run();
  for (TMethod method : {&CExpert::CheckAtLeastOneLine, &CExpert::CheckBoundaryDimensions, &CExpert::CheckOversizePart})
    EXPECT_NE(expert.FindCheck(method), nullptr);
  for (TMethod method : kCommonLineChecks) EXPECT_EQ(expert.FindCheck(method), nullptr);
  // Named apart from the table, because the mold expert treats this pair differently: it registers
  // CheckOutermostLineHeight but not CheckPositiveHeightInTop.
  EXPECT_EQ(expert.FindCheck(&CExpert::CheckOutermostLineHeight), nullptr);
  EXPECT_EQ(expert.FindCheck(&CExpert::CheckPositiveHeightInTop), nullptr);
  EXPECT_EQ(expert.FindCheck(&C3DExpert::CheckView3D), nullptr);
  EXPECT_EQ(expert.FindCheck(&C3DExpert::CheckInsideBoundaryLine), nullptr);
  EXPECT_EQ(expert.CountAtLevel(elSpecifications), 0);
}

TEST_F(InjectionMoldExpertTest, TheMoldExpertRegistersTheCommonAnd3DLineChecksButNoneOfTheMillsOwnOrMaterialChecks) {
  ToolExpert& expert = Tool();
  for (TMethod method : kCommonLineChecks) EXPECT_NE(expert.FindCheck(method), nullptr);
  EXPECT_NE(expert.FindCheck(&CExpert::CheckOutermostLineHeight), nullptr);
  EXPECT_NE(expert.FindCheck(&C3DExpert::CheckInsideBoundaryLine), nullptr);
  EXPECT_NE(expert.FindCheck(&CExpert::CheckAtLeastOneLine), nullptr);
  EXPECT_EQ(expert.FindCheck(&C3DExpert::CheckView3D), nullptr) << "the 3D expert's design checks are left out";
  EXPECT_EQ(expert.FindCheck(&CExpert::CheckPositiveHeightInTop), nullptr);
  for (TMillMethod method : kMillingOwnChecks) EXPECT_EQ(expert.FindCheck(method), nullptr);
  EXPECT_EQ(expert.CountAtLevel(elMaterial), 0);
  // The tooling level passes although its checks (tool material, reuse) could not.
  EXPECT_GT(expert.CountAtLevel(elTooling), 0);
  // The count above 0 shows that the level is not empty, so this pass comes from how the expert
  // runs its tooling level and not from a lack of checks.
  EXPECT_TRUE(expert.RunToolingChecks());
  EXPECT_FALSE(expert.HasError());
}

TEST_F(InjectionMoldExpertTest, AnOpenLinePassesTheRunExpertButFailsTheMoldExpertsOpenLineCheck) {
  Rectangle(-10, -10, 100, 80, kThroughCut, mtInjectionMolding);
  OpenLine();
  EXPECT_TRUE(Run().RunWholeLevel(elDesign, memNormal)) << (Run().HasError() ? "an error" : "no error");

  bool passed = true;
  // Only this one check is asked for, so the error counted below is its own. The ASSERT on the
  // count has to precede errors[0], which would read past an empty vector.
  const std::vector<TExpertError*> errors = Tool().Run(&CExpert::CheckOpenLines, memNormal, &passed);
  EXPECT_FALSE(passed);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(std::string(errors[0]->FMessage).find("open"), std::string::npos) << errors[0]->FMessage;
}

TEST_F(InjectionMoldExpertTest, StartUpInstallsTheExpertsAndCalculatorsAndRemovingTakesThemAway) {
  // Emptying the set first means that the experts found below come from the install call alone.
  // The returned set is the fixture's own and is put back at the end.
  const TInjectionMoldCompanions before = SetInjectionMoldCompanions({});
  InstallInjectionMoldCompanions();
  auto molding = NewMachine<CInjectionMolding>(owner, kInjectionMoldRunMTI);
  EXPECT_NE(dynamic_cast<CInjectionMoldExpert*>(molding->GetExpert()), nullptr) << "the composite's is the run's";
  EXPECT_NE(dynamic_cast<CInjectionMoldExpert*>(molding->GetRun()->GetExpert()), nullptr);
  EXPECT_NE(dynamic_cast<CInjectionMoldToolExpert*>(molding->GetTool()->GetExpert()), nullptr);
  EXPECT_NE(dynamic_cast<CInjectionMoldRunPriceCalc*>(molding->GetRun()->GetPriceCalculator()), nullptr);
  EXPECT_NE(dynamic_cast<CInjectionMoldToolPriceCalc*>(molding->GetTool()->GetPriceCalculator()), nullptr);
  // A second molding is needed, since the question is what a machine made after the removal
  // receives: with no factories, its run has no expert and its mold no calculator.
  RemoveInjectionMoldCompanions();
  auto bare = NewMachine<CInjectionMolding>(owner, kInjectionMoldRunMTI);
  EXPECT_EQ(bare->GetRun()->GetExpert(), nullptr);
  EXPECT_EQ(bare->GetTool()->GetPriceCalculator(), nullptr);
  SetInjectionMoldCompanions(before);
}

TEST_F(InjectionMoldExpertTest, AMoldNotToBeMadeCostsNothing) {
  PlainPricingJob job;
  IPricingJob* previousJob = SetPricingJob(&job);
  CInjectionMoldTool& tool = *molding->GetTool();
  PlainRecord& moldShop = owner.Fabricators.Add(15, 31, {{3, 5}});
  // Both origins mean that no mold is made. The record is a local of the loop body, so the mold is
  // unbound from it at the end of each round, before it is destroyed.
  for (std::uint8_t origin : {toReuse, toSuppliedByCustomer}) {
    PricingRecord record(&moldShop, &tool);
    tool.SetSFR(&record);
    tool.SetToolOrigin(origin);
    CInjectionMoldToolPriceCalc calculator(tool);
    TMfgCost cost;
    calculator.GetMfgCost(cmFull, cost);
    EXPECT_EQ(cost.GetTotal(), 0.0) << int(origin);
    // A total of 0.0 could also be the sum of zero entries; the empty Prices and Times show that
    // nothing was written to the record at all.
    EXPECT_EQ(record.Prices.GetCount(), 0) << int(origin);
    EXPECT_EQ(record.Times.GetCount(), 0) << int(origin);
    tool.SetSFR(nullptr);
  }
  SetPricingJob(previousJob);
}
