// The machine-expert base: the order of its levels, the price-file support check, the
// machine-specific level once per validation, checks whose outcome depends on the fabricator,
// the machine's name in messages, 2D mode, caches, and the expert that allows nothing.
#include <gtest/gtest.h>

#include <set>
#include <stdexcept>

#include "app/appearance_manager.h"
#include "drawing/machine_params.h"
#include "experts/machine_expert.h"
#include "machines/null_machine.h"
#include "support/plain_job.h"
#include "support/test_expert.h"

namespace {

// A machine expert with one check per level that notes the order the levels run in; the levels
// in Failing report an error and fail.
class LevelExpert : public CBasicMachineExpert {
public:
  LevelExpert(CMachineTool& machine, std::vector<int>& order) : CBasicMachineExpert(machine), Order(order) {}

  bool Specifications() { return Level(elSpecifications); }
  bool Material() { return Level(elMaterial); }
  bool Design() { return Level(elDesign); }
  bool Tooling() { return Level(elTooling); }
  bool MachineSpecific() { return Level(elMachineSpecific); }
  // A design check whose outcome the test writes.
  bool Extra() { return ExtraBody ? ExtraBody() : true; }

  void RegisterSpecificationChecks() override { Add(elSpecifications, &LevelExpert::Specifications); }
  void RegisterMaterialChecks() override { Add(elMaterial, &LevelExpert::Material); }
  void RegisterDesignChecks() override {
    Add(elDesign, &LevelExpert::Design);
    ExtraCheckOfDesign = Add(elDesign, &LevelExpert::Extra);
  }
  void RegisterToolingChecks() override { Add(elTooling, &LevelExpert::Tooling); }
  void RegisterMachineSpecificChecks() override { Add(elMachineSpecific, &LevelExpert::MachineSpecific); }
  void FinishRun() override { ++Finished; }

  CZOVExpertCheck* ExtraCheck() { return ExtraCheckOfDesign; }
  // What the validator's notification does when a check reads a fabricator's country.
  void ReadFabricatorCountry() { dynamic_cast<CZOVExpertCheck*>(GetRunningCheck())->MarkFabricatorDependent(); }

  std::vector<int>& Order;
  std::set<int> Failing;
  std::function<bool()> ExtraBody;
  CZOVExpertCheck* ExtraCheckOfDesign = nullptr;
  int Finished = 0;

private:
  CZOVExpertCheck* Add(std::uint8_t level, bool (LevelExpert::*method)()) {
    static constexpr TExpertModes every{memNormal, memPrice, mem3DCanBeShown, memAnalyze};
    return AddCheck(level, every, CheckMethod(this, method), ecError, 0, false);
  }
  bool Level(int level) {
    Order.push_back(level);
    if (Failing.count(level) == 0) return true;
    ReportError("Level " + std::to_string(level) + " failed.");
    return false;
  }
};

class MachineExpertTest : public MachinesTest {
protected:
  MachineExpertTest() {
    job.Part.Design = design.get();
    job.Part.Manufacturing = design.get();
    job.Part.ThreeD = design.get();
    job.OnRecordsAsked = [this] { order.push_back(elPriceFileSupport); };
    machine = NewMachine<ExpertMachine>(owner, 8);
    machine->SetExpertClass([this](CMachineTool& m) { return std::make_unique<LevelExpert>(m, order); });
    machine->SetAssigner([this](CMachineTool&) { return std::make_unique<PlainAssigner>(log, false); });
    composite = NewMachine<PlainComposite>(owner, 3, mtPunch);
    machine->SetComposite(composite.get());
    process.MT = machine.get();
    process.Name = "Laser Cut";
    for (std::int32_t id : {801, 802, 803}) job.AddRecord(machine.get(), id);
  }
  LevelExpert& Expert() { return *dynamic_cast<LevelExpert*>(machine->GetExpert()); }
  // As the validator runs a machine expert.
  bool Validate(std::uint8_t mode, LevelExpert& expert) {
    expert.SetProcess(&process);
    expert.EnableCaching();
    expert.SetSingleFabRecords(job.RecordList());
    bool ok = expert.RunInMode(mode);
    expert.SetSingleFabRecords({});
    expert.DisableCaching();
    return ok;
  }

