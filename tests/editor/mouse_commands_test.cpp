// The mouse-command state machine: presses, moves and releases in the select, zoom and pan
// modes, the move drag with its undo record and short-gesture veto, the rubber band, the frame
// toggle, double clicks, the locked design, and drags whose release never came.
#include <gtest/gtest.h>

#include <cfloat>

#include "support/command_fixture.h"

namespace {

class Mouse : public CommandTest {
protected:
  bool Selected(CGraphic* item) { return CGraphic::GetRootGroupOf(item) == &Selection(); }
  static T2DPoint Start(CStraight* line) { return line->GetStartPoint(); }
};

constexpr const char* kLockedWarning = "Warning: This design is locked. To unlock uncheck Tools | Lock Design.";

// ---------------------------------------------------------------- clicks and move drags

TEST_F(Mouse, AClickSelectsAndMovesNothing) {
  CStraight* line = Line(-100, 0, 100, 0);
  std::vector<CDrawingPrim*> told;
  editor->OnObjectSelect = [&](C2DEditor*, CDrawingPrim* item) { told.push_back(item); };
  Click(30, 0);
  EXPECT_TRUE(Selected(line));
  EXPECT_EQ(told, std::vector<CDrawingPrim*>{line});
  EXPECT_EQ(Start(line).x, -100.0);
  EXPECT_TRUE(UndoKinds().empty());
  EXPECT_EQ(editor->FScaledCount, 0);
  EXPECT_EQ(editor->GetCurrMouseMoveCommand(), mmNone);
  EXPECT_FALSE(surface.Captured);
  EXPECT_EQ(GetScreenCursorService().GetCursor(), crDefault);
}

TEST_F(Mouse, ADragBeginsAfterMoreThanOnePixelFromThePressPoint) {
  CStraight* line = Line(-100, 0, 100, 0);
  Press(30, 0);
  EXPECT_EQ(editor->GetCurrMouseMoveCommand(), mmobjMove);
  EXPECT_EQ(GetScreenCursorService().GetCursor(), crSizeAll);
  MoveTo(31, 1);
  EXPECT_FALSE(editor->FDragStarted) << "one pixel in both axes is no drag";
  EXPECT_EQ(Start(line).x, -100.0);
  MoveTo(32, 1);
  EXPECT_TRUE(editor->FDragStarted);
  // The first step runs from the press point.
  EXPECT_NEAR(Start(line).x, -98.0, 1e-9);
  EXPECT_NEAR(Start(line).y, 1.0, 1e-9);
  MoveTo(40, 5);
  editor->Now += 500;
  Release(40, 5);
  EXPECT_NEAR(Start(line).x, -90.0, 1e-9);
  EXPECT_NEAR(Start(line).y, 5.0, 1e-9);
  // One move entry in a transaction of its own, and the host hears of it 50 ms later.
  EXPECT_EQ(UndoKinds(), (std::vector<int>{ukTransaction, ukMoved}));
  EXPECT_TRUE(editor->FSelectionModifiedTimer->GetEnabled());
  editor->MakeUndo();
  EXPECT_NEAR(Start(line).x, -100.0, 1e-9);
  EXPECT_NEAR(Start(line).y, 0.0, 1e-9);
}

TEST_F(Mouse, ADragBackToItsStartRecordsNothing) {
  CStraight* line = Line(-100, 0, 100, 0);
  editor->DraggingType = dtShowOnlyFrame;
  Press(30, 0);
  MoveTo(40, 0);
  MoveTo(50, 0);
  EXPECT_TRUE(surface.DragFrameShown) << "only the frame follows";
  const int paints = surface.PaintRequests;
  MoveTo(30, 0);
  Release(30, 0);
  EXPECT_NEAR(Start(line).x, -100.0, 1e-9);
  EXPECT_TRUE(UndoKinds().empty());
  EXPECT_EQ(surface.PaintRequests, paints) << "nothing to draw again";
  EXPECT_FALSE(surface.DragFrameShown);
}

TEST_F(Mouse, AShortMoveTheHostRefusesIsTakenBackAndCanBeRedone) {
  CStraight* line = Line(-100, 0, 100, 0);
  int asked = 0;
  editor->OnShortMoveTimeEvent = [&](C2DEditor*, bool& accept) {
    ++asked;
    accept = false;
  };
  Drag(30, 0, 50, 0, 0, editor->ShortMoveResizeTime);
  EXPECT_EQ(asked, 1);
  EXPECT_NEAR(Start(line).x, -100.0, 1e-9);
  EXPECT_GT(View().RedoList->GetCount(), 0);
  editor->MakeRedo();
  EXPECT_NEAR(Start(line).x, -80.0, 1e-9);
  // A longer gesture is not asked about.
  Drag(30, 0, 50, 0, 0, editor->ShortMoveResizeTime + 1);
  EXPECT_EQ(asked, 1);
  EXPECT_NEAR(Start(line).x, -60.0, 1e-9);
}

TEST_F(Mouse, CtrlHoldsAMoveToTheLongerAxis) {
  struct Case {
    double dx, dy, wantX, wantY;
  } cases[] = {{10, 3, 10, 0}, {3, 10, 0, 10}, {5, 5, 5, 0}, {-10, -3, -10, 0}};
  for (const Case& c : cases) {
    CStraight* line = Line(-100, 0, 100, 0);
    Drag(30, 0, 30 + c.dx, c.dy, ssCtrl);
    EXPECT_NEAR(Start(line).x, -100 + c.wantX, 1e-9) << c.dx << "," << c.dy;
    EXPECT_NEAR(Start(line).y, c.wantY, 1e-9) << c.dx << "," << c.dy;
    View().DeleteItem(line);
  }
}

TEST_F(Mouse, TheRightButtonSelectsButNeverDrags) {
  CStraight* line = Line(-100, 0, 100, 0);
  Press(30, 0, mbRight);
  EXPECT_TRUE(Selected(line));
  EXPECT_EQ(editor->GetCurrMouseMoveCommand(), mmNone);
  Release(30, 0, mbRight);
  // During a drag a right press is ignored.
  Press(30, 0);
  MoveTo(35, 0);
  editor->MouseDown(mbRight, ssLeft | ssRight, PixelX(35), PixelY(0));
  EXPECT_EQ(editor->GetCurrMouseMoveCommand(), mmobjMove);
  EXPECT_EQ(editor->FDownButton, mbLeft);
  MoveTo(40, 0);
  Release(40, 0);
  EXPECT_NEAR(Start(line).x, -90.0, 1e-9);
}

TEST_F(Mouse, TheMiddleButtonIsNotTheEditors) {
  Line(-100, 0, 100, 0);
  int downs = 0;
  editor->OnMouseDown = [&](C2DEditor*, TMouseButton, TShiftState, int, int) { ++downs; };
  Press(30, 0, mbMiddle);
  Release(30, 0, mbMiddle, ssMiddle);
  EXPECT_EQ(downs, 0);
  EXPECT_TRUE(Selection().IsEmpty());
  EXPECT_EQ(editor->FButtonPhase, 2);
}

TEST_F(Mouse, IgnoringTheMouseSwallowsOnePressAndItsRelease) {
  CStraight* line = Line(-100, 0, 100, 0);
  int downs = 0;
  editor->OnMouseDown = [&](C2DEditor*, TMouseButton, TShiftState, int, int) { ++downs; };
  editor->SetIgnoreMouseCommand(true);
  Click(30, 0);
  EXPECT_EQ(downs, 1) << "the host still hears it";
  EXPECT_FALSE(Selected(line));
  EXPECT_FALSE(editor->GetIgnoreMouseCommand());
  Click(30, 0);
  EXPECT_TRUE(Selected(line));
}

// ---------------------------------------------------------------- the rubber band

TEST_F(Mouse, ABandSelectsWhatLiesInsideWhicheverWayItIsDrawn) {
  CStraight* inside = Line(-20, -20, 20, 20);
  CStraight* crossing = Line(40, 0, 100, 0);
  CStraight* outside = Line(200, 200, 210, 200);
  Drag(-50, -50, 50, 50);
  EXPECT_TRUE(Selected(inside));
  EXPECT_FALSE(Selected(crossing));
  EXPECT_FALSE(surface.BandShown);
  EXPECT_EQ(editor->GetCurrMouseMoveCommand(), mmNone);
  Click(150, 150);  // empty space clears
  EXPECT_TRUE(Selection().IsEmpty());
  Drag(50, 50, -50, -50);
  EXPECT_TRUE(Selected(inside));
  EXPECT_FALSE(Selected(crossing));
  // Alt at the release also takes what the band crosses.
  Click(150, 150);
  Press(50, 50);
  editor->Paint();  // the band follows once the picture is up to date
  MoveTo(49, 49);
  MoveTo(-50, -50);
  EXPECT_TRUE(surface.BandShown);
  Release(-50, -50, mbLeft, ssAlt);
  EXPECT_TRUE(Selected(inside));
  EXPECT_TRUE(Selected(crossing));
  EXPECT_FALSE(Selected(outside));
}

TEST_F(Mouse, ABandOverPartOfAGroupTellsTheHostOnce) {
  CGroup* rectangle = editor->AddRect(0, 0, 100, 60, false);
  ASSERT_NE(rectangle, nullptr);
  int told = 0;
  editor->OnPartGroupSelect = [&](C2DEditor*) { ++told; };
  // Across the bottom-left corner: two sides crossed, nothing wholly inside.
  Drag(-10, -10, 10, 10);
  EXPECT_TRUE(Selection().IsEmpty());
  EXPECT_EQ(told, 1);
  // Around all of it: selected, nothing to tell.
  Drag(-10, -10, 110, 70);
  EXPECT_EQ(Selection().GetGroupCount(), 1);
  EXPECT_EQ(told, 1);
}

TEST_F(Mouse, ShiftTogglesAndABandWithShiftAdds) {
  CStraight* a = Line(-100, 0, -60, 0);
  CStraight* b = Line(60, 0, 100, 0);
  Click(-80, 0);
  Click(80, 0, ssShift);
  EXPECT_TRUE(Selected(a) && Selected(b));
  Click(-80, 0, ssShift);
  EXPECT_FALSE(Selected(a));
  EXPECT_TRUE(Selected(b));
  CStraight* c = Line(0, 50, 10, 50);
  Drag(-5, 40, 20, 60, ssShift);
  EXPECT_TRUE(Selected(b) && Selected(c));
}

// ---------------------------------------------------------------- frame toggle and double clicks

TEST_F(Mouse, AStillClickOnTheSelectionTurnsTheFrameUnlessADoubleClickFollows) {
  Line(-100, 0, 100, 0);
  Click(30, 0);
  ASSERT_FALSE(editor->GetRotateFrame());
  // The second click waits out the double-click time (500 ms here, the click took none).
  Click(30, 0);
  EXPECT_FALSE(editor->GetRotateFrame());
  EXPECT_TRUE(editor->FChangeTypeRectTimer->GetEnabled());
  EXPECT_EQ(editor->FChangeTypeRectTimer->GetInterval(), 500u);
  editor->FChangeTypeRectTimer->Fire();
  EXPECT_TRUE(editor->GetRotateFrame());
  // A click held almost as long as the double-click time turns it at once.
  Press(30, 0);
  editor->Now += 495;
  Release(30, 0);
  EXPECT_FALSE(editor->GetRotateFrame());
  // A double click never turns it.
  Click(30, 0);
  editor->DblClick();
  editor->MouseDown(mbLeft, ssLeft | ssDouble, PixelX(30), PixelY(0));
  Release(30, 0);
  EXPECT_FALSE(editor->FChangeTypeRectTimer->GetEnabled());
  editor->FChangeTypeRectTimer->Fire();
  EXPECT_FALSE(editor->GetRotateFrame());
  // Nor does a click that moved a pixel.
  Press(30, 0);
  Release(31, 0);
  EXPECT_FALSE(editor->FChangeTypeRectTimer->GetEnabled());
  EXPECT_FALSE(editor->FFrameTogglePending);
}

TEST_F(Mouse, DoubleClicks) {
  CStraight* line = Line(-100, 0, 100, 0);
  std::vector<CDrawingPrim*> told;
  editor->OnObjectDblClick = [&](C2DEditor*, CDrawingPrim* item) { told.push_back(item); };
  // On empty space: null, and the second press starts no band.
  Click(0, 100);
  editor->DblClick();
  editor->MouseDown(mbLeft, ssLeft | ssDouble, PixelX(0), PixelY(100));
  EXPECT_EQ(editor->GetCurrMouseMoveCommand(), mmNone);
  Release(0, 100);
  Click(30, 0);
  editor->DblClick();
  EXPECT_EQ(told, (std::vector<CDrawingPrim*>{nullptr, line}));
}

// ---------------------------------------------------------------- the locked design

TEST_F(Mouse, ALockedDesignIsSelectedButNotMoved) {
  CStraight* line = Line(-100, 0, 100, 0);
  editor->SetReadOnly(true);
  Click(30, 0);
  EXPECT_TRUE(Selected(line));
  Drag(30, 0, 60, 10);
  EXPECT_NEAR(Start(line).x, -100.0, 1e-9);
  EXPECT_EQ(messages.Shown, std::vector<AnsiString>{kLockedWarning}) << "once per press";
  EXPECT_TRUE(UndoKinds().empty());
  // The handles are not grabbed: right-middle at (110, 0).
  Press(110, 0);
  EXPECT_EQ(editor->GetCurrMouseMoveCommand(), mmNone);
  Release(110, 0);
  // Drawing is refused before it starts; a measuring line is allowed.
  editor->SetCurrentEditorMode(edStraight);
  Press(0, 50);
  EXPECT_TRUE(editor->DrawCommands.empty());
  EXPECT_EQ(messages.Shown.size(), 2u);
  editor->DrawLineForDistCalc = true;
  Press(0, 50);
  EXPECT_EQ(editor->DrawCommands, std::vector<cpMouseCommandEnum>{cpMouseDown});
}

// ---------------------------------------------------------------- lost releases

TEST_F(Mouse, AMoveWhoseReleaseWasLostIsFinishedAtTheNextPress) {
  CStraight* line = Line(-100, 0, 100, 0);
  Press(30, 0);
  MoveTo(40, 0);
  MoveTo(50, 0);
  // The release never comes; the next press finishes the move and does nothing else.
  Press(200, 200);
  EXPECT_EQ(UndoKinds(), (std::vector<int>{ukTransaction, ukMoved}));
  EXPECT_EQ(editor->GetCurrMouseMoveCommand(), mmNone);
  EXPECT_TRUE(Selected(line));
  EXPECT_FALSE(editor->FScrollTimer->GetEnabled());
  Release(200, 200);
  editor->MakeUndo();
  EXPECT_NEAR(Start(line).x, -100.0, 1e-9);
}

TEST_F(Mouse, AScaleDragWhoseReleaseWasLostEndsAtTheNextPress) {
  Line(-100, 0, 100, 0);
  Click(30, 0);
  int ends = 0;
  editor->OnScaleEnd = [&](C2DEditor*, bool) { ++ends; };
  Press(110, 0);  // the right-middle handle
  EXPECT_EQ(editor->GetCurrMouseMoveCommand(), mmobjResize);
  EXPECT_EQ(editor->FScaleMode, 1);
  Press(200, 200);
  EXPECT_EQ(editor->GetCurrMouseMoveCommand(), mmNone);
  EXPECT_EQ(ends, 1) << "told also when nothing was scaled";
  EXPECT_TRUE(UndoKinds().empty());
}

TEST_F(Mouse, LosingTheFocusReleasesTheButtonFirst) {
  CStraight* line = Line(-100, 0, 100, 0);
  std::vector<std::string> heard;
  editor->OnMouseUp = [&](C2DEditor*, TMouseButton, TShiftState, int x, int y) {
    heard.push_back("up " + std::to_string(x) + "," + std::to_string(y));
  };
  editor->OnKillFocus = [&](C2DEditor*) { heard.push_back("focus"); };
  Press(30, 0);
  MoveTo(40, 0);
  MoveTo(45, 2);
  editor->FocusOut();
  EXPECT_EQ(heard, (std::vector<std::string>{"up " + std::to_string(PixelX(45)) + "," + std::to_string(PixelY(2)),
                                             "focus"}));
  EXPECT_EQ(UndoKinds(), (std::vector<int>{ukTransaction, ukMoved}));
  EXPECT_NEAR(Start(line).x, -85.0, 1e-9);
  // Without a button down only the focus is told.
  heard.clear();
  editor->FocusOut();
  EXPECT_EQ(heard, std::vector<std::string>{"focus"});
}

// ---------------------------------------------------------------- zoom and pan modes

TEST_F(Mouse, AZoomBandHeldLongEnoughZoomsToItselfElseItIsAClick) {
  editor->SetCurrentEditorMode(edZoom);
  EXPECT_EQ(surface.Cursor, crMagnify);
  const double zoom = editor->GetZoom();
  // 6 pixels released after 99 ms: a click, 4/3 closer, the clicked point towards the middle.
  Press(100, 50);
  editor->Paint();
  MoveTo(103, 52);
  MoveTo(106, 53);
  EXPECT_TRUE(surface.BandShown);
  editor->Now += 99;
  Release(106, 53);
  EXPECT_FALSE(surface.BandShown);
  EXPECT_NEAR(editor->GetZoom(), zoom * 4.0 / 3.0, 1e-12);
  EXPECT_NEAR(editor->GetDeltaX(), -100.0, 1e-6);
  EXPECT_NEAR(editor->GetDeltaY(), -50.0, 1e-6);
  // The same after 100 ms: the band fills the window.
  editor->SetZoom(zoom);
  editor->SetDeltaX(0);
  editor->SetDeltaY(0);
  editor->DrawingViewChange();
  Press(100, 50);
  MoveTo(103, 52);
  MoveTo(106, 53);
  editor->Now += 100;
  Release(106, 53);
  EXPECT_NEAR(editor->GetZoom(), zoom * 0.96 * 800.0 / 6.0, zoom * 1e-6);
  EXPECT_NEAR(editor->GetDeltaX(), -103.0, 1e-6);
  // The right button goes back, with the zoom-out cursor while it is down.
  Press(0, 0, mbRight);
  EXPECT_EQ(surface.Cursor, crZoomOut);
  Release(0, 0, mbRight);
  EXPECT_EQ(surface.Cursor, crMagnify);
  EXPECT_NEAR(editor->GetZoom(), zoom, 1e-12);
}

TEST_F(Mouse, APanMovesThePictureAndDrawsOnceThePointerRests) {
  editor->SetCurrentEditorMode(edPan);
  Press(0, 0);
  MoveTo(10, 0);
  MoveTo(15, -4);
  EXPECT_NEAR(editor->GetDeltaX(), 15.0, 1e-9);
  EXPECT_NEAR(editor->GetDeltaY(), -4.0, 1e-9);
  EXPECT_EQ(surface.Scrolls, (std::vector<std::array<int, 2>>{{10, 0}, {5, 4}}));
  EXPECT_EQ(surface.ScrollBackground, 0x00FFFFFF);
  EXPECT_TRUE(editor->IsPaintPaused());
  const int swaps = surface.Swaps;
  editor->Paint();
  EXPECT_EQ(surface.Swaps, swaps) << "no drawing while the pan moves";
  editor->FPauseRepaintTimer->Fire();
  EXPECT_FALSE(editor->IsPaintPaused());
  EXPECT_EQ(surface.Swaps, swaps + 1);
  Release(15, -4);
  EXPECT_EQ(editor->GetCurrentEditorMode(), edPan);
}

TEST_F(Mouse, ATemporaryPanEndsWithItsRelease) {
  editor->AutoPanEnabled = true;
  int modeEvents = 0;
  editor->OnEditorModeChanged = [&](C2DEditor*) { ++modeEvents; };
  Press(0, 100);
  ASSERT_TRUE(editor->FTmpPanTimer->GetEnabled());
  editor->FTmpPanTimer->Fire();
  EXPECT_EQ(editor->GetCurrentEditorMode(), edPan);
  MoveTo(20, 100);
  EXPECT_NEAR(editor->GetDeltaX(), 20.0, 1e-9);
  Release(20, 100);
  EXPECT_EQ(editor->GetCurrentEditorMode(), edSelect);
  EXPECT_EQ(modeEvents, 0);
}

TEST_F(Mouse, DrawModesGetTheirCommandsAndEscEndsTheDrawing) {
  editor->SetCurrentEditorMode(edCircle);
  EXPECT_EQ(surface.Cursor, crDrawCircle);
  Press(0, 0);
  MoveTo(5, 5);
  Release(5, 5);
  EXPECT_EQ(editor->DrawCommands, (std::vector<cpMouseCommandEnum>{cpMouseDown, cpMouseMove, cpMouseUp}));
  // Esc is a right press for the drawing; the button pressed last is kept.
  std::uint16_t key = vkEscape;
  editor->KeyDown(key, 0);
  EXPECT_EQ(editor->DrawCommands.back(), cpMouseDown);
  EXPECT_EQ(editor->DrawButtons.back(), mbRight);
  EXPECT_EQ(editor->FDownButton, mbLeft);
}

}  // namespace
