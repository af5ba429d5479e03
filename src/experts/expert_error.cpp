/*
 * Records what an expert found wrong in a drawing, shows it in the editor and applies the
 * correction the user picks. An error keeps identifiers beside its line pointers, so that showing
 * it can look the lines up again in the drawing on screen. Show passes its question and answer
 * through members while the work runs on the main thread, and ShowAndCorrect turns that answer
 * into a correction. The list owns its errors, picks the one to present first, offers corrections
 * until one succeeds and drops repeated entries. Fabricator-dependent errors are treated apart
 * throughout, as they do not block the design for every machine.
 */
#include "experts/expert_error.h"

#include <algorithm>

#include "app/appearance_manager.h"
#include "drawing/group.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/opposite_views.h"
#include "editor/editor_control.h"
#include "experts/expert_services.h"
#include "foundation/adv_thread.h"
#include "foundation/assertion.h"
#include "foundation/message_dialog.h"
#include "foundation/progress.h"

namespace {

// The view of the machine drawing that holds the item; 255 when it lies in none.
std::uint8_t ViewOfItem(CDrawingPrim* prim) {
  auto* view = dynamic_cast<CMachineDrawingContainer*>(prim->GetParent());
  return view != nullptr ? view->GetViewKind() : 255;
}

// Answers the parent of the drawing container that holds the item, or null when the item's parent
// is no such container. SelectErrorPrims compares it with the parent of the container on screen.
const void* DesignOfItem(CDrawingPrim* prim) {
  auto* view = dynamic_cast<CDrawingContainer*>(prim->GetParent());
  return view != nullptr ? view->FParent : nullptr;
}

bool IsSelectionGroupItem(CDrawingPrim* item) {
  auto* group = dynamic_cast<CGroup*>(item);
  return group != nullptr && group->IsSelectionGroup();
}

}  // namespace

// ---------------------------------------------------------------- the error record

TExpertError::TExpertError() { Clear(); }

TExpertError::TExpertError(const TExpertError& other) : TExpertErrorRecord() {
  // Clear comes first because Assign does not copy FChosenOption: the copy starts at -1, with no
  // option chosen, even when the source already has an answer.
  Clear();
  Assign(other);
}

TExpertError& TExpertError::operator=(const TExpertError& other) {
  Assign(other);
  return *this;
}

TExpertError::~TExpertError() = default;

// A record of another dynamic type is ignored and this error keeps its contents.
void TExpertError::CopyFrom(const TExpertErrorRecord& other) {
  if (const auto* error = dynamic_cast<const TExpertError*>(&other)) Assign(*error);
}

// FErrorClass, FView and FZoom are not reset here, so they keep their former values; FView counts
// only while FHasView is set.
void TExpertError::Clear() {
  FCorrection = TExpertErrorCorrectionInfo();
  Error = false;
  FShown = false;
  FHasView = false;
  FCorrected = false;
  FFabricatorDependent = false;
  FMessage.clear();
  FMainErrorPrim = nullptr;
  FSecondErrorPrim = nullptr;
  SFR = nullptr;
  FVisible = true;
  FErrorPrims.clear();
  FErrorPoints.clear();
  FOptions.clear();
  FChosenOption = -1;
}

// The error still counts as a failure, but ShowOnMainThread returns early for it, without touching
// the editor or asking. FFabricatorDependent and SFR are dropped together because HasMachineError
// asserts a record for each dependent error it examines.
void TExpertError::SetSilent() {
  Error = true;
  FShown = false;
  FMessage.clear();
  FVisible = false;
  FFabricatorDependent = false;
  SFR = nullptr;
}

void TExpertError::Assign(const TExpertError& other) {
  if (&other == this) return;
  Error = other.Error;
  FErrorClass = other.FErrorClass;
  FMessage = other.FMessage;
  FHasView = other.FHasView;
  FView = other.FView;
  FFabricatorDependent = other.FFabricatorDependent;
  SFR = other.SFR;
  FVisible = other.FVisible;
  FShown = other.FShown;
  FCorrected = other.FCorrected;
  FZoom = other.FZoom;
  FMainErrorPrim = other.FMainErrorPrim;
  FSecondErrorPrim = other.FSecondErrorPrim;
  FErrorPrims = other.FErrorPrims;
  FErrorPoints = other.FErrorPoints;
  FOptions = other.FOptions;
  FCorrection = other.FCorrection;
}

// ---------------------------------------------------------------- lines, points, corrections

