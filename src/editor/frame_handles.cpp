// The frame around the selection with its handles, the outline of a frame-only drag, the
// toggle between the resize and the rotate frame, and the end of a scale drag (minimum size,
// undo records with their mirror cases, the veto of short gestures).
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "drawing/circular.h"
#include "drawing/drawing_container.h"
#include "drawing/group.h"
#include "drawing/text_objects.h"
#include "editor/editor_control.h"
#include "editor/numeric_panel.h"
#include "editor/editor_resources.h"
#include "foundation/cursor_stack.h"
#include "geometry/polygon.h"

namespace {

// The angles of a rotate drag are kept in radians, while the painter's Rotate takes degrees, as
// the arrow turns of 90 and 180 show.
constexpr double kDegreesPerRadian = 57.29577951308232;

}  // namespace

// ---------------------------------------------------------------- the frame

void C2DEditor::BuildActRect(unsigned renderMode) {
  // In select mode the same shapes are drawn, but each part loads its own pick name first. A
  // handle therefore has to be drawn at the same place in both modes, or a press would miss what
  // the user sees.
  CEditorPainter* painter = FSurface.GetPainter();
  if (painter == nullptr || FCurrDrawingContainer == nullptr || FSelectionGroup == nullptr) return;
  CDrawingContainer& view = *FCurrDrawingContainer;
  const bool partial = view.HighlightList.GetCount() > 0;
  // Highlighted items get a frame even with an empty selection or while nodes can be moved;
  // without them, either state suppresses the frame.
  if (!partial && (SelectionIsEmpty() || GetEnableMovingNode())) return;
  const bool select = renderMode == kSelectMode;
  const bool rotating = FCurrMouseMoveCommand == mmobjRotate;
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  // BeginRotateDrag stored these bounds relative to the rotation centre, so they are only valid
  // together with the Translate to that centre below. The other two branches give plain drawing
  // coordinates.
  if (rotating) {
    x0 = FRotateFrameBounds[0];
    y0 = FRotateFrameBounds[1];
    x1 = FRotateFrameBounds[2];
    y1 = FRotateFrameBounds[3];
  } else if (partial) {
    bool first = true;
    for (CGraphic* item : view.HighlightList) {
      double a = 0, b = 0, c = 0, d = 0;
      item->GetBounds(a, b, c, d);
      // The first item sets the box. Starting the min and max from the zeros above would stretch
      // the frame to the origin.
      if (first) {
        x0 = a, y0 = b, x1 = c, y1 = d;
        first = false;
      } else {
        x0 = std::min(x0, a), y0 = std::min(y0, b), x1 = std::max(x1, c), y1 = std::max(y1, d);
      }
    }
  } else {
    FSelectionGroup->GetBounds(x0, y0, x1, y1);
  }
  const double px = FDrawState.PixelSize;
  // The margin is 10 screen pixels expressed in drawing units: with a PixelSize of 0.5 the frame
  // stands 5 units outside the bounds at each side.
  const double margin = 10.0 * px;
  x0 -= margin, y0 -= margin, x1 += margin, y1 += margin;
  const double mx = (x0 + x1) / 2.0, my = (y0 + y1) / 2.0;
  // Every arrow is 20 pixels long.
  const double arrowScale = 20.0 * px / GetArrowLength();

  painter->SetColour(0.0, 0.0, 0.0, 1.0);
  {
    TPaintMatrixGuard matrix(*painter);
    if (rotating) {
      painter->Translate(FSelectionGroup->GetCentreX(), FSelectionGroup->GetCentreY(), 0.0);
      // The frame turns with the selection while it is dragged.
      if (FRotateStartAngle != DBL_MAX && FRotateAngle != DBL_MAX)
        painter->Rotate((FRotateAngle - FRotateStartAngle) * kDegreesPerRadian);
    }
    painter->SetStipple(true, kDashPattern);
    if (select) painter->LoadName(kFrameOutlineName);
    painter->Begin(TPaintPrimitive::LineLoop);
    painter->Vertex(x0, y0);
    painter->Vertex(x1, y0);
    painter->Vertex(x1, y1);
    painter->Vertex(x0, y1);
    painter->End();
    painter->SetStipple(false);
    painter->SetColour(0.0, 0.0, 0.0, 1.0);
    if (!FRotateFrame) {
      // The order fixes the meaning of each name: 0 and 1 are the middles at y1 and y0, 2 and 3
      // the middles at x0 and x1, 4 to 7 the corners. The switch in BeginScaleDrag relies on the
      // same order, so change both together.
      const double handles[8][2] = {{mx, y1}, {mx, y0}, {x0, my}, {x1, my}, {x0, y1}, {x0, y0}, {x1, y1}, {x1, y0}};
      for (int i = 0; i < 8; ++i) {
        if (select) painter->LoadName(static_cast<std::uint32_t>(kFirstHandleName + i));
        drawbp(handles[i][0], handles[i][1], 7);
      }
    } else if (CPolygon* arrow = GetArrowPolygon()) {
      struct TArrow {
        int name;
        double x, y, turn;
      };
      // The arrows reuse the names of the corner handles, 4 to 7. BeginHandleDrag starts a
      // rotation only for these names while the rotate frame is shown.
      const TArrow arrows[4] = {{kFirstHandleName + 4, x0, y1, 0.0},
                                {kFirstHandleName + 5, x0, y0, 90.0},
                                {kFirstHandleName + 6, x1, y1, -90.0},
                                {kFirstHandleName + 7, x1, y0, 180.0}};
      for (const TArrow& a : arrows) {
        if (select) painter->LoadName(static_cast<std::uint32_t>(a.name));
        // Each arrow gets its own matrix guard, so its translation, turn and scale are gone before
        // the next one is placed.
        TPaintMatrixGuard corner(*painter);
        painter->Translate(a.x, a.y, 0.0);
        if (a.turn != 0.0) painter->Rotate(a.turn);
        painter->Scale(arrowScale, arrowScale, 1.0);
        painter->FillPolygon(*arrow, kNoOwnColour, 1.0f);
      }
    }
  }
  // The centre marker is drawn after the matrix guard has ended, because its coordinates are
  // absolute and must not be shifted or turned with the frame.
  if (!FRotateFrame) return;
  try {
    if (select) painter->LoadName(kRotationCentreName);
    const double cx = FSelectionGroup->GetCentreX(), cy = FSelectionGroup->GetCentreY();
    DrawCircleGL(*painter, cx, cy, 7.0 * px, false, px);
    DrawCircleGL(*painter, cx, cy, 3.5 * px, true, px);
  } catch (const std::exception&) {
    // A centre that cannot be drawn is put back in the middle; the next paint shows it.
    FSelectionGroup->UpdateCentre();
    Invalidate();
  }
}