  std::unique_ptr<CMachineCollectionDrawingContainer> design = MakeDesign();
  PlainJob job;
  ScopedExpertJob installed{&job};
  std::vector<int> order;
  CompanionLog log;
  std::unique_ptr<ExpertMachine> machine;
  std::unique_ptr<PlainComposite> composite;
  TManufacturingProcess process;
};

}  // namespace

TEST_F(MachineExpertTest, TheLevelsRunInTheirOrderEachWhenAllBeforePassed) {
  LevelExpert& expert = Expert();
  EXPECT_TRUE(Validate(memNormal, expert));
  EXPECT_EQ(order, (std::vector<int>{1, 3, 2, 4, 6, 5}));
  EXPECT_EQ(job.AskedFor, (std::vector<TManufacturingProcess*>{&process}));
  EXPECT_EQ(expert.GetMode(), kNoExpertRun);
  EXPECT_EQ(expert.Finished, 1);
  // Every check ran with the first record bound for it; the machine-specific level with that
  // record bound around the assignment of the operations and its checks. It counts for the
  // whole validation.
  EXPECT_EQ(log.Assignments, (std::vector<std::int32_t>{0}));
  const std::vector<bool>& bindings = job.Records[0]->Bindings;
  ASSERT_EQ(bindings.size(), 6u * 2 + 3);
  EXPECT_EQ(std::vector<bool>(bindings.end() - 3, bindings.end()), (std::vector<bool>{true, true, false}));
  EXPECT_TRUE(job.Records[1]->Bindings.empty());
  EXPECT_EQ(machine->GetSFR(), nullptr);
  EXPECT_TRUE(job.Validator.MachineLevelDone);

  struct Case {
    std::set<int> Failing;
    std::vector<int> Order;
  } cases[] = {
      {{elSpecifications}, {1, 3}},
      {{elMaterial}, {1, 3, 2}},
      {{elDesign}, {1, 3, 2, 4}},
      {{elTooling}, {1, 3, 2, 4, 6}},
      {{elMachineSpecific}, {1, 3, 2, 4, 6, 5}},
  };
  for (const Case& c : cases) {
    order.clear();
    expert.Failing = c.Failing;
    expert.ForgetCheckResults();
    job.Validator.MachineLevelDone = false;
    EXPECT_FALSE(Validate(memPrice, expert));
    EXPECT_EQ(order, c.Order);
    EXPECT_FALSE(job.Validator.MachineLevelDone);
  }
}

TEST_F(MachineExpertTest, WhichLevelsAMachineAndAModeHave) {
  LevelExpert& expert = Expert();
  // Not part of a run-and-tool machine: no tooling level.
  machine->SetComposite(nullptr);
  EXPECT_TRUE(Validate(memNormal, expert));
  EXPECT_EQ(order, (std::vector<int>{1, 3, 2, 4, 5}));
  // The 3D check and the analysis have neither the price-file nor the machine-specific level.
  for (std::uint8_t mode : {mem3DCanBeShown, memAnalyze}) {
    order.clear();
    expert.ForgetCheckResults();
    job.Validator.MachineLevelDone = false;
    EXPECT_TRUE(Validate(mode, expert));
    EXPECT_EQ(order, (std::vector<int>{3, 2, 4})) << int(mode);
  }
  // A kind without an operation assigner has no machine-specific level.
  machine->SetAssigner(nullptr);
  order.clear();
  expert.ForgetCheckResults();
  EXPECT_TRUE(Validate(memNormal, expert));
  EXPECT_EQ(order, (std::vector<int>{1, 3, 2, 4}));
  EXPECT_FALSE(job.Validator.MachineLevelDone);
}

