// The mouse: presses, moves and releases become the commands of the state machine, run by the
// editor mode and the drag in progress. Select mode picks, selects, moves the selection and
// draws the rubber band; zoom mode zooms by clicks and bands; pan mode drags the view. The draw
// modes and the handle drags fill in the virtual steps.
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "drawing/drawing_container.h"
#include "drawing/group.h"
#include "drawing/spline.h"
#include "drawing/straight.h"
#include "editor/editor_control.h"
#include "foundation/cursor_stack.h"
#include "foundation/message_dialog.h"

namespace {

constexpr const char* kLockedDesignText = "This design is locked. To unlock uncheck Tools | Lock Design.";
// The pick squares tried one after the other (pixels).
constexpr int kPickSize = 4;
constexpr int kWidePickSize = 8;

bool IsDrag(MouseMoveCommandEnum command) { return command != mmNone; }

}  // namespace

// ---------------------------------------------------------------- input

void C2DEditor::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  // The middle button is not the editor's.
  if (button == mbMiddle || (shift & ssMiddle) != 0) return;
  FDistCalcLine.reset();
  if (OnMouseDown) OnMouseDown(this, button, shift, x, y);
  if (FIgnoreMouseCommand) return;
  // A right press during a drag is ignored, and leaves the drag's state alone: the drag goes
  // on from where it was.
  if (button == mbRight && IsDrag(FCurrMouseMoveCommand)) return;
  FRectFromCorner = false;
  FButtonReleased = false;
  FDownTick = TickCount();
  // The second press of a double click was the double click.
  if (FDblClickSeen) {
    FDblClickSeen = false;
    return;
  }
  if (!FSurface.HasFocus()) FSurface.SetFocus();
  if (!IsInDrawMode()) {
    FSurface.CaptureMouse();
  } else if (!(DrawLineForDistCalc && FCurrentEditorMode == edStraight) && GetReadOnly()) {
    ShowWarning(kLockedDesignText);
    return;
  }
  FButtonPhase = 0;
  FLastSnapPos.x = DBL_MAX;
  FSnapPoint.x = DBL_MAX;
  FDownPixel = FCurPixel = TPixel{x, y};
  FDragAccumX = FDragAccumY = 0;
  FDragStarted = false;
  FIntersectCacheStale = true;
  if (IsInDrawMode()) {
    if (FNewStraight || FNewSpline) FDownPoint = FCurPoint;  // already snapped and constrained
    else FDownPoint = DrawModeDownPoint(x, y);
  } else {
    retcurrentXY(x, y, FDownPoint.x, FDownPoint.y);
  }
  FDownButton = button;
  FDownShift = shift;
  cpProcessCommand(cpMouseDown);
}

