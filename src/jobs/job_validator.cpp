/*
 * Validates a job in up to kMaxPasses passes and gathers what its checks report. A pass prepares
 * the drawings if the design changed, then runs the ordering, job, process and combo experts
 * through RunExpert. Meanwhile checks register themselves with AddReportingCheck, and
 * CollectErrors afterwards copies their errors into the validator's lists. A correction made to
 * the job asks for another pass, so the final verdict is about the corrected job. The rest of the
 * code serves this validator to the job's slot, the ordering form, the analysis command and the
 * validation log.
 */
#include "jobs/job_validator.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "app/appearance_manager.h"
#include "drawing/collection.h"
#include "drawing/group.h"
#include "drawing/kernel/group_assistant.h"
#include "drawing/machine_drawing_container.h"
#include "editor/editor_control.h"
#include "foundation/common.h"
#include "drawing/kernel/connection_expert.h"
#include "experts/machine_expert.h"
#include "foundation/adv_thread.h"
#include "foundation/assertion.h"
#include "foundation/cursor_stack.h"
#include "foundation/message_dialog.h"
#include "jobs/combo_analyzer.h"
#include "jobs/fabricators_manager.h"
#include "jobs/job.h"
#include "jobs/job_expert.h"
#include "jobs/multiple_fabs_manager.h"
#include "jobs/ordering_expert.h"
#include "jobs/part.h"
#include "jobs/vellworks.h"
#include "jobs/works_editor.h"
#include "machines/null_machine.h"
#include "pricing/pricing_modes.h"

namespace {

// One set of hooks shared by the validators of all jobs. Each hook is tested before it is called,
// so a program may leave any of them empty.
TValidationServices validationServices;

// The works editor's update bracket for the contour grouping.
class TWorksChainEditor : public CChainGroupingEditor {
public:
  explicit TWorksChainEditor(IWorksEditor* editor) : FEditor(editor) {}
  void BeginUpdate() override {
    if (FEditor != nullptr) RunOnMainThread([this] { FEditor->BeginUpdate(); });
  }
  void EndUpdate() override {
    if (FEditor != nullptr) RunOnMainThread([this] { FEditor->EndUpdate(); });
  }

private:
  IWorksEditor* FEditor;
};

// Runs the action when the scope ends, however it ends.
template <class F>
class TAtExit {
public:
  // Locals are destroyed in reverse order, so the action may use whatever was declared before the
  // guard. Copying is deleted because a copy would run the action a second time.
  explicit TAtExit(F action) : FAction(std::move(action)) {}
  ~TAtExit() { FAction(); }
  TAtExit(const TAtExit&) = delete;
  TAtExit& operator=(const TAtExit&) = delete;

private:
  F FAction;
};

bool IsNullMachine(CMachineTool* machine) { return dynamic_cast<CNullMachine*>(machine) != nullptr; }

}  // namespace

// After the swap the parameter holds the former hooks, which the caller can keep and install again
// later.
TValidationServices SetValidationServices(TValidationServices services) {
  std::swap(validationServices, services);
  return services;
}

const TValidationServices& GetValidationServices() { return validationServices; }

// ---------------------------------------------------------------- the validator

CJobValidator::CJobValidator(CJob& job)
    : FJob(job), FErrors(GetExpertJob()), FPlanWarnings(GetExpertJob()), FSkippedErrors(GetExpertJob()) {}

CJobValidator::~CJobValidator() {
  // The job points into this object's error list. The pointer is cleared only while it is still
  // ours, so a list set by someone else stays in place.
  if (FJob.FLastErrors == &FErrors) FJob.FLastErrors = nullptr;
}

COrderingExpert& CJobValidator::OrderingExpert() {
  if (FOrderingExpert == nullptr) FOrderingExpert = std::make_unique<COrderingExpert>(FJob);
  return *FOrderingExpert;
}

