// Dragging the handles of the selection frame: the resize handles scale the selection live (free,
// or in steps of half the starting size under Ctrl, mirrored where the pointer crosses the fixed
// point, with the host converting what cannot follow one axis), the corner arrows turn it (in
// steps from where the drag began under Ctrl), and the centre marker moves the rotation centre.
#include <cfloat>
#include <cmath>

#include "drawing/drawing_container.h"
#include "drawing/group.h"
#include "editor/editor_control.h"
#include "foundation/angles.h"
#include "foundation/cursor_stack.h"
#include "geometry/intersect.h"

namespace {

// The crossing of the infinite line through the segment with the infinite line through the
// diagonal; false when they are parallel.
bool CrossingWithDiagonal(const double segment[4], const double diagonal[4], T2DPoint& point) {
  const double sx = segment[2] - segment[0], sy = segment[3] - segment[1];
  const double dx = diagonal[2] - diagonal[0], dy = diagonal[3] - diagonal[1];
  if (std::fabs(sx * dy - sy * dx) < 1e-12 * std::hypot(sx, sy) * std::hypot(dx, dy)) return false;
  double x = 0.0, y = 0.0;
  SegmentsIntersection(segment, diagonal, x, y);  // writes the lines' crossing also outside the segments
  point = T2DPoint{x, y};
  return true;
}

// An angle turned into (-pi, pi].
double ShortestTurn(double a) {
  a = std::fmod(a, kTwoPi);
  if (a > kPi) a -= kTwoPi;
  if (a <= -kPi) a += kTwoPi;
  return a;
}

}  // namespace

// ---------------------------------------------------------------- dispatch

T2DPoint C2DEditor::AxisLockOrigin() const {
  // A node drag holds the x or y of where its key point started.
  if (FCurrMouseMoveCommand == mmNodeMove && FNodePrim != nullptr) return FNodeStart;
  return FDownPoint;
}

void C2DEditor::BeginHandleDrag(int pickName) {
  if (pickName == kRotationCentreName) {
    FCurrMouseMoveCommand = mmCentreMove;
    FScrollTimer->SetEnabled(false);
    FScrollTimer->SetInterval(100);
    FScrollTimer->SetEnabled(true);
    SetScreenCursor(crCross);
  } else if (IsKeyPointPickName(pickName)) {
    BeginNodeDrag();
  } else if (IsFrameHandleName(pickName)) {
    if (FRotateFrame) {
      // The arrows sit on the corners only.
      if (pickName >= kFirstHandleName + 4) BeginRotateDrag();
    } else {
      BeginScaleDrag(pickName, (FDownShift & ssShift) != 0);
    }
  }
}

void C2DEditor::HandleDragMove() {
  switch (FCurrMouseMoveCommand) {
    case mmobjResize: ScaleDragStep(); break;
    case mmobjRotate: RotateDragStep(); break;
    case mmCentreMove: CentreDragStep(); break;
    case mmNodeMove: NodeDragStep(); break;
    default: break;
  }
}

void C2DEditor::HandleDragEnd() {
  switch (FCurrMouseMoveCommand) {
    case mmobjResize: EndScaleDrag(false); break;
    case mmobjRotate: EndRotateDrag(); break;
    case mmCentreMove: FScrollTimer->SetEnabled(false); break;  // the centre is no step of the history
    case mmNodeMove: EndNodeDrag(); break;
    default: break;
  }
}

// ---------------------------------------------------------------- scale drags

void C2DEditor::ScaleConversionCheck() {
  if (!FConversionPending) return;
  FConversionPending = false;
  if (!OnNeedConverObjectProc || FCurrDrawingContainer == nullptr) return;
  FPrimitivesConverted = NeedScalingTmpGroup();
  if (!FPrimitivesConverted) return;
  CDrawingContainer& view = *FCurrDrawingContainer;
  const bool big = FScaleFactor > 1.5;
  const double sign = FScaleSign < 0 ? -1.0 : 1.0;
  const T2DPoint c = FScaleCentre;
  if (big) FSelectionGroup->Scale(FScaleMode, c.x, c.y, 1.0 / sign);
  const int before = view.UndoList->GetCount();
  OnNeedConverObjectProc(this);
  if (big) FSelectionGroup->Scale(FScaleMode, c.x, c.y, sign);
  // The host's conversion, in as many steps as it took, and the scaling undo as one step.
  view.UndoJoinTransactionsSince(before);
  if (view.UndoList->GetCount() > before) view.UndoJoinWithPrevious();
}

