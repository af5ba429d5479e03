/*
 * Runs an expert's checks over a drawing and collects the errors they report. RunInMode opens a
 * run by setting the mode around Validate; within it a level's checks pass from RunLevel through
 * RunChecks and RunCheck to ExecuteCheck, which clears the one shared error record, notes the
 * running check and runs it. The reporting helpers put lines and points on that record first and
 * call ReportError last, which fills in the text and passes the record to the running check.
 * CZOVAbstractExpert adds the part, its design and, if wanted, a working copy whose lines are
 * traced back to the design.
 */
#include "experts/abstract_expert.h"

#include "drawing/collection.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/opposite_views.h"
#include "experts/expert_services.h"
#include "foundation/adv_thread.h"
#include "foundation/assertion.h"
#include "foundation/message_dialog.h"
#include "foundation/number_text.h"
#include "foundation/progress.h"

namespace {

struct TPlaceholder {
  const char* Name;
  const char* Hint;
};

// In the order they are substituted; "_MachineName_" that some hints bring in is the machine
// experts' to fill.
constexpr TPlaceholder kPlaceholders[] = {
    {"_UsingSpecsDlg_", "using Job | Settings | Specifications: _MachineName_"},
    {"_UsingFinishingDlg_", "using Job | Settings | Finishing"},
    {"_UsingMachineOrderDlg_", "using Job | Settings | Machine Order"},
    {"_OrderOptions_", "Job | Settings | Order Options"},
    {"_UsingLineInfoDlg_", "using Line | Machine"},
    {"_UsingLineInfoParticularMachineDlg_", "using Line | Machine | _MachineName_"},
    {"_UsingMaterialDlg_", "using Job | Material"},
    {"_UsingTooling_", "using Job | Settings | _MachineName_"},
};

CMachineDrawingContainer* ViewOf(CCollectionDrawingContainer* drawing, int view) {
  return drawing != nullptr && view >= 0 && view < drawing->GetCount()
             ? dynamic_cast<CMachineDrawingContainer*>(drawing->GetContainer(view))
             : nullptr;
}

}  // namespace

void SubstitutePlaceholder(AnsiString& text, const AnsiString& placeholder, const AnsiString& value, bool showValue) {
  // Only the first occurrence is replaced. With hints off, "Change the material
  // _UsingMaterialDlg_." first becomes "Change the material ." and the last step takes out the
  // blank before the full stop. That tidying works at the end of the text only, and not when the
  // placeholder is absent.
  const std::size_t at = text.find(placeholder);
  if (at == AnsiString::npos) return;
  text.erase(at, placeholder.size());
  if (showValue) text.insert(at, value);
  if (text.size() > 2 && text.compare(text.size() - 2, 2, " .") == 0) text.erase(text.size() - 2, 1);
}

// ---------------------------------------------------------------- CAbstractExpert

CAbstractExpert::CAbstractExpert() : FExpertError(std::make_unique<TExpertError>()) {}

CAbstractExpert::~CAbstractExpert() {
  // The checks (with the errors they hold) go before the error record.
  FChecks.clear();
  FExpertError.reset();
}

void CAbstractExpert::SetSilentError() { FExpertError->SetSilent(); }

TExpertError* CAbstractExpert::ReportError(const AnsiString& text) {
  AnsiString message = text;
  SubstitutePlaceholders(message);
  TExpertError& error = *FExpertError;
  error.Error = true;
  error.FErrorClass = FRunningCheckClass;
  error.FShown = false;
  error.FMessage = message;
  error.FVisible = true;
  Log(AnsiString());
  Log(message);
  Log(AnsiString());
  PrepareReportedError(&error);
  RecordError(&error);
  return &error;
}

void CAbstractExpert::SetManualCorrection(std::uint8_t featureId, bool withoutAsking, const AnsiString& parameter) {
  FExpertError->SetManualCorrection(featureId, withoutAsking, parameter);
}

