// The main window's answers to its editor: the status bar about the selection, the commands
// enabled, the grouping rules, the popups, the overlays drawn into the editor, the keys and
// modes, the hints of the tool bars, and the line commands the window carries out itself.
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QPainter>
#include <QToolBar>
#include <QToolTip>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>
#include <memory>

#include "app/appearance_manager.h"
#include "app/editor_answers.h"
#include "app/features_manager.h"
#include "app/ui/line_parameters_dock.h"
#include "app/ui/line_rotate_form.h"
#include "app/ui/main_form.h"
#include "app/ui/tooltips_manager.h"
#include "drawing/collection.h"
#include "drawing/drawing_container.h"
#include "drawing/group.h"
#include "drawing/kernel/connection_expert.h"
#include "drawing/kernel/placement.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/mill_line_params.h"
#include "drawing/clipboard.h"
#include "drawing/straight.h"
#include "drawing/circular.h"
#include "editor/editor_control.h"
#include "editor/primitives_converter.h"
#include "editor/ui/editor_panel.h"
#include "editor/ui/numeric_coordinates_form.h"
#include "editor/ui/rulers.h"
#include "foundation/assertion.h"
#include "foundation/common.h"
#include "foundation/cursor_stack.h"
#include "foundation/message_dialog.h"
#include "foundation/number_text.h"
#include "foundation/preferences.h"
#include "foundation/unit_text.h"
#include "foundation/units.h"

namespace {

constexpr const char* kDrawDesignText = "Please draw design.";

// The window pixel of a world point, as the overlay painter and the mouse count it.
T2DPoint WindowPixel(C2DEditor& editor, double x, double y) {
  // The editor fills whole pixels through its reference arguments, so the returned doubles hold
  // integers. They count device pixels, which is why EditorPaintOverlays divides them by the
  // panel's device pixel ratio before painting: 300 at a ratio of 1.5 is painted at 200.
  int px = 0, py = 0;
  editor.WorldToClientPixel(x, y, px, py);
  return T2DPoint{static_cast<double>(px), static_cast<double>(py)};
}
constexpr const char* kSelectAtLeastOneText = "Please select at least one line to perform this operation.";
constexpr const char* kSelectOneText = "Please select one line to perform this operation.";
constexpr const char* kLineRotateAngleOption = "Line rotate angle";
constexpr const char* kConvertArcToSplinesOption = "ConvertArcToSplines";
constexpr const char* kSelectionRectangleHint = "Press ALT to select all lines intersecting selection rectangle.";
constexpr const char* kSplinesFromScaleQuestion =
    "This action will generate splines from arcs or circles. For some machines use of splines can increase job "
    "cost.\nTo avoid this, consider removing arcs and circles from design before resizing. You can replace them "
    "afterwards. Proceed anyway?\nTip: If you want to mirror the selection please hold the CTRL key down and drag "
    "the appropriate selection handle to the opposite side of the line.";
// Limit for the typed angle on either side of zero. RotateSelectionNumerically drops a value
// beyond it without a message; the limit itself still passes.
constexpr double kMaxTypedRotation = 100000.0;
// Indexes handed to StatusPanels->SetPanelText. The cursor panel is shared: it normally holds the
// pointer's position, but OnRotateGroup writes an angle into it and OnScaleGroup a percentage.
constexpr int kStatusMachinePanel = 0;
constexpr int kStatusCountPanel = 2;
constexpr int kStatusViewPanel = 3;
constexpr int kStatusCursorPanel = 4;

// Counts the top level alone: a loose object is one and a subgroup is one whatever it holds, so
// two objects beside a group of five give 3. A null selection counts as 0, so callers may pass
// GetSelectionGroup() unchecked, and a result above 0 also proves that the pointer is not null.
int CountSelected(CGroup* selection) {
  return selection == nullptr ? 0 : selection->GetObjCount() + selection->GetGroupCount();
}

}  // namespace

// ---------------------------------------------------------------- hooking the editor

void TMainForm::HookEditorEvents() {
  // Each slot set here has its matching line in UnhookEditorEvents, and a new one needs a line in
  // both. Most lambdas hold a raw pointer to the window, so they must not be called after it is
  // gone.
  C2DEditor& editor = Editor();
  // Read once and copied into three of the lambdas. A panel assigned to Numeric after this call
  // would not reach them until the events are hooked again.
  TNumericCoordinatesForm* numeric = Numeric;
  editor.OnEditorModeChanged = [this](C2DEditor*) { PressModeButton(); };
  editor.OnKeyDown = [this](C2DEditor*, std::uint16_t& key, TShiftState shift) { EditorKeyDown(key, shift); };
  editor.OnMouseDown = [this](C2DEditor* sender, TMouseButton button, TShiftState shift, int, int) {
    // Runs ahead of the button test, so a press of any button clears the error points. Zoom mode
    // is left out, which keeps the points visible while the user magnifies the place they mark.
    if (sender->GetCurrentEditorMode() != edZoom && ZOVAppearenceManager != nullptr &&
        ZOVAppearenceManager->GetErrorPointsCount() > 0) {
      ZOVAppearenceManager->ClearErrorPoints();
      sender->Invalidate();
    }
    if (button != mbLeft) return;
    if (sender->GetCurrentEditorMode() == edRectangle) UpdateEditCommands();
    // A double press is excluded, so the hint appears for a single left press in select mode.
    // EditorMouseUp later replaces it through UpdateSelectionStatus.
    if (sender->GetCurrentEditorMode() == edSelect && (shift & ssDouble) == 0) {
      StatusPanels->SetPanelText(kStatusMessagePanel, kSelectionRectangleHint);
    }
  };
  editor.OnMouseMove = [this](C2DEditor*, TShiftState shift, int x, int y) {
    // Stored even during a drag, because ShowCursorPosition and the overlay read it later. The
    // rest waits until the left button is up; otherwise each move would write the position over
    // the angle or percentage shown while a group is rotated or scaled by dragging.
    FLastMouse = QPoint(x, y);
    if ((shift & ssLeft) == 0) {
      ShowCursorPosition();
      EditorMouseMoveOverlay(x, y);
    }
  };
  editor.OnMouseUp = [this](C2DEditor*, TMouseButton button, TShiftState, int x, int y) { EditorMouseUp(button, x, y); };
  editor.OnOpenGLRenderScene = [this](C2DEditor*) {
    EditorRenderScene();
    // Keeps the check marks of the two rotation items in step with the editor's frame at each
    // redraw, even when the frame did not change through RotateModePIClick. The repeat costs
    // little, since an item is touched only when its mark differs.
    LinePopupMenuPopup();
  };
  editor.OnPaint = [this](C2DEditor*) { EditorPaintOverlays(); };
  editor.OnDrawingChange = [this, numeric](C2DEditor*) {
    ScheduleModifiedMark();
    RestartAutosaveTimer();
    UpdateSelectionStatus(false);
    if (numeric != nullptr) numeric->UpdateFromEditor();
  };
  editor.OnLoadDrawing = [this](C2DEditor*) { EditorLoadDrawing(); };
  editor.OnObjectCreate = [this](C2DEditor*, CDrawingPrim* current) { EditorObjectCreate(current); };
  editor.OnObjectSelect = [this](C2DEditor*, CDrawingPrim* current) { EditorObjectSelect(current); };
  // The error points are drawn at stored coordinates and are not tied to an object, so they would
  // stay on the screen after their line is deleted.
  editor.OnObjectDeleting = [](C2DEditor* sender, CDrawingPrim*) {
    if (ZOVAppearenceManager != nullptr && ZOVAppearenceManager->GetErrorPointsCount() > 0) {
      ZOVAppearenceManager->ClearErrorPoints();
      sender->Invalidate();
    }
  };
  editor.AfterDelete = [this](C2DEditor*) {
    // The menus are rebuilt only when a machine really dropped out. The status is refreshed in
    // either case, because the count and the selection have changed.
    if (FWorks && FWorks->RemoveUnusedMachines()) UpdateMachineMenus();
    UpdateSelectionStatus(false);
  };
  editor.OnRotateGroup = [this](C2DEditor*, double relAngle) {
    StatusPanels->SetPanelText(kStatusCursorPanel, FormatAngle(relAngle, CurrentAngleUnit, ShowUnitsSetting));
    StatusPanels->SetPanelText(kStatusMessagePanel, "Press CTRL to snap per Edit | Preferences | 2D.");
  };
  editor.OnScaleGroup = [this](C2DEditor*, double scale, TScaleDirectionEnum) {
    // The scale arrives as a factor, so 0.5 stands for 50 percent.
    StatusPanels->SetPanelText(kStatusCursorPanel, FormatFixed(RoundTo(scale * 100, 2), 2) + "%");
    StatusPanels->SetPanelText(kStatusMessagePanel, "Press CTRL to snap in 50% steps or SHIFT to scale symmetrically.");
  };
  editor.OnScaleBegin = [](C2DEditor* sender, TScaleDirectionEnum) {
    // Warns only when the whole selection consists of auxiliary items: the first item that is not
    // one ends the check in silence. The view named in the warning is the LinkView of the first
    // item. The handler has no result to return, so it informs the user but does not itself stop
    // the scaling.
    CGroup* selection = sender->GetSelectionGroup();
    const int count = CountSelected(selection);
    if (count == 0) return;
    for (int i = 0; i < selection->GetObjCount(); ++i)
      if (!IsAuxiliaryItem(selection->GetObj(i))) return;
    for (int i = 0; i < selection->GetGroupCount(); ++i)
      if (!IsAuxiliaryItem(selection->GetSubGroup(i))) return;
    // The count above is not zero, so with no loose objects there must be a subgroup 0 to take.
    CDrawingPrim* first = selection->GetObjCount() > 0 ? static_cast<CDrawingPrim*>(selection->GetObj(0))
                                                       : selection->GetSubGroup(0);
    ShowWarning("Please select " + ViewName(first->LinkView) + " view to resize this line.");
  };
  editor.OnScaleEnd = [](C2DEditor* sender, bool converted) {
    // The question comes after the scaling is done. Agreeing keeps the result; refusing takes it
    // back through the editor's undo, with the hourglass shown until the handler returns.
    if (!converted || !GlobalPreferences->GetBoolOption(kConvertArcToSplinesOption)) return;
    if (ShowConfirmation(kSplinesFromScaleQuestion)) return;
    const THourglassScope hourglass;
    sender->MakeUndo();
  };
  editor.OnSelectionModification = [this, numeric](C2DEditor*, bool converted) {
    ScheduleModifiedMark();
    if (numeric != nullptr) numeric->UpdateFromEditor();
    // With converted set, UpdateSelectionStatus leaves the selection texts alone and refreshes
    // just the line parameters and the cursor position. EditorObjectSelect relies on this when it
    // calls this handler directly after writing those texts.
    if (converted) {
      // While OnNeedConverObjectProc replaces lines, the design passes through states in between.
      // The flag keeps the used machines and their menus from being worked out from such a state.
      const bool converting = ZOVAppearenceManager != nullptr && ZOVAppearenceManager->ConversionRunning;
      if (!converting && FWorks && (FWorks->UpdateUsedMachines() || FWorks->RemoveUnusedMachines()))
        UpdateMachineMenus();
      UpdateSelectionStatus(true);
    } else {
      UpdateSelectionStatus(false);
    }
    UpdateEditCommands();
    UpdateRevertCommand();
  };
  editor.OnNeedConverObjectProc = [](C2DEditor* sender) {
    if (!GlobalPreferences->GetBoolOption(kConvertArcToSplinesOption)) return;
    ISplineConversion* conversion = GetSplineConversion();
    CGroup* selection = sender->GetSelectionGroup();
    if (conversion == nullptr || selection == nullptr || selection->GetItemsCount() == 0) return;
    // A scope guard, so that ConversionRunning is cleared on each way out, an exception included.
    // A flag left standing would stop EditorObjectCreate and OnSelectionModification from updating
    // the machines from then on. It is raised only after the tests above, when there is something
    // to convert.
    struct TConverting {
      TConverting() {
        if (ZOVAppearenceManager != nullptr) ZOVAppearenceManager->ConversionRunning = true;
      }
      ~TConverting() {
        if (ZOVAppearenceManager != nullptr) ZOVAppearenceManager->ConversionRunning = false;
      }
    } converting;
    // The first selected item alone, in a group of its own for the conversion.
    CGroup* first = selection->GetObjCount() > 0 ? nullptr : selection->GetSubGroup(0);
    conversion->ConvertToSplines(first != nullptr ? first : selection);
  };
  editor.OnUndoRedoProc = [this, numeric](C2DEditor*, bool) {
    ScheduleModifiedMark();
    UpdateEditCommands();
    RefreshAfterUndoRedo();
    if (numeric != nullptr) numeric->UpdateFromEditor();
  };
  editor.OnCopyToClipboardEvent = [this](C2DEditor*) { UpdateEditCommands(); };
  editor.OnPasteFromClipboardEvent = [this](C2DEditor*) { UpdateEditCommands(); };
  editor.OnSetFocus = [this](C2DEditor*) { UpdateEditCommands(); };
  editor.OnBeforeCreatePersistentGroup = [this](C2DEditor*, bool& accept) { EditorBeforeCreatePersistentGroup(accept); };
  editor.OnChangeUndoRedoListEvent = [this](C2DEditor*) {
    ScheduleModifiedMark();
    UpdateEditCommands();
    UpdateRevertCommand();
  };
  editor.OnShortMoveTimeEvent = [](C2DEditor*, bool& accept) { accept = false; };
  editor.OnShortResizeTimeEvent = [](C2DEditor*, bool& accept) { accept = false; };
  editor.OnSetReadOnlyNotifyEvent = [this](C2DEditor* sender) {
    // The menu item's mark and the distance line both follow the editor's own lock state, so they
    // come out right whoever set the lock.
    const bool locked = sender->GetReadOnlySilent();
    if (QAction* lock = FindAction("LockDrawingMI")) lock->setChecked(locked);
    sender->DrawLineForDistCalc = locked;
  };
  editor.OnPermitCopyToClipboard = [](C2DEditor*) { return true; };
  // The editor is already in some mode by now, and OnEditorModeChanged tells only of later
  // changes, so the buttons are matched to it once here.
  PressModeButton();
}