void TExpertError::AddErrorPrim(CDrawingPrim* prim) {
  TErrorPrimitive record;
  record.Prim = prim;
  // A null line still gets a record, with its fields left at their defaults. For a real line the
  // identifiers, view and design are read now, while the pointer is valid; SelectErrorPrims later
  // works from these alone and does not follow Prim.
  if (prim != nullptr) {
    // An imported copy is remembered by the identifier of its source, other lines by their own.
    record.ByIdent = IsImportedCopy(prim);
    record.Ident = record.ByIdent ? prim->CopySourceIdent : 0;
    record.ItemIdent = prim->GetIdent();
    record.View = ViewOfItem(prim);
    record.Design = DesignOfItem(prim);
  }
  FErrorPrims.push_back(record);
}

void TExpertError::RemovePrimRecord(CDrawingPrim* prim) {
  // Only the first record with this pointer goes, so a line that was added twice keeps its other
  // record.
  auto it = std::find_if(FErrorPrims.begin(), FErrorPrims.end(),
                         [prim](const TErrorPrimitive& record) { return record.Prim == prim; });
  if (it != FErrorPrims.end()) FErrorPrims.erase(it);
}

void TExpertError::SetMainErrorPrim(CDrawingPrim* prim) {
  // The former main line loses its record before the new one is appended, so replacing the line
  // does not leave the old one selected on screen. Passing null just removes it.
  if (FMainErrorPrim != nullptr) RemovePrimRecord(FMainErrorPrim);
  FMainErrorPrim = prim;
  if (prim != nullptr) AddErrorPrim(prim);
}

void TExpertError::SetSecondErrorPrim(CDrawingPrim* prim) {
  if (FSecondErrorPrim != nullptr) RemovePrimRecord(FSecondErrorPrim);
  FSecondErrorPrim = prim;
  if (prim != nullptr) AddErrorPrim(prim);
}

const TErrorPrimitive& TExpertError::GetErrorPrimRecord(int index) const {
  ZASSERT_TEXT(index >= 0 && index < GetErrorPrimsCount(), "Index >= 0 && Index < FErrorPrims.Count");
  return FErrorPrims[static_cast<std::size_t>(index)];
}

CDrawingPrim* TExpertError::GetErrorPrim(int index) const { return GetErrorPrimRecord(index).Prim; }

T2DPoint TExpertError::GetErrorPoint(int index) const {
  ZASSERT_TEXT(index >= 0 && index < GetErrorPointsCount(), "_Index >= 0 && _Index < GetErrorPointsCount()");
  return FErrorPoints[static_cast<std::size_t>(index)];
}

void TExpertError::SetManualCorrection(std::uint8_t command, bool withoutAsking, const AnsiString& parameter) {
  FCorrection.HasManualCorrection = true;
  FCorrection.ManualCommand = command;
  FCorrection.ManualWithoutAsking = withoutAsking;
  FCorrection.ManualParameter = parameter;
}

void TExpertError::SetAutoCorrection(const AnsiString& caption, const AnsiString& hint, TAutoCorrectionMethod method) {
  FCorrection.HasAutoCorrection = true;
  FCorrection.AutoCaption = caption;
  FCorrection.AutoHint = hint;
  FCorrection.AutoMethod = std::move(method);
}

// ---------------------------------------------------------------- showing

std::uint8_t TExpertError::Show(bool ask) {
  FAsk = ask;
  // The editor and the dialogs belong to the main thread; a worker waits for the user.
  RunOnMainThread([this] { ShowOnMainThread(); });
  return FAnswer;
}

void TExpertError::ShowOnMainThread() {
  FAnswer = eaNothing;
  if (!Error || !FVisible) return;
  CZOVAppearenceManager* appearance = ZOVAppearenceManager;
  C2DEditor* editor = appearance != nullptr ? appearance->Editor : nullptr;
  if (editor != nullptr) {
    // The view has to be switched before the selection, since SelectErrorPrims passes over lines
    // whose view is not the one shown.
    if (FHasView && !FErrorPrims.empty()) appearance->ShowView(static_cast<TViewEnum>(FView));
    if (!FErrorPrims.empty())
      SelectErrorPrims(*editor);
    else if (editor->GetCurrDrawingContainer() != nullptr)
      editor->ClearSelection();
    appearance->ClearErrorPoints();
    for (const T2DPoint& point : FErrorPoints) appearance->AddErrorPoint(point.x, point.y);
    editor->ForcedInvalidate();
  }
  // The question is put once per error: FShown is set at the end, so a later Show selects the
  // lines again but answers eaNothing. Without an editor the dialog still appears.
  if (FAsk && !FShown) {
    // Options take precedence over corrections: when there are any, the correction buttons are not
    // offered and the caller reads the pick from FChosenOption.
    if (!FOptions.empty()) {
      FChosenOption = ShowExpertNoticeWithChoices(FMessage, FOptions);
      FAnswer = eaOption;
    } else {
      const TCorrectButtonInfo autoButton{FCorrection.AutoCaption, FCorrection.AutoHint};
      const TCorrectButtonInfo manualButton;
      const bool offerManual = FCorrection.HasManualCorrection && !FCorrection.ManualWithoutAsking;
      // A null button pointer stands for a correction that is not on offer.
      FAnswer = static_cast<std::uint8_t>(ShowExpertNotice(FMessage, FCorrection.HasAutoCorrection ? &autoButton : nullptr,
                                                           offerManual ? &manualButton : nullptr));
      // A manual correction marked to go without asking gets no button; it follows once the notice
      // is closed without another answer.
      if (FAnswer == eaNothing && FCorrection.HasManualCorrection && FCorrection.ManualWithoutAsking)
        FAnswer = eaManualCorrection;
    }
  }
  FShown = true;
}