void CAbstractExpert::SetAutoCorrection(const AnsiString& caption, const AnsiString& hint,
                                        TAutoCorrectionMethod method) {
  FExpertError->SetAutoCorrection(caption, hint, std::move(method));
}

void CAbstractExpert::SubstitutePlaceholders(AnsiString& text) {
  // With FShowHints off the placeholders are still taken out of the text, only without a hint in
  // their place.
  for (const TPlaceholder& placeholder : kPlaceholders)
    SubstitutePlaceholder(text, placeholder.Name, placeholder.Hint, FShowHints);
}

void CAbstractExpert::RegisterChecks() {
  RegisterSpecificationChecks();
  RegisterMaterialChecks();
  RegisterDesignChecks();
}

// AddCheck builds each check through this method, so a derived expert can supply its own check
// type; CZOVAbstractExpert::AddCheck relies on that for its cast.
std::unique_ptr<CExpertCheck> CAbstractExpert::CreateCheck() { return std::make_unique<CExpertCheck>(this); }

bool CAbstractExpert::IsCheckInMode(CExpertCheck* check) { return check->HasMode(FMode); }

bool CAbstractExpert::ExecuteCheck(CExpertCheck* check) {
  // Each check starts with an empty record, so no line or point of an earlier check's error clings
  // to its own.
  ResetError();
  FRunningCheck = check;
  // The running check is cleared also when its method throws.
  struct TClearRunning {
    CExpertCheck*& Running;
    ~TClearRunning() { Running = nullptr; }
  } clear{FRunningCheck};
  return check->Run();
}

void CAbstractExpert::PrepareReportedError(TExpertError* error) { error->FFabricatorDependent = false; }

void CAbstractExpert::RecordError(TExpertError* error) {
  // An error can be recorded only while ExecuteCheck has a check running. What AddError returns is
  // kept because SetCorrectionDeclined marks that error later.
  ZASSERT_TEXT(FRunningCheck != nullptr, "FRunningCheck != NULL");
  FLastValidatorExpertError = FRunningCheck->AddError(error);
}

bool CAbstractExpert::Validate() {
  ResetError();
  FShowHints = true;
  return true;
}

bool CAbstractExpert::RunInMode(std::uint8_t mode) {
  FMode = mode;
  // Puts the mode back to kNoExpertRun when Validate returns or throws; RunCheck then skips
  // whatever is called outside a run.
  struct TEndRun {
    std::uint8_t& Mode;
    ~TEndRun() { Mode = kNoExpertRun; }
  } end{FMode};
  return Validate();
}

void CAbstractExpert::ResetError() {
  FExpertError->Clear();
  FLastValidatorExpertError = nullptr;
}

// ---------------------------------------------------------------- registration and runs

CExpertCheck* CAbstractExpert::AddCheck(std::uint8_t level, const TExpertModes& modes, TExpertCheckMethod method,
                                        std::uint8_t errorClass) {
  std::unique_ptr<CExpertCheck> check = CreateCheck();
  check->FMethod = method;
  check->FLevel = level;
  check->FModes = modes;
  check->FErrorClass = errorClass;
  // The list owns the check. The returned pointer survives the vector's growth, as only the
  // unique_ptr moves, but not RegisterAllChecks, which empties the list.
  FChecks.push_back(std::move(check));
  return FChecks.back().get();
}

void CAbstractExpert::RegisterAllChecks() {
  FChecksRegistered = true;
  FChecks.clear();
  RegisterChecks();
}

bool CAbstractExpert::RunLevel(std::uint8_t level) {
  if (!FChecksRegistered) RegisterAllChecks();
  std::vector<CExpertCheck*> checks;
  for (const auto& check : FChecks)
    if (check->FLevel == level) checks.push_back(check.get());
  return RunChecks(checks);
}

