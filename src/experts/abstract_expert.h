// The experts' base. An expert owns its registered checks and runs them level by level in one
// validation mode; it keeps the error record its running check fills, turns message texts into
// reported errors (placeholders become dialog hints), logs the time of each check, asks the
// user yes/no questions on the main thread and carries the protocol of a check that offers to
// repair the design. CZOVAbstractExpert adds the part's design and working copies, erroneous
// lines and points, registration with error class and per-view flag, and result caching.
//
// An expert runs on the thread that runs the validation (the main thread or a worker); its
// questions and errors are shown on the main thread while the worker waits.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "experts/expert_checks.h"
#include "experts/expert_error.h"
#include "foundation/types.h"

class C2DEditor;
class CCollectionDrawingContainer;
class CDrawingPrim;
class CMachineDrawingContainer;
class CProgressManager;
class IExpertJob;
class IExpertPart;

// The check levels.
inline constexpr std::uint8_t elPriceFileSupport = 1;
inline constexpr std::uint8_t elMaterial = 2;
inline constexpr std::uint8_t elSpecifications = 3;
inline constexpr std::uint8_t elDesign = 4;
inline constexpr std::uint8_t elMachineSpecific = 5;
inline constexpr std::uint8_t elTooling = 6;

// Removes the first occurrence of the placeholder and, when showValue, puts the value in its
// place; a blank left before a closing period goes too.
void SubstitutePlaceholder(AnsiString& text, const AnsiString& placeholder, const AnsiString& value, bool showValue);

// The answers of AskUser.
inline constexpr int kAnswerYes = 6;
inline constexpr int kAnswerNo = 7;

class CAbstractExpert {
public:
  CAbstractExpert();
  virtual ~CAbstractExpert();
  CAbstractExpert(const CAbstractExpert&) = delete;
  CAbstractExpert& operator=(const CAbstractExpert&) = delete;

  // ---- virtual operations
  // Marks the error record as an error without text that is never shown.
  virtual void SetSilentError();
  // Makes the text (placeholders substituted) the expert's error of the running check's class,
  // logs it and records a copy in the running check. The check goes on; its method decides
  // what to answer.
  virtual TExpertError* ReportError(const AnsiString& text);
  virtual void SetManualCorrection(std::uint8_t featureId, bool withoutAsking, const AnsiString& parameter);
  virtual void SetAutoCorrection(const AnsiString& caption, const AnsiString& hint, TAutoCorrectionMethod method);
  // The first occurrence of each placeholder becomes its dialog hint (or only goes, without
  // hints); a blank left before a closing period goes with it.
  virtual void SubstitutePlaceholders(AnsiString& text);
  // Specification, material and design checks, in this order.
  virtual void RegisterChecks();
  virtual void RegisterMaterialChecks() {}
  virtual void RegisterDesignChecks() {}
  virtual void RegisterSpecificationChecks() {}
  virtual std::unique_ptr<CExpertCheck> CreateCheck();
  virtual bool IsCheckInMode(CExpertCheck* check);
  virtual bool ExecuteCheck(CExpertCheck* check);
  virtual void PrepareReportedError(TExpertError* error);
  virtual void RecordError(TExpertError* error);
  // The base only resets the error and switches hints on; subclasses run their levels here.
  virtual bool Validate();
  // Validate in the mode; the mode goes back to kNoExpertRun also when a check throws.
  virtual bool RunInMode(std::uint8_t mode);
  virtual void ResetError();
  virtual void Prepare() {}

  // ---- registration and runs
  CExpertCheck* AddCheck(std::uint8_t level, const TExpertModes& modes, TExpertCheckMethod method,
                         std::uint8_t errorClass);
  // Runs the registered checks of the level (registering them first when not done yet).
  bool RunLevel(std::uint8_t level);
  // Runs checks in order with their prerequisites: a failing prerequisite stops the list and
  // answers true (its remembered failure fails its own level when that runs).
  bool RunChecks(const std::vector<CExpertCheck*>& checks);
  // True without running outside a run, for a check of other modes and for one without method.
  bool RunCheck(CExpertCheck* check);
  // Deletes the checks present and registers them again.
  void RegisterAllChecks();
  void ForgetCheckResults();
  // The line "[<seconds>] <expert>: <check>" of the validation log, the seconds right-aligned
  // in five characters with two decimals (hours are not counted).
  void LogCheckTime(CExpertCheck* check, std::chrono::steady_clock::duration elapsed);
  void Log(const AnsiString& line);

  // ---- questions, errors and corrections
  // A Yes/No question on the main thread: kAnswerYes or kAnswerNo.
  int AskUser(const AnsiString& question);
  // Shows the pending error with its message and correction buttons.
  std::uint8_t ShowError();
  bool HasError() const { return FExpertError->Error; }
  // The running check repaired the design: a second copy, marked corrected, is recorded.
  void SetErrorCorrected();
  // The user declined the correction: the recorded copy is not shown again and the check runs
  // again at the next validation.
  void SetCorrectionDeclined();