void TMainForm::UnhookEditorEvents() {
  // Empties every slot that HookEditorEvents fills, one for one. After this the editor no longer
  // calls into the window through them, which must be so before the window or its numeric panel is
  // destroyed. PressModeButton and the other methods still work when called directly.
  C2DEditor& editor = Editor();
  editor.OnEditorModeChanged = nullptr;
  editor.OnKeyDown = nullptr;
  editor.OnMouseDown = nullptr;
  editor.OnMouseMove = nullptr;
  editor.OnMouseUp = nullptr;
  editor.OnOpenGLRenderScene = nullptr;
  editor.OnPaint = nullptr;
  editor.OnDrawingChange = nullptr;
  editor.OnLoadDrawing = nullptr;
  editor.OnObjectCreate = nullptr;
  editor.OnObjectSelect = nullptr;
  editor.OnObjectDeleting = nullptr;
  editor.AfterDelete = nullptr;
  editor.OnRotateGroup = nullptr;
  editor.OnScaleGroup = nullptr;
  editor.OnScaleBegin = nullptr;
  editor.OnScaleEnd = nullptr;
  editor.OnSelectionModification = nullptr;
  editor.OnNeedConverObjectProc = nullptr;
  editor.OnUndoRedoProc = nullptr;
  editor.OnCopyToClipboardEvent = nullptr;
  editor.OnPasteFromClipboardEvent = nullptr;
  editor.OnSetFocus = nullptr;
  editor.OnBeforeCreatePersistentGroup = nullptr;
  editor.OnChangeUndoRedoListEvent = nullptr;
  editor.OnShortMoveTimeEvent = nullptr;
  editor.OnShortResizeTimeEvent = nullptr;
  editor.OnSetReadOnlyNotifyEvent = nullptr;
  editor.OnPermitCopyToClipboard = nullptr;
}

// ---------------------------------------------------------------- status and commands

void TMainForm::RefreshLineParameters(bool refresh) {
  // The dock gets a line only while it is visible and exactly one thing is selected; otherwise it
  // is passed null. That also drops the line shown before, so the dock does not keep pointing at
  // something no longer selected.
  if (LineParametersDock == nullptr) return;
  CMachineDrawingPrim* line = nullptr;
  if (LineParametersDock->isVisible() && FWorks) {
    CGroup* selection = Editor().GetSelectionGroup();
    if (selection != nullptr && CountSelected(selection) == 1 && selection->GetItemsCount() > 0)
      line = dynamic_cast<CMachineDrawingPrim*>(selection->GetItem(0));
  }
  LineParametersDock->ShowLine(line, refresh);
}

void TMainForm::UpdateSelectionStatus(bool afterConversion) {
  // Comes before the visibility test, so the dock is refreshed even when the window's status
  // panels are not.
  RefreshLineParameters();
  if (!isVisible() || StatusPanels == nullptr) return;
  // After a conversion the machine, message, count and view panels keep their text, and only the
  // cursor position below is written again.
  if (!afterConversion) {
    C2DEditor& editor = Editor();
    CGroup* selection = editor.GetSelectionGroup();
    const int selected = CountSelected(selection);
    if (selected > 0) {
      StatusPanels->SetPanelText(kStatusCountPanel, SelectedLinesText(selected));
      const std::uint8_t machine = SelectionMachineType(selection);
      AnsiString name, description;
      // For kMixedMachines, or without FWorks, both strings stay empty, and writing them clears
      // the two panels instead of leaving the texts of an earlier selection.
      if (machine != kMixedMachines && FWorks) FWorks->SelectionStatus(machine, selection, name, description);
      // The mill's lines show their edges as icons after the description.
      if (machine == mttMill && !description.empty()) description += kStatusIconMarker;
      StatusPanels->SetPanelText(kStatusMachinePanel, name);
      StatusPanels->SetPanelText(kStatusMessagePanel, description);
    } else {
      StatusPanels->SetPanelText(kStatusMachinePanel, AnsiString());
      StatusPanels->SetPanelText(kStatusMessagePanel, AnsiString());
      CDrawingContainer* view = editor.GetCurrDrawingContainer();
      // With nothing selected the count panel falls back to the number of objects in the current
      // view, or 0 when there is no view.
      StatusPanels->SetPanelText(kStatusCountPanel, ViewLinesText(view != nullptr ? view->GetGraphObjCount() : 0));
    }
    CCollectionDrawingContainer* design = editor.GetDesign();
    // Stays -1 when there is no design, and any negative index blanks the view panel. The sign
    // must be tested before the cast: as an unsigned byte, -1 would become 255.
    const int index = design != nullptr ? design->GetViewIndex(editor.GetCurrDrawingContainer()) : -1;
    StatusPanels->SetPanelText(kStatusViewPanel, index >= 0 ? ViewName(static_cast<std::uint8_t>(index)) : AnsiString());
    StatusTextWritten();
  }
  ShowCursorPosition();
}