void C2DEditor::ShowFrameAroundSelection() {
  // Only a frame-only drag under way shows the outline; a repaint replaces it otherwise.
  if (SelectionIsEmpty() || !(FFrameDragBegun && FDragStarted) || FOffscreen) {
    FSurface.HideDragFrame();
    return;
  }
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  FSelectionGroup->GetBounds(x0, y0, x1, y1);
  // The corners run around the box, so that joining them in order gives its outline and not two
  // crossing diagonals.
  double wx[4] = {x0, x1, x1, x0}, wy[4] = {y0, y0, y1, y1};
  // DBL_MAX marks a rotate drag that has not made its first step yet; there is no angle to
  // subtract until RotateDragStep sets both.
  if (FCurrMouseMoveCommand == mmobjRotate && FRotateStartAngle != DBL_MAX && FRotateAngle != DBL_MAX) {
    const double cx = FSelectionGroup->GetCentreX(), cy = FSelectionGroup->GetCentreY();
    const double a = FRotateAngle - FRotateStartAngle, c = std::cos(a), s = std::sin(a);
    for (int i = 0; i < 4; ++i) {
      const double dx = wx[i] - cx, dy = wy[i] - cy;
      wx[i] = cx + dx * c - dy * s;
      wy[i] = cy + dx * s + dy * c;
    }
  }
  int px[4] = {}, py[4] = {};
  for (int i = 0; i < 4; ++i) WorldToClientPixel(wx[i], wy[i], px[i], py[i]);
  FSurface.ShowDragFrame(px, py);
}

