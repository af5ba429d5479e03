// The editor with its mouse and key commands on a plain surface: one window pixel is one world
// millimetre, the world origin at the window's centre (400, 300), y up; a clock the test sets;
// undo recorded; the dialogs recorded.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "drawing/collection.h"
#include "drawing/drawing_container.h"
#include "drawing/group.h"
#include "drawing/straight.h"
#include "editor/editor_control.h"
#include "foundation/cursor_stack.h"
#include "foundation/message_dialog.h"
#include "support/editor_fixture.h"

// The messages the editor shows, and the answers the test gives.
class TRecordingMessages : public MessageDialogService {
public:
  // The caption of the message's kind goes in front of the text, so a test can tell kinds apart by
  // the recorded string alone; both button arguments are ignored.
  int ShowMessage(TMessageKind kind, const AnsiString& text, const TCorrectButtonInfo*,
                  const TCorrectButtonInfo*) override {
    Shown.push_back(AnsiString(MessageKindCaption(kind)) + ": " + text);
    return 0;
  }
  // Answers -1, which is no index into the offered choices; the choices themselves are not
  // recorded.
  int ShowChoices(const AnsiString& text, const std::vector<AnsiString>&) override {
    Shown.push_back(text);
    return -1;
  }
  // Answers yes at once, so a command that asks runs on without waiting; the question remains in
  // Shown as its trace.
  bool Confirm(const AnsiString& text) override {
    Shown.push_back(text);
    return true;
  }
  std::vector<AnsiString> Shown;
};

// An editor opened up for tests: the using-declarations in the public section let a fixture read
// and set editor state directly, while two overrides put the clock and the draw commands under the
// test's control.
class TCommandEditor : public C2DEditor {
public:
  using C2DEditor::C2DEditor;
  using C2DEditor::BeginScaleDrag;
  using C2DEditor::FButtonPhase;
  using C2DEditor::FChangeTypeRectTimer;
  using C2DEditor::FCurPoint;
  using C2DEditor::FDownButton;
  using C2DEditor::FDownPoint;
  using C2DEditor::FDragStarted;
  using C2DEditor::FFrameTogglePending;
  using C2DEditor::FHandleAboveCentre;
  using C2DEditor::FHandleRightOfCentre;
  using C2DEditor::FMirrorY;
  using C2DEditor::FMoveOffsetX;
  using C2DEditor::FMoveOffsetY;
  using C2DEditor::FMoveShift;
  using C2DEditor::FNewStraight;
  using C2DEditor::FNewText;
  using C2DEditor::FPauseRepaintTimer;
  using C2DEditor::FPickedIdent;
  using C2DEditor::FPrimitivesConverted;
  using C2DEditor::FRotateAngle;
  using C2DEditor::FRotateFrame;
  using C2DEditor::FRotateFrameBounds;
  using C2DEditor::FRotateStartAngle;
  using C2DEditor::FSavedSelection;
  using C2DEditor::FScaleCentre;
  using C2DEditor::FScaledCount;
  using C2DEditor::FScaleFactor;
  using C2DEditor::FScaleMode;
  using C2DEditor::FScaleSign;
  using C2DEditor::FScaleSignX;
  using C2DEditor::FScaleSignY;
  using C2DEditor::FScaleStartHeight;
  using C2DEditor::FScaleStartWidth;
  using C2DEditor::FScrollTimer;
  using C2DEditor::FSelectionModifiedTimer;
  using C2DEditor::FTemporaryPan;
  using C2DEditor::FTextRedoBuffer;
  using C2DEditor::FTmpPanTimer;
  using C2DEditor::FCurrentEditorMode;
  using C2DEditor::FCurrMouseMoveCommand;
  using C2DEditor::FUndoCountAtDragStart;
  using C2DEditor::StartDrawing;
  using C2DEditor::BeginHandleDrag;
  using C2DEditor::ConstrainDrawDirection;
  using C2DEditor::FClickCount;
  using C2DEditor::FDownOnKeyPoint;
  using C2DEditor::FDrawAngle;
  using C2DEditor::FGridDragLeadBottom;
  using C2DEditor::FGridDragLeadRight;
  using C2DEditor::FLastSnapPos;
  using C2DEditor::FNewArc;
  using C2DEditor::FNewCircle;
  using C2DEditor::FNewRect;
  using C2DEditor::FNewSpline;
  using C2DEditor::FNodeIndex;
  using C2DEditor::FNodeNeighbour;
  using C2DEditor::FNodePrim;
  using C2DEditor::FPrevPoint;
  using C2DEditor::FRectAnchor;
  using C2DEditor::FRectFromCorner;
  using C2DEditor::FRotateTotalAngle;
  using C2DEditor::FScaleReference;
  using C2DEditor::FSnapPoint;
  using C2DEditor::FSnapPointFound;
  using C2DEditor::FSnapPointKind;
  using C2DEditor::FSnapPrimitive;
  using C2DEditor::FIntersectCacheStale;
  // Time stands still between calls unless the test moves Now, so anything timed by this clock
  // gives the same result on every run.
  unsigned TickCount() const override { return Now; }
  // The draw modes' commands, recorded; with Draws set they also draw.
  void DrawModeCommand(cpMouseCommandEnum command) override {
    // Recorded before the base class runs, so FDownButton is noted as it was when the command
    // arrived.
    DrawCommands.push_back(command);
    DrawButtons.push_back(FDownButton);
    if (Draws) C2DEditor::DrawModeCommand(command);
  }
  // Off by default: draw commands are then only logged. A derived fixture can switch it on only
  // after CommandTest::SetUp has created the editor.
  bool Draws = false;
  unsigned Now = 1000;
  std::vector<cpMouseCommandEnum> DrawCommands;
  // Runs parallel to DrawCommands: the entry at an index is the button for the command at the same
  // index.
  std::vector<TMouseButton> DrawButtons;
};