bool CAbstractExpert::RunChecks(const std::vector<CExpertCheck*>& checks) {
  for (CExpertCheck* check : checks) {
    // Prerequisites are named by method and looked up among all registered checks, whatever their
    // level. One that is not registered is passed over, and the prerequisites of a prerequisite
    // are not followed.
    for (const TExpertCheckMethod& prerequisite : check->FPrerequisites) {
      CExpertCheck* first = nullptr;
      for (const auto& registered : FChecks)
        if (registered->FMethod == prerequisite) {
          first = registered.get();
          break;
        }
      if (first != nullptr && !RunCheck(first)) return true;
    }
    if (!RunCheck(check)) return false;
  }
  return true;
}

bool CAbstractExpert::RunCheck(CExpertCheck* check) {
  // True means no objection, not that the check ran: outside a run, in another mode or without a
  // method the check counts as passed.
  if (FMode == kNoExpertRun) return true;
  if (!IsCheckInMode(check) || !check->FMethod) return true;
  // Has to be set before ExecuteCheck, since ReportError copies it into the error.
  FRunningCheckClass = check->FErrorClass;
  const auto started = std::chrono::steady_clock::now();
  const bool result = ExecuteCheck(check);
  if (FLog != nullptr) LogCheckTime(check, std::chrono::steady_clock::now() - started);
  return result;
}

void CAbstractExpert::ForgetCheckResults() {
  for (const auto& check : FChecks) check->ForgetResult();
}

void CAbstractExpert::LogCheckTime(CExpertCheck* check, std::chrono::steady_clock::duration elapsed) {
  ZASSERT_TEXT(check != nullptr, "_ExpertCheck != NULL");
  // Each part is reduced to its own unit and put together again: 65,250 ms gives 250 ms, 5 s and 1
  // min, so total is 60 + 5 + 0.25 = 65.25.
  const auto milliseconds = duration_cast<std::chrono::milliseconds>(elapsed).count() % 1000;
  const auto seconds = duration_cast<std::chrono::seconds>(elapsed).count() % 60;
  const auto minutes = duration_cast<std::chrono::minutes>(elapsed).count() % 60;
  const double total = static_cast<double>(minutes) * 60.0 + static_cast<double>(seconds) +
                       static_cast<double>(milliseconds) / 1000.0;
  AnsiString number = FormatFixed(total, 2);
  // Pads to five characters so that short times line up in the log: "0.25" gets one blank in
  // front.
  if (number.size() < 5) number.insert(0, 5 - number.size(), ' ');
  Log("[" + number + "] " + FName + ": " + check->FName);
}

void CAbstractExpert::Log(const AnsiString& line) {
  if (FLog != nullptr) FLog->push_back(line);
}

// ---------------------------------------------------------------- questions and corrections

void CAbstractExpert::HideProgress() {
  if (FProgressManager != nullptr) FProgressManager->Hide();
}

int CAbstractExpert::AskUser(const AnsiString& question) {
  // Question and answer pass through members because the dialog is shown on the main thread.
  // RunOnMainThread has to return only after the lambda is done, or FAnswer would be an old one.
  FQuestion = question;
  RunOnMainThread([this] { AskUserOnMainThread(); });
  return FAnswer;
}

void CAbstractExpert::AskUserOnMainThread() {
  HideProgress();
  FAnswer = GetMessageDialogService().Confirm(FQuestion) ? kAnswerYes : kAnswerNo;
}

std::uint8_t CAbstractExpert::ShowError() {
  ZASSERT_TEXT(FExpertError->Error, "FExpertError->Error");
  HideProgress();
  return FExpertError->Show(true);
}

void CAbstractExpert::SetErrorCorrected() {
  ZASSERT_TEXT(FExpertError->Error, "FExpertError->Error");
  FExpertError->FCorrected = true;
  // Reports the same message again, so that the running check gets the record with FCorrected set.
  // ReportError leaves that flag alone.
  const AnsiString text = FExpertError->FMessage;
  ReportError(text);
}