void C2DEditor::MouseMove(TShiftState shift, int x, int y) {
  if (OnMouseMove) OnMouseMove(this, shift, x, y);
  if (FOnEditorMouseMove) FOnEditorMouseMove(this, x, y);
  if (FIgnoreMouseCommand) return;
  FMoveShift = shift;
  FPrevPixel = FCurPixel;
  FCurPixel = TPixel{x, y};
  FPrevPoint = FCurPoint;
  if (!FDragStarted && (shift & ssLeft) != 0) {
    FDragAccumX += x - FPrevPixel.x;
    FDragAccumY += y - FPrevPixel.y;
    if (std::abs(FDragAccumX) > 1 || std::abs(FDragAccumY) > 1) {
      // Nothing moves on a locked design; the user hears why, once per press.
      if (FCurrentEditorMode == edSelect && !SelectionIsEmpty() && GetReadOnly()) ShowWarning(kLockedDesignText);
      FDragStarted = true;
      FPrevPoint = FDownPoint;  // the first step runs from the press point
    }
  }
  if (FCurrentEditorMode == edSelect && FCurrMouseMoveCommand == mmNone) {
    retcurrentXY(x, y, FCurPoint.x, FCurPoint.y);
    return;
  }
  if (SnapIsRequired()) {
    const T2DPoint previous = FLastSnapPos;
    const bool noSnap = FCurrentEditorMode == edZoom || FCurrentEditorMode == edPan ||
                        (FCurrentEditorMode == edSelect &&
                         (FCurrMouseMoveCommand == mmNone || FCurrMouseMoveCommand == mmobjSelect));
    if (!noSnap) {
      T2DPoint found;
      if (FindSnapPoint(x, y, found)) {
        FLastSnapPos = found;
        if (previous.x == DBL_MAX || previous.x != found.x || previous.y != found.y) Invalidate();
      } else {
        FLastSnapPos.x = DBL_MAX;
        if (previous.x != DBL_MAX) Invalidate();
      }
    }
  }
  retcurrentXY(x, y, FCurPoint.x, FCurPoint.y);
  bool constrained = false;
  if ((shift & ssCtrl) != 0) {
    if (FCurrentEditorMode == edStraight || FCurrentEditorMode == edSpline) {
      constrained = ConstrainDrawDirection();
    } else if (FCurrentEditorMode == edSelect &&
               (FCurrMouseMoveCommand == mmobjMove || FCurrMouseMoveCommand == mmCentreMove ||
                FCurrMouseMoveCommand == mmNodeMove)) {
      // Ctrl holds the drag to the axis it went further along (x on a tie). Equal pixel
      // distances come out of the pixel conversion a rounding apart: they are a tie.
      const T2DPoint origin = AxisLockOrigin();
      const double dx = std::fabs(FDownPoint.x - FCurPoint.x), dy = std::fabs(FDownPoint.y - FCurPoint.y);
      if (dy - dx > 1e-6 * FDrawState.PixelSize) FCurPoint.x = origin.x;
      else FCurPoint.y = origin.y;
      constrained = true;
    }
  }
  if (!constrained && FSnapEnabled && FLastSnapPos.x != DBL_MAX) FCurPoint = FLastSnapPos;
  cpProcessCommand(cpMouseMove);
}

void C2DEditor::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  if (button == mbMiddle || (shift & ssMiddle) != 0) return;
  if (OnMouseUp) OnMouseUp(this, button, shift, x, y);
  // One press and its release pass by.
  if (FIgnoreMouseCommand) {
    FIgnoreMouseCommand = false;
    return;
  }
  FButtonReleased = true;
  FUpTick = TickCount();
  FPressDuration = FUpTick - FDownTick;  // unsigned: a wrap of the tick count comes out right
  FButtonPhase = 1;
  switch (FCurrentEditorMode) {
    case edStraight:
    case edCircle:
    case edArc:
    case edSpline:
    case edRectangle:
      // The object being drawn follows the pointer also outside the window.
      if (button == mbLeft && PresentDrawingObject()) FSurface.CaptureMouse();
      break;
    case edText: break;
    default: FSurface.ReleaseMouseCapture(); break;
  }
  FUpPixel = TPixel{x, y};
  if (IsInDrawMode()) FUpPoint = FCurPoint;
  else retcurrentXY(x, y, FUpPoint.x, FUpPoint.y);
  FUpButton = button;
  FUpShift = shift;
  cpProcessCommand(cpMouseUp);
}

void C2DEditor::DblClick() {
  if (OnDblClick) OnDblClick(this);
  if (FIgnoreMouseCommand) return;
  FFrameTogglePending = false;
  if (FPickedIdent == kRotationCentreName) {
    FDblClickSeen = true;
    // The rotation centre goes back to the middle of the selection.
    if (FSelectionGroup != nullptr) FSelectionGroup->UpdateCentre();
    InvalidateSelectionBounds();
    return;
  }
  if (FCurrentEditorMode == edSelect && FPickedIdent < kFirstHandleName) {
    FDblClickSeen = true;
    FChangeTypeRectTimer->SetEnabled(false);
    CGraphic* item = FCurrDrawingContainer != nullptr && FPickedIdent != -1
                         ? FCurrDrawingContainer->FindObjByIdent(FPickedIdent)
                         : nullptr;
    if (OnObjectDblClick) OnObjectDblClick(this, item);
  }
}

// ---------------------------------------------------------------- dispatch

void C2DEditor::cpProcessCommand(cpMouseCommandEnum command) {
  switch (FCurrentEditorMode) {
    case edSelect: SelectModeCommand(command); break;
    case edZoom: ZoomModeCommand(command); break;
    case edPan: PanModeCommand(command); break;
    case edStraight:
    case edCircle:
    case edArc:
    case edText:
    case edSpline:
    case edRectangle: DrawModeCommand(command); break;
    default: break;
  }
}

// ---------------------------------------------------------------- select mode

