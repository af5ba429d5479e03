// Plain stand-ins for what the experts reach in the job model: the job with its part, validator
// and single-fab records; a machine kind whose expert, assigner and composite role the test
// gives; a fixture that installs the job.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "drawing/collection.h"
#include "experts/expert_checks.h"
#include "experts/expert_error.h"
#include "experts/expert_services.h"
#include "foundation/progress.h"
#include "machines/support/plain_shop.h"

class PlainPart : public IExpertPart {
public:
  CCollectionDrawingContainer* GetDesign() override { return Design; }
  CCollectionDrawingContainer* GetManufacturingDrawing() override {
    ++ManufacturingAsks;
    return Manufacturing;
  }
  CCollectionDrawingContainer* Get3DDrawing() override {
    ++ThreeDAsks;
    return ThreeD;
  }
  C2DEditor* GetEditor() override { return Editor; }
  CProgressManager* GetProgressManager() override { return &Progress; }

  CCollectionDrawingContainer* Design = nullptr;
  CCollectionDrawingContainer* Manufacturing = nullptr;
  CCollectionDrawingContainer* ThreeD = nullptr;
  C2DEditor* Editor = nullptr;
  CProgressManager Progress;
  int ManufacturingAsks = 0;
  int ThreeDAsks = 0;
};

class PlainValidator : public IExpertValidator {
public:
  void AddReportingCheck(CZOVExpertCheck* check) override { Reporting.push_back(check); }
  bool IsMachineLevelDone() override { return MachineLevelDone; }
  void SetMachineLevelDone(bool done) override { MachineLevelDone = done; }
  std::vector<CZOVExpertCheck*> Reporting;
  bool MachineLevelDone = false;
};

// A record that binds itself to its machine as the job's records do, and notes the bindings.
class PlainFabRecord : public IExpertFabRecord {
public:
  PlainFabRecord(CMachineTool* machine, std::int32_t id) : Machine(machine), Id(id) {}
  bool BindToMachineTool(bool bind) override {
    Bindings.push_back(bind);
    if (!bind) {
      Machine->SetSFR(nullptr);
      return false;
    }
    const bool wasBound = Machine->GetSFR() == this;
    Machine->SetSFR(this);
    return !wasBound;
  }
  TFabricatorProperties* GetFabricatorProperties() override { return nullptr; }
  TExpertError& GetExpertError() override { return Own; }
  IMachineProperties* GetMachineProperties() override { return nullptr; }
  CMachineTool* GetMachineTool() override { return Machine; }
  std::int32_t GetMachineID() override { return Id; }
  AnsiString GetMachineText() override { return std::to_string(Id); }
  double GetSetupTime() override { return 0; }
  double GetTotalTime() override { return 0; }
  double GetToolChangeTimePerPart() override { return 0; }
  double GetFaceChangeTimePerPart() override { return 0; }
  double GetSetupCost() override { return 0; }
  double GetTotalCost() override { return 0; }
  std::int32_t GetPriceComponentsCount() override { return 0; }
  TPriceComponentLine GetPriceComponent(std::int32_t) override { return {}; }

  CMachineTool* Machine;
  std::int32_t Id;
  TExpertError Own;
  std::vector<bool> Bindings;
};

class PlainJob : public IExpertJob {
public:
  IExpertPart* GetPart() override { return &Part; }
  IExpertValidator* GetValidator() override { return WithValidator ? &Validator : nullptr; }
  void GetSFRsForProcess(TManufacturingProcess* process, std::vector<IExpertFabRecord*>& records) override {
    records.clear();
    AskedFor.push_back(process);
    if (OnRecordsAsked) OnRecordsAsked();
    for (auto& record : Records) records.push_back(record.get());
  }
  PlainFabRecord& AddRecord(CMachineTool* machine, std::int32_t id) {
    Records.push_back(std::make_unique<PlainFabRecord>(machine, id));
    return *Records.back();
  }
  std::vector<IExpertFabRecord*> RecordList() {
    std::vector<IExpertFabRecord*> list;
    for (auto& record : Records) list.push_back(record.get());
    return list;
  }

  PlainPart Part;
  PlainValidator Validator;
  bool WithValidator = true;
  std::vector<std::unique_ptr<PlainFabRecord>> Records;
  std::vector<TManufacturingProcess*> AskedFor;
  std::function<void()> OnRecordsAsked;
};

class ScopedExpertJob {
public:
  explicit ScopedExpertJob(IExpertJob* job) : previous_(SetExpertJob(job)) {}
  ~ScopedExpertJob() { SetExpertJob(previous_); }
  ScopedExpertJob(const ScopedExpertJob&) = delete;
  ScopedExpertJob& operator=(const ScopedExpertJob&) = delete;

private:
  IExpertJob* previous_;
};

// A run machine whose expert and operation assigner the test gives.
class ExpertMachine : public PlainKind<CRunFabricationMachine> {
public:
  ExpertMachine(IMachineOwner& owner, std::int32_t mti) : PlainKind(owner, mti, mtLaserCutter) {}
  void SetExpertClass(TExpertFactory factory) { FExpertClass = std::move(factory); }
  void SetAssigner(TOperationAssignerFactory factory) { FOperationAssignerClass = std::move(factory); }
  void SetComposite(CMachineTool* composite) { FCompositeMachine = composite; }
  void SetDisplayName(const AnsiString& name) { DisplayName = name; }
  AnsiString GetDisplayName() override { return DisplayName.empty() ? GetName() : DisplayName; }
  AnsiString DisplayName;
};