void TMainForm::ShowCursorPosition() {
  if (StatusPanels == nullptr) return;
  double x = 0, y = 0;
  // Converts the pixel kept in FLastMouse, not the live pointer, so this can be called from any
  // event, such as a selection change, without mouse coordinates at hand.
  Editor().retcurrentXY(FLastMouse.x(), FLastMouse.y(), x, y);
  StatusPanels->SetPanelText(kStatusCursorPanel,
                             FormatLengthInDisplayUnitsDefault(x) + ", " + FormatLengthInDisplayUnitsDefault(y));
}

void TMainForm::EnableCommand(std::initializer_list<const char*> names, bool enabled) {
  // The names are those of actions, and one that FindAction does not know is skipped. A caller can
  // therefore list the tool button, the menu item and the popup item of a command together. An
  // action already in the wanted state is left alone.
  for (const char* name : names)
    if (QAction* control = FindAction(name); control != nullptr && control->isEnabled() != enabled)
      control->setEnabled(enabled);
}

void TMainForm::UpdateEditCommands() {
  C2DEditor& editor = Editor();
  // The selection decides grouping, copying, deleting, rotating and zooming to the selection.
  // Pasting depends on the clipboard alone, and undo and redo on the view, so this has to run
  // after changes to any of the three.
  const TEditCommandStates states = EditCommandStates(editor.GetSelectionGroup());
  EnableCommand({"GroupBtn", "GroupMI", "GroupPI"}, states.Group);
  EnableCommand({"UnGroupBtn", "UngroupMI", "Ungroup1"}, states.Ungroup);
  EnableCommand({"CopyBtn", "CopyMI", "CopyPI", "CutBtn", "CutMI", "CutPI", "DelBtn", "DeleteMI", "Delete1",
                 "RotateModeMI", "RotateModePI"},
                states.CopyCutDelete);
  EnableCommand({"ZoomToObject", "ZoomToObjectItem"}, states.ZoomToSelection);
  CClipboardService* clipboard = GetClipboardService();
  EnableCommand({"PasteBtn", "PasteMI", "PastePI"}, clipboard != nullptr && clipboard->HasPrivateData());
  // The undo and redo lists belong to the view, not to the design as a whole. Moving to another
  // view can therefore change both commands although nothing was edited.
  CDrawingContainer* view = editor.GetCurrDrawingContainer();
  EnableCommand({"UndoBtn", "UndoMI", "UndoPI"}, view != nullptr && view->UndoList && view->UndoList->GetCount() > 0);
  EnableCommand({"RedoBtn", "RedoMI", "RedoPI"}, view != nullptr && view->RedoList && view->RedoList->GetCount() > 0);
}

void TMainForm::UpdateRevertCommand() {
  // Reverting needs a file to go back to and something to lose: the command stays off for a design
  // that still has the untitled name and for one without changes.
  const bool enabled = FDesignFileName != kUntitledDesignName && FWorks && FWorks->IsModified();
  EnableCommand({"RevertMI"}, enabled);
}

void TMainForm::UpdateMachineMenus() {
  // While a design loads, its machines are not all known, and going on could take the views as
  // unused and clear them below. The menus and FViewsState stay as they were until a later call.
  if (FLoadingDesign) return;
  const bool bender = FWorks && FWorks->UsesMachineType(mttBender);
  EnableCommand({"Modelbends1"}, bender);
  // The items for the views are shown when at least one of these two machine types is in use.
  const bool views = FWorks && (FWorks->UsesMachineType(mttMill) || FWorks->UsesMachineType(mttInjectionMolding));
  for (QAction* item : ViewItems)
    if (item != nullptr) item->setVisible(views);
  // A design as it was read or made keeps its views; only a part that stops using them loses
  // what they hold.
  const bool wentAway = FViewsState == TViewsState::Shown && !views;
  // Stored before the clearing and the switch of view, so that a nested call of this method would
  // find Hidden and not clear or warn a second time.
  FViewsState = views ? TViewsState::Shown : TViewsState::Hidden;
  if (wentAway) {
    // A part that needs only the top face keeps nothing on the others.
    CCollectionDrawingContainer* design = Editor().GetDesign();
    // The contents are kept when FWorks reports a machine with its flag cleared. The loop is also
    // bounded by the container count, since a design may hold fewer views than the enumeration
    // names.
    if (design != nullptr && !(FWorks && FWorks->HasMachineWithFlagCleared()))
      for (int i = vBottom; i < design->GetCount() && i <= vBack; ++i) design->GetContainer(i)->ClearAll();
    // The items for the other views are hidden by now, so a user left on one of them would have no
    // item showing where he is. The view is switched for him and the item of the top view is
    // checked.
    if (FCurrentView != vTop) {
      ShowWarning("Switching to Top view");
      SwitchToView(vTop);
      if (ViewItems[vTop] != nullptr) ViewItems[vTop]->setChecked(true);
    }
  }
  CDrawingContainer* view = Editor().GetCurrDrawingContainer();
  EnableCommand({"ExportToDXFFormat1"}, view != nullptr && view->GetGraphObjCount() > 0);
  EnableCommand({"DiridOZAItem"}, FWorks && FWorks->UsesMachineType(mttExport));
  UpdateRevertCommand();
  if (views && isVisible()) ApplyPreferences();
  UpdateRFQMenu();
}

void TMainForm::UpdateRFQMenu() {
  QMenu* rfq = FindMenu("RFQMI");
  if (rfq == nullptr) return;
  // Qt deletes the actions a menu owns when it is cleared, and their connections go with them.
  // Rebuilding the menu on each call therefore leaves no doubled items or handlers behind.
  rfq->clear();
  const auto add = [this, rfq](const QString& caption, std::int32_t tag) {
    QAction* item = rfq->addAction(caption);
    item->setData(tag);
    // The tag is captured by value, because the call that made the item has long returned when the
    // user clicks it.
    connect(item, &QAction::triggered, this, [this, tag] { RFQCommand(tag); });
  };
  add("All", kRFQAllTag);
  // The provider of processes is optional. Without it the menu holds just the "All" item.
  if (!ShellSlots().ProcessesForPricing) return;
  for (const TPricedProcess& process : ShellSlots().ProcessesForPricing()) {
    // The machine's ID becomes the item's tag, and the next line reads it without another test, so
    // a process that lacks one must not get past this point.
    ZASSERT_TEXT(process.MachineID.has_value(), "MT != NULL");
    add(QString::fromStdString(process.Name), *process.MachineID);
  }
}

void TMainForm::UpdateAllCommands() {
  ArrangeToolbars();
  UpdateMachineMenus();
  UpdateEditCommands();
}

void TMainForm::RefreshMachineOverlays() {
  if (FWorks) FWorks->RefreshMachineOverlays(static_cast<std::uint8_t>(FCurrentView));
  Editor().Invalidate();
}

void TMainForm::RefreshAfterUndoRedo() {
  if (FWorks) {
    // An undo or redo can bring back lines of a machine that was gone or take away the last line
    // of another, so the machines are brought up to date both ways. This comes first because the
    // status, the overlays and the menus below all ask FWorks.
    FWorks->UpdateUsedMachines();
    FWorks->RemoveUnusedMachines();
  }
  UpdateSelectionStatus(false);
  RefreshMachineOverlays();
  UpdateMachineMenus();
}

void TMainForm::EditorLoadDrawing() {
  C2DEditor& editor = Editor();
  CCollectionDrawingContainer* design = editor.GetDesign();
  if (design == nullptr) return;
  if (FWorks && FWorks->HasMachineWithFlagCleared()) design->LinkOppositeViews();
  design->RemoveLinkedCopies();
  // Punch lines of older designs carry parameters of another kind: each is given the punch's own.
  if (FWorks) RepairLineParams(*design, mttCNCPunch, [this] { return FWorks->CreateDefaultLineParams(mttCNCPunch); });
}

// ---------------------------------------------------------------- selection, creation, groups