void C2DEditor::ChangeTypeRect() {
  // Only the look and the meaning of the handles change here; the selection itself is untouched.
  FRotateFrame = !FRotateFrame;
  FFrameTogglePending = false;
  if (DraggingType == dtShowContents) Invalidate();
}

void C2DEditor::ChangeTypeRectTimerEvent() {
  // The timer is switched off first, so one start gives at most one toggle, also when the
  // selection has been emptied in the meantime.
  FChangeTypeRectTimer->SetEnabled(false);
  if (SelectionIsEmpty()) {
    FFrameTogglePending = false;
    return;
  }
  ChangeTypeRect();
  // ChangeTypeRect repaints only under dtShowContents; this call covers the other dragging types.
  Invalidate();
}

double C2DEditor::RetCurrentDeltaX() const { return FDragStarted ? FCurPoint.x - FPrevPoint.x : 0.0; }
double C2DEditor::RetCurrentDeltaY() const { return FDragStarted ? FCurPoint.y - FPrevPoint.y : 0.0; }

// Takes back a move in progress by shifting the group by the negated sum of its offsets, and
// writes no undo record. For other commands it does nothing.
void C2DEditor::CancelMoveGroup() {
  if (FCurrMouseMoveCommand != mmobjMove) return;
  FCurrentEditorMode = edSelect;
  FCurrMouseMoveCommand = mmNone;
  FScrollTimer->SetEnabled(false);
  if (FSelectionGroup != nullptr) FSelectionGroup->Move(-FMoveOffsetX, -FMoveOffsetY);
  FMoveOffsetX = FMoveOffsetY = 0.0;
  SetScreenCursor(crDefault);
  // The drag is over: the picture follows again.
  FFrameDragBegun = false;
  FSurface.HideDragFrame();
  Invalidate();
}

// ---------------------------------------------------------------- scale drags

bool C2DEditor::NeedScalingTmpGroup() {
  // Mode 0 scales both axes alike, which keeps a circle a circle. Only modes 1 (x alone) and 2 (y
  // alone) can need a conversion.
  if ((FScaleMode != 1 && FScaleMode != 2) || FSelectionGroup == nullptr) return false;
  for (CGraphic* item : FSelectionGroup->GroupObj) {
    // Auxiliary items never cause a conversion by themselves.
    if (item->Auxiliary) continue;
    if (dynamic_cast<CArc*>(item) != nullptr || dynamic_cast<CCircle*>(item) != nullptr ||
        dynamic_cast<COutLineTTFText*>(item) != nullptr)
      return true;
  }
  return false;
}