class CommandTest : public ::testing::Test {
protected:
  // A derived SetUp has to call this one before it touches the editor, which does not exist until
  // then.
  void SetUp() override {
    SetMessageDialogService(&messages);
    // The surface gets a painter on the fixture's own state first, because the editor's draw state
    // can be had only once the editor is built; the painter is then replaced by one bound to that
    // state.
    surface.painter = std::make_unique<TRecordingEditorPainter>(state);
    editor = std::make_unique<TCommandEditor>(surface);
    surface.painter = std::make_unique<TRecordingEditorPainter>(editor->DrawState());
    surface.Paint = [this] { editor->Paint(); };
    surface.Focused = true;
    editor->GetDesign()->SetUndoEnabled(true);
    // One pixel per millimetre, the origin in the middle of the 800 x 600 window.
    editor->SetZoom(1.0 / (96.0 * 0.039370078740157482516));
    editor->SetDeltaX(0.0);
    editor->SetDeltaY(0.0);
    editor->DrawingViewChange();
  }
  // The editor goes first, while the message recorder and the surface still exist. The message
  // service and the cursor are shared by the whole process, so both are put back for the next
  // test.
  void TearDown() override {
    editor.reset();
    SetMessageDialogService(nullptr);
    GetScreenCursorService().SetCursor(crDefault);
  }

  CDrawingContainer& View() { return *editor->GetCurrDrawingContainer(); }
  CGroup& Selection() { return *editor->GetSelectionGroup(); }
  // These conversions hold only for the zoom and offsets from SetUp; a test that changes the zoom
  // must work out its pixels itself. Halves round up within the window: x = 0.5 gives 401, y = 0.5
  // gives 300.
  static int PixelX(double x) { return static_cast<int>(std::lround(400.0 + x)); }
  static int PixelY(double y) { return static_cast<int>(std::lround(300.0 - y)); }

  // Adds the line straight to the view, without any mouse command.
  CStraight* Line(double x0, double y0, double x1, double y1) {
    return View().AddStraight(true, T2DPoint{x0, y0}, T2DPoint{x1, y1});
  }
  void Press(double x, double y, TMouseButton button = mbLeft, TShiftState shift = 0) {
    const TShiftState held = button == mbLeft ? ssLeft : (button == mbRight ? ssRight : ssMiddle);
    editor->MouseDown(button, static_cast<TShiftState>(shift | held), PixelX(x), PixelY(y));
    // Remembered so that later MoveTo calls report the button as held; a second press replaces the
    // first rather than adding to it.
    buttons = held;
  }
  void MoveTo(double x, double y, TShiftState shift = 0) {
    editor->MouseMove(static_cast<TShiftState>(shift | buttons), PixelX(x), PixelY(y));
  }
  // MouseUp receives the modifier keys without the released button's bit, and later moves count as
  // hovering.
  void Release(double x, double y, TMouseButton button = mbLeft, TShiftState shift = 0) {
    buttons = 0;
    editor->MouseUp(button, shift, PixelX(x), PixelY(y));
  }
  // Neither moves the pointer in between nor advances the clock, so successive clicks share one
  // tick count.
  void Click(double x, double y, TShiftState shift = 0) {
    Press(x, y, mbLeft, shift);
    Release(x, y, mbLeft, shift);
  }
  // A drag in steps of at most one pixel in each axis.
  void Drag(double x0, double y0, double x1, double y1, TShiftState shift = 0, unsigned ms = 500) {
    Press(x0, y0, mbLeft, shift);
    // The longer axis sets the number of steps: from (0, 0) to (30, -12) there are 30 moves of (1,
    // -0.4). With no distance the loop is skipped, so nothing is divided by zero.
    const int steps = static_cast<int>(std::max(std::fabs(x1 - x0), std::fabs(y1 - y0)));
    for (int i = 1; i <= steps; ++i)
      MoveTo(x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps, shift);
    // The whole duration passes after the last move, so the moves carry the press's tick count and
    // only the release comes later.
    editor->Now += ms;
    Release(x1, y1, mbLeft, shift);
  }
  // The undo entries of the view's undo list, by kind.
  std::vector<int> UndoKinds() {
    // Kinds stand in the list's index order; the result is empty when nothing has been recorded.
    std::vector<int> kinds;
    for (int i = 0; i < View().UndoList->GetCount(); ++i) kinds.push_back((*View().UndoList)[i]->EntryKind);
    return kinds;
  }
  TRecordingMessages messages;
  TItemDrawState state;
  TPlainSurface surface;
  // Declared after the surface it refers to, so it would be destroyed before it even without
  // TearDown.
  std::unique_ptr<TCommandEditor> editor;
  TShiftState buttons = 0;
};
