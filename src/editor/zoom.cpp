// Zoom, pan and rotation of the editor's view: the zoom limits and the history of previous
// views, zooming to a world rectangle and fitting, going back, the scrolling at the window
// edge during a drag and the temporary pan.
#include <algorithm>
#include <cmath>

#include "drawing/drawing_container.h"
#include "drawing/group.h"
#include "editor/editor_control.h"
#include "foundation/cursor_stack.h"
#include "foundation/message_dialog.h"

void C2DEditor::RecordZoomHistory() {
  if (FZoomHistoryCount == kZoomHistorySize) FZoomHistoryCount = kZoomHistorySize - 1;
  ++FZoomHistoryCount;
  FZoomHistory[FZoomHistoryCount] = THistoryEntry{FDeltaX, FDeltaY, FZoom};
}

void C2DEditor::SetFZoom(double value) {
  if (value == FZoom) return;
  // A zoom of nothing or of infinity would leave no view to show.
  if (!std::isfinite(value) || !(value > 0.0)) return;
  if (CheckMinMaxZoom && value != kZoomNotFitted && (value > kMaxZoom || value < kMinZoom)) {
    const bool tooLarge = value > kMaxZoom;
    FZoom = tooLarge ? kMaxZoom : kMinZoom;
    Invalidate();
    DrawingViewChange();
    FZoomLimitMessage = tooLarge ? kMaxZoomMessage : kMinZoomMessage;
    FZoomLimitMessagePending = true;
    return;
  }
  if (FZoom != kZoomNotFitted) RecordZoomHistory();
  FZoom = value;
  Invalidate();
  DrawingViewChange();
}

void C2DEditor::ShowPendingZoomMessage() {
  // Neither a picture being made nor a paint opens a dialog; the message keeps waiting for the
  // next command.
  if (!FZoomLimitMessagePending || FOffscreen || FPainting) return;
  FZoomLimitMessagePending = false;
  ShowInformation(FZoomLimitMessage);
}

void C2DEditor::ZoomIn(double factor) {
  SetFZoom(FZoom / factor);
  ShowPendingZoomMessage();
}

void C2DEditor::ZoomOut(double factor) {
  SetFZoom(FZoom * factor);
  ShowPendingZoomMessage();
}

bool C2DEditor::ShowZoomRegion(double x1, double y1, double x2, double y2) {
  if (std::fabs(x1 - x2) <= 1e-9) {
    x1 += 1.0;
    x2 -= 1.0;
  }
  if (std::fabs(y1 - y2) <= 1e-9) {
    y1 += 1.0;
    y2 -= 1.0;
  }
  InitOrthos();
  // The rectangle as the turned view shows it: the box of its turned corners, about the
  // turned centre (the pan moves the turned drawing).
  const double c = std::cos(FzRotation), s = std::sin(FzRotation);
  const bool turned = std::fabs(FzRotation) > 0.0001;
  auto turn = [&](double x, double y, double& tx, double& ty) {
    tx = turned ? c * x - s * y : x;
    ty = turned ? s * x + c * y : y;
  };
  double minX = DBL_MAX, minY = DBL_MAX, maxX = -DBL_MAX, maxY = -DBL_MAX;
  for (const double cx : {x1, x2})
    for (const double cy : {y1, y2}) {
      double tx = 0, ty = 0;
      turn(cx, cy, tx, ty);
      minX = std::min(minX, tx);
      maxX = std::max(maxX, tx);
      minY = std::min(minY, ty);
      maxY = std::max(maxY, ty);
    }
  const int cw = GetClientWidth(), ch = GetClientHeight();
  // Without a client area there is nothing to fit to: only the centre is taken.
  if (cw > 0 && ch > 0) {
    const bool taller = maxY - minY >= ch * (maxX - minX) / cw;
    SetFZoom(taller ? (FOrthoTop - FOrthoBottom) / (maxY - minY) * 0.96 : (FOrthoRight - FOrthoLeft) / (maxX - minX) * 0.96);
  }
  FDeltaX = -FOrthoLeft - (minX + maxX) / 2.0;
  FDeltaY = -FOrthoBottom - (minY + maxY) / 2.0;
  Invalidate();
  DrawingViewChange();
  ShowPendingZoomMessage();
  return true;
}

bool C2DEditor::ZoomToFitScreen() {
  double minX = FXmin, minY = FYmin, maxX = FXmax, maxY = FYmax;
  if (FCurrDrawingContainer != nullptr) {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    FCurrDrawingContainer->GetDrawingExtent(x0, y0, x1, y1);
    if (x0 != 0.0 || y0 != 0.0 || x1 != 0.0 || y1 != 0.0) {
      const double dx = (x1 - x0) / 30.0, dy = (y1 - y0) / 30.0;
      minX = x0 - dx;
      maxX = x1 + dx;
      minY = y0 - dy;
      maxY = y1 + dy;
    }
  }
  ShowZoomRegion(minX, minY, maxX, maxY);
  FZoomHistoryCount = 0;
  return true;
}

