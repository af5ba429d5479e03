/*
 * Checks the lines of one machine as a chain of gates: RunInMode passes a single ok flag from
 * level to level, so the first failure skips the rest. The machine-specific level works on the
 * records handed in through SetSingleFabRecords and keeps the first of them bound while its checks
 * run. A mark held by the validator spares later experts that level. Errors pass through
 * RecordError, which drops them in 2D mode.
 */
#include "experts/machine_expert.h"

#include <cstdio>

#include "experts/expert_services.h"
#include "foundation/assertion.h"
#include "machines/fabrication_machine.h"

CBasicMachineExpert::CBasicMachineExpert(CMachineTool& machine)
    : FMachineTool(&machine),
      FChecksCache(std::make_unique<CExpertChecksCache>()),
      FMachineSwitches(machine.MachineOptions.Expert),
      FProcess(machine.GetMfgProcess()) {
  FMode = kNoExpertRun;
  ResetError();
  FShowHints = false;
  FName = machine.GetName();
}

CBasicMachineExpert::~CBasicMachineExpert() = default;

void CBasicMachineExpert::SubstitutePlaceholders(AnsiString& text) {
  // Line | Machine lists a composite machine by its own name, not by its run's or its tool's.
  if (text.find("_UsingLineInfoParticularMachineDlg_") != AnsiString::npos)
    SubstitutePlaceholder(text, "_UsingLineInfoParticularMachineDlg_", "using Line | Machine | " + GetLineMachineName(),
                          FShowHints);
  // Repeats until no occurrence is left, as a text may name the machine more than once. It passes
  // true where the other substitutions pass FShowHints, so this name does not depend on the hint
  // setting.
  while (text.find("_LineMachineName_") != AnsiString::npos)
    SubstitutePlaceholder(text, "_LineMachineName_", GetLineMachineName(), true);
  CAbstractExpert::SubstitutePlaceholders(text);
  if (text.find("_MachineName_") == AnsiString::npos) return;
  SubstitutePlaceholder(text, "_MachineName_", FShowHints ? FMachineTool->GetDisplayName() : AnsiString(),
                        FShowHints);
}

AnsiString CBasicMachineExpert::GetLineMachineName() { return FMachineTool->GetListedName(); }

void CBasicMachineExpert::RegisterChecks() {
  // Whether any fabricator makes the process concerns them all: the check reads the record list,
  // yet its error belongs to no record (there is none when it fails).
  CZOVExpertCheck* support =
      CZOVAbstractExpert::AddCheck(elPriceFileSupport, NormalAndPriceModes,
                                   CheckMethod(this, &CBasicMachineExpert::CheckPriceFileSupport), ecError, 0, false);
  support->FMayDependOnFabricator = false;
  CAbstractExpert::RegisterChecks();
  RegisterMachineSpecificChecks();
  RegisterToolingChecks();
}

std::unique_ptr<CExpertCheck> CBasicMachineExpert::CreateCheck() { return std::make_unique<CMachineExpertCheck>(this); }

void CBasicMachineExpert::RecordError(TExpertError* error) {
  if (FMachineTool->Is2DMode()) return;
  CZOVAbstractExpert::RecordError(error);
}

bool CBasicMachineExpert::Validate() { return RunInMode(memNormal); }

bool CBasicMachineExpert::RunInMode(std::uint8_t mode) {
  // The base's answer only gates the levels: PrepareRun and FinishRun are called even when it is
  // false.
  bool ok = CAbstractExpert::Validate();
  FMode = mode;
  struct TEndRun {
    CBasicMachineExpert& Expert;
    // FinishRun comes first so that an override can still read the mode of the run.
    ~TEndRun() {
      Expert.FinishRun();
      Expert.FMode = kNoExpertRun;
    }
  } end{*this};
  PrepareRun();
  if (ok) ok = RunLevel(elPriceFileSupport);
  if (ok) ok = RunSpecificationChecks();
  if (ok) ok = RunMaterialChecks();
  if (ok) ok = RunDesignChecks();
  if (ok && ToolingApplies()) ok = RunToolingChecks();
  if (ok && (FMode == memNormal || FMode == memPrice)) ok = RunMachineLevel();
  return ok;
}