void CAbstractExpert::SetCorrectionDeclined() {
  ZASSERT_TEXT(FExpertError->Error, "FExpertError->Error");
  ZASSERT_TEXT(FLastValidatorExpertError != nullptr, "FLastValidatorExpertError != NULL");
  ZASSERT_TEXT(FRunningCheck != nullptr, "FRunningCheck != NULL");
  // Marks the error the check recorded last, not the expert's own record, so this works only
  // inside the check that reported it, and not while FDoNotRecordErrors holds recording back.
  FLastValidatorExpertError->FShown = true;
  FLastValidatorExpertError->FVisible = false;
  FRunningCheck->ForgetRan();
}

// ---------------------------------------------------------------- CZOVAbstractExpert

CZOVAbstractExpert::CZOVAbstractExpert() {
  FShopJob = GetExpertJob();
  FPart = FShopJob != nullptr ? FShopJob->GetPart() : nullptr;
  FEditor = FPart != nullptr ? FPart->GetEditor() : nullptr;
}

TExpertError* CZOVAbstractExpert::ReportError(const AnsiString& text) { return CAbstractExpert::ReportError(text); }

std::unique_ptr<CExpertCheck> CZOVAbstractExpert::CreateCheck() { return std::make_unique<CZOVExpertCheck>(this); }

void CZOVAbstractExpert::RecordError(TExpertError* error) {
  if (!FDoNotRecordErrors) CAbstractExpert::RecordError(error);
}

void CZOVAbstractExpert::Prepare() {
  ZASSERT_TEXT(FPart != nullptr, "FPart != NULL");
  FDesign = FPart->GetDesign();
  FDesignView = ViewOf(FDesign, vTop);
  // FMode picks the copy, so this belongs inside RunInMode. The 3D drawing serves mem3DCanBeShown,
  // the manufacturing drawing the other modes. Without a working copy both views are the same
  // design view.
  if (FUseWorkingCopy) {
    FWorkingCopy = FMode == mem3DCanBeShown ? FPart->Get3DDrawing() : FPart->GetManufacturingDrawing();
    FWorkingView = ViewOf(FWorkingCopy, vTop);
  } else {
    FWorkingView = FDesignView;
  }
}

void CZOVAbstractExpert::AddErrorPrimitive(CDrawingPrim* prim) {
  ZASSERT_TEXT(prim != nullptr, "ErrorPrim != NULL");
  // A line of the working copy is replaced by the design line it came from, so that the error
  // points at something in the user's design. The lookup uses FDesignView, which must stand at the
  // same view as the working one; PointAtView moves both. A line without an origin, or a linked
  // outline item, is reported itself.
  if (FUseWorkingCopy && FDesignView != nullptr && !IsLinkedOutlineItem(prim)) {
    if (CDrawingPrim* origin = FDesignView->GetCopyPrimOrigin(prim)) prim = origin;
  }
  auto* drawing = dynamic_cast<CMachineDrawingContainer*>(prim->GetParent());
  ZASSERT_TEXT(drawing != nullptr, "ErrorPrim->Parent != NULL");
  FExpertError->FView = drawing->GetViewKind();
  FExpertError->FHasView = true;
  FExpertError->AddErrorPrim(prim);
}

void CZOVAbstractExpert::AddErrorPoint(const T2DPoint& point) { FExpertError->AddErrorPoint(point); }

void CZOVAbstractExpert::AddErrorPoint(double x, double y) { FExpertError->AddErrorPoint(T2DPoint{x, y}); }

void CZOVAbstractExpert::SetErrorZoom(const TZoom& zoom) { FExpertError->SetZoom(zoom); }

