#include "experts/expert_checks.h"

#include <algorithm>

#include "app/appearance_manager.h"
#include "experts/abstract_expert.h"
#include "experts/expert_services.h"
#include "experts/machine_expert.h"
#include "foundation/assertion.h"

namespace {

// The coordinator's switch that lets expert errors pass.
bool SkipExpertErrors() { return ZOVAppearenceManager != nullptr && ZOVAppearenceManager->SkipExpertErrors.load(); }

}  // namespace

// ---------------------------------------------------------------- CExpertCheck

CExpertCheck::CExpertCheck(CAbstractExpert* expert) : FExpert(expert) { ForgetResult(); }

CExpertCheck::~CExpertCheck() { ClearErrors(); }

void CExpertCheck::ForgetResult() {
  FRan = false;
  FLastResult = true;
  ClearErrors();
}

bool CExpertCheck::Run() {
  if (!FRan) {
    ClearErrors();
    // Set before the method runs, which may clear it again (a declined correction).
    FRan = !FAlwaysRun;
    try {
      FLastResult = Execute();
    } catch (...) {
      // A method that throws runs again next time instead of counting as passed.
      FRan = false;
      throw;
    }
  }
  AfterRun();
  return FLastResult || IsFailureAcceptable();
}

bool CExpertCheck::Execute() {
  ZASSERT_TEXT(FExpert != nullptr, "FExpert != NULL");
  FExpert->ResetError();
  return (FMethod.Object->*FMethod.Func)();
}

TExpertError* CExpertCheck::AddError(TExpertError* error) {
  Errors.push_back(std::make_unique<TExpertError>(*error));
  TExpertError* copy = Errors.back().get();
  // An acceptable failure leaves no pending error, so that a method answering the negation of
  // HasError passes.
  if (IsFailureAcceptable()) error->Clear();
  return copy;
}

// ---------------------------------------------------------------- CZOVExpertCheck

CZOVExpertCheck::CZOVExpertCheck(CAbstractExpert* expert)
    : CExpertCheck(expert), FZOVExpert(dynamic_cast<CZOVAbstractExpert*>(expert)) {
  ZASSERT_TEXT(FZOVExpert != nullptr, "FZOVExpert != NULL");
}

bool CZOVExpertCheck::Run() {
  IExpertJob* job = FZOVExpert->GetShopJob();
  IExpertValidator* validator = job != nullptr ? job->GetValidator() : nullptr;
  if (validator != nullptr) validator->AddReportingCheck(this);
  return CExpertCheck::Run();
}

bool CZOVExpertCheck::Execute() {
  FFabricatorDependent = false;
  if (!FPerView) return CExpertCheck::Execute();
  TExpertError* error = FZOVExpert->GetExpertError();
  error->FHasView = true;
  // Views are executed in order until one fails; the error names that view.
  struct TBackToTop {
    CZOVAbstractExpert& Expert;
    ~TBackToTop() { Expert.PointAtView(vTop, true); }
  } back{*FZOVExpert};
  bool result = true;
  for (int view = vTop; view <= vBack && result; ++view) {
    error->FView = static_cast<std::uint8_t>(view);
    FZOVExpert->PointAtView(view);
    result = CExpertCheck::Execute();
  }
  if (result) error->FHasView = false;
  return result;
}

bool CZOVExpertCheck::IsFailureAcceptable() {
  if (CExpertCheck::IsFailureAcceptable()) return true;
  if (FExpert->GetMode() == memAnalyze) return true;
  if (SkipExpertErrors()) return true;
  if (!Errors.empty() && Errors.front()->FErrorClass == ecPlanWarning) {
    ZASSERT_TEXT(Errors.size() == 1, "Errors.size() == 1");
    return true;
  }
  return false;
}

TExpertError* CZOVExpertCheck::AddError(TExpertError* error) {
  error->FFabricatorDependent = FFabricatorDependent;
  return CExpertCheck::AddError(error);
}

// ---------------------------------------------------------------- CMachineExpertCheck

CMachineExpertCheck::CMachineExpertCheck(CAbstractExpert* expert)
    : CZOVExpertCheck(expert), FMachineExpert(dynamic_cast<CBasicMachineExpert*>(expert)) {
  ZASSERT_TEXT(FMachineExpert != nullptr, "FMachineExpert != NULL");
}

bool CMachineExpertCheck::ExecuteForRecord(int index) {
  FMachineExpert->SetCurrentSFR(nullptr);
  const std::vector<IExpertFabRecord*>& records = FMachineExpert->GetSingleFabRecords();
  IExpertFabRecord* record = nullptr;
  bool newBinding = false;
  if (index >= 0 && static_cast<std::size_t>(index) < records.size()) {
    record = records[static_cast<std::size_t>(index)];
    FMachineExpert->SetCurrentSFR(record);
    newBinding = record->BindToMachineTool(true);
  }
  // The record is unbound again also when the method throws.
  struct TUnbind {
    CBasicMachineExpert& Expert;
    IExpertFabRecord* Record;
    bool NewBinding;
    ~TUnbind() {
      if (!NewBinding) return;
      Record->BindToMachineTool(false);
      Expert.SetCurrentSFR(nullptr);
    }
  } unbind{*FMachineExpert, record, newBinding};
  return CZOVExpertCheck::Execute();
}

bool CMachineExpertCheck::Execute() {
  const bool result = ExecuteForRecord(0);
  if (!FFabricatorDependent) return result;
  // A correction changed the design for every fabricator: the pass runs again from the start,
  // and the other records are asked then, of the corrected design.
  const bool corrected = std::any_of(Errors.begin(), Errors.end(), [](const auto& error) { return error->FCorrected; });
  if (corrected) return result;
  // The outcome depends on the fabricator: every record is tried, each failing one keeps its
  // own error, and the level goes on.
  const int count = static_cast<int>(FMachineExpert->GetSingleFabRecords().size());
  for (int index = 1; index < count; ++index) ExecuteForRecord(index);
  return true;
}

void CMachineExpertCheck::AfterRun() {
  if (!FFabricatorDependent) return;
  if (FExpert->GetMode() == memAnalyze || SkipExpertErrors()) return;
  for (const auto& error : Errors) {
    ZASSERT_TEXT(error->SFR != nullptr, "EE->SFR != NULL");
    error->SFR->GetExpertError().Assign(*error);
  }
}

TExpertError* CMachineExpertCheck::AddError(TExpertError* error) {
  if (FFabricatorDependent) error->SFR = FMachineExpert->GetCurrentSFR();
  return CZOVExpertCheck::AddError(error);
}

// ---------------------------------------------------------------- CExpertChecksCache

TRegionExpertChecksCacheRecord* CExpertChecksCache::Find(const void* key) {
  const auto it = Index.find(key);
  return it != Index.end() ? it->second : nullptr;
}

TRegionExpertChecksCacheRecord* CExpertChecksCache::Add(const void* key) {
  auto* record = new TRegionExpertChecksCacheRecord{false, key, 0.0};
  Records.Add(record);
  // A key added twice is found as its first record, as a search of the list in order finds it.
  Index.emplace(key, record);
  return record;
}

TRegionExpertChecksCacheRecord* CExpertChecksCache::FindOrAdd(const void* key) {
  TRegionExpertChecksCacheRecord* record = Find(key);
  return record != nullptr ? record : Add(key);
}
