// The machine base: validity and its correction, companions made once on first use, named
// constants, accepted corrections, the bound record, processes and internal checks.
#include <gtest/gtest.h>

#include "drawing/straight.h"
#include "machines/machine_properties.h"
#include "support/plain_shop.h"

namespace {

// A kind with one machine constant of its own and a panel.
class CuttingKind : public PlainRunMachine {
public:
  CuttingKind(IMachineOwner& o, std::int32_t mti) : PlainRunMachine(o, mti, mtLaserCutter) {
    // Assigned in the constructor body, after the base constructors have run, so this section is
    // not overwritten by the "General" one that a plain machine made with a valid price file ends
    // up with.
    FConstantsSection = "LaserCutter";
  }
  // A virtual call made from a base constructor would not reach this override, so the constant can
  // only be registered once the object is complete. The tests find it registered as soon as
  // NewMachine returns.
  void AddConstants() override {
    AddConstant("ExtraTimePerDifTools", "Time", "Tool mounting time", "Mach/Iron-sec",
                "Extra time per each used tool", 10);
  }
  // Redirects later reads only; the constants already registered stay as they are.
  void UseSection(const AnsiString& section) { FConstantsSection = section; }
  // Installs a factory that hands out the caller's form and counts its calls in the caller's
  // variable. The form pointer is copied but the counter is captured by reference, so both must
  // still exist whenever the machine asks for its panel.
  void WithPanel(IMachineControlsForm* form, int& made) {
    FControlsFormClass = [form, &made]() {
      ++made;
      return form;
    };
  }
};

// A panel that only records what the machine passes to it, so a test can check which pointers
// arrived and in what order the machine was set and attached.
class PlainPanel : public IMachineControlsForm {
public:
  void SetOwnerMachine(CMachineTool* machine) override { Owner = machine; }
  // Checks the call order as well as the count: attaching before SetOwnerMachine gives -100, and
  // later attachments count up from there, so the expected 1 means one attachment with the owner
  // already known.
  void AttachToMachine() override { Attached = Owner != nullptr ? Attached + 1 : -100; }
  void LoadLineParams(CMachineDrawingPrim* line, CMachineParams* params) override {
    LoadedLine = line;
    LoadedParams = params;
  }
  void SaveLineParams(CMachineDrawingPrim* line, CMachineParams* params) override {
    SavedLine = line;
    SavedParams = params;
  }
  TControlRef GetRunMachineControlsPanel() override { return &RunPanel; }
  TControlRef GetToolMachineControlsPanel() override { return &ToolPanel; }
  TControlRef GetSpecificationsPanel() override { return &SpecsPanel; }
  void MoveToSpecificationsPanel(TControlRef control) override { Moved.push_back(control); }

  CMachineTool* Owner = nullptr;
  int Attached = 0;
  CMachineDrawingPrim* LoadedLine = nullptr;
  CMachineParams* LoadedParams = nullptr;
  CMachineDrawingPrim* SavedLine = nullptr;
  CMachineParams* SavedParams = nullptr;
  // Plain integers serve as controls because only their addresses are compared; three separate
  // fields make the three panels distinguishable.
  int RunPanel = 0, ToolPanel = 0, SpecsPanel = 0;
  std::vector<TControlRef> Moved;
};

using MachineToolTest = MachinesTest;

}  // namespace

// Quantity 0 is corrected to 1 and marks the part modified once; quantity 3 is valid, so the same
// correction call must leave both the quantity and the mark count alone.
TEST_F(MachineToolTest, QuantityZeroMakesTheMachineInvalidUntilCorrected) {
  struct Case {
    std::int32_t Quantity;
    bool Valid;
    std::int32_t AfterCorrection;
    int Marks;
  } cases[] = {{0, false, 1, 1}, {3, true, 3, 0}};
  for (const Case& c : cases) {
    // Each case gets its own owner, so the modification marks of one case do not carry over into
    // the next.
    PlainOwner shop;
    shop.Quantity = c.Quantity;
    auto machine = NewMachine<PlainRunMachine>(shop, 8, mtLaserCutter);
    const TMachineInvolvingParams params = machine->GetInvolvingParams();
    EXPECT_EQ(params.Machine, machine.get());
    EXPECT_EQ(params.Ok, c.Valid);
    EXPECT_EQ(machine->IsValid(), c.Valid);
    EXPECT_EQ(params.ErrorText, c.Valid ? "" : "Part quantity is zero");
    EXPECT_EQ(params.CorrectionText, c.Valid ? "" : "Set Part quantity to 1");
    machine->CorrectInvolvingParams();
    EXPECT_EQ(shop.Quantity, c.AfterCorrection);
    EXPECT_EQ(shop.ModifiedMarks, c.Marks);
    EXPECT_TRUE(machine->IsValid());
  }
}