bool CJobValidator::Validate(std::uint8_t mode, bool ordering) {
  ZASSERT_TEXT(mode <= memAnalyze,
               "_Mode == memNormal || _Mode == memPrice || _Mode == mem3DCanBeShown || _Mode == memAnalyze");
  FMode = mode;
  FJob.FLastErrors = &FErrors;
  CPart& part = *FJob.GetPart();

  // The notification lives for this validation only: it is taken away on every exit, so that
  // no later reading of a fabricator's country reaches a validator that is not running.
  CFabricatorsManager* fabricators = FJob.GetMultipleFabsManager()->GetFabricatorsManager();
  TPropertyAccessHandler previousHandler;
  if (fabricators != nullptr) previousHandler = fabricators->SetOnPropertyAccess([this] { OnFabricatorAccess(); });
  TAtExit removeHandler([&] {
    if (fabricators != nullptr) fabricators->SetOnPropertyAccess(std::move(previousHandler));
  });

  // Cleared once per validation and not per pass, so that corrections recorded in one pass are
  // still there in the next.
  for (int i = 0; i < part.GetMachinesCount(); ++i) part.GetMachine(i)->GetCorrectionsManager().Clear();

  // The editor belongs to the main thread, also while the validation runs on a worker.
  IWorksEditor* editor = part.GetEditor();
  if (editor != nullptr) RunOnMainThread([editor] { editor->BeginUpdate(); });
  TAtExit endUpdate([editor] {
    if (editor != nullptr) RunOnMainThread([editor] { editor->EndUpdate(); });
  });

  // Holds the verdict of the latest pass. If pass 0 fails but corrects the design, repeat is set,
  // pass 1 checks the changed design and its result replaces the false. When the last allowed pass
  // still asks for a repeat, its own result stands.
  bool ok = false;
  for (int pass = 0; pass < kMaxPasses; ++pass) {
    bool repeat = false;
    try {
      ok = RunPass(ordering, repeat);
    } catch (const Exception& e) {
      // A pass stopped by an exception has no usable verdict: the failure record gives the user
      // something to see, and no further pass is tried.
      if (validationServices.SendErrorReport) validationServices.SendErrorReport(FJob, kValidationErrorSubject, e.what());
      FErrors.AddFailureRecord();
      ok = false;
      break;
    }
    if (!repeat) break;
  }
  return ok;
}

// Returns whether the experts that ran were content, and sets repeat when the job was corrected
// and has to be examined again. The lists are emptied first, or errors of the previous pass would
// be reported twice.
bool CJobValidator::RunPass(bool ordering, bool& repeat) {
  CPart& part = *FJob.GetPart();
  bool ok = true;
  FReportingChecks.clear();
  FFailedProcess.clear();
  FErrors.Clear();
  FSkippedErrors.Clear();
  FPlanWarnings.Clear();
  FJob.GetMultipleFabsManager()->ResetSFRs();

  // FRecheckNextPass carries the changed state over to a repeated pass. It is needed because the
  // outdated mark may already have been cleared before corrections were offered, and the repeat
  // would then reuse old check results. It is read before it is reset, so it counts for one pass.
  FDesignChanged = FRecheckNextPass || part.IsValidationOutdated();
  FRecheckNextPass = false;
  CProgressManager& progress = part.GetProgress();
  if (FDesignChanged) {
    progress.Show("Preparing...");
    FMachineLevelDone = false;
    for (int i = 0; i < part.GetMachinesCount(); ++i) part.GetMachine(i)->MaterialChanged();
    part.FreeManufacturingDrawings();
    PrepareDrawings();
    if (CCollectionDrawingContainer* design = part.GetDesign()) design->ClearRegionErrors();
  }
  InitProgress();
  progress.Show("Validating...");

  // In memAnalyze a failure does not stop the later experts, so the user gets the errors of all of
  // them. The call stands before "&& ok" for that reason: if ordering fails and the job expert
  // passes, true && false keeps the failure. In the other modes the first failing expert ends the
  // chain.
  const bool all = FMode == memAnalyze;
  if (ordering) ok = RunOrderingExpert();
  if (ok || all) ok = RunJobExpert() && ok;
  if (ok || all) ok = RunProcessExperts() && ok;
  if (ok || all) ok = RunComboAnalyzer() && ok;
  // Has to precede GiveFailureItsReason: collecting clears the target list, and the fallback
  // reason is added only if that list has no errors.
  CollectErrors();
  if (!ok) GiveFailureItsReason();
  RunOnMainThread([this] { ImportOppositeOutline(); });

  // A check has already changed the job, so the errors found are partly out of date. The pass ends
  // before the outdated mark is cleared and before the user is offered anything.
  if (FErrors.HasCorrectedError()) {
    repeat = true;
    FRecheckNextPass = FDesignChanged;
    return ok;
  }
  // The checks have seen the job as it stands now. A correction offered below may change it even
  // when the user turns the correction down (a settings page left for another is applied before
  // the dialog is cancelled): that marks the validation outdated again, and the mark must stay
  // until a validation has seen the change, or the checks' remembered results would go on
  // reporting what is no longer so.
  if (FDesignChanged) part.SetValidationOutdated(false);
  if (FErrors.OfferCorrections()) {
    repeat = true;
    FRecheckNextPass = FDesignChanged;
  }
  return ok;
}