CZOVExpertCheck* CZOVAbstractExpert::AddCheck(std::uint8_t level, const TExpertModes& modes,
                                              TExpertCheckMethod method, std::uint8_t errorClass,
                                              std::uint8_t /*reserved*/, bool perView) {
  auto* check = dynamic_cast<CZOVExpertCheck*>(CAbstractExpert::AddCheck(level, modes, method, errorClass));
  ZASSERT_TEXT(check != nullptr, "ZOVExpertCheck != NULL");
  check->FPerView = perView;
  return check;
}

void CZOVAbstractExpert::EnableCaching() {
  FCachingEnabled = true;
  // Emptied on switching in either direction, so results cached before the switch are not used
  // after it.
  ResetCheckCaches();
}

void CZOVAbstractExpert::DisableCaching() {
  FCachingEnabled = false;
  ResetCheckCaches();
}

TExpertError* CZOVAbstractExpert::ReportError(const AnsiString& text, CDrawingPrim* prim) {
  // A null line is allowed here and adds no place to the error; the two-line and at-point forms
  // assert on it. The line goes in before the report, because reporting passes the record on.
  if (prim != nullptr) AddErrorPrimitive(prim);
  return CAbstractExpert::ReportError(text);
}

TExpertError* CZOVAbstractExpert::ReportErrorWithTwoPrims(const AnsiString& text, CDrawingPrim* prim,
                                                          CDrawingPrim* secondPrim) {
  ZASSERT_TEXT(prim != nullptr, "ErrorPrim != NULL");
  ZASSERT_TEXT(secondPrim != nullptr, "ErrorPrim1 != NULL");
  AddErrorPrimitive(prim);
  AddErrorPrimitive(secondPrim);
  return CAbstractExpert::ReportError(text);
}

TExpertError* CZOVAbstractExpert::ReportErrorAtPoint(const AnsiString& text, CDrawingPrim* prim, double x, double y) {
  AddErrorPoint(x, y);
  AddErrorPrimitive(prim);
  return CAbstractExpert::ReportError(text);
}

TExpertError* CZOVAbstractExpert::ReportErrorAtPointOnly(const AnsiString& text, double x, double y) {
  AddErrorPoint(x, y);
  return CAbstractExpert::ReportError(text);
}

TExpertError* CZOVAbstractExpert::ReportErrorAtPointWithTwoPrims(const AnsiString& text, CDrawingPrim* prim,
                                                                 CDrawingPrim* secondPrim, double x, double y) {
  AddErrorPoint(x, y);
  return ReportErrorWithTwoPrims(text, prim, secondPrim);
}

CMachineDrawingContainer* CZOVAbstractExpert::GetDrawingContainer(int view) {
  CMachineDrawingContainer* result = ViewOf(FUseWorkingCopy ? FWorkingCopy : FDesign, view);
  ZASSERT_TEXT(result != nullptr, "Result != NULL");
  return result;
}

void CZOVAbstractExpert::PointAtView(int view, bool mayBeMissing) {
  // With mayBeMissing a view that does not exist leaves FWorkingView null, for the caller to test;
  // otherwise GetDrawingContainer asserts. FDesignView may end up null in both cases.
  FWorkingView = mayBeMissing ? ViewOf(FUseWorkingCopy ? FWorkingCopy : FDesign, view) : GetDrawingContainer(view);
  FDesignView = ViewOf(FDesign, view);
}

void CZOVAbstractExpert::ResetCheckCaches() {
  for (const auto& check : FChecks)
    if (check->FCache != nullptr) check->FCache->Reset();
}

bool CZOVAbstractExpert::IsRunningCheckFabricatorDependent() {
  // Can be asked only from within a check: ExecuteCheck clears FRunningCheck when the check ends.
  ZASSERT_TEXT(FRunningCheck != nullptr, "FRunningCheck != NULL");
  auto* check = dynamic_cast<CZOVExpertCheck*>(FRunningCheck);
  ZASSERT_TEXT(check != nullptr, "ZOVRunningCheck != NULL");
  return check->FFabricatorDependent;
}