void C2DEditor::SelectModeCommand(cpMouseCommandEnum command) {
  if (FCurrDrawingContainer == nullptr || FSelectionGroup == nullptr) return;
  switch (command) {
    case cpMouseDown: SelectModeDown(); break;
    case cpMouseUp: SelectModeUp(); break;
    case cpMouseMove:
      switch (FCurrMouseMoveCommand) {
        case mmobjMove: {
          if (!FDragStarted) break;
          FScrollTimer->SetEnabled(false);
          FScrollTimer->SetInterval(100);
          FScrollTimer->SetEnabled(true);
          // The pointer's step, snapped and constrained, moves the whole selection.
          const double dx = RetCurrentDeltaX(), dy = RetCurrentDeltaY();
          FMoveOffsetX += dx;
          FMoveOffsetY += dy;
          FScaledCount = FSelectionGroup->Move(dx, dy);
          if (OnSelectionModification) OnSelectionModification(this, false);
          Invalidate();
          break;
        }
        case mmobjSelect:
          if (!FRepaintPending) DrawZoomRect();
          break;
        case mmobjResize:
        case mmobjRotate:
        case mmCentreMove:
        case mmNodeMove: HandleDragMove(); break;
        default: break;
      }
      break;
  }
}

bool C2DEditor::FinishLostDrag() {
  switch (FCurrMouseMoveCommand) {
    case mmNone: return false;
    case mmobjResize: EndScaleDrag(true); break;
    case mmobjMove: EndMoveDrag(); break;
    case mmobjSelect: break;  // the band's corners are gone with the new press: it ends empty
    default: HandleDragEnd(); break;
  }
  FFrameDragBegun = false;
  FSurface.HideDragFrame();
  FTmpPanTimer->SetEnabled(false);
  FZoomRectVisible = false;
  FSurface.HideZoomBand();
  SetScreenCursor(crDefault);
  FCurrMouseMoveCommand = mmNone;
  return true;
}

void C2DEditor::SelectModeDown() {
  // A drag whose release never arrived is finished at this press, and nothing else happens.
  if (FinishLostDrag()) return;
  CDrawingContainer& view = *FCurrDrawingContainer;
  FPickedIdent = DoSelect(FCurPixel.x, FCurPixel.y, kPickSize);
  if (FPickedIdent == -1) FPickedIdent = DoSelect(FCurPixel.x, FCurPixel.y, kWidePickSize);
  const bool left = FDownButton == mbLeft;
  if (FPickedIdent != -1 && FPickedIdent < kFirstHandleName) {
    CGraphic* item = view.FindObjByIdent(FPickedIdent);
    if (item == nullptr) return;
    if (left) FFrameDragBegun = true;
    // A press near a key point takes the key point (the selection as it was before the press).
    double kx = 0.0, ky = 0.0;
    FindNearestKeyPoint(item, kx, ky, FDownPoint.x, FDownPoint.y, false, -1);
    if (std::hypot(kx - FDownPoint.x, ky - FDownPoint.y) <= FMaxKeyPointSelectDist * FDrawState.PixelSize) {
      FDownPoint = T2DPoint{kx, ky};
      FDownOnKeyPoint = FSelectionGroup->GetObjCount() + FSelectionGroup->GetGroupCount() == 1;
    } else {
      FDownOnKeyPoint = false;
    }
    // A move drag snapping to the grid measures the pointer's direction from the press.
    if ((FSnapOptions & kSnapToGrid) != 0) {
      FGridDragAnchor = FCurPixel;
      FGridDragFresh = true;
    }
    if ((FDownShift & ssShift) != 0) {
      bool deleted = false;
      if (InSelection(item)) {
        // An empty text leaving the selection is deleted: nobody hears of it any more.
        deleted = IsEmptyPlainText(item) && item->GetGroup() == FSelectionGroup;
        FSelectionGroup->Remove(item, true);
      } else {
        FSelectionGroup->InsertObj(item, -1);
      }
      if (deleted) item = nullptr;
      if (OnObjectSelect) OnObjectSelect(this, item);
      InvalidateSelectionBounds();
    } else if (InSelection(item)) {
      FFrameTogglePending = left;
    } else {
      FChangeTypeRectTimer->SetEnabled(false);
      FSelectionGroup->Clear();
      FRotateFrame = false;
      FSelectionGroup->InsertObj(item, -1);
      if (OnObjectSelect) OnObjectSelect(this, item);
      InvalidateSelectionBounds();
    }
    if (FDownButton == mbRight || FButtonReleased) return;
    if (GetEnableMovingNode()) {
      FCurrMouseMoveCommand = mmNone;  // node editing moves key points, not items
    } else if (!GetReadOnly()) {
      SetScreenCursor(crSizeAll);
      FCurrMouseMoveCommand = mmobjMove;
      FDragStarted = false;
      FIntersectCacheStale = true;
      FDragStartTick = TickCount();
      FScaledCount = 0;
      FScrollTimer->SetInterval(100);
      FScrollTimer->SetEnabled(true);
      FMoveOffsetX = FMoveOffsetY = 0.0;
    }
    return;
  }
  if (FPickedIdent != -1) {
    // Handles are not grabbed on a locked design.
    if (GetReadOnly()) return;
    if (FPickedIdent == kFrameOutlineName) {
      FCurrMouseMoveCommand = mmNone;
      return;
    }
    if (IsFrameHandleName(FPickedIdent)) FFrameDragBegun = true;
    BeginHandleDrag(FPickedIdent);
    return;
  }
  if (!left) return;
  if ((FDownShift & ssShift) == 0) {
    FChangeTypeRectTimer->SetEnabled(false);
    FSelectionGroup->Clear();
  }
  SetScreenCursor(crCross);
  FCurrMouseMoveCommand = mmobjSelect;
  FZoomRectVisible = true;
  FZoomRectFirstDrawing = true;
  InvalidateSelectionBounds();
  FTmpPanTimer->SetEnabled(false);
  FTmpPanTimer->SetEnabled(true);
}