TEST_F(MachineToolTest, RejectsAddToTheQuantityToMake) {
  struct Rejecting : PlainRunMachine {
    using PlainRunMachine::PlainRunMachine;
    // Depends on the quantity on purpose: 5 gives 2 rejects and a total of 7, while 2 gives 1
    // reject and a total of 3. A total kept from the first call would fail after SetQuantity.
    std::int32_t GetRejectsCount(std::int32_t quantity) override { return quantity > 3 ? 2 : 1; }
  };
  owner.Quantity = 5;
  auto machine = NewMachine<Rejecting>(owner, 1, mtMill);
  EXPECT_EQ(machine->GetQuantity(), 5);
  EXPECT_EQ(machine->GetTotalQuantity(), 7);
  machine->SetQuantity(2);
  EXPECT_EQ(owner.Quantity, 2);
  EXPECT_EQ(machine->GetTotalQuantity(), 3);
}

TEST_F(MachineToolTest, CompanionsAreMadeOnceOnFirstUse) {
  CompanionLog log;
  auto machine = NewMachine<PlainRunMachine>(owner, 8, mtLaserCutter);
  // Only installs the means of making companions; both counters must still be zero until a getter
  // is called.
  machine->WithCompanions(log);
  EXPECT_EQ(log.ExpertsMade, 0);
  EXPECT_EQ(log.CalculatorsMade, 0);

  IMachineExpert* expert = machine->GetExpert();
  ASSERT_NE(expert, nullptr);
  EXPECT_EQ(machine->GetExpert(), expert);
  EXPECT_EQ(log.ExpertsMade, 1);
  // Still 1 after two hand-outs: the checks are registered when the expert is made, not each time
  // it is returned.
  EXPECT_EQ(log.ChecksRegistered, 1);
  EXPECT_EQ(log.Progress, &owner.Progress);
  // Every hand-out resets the error and says what to examine.
  EXPECT_EQ(log.Resets, 2);
  EXPECT_EQ(log.CopyUses, 2);
  // The mode is consulted at each hand-out, so the expert that already exists switches from the
  // copy to the design: DesignUses becomes 1 while CopyUses stays at 2.
  machine->Set2DMode(true);
  machine->GetExpert();
  EXPECT_EQ(log.DesignUses, 1);
  EXPECT_EQ(log.CopyUses, 2);

  IMachinePriceCalculator* calculator = machine->GetPriceCalculator();
  ASSERT_NE(calculator, nullptr);
  EXPECT_EQ(machine->GetPriceCalculator(), calculator);
  EXPECT_EQ(log.CalculatorsMade, 1);
  EXPECT_EQ(static_cast<PlainCalculator*>(calculator)->Owner, machine.get());
}

TEST_F(MachineToolTest, AKindWithoutCompanionsHasNone) {
  // With a fabricator record present, the zero progress total below comes from the absent expert
  // and not from an empty list of fabricator machines.
  owner.Fabricators.Add(8, 1, {{11, 0.1}});
  auto machine = NewMachine<PlainRunMachine>(owner, 8, mtLaserCutter);
  EXPECT_EQ(machine->GetExpert(), nullptr);
  EXPECT_EQ(machine->GetPriceCalculator(), nullptr);
  EXPECT_EQ(machine->GetOperationAssigner(), nullptr);
  EXPECT_FALSE(machine->AssignOperations(0));
  EXPECT_EQ(machine->GetControlsForm(), nullptr);
  EXPECT_EQ(machine->CreateSimulator(), nullptr);
  CProgressManager progress;
  machine->AddValidationProgress(progress, 2);
  EXPECT_EQ(progress.GetTotal(), 0);
}

TEST_F(MachineToolTest, ValidationProgressCountsChecksForEveryFabricatorMachine) {
  owner.Fabricators.Add(8, 1, {{11, 0.1}});
  owner.Fabricators.Add(8, 2, {{11, 0.1}});
  owner.Fabricators.Add(8, 3, {}, false);  // disabled records count as well
  CompanionLog log;
  auto machine = NewMachine<PlainRunMachine>(owner, 8, mtLaserCutter);
  machine->WithCompanions(log);
  CProgressManager progress;
  machine->AddValidationProgress(progress, 2);
  // Four steps for each of three records, 12 in all; leaving out the disabled record would give 8.
  EXPECT_EQ(progress.GetTotal(), (2 + 2) * 3);
}