// The single way an expert is run. FCurrentExpert is set for the duration, which is how
// AddReportingCheck and OnFabricatorAccess know that a validation is under way, and the guard
// clears it even after an exception.
bool CJobValidator::RunExpert(CZOVAbstractExpert& expert) {
  FCurrentExpert = &expert;
  TAtExit done([&] {
    if (FLogging) expert.SetLog(nullptr);
    FCurrentExpert = nullptr;
  });
  // With an unchanged design the checks may keep their remembered results; after a change those no
  // longer hold.
  if (FDesignChanged) expert.ForgetCheckResults();
  if (FLogging) expert.SetLog(FLog.get());
  expert.Prepare();
  const bool ok = expert.RunInMode(FMode);
  // The empty line separates this expert's entries from the next one's in the log.
  if (FLogging) FLog->push_back(AnsiString());
  return ok;
}

bool CJobValidator::RunOrderingExpert() { return RunExpert(OrderingExpert()); }

bool CJobValidator::RunJobExpert() {
  if (FJobExpert == nullptr) FJobExpert = std::make_unique<CJobExpert>(FJob);
  return RunExpert(*FJobExpert);
}

bool CJobValidator::RunComboAnalyzer() {
  if (FComboAnalyzer == nullptr) FComboAnalyzer = std::make_unique<CComboAnalyzerExpert>(FJob);
  return RunExpert(*FComboAnalyzer);
}

// Examines the processes used for pricing one after another, passing over those on a null machine.
// The first failure ends the loop, in memAnalyze too, so the plain assignment to ok cannot lose a
// false. Without processes the result is true.
bool CJobValidator::RunProcessExperts() {
  std::vector<TManufacturingProcess*> processes;
  FJob.GetPart()->GetProcesses().GetProcessesForPricing(processes);
  bool ok = true;
  for (TManufacturingProcess* process : processes) {
    if (process == nullptr || IsNullMachine(process->MT)) continue;
    ok = RunMachineExpert(process);
    if (!ok) break;
  }
  return ok;
}

// Ties the machine to the process, hands its expert the fabricator records to judge and runs it. A
// machine whose expert is missing or is not a CBasicMachineExpert passes without a check.
bool CJobValidator::RunMachineExpert(TManufacturingProcess* process) {
  ZASSERT_TEXT(process != nullptr, "_MfgProcess != NULL");
  ZASSERT_TEXT(process->IsDefined(), "_MfgProcess->IsDefined()");
  ZASSERT_TEXT(process->MT != nullptr, "_MfgProcess->MT != NULL");
  CMachineTool* machine = process->MT;
  machine->SetMfgProcess(process);
  machine->UpdateDerivedData();
  auto* expert = dynamic_cast<CBasicMachineExpert*>(machine->GetExpert());
  if (expert == nullptr) return true;
  expert->SetProcess(process);
  expert->EnableCaching();
  // The expert belongs to the machine and outlives this call, so the records are taken from it and
  // caching is switched off on every way out.
  TAtExit done([expert] {
    expert->SetSingleFabRecords({});
    expert->DisableCaching();
  });

  std::vector<CSingleFabRecord*> records;
  FJob.GetMultipleFabsManager()->GetSFRsForProcess(process, false, records, true);
  std::vector<CSingleFabRecord*> rejected;
  if (AppPricingModesManager != nullptr) AppPricingModesManager->SplitSingleFabRecords(records, rejected);
  // Records rejected for the pricing mode carry the reason themselves and do not fail the process
  // here. Without a pricing modes manager none are rejected.
  for (CSingleFabRecord* record : rejected) {
    TExpertError& own = record->GetExpertError();
    own.Error = true;
    own.FMessage = kNotSuitableForPricingModeText;
  }
  // A vector of one pointer type does not convert to a vector of another, so the pointers are
  // converted one by one into a new vector.
  std::vector<IExpertFabRecord*> given(records.begin(), records.end());
  expert->SetSingleFabRecords(given);
  const bool ok = RunExpert(*expert);
  // The first failing process is the one named if its expert gives no reason.
  if (!ok && FFailedProcess.empty()) FFailedProcess = process->Name;
  return ok;
}

