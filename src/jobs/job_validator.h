// The job's validation: before the 3D view, a price, an order or an analysis the job is checked
// in one of four modes by the ordering expert (only when asked), the job expert, the expert of
// every manufacturing process and the combination analyzer. The validator gathers what their
// checks reported into the job's error list (plan warnings and skipped errors apart), offers
// the corrections and runs the whole pass again after one succeeded, and remembers the design
// state it last validated so that an unchanged design is not prepared again.
//
// The works object's job side for the experts (job_experts.h) answers this validator.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "experts/expert_checks.h"
#include "experts/expert_error.h"
#include "experts/expert_services.h"
#include "experts/ordering_checks.h"
#include "jobs/job_slots.h"

class CAbstractExpert;
class CCollectionDrawingContainer;
class CComboAnalyzerExpert;
class CJob;
class CJobExpert;
class COrderingExpert;
class CVellworks;
class CZOVAbstractExpert;

inline constexpr const char* kNotSuitableForPricingModeText = "Machine is not suitable for current pricing mode";
inline constexpr const char* kDesignOkText = "Design OK - no problems are recognized.";
inline constexpr const char* kValidationErrorSubject = "Validation error";
inline constexpr const char* kValidationLogCaption = "Validation log";
// The reason of a failed validation whose experts said nothing.
inline constexpr const char* kValidationFailedText = "Error: The design could not be validated.";

// What the validation needs of the windows and the pricing that come later. Every member may be
// empty: then nothing is shown and no steps are added.
struct TValidationServices {
  // The order calculator's progress steps per fabricator machine of the priced machines.
  std::function<void(CJob&)> AddFabricatorProgressSteps;
  // The "Warnings" form of the job's errors after an analysis.
  std::function<void(CJob&)> ShowJobWarnings;
  // The lines of a validation log, shown modally under the caption.
  std::function<void(const AnsiString& caption, const std::vector<AnsiString>& lines)> ShowLines;
  // The error report of an exception inside a validation (subject, text).
  std::function<void(CJob&, const AnsiString& subject, const AnsiString& text)> SendErrorReport;
};
// Returns the services replaced.
TValidationServices SetValidationServices(TValidationServices services);
const TValidationServices& GetValidationServices();

struct TValidationCounts {
  std::int32_t Warnings = 0;
  std::int32_t Errors = 0;
  std::int32_t Notices = 0;
};

// Gaps in a grouped outline narrower than this are closed when a job is validated.
inline constexpr double kContourRepairBridge = 0.5;  // mm
// Re-joins the ends of the members of every top-level group of more than one item (auxiliary
// copies aside) in every view: ends within the bridge are moved together.
void RepairGroupContours(CCollectionDrawingContainer& design);

class CJobValidator : public IJobValidator, public IExpertValidator {
public:
  explicit CJobValidator(CJob& job);
  ~CJobValidator() override;
  CJobValidator(const CJobValidator&) = delete;
  CJobValidator& operator=(const CJobValidator&) = delete;

  // True when no expert failed. A mode outside 0 .. 3 is an internal error.
  bool Validate(std::uint8_t mode, bool ordering) override;
  // The Analyze command: a normal pass, then an analysing one; see kDesignOkText.
  bool Analyze();
  // The coordinator's "Validation log" in the mode: everything prepared and run afresh.
  void ShowValidationLog(std::uint8_t mode);
  // The counts the ordering form shows after an analysing pass.
  TValidationCounts GetErrorCounts();

  // ---- what the checks report
  // A check that runs again in the same pass (a machine of two processes) is listed once: its
  // errors are those of its last run.
  void AddReportingCheck(CZOVExpertCheck* check) override;
  bool IsMachineLevelDone() override { return FMachineLevelDone; }
  void SetMachineLevelDone(bool done) override { FMachineLevelDone = done; }

  CExpertErrorsManager& GetErrors() { return FErrors; }
  CExpertErrorsManager& GetPlanWarnings() { return FPlanWarnings; }
  CExpertErrorsManager& GetSkippedErrors() { return FSkippedErrors; }
  void ClearPlanWarnings() { FPlanWarnings.Clear(); }
  std::uint8_t GetMode() const { return FMode; }
  CJob& GetJob() const { return FJob; }
  // The lines of the validation log while one is kept (the price run's shipping expert writes
  // into it too); null otherwise.
  std::vector<AnsiString>* GetValidationLog() const { return FLogging ? FLog.get() : nullptr; }
  // The experts, made on first use (null before).
  COrderingExpert* GetOrderingExpert() const { return FOrderingExpert.get(); }
  CJobExpert* GetJobExpert() const { return FJobExpert.get(); }
  CComboAnalyzerExpert* GetComboAnalyzer() const { return FComboAnalyzer.get(); }
  // The ordering expert, made when missing.
  COrderingExpert& OrderingExpert();

  // How many passes one validation may make before it gives up offering corrections (a
  // correction that keeps finding its own error again would loop for ever).
  static constexpr int kMaxPasses = 20;

private:
  bool RunPass(bool ordering, bool& repeat);
  bool RunExpert(CZOVAbstractExpert& expert);
  bool RunOrderingExpert();
  bool RunJobExpert();
  bool RunComboAnalyzer();
  bool RunProcessExperts();
  bool RunMachineExpert(TManufacturingProcess* process);
  void PrepareDrawings();
  void InitProgress();
  void CollectErrors();
  // The view the editor shows, other than Top, gets the outline of its opposite view unless it
  // holds a copy already.
  void ImportOppositeOutline();
  // A failed pass lists at least one error.
  void GiveFailureItsReason();
  void OnFabricatorAccess();

  CJob& FJob;
  std::unique_ptr<COrderingExpert> FOrderingExpert;
  std::unique_ptr<CJobExpert> FJobExpert;
  std::unique_ptr<CComboAnalyzerExpert> FComboAnalyzer;
  CAbstractExpert* FCurrentExpert = nullptr;
  CExpertErrorsManager FErrors;
  CExpertErrorsManager FPlanWarnings;
  CExpertErrorsManager FSkippedErrors;
  std::uint8_t FMode = memNormal;
  bool FDesignChanged = false;
  // A pass that saw a changed design and then had a correction made starts the next pass afresh
  // too, whether or not the correction marked the validation outdated itself.
  bool FRecheckNextPass = false;
  std::vector<CZOVExpertCheck*> FReportingChecks;
  bool FLogging = false;
  std::unique_ptr<std::vector<AnsiString>> FLog;
  bool FMachineLevelDone = false;
  // The first process whose machine expert failed in this pass.
  AnsiString FFailedProcess;
};

// The job validator of a job (null when its validator is another kind or missing).
CJobValidator* GetJobValidator(CJob& job);
// The 3D view's check: a validation for the 3D view, then the progress hidden.
bool CheckJob3DCanBeShown(CJob& job);

// The ordering form's questions answered by the validator and the ordering expert of the works
// object's job.
class CJobOrderingChecks : public IOrderingChecks {
public:
  explicit CJobOrderingChecks(CVellworks& works) : FWorks(works) {}
  TJobMessageCounts GetMessageCounts() override;
  bool CheckFeedbackEmail(AnsiString& error) override;
  void ShowCurrentError() override;

private:
  CVellworks& FWorks;
};

// The ordering form's checks installed for the works object; RemoveJobValidation takes them
// away again.
void InstallJobValidation(CVellworks& works);
void RemoveJobValidation();
// The validator slot alone (made for jobs created afterwards).
void InstallJobValidatorSlot();
void RemoveJobValidatorSlot();
