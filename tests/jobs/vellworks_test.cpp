// The works object: one machine per registered kind and the machines by price-file ID, the
// machine type of new lines and the text tool, the machines offered for a line, the modified
// flag, the shop the fabricators and machines see, and the program's one works object with the
// hooks it fills.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "drawing/collection_operations.h"
#include "drawing/machine_services.h"
#include "foundation/internal_error.h"
#include "foundation/machine_colors.h"
#include "foundation/preferences.h"
#include "drawing/group.h"
#include "drawing/collection.h"
#include "jobs/multiple_fabs_manager.h"
#include "support/works_fixture.h"

using namespace works_test;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::StartsWith;

namespace {

std::vector<std::int32_t> MTIsOf(CVellworks& works) {
  std::vector<std::int32_t> ids;
  for (int i = 0; i < works.MTIMachinesCount(); ++i) ids.push_back(works.MTIMachines(i)->GetMTI());
  return ids;
}

std::vector<int> CodesOf(CVellworks& works) {
  std::vector<int> codes;
  for (int i = 0; i < works.MachineToolsCount(); ++i) codes.push_back(works.MachineTools(i)->GetMTT());
  return codes;
}

std::vector<AnsiString> Offered(CVellworks& works, CMachineDrawingPrim* line) {
  std::vector<AnsiString> names;
  EXPECT_TRUE(works.GetAvailableMachineNames(names, line));
  return names;
}

// A panel that counts how often its lists were filled again; the test owns it.
class CountingPanel : public IMachineControlsForm {
public:
  void SetOwnerMachine(CMachineTool*) override {}
  void AttachToMachine() override {}
  void LoadLineParams(CMachineDrawingPrim*, CMachineParams*) override {}
  void SaveLineParams(CMachineDrawingPrim*, CMachineParams*) override {}
  TControlRef GetRunMachineControlsPanel() override { return nullptr; }
  TControlRef GetToolMachineControlsPanel() override { return nullptr; }
  TControlRef GetSpecificationsPanel() override { return nullptr; }
  void MoveToSpecificationsPanel(TControlRef) override {}
  void RefillValueLists() override { ++Refills; }
  int Refills = 0;
};

}  // namespace

TEST_F(WorksTest, EveryKindMakesOneMachineAndCompositesAnswerTheirHalvesIDs) {
  CVellworks& works = Works();
  EXPECT_THAT(CodesOf(works), ElementsAre(0, 1, 2, 3, 5, 6, 7, 8, 10, 14, 15, 16, 17, 18, 19, 20, 21));
  EXPECT_THAT(MTIsOf(works),
              ElementsAre(1, 3, 2, 5, 4, 6, 8, 10, 11, 12, 18, 17, 19, -1, -1, 23, 24, 25, 26, 16, 15, 27));
  // Without fabricators the job's records are the maker's own one.
  ASSERT_EQ(Job().GetMultipleFabsManager()->GetSFRsCount(), 1);
  EXPECT_EQ(Job().GetMultipleFabsManager()->GetSFR(0)->GetFabID(), -1);

  enum Half { kWhole, kRun, kTool, kNone };
  const struct {
    std::int32_t MTI;
    std::uint8_t Code;
    Half Which;
  } cases[] = {
      {1, 0, kWhole},   {3, 1, kRun},     {2, 1, kTool},    {5, 2, kRun},     {4, 2, kTool},
      {6, 3, kWhole},   {8, 5, kWhole},   {10, 6, kWhole},  {11, 7, kRun},    {12, 7, kTool},
      {18, 8, kRun},    {17, 8, kTool},   {19, 10, kWhole}, {23, 16, kWhole}, {24, 17, kWhole},
      {25, 18, kWhole}, {26, 19, kWhole}, {16, 20, kRun},   {15, 20, kTool},  {27, 21, kWhole},
      {0, 0, kNone},    {7, 0, kNone},    {9, 0, kNone},    {14, 0, kNone},   {20, 0, kNone},
      {22, 0, kNone},   {28, 0, kNone},   {-1, 0, kNone},   {-5, 0, kNone},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.MTI);
    CMachineTool* expected = nullptr;
    if (c.Which == kWhole) expected = works.MachineToolByMTT(c.Code);
    if (c.Which == kRun) expected = Machine<TestComposite>(c.Code).RunMachine();
    if (c.Which == kTool) expected = Machine<TestComposite>(c.Code).ToolMachine();
    EXPECT_EQ(works.MachineToolByMTI(c.MTI), expected);
  }

  // A code without a kind makes nothing and changes nothing; a code is made once.
  EXPECT_EQ(works.MachineToolByMTT(4), nullptr);
  EXPECT_EQ(works.MachineToolByMTT(255), nullptr);
  EXPECT_EQ(works.MachineToolsCount(), 17);
  EXPECT_EQ(works.MTIMachinesCount(), 22);
  EXPECT_EQ(works.MachineToolByMTT(0), works.MachineToolByMTT(0));
  EXPECT_EQ(works.GetMillMachine(), works.MachineToolByMTT(0));
  EXPECT_EQ(works.MachineTypeByName("Laser Cut"), 5);
  EXPECT_EQ(works.MachineTypeByName("laser cut"), -1);

  EXPECT_THAT(FatalText([&] { works.MachineTools(17); }),
              StartsWith(FatalPrefix("_Index >= 0 && _Index < FMachineToolsList->Count", "src/jobs/vellworks.cpp")));
  EXPECT_THAT(FatalText([&] { works.MTIMachines(-1); }),
              StartsWith(FatalPrefix("_Index >= 0 && _Index < FMTIMachinesList->Count", "src/jobs/vellworks.cpp")));
}

