// The editing commands over the bound view: the editor mode and its cursor, undo and redo,
// the clipboard, deleting, persistent groups, clearing, the add-object operations, and the
// design lock with its confirmation.
#include <algorithm>
#include <chrono>
#include <cmath>

#include "drawing/circular.h"
#include "drawing/clipboard.h"
#include "drawing/collection.h"
#include "drawing/component_stream.h"
#include "drawing/drawing_container.h"
#include "drawing/group.h"
#include "drawing/spline.h"
#include "drawing/straight.h"
#include "drawing/text_objects.h"
#include "editor/editor_control.h"
#include "editor/numeric_panel.h"
#include "foundation/cursor_stack.h"

namespace {

// Carries out editing commands on the view bound in FCurrDrawingContainer; commands that need a
// view return early when none is bound. Cut, paste and delete pass through RunUnlocked, which asks
// before touching a locked design and locks it again afterwards. They work on FSelectionGroup,
// which belongs to the bound view and changes with it. Undo and redo use the view's lists, except
// while a text is typed, when a separate string buffer serves instead. Results reach the program
// through the editor's callbacks, and the picture follows through Invalidate.
constexpr const char* kLockedChangeText =
    "This drawing is currently locked. Please confirm that you want to make this change.";
constexpr const char* kLockedChangeCaption = "Confirmation";

// Node editing changes the cursor only in select mode. A mode outside the listed cases falls
// through to the default cursor.
int ModeCursor(EditorModeEnum mode, bool nodeEditing) {
  switch (mode) {
    case edSelect: return nodeEditing ? crNodeEdit : crEditorDefault;
    case edZoom: return crMagnify;
    case edPan: return crPan;
    case edStraight: return crDrawStraight;
    case edCircle: return crDrawCircle;
    case edArc: return crDrawArc;
    case edText: return crTextBeam;
    case edSpline: return crDrawSpline;
    case edRectangle: return crDrawRect;
  }
  return crEditorDefault;
}

}  // namespace