void C2DEditor::ScaleDragStep() {
  if (!FDragStarted || FSelectionGroup == nullptr) return;
  if (FScaleBeginPending) {
    if (SelectionIsEmpty()) return;
    FScrollTimer->SetEnabled(false);
    FScrollTimer->SetInterval(100);
    FScrollTimer->SetEnabled(true);
    FScaleBeginPending = false;
    if (OnScaleBegin) OnScaleBegin(this, static_cast<TScaleDirectionEnum>(FScaleMode));
  }
  const T2DPoint p = FCurPoint;
  const T2DPoint c = FScaleCentre;
  // Where the pointer stands against the fixed point since the last step.
  if (FScaleMode == 2) {
    if ((FScaleGrabPositive && p.y < c.y) || (!FScaleGrabPositive && p.y > c.y)) FScaleCrossed = -1;
  } else if (FScaleMode == 1) {
    if ((FScaleGrabPositive && p.x < c.x) || (!FScaleGrabPositive && p.x > c.x)) FScaleCrossed = -1;
  } else {
    if ((FHandleRightOfCentre && p.x < c.x) || (!FHandleRightOfCentre && p.x >= c.x)) FScaleCrossedX = -1;
    if ((FHandleAboveCentre && p.y < c.y) || (!FHandleAboveCentre && p.y >= c.y)) FScaleCrossedY = -1;
  }
  // A corner dragged across the fixed point mirrors the selection in that axis.
  auto mirrorCorner = [&] {
    if (FScaleCrossedY == -1) {
      FSelectionGroup->Scale(2, c.x, c.y, -1.0);
      FScaleSignY = -FScaleSignY;
      FScaleCrossedY = 1;
      FHandleAboveCentre = !FHandleAboveCentre;
    }
    if (FScaleCrossedX == -1) {
      FSelectionGroup->Scale(1, c.x, c.y, -1.0);
      FScaleSignX = -FScaleSignX;
      FScaleCrossedX = 1;
      FHandleRightOfCentre = !FHandleRightOfCentre;
    }
  };
  auto scaleAxis = [&](double f) {
    FScaledCount = FSelectionGroup->Scale(FScaleMode, c.x, c.y, FScaleCrossed * f);
    if (FScaleCrossed == -1) {
      FScaleSign = -FScaleSign;
      FScaleCrossed = 1;
      FScaleGrabPositive = !FScaleGrabPositive;
    }
  };
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  FSelectionGroup->GetBounds(x0, y0, x1, y1);
  if ((FMoveShift & ssCtrl) != 0) {
    // Sizes in steps of half the starting size, the nearest to the pointer; never 0.
    const double start = FScaleMode == 2 ? FScaleStartHeight : FScaleStartWidth;
    const double size = FScaleMode == 2 ? y1 - y0 : x1 - x0;
    if (std::fabs(FScaleReference * start) > 0.0001 && std::fabs(size) > 0.0001) {
      const double e = FScaleMode == 0   ? std::hypot(c.x - p.x, c.y - p.y)
                       : FScaleMode == 1 ? std::fabs(c.x - p.x)
                                         : std::fabs(c.y - p.y);
      // The size the pointer asks for, in half steps of the starting size.
      const int n = static_cast<int>(e / FScaleReference * size / (0.5 * start) + 0.50001);
      const double s = n * 0.5 * start;
      if (std::fabs(s) > 0.0001) {
        const double f = s / size;
        FScaleFactor *= f;
        if (FScaleMode == 0) {
          FConversionPending = false;
          FScaledCount = FSelectionGroup->Scale(0, c.x, c.y, f);
          FScaleReference *= f;
          mirrorCorner();
        } else {
          if (std::fabs(FScaleFactor - 1.0) > 1e-9 && std::fabs(FScaleFactor + 1.0) > 1e-9) ScaleConversionCheck();
          scaleAxis(f);
          FScaleReference *= f;
        }
      }
    }
  } else if (std::fabs(FScaleReference) > 0.0001) {
    // A snapped pointer puts the edge on the snap point; otherwise the edge keeps the distance
    // at which its handle was grabbed.
    const T2DPoint q = FLastSnapPos.x != DBL_MAX ? p : T2DPoint{p.x - FScaleGrabOffsetX, p.y - FScaleGrabOffsetY};
    double e = 0.0;
    if (FScaleMode == 1) {
      e = std::fabs(c.x - q.x);
    } else if (FScaleMode == 2) {
      e = std::fabs(c.y - q.y);
    } else {
      // The grabbed corner moves along the diagonal to the nearer of its points at the
      // pointer's y and at the pointer's x, so the proportions stay.
      const double across[4] = {q.x, q.y, q.x + 500.0, q.y};
      const double upright[4] = {q.x, q.y, q.x, q.y + 500.0};
      e = DBL_MAX;
      T2DPoint at;
      if (CrossingWithDiagonal(across, FScaleDiagonal, at)) e = std::hypot(at.x - c.x, at.y - c.y);
      if (CrossingWithDiagonal(upright, FScaleDiagonal, at)) e = std::min(e, std::hypot(at.x - c.x, at.y - c.y));
      if (e == DBL_MAX) e = FScaleReference;
    }
    const double f = e / FScaleReference;
    const double F = FScaleFactor * f;
    if (std::fabs(F) > 0.001) {
      FScaleFactor = F;
      if (FScaleMode == 0) {
        FScaledCount = FSelectionGroup->Scale(0, c.x, c.y, f);
        FScaleReference = e;
        mirrorCorner();
      } else {
        if (std::fabs(FScaleFactor - 1.0) > 1e-9) ScaleConversionCheck();
        scaleAxis(f);
        FScaleReference = e;
      }
    }
  }
  if (OnSelectionModification) OnSelectionModification(this, false);
  if (OnScaleGroup) OnScaleGroup(this, FScaleFactor, static_cast<TScaleDirectionEnum>(FScaleMode));
  Invalidate();
}