TEST_F(WorksTest, KindsNotLandedYetHaveNoMachine) {
  // Today only the comment and export lines have kinds of their own.
  UnregisterAllKinds();
  RegisterPseudoMachineKinds();
  CVellworks& works = Works();
  EXPECT_THAT(CodesOf(works), ElementsAre(14, 15));
  EXPECT_THAT(MTIsOf(works), ElementsAre(-1, -1));
  EXPECT_EQ(works.MachineToolByMTT(mtMill), nullptr);
  EXPECT_EQ(works.MachineToolByMTI(1), nullptr);
  EXPECT_THAT(FatalText([&] { works.GetMillMachine(); }),
              StartsWith(FatalPrefix("MillMachine != NULL", "src/jobs/vellworks.cpp")));
  // New lines of a kind that is missing are CNC punch lines.
  works.SetCurrentMachineType(mtLaserCutter);
  EXPECT_EQ(works.CurrentMachineType, mtCNCPunch);
}

TEST_F(WorksTest, TheMachineOfNewLinesAndTheTextTool) {
  CVellworks& works = Works();
  EXPECT_EQ(works.CurrentMachineType, mtMill);
  const struct {
    std::uint8_t Asked;
    std::uint8_t Current;
    bool OutlineText;
  } steps[] = {
      {4, mtCNCPunch, true},          // no machine: the CNC punch
      {mtTap, mtCNCPunch, true},      // never tapping
      {mtLaserCutter, mtLaserCutter, true},
      {mtBending, mtCNCPunch, true},  // nor folds: what a fresh install draws
      {mtComment, mtComment, false},  // comment texts are stroke texts
      {mtTap, mtComment, false},
      {mtMill, mtMill, true},
      {mtLaserCutter, mtLaserCutter, true},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(static_cast<int>(step.Asked));
    works.SetCurrentMachineType(step.Asked);
    EXPECT_EQ(works.CurrentMachineType, step.Current);
    EXPECT_EQ(Editor.OutlineText, step.OutlineText);
  }
}

