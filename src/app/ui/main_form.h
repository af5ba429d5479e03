// The program's main window: the editor with its menus, mode buttons and status bar, and the
// program's life from the first show to the orderly end. It makes the program-wide managers in
// a fixed order (those of later subsystems through the shell's slots, skipping empty ones) and
// frees them in a fixed order; the settings value "RUN" is true while it lives, so that the next
// start after a crash recovers the autosave copy.
#pragma once

#include <QMainWindow>
#include <QPointer>

#include <chrono>
#include <cstdint>
#include <ctime>
#include <exception>
#include <functional>
#include <initializer_list>
#include <memory>

#include "app/app_exception.h"
#include "app/features_manager.h"
#include "app/shell_services.h"
#include "app/status_rules.h"
#include "editor/editor_types.h"
#include "foundation/common.h"
#include "foundation/types.h"
#include "geometry/point.h"

class CEditorPanel;
class CRulers;
class TNumericCoordinatesForm;
class CPreferences;
class CStartLock;
class CInstanceSlot;
class QActionGroup;
class CDrawingPrim;
class QLabel;
class QMenu;
class QStatusBar;
class QTimer;
class QToolBar;
class QtRecentFilesMenu;
class TMainStatusBar;
class TDragDrop;
class TStaffCommands;
class TLineParametersDock;

inline constexpr const char* kUntitledDesignName = "Untitled";
inline constexpr const char* kMainCaptionPrefix = "Tessaline - ";
inline constexpr const char* kRestoredCaptionSuffix = ", restored";
inline constexpr const char* kSaveDesignPromptText = "The design has been modified. Save it?";
inline constexpr const char* kDesignMissingText = "Error: Design does not exist.";
inline constexpr const char* kImportFileMissingText = "File %s does not exist.\nPlease specify proper file name.";
inline constexpr const char* kImportFailedText = "Error: Cannot import selected DXF file.";
inline constexpr const char* kImportedTooManyLinesText =
    "The original file has too many line segments and will result in slowness. It is recommended to remove and "
    "redraw lines composed of small segments.";
// More primitives than this in the view after an import bring the warning above.
inline constexpr int kImportedLinesWarningCount = 500;
inline constexpr const char* kRunMarkerName = "RUN";
inline constexpr const char* kShowStartMessageName = "ShowMessageAtStartUp";
inline constexpr const char* kLastEditedFileName = "Last edited file";
// Tools | Dimension is shown (the maker's staff switch it on).
inline constexpr const char* kDimensioningVisibleSetting = "DimensioningVisible";
inline constexpr const char* kMakerHomePage = "https://www.tessaline.com/";
inline constexpr const char* kMakerUpdatesPage = "https://www.tessaline.com/download/updates.htm";
inline constexpr const char* kPcbServiceHomePage = "https://pcb.tessaline.com/";

// The menu items' shortcut texts, appended to their captions (the tabs line the column up);
// the keys themselves are the editor's and the window's key handling.
struct TShortcutText {
  const char* Item;
  const char* Text;
};
extern const TShortcutText kMenuShortcutTexts[];
extern const std::size_t kMenuShortcutTextCount;

class TMainForm : public QMainWindow {
  Q_OBJECT
public:
  explicit TMainForm(QWidget* owner = nullptr);
  ~TMainForm() override;

  CEditorPanel* EditorPanel() const { return Panel; }
  C2DEditor& Editor() const;
  IShellWorks* Works() const { return FWorks.get(); }

  // ---- the design file
  const AnsiString& DesignFileName() const { return FDesignFileName; }
  bool IsRestored() const { return FRestored; }
  void SetDesignFileName(const AnsiString& name);
  void UpdateCaption();
  // The caption as the window shows it, its mark brought up to date first: the modified mark
  // "*" after the name while the design has unsaved changes (the title holds Qt's "[*]").
  QString ShownCaption();
  // The modified mark follows the design: at once, or after the events of the moment.
  void RefreshModifiedMark();
  void ScheduleModifiedMark();
  void NewDesign();
  bool OpenDesignFile(const AnsiString& fileName);
  bool LoadDesign(const AnsiString& fileName, bool askToSave);
  // True when the current design may be discarded (saved, not changed, or the user said No).
  bool QuerySaveDesign();
  bool SaveDesign();
  bool SaveDesignAs();
  // File | Revert: back to the design as last saved or to its backup, without the save question.
  void RevertDesign();
  // File | Import: a drawing file (the given one without the dialog, as a drop hands it) as a
  // new design; the open design stays as it was unless the file was read whole.
  void ImportDrawing(const AnsiString& presetFileName = AnsiString());
  // autosave: the modified state and the recent files stay as they were. An empty path is the
  // current name.
  bool SaveDesignTo(bool autosave, const AnsiString& path);
  void DeleteAutosaveFile();
  AnsiString GetAutosaveFileName() const;
  // Starts the interval anew, so the next tick comes a full interval after an ordinary save.
  void RestartAutosaveTimer();
  void AutosaveTimerTimer();
  QTimer* AutosaveTimerObject() const { return AutosaveTimer; }
  // Tests shorten the interval; zero keeps the one from the preferences.
  static std::chrono::milliseconds AutosaveIntervalOverride;