void TExpertError::SelectErrorPrims(C2DEditor& editor) {
  CDrawingContainer* current = editor.GetCurrDrawingContainer();
  if (current == nullptr) return;
  auto* machineView = dynamic_cast<CMachineDrawingContainer*>(current);
  // 255 stands for a container that is no machine view. A line recorded in view 1 is then skipped,
  // as 1 is neither 255 nor the shown view, while a line recorded with 255 passes in whatever view
  // is shown.
  const std::uint8_t shownView = machineView != nullptr ? machineView->GetViewKind() : 255;
  TListT<CDrawingPrim> selection(false, false);
  // Grouped lines are collected apart and highlighted after the selection and the zoom are done.
  std::vector<CGraphic*> marked;
  for (const TErrorPrimitive& record : FErrorPrims) {
    // The line is looked up again in the drawing on screen; one of another view, or deleted
    // since the error was reported, is passed over.
    if (record.View != 255 && record.View != shownView) continue;
    if (record.Design != nullptr && record.Design != current->FParent) continue;
    CDrawingPrim* item = nullptr;
    if (record.ByIdent)
      item = machineView != nullptr ? machineView->FindCopyBySource(record.Ident) : nullptr;
    else
      item = current->FindItemByIdent(record.ItemIdent);
    if (item == nullptr || IsSelectionGroupItem(item)) continue;
    // A grouped line is marked alone instead of selecting its whole group.
    auto* graphic = dynamic_cast<CGraphic*>(item);
    if (graphic != nullptr && item->GetGroup() != nullptr && !IsSelectionGroupItem(item->GetGroup()))
      marked.push_back(graphic);
    else
      selection.Add(item);
  }
  editor.SelectObjects(&selection, zeNone, FHasView);
  // Only a zoom to a point is kept; every other kind becomes a fit to the screen.
  editor.ApplyZoom(FZoom.Kind == zeMaxToPoint ? FZoom : TZoom{zeFitScreen, T2DPoint{0.0, 0.0}});
  for (CGraphic* graphic : marked) current->AddHighlight(graphic);
  editor.ForcedInvalidate();
}

bool TExpertError::ShowAndCorrect() {
  bool corrected = false;
  // Only the two correction answers can change anything; an option or a plain close leaves the
  // result false. FCorrected is what CMachineExpertCheck::Execute looks for when it decides
  // whether to go on with the other fabricator records.
  switch (Show(true)) {
    case eaAutoCorrection:
      // The stored method is tested before the call because calling an empty std::function throws.
      corrected = FCorrection.HasAutoCorrection && FCorrection.AutoMethod && FCorrection.AutoMethod(this);
      break;
    case eaManualCorrection:
      corrected = CallJobCommand(FCorrection.ManualCommand, FCorrection.ManualParameter) != 0;
      break;
    default:
      break;
  }
  if (corrected) FCorrected = true;
  return corrected;
}

AnsiString TExpertError::GetSingleLineMessage() const {
  AnsiString text = FMessage;
  std::replace(text.begin(), text.end(), '\n', ' ');
  return text;
}

// Lines are compared by pointer and in order, then the message; view, points and class play no
// part. A record whose Error is not set matches whatever it is compared with.
bool TExpertError::IsSameAs(const TExpertError& other) const {
  if (!Error || !other.Error) return true;
  if (FErrorPrims.size() != other.FErrorPrims.size()) return false;
  for (std::size_t i = 0; i < FErrorPrims.size(); ++i)
    if (FErrorPrims[i].Prim != other.FErrorPrims[i].Prim) return false;
  return FMessage == other.FMessage;
}

// ---------------------------------------------------------------- lists of errors

TExpertError* CExpertErrorsManager::GetItem(int index) const {
  ZASSERT_TEXT(index >= 0 && index < GetCount(), "Index >= 0 && Index < Count");
  return Items[static_cast<std::size_t>(index)].get();
}

TExpertError* CExpertErrorsManager::AddNew() {
  Items.push_back(std::make_unique<TExpertError>());
  return Items.back().get();
}