bool C2DEditor::ZoomToSelection() {
  if (FSelectionGroup == nullptr) return ZoomToFitScreen();
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  FSelectionGroup->GetBounds(x0, y0, x1, y1);
  const double dx = (x1 - x0) / 30.0, dy = (y1 - y0) / 30.0;
  ShowZoomRegion(x0 - dx, y0 - dy, x1 + dx, y1 + dy);
  FZoomHistoryCount = 0;
  return true;
}

bool C2DEditor::ZoomToDrawingExtend() { return ShowZoomRegion(FXmin, FYmin, FXmax, FYmax); }

bool C2DEditor::ShowMaxZoomToPoint(T2DPoint point) {
  // The point at the centre of the turned view.
  const double c = std::cos(FzRotation), s = std::sin(FzRotation);
  const bool turned = std::fabs(FzRotation) > 0.0001;
  FDeltaX = -(turned ? c * point.x - s * point.y : point.x);
  FDeltaY = -(turned ? s * point.x + c * point.y : point.y);
  SetFZoom(kMaxZoom);
  Invalidate();
  DrawingViewChange();
  return true;
}

void C2DEditor::ApplyZoom(const TZoom& zoom) {
  switch (zoom.Kind) {
    case zeToSelection: ZoomToSelection(); break;
    case zeFitScreen: ZoomToFitScreen(); break;
    case zeMaxToPoint: ShowMaxZoomToPoint(zoom.Point); break;
    default: break;
  }
}

bool C2DEditor::ShowZoomPrevious(bool zoomOutIfNone) {
  if (FZoomHistoryCount > 0) {
    const THistoryEntry& entry = FZoomHistory[FZoomHistoryCount];
    if (entry.Zoom - 0.0001 > FZoom) {
      // The recorded view was closer than this one: the history no longer leads back.
      FZoomHistoryCount = 0;
    } else {
      FDeltaX = entry.DeltaX;
      FDeltaY = entry.DeltaY;
      FZoom = entry.Zoom;
      --FZoomHistoryCount;
      Invalidate();
      DrawingViewChange();
      return true;
    }
  }
  if (zoomOutIfNone) ZoomOut(0.75);
  return false;
}

void C2DEditor::ScrollTimerEvent() {
  if ((FCurrMouseMoveCommand == mmobjMove || FCurrMouseMoveCommand == mmobjResize) && !FDragStarted) return;
  FScrollTimer->SetEnabled(false);
  struct Restart {
    TViewTimer& timer;
    ~Restart() { timer.SetEnabled(true); }
  } restart{*FScrollTimer};
  const int cw = GetClientWidth(), ch = GetClientHeight();
  const double dx = 0.025 * cw * FDrawState.PixelSize, dy = 0.025 * ch * FDrawState.PixelSize;
  if (AutoCancelDrawingLine && (FCurrentEditorMode == edStraight || FCurrentEditorMode == edSpline)) {
    const int x = FCurPixel.x, y = FCurPixel.y;
    if (x <= 0 || x >= cw || y <= 0 || y >= ch) {
      CancelDrawObject();
      FSurface.ReleaseMouseCapture();
      if (FDrawCursorPushed && CursorsManager().Depth() > 0) PopCursor();
      FDrawCursorPushed = false;
    }
    return;
  }
  double sx = 0.0, sy = 0.0;
  if (FCurPixel.x <= 10) sx = dx;
  else if (FCurPixel.x >= cw - 10) sx = -dx;
  if (FCurPixel.y <= 10) sy = -dy;
  else if (FCurPixel.y >= ch - 10) sy = dy;
  if (sx == 0.0 && sy == 0.0) {
    FScrollTimer->SetInterval(100);
    return;
  }
  FScrollTimer->SetInterval(50);
  FDragStarted = true;
  FDeltaX += FMirrorX ? -sx : sx;
  FDeltaY += sy;
  const double wx = FMirrorX ? sx : -sx;
  FMoveOffsetX += wx;
  FMoveOffsetY -= sy;
  FCurPoint.x += wx;
  FCurPoint.y -= sy;
  DrawingViewChange();
  if (FCurrentEditorMode == edSelect) {
    if (FCurrMouseMoveCommand == mmobjMove && FSelectionGroup != nullptr) {
      FSelectionGroup->Move(wx, -sy);
    } else if (FCurrMouseMoveCommand == mmobjResize || FCurrMouseMoveCommand == mmCentreMove ||
               FCurrMouseMoveCommand == mmNodeMove) {
      cpProcessCommand(cpMouseMove);
    }
  } else if (IsInDrawMode()) {
    cpProcessCommand(cpMouseMove);
  }
  if (OnSelectionModification) OnSelectionModification(this, false);
  Invalidate();
}

void C2DEditor::TmpPanTimerTimerEvent() {
  FTmpPanTimer->SetEnabled(false);
  if (!AutoPanEnabled) return;
  if (std::abs(FCurPixel.x - FDownPixel.x) > 3 || std::abs(FCurPixel.y - FDownPixel.y) > 3) return;
  FTemporaryPan = true;
  // Directly, so that the host sees no change of mode.
  FCurrentEditorMode = edPan;
  FCurrMouseMoveCommand = mmNone;
  FSurface.SetCursor(crPan);
  FZoomRectVisible = false;
  FSurface.HideZoomBand();
  cpProcessCommand(cpMouseDown);
}