void C2DEditor::EndMoveDrag() {
  FScrollTimer->SetEnabled(false);
  if (FScaledCount == 0 || FCurrDrawingContainer == nullptr) return;
  const bool moved = std::fabs(static_cast<float>(FMoveOffsetX)) > 0.0001f ||
                     std::fabs(static_cast<float>(FMoveOffsetY)) > 0.0001f;
  if (moved) {
    FCurrDrawingContainer->UndoRecordMove(true, FMoveOffsetX, FMoveOffsetY);
    Invalidate();
  } else if (DraggingType == dtShowContents) {
    Invalidate();
  }
  bool accept = true;
  if (moved && OnShortMoveTimeEvent && TickCount() - FDragStartTick <= ShortMoveResizeTime) {
    OnShortMoveTimeEvent(this, accept);
    // A refused short move is taken back; it can be redone.
    if (!accept) {
      FCurrDrawingContainer->Undo();
      Invalidate();
    }
  }
  if (accept) SelectionModifiedLater();
}

void C2DEditor::SelectModeUp() {
  // The frame-only drag is over: the picture follows again.
  FFrameDragBegun = false;
  FSurface.HideDragFrame();
  switch (FCurrMouseMoveCommand) {
    case mmobjMove: EndMoveDrag(); break;
    case mmobjSelect: {
      FSurface.HideZoomBand();
      if (FUpButton == mbLeft) {
        FRotateFrame = false;
        if ((FUpShift & ssAlt) != 0) {
          SelectRegionCrossing(FDownPoint.x, FDownPoint.y, FUpPoint.x, FUpPoint.y, false, false);
        } else {
          SelectRegionFull(FDownPoint.x, FDownPoint.y, FUpPoint.x, FUpPoint.y, false);
          if (SelectionIsEmpty()) {
            // Nothing lay wholly inside: a band over part of a grouped outline tells the host.
            std::unique_ptr<TListT<CGraphic>> crossed =
                SelectRegionCrossing(FDownPoint.x, FDownPoint.y, FUpPoint.x, FUpPoint.y, false, true);
            if (crossed) {
              for (CGraphic* item : *crossed)
                if (item->GetOutermostGroup() != nullptr) {
                  if (OnPartGroupSelect) OnPartGroupSelect(this);
                  break;
                }
            }
          }
        }
      }
      if (OnObjectSelect) OnObjectSelect(this, nullptr);
      InvalidateSelectionBounds();
      break;
    }
    case mmobjResize:
    case mmobjRotate:
    case mmCentreMove:
    case mmNodeMove: HandleDragEnd(); break;
    default: break;
  }
  // A click without movement on the selected items turns the frame, unless a double click
  // follows within the double-click time.
  if (FFrameTogglePending && FUpPixel == FDownPixel) {
    const long remaining = static_cast<long>(FSurface.GetDoubleClickTime()) - static_cast<long>(FPressDuration);
    if (remaining <= 10) {
      ChangeTypeRect();
    } else {
      FChangeTypeRectTimer->SetEnabled(false);
      FChangeTypeRectTimer->SetInterval(static_cast<std::uint32_t>(remaining));
      FChangeTypeRectTimer->SetEnabled(true);
    }
  } else {
    FFrameTogglePending = false;
  }
  FTmpPanTimer->SetEnabled(false);
  FZoomRectVisible = false;
  FSurface.HideZoomBand();
  SetScreenCursor(crDefault);
  FCurrMouseMoveCommand = mmNone;
}