// Sets up the state that ScaleDragStep advances and PostGroupScaled evaluates. Nothing is scaled
// yet.
void C2DEditor::BeginScaleDrag(int handle, bool aboutCentre) {
  if (FSelectionGroup == nullptr || FCurrDrawingContainer == nullptr) return;
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  FSelectionGroup->GetBounds(x0, y0, x1, y1);
  const double cx = (x0 + x1) / 2.0, cy = (y0 + y1) / 2.0;
  FFrameDragBegun = true;
  // A selection without width has no corners to drag: they act as the middle of their edge.
  if (static_cast<float>(x1 - x0) <= 0.0001f) {
    // The corners at y1 become the middle handle at y1, and those at y0 the middle handle at y0.
    // The drag then runs in mode 2 and leaves the missing width alone.
    if (handle == kFirstHandleName + 4 || handle == kFirstHandleName + 6) handle = kFirstHandleName;
    if (handle == kFirstHandleName + 5 || handle == kFirstHandleName + 7) handle = kFirstHandleName + 1;
    FPickedIdent = handle;
  }
  struct TScaleHandle {
    std::uint8_t mode;
    double fixedX, fixedY, grabX, grabY;
  };
  TScaleHandle h{};
  // Each case names the grabbed point and the point opposite it, which stays fixed. For a box from
  // (0, 0) to (10, 4), handle 6 grabs (10, 4) and fixes (0, 0).
  switch (handle - kFirstHandleName) {
    case 0: h = {2, cx, y0, cx, y1}; break;
    case 1: h = {2, cx, y1, cx, y0}; break;
    case 2: h = {1, x1, cy, x0, cy}; break;
    case 3: h = {1, x0, cy, x1, cy}; break;
    case 4: h = {0, x1, y0, x0, y1}; break;
    case 5: h = {0, x1, y1, x0, y0}; break;
    case 6: h = {0, x0, y0, x1, y1}; break;
    default: h = {0, x0, y1, x1, y0}; break;
  }
  FScaleMode = h.mode;
  FScaleCentre = aboutCentre ? T2DPoint{cx, cy} : T2DPoint{h.fixedX, h.fixedY};
  FScaleFactor = 1.0;
  FScaleStartWidth = x1 - x0;
  FScaleStartHeight = y1 - y0;
  // The signs hold the mirror state reached so far, while the crossed values are set to -1 for a
  // single step and put back to 1 once the mirror is done. FScaleFactor itself stays positive.
  FScaleSign = FScaleSignX = FScaleSignY = 1;
  FScaleCrossed = FScaleCrossedX = FScaleCrossedY = 1;
  // The start copies are never changed during the drag; PostGroupScaled compares them with the
  // current sides to find the mirrored axes.
  FHandleRightOfCentre = FStartHandleRightOfCentre = h.grabX > FScaleCentre.x;
  FHandleAboveCentre = FStartHandleAboveCentre = h.grabY > FScaleCentre.y;
  FScaleBeginPending = true;
  // Arcs, circles and outline texts cannot follow one axis: the host is asked once.
  FConversionPending = h.mode != 0;
  // A handle grabbed outside the box keeps its distance from the pointer.
  const T2DPoint d = FDownPoint;
  // With x1 at 10 and the press at 12 the offset is 2, and a free drag without a snap subtracts it
  // from the pointer. A press inside the box gives 0.
  FScaleGrabOffsetX = d.x > x1 ? d.x - x1 : (d.x < x0 ? d.x - x0 : 0.0);
  FScaleGrabOffsetY = d.y > y1 ? d.y - y1 : (d.y < y0 ? d.y - y0 : 0.0);
  const T2DPoint c = FScaleCentre;
  if (h.mode == 1) {
    // The reference is the distance from the fixed point to the edge. Each step divides the
    // pointer's distance by it: 15 against a reference of 10 scales by 1.5, and 15 becomes the new
    // reference.
    FScaleReference = std::fabs(c.x - h.grabX);
    FScaleGrabPositive = h.grabX > c.x;
  } else if (h.mode == 2) {
    FScaleReference = std::fabs(c.y - h.grabY);
    FScaleGrabPositive = h.grabY > c.y;
  } else {
    FScaleReference = std::hypot(c.x - h.grabX, c.y - h.grabY);
    FScaleGrabPositive = h.grabX > c.x;
    // The diagonal from the fixed point through the grabbed corner is the line on which a free
    // corner drag measures, which keeps the proportions.
    FScaleDiagonal[0] = c.x;
    FScaleDiagonal[1] = c.y;
    FScaleDiagonal[2] = h.grabX;
    FScaleDiagonal[3] = h.grabY;
  }
  FPrimitivesConverted = false;
  FScaledCount = 0;
  FGroupScaled = false;
  FCurrMouseMoveCommand = mmobjResize;
  // PostGroupScaled undoes back to this count when it has to take a conversion back.
  FUndoCountAtDragStart = FCurrDrawingContainer->UndoList->GetCount();
  FDragStarted = false;
  FIntersectCacheStale = true;
  FDragStartTick = TickCount();
  FScrollTimer->SetInterval(100);
  FScrollTimer->SetEnabled(true);
  FCurrDrawingContainer->RememberSubGroups(FSelectionGroup);
  // The saved selection is needed later, to mirror the original items after a conversion is taken
  // back and to refill a selection found empty at the end.
  FSavedSelection = FCurrDrawingContainer->SaveSelectObjects();
  SetScreenCursor(crCross);
}