void TMainForm::EditorObjectSelect(CDrawingPrim* current) {
  C2DEditor& editor = Editor();
  CGroup* selection = editor.GetSelectionGroup();
  const bool ctrl = (QGuiApplication::keyboardModifiers() & Qt::ControlModifier) != 0;
  // CTRL extends the selection to the lines connected with its first item. SelectObjects can raise
  // the select event again while CTRL is still down; FSelectingChain makes such a nested call skip
  // this block, where it would otherwise search the chain again and again.
  if (!FSelectingChain && ctrl && current != nullptr && CountSelected(selection) > 0) {
    FSelectingChain = true;
    // Lowers the flag when the block is left, also by an exception. If it stayed up, selecting
    // with CTRL would stop working.
    struct TReset {
      bool& Flag;
      ~TReset() { Flag = false; }
    } reset{FSelectingChain};
    // The search starts from the first entry of the selection, which need not be the object just
    // clicked.
    CDrawingPrim* first = selection->GetObjCount() > 0 ? static_cast<CDrawingPrim*>(selection->GetObj(0))
                                                       : selection->GetSubGroup(0);
    CConnectionExpert expert(first->GetLineMachineTool());
    expert.AnalyzeGroup(first, editor.GetCurrDrawingContainer(), false);
    TListT<CDrawingPrim> chain(false, false);
    for (int c = 0; c < expert.GetClosedLines()->GetCount(); ++c) {
      TListT<CGraphic>* lines = expert.GetClosedLines()->GetItem(c);
      // IndexOf lets each line in once, even if it turns up in several closed or open lists.
      for (int i = 0; i < lines->GetCount(); ++i)
        if (chain.IndexOf(lines->GetItem(i)) < 0) chain.Add(lines->GetItem(i));
    }
    for (int c = 0; c < expert.GetOpenedLines()->GetCount(); ++c) {
      COpenedLine* line = expert.GetOpenedLines()->GetItem(c);
      for (int i = 0; i < line->GetCount(); ++i)
        if (chain.IndexOf(line->GetItem(i)) < 0) chain.Add(line->GetItem(i));
    }
    if (chain.GetCount() > 0) editor.SelectObjects(&chain, zeNone, false);
  }
  UpdateSelectionStatus(false);
  UpdateEditCommands();
  // Calls the window's own handler with converted set. This updates the machines, the numeric
  // panel and the revert command, but leaves the status texts written just above in place. The
  // test covers the time after UnhookEditorEvents, when the slot is empty.
  editor.OnSelectionModification ? editor.OnSelectionModification(&editor, true) : void();
  StatusTextWritten();
  // The mill's edges as icons of the message panel.
  TStatusIcons icons;
  icons.fill(kNoStatusIcon);
  // Asked for again, because the chain selected above may have changed what the selection holds.
  selection = editor.GetSelectionGroup();
  if (SelectionMachineType(selection) == mttMill && selection->GetItemsCount() > 0) {
    IMillLineParams* mill = MillParamsOf(selection->GetItem(0)->GetMachineParams());
    if (mill != nullptr) {
      const TMillEdgeParams& edge = mill->NearEdge();
      // One slot for each feature of the first item's edge: near edge, side wall, far edge,
      // grooves. The wall angle is in radians and counts as upright within 0.001. A rounded near
      // edge, a wall of 80 degrees (1.396, below 1.571), a far edge that is not round and one
      // groove give 0, 3, no icon and 5.
      icons[0] = edge.NearEdgeShape == kNearEdgeRound ? 0 : edge.NearEdgeShape == kNearEdgeChamfer ? 1 : kNoStatusIcon;
      if (std::fabs(edge.SideWallAngle - M_PI / 2) > 0.001) icons[1] = edge.SideWallAngle > M_PI / 2 ? 2 : 3;
      icons[2] = edge.FarEdgeShape == kFarEdgeRound ? 4 : kNoStatusIcon;
      icons[3] = edge.Grooves.empty() ? kNoStatusIcon : 5;
    }
  }
  // Runs for every selection, so choosing a line that is not the mill's clears the icons of the
  // one before.
  SetStatusIcons(icons);
}

void TMainForm::EditorObjectCreate(CDrawingPrim* current) {
  C2DEditor& editor = Editor();
  const EditorModeEnum mode = editor.GetCurrentEditorMode();
  // A finished shape of these kinds is selected and the editor goes back to selecting. The
  // rectangle is not in the list, so its mode stays on after one is drawn.
  if (current != nullptr && (mode == edStraight || mode == edCircle || mode == edArc || mode == edText || mode == edSpline)) {
    {
      // CTRL also snaps the angle while a line is drawn, so it may still be down here. Without the
      // flag, EditorObjectSelect would take it as the wish for a chain and select the connected
      // lines along with the new one. The inner block lowers the flag before the mode changes.
      FSelectingChain = true;
      struct TReset {
        bool& Flag;
        ~TReset() { Flag = false; }
      } reset{FSelectingChain};
      editor.SelectObjects(current, zeNone, false);
    }
    // The panel's bars live in the tool bar they are docked in, so the box is asked of the panel.
    if (mode == edText && Numeric != nullptr)
      if (QWidget* text = Numeric->Edit("TextEdit")) text->setFocus();
    SetSelectMode();
  }
  const bool converting = ZOVAppearenceManager != nullptr && ZOVAppearenceManager->ConversionRunning;
  // Skipped during a conversion, as in OnSelectionModification, since the lines created then only
  // replace others.
  if (!converting && FWorks && FWorks->UpdateUsedMachines()) UpdateMachineMenus();
  RefreshMachineOverlays();
  UpdateSelectionStatus(false);
}

void TMainForm::EditorBeforeCreatePersistentGroup(bool& accept) {
  CGroup* selection = Editor().GetSelectionGroup();
  // CheckGrouping names one obstacle. Differing machines or settings can be settled by giving the
  // group the settings of its first line, if the user agrees; the other obstacles simply refuse.
  // When the grouping may go on, accept keeps the value it came with.
  switch (CheckGrouping(selection)) {
    case TGroupingVeto::None: break;
    case TGroupingVeto::SingleItem: accept = false; break;
    case TGroupingVeto::MultipleMachines:
      if (ShowConfirmation(kMultipleMachinesQuestion)) {
        ApplyFirstLineSettings(selection);
        // After the first line's settings are taken over, the machines of the other lines may have
        // no line left in the design.
        if (FWorks) FWorks->RemoveUnusedMachines();
      } else {
        accept = false;
      }
      break;
    case TGroupingVeto::SettingsDiffer:
      if (ShowConfirmation(kSettingsDifferQuestion))
        ApplyFirstLineSettings(selection);
      else
        accept = false;
      break;
    case TGroupingVeto::OtherView:
      ShowWarning(kOtherViewGroupingText);
      accept = false;
      break;
    case TGroupingVeto::Boundary:
      ShowWarning(kBoundaryGroupingText);
      accept = false;
      break;
  }
}

// ---------------------------------------------------------------- popups

void TMainForm::EditorMouseUp(TMouseButton button, int x, int y) {
  // Puts the regular texts back after a press or a drag, which may have left a hint in the message
  // panel and an angle or percentage in the cursor panel.
  UpdateSelectionStatus(false);
  C2DEditor& editor = Editor();
  const EditorModeEnum mode = editor.GetCurrentEditorMode();
  // In the other modes a right click opens no popup. In zoom mode it has a task of its own,
  // decreasing the magnification, as the hint of ZoomSelectionButton tells.
  if (button != mbRight || (mode != edSelect && mode != edPan)) return;
  CDrawingContainer* view = editor.GetCurrDrawingContainer();
  // The function tells whether the picked item is part of the selection. It climbs to the
  // outermost group, so a line deep inside a selected subgroup counts as selected too. An ident
  // that is not found, or a missing view, counts as not selected.
  const TEditorPopup popup = PopupForRightClick(editor.GetPickedIdent(), mode == edPan, [view](std::int32_t ident) {
    CGraphic* item = view != nullptr ? view->FindObjByIdent(ident) : nullptr;
    CGroup* root = item != nullptr ? CGroup::GetRootGroup(dynamic_cast<CGroup*>(item->GetGroup())) : nullptr;
    return root != nullptr && root->IsSelectionGroup();
  });
  const qreal ratio = Panel->devicePixelRatioF();
  // The mouse arrives in device pixels while Qt places widgets in logical ones: x = 300 at a ratio
  // of 1.5 becomes 200. Without the division the menu would open away from the pointer on a scaled
  // screen.
  const QPoint at = Panel->mapToGlobal(QPoint(static_cast<int>(x / ratio), static_cast<int>(y / ratio)));
  if (popup == TEditorPopup::Editor) EditorPopupMenu->popup(at);
  if (popup == TEditorPopup::Line) LinePopupMenu->popup(at);
}