TExpertError* CExpertErrorsManager::AddCopy(const TExpertError* error) {
  // Only a real error may be copied into the list, which AddCopiesOf therefore requires of every
  // entry it passes on.
  ZASSERT_TEXT(error != nullptr && error->Error, "_Error->Error");
  Items.push_back(std::make_unique<TExpertError>(*error));
  return Items.back().get();
}

void CExpertErrorsManager::AddCopiesOf(const CExpertErrorsManager& other) {
  // Appending a list to itself would grow the vector while it is being iterated.
  if (&other == this) return;
  for (const auto& error : other.Items) AddCopy(error.get());
}

TExpertError* CExpertErrorsManager::AddError(const AnsiString& text) {
  TExpertError* error = AddNew();
  error->Error = true;
  error->FErrorClass = ecError;
  error->FMessage = text;
  return error;
}

TExpertError* CExpertErrorsManager::AddFailureRecord() {
  TExpertError* error = AddNew();
  error->Error = true;
  // Marked as shown from the start, so that Show does not ask about a record that has no message.
  error->FShown = true;
  return error;
}

bool CExpertErrorsManager::HasCorrectedError() const {
  return std::any_of(Items.begin(), Items.end(), [](const auto& e) { return e->FCorrected; });
}

bool CExpertErrorsManager::HasShownError() const {
  return std::any_of(Items.begin(), Items.end(), [](const auto& e) { return e->FShown; });
}

// True when some ecError holds whatever the fabricator.
bool CExpertErrorsManager::HasBlockingError() const {
  return std::any_of(Items.begin(), Items.end(),
                     [](const auto& e) { return e->FErrorClass == ecError && !e->FFabricatorDependent; });
}

int CExpertErrorsManager::CountOfClass(std::uint8_t errorClass) const {
  return static_cast<int>(
      std::count_if(Items.begin(), Items.end(), [errorClass](const auto& e) { return e->FErrorClass == errorClass; }));
}

int CExpertErrorsManager::CountFailedMachines() const {
  return static_cast<int>(
      std::count_if(Items.begin(), Items.end(), [](const auto& e) { return e->IsCountedAsFailedMachine(); }));
}

bool CExpertErrorsManager::HasMachineError(const AnsiString& machineText) const {
  for (const auto& error : Items) {
    if (!error->FFabricatorDependent) continue;
    ZASSERT_TEXT(error->SFR != nullptr, "EE->SFR != NULL");
    if (error->SFR->GetMachineText() == machineText) return true;
  }
  return false;
}

// Plan warnings are never chosen, and fabricator-dependent errors only when nothing blocks. From a
// plan warning, a dependent ecError and a plain ecError, in that order, the third is answered;
// without the third, the second. Null when only plan warnings remain or the list is empty.
TExpertError* CExpertErrorsManager::GetFirstError() const {
  const bool blocking = HasBlockingError();
  for (const auto& error : Items) {
    if (error->FErrorClass == ecPlanWarning) continue;
    if (blocking && error->FFabricatorDependent) continue;
    return error.get();
  }
  return nullptr;
}

void CExpertErrorsManager::HideProgress() {
  IExpertPart* part = FOwner != nullptr ? FOwner->GetPart() : nullptr;
  CProgressManager* progress = part != nullptr ? part->GetProgressManager() : nullptr;
  if (progress != nullptr) progress->Hide();
}

void CExpertErrorsManager::ShowFirstError(bool ask) {
  HideProgress();
  if (TExpertError* error = GetFirstError()) ShowError(error, ask);
}

std::uint8_t CExpertErrorsManager::ShowError(TExpertError* error, bool ask) {
  HideProgress();
  return error->Show(ask);
}

bool CExpertErrorsManager::OfferCorrections() {
  for (const auto& error : Items) {
    // Fabricator-dependent errors are passed over here, even if they carry a correction.
    if (error->FFabricatorDependent || !error->HasCorrection()) continue;
    HideProgress();
    if (error->ShowAndCorrect()) {
      error->FCorrected = true;
      // Stops at the first success, leaving the later errors unasked; a declined correction moves
      // on to the next one.
      return true;
    }
  }
  return false;
}

void CExpertErrorsManager::RemoveDuplicates() {
  bool removed = true;
  // An erase shifts the later indices, so the search starts over after each removal until a pass
  // finds nothing. The earliest of equal errors stays: A, B, A, A becomes A, B, A and then A, B.
  while (removed) {
    removed = false;
    for (std::size_t i = 1; i < Items.size() && !removed; ++i)
      for (std::size_t j = 0; j < i; ++j)
        if (Items[i]->IsSameAs(*Items[j])) {
          Items.erase(Items.begin() + static_cast<std::ptrdiff_t>(i));
          removed = true;
          break;
        }
  }
}