void C2DEditor::PostGroupScaled() {
  if (FCurrDrawingContainer == nullptr || FSelectionGroup == nullptr) return;
  CDrawingContainer& view = *FCurrDrawingContainer;
  // A factor within 0.0001 of 1 counts as no change, unless the selection is mirrored: a pure flip
  // has factor 1 and must still be recorded.
  bool record = true;
  if (FScaleMode == 0) {
    if (FScaleSignX == 1 && FScaleSignY == 1) record = std::fabs(FScaleFactor - 1.0) > 0.0001;
  } else if (FScaleSign == 1) {
    record = std::fabs(FScaleFactor - 1.0) > 0.0001;
  }
  if (FScaledCount == 0 || !record) {
    FGroupScaled = false;
    return;
  }
  FGroupScaled = true;
  view.RepairRememberedSubGroups();
  const double cx = FScaleCentre.x, cy = FScaleCentre.y;
  if (FScaleMode == 0) {
    // No side of a scaled selection ends shorter than 0.01; a side of no length (the height of a
    // horizontal line) stays so and does not count.
    const double w = std::fabs(FScaleStartWidth * FScaleFactor), h = std::fabs(FScaleStartHeight * FScaleFactor);
    // The shorter side that has a length decides. A selection 100 by 2 scaled by 0.001 has sides
    // 0.1 and 0.002, so f is 5, the factor becomes 0.005 and the height ends at 0.01.
    const double m = w <= 0.0001 ? h : (h <= 0.0001 ? w : std::min(w, h));
    if (m > 0.0001 && m < 0.01) {
      const double f = 0.01 / m;
      FScaleFactor *= f;
      // The group already carries the drag's scaling, so only the correction f is applied, while
      // the record below takes the corrected total.
      FSelectionGroup->Scale(0, cx, cy, f);
    }
    const bool mirroredX = FHandleRightOfCentre != FStartHandleRightOfCentre;
    const bool mirroredY = FHandleAboveCentre != FStartHandleAboveCentre;
    // Mirroring in both axes equals one scaling by the negative factor, so factor 2 is recorded as
    // -2. A mirror in one axis cannot be written that way and needs a second record.
    if (mirroredX && mirroredY) {
      view.UndoRecordScale(0, true, -FScaleFactor, cx, cy);
    } else {
      view.UndoRecordScale(0, true, FScaleFactor, cx, cy);
      if (mirroredX) view.UndoRecordScale(1, false, -1.0, cx, cy);
      else if (mirroredY) view.UndoRecordScale(2, false, -1.0, cx, cy);
    }
  } else {
    // Rounding to one decimal lets a near mirror count as exact: a factor of 0.97 with sign -1
    // rounds to 1.0 and passes the test.
    const double rounded = std::round(FScaleFactor * 10.0) / 10.0;
    if ((FMoveShift & ssCtrl) != 0 && std::fabs(rounded * FScaleSign + 1.0) <= 1e-9 && FPrimitivesConverted) {
      // An exact mirror of converted items: the conversion is taken back and the original
      // items are mirrored instead.
      FCurrMouseMoveCommand = mmNone;
      {
        struct TResume {
          C2DEditor& editor;
          // The destructor restores the resize command even if an undo throws. It also clears the
          // conversion flag, so OnScaleEnd later reports no conversion.
          ~TResume() {
            editor.FCurrMouseMoveCommand = mmobjResize;
            editor.FPrimitivesConverted = false;
          }
        } resume{*this};
        view.RestoreSelectObjects(FSavedSelection.get());
        // The drag left the items scaled by -FScaleFactor; multiplying by -1 / FScaleFactor brings
        // them back to their starting size before the undos run.
        FSelectionGroup->Scale(FScaleMode, cx, cy, -1.0 / FScaleFactor);
        // Each undo shortens the list; one that cannot ends the loop.
        for (int count = view.UndoList->GetCount(); count > FUndoCountAtDragStart;) {
          MakeUndo();
          const int now = view.UndoList->GetCount();
          if (now >= count) break;
          count = now;
        }
      }
      // The selection is restored a second time because the undos have run since, and only then is
      // the saved copy released.
      view.RestoreSelectObjects(FSavedSelection.get());
      FSavedSelection.reset();
      FSelectionGroup->Scale(FScaleMode, cx, cy, -1.0);
      // The mirror is now the whole change. With FScaleSign still at -1, the record below is
      // written with -1.
      FScaleFactor = 1.0;
    }
    const double start = FScaleMode == 1 ? FScaleStartWidth : FScaleStartHeight;
    const double size = std::fabs(start * FScaleFactor);
    // A size of exactly 0 is left out, as it would divide by zero. A start of 5 at factor 0.001
    // gives 0.005, so f is 2 and the size ends at 0.01.
    if (size < 0.01 && size > 0.0) {
      const double f = 0.01 / size;
      FScaleFactor *= f;
      FSelectionGroup->Scale(FScaleMode, cx, cy, f);
    }
    view.UndoRecordScale(FScaleMode, true, FScaleSign == 1 ? FScaleFactor : -FScaleFactor, cx, cy);
  }
  if (DraggingType == dtShowOnlyFrame) Invalidate();
  bool accept = true;
  // The record already exists when the host is asked, so a refusal is carried out as an undo.
  // Clearing FGroupScaled then keeps EndScaleDrag from reporting a scaling on a normal release.
  if (OnShortResizeTimeEvent && TickCount() - FDragStartTick <= ShortMoveResizeTime) {
    OnShortResizeTimeEvent(this, accept);
    if (!accept) {
      view.Undo();
      FGroupScaled = false;
    }
  }
  if (accept) SelectionModifiedLater();
}