void TMainForm::BuildPopupMenus() {
  // Makes the click handler for a feature number. The number is copied, since this function has
  // returned long before a click, and the features manager is tested at the click, so the menus
  // may be built before it exists.
  auto feature = [](std::uint8_t id) {
    return [id] {
      if (ZOVFeaturesManager != nullptr) RunFeature(id);
    };
  };
  EditorPopupMenu = new QMenu(this);
  EditorPopupMenu->setObjectName("EditorPopupMenu");
  AddItem(EditorPopupMenu, "PastePI", "Paste", feature(14));
  AddItem(EditorPopupMenu, "UndoPI", "Undo", feature(10));
  AddItem(EditorPopupMenu, "RedoPI", "Redo", feature(11));
  EditorPopupMenu->addSeparator();
  AddItem(EditorPopupMenu, "ZoomToFitScreenPI", "Zoom to Fit", [this] { Editor().ZoomToFitScreen(); });
  AddItem(EditorPopupMenu, "ActualSizePI", "Actual Size", [this] { ZoomActualSize(); });
  AddItem(EditorPopupMenu, "ZoomPreviousPI", "Zoom Out", [this] { Editor().ZoomOut(0.75); });
  AddItem(EditorPopupMenu, "ZoomToRectanglePI", "Zoom to Region", [this] {
    ZoomSelectionButton->setChecked(true);
    ZoomSelectionButtonClick();
  });
  EditorPopupMenu->addSeparator();
  AddItem(EditorPopupMenu, "PanPI", "Scroll", [this] { SetPanMode(); });
  AddItem(EditorPopupMenu, "EditPointsPI", "Line Edit", [this] { SetNodeEditMode(); });
  QAction* grid = AddItem(EditorPopupMenu, "SnapToGridPI", "Snap to Grid", [this] {
    // The item works through the tool bar button: it flips the button and then runs the button's
    // handler itself, because in Qt setChecked does not count as a click. UpdateSnapControls
    // follows once the new state is in force.
    SnapButton->setChecked(!SnapButton->isChecked());
    SnapButtonClick();
    UpdateSnapControls();
  });
  grid->setCheckable(true);
  QAction* objects = AddItem(EditorPopupMenu, "SnapToObjectsPI", "Snap to Lines", [this] {
    SnapObjButton->setChecked(!SnapObjButton->isChecked());
    SnapObjButtonClick();
    UpdateSnapControls();
  });
  objects->setCheckable(true);

  LinePopupMenu = new QMenu(this);
  LinePopupMenu->setObjectName("LinePopupMenu");
  AddItem(LinePopupMenu, "CutPI", "Cut", feature(12));
  AddItem(LinePopupMenu, "CopyPI", "&Copy", feature(13));
  AddItem(LinePopupMenu, "Delete1", "&Delete", feature(15));
  LinePopupMenu->addSeparator();
  AddItem(LinePopupMenu, "GroupPI", "Group", feature(19));
  AddItem(LinePopupMenu, "Ungroup1", "Ungroup", feature(20));
  AddItem(LinePopupMenu, "Intersect1", "Intersect", feature(21));
  AddItem(LinePopupMenu, "ConvertToSplinesPI", "Convert to &splines", [this] { ConvertSelectionToSplines(); });
  QAction* rotate = AddItem(LinePopupMenu, "RotateModePI", "&Rotation mode", [this] { RotateModePIClick(); });
  rotate->setCheckable(true);
  AddItem(LinePopupMenu, "MoveToFront", "Move to &Front", [this] { MoveSelectionInOrder(true); },
          "Move selected line forward one position");
  AddItem(LinePopupMenu, "MoveToBack", "Move to &Back", [this] { MoveSelectionInOrder(false); },
          "Move selected line back one position");
  AddItem(LinePopupMenu, "ZoomToObject", "&Zoom to Selection", [this] { Editor().ZoomToSelection(); });
  AddItem(LinePopupMenu, "Properties2", "Pr&operties...", feature(35));
  // Sets the mark of the rotation item just before the menu appears, so it is right even if the
  // scene was not redrawn since the frame changed.
  connect(LinePopupMenu, &QMenu::aboutToShow, this, [this] { LinePopupMenuPopup(); });
}

void TMainForm::RotateModePIClick() {
  // Qt has already flipped the mark of the clicked item by itself. Reading the state back from the
  // editor afterwards corrects that mark if need be and carries it over to the item in the main
  // menu.
  Editor().ChangeTypeRect();
  LinePopupMenuPopup();
}

void TMainForm::LinePopupMenuPopup() {
  const bool rotate = Editor().GetRotateFrame();
  for (const char* name : {"RotateModeMI", "RotateModePI"})
    if (QAction* item = FindAction(name); item != nullptr && item->isChecked() != rotate) item->setChecked(rotate);
}

// ---------------------------------------------------------------- modes and keys

void TMainForm::SetEditorMode(EditorModeEnum mode, bool nodeEditing, bool clearSelection) {
  C2DEditor& editor = Editor();
  // Keeps the mode being left, so that Space in EditorKeyDown can return to it. Both values must
  // be read before the setters below replace them.
  FSavedEditorMode = editor.GetCurrentEditorMode();
  FSavedNodeEditing = editor.GetEnableMovingNode();
  // Node editing is set ahead of the mode. The mode change calls PressModeButton through
  // OnEditorModeChanged, and that reads this flag to choose between NodeEditBtn and
  // DirectSelectButton.
  editor.SetEnableMovingNode(nodeEditing);
  editor.SetCurrentEditorMode(mode);
  if (clearSelection && CountSelected(editor.GetSelectionGroup()) > 0) {
    editor.ClearSelection();
    editor.Invalidate();
  }
  // Also covers a change of node editing alone, where the mode stays edSelect and yet another
  // button has to go down.
  PressModeButton();
}

void TMainForm::PressModeButton() {
  C2DEditor& editor = Editor();
  const int mode = editor.GetCurrentEditorMode();
  const char* name = nullptr;
  switch (mode) {
    // Two buttons share this one mode, and the node flag tells them apart.
    case edSelect: name = editor.GetEnableMovingNode() ? "NodeEditBtn" : "DirectSelectButton"; break;
    case edZoom: name = "ZoomSelectionButton"; break;
    case edPan: name = "PanButton"; break;
    case edStraight: name = "LineButton"; break;
    case edCircle: name = "CircleButton"; break;
    case edArc: name = "ArcButton"; break;
    case edText: name = "TextButton"; break;
    case edSpline: name = "SplineButton"; break;
    case edRectangle: name = "RectButton"; break;
    default: break;
  }
  // A mode without a button leaves the buttons as they are.
  if (name == nullptr) return;
  if (mode == edZoom) {
    // The zoom toggle lies outside the mode group: no mode button stays down.
    if (QAction* down = ModeButtons->checkedAction()) down->setChecked(false);
    ZoomSelectionButton->setChecked(true);
    return;
  }
  if (QAction* button = FindAction(name)) button->setChecked(true);
  // The zoom can be left without its button, by Space for instance. If the flag stayed up, the
  // next click on the zoom button would flip it to false and select instead of zooming.
  if (FZoomRectMode) {
    FZoomRectMode = false;
    ZoomSelectionButton->setChecked(false);
  }
}

void TMainForm::ModeButtonClick(QAction* button, EditorModeEnum mode, bool nodeEditing) {
  // The arrow button leads to selecting whether the click checked or unchecked it. The zoom state
  // is cleared first, so the mode starts with the zoom button up.
  if (button->objectName() == "DirectSelectButton") {
    ZoomSelectionButton->setChecked(false);
    FZoomRectMode = false;
    SetSelectMode();
    return;
  }
  // A click that releases a button ends its mode and returns to selecting.
  if (!button->isChecked()) {
    SetSelectMode();
    return;
  }
  // Drawing modes start from nothing selected; scrolling and node editing keep the selection.
  const bool draws = mode != edSelect && mode != edPan;
  SetEditorMode(mode, nodeEditing, draws);
  ZoomSelectionButton->setChecked(false);
  FZoomRectMode = false;
}

void TMainForm::ZoomSelectionButtonClick() {
  // The flag decides, not the button's mark, because the popup item checks the button before it
  // calls this. The mark is then set from the flag, and turning the zoom off returns to selecting,
  // not to the mode before it.
  FZoomRectMode = !FZoomRectMode;
  ZoomSelectionButton->setChecked(FZoomRectMode);
  if (FZoomRectMode)
    SetEditorMode(edZoom, false, false);
  else
    SetSelectMode();
}

void TMainForm::EditorKeyDown(std::uint16_t& key, TShiftState shift) {
  C2DEditor& editor = Editor();
  // While text is being typed into the drawing, Space and Tab are left to the text.
  const bool typing = editor.GetCurrentEditorMode() == edText && Panel->hasFocus();
  // Keeps the keyboard's part of the state, so a mouse button held at the same time does not spoil
  // the comparisons with 0 and ssShift below.
  const TShiftState keys = shift & kKeyboardShifts;
  if (!typing && key == vkSpace && keys == 0) {
    // Space switches between plain selecting and the mode used before. From any other mode, or
    // from node editing, it goes to plain selecting by setting the editor directly, which leaves
    // the saved pair as it is.
    if (editor.GetCurrentEditorMode() != edSelect || editor.GetEnableMovingNode()) {
      editor.SetEnableMovingNode(false);
      editor.SetCurrentEditorMode(edSelect);
    } else {
      // Copied first, because SetEditorMode overwrites both fields. The editor is put into the
      // mode beforehand, so what SetEditorMode then saves is that same mode. With edStraight
      // saved, Space enters it and saves edStraight again; the next Space selects, and the one
      // after returns to edStraight.
      const EditorModeEnum mode = FSavedEditorMode;
      const bool nodeEditing = FSavedNodeEditing;
      editor.SetEnableMovingNode(nodeEditing);
      editor.SetCurrentEditorMode(mode);
      SetEditorMode(mode, nodeEditing, false);
    }
    PressModeButton();
    return;
  }
  if (!typing && key == vkTab) {
    // Only SHIFT is looked at here, and it chooses the other of the two features; further
    // modifiers make no difference.
    if (ZOVFeaturesManager != nullptr) RunFeature((shift & ssShift) != 0 ? 37 : 38);
    return;
  }
  if (keys == 0) {
    switch (key) {
      case '1':
        if (editor.GetCurrentEditorMode() != edText) ZoomActualSize();
        return;
      case vkAdd: editor.ZoomIn(0.75); return;
      case vkSubtract:
      case vkOemMinus: editor.ZoomOut(0.75); return;
      case vkF2:
        if (ZOVFeaturesManager != nullptr) RunFeature(18);
        return;
      case vkOemPlus: editor.ZoomToFitScreen(); return;
      default: break;
    }
  }
  // The same key as in the switch above, which carries = and + on a common keyboard: alone it fits
  // the design to the screen, as the hint of ZoomToFitScreenBtn says, and with SHIFT it zooms in.
  if (keys == ssShift && key == vkOemPlus) {
    editor.ZoomIn(0.75);
    return;
  }
  if (keys == ssCtrl && (key == 'F' || key == 'I')) {
    if (ZOVFeaturesManager != nullptr) RunFeature(key == 'F' ? 23 : 21);
  }
}