TEST_F(WorksTest, MachinesOfferedForALineFollowItsViewItsCopyAndTapping) {
  CVellworks& works = Works();
  const std::vector<AnsiString> all = {"Bend",      "Comment",         "Extrude Run",     "Laser Cut",
                                       "Lathe",     "Mill 3-Axis CNC", "Punch CNC",       "Punch Fixed Run",
                                       "Tapping",   "Vacuum Mold Die Cut Run", "Vacuum Mold Run", "Water Jet",
                                       "Wire EDM"};
  std::vector<AnsiString> withoutTapping = all;
  withoutTapping.erase(std::find(withoutTapping.begin(), withoutTapping.end(), "Tapping"));

  // The finisher is no fabrication machine; the export lines, the injection molder and the CNC
  // router are never offered.
  EXPECT_THAT(Offered(works, nullptr), ElementsAreArray(all));
  EXPECT_THAT(Offered(works, AddLine(Design(), 0, mtLaserCutter)), ElementsAreArray(all));
  EXPECT_THAT(Offered(works, AddLine(Design(), 0, mtComment)), ElementsAreArray(all));
  // Tapping follows cutting only; a tapping line keeps it.
  EXPECT_THAT(Offered(works, AddLine(Design(), 0, mtBending)), ElementsAreArray(withoutTapping));
  EXPECT_THAT(Offered(works, AddLine(Design(), 0, mtTap)), ElementsAreArray(all));
  // Beside the Top view only the machines that work there.
  EXPECT_THAT(Offered(works, AddLine(Design(), 1, mtMill)), ElementsAre("Comment", "Mill 3-Axis CNC", "Tapping"));
  EXPECT_THAT(Offered(works, AddLine(Design(), 1, mtBending)), ElementsAre("Comment", "Mill 3-Axis CNC"));
  // A linked copy of a mill line: the mill and the tapper.
  CStraight* copy = AddLine(Design(), 0, mtMill);
  copy->CopySourceIdent = 7;
  EXPECT_THAT(Offered(works, copy), ElementsAre("Mill 3-Axis CNC", "Tapping"));

  EXPECT_EQ(works.IndexOfAvailableMachine(mtLaserCutter, nullptr), 3);
  EXPECT_EQ(works.IndexOfAvailableMachine(mtTap, AddLine(Design(), 0, mtBending)), -1);
  EXPECT_EQ(works.IndexOfAvailableMachine(mtFinisher, nullptr), -1);
  EXPECT_THAT(FatalText([&] { works.IndexOfAvailableMachine(4, nullptr); }),
              StartsWith(FatalPrefix("MT != NULL", "src/jobs/vellworks.cpp")));
}

TEST_F(WorksTest, AMachineAboveTheProgramsLevelIsNotOffered) {
  CVellworks& works = Works();
  works.MachineToolByMTT(mtLathe)->FMinAccessLevel = 2;
  const std::uint8_t level = GetProgramLevel();
  SetProgramLevel(1);
  std::vector<AnsiString> names = Offered(works, nullptr);
  EXPECT_EQ(std::count(names.begin(), names.end(), "Lathe"), 0);
  SetProgramLevel(2);
  names = Offered(works, nullptr);
  EXPECT_EQ(std::count(names.begin(), names.end(), "Lathe"), 1);
  SetProgramLevel(level);
}

TEST_F(WorksTest, TheModifiedFlagAndTheDesignsViews) {
  CVellworks& works = Works();
  works.SetModified(false);
  EXPECT_FALSE(works.IsModified());

  // A change that is not in the drawing.
  works.MarkModified();
  EXPECT_TRUE(works.IsModified());
  works.SetModified(false);
  EXPECT_FALSE(works.IsModified());

  // A change in a view; clearing the flag records the views as saved.
  Design().SetUndoEnabled(true);
  Design().GetContainer(2)->AddStraight(0, 0, 5, 5);
  EXPECT_TRUE(works.IsModified());
  works.SetModified(false);
  EXPECT_FALSE(works.IsModified());

  // Setting it makes every result of the part outdated.
  Part().SetAllOutdated(false);
  works.SetModified(true);
  EXPECT_TRUE(works.IsModified());
  EXPECT_TRUE(Part().IsValidationOutdated());
  EXPECT_TRUE(Part().IsPriceOutdated());
  EXPECT_TRUE(Part().ArePlansOutdated());
}