// With releaseLost the scroll timer is left as it is, and OnScaleEnd is raised even if nothing was
// scaled.
void C2DEditor::EndScaleDrag(bool releaseLost) {
  if (!releaseLost) FScrollTimer->SetEnabled(false);
  PostGroupScaled();
  // This must follow PostGroupScaled, which can set the command back to mmobjResize on its way.
  FCurrMouseMoveCommand = mmNone;
  if ((FGroupScaled || releaseLost) && OnScaleEnd) OnScaleEnd(this, FPrimitivesConverted);
  if (SelectionIsEmpty() && FSavedSelection && FCurrDrawingContainer != nullptr) {
    FCurrDrawingContainer->RestoreSelectObjects(FSavedSelection.get());
    FSavedSelection.reset();
  }
  if (NumericPanel == nullptr || FSelectionGroup == nullptr) return;
  if (!releaseLost) {
    NumericPanel->ShowGroup(FSelectionGroup);
  } else if (!SelectionIsEmpty()) {
    // A drag finished at the next press shows one item as itself.
    if (FSelectionGroup->GetObjCount() + FSelectionGroup->GetGroupCount() > 1) NumericPanel->ShowGroup(FSelectionGroup);
    else if (FSelectionGroup->GetObjCount() == 1) NumericPanel->ShowPrimitive(FSelectionGroup->GetObj(0));
    else NumericPanel->ShowPrimitive(FSelectionGroup->GetSubGroup(0));
  }
}