TEST_F(MachineToolTest, AnAssignerLivesForOneAssignmentEvenWhenItFails) {
  CompanionLog log;
  auto machine = NewMachine<PlainRunMachine>(owner, 1, mtMill);
  machine->WithCompanions(log);
  EXPECT_TRUE(machine->AssignOperations(7));
  EXPECT_EQ(log.Assignments, std::vector<std::int32_t>{7});
  EXPECT_EQ(log.AssignersFreed, 1);

  // The same log goes on counting, so the totals below include the first, successful assignment.
  // With the second argument true the assignment throws, and AssignersFreed reaching 2 shows that
  // the assigner is destroyed while the exception passes through.
  machine->WithCompanions(log, true);
  EXPECT_THROW(machine->AssignOperations(8), Exception);
  EXPECT_EQ(log.AssignersMade, 2);
  EXPECT_EQ(log.AssignersFreed, 2);
  // The reference was cleared: a later request makes a new assigner.
  ASSERT_NE(machine->GetOperationAssigner(), nullptr);
  EXPECT_EQ(log.AssignersMade, 3);
}

TEST_F(MachineToolTest, ThePanelIsMadeOnceAndAttachedToItsMachine) {
  PlainPanel panel;
  int made = 0;
  auto machine = NewMachine<CuttingKind>(owner, 8);
  machine->WithPanel(&panel, made);
  EXPECT_EQ(machine->GetControlsForm(), &panel);
  // The second request must return the kept panel without calling the factory or attaching again,
  // which the counts of 1 below confirm.
  EXPECT_EQ(machine->GetControlsForm(), &panel);
  EXPECT_EQ(made, 1);
  EXPECT_EQ(panel.Owner, machine.get());
  EXPECT_EQ(panel.Attached, 1);
}

TEST_F(MachineToolTest, LinePanelsAndSpecificationControlsGoThroughThePanel) {
  PlainPanel panel;
  int made = 0;
  struct WithSpecs : CuttingKind {
    using CuttingKind::CuttingKind;
    void GetSpecifications(std::vector<TMachineSpecification>& lines, std::uint8_t purpose) override {
      Purposes.push_back(purpose);
      TMachineSpecification line;
      // push_back stores a copy, so setting Control afterwards affects only the second entry. The
      // panel must therefore receive one control, not two.
      line.Assign("Edge", "smooth", 0, "");
      lines.push_back(line);  // no control
      line.Control = &Control;
      lines.push_back(line);
    }
    std::vector<std::uint8_t> Purposes;
    int Control = 0;
  };
  auto machine = NewMachine<WithSpecs>(owner, 8);
  CStraight line(nullptr, -1);
  CMachineParams params;
  // Asking before a factory is installed yields null but does not settle the answer: the same
  // machine finds its panel once WithPanel has been called.
  EXPECT_EQ(machine->GetLineControlsPanel(&line, &params), nullptr);  // no panel yet
  EXPECT_EQ(machine->GetSpecificationsPanel(), nullptr);

  machine->WithPanel(&panel, made);
  EXPECT_EQ(machine->GetLineControlsPanel(&line, &params), &panel.RunPanel);
  EXPECT_EQ(panel.LoadedLine, &line);
  EXPECT_EQ(panel.LoadedParams, &params);
  machine->ApplyLineParams(&line);
  EXPECT_EQ(panel.SavedLine, &line);
  // Loading uses the parameters the caller passes in, whereas applying writes to the line's own
  // parameters.
  EXPECT_EQ(panel.SavedParams, line.GetMachineParams());

  EXPECT_EQ(machine->GetSpecificationsPanel(), &panel.SpecsPanel);
  // A single entry shows that the earlier request, made while there was no panel, did not gather
  // specifications at all.
  EXPECT_EQ(machine->Purposes, std::vector<std::uint8_t>{spSpecsPanel});
  EXPECT_EQ(panel.Moved, std::vector<TControlRef>{&machine->Control});
}