TEST_F(WorksTest, MachinesWorkOnTheJobsPartThroughTheirShop) {
  CVellworks& works = Works();
  TestComposite& punch = Machine<TestComposite>(mtPunch);
  EXPECT_TRUE(punch.AddToPart());
  EXPECT_FALSE(punch.AddToPart());
  EXPECT_TRUE(Machine(mtLaserCutter).AddToPart());
  EXPECT_EQ(Part().GetMachinesCount(), 2);
  EXPECT_EQ(works.GetPartMachine(0), &punch);
  // The halves of the part's first machine are its first machine.
  EXPECT_TRUE(punch.RunMachine()->IsFirstMachine());
  EXPECT_FALSE(Machine(mtLaserCutter).IsFirstMachine());

  // The job's quantity and title.
  punch.SetQuantity(12);
  EXPECT_EQ(Job().GetQuantity(), 12);
  Job().FFunctionOfPart = "Front panel";
  Job().FPartUsedIn = "enclosure";
  EXPECT_EQ(works.GetJobTitle(), "Front panel for enclosure");

  // A new material code reaches every machine of the part.
  TestRun& laser = Machine<TestRun>(mtLaserCutter);
  const int before = laser.MaterialChanges;
  works.SetMachineMaterialCode(7);
  EXPECT_EQ(Part().GetMachineMaterialCode(), 7);
  EXPECT_EQ(laser.MaterialChanges, before + 1);
  works.SetMachineMaterialCode(-1);
  EXPECT_EQ(laser.MaterialChanges, before + 1);

  EXPECT_EQ(works.GetDesign(), &Design());
  EXPECT_EQ(works.GetPartEditor(), nullptr);
  EXPECT_EQ(works.GetPartProgress(), &Part().GetProgress());
  EXPECT_EQ(works.GetPricingInfo(), nullptr);
}

TEST_F(WorksTest, ThePanelsOfTheMachinesFillTheirListsAgain) {
  std::vector<std::unique_ptr<CountingPanel>> panels;
  auto make = [&panels]() -> IMachineControlsForm* {
    panels.push_back(std::make_unique<CountingPanel>());
    return panels.back().get();
  };
  Machine<TestRun>(mtLaserCutter).SetControlsForm(make);
  Machine<TestRun>(mtWaterJet).SetControlsForm(make);
  Works().UpdateMachineControlsForms();
  Works().UpdateMachineControlsForms();
  ASSERT_EQ(panels.size(), 2u);
  EXPECT_EQ(panels[0]->Refills, 2);
  EXPECT_EQ(panels[1]->Refills, 2);
}

TEST_F(WorksTest, TheFabricatorsSeeTheShopsMachinesAndTheJobsRecords) {
  CFabricatorsManager fabricators(nullptr, nullptr);
  Fabricators = &fabricators;
  CVellworks& works = Works();
  EXPECT_EQ(fabricators.GetShop(), &works);
  std::vector<CMachineTool*> machines;
  works.GetMTIMachines(machines);
  ASSERT_EQ(machines.size(), 22u);
  EXPECT_EQ(machines[1], Machine<TestComposite>(mtPunch).RunMachine());
  EXPECT_EQ(works.CountSingleFabRecords(255, -1), 1);
  EXPECT_EQ(works.CountSingleFabRecords(8, 3), 0);
  EXPECT_NE(works.GetCountryNames(), nullptr);
  EXPECT_EQ(works.GetFabricatorRecords(), &fabricators);
  DestroyWorks();
  EXPECT_EQ(fabricators.GetShop(), nullptr);
}