// A machine that is not part of a run-and-tool composite with a tool machine skips the tooling
// level; that does not fail the run.
bool CBasicMachineExpert::ToolingApplies() {
  if (HasError()) return false;
  if (dynamic_cast<CFabricationMachine*>(FMachineTool) == nullptr) return false;
  auto* composite = dynamic_cast<CRunAndToolFabricationMachine*>(FMachineTool->GetCompositeMachine());
  return composite != nullptr && composite->ToolMachine() != nullptr;
}

bool CBasicMachineExpert::RunMachineLevel() {
  IExpertValidator* validator = FShopJob != nullptr ? FShopJob->GetValidator() : nullptr;
  if (validator != nullptr && validator->IsMachineLevelDone()) return true;
  // The caller must have set the records before the run: the price-file check fills a list of its
  // own and leaves FSFRsList alone.
  ZASSERT_TEXT(!FSFRsList.empty(), "FSFRsList.size() > 0");
  IExpertFabRecord* first = FSFRsList.front();
  // The first record is bound for the operations and the checks; what was bound before comes
  // back afterwards, also when they throw.
  struct TRebind {
    CBasicMachineExpert& Expert;
    IExpertFabRecord* First;
    IExpertFabRecord* Remembered;
    bool NewBinding;
    ~TRebind() {
      // Only a new binding is undone: the remembered record is bound again, or, when there was
      // none, the first one is released. If the first was bound already, just FCurrentSFR is put
      // back.
      if (NewBinding) {
        if (Remembered != nullptr)
          Remembered->BindToMachineTool(true);
        else
          First->BindToMachineTool(false);
      }
      Expert.FCurrentSFR = Remembered;
    }
  } rebind{*this, first, FCurrentSFR, false};
  rebind.NewBinding = first->BindToMachineTool(true);
  bool ok = true;
  // When no operations can be assigned, the level passes without its checks, and the mark stays
  // unset so that the next expert tries again.
  if (FMachineTool->AssignOperations(0)) {
    ok = RunMachineSpecificChecks();
    if (ok && validator != nullptr) validator->SetMachineLevelDone(true);
  }
  return ok;
}

void CBasicMachineExpert::EnableCaching() {
  CZOVAbstractExpert::EnableCaching();
  FChecksCache->Clear();
}

void CBasicMachineExpert::DisableCaching() {
  CZOVAbstractExpert::DisableCaching();
  FChecksCache->Clear();
}

std::int32_t CBasicMachineExpert::CountChecksInMode(std::uint8_t mode) {
  std::int32_t count = 0;
  for (const auto& check : FChecks)
    if (check->HasMode(mode)) ++count;
  return count;
}

bool CBasicMachineExpert::CheckPriceFileSupport() {
  std::vector<IExpertFabRecord*> records;
  if (FShopJob != nullptr) FShopJob->GetSFRsForProcess(FProcess, records);
  if (records.empty()) {
    const AnsiString name = FProcess != nullptr ? FProcess->Name : FMachineTool->GetName();
    // The first call only measures, without the terminator. The second is given one byte more and
    // writes its terminating zero where the string already keeps one.
    const int size = std::snprintf(nullptr, 0, kProcessNotSupportedFormat, name.c_str());
    AnsiString text(static_cast<std::size_t>(size), '\0');
    std::snprintf(text.data(), text.size() + 1, kProcessNotSupportedFormat, name.c_str());
    ReportError(text);
  }
  return !HasError();
}

// ---------------------------------------------------------------- the expert that allows nothing

bool CAllAllowingExpert::RunInMode(std::uint8_t) { return false; }

bool CAllAllowingExpert::AcceptsItem(CDrawingPrim*) { return false; }