  // ---- the status bar and hints
  TMainStatusBar* Status() const { return StatusPanels; }
  void SetStatusIcons(const TStatusIcons& icons);
  void AdjustStatusPanels();
  // The application's hint changed (the status tip of the control under the pointer).
  void AppHint(const AnsiString& hint);
  // A new selection status was written: the next hint keeps it.
  void StatusTextWritten() { HintRouter.RequestSave(); }
  void SetRulersActive(bool active);
  // The preferences applied to the editor, the rulers and the caption.
  void ApplyPreferences();

  // ---- the editor's mode
  // The editor's mode and node editing as they were go to the saved mode (for the space bar),
  // then the new ones are set; clearSelection empties a selection first.
  void SetEditorMode(EditorModeEnum mode, bool nodeEditing = false, bool clearSelection = false);
  void SetSelectMode() { SetEditorMode(edSelect, false, false); }
  void SetPanMode() { SetEditorMode(edPan, false, false); }
  void SetNodeEditMode() { SetEditorMode(edSelect, true, false); }
  EditorModeEnum SavedEditorMode() const { return FSavedEditorMode; }
  // The mode buttons follow the editor's mode.
  void PressModeButton();
  // The zoom-rectangle toggle of the advanced tool bar.
  void ZoomSelectionButtonClick();
  bool ZoomRectMode() const { return FZoomRectMode; }
  // The tool bar's unit switch: inches and millimetres swap, the part's states go outdated.
  void MetrSystemChangeBtnClick();
  // Rotation by dragging: the frame's handles rotate rather than scale.
  void RotateModePIClick();
  void LinePopupMenuPopup();
  // The upper tool bars as the preferences show them: the advanced one always, then the edit and
  // the file one.
  void ArrangeToolbars();
  // The hints of the tool bars and of the numeric panel, registered with the tooltips manager.
  void SetMainWindowToolTips();

  // ---- the editor's events (what the status bar, the commands and the overlays show)
  void UpdateSelectionStatus(bool afterConversion);
  void ShowCursorPosition();
  void UpdateEditCommands();
  void UpdateMachineMenus();
  void UpdateRevertCommand();
  void UpdateAllCommands();
  void RefreshMachineOverlays();
  // The line-parameters dock shows the one selected line's pages, or none; a hidden dock gives
  // its panels back. Selection changes, Analyze and Price refresh it.
  void RefreshLineParameters(bool refresh = false);
  TLineParametersDock* LineParameters() const { return LineParametersDock; }
  void RefreshAfterUndoRedo();
  // The after-load repairs of the design.
  void EditorLoadDrawing();
  QMenu* EditorPopup() const { return EditorPopupMenu; }
  QMenu* LinePopup() const { return LinePopupMenu; }
  // The open-line marker of a single selected group (window pixels of its midpoint).
  bool OpenLineMarkerShown() const { return FOpenLineMarkerShown; }
  bool OpenLineMarkerHot() const { return FOpenLineMarkerHot; }
  QPoint OpenLineMarkerCentre() const;
  // Works out whether the marker shows for the selection as the editor now shows it (each paint
  // does).
  void UpdateOpenLineMarker();
  // The opposite view's outline is drawn (red, dashed) behind the current view.
  std::uint32_t OppositeViewList() const { return FOppositeViewList; }
  // The machine-sequence window's marker: a red disc of five screen pixels at the design point
  // of the current view while that window shows it.
  void ShowSequenceMarker(const T2DPoint& at);
  void HideSequenceMarker();
  bool SequenceMarkerShown() const { return FSequenceMarkerShown; }
  const T2DPoint& SequenceMarker() const { return FSequenceMarker; }

  // ---- line commands
  // Move to front (true) or back in the drawing order.
  void MoveSelectionInOrder(bool toFront);
  void MoveSelectionToGrid();
  void RotateSelectionNumerically();
  void ConvertSelectionToSplines();

  // ---- commands
  void SendTroubleshootingReport();
  // The fabricator information of the job for the design.
  void ShowFabInfo();
  // The staff's keys, review, screenshot and Coor items.
  TStaffCommands* StaffCommands() const { return Staff; }
  void ShowAbout();
  // The application's exception event: see app_exception.h.
  void AppException(std::exception_ptr error);