// ---------------------------------------------------------------- zoom mode

void C2DEditor::ZoomModeCommand(cpMouseCommandEnum command) {
  switch (command) {
    case cpMouseDown:
      if (FDownButton == mbLeft) {
        FZoomRectVisible = true;
        FZoomRectFirstDrawing = true;
      } else if (FDownButton == mbRight) {
        FZoomCursorBefore = crMagnify;
        FSurface.SetCursor(crZoomOut);
      }
      break;
    case cpMouseMove:
      if (FZoomRectVisible) DrawZoomRect();
      break;
    case cpMouseUp:
      if (FUpButton == mbLeft) {
        FZoomRectVisible = false;
        FSurface.HideZoomBand();
        const int dx = std::abs(FDownPixel.x - FUpPixel.x), dy = std::abs(FDownPixel.y - FUpPixel.y);
        const int larger = dx > dy ? dx : dy;
        // A band held long enough zooms to itself; anything else is a click.
        if (larger > 5 && FPressDuration >= 100) {
          ShowZoomRegion(FDownPoint.x, FDownPoint.y, FUpPoint.x, FUpPoint.y);
          return;
        }
        T2DPoint clicked, corner0, corner1;
        retcurrentXY(FDownPixel.x, FDownPixel.y, clicked.x, clicked.y);
        retcurrentXY(0, GetClientHeight(), corner0.x, corner0.y);
        retcurrentXY(GetClientWidth(), 0, corner1.x, corner1.y);
        const T2DPoint middle{(corner0.x + corner1.x) / 2.0, (corner0.y + corner1.y) / 2.0};
        ZoomIn(0.75);
        FDeltaX += middle.x - clicked.x;
        FDeltaY += middle.y - clicked.y;
        DrawingViewChange();
        Invalidate();
      } else if (FUpButton == mbRight) {
        ShowZoomPrevious(true);
        FSurface.SetCursor(FZoomCursorBefore);
      }
      break;
  }
}

// ---------------------------------------------------------------- pan mode

void C2DEditor::PanModeCommand(cpMouseCommandEnum command) {
  switch (command) {
    case cpMouseDown: FPauseRepaintTimer->SetInterval(75); break;
    case cpMouseMove: {
      if ((FMoveShift & ssLeft) == 0) break;
      // Another thread setting up the view: this step is skipped.
      std::unique_lock<std::recursive_mutex> lock(FRenderLock, std::try_to_lock);
      if (!lock.owns_lock()) break;
      const int dxp = FCurPixel.x - FPrevPixel.x, dyp = FCurPixel.y - FPrevPixel.y;
      const double dx = dxp * FDrawState.PixelSize, dy = -dyp * FDrawState.PixelSize;
      FDeltaX += FMirrorX ? -dx : dx;
      FDeltaY += FMirrorY ? -dy : dy;
      // The picture moves at once; the view is drawn again once the pointer rests.
      FPauseRepaintTimer->SetEnabled(false);
      FPauseRepaintTimer->SetEnabled(true);
      FPaintPaused = true;
      FSurface.ScrollPicture(dxp, dyp, FBckColor & 0x00FFFFFF);
      DrawingViewChange();
      break;
    }
    case cpMouseUp:
      if (FTemporaryPan) {
        // Back to select mode without announcing a mode change.
        FCurrentEditorMode = edSelect;
        FTemporaryPan = false;
        SetScreenCursor(crDefault);
        RestoreModeCursor();
      }
      break;
  }
}