void CJobValidator::GiveFailureItsReason() {
  const bool skip = ZOVAppearenceManager != nullptr && ZOVAppearenceManager->SkipExpertErrors;
  // With expert errors skipped, the collected errors went to FSkippedErrors, so an empty FErrors
  // is expected and needs no substitute.
  if (skip || FErrors.HasErrors()) return;
  // An expert that fails without a word (the lathe's, which allows nothing) would leave the
  // caller a refusal without a reason: the process it examined is named as not supported.
  FErrors.AddError(FFailedProcess.empty() ? AnsiString(kValidationFailedText)
                                          : FormatMessageText(kProcessNotSupportedFormat, FFailedProcess));
}

// Goes through the views of the design and repairs the contours of their top-level groups.
// Auxiliary groups and groups with fewer than two items are left as they are.
void RepairGroupContours(CCollectionDrawingContainer& design) {
  for (int i = 0; i < design.GetCount(); ++i) {
    CDrawingContainer* view = design.GetContainer(i);
    if (view == nullptr) continue;
    // A repair may replace members but never a top-level group; a snapshot keeps the walk safe.
    std::vector<CGroup*> groups(view->GroupObjList->begin(), view->GroupObjList->end());
    for (CGroup* group : groups)
      if (!group->Auxiliary && group->GetItemsCount() > 1) RepairGroupContour(group, true, kContourRepairBridge);
  }
}

// Brings the design into the state the experts examine; RunPass calls it only after a change. The
// steps build on each other: invalid lines and items go first, single-item groups are dissolved
// next, and the contour repair then works on the groups that remain.
void CJobValidator::PrepareDrawings() {
  CPart& part = *FJob.GetPart();
  CCollectionDrawingContainer* design = part.GetDesign();
  if (design == nullptr) return;
  // Read before the first cleaning step, since the steps below may themselves mark the design
  // modified.
  const bool wasModified = design->IsModified();
  // The cleaning never asks the user to save: a design that was unmodified stays so.
  TAtExit keepUnmodified([&] {
    if (!wasModified && design->IsModified()) design->SetUnmodified();
  });
  design->DeleteInvalidLines();
  // For mem3DCanBeShown invalid items stay in the design.
  if (FMode != mem3DCanBeShown) design->DeleteInvalidItems();
  design->DissolveSingleItemGroups();
  RepairGroupContours(*design);
  design->MarkRegionsWithInnerRegions();
  design->ResetRegionParams();
  // The side views' mill outlines are as deep as the Top view's outline is wide or long.
  design->SetSideBoundaryHeights();
  TWorksChainEditor chainEditor(part.GetEditor());
  for (int i = 0; i < part.GetMachinesCount(); ++i) {
    CMachineTool* machine = part.GetMachine(i);
    // Null machines and bending machines get no chained lines.
    if (IsNullMachine(machine) || machine->GetMTT() == mtBending) continue;
    design->ChainLinesOfMachine(machine->GetMTT(), &chainEditor);
  }
}

// Brings the opposite view's outline into the view shown in the editor, and does nothing without
// an editor control or a design. It reads the editor's current view, so RunPass calls it on the
// main thread.
void CJobValidator::ImportOppositeOutline() {
  CPart& part = *FJob.GetPart();
  IWorksEditor* editor = part.GetEditor();
  C2DEditor* control = editor != nullptr ? editor->GetControl() : nullptr;
  CCollectionDrawingContainer* design = part.GetDesign();
  if (control == nullptr || design == nullptr) return;
  const int view = design->IndexOfContainer(control->GetCurrDrawingContainer());
  // The first view, index 0, takes no outline from its opposite, and a negative index names no
  // view.
  if (view <= 0) return;
  if (auto* shown = dynamic_cast<CMachineDrawingContainer*>(design->GetContainer(view)))
    shown->ImportOutlineUnlessCopied(ViewOpposite(static_cast<std::uint8_t>(view)));
}

void CJobValidator::InitProgress() {
  FJob.GetPart()->CountValidationSteps(FMode);
  if (validationServices.AddFabricatorProgressSteps) validationServices.AddFabricatorProgressSteps(FJob);
}