TEST_F(MachineExpertTest, TheMachineSpecificLevelRunsOncePerValidation) {
  auto second = NewMachine<ExpertMachine>(owner, 25);
  second->SetExpertClass([this](CMachineTool& m) { return std::make_unique<LevelExpert>(m, order); });
  second->SetAssigner([this](CMachineTool&) { return std::make_unique<PlainAssigner>(log, false); });
  EXPECT_TRUE(Validate(memNormal, Expert()));
  order.clear();
  EXPECT_TRUE(Validate(memNormal, *dynamic_cast<LevelExpert*>(second->GetExpert())));
  EXPECT_EQ(order, (std::vector<int>{1, 3, 2, 4}));

  // Without records for the level it is an internal error.
  job.Validator.MachineLevelDone = false;
  LevelExpert& expert = Expert();
  expert.ForgetCheckResults();
  expert.SetProcess(&process);
  EXPECT_THROW(expert.RunInMode(memNormal), EAssertionFailed);
  EXPECT_EQ(expert.GetMode(), kNoExpertRun);
  EXPECT_EQ(expert.Finished, 2);
}

TEST_F(MachineExpertTest, AProcessThePriceFileDoesNotOfferFailsAtOnce) {
  job.Records.clear();
  LevelExpert& expert = Expert();
  EXPECT_FALSE(Validate(memPrice, expert));
  EXPECT_EQ(order, (std::vector<int>{1}));
  ASSERT_EQ(expert.GetCheck(0)->GetErrorsCount(), 1);
  EXPECT_EQ(expert.GetCheck(0)->GetError(0)->FMessage,
            "Laser Cut is not supported in the current price file. Please update the price file and try again. If "
            "still not supported please select another machine or try again in a few days.");
}

TEST_F(MachineExpertTest, AFabricatorDependentFailureGoesToEachFailingRecord) {
  LevelExpert& expert = Expert();
  std::vector<IExpertFabRecord*> seen;
  expert.ExtraBody = [&] {
    IExpertFabRecord* record = expert.GetCurrentSFR();
    seen.push_back(record);
    EXPECT_EQ(machine->GetSFR(), record);  // bound while its check runs
    expert.ReadFabricatorCountry();
    if (record != nullptr && record->GetMachineID() == 802) return true;
    expert.ReportError("The fabricator cannot cut parts this large.");
    EXPECT_EQ(expert.IsRunningCheckFabricatorDependent(), expert.ExtraCheck()->FMayDependOnFabricator);
    return false;
  };
  EXPECT_TRUE(Validate(memNormal, expert));
  EXPECT_EQ(seen, job.RecordList());
  CZOVExpertCheck* check = expert.ExtraCheck();
  ASSERT_EQ(check->GetErrorsCount(), 2);
  EXPECT_EQ(check->GetError(0)->SFR, job.Records[0].get());
  EXPECT_EQ(check->GetError(1)->SFR, job.Records[2].get());
  EXPECT_TRUE(check->GetError(1)->FFabricatorDependent);
  EXPECT_TRUE(job.Records[0]->Own.Error);
  EXPECT_EQ(job.Records[0]->Own.FMessage, "The fabricator cannot cut parts this large.");
  EXPECT_FALSE(job.Records[1]->Own.Error);
  EXPECT_TRUE(job.Records[2]->Own.Error);
  EXPECT_EQ(machine->GetSFR(), nullptr);

  // A check that may not depend on the fabricator fails the level as any other.
  check->FMayDependOnFabricator = false;
  expert.ForgetCheckResults();
  seen.clear();
  order.clear();
  EXPECT_FALSE(Validate(memNormal, expert));
  EXPECT_EQ(seen.size(), 1u);

  // Without records a fabricator-dependent error has no record to go to.
  check->FMayDependOnFabricator = true;
  expert.ForgetCheckResults();
  expert.SetProcess(&process);
  EXPECT_THROW(expert.RunInMode(memNormal), EAssertionFailed);
}

