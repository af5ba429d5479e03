// The editor's keys: cancelling, panning, nudging and turning the selection, the drawing
// order, the clipboard, groups, undo and redo; and typing the text of the text mode.
#include <cmath>

#include "drawing/drawing_container.h"
#include "drawing/group.h"
#include "drawing/text_objects.h"
#include "editor/editor_control.h"
#include "foundation/message_dialog.h"

namespace {

constexpr const char* kLockedDesignText = "This design is locked. To unlock uncheck Tools | Lock Design.";

// A typed text takes at most this many characters.
constexpr std::size_t kTypedTextLimit = 253;

bool IsLetter(std::uint16_t key, char upper) { return key == upper || key == upper - 'A' + 'a'; }

}  // namespace

// The host's handler runs first and gets the key by reference, so setting it to 0 swallows the
// key. The selection and the current view are read only after that call, because the handler may
// have changed them.
void C2DEditor::KeyDown(std::uint16_t& key, TShiftState shift) {
  if (OnKeyDown) OnKeyDown(this, key, shift);
  // The modifiers are compared as a whole, not bit by bit: Ctrl+Shift+C is not a Ctrl command and
  // falls out at the test further down.
  const TShiftState keys = shift & kKeyboardShifts;
  const bool ctrl = keys == ssCtrl, ctrlShift = keys == (ssCtrl | ssShift);
  const bool empty = SelectionIsEmpty();
  CDrawingContainer* view = FCurrDrawingContainer;
  if (view == nullptr || key == 0) return;
  switch (key) {
    case vkEscape:
      // The phase is 0 from a press until its release, so while a button is held Esc can only
      // cancel a move of the selection.
      if (FButtonPhase == 0) {
        if (FCurrentEditorMode == edSelect && FCurrMouseMoveCommand == mmobjMove) CancelMoveGroup();
      } else if (IsInDrawMode()) {
        // Esc ends or cancels a drawing as a right click would.
        const TMouseButton button = FDownButton;
        // The destructor puts the real button back even if the command throws.
        struct TRestore {
          TMouseButton& field;
          TMouseButton value;
          ~TRestore() { field = value; }
        } restore{FDownButton, button};
        FDownButton = mbRight;
        cpProcessCommand(cpMouseDown);
      }
      return;
    case vkPrior:
    case vkNext: {
      const bool up = key == vkPrior;
      // Here only the Ctrl bit counts, so Ctrl+Shift+Page Up reorders too. A selection without
      // Ctrl leaves the key without effect.
      if (FCurrentEditorMode == edSelect && (shift & ssCtrl) != 0 && !empty) {
        RunUnlocked([&] {
          // Page Up draws the selection last (on top), Page Down first.
          if (up) view->BringToFront(FSelectionGroup);
          else view->SendToBack(FSelectionGroup);
        });
        Invalidate();
      } else if (empty) {
        // One page is the whole visible height: with y from 0 to 200 in view, Page Up lowers the
        // offset by 200, which moves the picture down.
        const double height = FVisibleYmax - FVisibleYmin;
        FDeltaY += up ? -height : height;
        Invalidate();
        DrawingViewChange();
      }
      return;
    }
    case vkLeft:
    case vkUp:
    case vkRight:
    case vkDown: {
      if (!FRotateFrame && empty) {
        // An arrow pans by a twentieth of the visible range: a width of 400 gives steps of 20.
        const double d = 0.05 * (FVisibleXmax - FVisibleXmin), e = 0.05 * (FVisibleYmax - FVisibleYmin);
        // In a mirrored view x runs against the screen, so the sign flips to keep Left and Right
        // as the user sees them.
        const double sign = FMirrorX ? -1.0 : 1.0;
        if (key == vkLeft) FDeltaX += sign * d;
        else if (key == vkRight) FDeltaX -= sign * d;
        else if (key == vkUp) FDeltaY -= e;
        else FDeltaY += e;
        Invalidate();
        DrawingViewChange();
      } else if (!FRotateFrame && EnableNudgeMove && !empty) {
        RunUnlocked([&] {
          double dx = 0.0, dy = 0.0;
          const double sign = FMirrorX ? -1.0 : 1.0;
          if (key == vkLeft) dx = -sign * FXNudgeStep;
          else if (key == vkRight) dx = sign * FXNudgeStep;
          else if (key == vkUp) dy = FYNudgeStep;
          else dy = -FYNudgeStep;
          // The factor must be applied before the move, since the undo record takes the same dx
          // and dy: a step of 0.5 is moved and recorded as 2.5.
          if ((shift & ssAlt) != 0) dx *= 5.0, dy *= 5.0;
          // Nothing is recorded unless something moved; otherwise undo would gain a step without
          // effect.
          if (FSelectionGroup->Move(dx, dy) > 0) {
            view->UndoRecordMove(true, dx, dy);
            SelectionModifiedLater();
            Invalidate();
          }
        });
      } else if (FRotateFrame && EnableNudgeMove && !empty) {
        // This branch does not go through RunUnlocked, so it has to test the lock itself before
        // anything turns.
        if (GetReadOnly()) {
          ShowWarning(kLockedDesignText);
          return;
        }
        const double angle = key == vkLeft || key == vkDown ? -RotationStep : RotationStep;
        // The centre is read once, before the turn, so that the undo record names the very point
        // that was turned about.
        const double cx = FSelectionGroup->GetCentreX(), cy = FSelectionGroup->GetCentreY();
        if (FSelectionGroup->Rotate(cx, cy, angle) > 0) {
          view->UndoRecordRotate(true, angle, cx, cy);
          SelectionModifiedLater();
          Invalidate();
        }
      }
      return;
    }
    case vkInsert:
      if (keys == ssShift) RunUnlocked([this] { PasteFromClipboard(); });
      else if (ctrl) CopySelToClipboard();
      return;
    case vkDelete:
      // Delete is ignored as long as the view's highlight list has entries.
      if (!empty && view->HighlightList.GetCount() == 0) {
        RunUnlocked([this] { DeleteSelectionAsOneStep(); });
        Invalidate();
      }
      return;
    default: break;
  }
  // Z is handled before the plain Ctrl test because redo needs Ctrl+Shift, which that test would
  // reject.
  if (IsLetter(key, 'Z')) {
    if (ctrlShift) RunUnlocked([this] { MakeRedo(); });
    else if (ctrl) RunUnlocked([this] { MakeUndo(); });
    return;
  }
  if (!ctrl) return;
  if (IsLetter(key, 'A')) {
    SelectAll();
  } else if (IsLetter(key, 'C')) {
    CopySelToClipboard();
  } else if (IsLetter(key, 'G')) {
    RunUnlocked([&] {
      // Without a new group there is nothing to record.
      if (CGroup* group = CreatePersistentGroup()) view->UndoRecordGroupAdded(group, true);
    });
  } else if (IsLetter(key, 'U')) {
    RunUnlocked([this] { UnGroupPersistentGroup(true); });
  } else if (IsLetter(key, 'V')) {
    RunUnlocked([this] { PasteFromClipboard(); });
  } else if (IsLetter(key, 'X')) {
    // A refused confirmation still leaves the copy.
    CutSelToClipboard();
  }
}