// Copies the errors of the registered checks into the validator's lists, in the order the checks
// registered. Copies are kept so that the lists do not depend on what the checks do with their own
// errors later.
void CJobValidator::CollectErrors() {
  const bool skip = ZOVAppearenceManager != nullptr && ZOVAppearenceManager->SkipExpertErrors;
  CExpertErrorsManager& target = skip ? FSkippedErrors : FErrors;
  target.Clear();
  for (CZOVExpertCheck* check : FReportingChecks)
    for (int i = 0; i < check->GetErrorsCount(); ++i) {
      TExpertError* error = check->GetError(i);
      if (!error->Error) continue;
      // Plan warnings go to their own list even when expert errors are skipped, and so never reach
      // the errors that GiveFailureItsReason looks at.
      if (error->FErrorClass == ecPlanWarning) {
        FPlanWarnings.AddCopy(error);
      } else if (FMode != memAnalyze && error->FFabricatorDependent) {
        // Outside memAnalyze one fabricator-dependent error per machine text is enough. Of three
        // uncorrected ones for the same machine the first is copied and the other two are dropped,
        // whereas memAnalyze copies all three.
        ZASSERT_TEXT(error->SFR != nullptr, "EE->SFR != NULL");
        // A corrected error always counts: it is what makes the pass run again on the changed
        // design, whatever the machine's other errors.
        if (error->FCorrected || !target.HasMachineError(error->SFR->GetMachineText())) target.AddCopy(error);
      } else {
        target.AddCopy(error);
      }
    }
}

void CJobValidator::AddReportingCheck(CZOVExpertCheck* check) {
  // Checks run by an editor tool outside a validation report to no one.
  if (FCurrentExpert == nullptr) return;
  // A check may register more than once in a pass. It is listed once, because CollectErrors walks
  // all errors of a listed check and would otherwise copy them again.
  if (std::find(FReportingChecks.begin(), FReportingChecks.end(), check) == FReportingChecks.end())
    FReportingChecks.push_back(check);
}

// Called when a fabricator's property is read during validation. The machine check running at that
// moment is marked, since its outcome now rests on the fabricator; other kinds of check, or none
// running, are ignored.
void CJobValidator::OnFabricatorAccess() {
  if (FCurrentExpert == nullptr) return;
  if (auto* check = dynamic_cast<CMachineExpertCheck*>(FCurrentExpert->GetRunningCheck()))
    check->MarkFabricatorDependent();
}

// Validates twice: memNormal decides whether the job passes at all, and its failure shows the
// first error and ends the analysis. The memAnalyze run then gathers the remaining messages, and
// the answer is taken from FErrors instead of its return value. Messages not yet shown go to the
// warnings window and still give true.
bool CJobValidator::Analyze() {
  CProgressManager& progress = FJob.GetPart()->GetProgress();
  if (!Validate(memNormal, false)) {
    progress.Hide();
    FErrors.ShowFirstError(true);
    return false;
  }
  Validate(memAnalyze, false);
  progress.Hide();
  if (!FErrors.HasErrors()) {
    ShowInformation(kDesignOkText);
    return true;
  }
  if (FErrors.HasShownError()) return false;
  if (validationServices.ShowJobWarnings) validationServices.ShowJobWarnings(FJob);
  return true;
}

// Runs one validation with the experts writing to FLog and then shows the lines. FLog must exist
// before FLogging is set and until it is cleared, because RunExpert uses the log without testing
// it.
void CJobValidator::ShowValidationLog(std::uint8_t mode) {
  const auto start = std::chrono::steady_clock::now();
  FLog = std::make_unique<std::vector<AnsiString>>();
  {
    PushHourglass();
    TAtExit stopLogging([this] {
      FLogging = false;
      PopCursor();
    });
    CPart& part = *FJob.GetPart();
    // Marks the job as changed so that the checks forget their remembered results and really run,
    // which gives the log its content and the total time its meaning.
    part.SetValidationOutdated(true);
    if (CDrawingStatesManager* states = part.GetDrawingStates()) states->SetChanged(psValidationStarted, true);
    FLogging = true;
    FJob.Validate(mode, false);
    part.GetProgress().Hide();
  }
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start).count();
  char total[64];
  // For 3725 seconds: 3725 / 3600 is 1, 3725 / 60 is 62 and 62 % 60 is 2, 3725 % 60 is 5, giving
  // "01:02:05". Hours are not wrapped at 24.
  std::snprintf(total, sizeof total, "Total time: %.2d:%.2d:%.2d", static_cast<int>(seconds / 3600),
                static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
  FLog->push_back(AnsiString());
  FLog->push_back(total);
  if (validationServices.ShowLines) validationServices.ShowLines(kValidationLogCaption, *FLog);
  FLog.reset();
}

