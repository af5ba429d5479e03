// One message of an expert and the lists of them. An error carries its text and class, the lines
// and points it concerns with their view, the single-fab record it belongs to and the corrections
// it offers. Showing it selects its lines in the editor, marks its points, brings its view on
// screen and, when asked, opens the "Expert Notice" dialog with correction or option buttons.
//
// An error holds its lines by ident, not by pointer: a line deleted or re-made since the error
// was reported is passed over when the error is shown.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "drawing/machine_params.h"
#include "editor/editor_types.h"
#include "foundation/types.h"
#include "geometry/point.h"

class C2DEditor;
class CDrawingPrim;
class IExpertFabRecord;
class IExpertJob;
class TExpertError;

// Error classes.
inline constexpr std::uint8_t ecError = 0;
inline constexpr std::uint8_t ecErrorNotCountedAsFailedMachine = 1;
inline constexpr std::uint8_t ecWarning = 2;
inline constexpr std::uint8_t ecNotice = 3;
inline constexpr std::uint8_t ecPlanWarning = 4;

// What the last showing of an error came to.
inline constexpr std::uint8_t eaNothing = 0;
inline constexpr std::uint8_t eaAutoCorrection = 1;
inline constexpr std::uint8_t eaManualCorrection = 2;
inline constexpr std::uint8_t eaOption = 3;

// A repair of the design offered with an error; true when the design was corrected.
using TAutoCorrectionMethod = std::function<bool(TExpertError* error)>;

// One erroneous line as the error remembers it.
struct TErrorPrimitive {
  // The line as reported. Compared only; the error finds the line again by its idents.
  CDrawingPrim* Prim = nullptr;
  // The line is a copy from another view, found again by its copy-source ident (Ident).
  bool ByIdent = false;
  std::int32_t Ident = 0;
  // The line's own ident, and the view its drawing was (255 when it was in none).
  std::int32_t ItemIdent = -1;
  std::uint8_t View = 255;
  // The design the drawing belonged to: a line of a working copy is never looked up in the
  // design on screen. Compared only.
  const void* Design = nullptr;
};

struct TExpertErrorCorrectionInfo {
  bool HasManualCorrection = false;
  // The job command that opens the dialog in which the user corrects the value, and the text
  // passed with it (the control to focus).
  std::uint8_t ManualCommand = 0;
  AnsiString ManualParameter;
  // The command runs right after the message instead of being offered as a button.
  bool ManualWithoutAsking = false;
  bool HasAutoCorrection = false;
  AnsiString AutoCaption;
  AnsiString AutoHint;
  TAutoCorrectionMethod AutoMethod;
};

class TExpertError : public TExpertErrorRecord {
public:
  TExpertError();
  TExpertError(const TExpertError& other);
  TExpertError& operator=(const TExpertError& other);
  ~TExpertError() override;

  // The record the operation parameters of the drawing model carry.
  void CopyFrom(const TExpertErrorRecord& other) override;
  // Back to no error: no corrections, flags cleared, no text, lines, points or options, no
  // record, visible. The class and the zoom request stay.
  void Clear() override;
  // An error that stops its check without ever being shown.
  void SetSilent();
  // Copies every field of the other error (not the answer of its last showing).
  void Assign(const TExpertError& other);

  void AddErrorPrim(CDrawingPrim* prim);
  // The named slots: the slot's earlier line leaves the list, the new one (when not null) joins it.
  void SetMainErrorPrim(CDrawingPrim* prim);
  void SetSecondErrorPrim(CDrawingPrim* prim);
  int GetErrorPrimsCount() const { return static_cast<int>(FErrorPrims.size()); }
  // The line of record i as it was reported: valid only while its drawing is unchanged.
  CDrawingPrim* GetErrorPrim(int index) const;
  const TErrorPrimitive& GetErrorPrimRecord(int index) const;

  void AddErrorPoint(const T2DPoint& point) { FErrorPoints.push_back(point); }
  int GetErrorPointsCount() const { return static_cast<int>(FErrorPoints.size()); }
  T2DPoint GetErrorPoint(int index) const;
  void ClearErrorPoints() { FErrorPoints.clear(); }
  void SetZoom(const TZoom& zoom) { FZoom = zoom; }

  void AddOption(const AnsiString& text) { FOptions.push_back(text); }
  void ClearOptions() { FOptions.clear(); }