void C2DEditor::KeyUp(std::uint16_t& key, TShiftState shift) {
  if (OnKeyUp) OnKeyUp(this, key, shift);
}

// Keys are typed into the pending text, and without one they are ignored. A key the host sets to 0
// matches no branch and changes no text.
void C2DEditor::KeyPress(char& key) {
  if (OnKeyPress) OnKeyPress(this, key);
  if (FCurrentEditorMode != edText || FNewText == nullptr || FCurrDrawingContainer == nullptr) return;
  const auto code = static_cast<unsigned char>(key);
  if (code == 8) {
    FTextRedoBuffer.clear();
    AnsiString text = FNewText->GetText();
    if (!text.empty()) {
      text.pop_back();
      FNewText->SetText(text);
      TypedTextChanged();
    }
  } else if (code == 13) {
    FTextRedoBuffer.clear();
    CDrawingContainer& view = *FCurrDrawingContainer;
    CAbstractText* text = FNewText;
    // The number is given before the text is recorded and announced, so the history and the host
    // both see the final one.
    text->SetIdent(view.NextObjIdent++);
    TypedTextChanged();
    // From here on the text is finished: further keys return at the top until another text is
    // pending.
    FNewText = nullptr;
    // The text may already be in the list, and must not be entered twice.
    if (view.GraphObjList->IndexOf(text) < 0) view.GraphObjList->Add(text);
    view.UndoRecordObjAdded(text, true);
    if (OnObjectCreate) OnObjectCreate(this, text);
  } else if (code >= 32 && code <= 128) {
    FTextRedoBuffer.clear();
    AnsiString text = FNewText->GetText();
    // At 252 characters one more is taken; at 253 the key is dropped, though the redo buffer has
    // been cleared by then.
    if (text.size() < kTypedTextLimit) {
      text += key;
      FNewText->SetText(text);
      TypedTextChanged();
    }
  }
  Invalidate();
}