void TMainForm::MetrSystemChangeBtnClick() {
  // Unit 0 changes to 1, and any other value goes back to 0. The option is written first, so
  // ApplyPreferences runs with the new unit in place, and the redraw comes after both.
  GlobalPreferences->SetCharOption("Metric Length System", CurrentLengthUnit == 0 ? 1 : 0, true);
  ApplyPreferences();
  Editor().Invalidate();
  if (FWorks) FWorks->SetAllOutdated(true);
}

void TMainForm::ArrangeToolbars() {
  const bool file = GlobalPreferences->GetBoolOption("Show File Menu Buttons");
  const bool edit = GlobalPreferences->GetBoolOption("Show Edit Menu Buttons");
  // A bar counts as shown only when it is docked in a tool bar area and visible as well.
  const bool fileShown = toolBarArea(FileMenuToolBar) != Qt::NoToolBarArea && FileMenuToolBar->isVisible();
  const bool editShown = toolBarArea(EditMenuToolBar) != Qt::NoToolBarArea && EditMenuToolBar->isVisible();
  // Leaves the bars alone when they already match the options, so calls through UpdateAllCommands
  // do not keep moving them. FArrangedOnce forces the first pass, which puts the bars in order
  // even if their visibility happens to be right.
  if (fileShown == file && editShown == edit && FArrangedOnce) return;
  FArrangedOnce = true;
  // addToolBar appends to the end of its area, so all the bars come out and go back in a fixed
  // order: advanced, edit, file. Adding a single one would place it last. removeToolBar hides a
  // bar without deleting it, which is why each needs show() again.
  for (QToolBar* bar : {AdvancedToolBar, EditMenuToolBar, FileMenuToolBar})
    if (toolBarArea(bar) != Qt::NoToolBarArea) removeToolBar(bar);
  addToolBar(Qt::TopToolBarArea, AdvancedToolBar);
  AdvancedToolBar->show();
  if (edit) {
    addToolBar(Qt::TopToolBarArea, EditMenuToolBar);
    EditMenuToolBar->show();
  } else {
    EditMenuToolBar->hide();
  }
  if (file) {
    addToolBar(Qt::TopToolBarArea, FileMenuToolBar);
    FileMenuToolBar->show();
  } else {
    FileMenuToolBar->hide();
  }
}

// ---------------------------------------------------------------- overlays

void TMainForm::CompileOppositeView(TViewEnum view) {
  C2DEditor& editor = Editor();
  CCollectionDrawingContainer* design = editor.GetDesign();
  if (design == nullptr || view >= design->GetCount()) return;
  CDrawingContainer* opposite = design->GetOppositeContainer(design->GetContainer(view));
  if (opposite == nullptr) return;
  // The view is recorded into a list that EditorRenderScene replays at each redraw. Later edits to
  // the opposite view therefore do not show until this method runs again. When one of the tests
  // above fails, the earlier list and the flag stay as they were.
  opposite->BuildDisplayList(FOppositeViewList, &editor);
  FShowOppositeView = true;
}

void TMainForm::EditorRenderScene() {
  C2DEditor& editor = Editor();
  CItemPainter* painter = editor.BeginGLWork();
  if (painter == nullptr) return;
  // Pairs BeginGLWork with EndGLWork on every way out. It is declared after the null test, so work
  // that did not begin is not ended either.
  struct TEnd {
    C2DEditor& Editor;
    ~TEnd() { Editor.EndGLWork(); }
  } end{editor};
  // The opposite view as seen from this side: mirrored about the work area's width.
  if (FShowOppositeView && FOppositeViewList != 0) {
    TPaintMatrixGuard matrix(*painter);
    const double width = editor.GetXmax() - editor.GetXmin();
    // The point is scaled first and then moved, so x becomes width - x: with a width of 500, 100
    // lands on 400. With the two calls in the other order it would land on -600, outside the work
    // area. The guard undoes the matrix before the markers are drawn.
    painter->Translate(width, 0, 0);
    painter->Scale(-1, 1, 1);
    painter->SetStipple(true, 0xF0F0);
    painter->SetColour(1, 0, 0, 1);
    painter->CallList(FOppositeViewList);
    // Switched off again, since the matrix guard covers the matrix alone and lines drawn later
    // would come out dashed.
    painter->SetStipple(false);
  }
  const double pixel = editor.DrawState().PixelSize;
  // The radius is given in pixels and multiplied by the size of a pixel in the drawing, so a disc
  // keeps its size on the screen at any zoom.
  const auto disc = [painter, pixel](double x, double y, double radiusPixels) {
    painter->Begin(TPaintPrimitive::TriangleFan);
    painter->Vertex(x, y);
    // The last step repeats the angle of the first and so closes the fan. Stopping at 23 would
    // leave a wedge of 15 degrees open.
    for (int i = 0; i <= 24; ++i) {
      const double a = 2 * M_PI * i / 24;
      painter->Vertex(x + radiusPixels * pixel * std::cos(a), y + radiusPixels * pixel * std::sin(a));
    }
    painter->End();
  };
  if (ZOVAppearenceManager != nullptr && ZOVAppearenceManager->GetErrorPointsCount() > 0) {
    // The radius shrinks as the zoom grows, between 5 and 2.8 pixels: a zoom of 10 or less gives
    // 5, 12.5 gives 4, and 20 would give 2.5 but is held at 2.8, so the points stay visible.
    double r = 5 / (0.1 * editor.GetZoom());
    r = std::clamp(r, 2.8, 5.0);
    painter->SetColour(1, 0, 0, 1);
    for (const T2DPoint& p : ZOVAppearenceManager->ErrorPoints) disc(p.x, p.y, r);
  }
  if (FSequenceMarkerShown) {
    painter->SetColour(1, 0, 0, 1);
    disc(FSequenceMarker.x, FSequenceMarker.y, 5);
  }
}

void TMainForm::ShowSequenceMarker(const T2DPoint& at) {
  // Only the point and the flag change here; EditorRenderScene draws the disc in the redraw that
  // Invalidate asks for. One marker exists at a time, so a new call moves it.
  FSequenceMarker = at;
  FSequenceMarkerShown = true;
  Editor().Invalidate();
}

void TMainForm::HideSequenceMarker() {
  FSequenceMarkerShown = false;
  Editor().Invalidate();
}

// In device pixels, and used for both the painting and the hit test, so the two agree. It has a
// meaning only while FOpenLineMarkerShown is set, because the ends are not reset when the marker
// goes away.
QPoint TMainForm::OpenLineMarkerCentre() const { return (FOpenLineEnd1 + FOpenLineEnd2) / 2; }

void TMainForm::UpdateOpenLineMarker() {
  C2DEditor& editor = Editor();
  CGroup* selection = editor.GetSelectionGroup();
  // Lowered first, so each test that fails below leaves the marker hidden. The whole is worked out
  // again at every paint, as the pixels of the ends move with the zoom and the scrolling.
  FOpenLineMarkerShown = false;
  const auto pixel = [&editor](double x, double y) { return WindowPixel(editor, x, y); };
  // The marker is meant for one selected group and nothing else; a loose object beside it or a
  // second group hides it.
  if (selection != nullptr && selection->GetObjCount() == 0 && selection->GetGroupCount() == 1) {
    CGroup* group = selection->GetSubGroup(0);
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    group->GetBounds(minX, minY, maxX, maxY);
    // The group's two free ends, when its members make one open chain.
    CConnectionExpert expert;
    if (expert.FindGroupEnds(group) == 1) {
      const T2DPoint first = expert.GetStartPoint(), second = expert.GetEndPoint();
      const T2DPoint e1 = pixel(first.x, first.y), e2 = pixel(second.x, second.y);
      // Judged from pixels, not drawing units, so the same group can show the marker at one zoom
      // and not at another.
      if (::OpenLineMarkerShown(pixel(minX, minY), pixel(maxX, maxY), e1, e2)) {
        FOpenLineEnd1 = QPoint(static_cast<int>(std::lround(e1.x)), static_cast<int>(std::lround(e1.y)));
        FOpenLineEnd2 = QPoint(static_cast<int>(std::lround(e2.x)), static_cast<int>(std::lround(e2.y)));
        FOpenLineMarkerShown = true;
      }
    }
  }
}