TEST_F(WorksTest, TheProgramsWorksObjectFillsTheHooksWhileItLives) {
  const std::uint8_t kDefault = mtWaterJet;
  CreateVellworks(&Editor, nullptr, nullptr);
  ASSERT_NE(Vellworks, nullptr);
  EXPECT_EQ(GetMachineWorks(), Vellworks);
  EXPECT_EQ(Vellworks->GetMachineCount(), 17);

  // A new line takes the type of new lines.
  Vellworks->SetCurrentMachineType(mtLaserCutter);
  EXPECT_EQ(Design().GetContainer(0)->AddStraight(0, 0, 1, 1)->GetLineMachineTool(), mtLaserCutter);

  // The preferences' default machine and the colours new preferences start from.
  CPreferences preferences;
  preferences.SetDefaultMachine(kDefault);
  EXPECT_EQ(Vellworks->CurrentMachineType, kDefault);
  EXPECT_TRUE(preferences.MachineColors().HasColor("Comment to user"));

  // Whether the design needs saving after an internal error.
  std::function<bool()> modified = SetDesignModifiedTest(nullptr);
  SetDesignModifiedTest(modified);
  ASSERT_TRUE(modified);
  Vellworks->SetModified(false);
  EXPECT_FALSE(modified());
  Vellworks->MarkModified();
  EXPECT_TRUE(modified());

  // The manufacturing copy is prepared when the part works on more faces than the Top one.
  ASSERT_TRUE(GetManufacturingHooks().PartNeedsPreprocessing);
  EXPECT_FALSE(GetManufacturingHooks().PartNeedsPreprocessing());
  Vellworks->GetJob()->GetPart()->AddMachine(Vellworks->MachineToolByMTT(mtMill), -1, false);
  EXPECT_TRUE(GetManufacturingHooks().PartNeedsPreprocessing());

  // The manufacturing copy leaves comment and export lines behind, whoever asks for it.
  ASSERT_TRUE(GetManufacturingHooks().Convert);
  CDrawingContainer* top = Design().GetContainer(0);
  const int before = top->GetGraphObjCount();  // the laser line drawn above
  top->AddRectangle(true, false, T2DPoint{0, 0}, T2DPoint{10, 10})->SetLineMachineTool(mtLaserCutter);
  top->AddRectangle(true, false, T2DPoint{20, 0}, T2DPoint{30, 10})->SetLineMachineTool(mtComment);
  top->AddRectangle(true, false, T2DPoint{40, 0}, T2DPoint{50, 10})->SetLineMachineTool(mtExport);
  {
    std::unique_ptr<CCollectionDrawingContainer> copy(Design().CreateManufacturingCopy(0, true));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetContainer(0)->GetGraphObjCount(), before + 4);
    EXPECT_TRUE(copy->HasLinesOfMachine(mtLaserCutter));
    EXPECT_FALSE(copy->HasLinesOfMachine(mtComment));
    EXPECT_FALSE(copy->HasLinesOfMachine(mtExport));
  }
  EXPECT_EQ(top->GetGraphObjCount(), before + 12);  // the design keeps them

  FreeVellworks();
  EXPECT_EQ(Vellworks, nullptr);
  EXPECT_EQ(GetMachineWorks(), nullptr);
  EXPECT_FALSE(SetDesignModifiedTest(nullptr));
  EXPECT_FALSE(GetManufacturingHooks().PartNeedsPreprocessing);
  EXPECT_FALSE(GetManufacturingHooks().Convert);
  CPreferences later;
  EXPECT_EQ(later.MachineColors().GetCount(), 0);
  FreeVellworks();  // once more: nothing
}

TEST_F(WorksTest, AFailedConstructionLeavesNoWorksObjectAndNoShopOfTheFabricators) {
  CFabricatorsManager fabricators(nullptr, nullptr);
  for (const char* failing : {"plans", "decorative items"}) {
    SCOPED_TRACE(failing);
    TJobSlots slots = GetJobSlots();
    if (std::string(failing) == "plans")
      slots.Plans = [](CJob&) -> std::unique_ptr<IJobPlans> { throw Exception("no plans"); };
    else
      slots.DecorativeItems = []() -> std::unique_ptr<IDecorativeItems> { throw Exception("no items"); };
    TJobSlots previous = SetJobSlots(slots);
    EXPECT_THROW(CreateVellworks(&Editor, nullptr, &fabricators), Exception);
    EXPECT_EQ(Vellworks, nullptr);
    EXPECT_EQ(GetMachineWorks(), nullptr);
    EXPECT_EQ(fabricators.GetShop(), nullptr);
    SetJobSlots(previous);
  }
}
