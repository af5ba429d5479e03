// Injection molding: plastic parts shot into a milled mold. The customer draws the part as a
// milled part (all six views, the mill's line parameters); the shop knows it as one composite
// machine (type code 20) of the molding run (machine-type ID 16, "InjectionMoldingRun") and the
// mold (ID 15, "InjectionMoldingTool"), which the mill machines like a milled part and which may
// hold several copies of the design, so that one shot gives a set of parts. The composite is
// not offered in the user interface's machine lists: designs bring their injection-molded lines
// with them.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "forming/vacuum_mold.h"
#include "machines/fabrication_machine.h"
#include "machines/tool_machine.h"
#include "mill/mill_params.h"

class CMill;
class CMachineSimulator;

inline constexpr const char* kInjectionMoldControlsFormClass = "TInjectionMoldControlsForm";
inline constexpr const char* kInjectionMoldRunSection = "InjectionMoldingRun";
inline constexpr const char* kInjectionMoldToolSection = "InjectionMoldingTool";
inline constexpr std::int32_t kInjectionMoldRunMTI = 16;
inline constexpr std::int32_t kInjectionMoldToolMTI = 15;
// The word before the repeat count in the mold's block; older designs have none.
inline constexpr std::int32_t kInjectionMoldRepeatTag = 1001;
// The height the mold is planned with (mm).
inline constexpr double kInjectionMoldToolHeight = 10.0;
// The line-properties code whose text names the line's machine and summary.
inline constexpr int kLineMachineTextCode = 101;

class CInjectionMoldingRun;
class CInjectionMoldTool;

// The experts and price calculators of the run and the mold: start-up installs them
// (InstallInjectionMoldCompanions, injection_mold_expert.h); a machine made before or after asks
// for them when it makes its companions, and has none while an entry is empty. The setter
// returns what it replaced.
struct TInjectionMoldCompanions {
  TExpertFactory RunExpert;  // the composite's and the run's
  TExpertFactory ToolExpert;
  TPriceCalculatorFactory RunPriceCalculator;
  TPriceCalculatorFactory ToolPriceCalculator;
};
TInjectionMoldCompanions SetInjectionMoldCompanions(TInjectionMoldCompanions companions);
TInjectionMoldCompanions InjectionMoldCompanions();

// The parameters of an injection-molded line: those of a mill line, stored as a mill line's.
class CInjectionMoldingParams : public CMillParams {
public:
  explicit CInjectionMoldingParams(TComponent* owner = nullptr) : CMillParams(owner) {}
  const char* ClassName() const override { return "CInjectionMoldingParams"; }

  // Code 101 of the line owning the parameters: the line's machine, a space and the summary;
  // otherwise empty.
  AnsiString GetPropertyText(int index) override;
  // The owning line's height (" <h> absolute", " <h> relative" by its height mode, "Undefined"
  // without a height), "; " and the edge summary; empty for a line without items.
  AnsiString GetLineSummary();
  // The first item's near edge ("Strt ", "Rnd " or "Chmfr "), "near; " and the side angle.
  AnsiString GetEdgeSummary();
};
void RegisterInjectionMoldingParamsClass();
// The summary of an injection-molded line, from the line's parameters (empty without them).
AnsiString InjectionMoldLineSummary(CMachineDrawingPrim* line);

class CInjectionMolding : public CRunAndToolFabricationMachine {
public:
  CInjectionMolding(IMachineOwner& owner, std::int32_t mti);

  AnsiString GetProcessName() override { return "Injection molding"; }
  AnsiString GetProcessParticiple() override { return "injection molded"; }
  std::unique_ptr<CMachineParams> CreateLineParams() override { return std::make_unique<CInjectionMoldingParams>(); }
  // The mold's simulation on the mill: what the pricing information's simulator link of either
  // half (both of type 20) runs.
  CMachineSimulator* CreateSimulator() override;

  CInjectionMoldingRun* GetRun() const;
  CInjectionMoldTool* GetTool() const;

protected:
  // The run (16) and the mold (15), each knowing the other.
  void CreateSubMachines() override;
};

class CInjectionMoldingRun : public CRunFabricationMachine {
public:
  CInjectionMoldingRun(IMachineOwner& owner, std::int32_t mti);

  // ---- the machine base
  AnsiString GetProcessName() override { return "Injection molding run"; }
  void InitAppropriateColumn() override;
  // "Repeat count", which the fabricator information, the specification lines and the pricing
  // information show.
  void GetSpecifications(std::vector<TMachineSpecification>& lines, std::uint8_t purpose) override;
  // With one copy in the mold the base texts; otherwise in sets of parts.
  AnsiString GetMachiningCaption() override;
  AnsiString GetPartUnitText() override;
  AnsiString GetPartUnitNote() override;
  // The mill gives the molded part's regions their heights.
  void ProcessRegions(CCollectionDrawingContainer* collection, std::uint8_t mode) override;
  // The largest height of the Top view's injection-molded regions (the undefined height without
  // one).
  double GetPartHeight() override;
  // The part's blank grown by the clamping margin on each side of its plan.
  void GetPartBlockShape(CMaterialShape& shape) override;
  AnsiString GetLineKindText(CMachineDrawingPrim* line) override { return InjectionMoldLineSummary(line); }

  // ---- the run's own operations
  std::int32_t GetRepeatCount();
  AnsiString GetSetOfPartsText() { return SetOfPartsText(GetRepeatCount()); }
  // Property 35 of the bound machine (demanded), else the largest over the fabricators.
  double GetClampMargin();

  CInjectionMoldTool* FTool = nullptr;  // the composite's mold
};

class CInjectionMoldTool : public CToolFabricationMachine, public IMillSimulatedMold {
public:
  CInjectionMoldTool(IMachineOwner& owner, std::int32_t mti);
  ~CInjectionMoldTool() override;

  AnsiString GetProcessName() override { return "Injection molding tool"; }
  void InitAppropriateColumn() override;
  // The tool block, the word 1001 and the repeat count.
  void SaveToStream(TStream& stream) override;
  // A stream without the word is left where the tool block ended and the count stays.
  bool LoadFromStream(TStream& stream) override;
  // The mill plans the mold for type 20 while the mold is lent to it.
  bool AssignOperations(std::int32_t argument) override;
  double GetPartHeight() override { return kInjectionMoldToolHeight; }
  // The mill's simulator, the mold lent to the mill until the simulation ends; null without a
  // mill.
  CMachineSimulator* CreateSimulator() override;
  // The simulation stopped: the mold comes back from the mill and is no flat part again.
  void EndSimulation() override;

  // Lending outlasts a call only for a simulation; a planning run lends for its own scope.
  void LendToMill();
  void ReturnFromMill();
  bool IsLentToMill() const { return FLoan != nullptr; }

  std::int32_t FRepeatCount = 1;
  CInjectionMoldingRun* FRun = nullptr;  // the composite's run

private:
  std::unique_ptr<CMillLoan> FLoan;
};