  // ---- state the validator and the other Parts read
  TExpertError* GetExpertError() const { return FExpertError.get(); }
  TExpertError* GetLastValidatorExpertError() const { return FLastValidatorExpertError; }
  CExpertCheck* GetRunningCheck() const { return FRunningCheck; }
  std::uint8_t GetMode() const { return FMode; }
  const AnsiString& GetName() const { return FName; }
  bool ChecksRegistered() const { return FChecksRegistered; }
  int GetChecksCount() const { return static_cast<int>(FChecks.size()); }
  CExpertCheck* GetCheck(int index) const { return FChecks.at(static_cast<std::size_t>(index)).get(); }
  // The validation log, set only while a logged validation runs (not owned).
  void SetLog(std::vector<AnsiString>* log) { FLog = log; }
  bool GetShowHints() const { return FShowHints; }
  void SetShowHints(bool value) { FShowHints = value; }
  const AnsiString& GetQuestion() const { return FQuestion; }

protected:
  void HideProgress();

  bool FChecksRegistered = false;
  std::unique_ptr<TExpertError> FExpertError;
  TExpertError* FLastValidatorExpertError = nullptr;  // the running check's copy
  CProgressManager* FProgressManager = nullptr;        // not owned
  std::vector<AnsiString>* FLog = nullptr;             // not owned
  AnsiString FName;
  std::uint8_t FMode = memNormal;
  CExpertCheck* FRunningCheck = nullptr;
  std::uint8_t FRunningCheckClass = ecError;
  bool FShowHints = false;
  AnsiString FQuestion;
  int FAnswer = 0;
  std::vector<std::unique_ptr<CExpertCheck>> FChecks;

private:
  void AskUserOnMainThread();
};

// The base of every expert that looks at the part's drawing.
class CZOVAbstractExpert : public CAbstractExpert {
public:
  // Takes the job the works object examines (GetExpertJob), its part and the part's editor.
  CZOVAbstractExpert();

  // ---- overrides
  TExpertError* ReportError(const AnsiString& text) override;
  std::unique_ptr<CExpertCheck> CreateCheck() override;
  void RecordError(TExpertError* error) override;
  // The design and the drawing to examine: the design itself, or a working copy (the 3D copy
  // in mem3DCanBeShown, the manufacturing copy otherwise), each at view 0.
  void Prepare() override;

  // ---- added operations
  // The line goes into the error; a line of the working copy is replaced by the design's line
  // it was copied from, so that errors point at the user's own lines.
  virtual void AddErrorPrimitive(CDrawingPrim* prim);
  virtual void AddErrorPoint(const T2DPoint& point);
  virtual void AddErrorPoint(double x, double y);
  virtual void SetErrorZoom(const TZoom& zoom);
  // Registration with the error class and the per-view flag; the reserved byte is ignored.
  virtual CZOVExpertCheck* AddCheck(std::uint8_t level, const TExpertModes& modes, TExpertCheckMethod method,
                                    std::uint8_t errorClass, std::uint8_t reserved, bool perView);
  virtual void EnableCaching();
  virtual void DisableCaching();

  // ---- reports with lines and points
  TExpertError* ReportError(const AnsiString& text, CDrawingPrim* prim);
  TExpertError* ReportErrorWithTwoPrims(const AnsiString& text, CDrawingPrim* prim, CDrawingPrim* secondPrim);
  TExpertError* ReportErrorAtPoint(const AnsiString& text, CDrawingPrim* prim, double x, double y);
  TExpertError* ReportErrorAtPointOnly(const AnsiString& text, double x, double y);
  TExpertError* ReportErrorAtPointWithTwoPrims(const AnsiString& text, CDrawingPrim* prim, CDrawingPrim* secondPrim,
                                               double x, double y);

  // The examined drawing of a view (0 to 5): the working copy's, or the design's.
  CMachineDrawingContainer* GetDrawingContainer(int view);
  // Points the working view and the design view at view v (per-view checks); a missing view
  // is an internal error unless mayBeMissing (which then leaves null).
  void PointAtView(int view, bool mayBeMissing = false);
  bool IsCachingEnabled() const { return FCachingEnabled; }
  void ResetCheckCaches();
  // Whether the running check's outcome depends on the fabricator (its message may then speak
  // of some fabricators only).
  bool IsRunningCheckFabricatorDependent();

  IExpertJob* GetShopJob() const { return FShopJob; }
  IExpertPart* GetPart() const { return FPart; }
  CCollectionDrawingContainer* GetDesign() const { return FDesign; }
  CMachineDrawingContainer* GetDesignView() const { return FDesignView; }
  CCollectionDrawingContainer* GetWorkingCopy() const { return FWorkingCopy; }
  CMachineDrawingContainer* GetWorkingView() const { return FWorkingView; }

  // Set by callers that make an expert only to call one of its checks outside any run.
  bool FDoNotRecordErrors = false;
  bool FUseWorkingCopy = true;

  using CAbstractExpert::AddCheck;

protected:
  bool FCachingEnabled = false;
  C2DEditor* FEditor = nullptr;
  CCollectionDrawingContainer* FDesign = nullptr;
  CMachineDrawingContainer* FDesignView = nullptr;
  CCollectionDrawingContainer* FWorkingCopy = nullptr;
  CMachineDrawingContainer* FWorkingView = nullptr;
  IExpertJob* FShopJob = nullptr;
  IExpertPart* FPart = nullptr;
};