  void SetManualCorrection(std::uint8_t command, bool withoutAsking, const AnsiString& parameter);
  void SetAutoCorrection(const AnsiString& caption, const AnsiString& hint, TAutoCorrectionMethod method);
  bool HasCorrection() const { return FCorrection.HasManualCorrection || FCorrection.HasAutoCorrection; }

  // Selects the lines, marks the points and brings the view on screen; with ask, opens the
  // message once (not again after it was shown). Answers eaNothing .. eaOption. From a worker
  // thread the showing runs on the main thread while the worker waits.
  std::uint8_t Show(bool ask);
  // Shows the message and runs the correction the user chose; true (and marked corrected) when
  // it corrected the design.
  bool ShowAndCorrect();
  // The text on one line: each "\n" becomes a blank.
  AnsiString GetSingleLineMessage() const;
  // True when either has no error flag; otherwise the same lines in the same order and the
  // same text.
  bool IsSameAs(const TExpertError& other) const;
  bool IsCountedAsFailedMachine() const { return FFabricatorDependent && FErrorClass != ecErrorNotCountedAsFailedMachine; }

  CDrawingPrim* FMainErrorPrim = nullptr;
  CDrawingPrim* FSecondErrorPrim = nullptr;
  std::vector<TErrorPrimitive> FErrorPrims;
  std::vector<T2DPoint> FErrorPoints;
  std::vector<AnsiString> FOptions;
  TExpertErrorCorrectionInfo FCorrection;
  std::uint8_t FErrorClass = ecError;
  // Kind zeMaxToPoint zooms to the point when the error is shown; any other fits the screen.
  TZoom FZoom;
  bool Error = false;
  AnsiString FMessage;
  bool FHasView = false;
  std::uint8_t FView = 0;
  bool FFabricatorDependent = false;
  IExpertFabRecord* SFR = nullptr;  // not owned
  bool FVisible = true;
  bool FShown = false;
  bool FCorrected = false;
  int FChosenOption = -1;
  bool FAsk = false;
  std::uint8_t FAnswer = eaNothing;

private:
  void ShowOnMainThread();
  void SelectErrorPrims(C2DEditor& editor);
  void RemovePrimRecord(CDrawingPrim* prim);
};

// An owning list of errors (the job's validation errors, its plan warnings, the skipped errors)
// with the questions the validator, the Price window and the ordering form ask of it.
class CExpertErrorsManager {
public:
  // The job reaches the part's progress window, hidden before an error is shown.
  explicit CExpertErrorsManager(IExpertJob* owner = nullptr) : FOwner(owner) {}
  CExpertErrorsManager(const CExpertErrorsManager&) = delete;
  CExpertErrorsManager& operator=(const CExpertErrorsManager&) = delete;

  int GetCount() const { return static_cast<int>(Items.size()); }
  TExpertError* GetItem(int index) const;
  // A new empty error.
  TExpertError* AddNew();
  // A copy of an error that has its error flag (an internal error otherwise).
  TExpertError* AddCopy(const TExpertError* error);
  void AddCopiesOf(const CExpertErrorsManager& other);
  // A new error of class 0 with the text.
  TExpertError* AddError(const AnsiString& text);
  // The record of a failure already shown: the error flag and the shown mark, no text.
  TExpertError* AddFailureRecord();
  void Clear() { Items.clear(); }

  bool HasErrors() const { return !Items.empty(); }
  bool HasCorrectedError() const;
  bool HasShownError() const;
  // An error of class 0 that concerns the whole job, not some fabricators.
  bool HasBlockingError() const;
  int CountOfClass(std::uint8_t errorClass) const;
  int CountFailedMachines() const;
  // A fabricator-dependent error of the record with that machine text.
  bool HasMachineError(const AnsiString& machineText) const;

  // The first error that is no plan warning and, while a blocking error exists, not
  // fabricator-dependent; null when none.
  TExpertError* GetFirstError() const;
  void ShowFirstError(bool ask);
  std::uint8_t ShowError(TExpertError* error, bool ask);
  // Offers the corrections of the errors that concern the whole job, in order, until one
  // succeeds (true).
  bool OfferCorrections();
  // Deletes every error equal to one before it; the first of equal errors stays in its place.
  void RemoveDuplicates();

private:
  void HideProgress();

  IExpertJob* FOwner;
  std::vector<std::unique_ptr<TExpertError>> Items;
};