TEST_F(MachineToolTest, ConstantsAreRegisteredOnceAndReadInTheCurrentSection) {
  auto machine = NewMachine<CuttingKind>(owner, 8);
  ASSERT_EQ(Constants.size(), 1u);
  PlainConstants& constants = *Constants[0];
  EXPECT_EQ(constants.Defaults.size(), 1u);
  EXPECT_EQ(constants.Types["ExtraTimePerDifTools"], 1);  // a real constant
  EXPECT_TRUE(constants.SecondFlags["ExtraTimePerDifTools"]);

  EXPECT_DOUBLE_EQ(machine->GetRealConstant("ExtraTimePerDifTools"), 10.0);
  // The constant is registered as real, yet it can also be read as an integer: 10.0 comes back as
  // 10.
  EXPECT_EQ(machine->GetIntConstant("ExtraTimePerDifTools"), 10);
  machine->UseSection("Mill");
  machine->GetRealConstant("ExtraTimePerDifTools");
  // One entry per read: the real read, the integer read and the read after UseSection. The section
  // is looked up each time, not fixed at registration. The extra parentheses keep the preprocessor
  // from splitting the macro argument at the commas inside the braces.
  EXPECT_EQ(constants.ReadSections, (std::vector<AnsiString>{"LaserCutter", "LaserCutter", "Mill"}));
  EXPECT_THROW(machine->GetRealConstant("NoSuchConstant"), Exception);
}

TEST_F(MachineToolTest, ConstantsSectionIsGeneralOnlyWithAValidPriceFile) {
  auto withFile = NewMachine<PlainRunMachine>(owner, 8, mtLaserCutter);
  EXPECT_EQ(withFile->FConstantsSection, "General");
  EXPECT_TRUE(withFile->IsPriceFileLoaded());
  // Changed before the second machine is made, because the section is settled by the time
  // NewMachine returns.
  owner.PriceFileValid = false;
  auto without = NewMachine<PlainRunMachine>(owner, 8, mtLaserCutter);
  EXPECT_EQ(without->FConstantsSection, "");
  EXPECT_FALSE(without->IsPriceFileLoaded());
}

TEST_F(MachineToolTest, WithoutTheConstantsOfThePricingEngineAReadIsAnInternalError) {
  // The setter returns the previous factory, which is kept so that it can be put back for the
  // machines made afterwards.
  TMachineConstantsFactory installed = SetMachineConstantsFactory(nullptr);
  auto machine = NewMachine<PlainRunMachine>(owner, 8, mtLaserCutter);
  // Restored before the read on purpose: a machine made without a factory does not pick up
  // constants later, so the read still fails.
  SetMachineConstantsFactory(std::move(installed));
  EXPECT_THROW(machine->GetRealConstant("ExtraTimePerDifTools"), EAssertionFailed);
}

TEST_F(MachineToolTest, AcceptedCorrectionsAreKeptOncePerPrimitiveAndValue) {
  CStraight a(nullptr, -1), b(nullptr, -1);
  auto machine = NewMachine<PlainRunMachine>(owner, 1, mtMill);
  CUserCorrectionsManager& corrections = machine->GetCorrectionsManager();
  corrections.Add(&a, 5.0);
  corrections.Add(&a, 5.0);
  // A difference of 1e-10 counts as the same value and adds nothing, while 2e-9 below makes a
  // second entry. The tolerance thus lies between the 5e-10 accepted by IsCorrected and 2e-9.
  corrections.Add(&a, 5.0 + 1e-10);
  EXPECT_EQ(corrections.GetCount(), 1);
  corrections.Add(&a, 5.0 + 2e-9);
  EXPECT_EQ(corrections.GetCount(), 2);
  // The same value on another primitive is a separate correction, so the count rises to 3.
  corrections.Add(&b, 5.0);
  EXPECT_EQ(corrections.GetCount(), 3);
  EXPECT_TRUE(corrections.IsCorrected(&a, 5.0 + 5e-10));
  EXPECT_FALSE(corrections.IsCorrected(&b, 5.1));
  corrections.Clear();
  EXPECT_FALSE(corrections.IsCorrected(&a, 5.0));
}

TEST_F(MachineToolTest, TheBoundRecordNamesItsFabricatorMachine) {
  auto machine = NewMachine<PlainRunMachine>(owner, 8, mtLaserCutter);
  EXPECT_EQ(machine->AnyMachineProperties(), nullptr);
  PlainRecord record(42, {{18, 2.5}});
  PlainSingleFabRecord sfr(&record, machine.get());
  machine->SetSFR(&sfr);
  EXPECT_EQ(machine->AnyMachineProperties(), &record);
  EXPECT_EQ(machine->GetMachineText(&sfr), "42");
  EXPECT_DOUBLE_EQ(machine->GetToolChangeMinutes(), 2.5);
  record.Properties.erase(18);  // not demanded: a missing value is 0
  EXPECT_DOUBLE_EQ(machine->GetToolChangeMinutes(), 0.0);

  // The text is taken from the record passed in, not from the bound one: sfr is still bound and
  // complete, yet a record without machine properties raises the assertion.
  PlainSingleFabRecord bare(nullptr, machine.get());
  try {
    machine->GetMachineText(&bare);
    FAIL();
  } catch (const EAssertionFailed& e) {
    EXPECT_NE(e.Message().find("_SFR->MachineProperties != NULL"), AnsiString::npos);
  }
}

