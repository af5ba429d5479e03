// The base of every machine expert: the expert a machine kind makes for itself to check the lines
// that use the machine. It binds the expert to its machine and process, holds the single-fab
// records the validator gives it, keeps the per-region cache, runs the levels in the order
// price-file support, specifications, material, design, tooling, machine-specific, and adds the
// level-1 check that the price file offers the process at all. CAllAllowingExpert is the expert
// of the null machine and of the lathe: it lets nothing pass and reports nothing.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "experts/abstract_expert.h"
#include "machines/machine_companions.h"
#include "machines/machine_tool.h"

class IExpertFabRecord;

inline constexpr const char* kProcessNotSupportedFormat =
    "%s is not supported in the current price file. Please update the price file and try again. If still not "
    "supported please select another machine or try again in a few days.";

class CBasicMachineExpert : public CZOVAbstractExpert, public IMachineExpert {
public:
  explicit CBasicMachineExpert(CMachineTool& machine);
  ~CBasicMachineExpert() override;

  // ---- overrides of the expert base
  // The base substitution, then "_MachineName_" (the machine's display name); the hint that
  // sends the user to Line | Machine and "_LineMachineName_" name the machine as Line | Machine
  // lists it.
  void SubstitutePlaceholders(AnsiString& text) override;
  // The name Line | Machine lists the lines' machine under.
  virtual AnsiString GetLineMachineName();
  // Price-file support, then specification, material and design, then machine-specific, then
  // tooling checks.
  void RegisterChecks() override;
  std::unique_ptr<CExpertCheck> CreateCheck() override;
  // Nothing while the machine works in 2D mode (an editor tool uses the expert on the design).
  void RecordError(TExpertError* error) override;
  bool Validate() override;
  // The levels 1, 3, 2, 4, 6, 5, each only when every one before passed.
  bool RunInMode(std::uint8_t mode) override;
  void ResetError() override { CZOVAbstractExpert::ResetError(); }
  void EnableCaching() override;
  void DisableCaching() override;

  // ---- what the machine asks of its expert
  void RegisterAllChecks() override { CAbstractExpert::RegisterAllChecks(); }
  void SetProgressManager(CProgressManager* progress) override { FProgressManager = progress; }
  void UseDesign() override {}
  void UseManufacturingCopy() override {}
  std::int32_t CountChecksInMode(std::uint8_t mode) override;

  // ---- added operations
  virtual void PrepareRun() { Prepare(); }
  // At the end of every run, also after an exception.
  virtual void FinishRun() {}
  virtual bool RunDesignChecks() { return RunLevel(elDesign); }
  virtual bool RunMaterialChecks() { return RunLevel(elMaterial); }
  virtual bool RunSpecificationChecks() { return RunLevel(elSpecifications); }
  virtual bool RunToolingChecks() { return RunLevel(elTooling); }
  virtual bool RunMachineSpecificChecks() { return RunLevel(elMachineSpecific); }
  virtual void RegisterToolingChecks() {}
  virtual void RegisterMachineSpecificChecks() {}

  // The records of the fabricator machines that can make the process (the validator's, for one
  // run).
  void SetSingleFabRecords(const std::vector<IExpertFabRecord*>& records) { FSFRsList = records; }
  const std::vector<IExpertFabRecord*>& GetSingleFabRecords() const { return FSFRsList; }
  IExpertFabRecord* GetCurrentSFR() const { return FCurrentSFR; }
  void SetCurrentSFR(IExpertFabRecord* record) { FCurrentSFR = record; }
  TMachineToolTypes GetMachineToolType() { return FMachineTool->GetMTT(); }
  CMachineTool* GetMachineTool() const { return FMachineTool; }
  TManufacturingProcess* GetProcess() const { return FProcess; }
  void SetProcess(TManufacturingProcess* process) { FProcess = process; }
  CExpertChecksCache& GetChecksCache() { return *FChecksCache; }
  const std::array<bool, 5>& GetMachineSwitches() const { return FMachineSwitches; }
  // The level-1 check: the job offers a fabricator machine for the process.
  bool CheckPriceFileSupport();

protected:
  CMachineTool* FMachineTool;
  IExpertFabRecord* FCurrentSFR = nullptr;
  std::vector<IExpertFabRecord*> FSFRsList;
  std::unique_ptr<CExpertChecksCache> FChecksCache;
  std::array<bool, 5> FMachineSwitches;
  TManufacturingProcess* FProcess;

private:
  // Levels 4.5 and 4.6 of a run.
  bool ToolingApplies();
  bool RunMachineLevel();
};

// The expert that allows nothing: every run fails at once without a check or an error, so a
// process of its machine never validates (the validator never runs the null machines' experts).
class CAllAllowingExpert : public CBasicMachineExpert {
public:
  using CBasicMachineExpert::CBasicMachineExpert;

  bool RunInMode(std::uint8_t mode) override;
  // The per-item test of the common machine checks: no item is this machine's.
  bool AcceptsItem(CDrawingPrim* item);
};