TEST_F(MachineExpertTest, MessagesNameTheMachineOnceTheExpertHasRun) {
  machine->SetDisplayName("Laser Cutter");
  LevelExpert& expert = Expert();
  expert.FDoNotRecordErrors = true;
  const AnsiString text = "Please check the specifications _UsingSpecsDlg_.";
  // Made but never run: the placeholders only go.
  EXPECT_EQ(expert.ReportError(text)->FMessage, "Please check the specifications.");
  Validate(memNormal, expert);
  EXPECT_EQ(expert.ReportError(text)->FMessage,
            "Please check the specifications using Job | Settings | Specifications: Laser Cutter.");
  EXPECT_EQ(expert.ReportError("_MachineName_ cannot bend it, nor can _MachineName_ .")->FMessage,
            "Laser Cutter cannot bend it, nor can _MachineName_.");
}

TEST_F(MachineExpertTest, WhatTheMachineAsksOfItsExpert) {
  IMachineExpert* handed = machine->GetExpert();
  LevelExpert& expert = Expert();
  EXPECT_EQ(handed, static_cast<IMachineExpert*>(&expert));
  EXPECT_EQ(expert.GetName(), "Laser Cut");
  EXPECT_EQ(expert.GetMachineToolType(), machine->GetMTT());
  EXPECT_EQ(expert.GetMode(), kNoExpertRun);
  // Registered once when made: level 1 and the six of the test.
  EXPECT_TRUE(expert.ChecksRegistered());
  EXPECT_EQ(expert.CountChecksInMode(memNormal), 7);
  EXPECT_EQ(expert.CountChecksInMode(memAnalyze), 6);

  // In 2D mode an editor tool uses the checks on the design: nothing is recorded.
  machine->Set2DMode(true);
  expert.ExtraBody = [&] {
    expert.ReportError("Sharp corner.");
    return false;
  };
  EXPECT_FALSE(Validate(memNormal, expert));
  EXPECT_EQ(expert.ExtraCheck()->GetErrorsCount(), 0);
  EXPECT_TRUE(expert.HasError());
  machine->Set2DMode(false);

  // The per-region cache lives for one run.
  CExpertChecksCache& cache = expert.GetChecksCache();
  int region = 0;
  EXPECT_EQ(cache.Find(&region), nullptr);
  TRegionExpertChecksCacheRecord* record = cache.FindOrAdd(&region);
  EXPECT_FALSE(record->Valid);
  EXPECT_EQ(cache.FindOrAdd(&region), record);
  EXPECT_EQ(cache.GetCount(), 1);
  expert.EnableCaching();
  EXPECT_EQ(cache.GetCount(), 0);
  cache.Add(&region);
  expert.DisableCaching();
  EXPECT_EQ(cache.GetCount(), 0);
}

TEST_F(MachineExpertTest, TheNullMachinesExpertAllowsNothing) {
  InstallExpertServices();
  auto null = NewMachine<PlainKind<CNullMachine>>(owner, -1, mtComment);
  auto* expert = dynamic_cast<CAllAllowingExpert*>(null->GetExpert());
  ASSERT_NE(expert, nullptr);
  for (std::uint8_t mode : {memNormal, memPrice, mem3DCanBeShown, memAnalyze}) {
    EXPECT_FALSE(expert->RunInMode(mode)) << int(mode);
    EXPECT_FALSE(expert->HasError());
    EXPECT_EQ(expert->GetMode(), kNoExpertRun);
  }
  EXPECT_FALSE(expert->Validate());
  EXPECT_FALSE(expert->AcceptsItem(nullptr));

  // Operation parameters carry the experts' error record.
  CMachineOperationParams params;
  auto* record = dynamic_cast<TExpertError*>(params.ExpertError.get());
  ASSERT_NE(record, nullptr);
  record->FMessage = "Too deep.";
  record->Error = true;
  CMachineOperationParams other;
  other.Assign(&params);
  EXPECT_EQ(dynamic_cast<TExpertError*>(other.ExpertError.get())->FMessage, "Too deep.");
  RemoveExpertServices();
  EXPECT_EQ(CMachineOperationParams().ExpertError, nullptr);
}