void TMainForm::EditorPaintOverlays() {
  C2DEditor& editor = Editor();
  // Must come before the overlay is set, because the painter below reads the marker's fields.
  UpdateOpenLineMarker();
  const qreal ratio = Panel->devicePixelRatioF();
  const auto pixel = [&editor](double x, double y) { return WindowPixel(editor, x, y); };
  std::vector<T2DPoint> taps;
  // The test for tapped holes is optional; without it the list stays empty and no symbols are
  // drawn.
  if (const auto& tapped = ShellSlots().IsTappedHole) {
    CDrawingContainer* view = editor.GetCurrDrawingContainer();
    for (int i = 0; view != nullptr && i < view->GetGraphObjCount(); ++i) {
      auto* circle = dynamic_cast<CCircle*>(view->GetGraphObj(i));
      if (circle == nullptr || !tapped(circle)) continue;
      double minX = 0, minY = 0, maxX = 0, maxY = 0;
      circle->GetBounds(minX, minY, maxX, maxY);
      // The symbol is anchored at the corner of the bounds with the largest x and y: for a circle
      // of radius 3 about (10, 20) that is (13, 23).
      taps.push_back(pixel(maxX, maxY));
    }
  }
  // The painter can run after this method has returned, so the tap points and the ratio are copied
  // into it. The marker's state and the mouse are read through the window instead, which lets the
  // hint follow the pointer.
  Panel->SetOverlay([this, taps, ratio](QPainter& painter) {
    if (FOpenLineMarkerShown) {
      const QPointF centre = QPointF(OpenLineMarkerCentre()) / ratio;
      painter.setPen(QPen(Qt::red, 2));
      painter.setBrush(Qt::white);
      painter.drawEllipse(centre, 7, 7);
      painter.drawText(QRectF(centre.x() - 7, centre.y() - 7, 14, 14), Qt::AlignCenter, "!");
      if (FOpenLineMarkerHot) {
        const QPointF at = QPointF(FLastMouse) / ratio + QPointF(15, 10);
        // The rectangle is measured from the start of the text's baseline, so moving it by the
        // point given to drawText puts it right behind the words. The adjustment adds a margin of
        // 2 at the sides and 1 above and below.
        const QRectF box = painter.fontMetrics().boundingRect(kOpenLineText).translated(at.toPoint()).adjusted(-2, -1, 2, 1);
        painter.fillRect(box, Qt::yellow);
        painter.setPen(Qt::black);
        painter.drawText(at, kOpenLineText);
      }
    }
    painter.setPen(QPen(Qt::darkGreen, 1));
    for (const T2DPoint& p : taps) {
      const QPointF at(p.x / ratio + 2, p.y / ratio);
      painter.drawEllipse(at, 4, 4);
      painter.drawLine(at + QPointF(-4, 0), at + QPointF(4, 0));
    }
  });
}

void TMainForm::EditorMouseMoveOverlay(int x, int y) {
  const QPoint centre = OpenLineMarkerCentre();
  // Tests a square of 8 device pixels to each side of the centre: with the centre at x = 100, 92
  // to 108 count as hit.
  const bool hot = FOpenLineMarkerShown && std::abs(x - centre.x()) <= 8 && std::abs(y - centre.y()) <= 8;
  if (hot) {
    // While the pointer is on the marker each move asks for a redraw, because the hint is painted
    // at the pointer. Leaving it asks for one more, to remove the hint; other moves ask for none.
    FOpenLineMarkerHot = true;
    Editor().Invalidate();
  } else if (FOpenLineMarkerHot) {
    FOpenLineMarkerHot = false;
    Editor().Invalidate();
  }
}

// ---------------------------------------------------------------- line commands

bool TMainForm::RunUnlockedCommand(const std::function<void()>& command) {
  return Editor().RunUnlocked(command);
}

bool TMainForm::CheckDrawnAndSelected(bool groupsCount) {
  C2DEditor& editor = Editor();
  CDrawingContainer* view = editor.GetCurrDrawingContainer();
  // An empty view is reported before a missing selection, so the user hears of the first thing to
  // do. The warning is shown here, and callers just stop when the result is false.
  if (view == nullptr || view->GetGraphObjCount() == 0) {
    ShowWarning(kDrawDesignText);
    return false;
  }
  CGroup* selection = editor.GetSelectionGroup();
  // With groupsCount the top-level entries are counted, objects and subgroups alike; without it
  // GetItemsCount decides.
  const bool selected = groupsCount ? CountSelected(selection) > 0 : selection != nullptr && selection->GetItemsCount() > 0;
  if (!selected) {
    ShowWarning(kSelectAtLeastOneText);
    return false;
  }
  return true;
}

void TMainForm::MoveSelectionInOrder(bool toFront) {
  RunUnlockedCommand([this, toFront] {
    C2DEditor& editor = Editor();
    if (!CheckDrawnAndSelected(false)) return;
    // Cannot be null at this point, since the check above fails without a view.
    CDrawingContainer* view = editor.GetCurrDrawingContainer();
    if (!editor.GetReadOnlySilent()) {
      if (toFront)
        view->BringToFront(editor.GetSelectionGroup());
      else
        view->SendToBack(editor.GetSelectionGroup());
    }
    editor.Invalidate();
  });
}

void TMainForm::MoveSelectionToGrid() {
  RunUnlockedCommand([this] {
    if (!CheckDrawnAndSelected(true)) return;
    Editor().SnapObjectsToGrid();
  });
}

void TMainForm::RotateSelectionNumerically() {
  RunUnlockedCommand([this] {
    C2DEditor& editor = Editor();
    CDrawingContainer* view = editor.GetCurrDrawingContainer();
    // Makes the same two tests as CheckDrawnAndSelected, but the second one asks for one line
    // here, not for at least one.
    if (view == nullptr || view->GetGraphObjCount() == 0) {
      ShowWarning(kDrawDesignText);
      return;
    }
    if (CountSelected(editor.GetSelectionGroup()) == 0) {
      ShowWarning(kSelectOneText);
      return;
    }
    TLineRotateForm dialog(QApplication::activeWindow() != nullptr ? QApplication::activeWindow() : this);
    // The box opens with the angle used last, and Execute puts the typed one into the same
    // variable.
    double angle = GlobalPreferences->GetRealOption(kLineRotateAngleOption);
    if (!dialog.Execute(angle)) return;
    if (angle < -kMaxTypedRotation || angle > kMaxTypedRotation) return;
    RotateSelectionGroup(editor.GetSelectionGroup(), angle);
    // Remembered only after the rotation, so a cancelled box or an angle out of range leaves the
    // earlier value for the next time.
    GlobalPreferences->SetRealOption(kLineRotateAngleOption, angle, true);
    editor.SelectionModifiedLater();
    editor.Invalidate();
  });
}

void TMainForm::ConvertSelectionToSplines() {
  C2DEditor& editor = Editor();
  // A locked drawing is left alone without a message, before the selection is even looked at.
  if (editor.GetReadOnlySilent()) return;
  if (CountSelected(editor.GetSelectionGroup()) == 0) {
    ShowWarning(kSelectAtLeastOneText);
    return;
  }
  // When there is no conversion service the lines stay as they are, and the refresh below merely
  // repeats what is shown.
  if (ISplineConversion* conversion = GetSplineConversion()) conversion->ConvertToSplines(editor.GetSelectionGroup());
  RefreshMachineOverlays();
  UpdateSelectionStatus(false);
}

// ---------------------------------------------------------------- hints

