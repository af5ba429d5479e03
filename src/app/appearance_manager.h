// What the shell, the experts and the validation share about the main window: its editor and the
// six views, the error points the editor marks, three closures into the main window (show a
// view, apply the display preferences, recolour the machine lines), the coordinator's switch that
// lets expert errors pass, the multi-line command flag, the design title and the control the
// job-settings dialog focuses next. One object, made by the main window before the features
// manager and freed after it; everything here runs on the main thread except the reading of
// SkipExpertErrors by a validation worker.
#pragma once

#include <atomic>
#include <functional>
#include <vector>

#include "foundation/common.h"
#include "foundation/types.h"
#include "geometry/point.h"

class C2DEditor;
class CMachineCollectionDrawingContainer;

class CZOVAppearenceManager {
public:
  using TSwitchViewFunc = std::function<void(TViewEnum view)>;
  using TWindowFunc = std::function<void()>;

  CZOVAppearenceManager(C2DEditor* editor, CMachineCollectionDrawingContainer* views, TSwitchViewFunc switchView,
                        TWindowFunc applyPreferences, TWindowFunc setAllPrimitivesColor);
  CZOVAppearenceManager(const CZOVAppearenceManager&) = delete;
  CZOVAppearenceManager& operator=(const CZOVAppearenceManager&) = delete;

  // Has the main window show the view unless the editor shows it already.
  void ShowView(TViewEnum view);
  void ApplyPreferences();
  // The lines of every fabrication machine of the part get their colours again; the editor
  // repaints. Without the closure this is an internal error.
  void SetAllPrimitivesColor();

  // The points the editor marks over the drawing (millimetres).
  void ClearErrorPoints();
  void AddErrorPoint(double x, double y);
  int GetErrorPointsCount() const { return static_cast<int>(ErrorPoints.size()); }
  // A bad index is an internal error.
  T2DPoint GetErrorPoint(int index) const;

  // The control the job-settings dialog focuses when it next activates (app/ui's
  // ActivateControl reads and empties it).
  void SetActiveControlName(const AnsiString& name) { ActiveControlName = name; }

  C2DEditor* Editor;
  CMachineCollectionDrawingContainer* Views;
  std::vector<T2DPoint> ErrorPoints;
  // Read by the validation, which may run on a worker; nothing changes it during a validation.
  std::atomic<bool> SkipExpertErrors{false};
  // A multi-line editing command runs: the main window leaves the machine menus alone until
  // the command recolours the lines once at its end.
  bool OperationInProgress = false;
  // Lines are being converted into splines for a scale drag: the machine menus wait for its end.
  bool ConversionRunning = false;
  AnsiString DesignTitle;
  AnsiString ActiveControlName;
  TSwitchViewFunc FSwitchViewFunc;
  TWindowFunc FApplyPreferencesFunc;
  TWindowFunc FSetAllPrimitivesColorFunc;
};

// The one appearance manager (null before the main window makes it and after it goes).
extern CZOVAppearenceManager* ZOVAppearenceManager;

// Makes the one appearance manager (the main window's constructor, before CreateFeaturesManager).
void CreateAppearenceManager(C2DEditor* editor, CMachineCollectionDrawingContainer* views,
                             CZOVAppearenceManager::TSwitchViewFunc switchView,
                             CZOVAppearenceManager::TWindowFunc applyPreferences,
                             CZOVAppearenceManager::TWindowFunc setAllPrimitivesColor);
// Frees it, its error points first; nothing when there is none.
void DestroyAppearenceManager();

// The main window's job-command dispatcher (id, text of the control to focus) → the command's
// result, 0 when refused. Empty until the main window sets it. The dispatcher itself moves calls
// from workers to the main thread.
using TJobCommandFunc = std::function<int(std::uint8_t id, const AnsiString& text)>;
extern TJobCommandFunc JobCommandFunc;
// Runs a job command through the dispatcher; 0 when there is none.
int CallJobCommand(std::uint8_t id, const AnsiString& text);