TEST_F(MachineToolTest, ProcessesAreMadeForTheMachineAndComparedOnlyWithItsOwn) {
  auto laser = NewMachine<PlainRunMachine>(owner, 8, mtLaserCutter);
  auto mill = NewMachine<PlainRunMachine>(owner, 1, mtMill);
  std::vector<std::unique_ptr<TManufacturingProcess>> processes;
  laser->AddManufacturingProcess(processes);
  mill->AddManufacturingProcess(processes);
  ASSERT_EQ(processes.size(), 2u);
  EXPECT_EQ(processes[0]->MT, laser.get());
  EXPECT_EQ(processes[0]->Name, "Laser Cut");
  EXPECT_EQ(processes[0]->FinProcessID, nullptr);
  EXPECT_TRUE(processes[0]->IsDefined());
  EXPECT_FALSE(TManufacturingProcess{}.IsDefined());

  // Has no machine properties, since matching a process to the record here needs only the machine
  // it belongs to.
  PlainSingleFabRecord sfr(nullptr, laser.get());
  EXPECT_TRUE(laser->IsMachineOfSFR(&sfr, processes[0].get(), true));
  EXPECT_FALSE(laser->IsMachineOfSFR(&sfr, processes[1].get(), true));
  EXPECT_TRUE(laser->AreProcessesEqual(processes[0].get(), processes[0].get()));
  // A process of another machine is a caller's error, so the comparison raises an assertion
  // instead of answering false.
  EXPECT_THROW(laser->AreProcessesEqual(processes[0].get(), processes[1].get()), EAssertionFailed);
}

TEST_F(MachineToolTest, NullArgumentsAreInternalErrors) {
  auto machine = NewMachine<PlainFinisher>(owner, 6, mtFinisher);
  struct Case {
    const char* Text;
    std::function<void()> Call;
  } cases[] = {
      {"_RawMaterial != NULL", [&] { machine->IsRawMaterialAppropriate(nullptr); }},
      {"_RawMaterial != NULL", [&] { machine->IsRawMaterialAvailable(nullptr); }},
      {"_Fabricator != NULL", [&] { machine->IsFabricatorAcceptable(nullptr); }},
  };
  for (const Case& c : cases) {
    try {
      c.Call();
      // ADD_FAILURE records the failure and lets the loop go on to the remaining cases; FAIL would
      // return from the test.
      ADD_FAILURE() << c.Text;
    } catch (const EAssertionFailed& e) {
      EXPECT_NE(e.Message().find(c.Text), AnsiString::npos) << e.Message();
    }
  }
  // A default material is accepted by both checks, so the assertions above come from the null
  // pointer alone.
  TRawMaterial steel;
  EXPECT_TRUE(machine->IsRawMaterialAppropriate(&steel));
  EXPECT_TRUE(machine->IsRawMaterialAvailable(&steel));
}

TEST_F(MachineToolTest, BaseAnswersOfTheTexts) {
  auto machine = NewMachine<PlainFinisher>(owner, 6, mtFinisher);
  EXPECT_EQ(machine->GetName(), "Finish");
  EXPECT_EQ(machine->GetDisplayName(), "Finish");
  EXPECT_EQ(machine->GetProcessName(), "Finish");
  EXPECT_EQ(machine->GetProcessParticiple(), "Finish");
  EXPECT_EQ(machine->GetPlanningCaption(), "Drawing, Programming, Planning");
  EXPECT_EQ(machine->GetMonitoringCaption(), "Monitoring");
  EXPECT_EQ(machine->GetMachiningCaption(), "Machining");
  EXPECT_EQ(machine->GetPartUnitText(), "part");
  EXPECT_DOUBLE_EQ(machine->GetComplexityFactor(), 1.0);
  EXPECT_FALSE(machine->HasLines());
  EXPECT_FALSE(machine->IsFabricationMachine());
  // Filled beforehand so that the empty result proves the base clears the list and does not merely
  // leave it untouched.
  std::vector<TTechFieldDef> fields{{"Max.rot.speed (RPM)", "Spindle maximal rotation speed (RPM)"}};
  machine->GetTechFields(fields);
  EXPECT_TRUE(fields.empty());
}