namespace {

// Pairs a control's name with its tip. Names such as "UndoBtn" are also the ones EnableCommand
// uses, so renaming a control means changing it in both places.
struct THintRow {
  const char* Control;
  const char* Hint;
};

const THintRow kFileHints[] = {
    {"NewBtn", "New (Ctrl + N)\nCreate new design."},
    {"OpenBtn", "Open (Ctrl + O)\nOpen existing design."},
    {"SaveBtn", "Save (Ctrl + S)\nSave current design."},
    {"PrintBtn", "Print (Ctrl + P)\nPrint current design."},
};
const THintRow kEditHints[] = {
    {"CutBtn", "Cut (Ctrl + X)\nPlace selected line(s) on clipboard and clear the line(s) from screen."},
    {"CopyBtn", "Copy (Ctrl + C)\nCopy selected lines(s) to the clipboard."},
    {"PasteBtn", "Paste (Ctrl + V)\nPaste the clipboard contents into the design."},
    {"DelBtn", "Delete (Del)\nRemoves part of your drawing. Click the Selection (arrow) button, then click the line "
               "to remove, then click this button."},
    {"UndoBtn", "Undo (Ctrl + Z)\nUndo the last action."},
    {"RedoBtn", "Redo (Ctrl + Shift + Z)\nRedo the last undo."},
};
const THintRow kAdvancedHints[] = {
    {"PreferencesBtn", "Preferences (F2)\nSet preference options."},
    {"ZoomToFitScreenBtn", "Zoom to fit screen (=)\nSet magnification to show the full design."},
    {"ZoomActualSizeBtn", "Zoom actual size (1)\nShow design approximately in real-life size."},
    {"ZoomSelectionButton",
     "Zoom\nTo magnify a specific area, in workspace drag a rectangle around the area.\nTo set center of "
     "magnification and increase magnification, click at desired new center of drawing.\nTo set center of "
     "magnification and decrease magnification, right click at desired new center of drawing."},
    {"ObjectPropertiesBtn", "Line properties\nShows information about a line. Select a line, then click this button."},
    {"MachineLineBtn", "Line machine (F5)\nSpecifies machine used to manufacture a line and related settings. Also "
                       "used to set 3D shape of part. Select a line, then click this button."},
    {"GroupBtn", "Group (Ctrl + G)\nCombine selected lines into one group to allow selection in one click. Hold the "
                 "SHIFT key while selecting multiple lines, then click this button. To select a series of connected "
                 "lines in one step - hold CTRL while clicking on one of the lines."},
    {"UnGroupBtn", "Ungroup (Ctrl + U)\nSeparates a group into its component lines."},
    {"IntersectBtn",
     "Intersect (Ctrl + I)\nDivide selected lines into parts at the points where they cross.\nThis essential tool "
     "is used to build numerous shapes. For example, to create a \"D\" shape: draw a vertical line through a circle; "
     "apply the intersect command; and delete the line segments external to the \"D\" shape. To draw a popsicle "
     "stick, begin with two small circles and a connecting rectangle. To draw a thick \"+\" shape begin with "
     "overlapping vertical and horizontal rectangles."},
    {"PreviewNew3DBtn", "3D Preview (Ctrl + R)\nShow 3D view of the current design."},
    {"AnalyzeAndPriceBtn", "Price (F9)\nCheck design validity and compute cost."},
    {"MetrSystemChangeBtn", "Toggle inch/metric mode\nShow all dimensions in inches or in millimeters."},
};
// These rows go with ModeToolBar. Several names here are also the ones PressModeButton looks up
// for the current mode.
const THintRow kLeftHints[] = {
    {"DirectSelectButton", "Select\nChooses a line to which you want to issue a command or make a change. Click on "
                           "the line. To select multiple lines hold down the SHIFT key. To select connected lines "
                           "hold down CTRL."},
    {"LineButton", "Line\nDraws a straight line or several connected lines. In workarea, click to specify start "
                   "point of the straight line. Click again at end point. Hold the CTRL key while drawing for a "
                   "precise 0, 15, 30, or 45 deg angle."},
    {"ArcButton", "Arc\nDraws a portion of a circle. In workarea, click to specify center of the circle. Click again "
                  "to specify start point of the arc and again at end point. Arcs are drawn counter-clockwise."},
    {"SplineButton", "Spline\nDraws a special style of curve. In workarea, click to specify start point of the "
                     "curve. Click again at end point. Click Line Edit button. Drag the control points to define "
                     "the desired curve."},
    {"CircleButton", "Circle\nDraws a circle. In workarea, click to specify center of the circle. Click again to "
                     "specify circle radius."},
    {"RectButton", "Rectangle\nDraws a rectangle. In workarea, click to specify first corner of the rectangle. Click "
                   "again at opposite corner."},
    {"TextButton", "Text\nAdds text to design for making comments or machining letters (to machine letters specify "
                   "a machine). In workarea, click to specify starting point. Type the text and press Enter."},
    {"PanButton", "Scroll\nSlides the workarea. In workarea, click and drag."},
    {"NodeEditBtn", "Line Edit\nAlters a line by moving one of its key points. In workarea click on the line. Drag "
                    "key point to the desired location."},
    {"SnapButton", "Snap to Grid\nPlaces new or moved lines to evenly spaced grid points."},
    {"SnapObjButton", "Snap to Lines\nPlaces new or moved lines to meet key points on existing lines."},
    {"HelpBtn", "Mechanical drawing is easy if you know a few key methods.\nClick this button for help on these "
                "techniques."},
};

constexpr const char* kNumericHelpHint = "Shows how to use numeric values.";
// Starts with a space because it is appended directly to the sentence that ends a tip.
constexpr const char* kToChange = " To change, enter a value and press the Enter key.";

// Unlike THintRow, each row names its own bar, so rows of different bars share one list. The hint
// is a string object and not a plain pointer, because most of these texts are joined when the list
// is built.
struct TNumericHintRow {
  TNumericBar Bar;
  const char* Control;
  AnsiString Hint;
};

std::vector<TNumericHintRow> NumericHints() {
  // Adds the sentence on how to change the value. The tips of the help buttons and of the font
  // list do not go through it, as nothing is typed there.
  const auto typed = [](const char* head) { return AnsiString(head) + kToChange; };
  return {
      {TNumericBar::Straight, "StartStraightEditX", typed("Start point coordinates\nLocation of beginning of the line.")},
      {TNumericBar::Straight, "StartStraightEditY", typed("Start point coordinates\nLocation of beginning of the line.")},
      {TNumericBar::Straight, "EndStraightEditX", typed("End point coordinates\nLocation of the end of the line.")},
      {TNumericBar::Straight, "EndStraightEditY", typed("End point coordinates\nLocation of the end of the line.")},
      {TNumericBar::Straight, "LenStraightEdit", typed("Length\nDistance from the beginning of the line to the end.")},
      {TNumericBar::Straight, "AngleStraightEdit",
       typed("Line angle\nAngle of the end point with respect to the start point.")},
      {TNumericBar::Straight, "StraightHelpBtn", kNumericHelpHint},
      {TNumericBar::Circle, "CenterCircleEditX",
       typed("Center point coordinates\nLocation of the center of the circle.")},
      {TNumericBar::Circle, "CenterCircleEditY",
       typed("Center point coordinates\nLocation of the center of the circle.")},
      {TNumericBar::Circle, "RadiusCircleEdit", typed("Diameter\nDistance fully across the circle.")},
      {TNumericBar::Circle, "RadiusCircleEdit", typed("Radius\nDistance from the center to the edge of the circle.")},
      {TNumericBar::Circle, "CircleHelpBtn", kNumericHelpHint},
      {TNumericBar::Arc, "CenterArcEditX", typed("Center point coordinates\nLocation of the center of the arc.")},
      {TNumericBar::Arc, "CenterArcEditY", typed("Center point coordinates\nLocation of the center of the arc.")},
      {TNumericBar::Arc, "RadiusArcEdit", typed("Radius\nDistance from the center of the arc to the edge.")},
      {TNumericBar::Arc, "StartAngleArcEdit",
       typed("Start angle\nAngle of the line from the center to the most clockwise point of the arc.")},
      {TNumericBar::Arc, "DeltaAngleArcEdit",
       typed("Inside angle\nAngle between lines from the arc center to the end and start points.")},
      {TNumericBar::Arc, "ArcHelpBtn", kNumericHelpHint},
      {TNumericBar::Text, "StartTextEditX", typed("Start point\n Location of the beginning of the text.")},
      {TNumericBar::Text, "StartTextEditY", typed("Start point\n Location of the beginning of the text.")},
      {TNumericBar::Text, "HeightTextEdit", typed("Font size\nHeight of the text.")},
      {TNumericBar::Text, "TextEdit", typed("Text\nBody of message.")},
      {TNumericBar::Text, "FontComboBox", "Font\nName of font used to draw text. To change, select a new value."},
      {TNumericBar::Text, "TextHelpBtn", kNumericHelpHint},
      {TNumericBar::Spline, "SplineP1EditX",
       typed("Start point coordinates\nLocation of the beginning of the spline.")},
      {TNumericBar::Spline, "SplineP1EditY",
       typed("Start point coordinates\nLocation of the beginning of the spline.")},
      {TNumericBar::Spline, "SplineP2EditX",
       typed("First control point coordinates\nLocation of the first control point which defines the shape of the "
             "spline.")},
      {TNumericBar::Spline, "SplineP2EditY",
       typed("First control point coordinates\nLocation of the first control point which defines the shape of the "
             "spline.")},
      {TNumericBar::Spline, "SplineP3EditX",
       typed("Second control point coordinates\nLocation of the second control point of the spline.")},
      {TNumericBar::Spline, "SplineP3EditY",
       typed("Second control point coordinates\nLocation of the second control point of the spline.")},
      {TNumericBar::Spline, "SplineP4EditX", typed("End point coordinates\nLocation of the end of the spline.")},
      {TNumericBar::Spline, "SplineP4EditY", typed("End point coordinates\nLocation of the end of the spline.")},
      {TNumericBar::Spline, "SplineHelpBtn", kNumericHelpHint},
      {TNumericBar::Group, "GroupPosEdit",
       typed("Position (left bottom)\nLocation of the lower left corner of bounding rectangle enclosing the line.")},
      {TNumericBar::Group, "GroupLengthEdit",
       typed("Horizontal size\nHorizontal size of imaginary rectangle enclosing the line.")},
      {TNumericBar::Group, "GroupWidthEdit",
       typed("Vertical size\nVertical size of imaginary rectangle enclosing the line.")},
      {TNumericBar::Group, "GroupHelpBtn", kNumericHelpHint},
      {TNumericBar::Abstract, "AbstractHelpBtn", kNumericHelpHint},
  };
}

}  // namespace

void TMainForm::SetMainWindowToolTips() {
  if (TooltipsManager == nullptr) return;
  // The parent holds for the AddControlTip calls that follow it, so it must be set before the
  // rows. The count is passed along because the array arrives here as a bare pointer that no
  // longer knows its length.
  const auto add = [](QWidget* parent, const THintRow* rows, std::size_t count) {
    TooltipsManager->SetCurrentParent(parent);
    for (std::size_t i = 0; i < count; ++i) TooltipsManager->AddControlTip(rows[i].Control, rows[i].Hint);
  };
  add(FileMenuToolBar, kFileHints, std::size(kFileHints));
  add(EditMenuToolBar, kEditHints, std::size(kEditHints));
  add(AdvancedToolBar, kAdvancedHints, std::size(kAdvancedHints));
  add(ModeToolBar, kLeftHints, std::size(kLeftHints));
  if (Numeric != nullptr) {
    for (const TNumericHintRow& row : NumericHints()) {
      // Set for each row, since the rows run through the different bars of the numeric panel.
      TooltipsManager->SetCurrentParent(Numeric->Bar(row.Bar));
      TooltipsManager->AddControlTip(row.Control, row.Hint);
    }
    // The loop leaves the bar of its last row as the parent, so the panel itself has to be set
    // before its own tip is added.
    TooltipsManager->SetCurrentParent(Numeric);
    TooltipsManager->AddControlTip("CAbstractSB", "Attribute bar\nTo view or change numeric dimensions, click the "
                                                  "Selection button and then click on a line.");
  }
  // Comes last, when the tips of all the bars have been handed over.
  TooltipsManager->ApplyTips();
}