unsigned C2DEditor::TickCount() const {
  using namespace std::chrono;
  // The steady clock does not jump when the system time is set. With a 32-bit unsigned the count
  // wraps after about 49.7 days, so compare two ticks by unsigned subtraction, which stays right
  // across one wrap.
  return static_cast<unsigned>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void C2DEditor::SetScreenCursor(int cursor) { GetScreenCursorService().SetCursor(static_cast<TCursor>(cursor)); }

void C2DEditor::RestoreModeCursor() { FSurface.SetCursor(ModeCursor(FCurrentEditorMode, GetEnableMovingNode())); }

// ---------------------------------------------------------------- mode

void C2DEditor::SetCurrentEditorMode(EditorModeEnum mode) {
  // Node editing can be switched while select mode stays on, so the setting seen at the last mode
  // change is compared too. Without it the early return would leave the wrong cursor. Setting any
  // other mode again runs the whole change.
  if (mode == edSelect && FCurrentEditorMode == edSelect && GetEnableMovingNode() == FNodeEditingAtModeSet) return;
  FNodeEditingAtModeSet = GetEnableMovingNode();
  // This test comes before FCurrentEditorMode is overwritten, so an object half drawn in the old
  // mode is dropped before the new mode starts.
  if (IsInDrawMode()) {
    FScrollTimer->SetEnabled(false);
    FSurface.ReleaseMouseCapture();
    // Only the cursor a drawing pushed goes: the stack may hold others' cursors.
    if (FDrawCursorPushed && CursorsManager().Depth() > 0) PopCursor();
    // Cleared even when the stack was empty, so that a later mode change or the destructor does
    // not pop a cursor that is not ours.
    FDrawCursorPushed = false;
    CancelDrawObject();
  }
  // A value beyond edRectangle leaves mode and cursor as they are, while the callback and the
  // repaint below still follow.
  if (mode <= edRectangle) {
    FSurface.SetCursor(ModeCursor(mode, GetEnableMovingNode()));
    FCurrentEditorMode = mode;
  }
  if (OnEditorModeChanged) OnEditorModeChanged(this);
  Invalidate();
}

bool C2DEditor::SnapIsRequired() const {
  // In select mode snapping depends on a drag having started, whatever FSnapEnabled says; the
  // switch counts only in the drawing modes.
  if (FCurrentEditorMode == edSelect) return FDragStarted;
  return FSnapEnabled && IsInDrawMode();
}

// ---------------------------------------------------------------- the lock

bool C2DEditor::ShowReadOnlyWarningMessageWithChageStateCapability() {
  // True means the change may go ahead. After a confirmation the design stays unlocked, so a
  // caller that wants the lock back must set it again, as RunUnlocked does.
  if (!GetReadOnly()) return true;
  if (!FSurface.ConfirmOkCancel(kLockedChangeCaption, kLockedChangeText)) return false;
  SetReadOnly(false);
  return true;
}

// Returns whether the change was run; false means the user declined. Calls may nest: the inner one
// finds the design already unlocked, so it neither asks again nor locks, and the outermost call
// restores the lock when everything is done.
bool C2DEditor::RunUnlocked(const std::function<void()>& change) {
  if (!GetReadOnly()) {
    change();
    return true;
  }
  if (!ShowReadOnlyWarningMessageWithChageStateCapability()) return false;
  // A confirmed change leaves the design locked, also when the change fails.
  struct TRelock {
    C2DEditor& editor;
    ~TRelock() { editor.SetReadOnly(true); }
  } relock{*this};
  change();
  return true;
}

// ---------------------------------------------------------------- undo and redo

void C2DEditor::MakeUndo() {
  // A move, resize or rotate in progress is still working on the selected items, so undo waits
  // until the drag has ended.
  if (FCurrentEditorMode == edSelect && (FCurrMouseMoveCommand == mmobjMove || FCurrMouseMoveCommand == mmobjResize ||
                                         FCurrMouseMoveCommand == mmobjRotate))
    return;
  if (FCurrDrawingContainer == nullptr) return;
  CDrawingContainer& view = *FCurrDrawingContainer;
  // Read before Undo runs, because the step taken may be the last in the list and the count
  // afterwards would then say nothing was undone.
  const bool hadUndo = view.UndoList->GetCount() > 0;
  if (FCurrentEditorMode != edText) {
    view.Undo();
    // If the undo leaves nothing selected, the saved selection is put back, so the user keeps
    // working on the same items.
    if (SelectionIsEmpty() && FSavedSelection) view.RestoreSelectObjects(FSavedSelection.get());
    if (hadUndo && OnUndoRedoProc) OnUndoRedoProc(this, true);
    Invalidate();
  } else {
    // Typing a text: the undo takes the typed string, the redo gives it back.
    if (FNewText != nullptr && !FNewText->GetText().empty()) {
      // Only a non-empty text is stored. After typing AB, the first undo keeps AB and empties the
      // text; a second undo skips this block, so redo can still bring AB back.
      FTextRedoBuffer = FNewText->GetText();
      FNewText->SetText("");
      TypedTextChanged();
    }
    if (OnUndoRedoProc) OnUndoRedoProc(this, true);
    Invalidate();
  }
  if (OnSelectionModification) OnSelectionModification(this, true);
}

void C2DEditor::MakeRedo() {
  if (FCurrentEditorMode == edSelect && (FCurrMouseMoveCommand == mmobjMove || FCurrMouseMoveCommand == mmobjResize ||
                                         FCurrMouseMoveCommand == mmobjRotate))
    return;
  if (FCurrDrawingContainer == nullptr) return;
  CDrawingContainer& view = *FCurrDrawingContainer;
  // Taken before Redo for the same reason as in MakeUndo: the call itself may empty the list.
  const bool hadRedo = view.RedoList->GetCount() > 0;
  if (OnUndoRedoProc) OnUndoRedoProc(this, false);
  if (FCurrentEditorMode != edText) {
    view.Redo();
    if (hadRedo && OnUndoRedoProc) OnUndoRedoProc(this, false);
    Invalidate();
  } else {
    if (FNewText != nullptr && !FTextRedoBuffer.empty()) {
      FNewText->SetText(FTextRedoBuffer);
      TypedTextChanged();
    }
    if (OnUndoRedoProc) OnUndoRedoProc(this, false);
    Invalidate();
  }
  if (OnSelectionModification) OnSelectionModification(this, true);
}

void C2DEditor::SetNeedMakeNewTran(bool value) {
  if (FCurrDrawingContainer != nullptr) FCurrDrawingContainer->NeedMakeNewTran = value;
}

// Call after each change of the typed string. It flags the text as changed, recomputes its centre
// and only then refreshes the numeric panel, so the panel shows the new values.
void C2DEditor::TypedTextChanged() {
  if (FNewText == nullptr) return;
  if (auto* outline = dynamic_cast<COutLineTTFText*>(FNewText)) outline->ContentChanged = true;
  FNewText->MarkChanged();
  FNewText->UpdateCentre();
  if (NumericPanel != nullptr) NumericPanel->ShowPrimitive(FNewText);
}

// ---------------------------------------------------------------- clipboard

bool C2DEditor::CopySelToClipboard() {
  if (FCurrDrawingContainer == nullptr || FSelectionGroup == nullptr) return false;
  // The program can veto the copy here; without a handler it is allowed. The copy event further
  // down is sent only when the copy succeeded.
  if (OnPermitCopyToClipboard && !OnPermitCopyToClipboard(this)) return false;
  const bool copied = FCurrDrawingContainer->CopyToClipboard(FSelectionGroup, false);
  if (copied && OnCopyToClipboardEvent) OnCopyToClipboardEvent(this);
  return copied;
}

void C2DEditor::CutSelToClipboard() {
  // Items that did not reach the clipboard stay in the drawing.
  if (!CopySelToClipboard()) return;
  if (OnPermitCopyToClipboard && !OnPermitCopyToClipboard(this)) return;
  // The lock question is asked here, before the undo bracket opens, and DeleteActiveGroup inside
  // then finds the design unlocked. If the user declines, the items remain both on the clipboard
  // and in the drawing.
  RunUnlocked([this] { DeleteSelectionAsOneStep(); });
}

void C2DEditor::PasteFromClipboard() {
  if (FCurrDrawingContainer == nullptr) return;
  RunUnlocked([this] {
    CDrawingContainer& view = *FCurrDrawingContainer;
    CGroupsList groups(false, true);
    TListT<CGraphic> primitives(false, true);
    // When nothing could be pasted the old selection is kept and no callback is sent.
    if (!view.PasteFromClipboard(&groups, &primitives)) return;
    FChangeTypeRectTimer->SetEnabled(false);
    FSelectionGroup->Clear();
    for (CGraphic* item : primitives) FSelectionGroup->InsertObj(item, -1);
    for (CGroup* group : groups)
      if (view.GroupObjList->IndexOf(group) >= 0) FSelectionGroup->InsertGroup(group, -1);
    const bool selected = !SelectionIsEmpty();
    if (selected) {
      // The selection's centre is taken from the paste, and set only when there is a selection to
      // carry it.
      FSelectionGroup->SetCentreX(view.PasteCentre.x);
      FSelectionGroup->SetCentreY(view.PasteCentre.y);
    }
    if (OnPasteFromClipboardEvent) OnPasteFromClipboardEvent(this);
    if (OnObjectCreate) OnObjectCreate(this, nullptr);
    if (OnSelectionModification) OnSelectionModification(this, true);
    Invalidate();
    if (!selected) return;  // plain text: the texts are not selected
    double wx0 = 0, wy0 = 0, wx1 = 0, wy1 = 0, sx0 = 0, sy0 = 0, sx1 = 0, sy1 = 0;
    GetVisibleRect(wx0, wy0, wx1, wy1);
    FSelectionGroup->GetBounds(sx0, sy0, sx1, sy1);
    // Two rectangles overlap when they do so in both x and y; the 0.0001 margin makes touching
    // edges count. With a window from 0 to 100 in x, items from 100 to 150 pass the x test. Items
    // from 200 to 250 fail it, and the region shown then spans 0 to 250.
    const bool overlaps = wx0 < sx1 + 0.0001 && wx1 > sx0 - 0.0001 && wy0 < sy1 + 0.0001 && wy1 > sy0 - 0.0001;
    // Items pasted out of sight: the view takes in both the old window and the items.
    if (!overlaps)
      ShowZoomRegion(std::min(wx0, sx0), std::min(wy0, sy0), std::max(wx1, sx1), std::max(wy1, sy1));
  });
}

// ---------------------------------------------------------------- deleting and groups

void C2DEditor::DeleteSelectionAsOneStep() {
  if (FCurrDrawingContainer == nullptr) return;
  CDrawingContainer& view = *FCurrDrawingContainer;
  // Without undo there is no bracket to open (an open one would hold back the view's notices).
  const bool bracket = view.RecordingOn();
  if (bracket) view.UndoBeginModify(FSelectionGroup, nullptr);
  // The flag stays off while the items are deleted. The guard below turns it on again before the
  // bracket closes, also when the deletion throws.
  SetNeedMakeNewTran(false);
  struct TClose {
    C2DEditor& editor;
    CDrawingContainer& view;
    bool bracket;
    ~TClose() {
      editor.SetNeedMakeNewTran(true);
      if (!bracket) return;
      // This destructor may run while another exception is unwinding, and one escaping from it
      // would end the program.
      try {
        view.UndoEndModify(false, true);
      } catch (const std::exception&) {
        // The deletion's own failure is the one that goes on; the bracket is closed either way.
      }
    }
  } close{*this, view, bracket};
  DeleteActiveGroup();
  Invalidate();
}

void C2DEditor::DeleteActiveGroup() {
  if (SelectionIsEmpty()) return;
  RunUnlocked([this] {
    // Sent before the contents go, so a handler can still look at the items; AfterDelete follows
    // once they are gone.
    if (OnObjectDeleting) OnObjectDeleting(this, FSelectionGroup);
    FSelectionGroup->DeleteContents(false);
    if (AfterDelete) AfterDelete(this);
    if (OnSelectionModification) OnSelectionModification(this, true);
  });
}

CGroup* C2DEditor::CreatePersistentGroup() {
  if (FCurrDrawingContainer == nullptr) return nullptr;
  bool accept = true;
  // The handler gets accept by reference and can refuse by setting it to false; the caller then
  // receives null, as it does without a view.
  if (OnBeforeCreatePersistentGroup) OnBeforeCreatePersistentGroup(this, accept);
  if (!accept) return nullptr;
  CGroup* group = FCurrDrawingContainer->GroupSelection();
  Invalidate();
  return group;
}

void C2DEditor::UnGroupPersistentGroup(bool value) {
  if (FCurrDrawingContainer == nullptr) return;
  // Repaints are held back while the groups are taken apart. The guard calls EndUpdate on every
  // way out, and when the outermost update ends it repaints and reports the view change.
  BeginUpdate();
  struct TEnd {
    C2DEditor& editor;
    ~TEnd() { editor.EndUpdate(); }
  } end{*this};
  FCurrDrawingContainer->UnGroupPersistentGroup(value);
  if (OnSelectionModification) OnSelectionModification(this, true);
  Invalidate();
}

// ---------------------------------------------------------------- clearing

void C2DEditor::ClearDrawing() {
  if (FCurrDrawingContainer == nullptr) return;
  FChangeTypeRectTimer->SetEnabled(false);
  // The selection is emptied first, so it does not go on referring to items that ClearAll removes.
  FCurrDrawingContainer->ClearSelection();
  FCurrDrawingContainer->ClearAll();
  if (OnDrawingChange) OnDrawingChange(this);
  Invalidate();
}

void C2DEditor::ClearAllDrawingInCollection() {
  if (FCurrDrawingContainer == nullptr) return;
  FChangeTypeRectTimer->SetEnabled(false);
  FCurrDrawingContainer->ClearSelection();
  // What is being drawn came from the view's factory, so it is dropped before the design is
  // emptied.
  if (IsInDrawMode()) CancelDrawObject();
  // A view without a parent design is cleared by itself. The bound view is not used after this
  // point, since ViewDestroyed sets it to null if it is destroyed.
  if (CCollectionDrawingContainer* design = GetDesign()) design->Clear();
  else FCurrDrawingContainer->ClearAll();
  if (OnDrawingChange) OnDrawingChange(this);
  // Raises the drawing stamp and sends OnLoadDrawing, so the emptied design is treated like a
  // newly loaded one.
  DrawingLoad();
  Invalidate();
}

// ---------------------------------------------------------------- adding objects

namespace {

// The item is already in the view when the callback gets it. Being a template, it returns the
// pointer with its own type, so the Add functions can return the result directly.
template <class Item>
Item* Announce(C2DEditor& editor, Item* item) {
  if (editor.OnObjectCreate) editor.OnObjectCreate(&editor, item);
  editor.Invalidate();
  return item;
}

}  // namespace

CStraight* C2DEditor::AddLine(double x1, double y1, double x2, double y2) {
  if (FCurrDrawingContainer == nullptr) return nullptr;
  return Announce(*this, FCurrDrawingContainer->AddStraight(true, T2DPoint{x1, y1}, T2DPoint{x2, y2}));
}

CArc* C2DEditor::AddArc(double cx, double cy, double r, double startAngle, double sweepAngle) {
  if (FCurrDrawingContainer == nullptr) return nullptr;
  return Announce(*this, FCurrDrawingContainer->AddArc(true, T2DPoint{cx, cy}, r, startAngle, sweepAngle));
}

CArc* C2DEditor::AddArc(double cx, double cy, double r, double x1, double y1, double x2, double y2) {
  if (FCurrDrawingContainer == nullptr) return nullptr;
  // Counter-clockwise from the direction of (x2, y2) to the direction of (x1, y1).
  return Announce(*this, FCurrDrawingContainer->AddArcByPoints(true, T2DPoint{cx, cy}, r, T2DPoint{x1, y1},
                                                               T2DPoint{x2, y2}));
}

CCircle* C2DEditor::AddCircle(double cx, double cy, double r) {
  if (FCurrDrawingContainer == nullptr) return nullptr;
  return Announce(*this, FCurrDrawingContainer->AddCircle(true, T2DPoint{cx, cy}, r));
}

CSpline* C2DEditor::AddSpline(double x0, double y0, double x1, double y1, double x2, double y2, double x3, double y3) {
  if (FCurrDrawingContainer == nullptr) return nullptr;
  const T2DPoint points[4] = {{x0, y0}, {x1, y1}, {x2, y2}, {x3, y3}};
  return Announce(*this, FCurrDrawingContainer->AddSpline(true, points));
}

CGroup* C2DEditor::AddRect(double x1, double y1, double x2, double y2, bool recordUndo) {
  return AddRect(T2DPoint{x1, y1}, T2DPoint{x2, y2}, recordUndo);
}

CGroup* C2DEditor::AddRect(const T2DPoint& p1, const T2DPoint& p2, bool recordUndo) {
  if (FCurrDrawingContainer == nullptr) return nullptr;
  // A rectangle comes back as a group, and unlike the single objects it is not reported through
  // OnObjectCreate here.
  CGroup* group = FCurrDrawingContainer->AddRectangle(true, recordUndo, p1, p2);
  Invalidate();
  return group;
}

CText* C2DEditor::AddText(double x, double y, double height, const AnsiString& text, const StrokeFontRec& font) {
  if (FCurrDrawingContainer == nullptr) return nullptr;
  return Announce(*this,
                  FCurrDrawingContainer->AddText(FMirrorX, FMirrorY, T2DPoint{x, y}, height, text, &font, true));
}

COutLineTTFText* C2DEditor::AddTTFText(double x, double y, double height, double angle, const AnsiString& text) {
  if (FCurrDrawingContainer == nullptr) return nullptr;
  return Announce(*this, FCurrDrawingContainer->AddTTFText(FMirrorX, FMirrorY, T2DPoint{x, y}, height, angle, text,
                                                           TTFFaceName, true));
}

void C2DEditor::AddGraphicObject(CGraphic* item) {
  if (FCurrDrawingContainer == nullptr || item == nullptr) return;
  // The line and fill colours the caller set are replaced by 0.
  item->DrawAttributes.Colour = 0;
  item->FillAttributes.FillColour = 0;
  // An item already in the view's list is not added twice, though the callback is still sent for
  // it.
  if (FCurrDrawingContainer->GraphObjList->IndexOf(item) < 0) FCurrDrawingContainer->GraphObjList->Add(item);
  if (OnObjectCreate) OnObjectCreate(this, item);
}

CGraphic* C2DEditor::CreateCopyOfObject(CGraphic* item) {
  if (FCurrDrawingContainer == nullptr || item == nullptr) return nullptr;
  TMemoryStream stream;
  // The copy is made by a round trip through memory. The component record and the item's own data
  // are written one after the other, and must be read back in the same order from position 0.
  WriteComponent(stream, *item);
  item->SaveToStream(&stream);
  stream.SetPosition(0);
  std::unique_ptr<CGraphic> copy = ReadComponentAs<CGraphic>(stream);
  copy->SetParent(FCurrDrawingContainer);
  copy->LoadFromStream(&stream);
  // Set after loading, so the copy ends up with a fresh number of its own, whatever the stream
  // brought along.
  copy->SetIdent(FCurrDrawingContainer->NextObjIdent++);
  // Until here the unique_ptr frees the copy if reading fails; from now on the plain pointer goes
  // to the view's list.
  CGraphic* raw = copy.release();
  FCurrDrawingContainer->GraphObjList->Add(raw);
  return raw;
}