// ---------------------------------------------------------------- rotate drags

void C2DEditor::BeginRotateDrag() {
  if (FSelectionGroup == nullptr || FCurrDrawingContainer == nullptr) return;
  FFrameDragBegun = true;
  FCurrMouseMoveCommand = mmobjRotate;
  FCurrDrawingContainer->RememberSubGroups(FSelectionGroup);
  SetScreenCursor(crCross);
  FRotateAngle = FRotateStartAngle = DBL_MAX;
  FRotateTotalAngle = 0.0;
  FScaledCount = 0;
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  FSelectionGroup->GetBounds(x0, y0, x1, y1);
  const double cx = FSelectionGroup->GetCentreX(), cy = FSelectionGroup->GetCentreY();
  // The frame turned while the drag goes, about the rotation centre.
  FRotateFrameBounds[0] = x0 - cx;
  FRotateFrameBounds[1] = y0 - cy;
  FRotateFrameBounds[2] = x1 - cx;
  FRotateFrameBounds[3] = y1 - cy;
}

void C2DEditor::RotateDragStep() {
  if (!FDragStarted || FSelectionGroup == nullptr) return;
  const double ox = FSelectionGroup->GetCentreX(), oy = FSelectionGroup->GetCentreY();
  double previous = 0.0, length = 0.0;
  CartesianToPolar(FPrevPoint.x - ox, FPrevPoint.y - oy, previous, length);
  CartesianToPolar(FCurPoint.x - ox, FCurPoint.y - oy, FRotatePointerAngle, length);
  if (FRotateStartAngle == DBL_MAX) {
    FRotateStartAngle = FRotateAngle = previous;
    FRotateTotalAngle = 0.0;
  }
  if ((FMoveShift & ssCtrl) != 0 && RotationStep > 0.0) {
    // Turns of whole steps from where the drag began.
    double delta = FRotatePointerAngle - FRotateStartAngle;
    if (delta >= kTwoPi) {
      delta -= std::trunc(delta / kTwoPi) * kTwoPi;
    } else if (delta < 0.0) {
      delta -= (std::trunc(delta / kTwoPi) - 1.0) * kTwoPi;
    }
    const int n = static_cast<int>(delta / RotationStep + 0.50001);
    const double target = n * RotationStep + FRotateStartAngle;
    const double turn = ShortestTurn(target - FRotateAngle);
    if (std::fabs(turn) > 1e-10) {
      FScaledCount = FSelectionGroup->Rotate(ox, oy, turn);
      FRotateTotalAngle += turn;
      FRotateAngle = target;
    }
  } else {
    const double turn = ShortestTurn(FRotatePointerAngle - FRotateAngle);
    FScaledCount = FSelectionGroup->Rotate(ox, oy, turn);
    FRotateTotalAngle += turn;
    FRotateAngle = FRotatePointerAngle;
  }
  if (OnSelectionModification) OnSelectionModification(this, false);
  if (OnRotateGroup) OnRotateGroup(this, FRotateTotalAngle);
  Invalidate();
}

void C2DEditor::EndRotateDrag() {
  // A drag that turned nothing, or turned back to where it began, is no step.
  if (FScaledCount == 0 || std::fabs(FRotateTotalAngle) <= 1e-10 || FCurrDrawingContainer == nullptr) return;
  CDrawingContainer& view = *FCurrDrawingContainer;
  view.RepairRememberedSubGroups();
  // The rotation centre stays where it was, not in the middle of the turned box.
  FSelectionGroup->SetCentreX(FSelectionGroup->GetCentreX());
  FSelectionGroup->SetCentreY(FSelectionGroup->GetCentreY());
  view.UndoRecordRotate(true, FRotateTotalAngle, FSelectionGroup->GetCentreX(), FSelectionGroup->GetCentreY());
  FIntersectCacheStale = true;
  SelectionModifiedLater();
  Invalidate();
}

// ---------------------------------------------------------------- the rotation centre

void C2DEditor::CentreDragStep() {
  if (!FDragStarted || FSelectionGroup == nullptr) return;
  FScrollTimer->SetEnabled(false);
  FScrollTimer->SetInterval(100);
  FScrollTimer->SetEnabled(true);
  FSelectionGroup->SetCentreX(FCurPoint.x);
  FSelectionGroup->SetCentreY(FCurPoint.y);
  InvalidateSelectionBounds();
}