  // ---- the six views
  TViewEnum CurrentView() const { return FCurrentView; }
  // Binds the editor to view v: the selection goes, the views seen from behind are mirrored in
  // x (editor and horizontal ruler), a view never fitted is fitted once.
  void SwitchToView(TViewEnum view);
  // As a click on the view's item of the View menu; a value outside the six does nothing.
  void ShowViewByIndex(TViewEnum view);
  // The View menu's items of the views that hold a line are bold (the menu refreshes them as it
  // opens).
  void UpdateViewItemCounts();
  int ViewItemCount(TViewEnum view) const { return view < 6 ? FViewItemCounts[view] : 0; }

  // ---- snapping
  void SnapButtonClick();
  void SnapObjButtonClick();
  // The snap buttons from the preferences "Snap to grid" and "Snap to objects".
  void UpdateSnapControls();

  // ---- the first show
  bool FirstShowPending() const { return FFirstShowPending; }
  // The window found the note of a crash and sent it (tests).
  bool CrashReportSent() const { return FCrashReportSent; }

  // Called once the first show's work is done (the start design, the messages).
  std::function<void()> OnFirstShowDone;

  QAction* FindAction(const QString& name) const;
  QMenu* FindMenu(const QString& name) const;

protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool event(QEvent* event) override;
  // The wheel zooms by 0.9 about the point under the mouse.
  void wheelEvent(QWheelEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void BuildMenus();
  void BuildToolBars();
  void BuildStatusBar();
  void BuildRulerPopupMenu();
  void AppendShortcutTexts();
  // The coordinator's breakdown and fabricator information.
  void BuildCoordinatorInfoItems();
  QAction* AddItem(QMenu* menu, const char* name, const QString& caption, std::function<void()> run,
                   const QString& hint = QString());
  void ForwardItem(QMenu* menu, const char* name, const QString& caption, std::uint8_t feature);
  void HookEditor();
  void FirstShow();
  void ChooseStartDesign();
  void ShowStartUpMessages();
  // After a menu of the menu bar closes (by Esc too), the keyboard is the editor's again.
  void KeepKeyboardAfterMenus();
  void OfferCrashReport();
  void ZoomToFit();
public:
  // Fits the drawing, then shows it at zoom 1.
  void ZoomActualSize();
private:
  void ViewItemClick(TViewEnum view);
  bool ReadRunMarker();
  void WriteRunMarker(bool running);
  void EnableUndoEverywhere();
  void RecordFeature(std::uint8_t id);
public:
  // Checks the coordinator menu's item of the current pricing mode.
  void ShowPricingModeCheck();
  // The coordinator's request for quotation of the process of a machine ID (kRFQAllTag for
  // every process): the program has nothing to do for it.
  void RFQCommand(std::int32_t tag);
  static constexpr std::int32_t kRFQAllTag = -2;
private:
  void FStatusIconsReset();

  // Frees what the constructor made, in the order of the shut-down.
  void FreeManagers();
  void ApplyAutosaveSwitch(bool on);

  void BuildPopupMenus();
  void HookEditorEvents();
  void UnhookEditorEvents();
  QAction* ToolButton(QToolBar* bar, const char* name, const QString& caption, std::function<void()> run);
  // Each control of the command: enabled as the value, changed only where it differs.
  void EnableCommand(std::initializer_list<const char*> names, bool enabled);
  void ModeButtonClick(QAction* button, EditorModeEnum mode, bool nodeEditing);
  void EditorKeyDown(std::uint16_t& key, TShiftState shift);
  void EditorMouseUp(TMouseButton button, int x, int y);
  void EditorObjectSelect(CDrawingPrim* current);
  void EditorObjectCreate(CDrawingPrim* current);
  void EditorBeforeCreatePersistentGroup(bool& accept);
  void EditorRenderScene();
  void EditorPaintOverlays();
  void EditorMouseMoveOverlay(int x, int y);
  void CompileOppositeView(TViewEnum view);
  // The RFQ submenu anew: "All", then the part's processes for pricing.
  void UpdateRFQMenu();
  // Runs the command behind the lock question; false when the user cancelled.
  bool RunUnlockedCommand(const std::function<void()>& command);
  bool CheckDrawnAndSelected(bool groupsCount);

  CEditorPanel* Panel = nullptr;
  QMenu* EditorPopupMenu = nullptr;
  QMenu* LinePopupMenu = nullptr;
  QToolBar* FileMenuToolBar = nullptr;
  QToolBar* EditMenuToolBar = nullptr;
  QToolBar* AdvancedToolBar = nullptr;
  QAction* ZoomSelectionButton = nullptr;
  EditorModeEnum FSavedEditorMode = edSelect;
  bool FSavedNodeEditing = false;
  bool FZoomRectMode = false;
  bool FArrangedOnce = false;
  // Whether the six views were offered at the last look; unknown for a design just read or made.
  enum class TViewsState : std::uint8_t { Unknown, Shown, Hidden };
  TViewsState FViewsState = TViewsState::Unknown;
  // A design is being read: the editor's events leave the machine menus alone until it is in.
  bool FLoadingDesign = false;
  bool FSelectingChain = false;
  bool FOpenLineMarkerShown = false;
  bool FOpenLineMarkerHot = false;
  QPoint FOpenLineEnd1, FOpenLineEnd2;
  QPoint FLastMouse;
  std::uint32_t FOppositeViewList = 0;
  bool FShowOppositeView = false;
  bool FSequenceMarkerShown = false;
  T2DPoint FSequenceMarker{};
  CRulers* HorizontalRuler = nullptr;
  // The rulers' popup menu: the unit of lengths ("Inches", "Millimeters"), the applied one checked.
  QMenu* RulerPopupMenu = nullptr;
  QAction* InchesPI = nullptr;
  QAction* MillimetersPI = nullptr;
  CRulers* VerticalRuler = nullptr;
  QToolBar* PropertyToolBar = nullptr;
  TNumericCoordinatesForm* Numeric = nullptr;
  TMainStatusBar* StatusPanels = nullptr;
  QToolBar* ModeToolBar = nullptr;
  // TopViewItem .. BackViewItem in view order.
  QAction* ViewItems[6] = {};
  // The coordinator menu's automatic, stored-plan and manual pricing modes.
  QAction* PricingModeItems[3] = {};
  TViewEnum FCurrentView = vTop;
  std::int32_t FViewItemCounts[6] = {};
  QActionGroup* ModeButtons = nullptr;
  QAction* SnapButton = nullptr;
  QAction* SnapObjButton = nullptr;
  TDragDrop* DragDrop = nullptr;
  TStaffCommands* Staff = nullptr;
  TLineParametersDock* LineParametersDock = nullptr;
  QTimer* AutosaveTimer = nullptr;
  // The last tick failed and was reported: the next ones stay quiet until one succeeds.
  bool FAutosaveFailed = false;
  std::unique_ptr<QtRecentFilesMenu> ReopenMenu;
  std::unique_ptr<CPreferences> FPreferences;
  std::unique_ptr<CInstanceSlot> FSlot;
  std::unique_ptr<IShellWorks> FWorks;
  std::unique_ptr<IHelpManager> FHelp;
  IHelpTopics* FPreviousHelpTopics = nullptr;
  std::unique_ptr<IInternetFeaturesManager> FInternet;
  TAppExceptionHandler FPreviousExceptionHandler;
  bool FExceptionHandlerInstalled = false;
  CStatusHintRouter HintRouter;
  AnsiString FDesignFileName;
  bool FRestored = false;
  bool FModifiedMarkPending = false;
  bool FFirstShowPending = true;
  bool FTerminating = false;
  bool FCrashReportSent = false;
  bool FPriceDataLoaded = false;
  bool FPickupTimesMade = false;
  bool FFeaturesMade = false;
  bool FAppearanceMade = false;
  bool FTooltipsMade = false;
  bool FRecentFilesMade = false;
  TFeatureHandlerSource FPreviousFeatureSource;
};

// The single main window; null before it is made and after it is gone.
extern TMainForm* MainForm;

// The message panel with its edge icons and the other four panels, sized by their shares of the
// window width.
class TMainStatusBar : public QWidget {
  Q_OBJECT
public:
  explicit TMainStatusBar(QWidget* parent = nullptr);
  void SetPanelText(int panel, const AnsiString& text);
  AnsiString PanelText(int panel) const;
  void SetIcons(const TStatusIcons& icons);
  const TStatusIcons& Icons() const { return FIcons; }
  // The panels' widths for the window's width.
  void AdjustPanels(int windowWidth);
  int PanelWidth(int panel) const;
  // Where the message panel draws its icons (left edges), for the current text.
  std::vector<int> IconPositions() const;
  static constexpr int kIconSize = 16;

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  QRect PanelRect(int panel) const;
  AnsiString FTexts[kStatusPanelCount];
  int FWidths[kStatusPanelCount] = {120, 380, 80, 70, 40};
  TStatusIcons FIcons;
};

// The colour of an edge icon of the message panel (the edge kinds the selected line shows).
QColor StatusIconColor(std::uint8_t icon);