// Runs a new memAnalyze validation, so calling it costs a full run. Duplicates are removed from
// FErrors itself before counting, and the list stays reduced afterwards.
TValidationCounts CJobValidator::GetErrorCounts() {
  Validate(memAnalyze, false);
  FErrors.RemoveDuplicates();
  TValidationCounts counts;
  // Errors count as errors: the ordering form must not take a refusal for a warning.
  counts.Warnings = FErrors.CountOfClass(ecWarning);
  counts.Errors = FErrors.CountOfClass(ecError) + FErrors.CountOfClass(ecErrorNotCountedAsFailedMachine);
  counts.Notices = FErrors.CountOfClass(ecNotice);
  return counts;
}

CJobValidator* GetJobValidator(CJob& job) { return dynamic_cast<CJobValidator*>(job.GetValidator()); }

// Goes through the job, so it also answers for a job without a CJobValidator. The progress display
// is hidden here because Validate leaves it open.
bool CheckJob3DCanBeShown(CJob& job) {
  const bool ok = job.Validate(mem3DCanBeShown, false);
  job.GetPart()->GetProgress().Hide();
  return ok;
}

// ---------------------------------------------------------------- the ordering form's checks

TJobMessageCounts CJobOrderingChecks::GetMessageCounts() {
  TJobMessageCounts counts;
  CJobValidator* validator = GetJobValidator(*FWorks.GetJob());
  if (validator == nullptr) return counts;
  // This starts a whole validation rather than reading earlier results. Notices are not passed on
  // to the ordering form.
  const TValidationCounts all = validator->GetErrorCounts();
  counts.Warnings = all.Warnings;
  counts.Errors = all.Errors;
  return counts;
}

bool CJobOrderingChecks::CheckFeedbackEmail(AnsiString& error) {
  CJobValidator* validator = GetJobValidator(*FWorks.GetJob());
  if (validator == nullptr) return true;
  COrderingExpert& expert = validator->OrderingExpert();
  expert.FDoNotRecordErrors = true;
  // Clears what an earlier check left, so that the message read below comes from the e-mail check.
  // The caller's text is written only on failure.
  expert.ResetError();
  const bool ok = expert.CheckFeedbackEmail();
  if (!ok) error = expert.GetExpertError()->FMessage;
  return ok;
}

void CJobOrderingChecks::ShowCurrentError() {
  CJobValidator* validator = GetJobValidator(*FWorks.GetJob());
  // Shows the error of an ordering expert that already exists; none is created for this, as a new
  // one would have nothing to show.
  if (validator != nullptr && validator->GetOrderingExpert() != nullptr) validator->GetOrderingExpert()->ShowError();
}

// ---------------------------------------------------------------- installation

namespace {
// Owns the checks object, of which the ordering code holds only a plain pointer.
std::unique_ptr<CJobOrderingChecks> installedChecks;
}  // namespace

// The slots are read, changed in one place and written back, so the other slots keep their values.
void InstallJobValidatorSlot() {
  TJobSlots slots = GetJobSlots();
  slots.Validator = [](CJob& job) -> std::unique_ptr<IJobValidator> { return std::make_unique<CJobValidator>(job); };
  SetJobSlots(std::move(slots));
}

void RemoveJobValidatorSlot() {
  TJobSlots slots = GetJobSlots();
  slots.Validator = nullptr;
  SetJobSlots(std::move(slots));
}

void InstallJobValidation(CVellworks& works) {
  // The former object is deregistered first; replacing it directly would leave the ordering code
  // pointing at a destroyed one for a moment.
  RemoveJobValidation();
  installedChecks = std::make_unique<CJobOrderingChecks>(works);
  SetOrderingChecks(installedChecks.get());
}

void RemoveJobValidation() {
  // Checks installed by someone else stay registered. Our own are deregistered before the object
  // is destroyed, and a second call does nothing.
  if (installedChecks != nullptr && GetOrderingChecks() == installedChecks.get()) SetOrderingChecks(nullptr);
  installedChecks.reset();
}
