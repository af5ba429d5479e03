// Drawing new lines with the mouse: straights, circles, arcs (centre, start, end), texts, splines
// and rectangles, each from its first press to the press that adds it to the view (or the right
// press that cancels it), the press point taken from the snap search, the 15-degree lock of
// straights and splines under Ctrl, the measuring straight, and a rectangle started on a corner
// of another one.
#include <cfloat>
#include <cmath>

#include "drawing/circular.h"
#include "drawing/drawing_container.h"
#include "drawing/group.h"
#include "drawing/kernel/contour_geometry.h"
#include "drawing/outline_font.h"
#include "drawing/spline.h"
#include "drawing/straight.h"
#include "drawing/text_objects.h"
#include "editor/editor_control.h"
#include "foundation/angles.h"
#include "foundation/cursor_stack.h"

namespace {

// 15 degrees.
constexpr double kDirectionStep = 0.2617993877991494;
// A drawn line no longer than this is no line: it is thrown away.
constexpr double kShortestDrawnLine = 0.0001;

// The angle brought into 0 .. 2 pi by whole turns, as the arc's sweep is measured.
double WrapAngle(double a) {
  if (a >= kTwoPi) {
    const double n = std::trunc(a / kTwoPi);
    a -= n * kTwoPi;
  } else if (a < 0.0) {
    const double n = std::trunc(a / kTwoPi);
    a -= (n - 1.0) * kTwoPi;
  }
  return a;
}

// A straight of no length at the press point, drawn in the rubber-band colour until released.
CStraight* NewStraightAt(CDrawingContainer& view, const T2DPoint& at) {
  CStraight* line = view.CreateStraight(-1);
  line->PositionX = at.x;
  line->PositionY = at.y;
  line->DeltaX = line->DeltaY = 0.0;
  line->DrawAttributes.Colour = 0;
  line->UpdateCentre();
  return line;
}

}  // namespace

void C2DEditor::SetNewTextFont(const StrokeFontRec* font) {
  if (font != nullptr) FNewTextFont = font;
}

// ---------------------------------------------------------------- common steps

void C2DEditor::StartDrawing() {
  FClickCount = 1;
  FScrollTimer->SetEnabled(false);
  FScrollTimer->SetInterval(100);
  FScrollTimer->SetEnabled(true);
  FSurface.CaptureMouse();
  // The drawing cursors are the cross; the one on screen is put back when the drawing ends.
  if (!FDrawCursorPushed) {
    PushCursor();
    FDrawCursorPushed = true;
  }
  SetScreenCursor(crCross);
  // Snapping finds the crossings of the drawing as it now is.
  FIntersectCacheStale = true;
  ReBuildIntersectPointCache(false);
}

void C2DEditor::FinishDrawing() {
  FScrollTimer->SetEnabled(false);
  FSurface.ReleaseMouseCapture();
  if (FDrawCursorPushed && CursorsManager().Depth() > 0) PopCursor();
  FDrawCursorPushed = false;
}

void C2DEditor::AddDrawnObject(CGraphic* item) {
  CDrawingContainer& view = *FCurrDrawingContainer;
  item->SetIdent(view.NextObjIdent++);
  item->MarkChanged();
  item->UpdateCentre();
  if (view.GraphObjList->IndexOf(item) < 0) view.GraphObjList->Add(item);
  view.UndoRecordObjAdded(item, true);
  FIntersectCacheStale = true;
  if (OnObjectCreate) OnObjectCreate(this, item);
}

void C2DEditor::CancelDrawingByButton() {
  const bool text = FCurrentEditorMode == edText;
  const bool drawing = text ? FNewText != nullptr : PresentDrawingObject();
  if (!drawing) return;
  if (OnObjectCancel) OnObjectCancel(this);
  if (text) {
    CAbstractText* item = FNewText;
    FNewText = nullptr;
    if (FCurrDrawingContainer != nullptr) FCurrDrawingContainer->DeleteItem(item);
    if (OnSelectionModification) OnSelectionModification(this, false);
    Invalidate();
    return;  // nothing was started for a text
  }
  FNewStraight.reset();
  FNewCircle.reset();
  FNewArc.reset();
  FNewSpline.reset();
  for (auto& side : FNewRect) side.reset();
  if (OnSelectionModification) OnSelectionModification(this, false);
  FinishDrawing();
  Invalidate();
}

// ---------------------------------------------------------------- the state machine's steps

void C2DEditor::DrawModeCommand(cpMouseCommandEnum command) {
  if (FCurrDrawingContainer == nullptr) return;
  if (command == cpMouseDown && FDownButton == mbRight) {
    CancelDrawingByButton();
    return;
  }
  if (command == cpMouseDown && FDownButton != mbLeft) return;
  switch (FCurrentEditorMode) {
    case edStraight: StraightCommand(command); break;
    case edCircle: CircleCommand(command); break;
    case edArc: ArcCommand(command); break;
    case edText: TextCommand(command); break;
    case edSpline: SplineCommand(command); break;
    case edRectangle: RectangleCommand(command); break;
    default: break;
  }
}

T2DPoint C2DEditor::DrawModeDownPoint(int x, int y) {
  T2DPoint point;
  const bool found = FindSnapPoint(x, y, point);
  if (!found) retcurrentXY(x, y, point.x, point.y);
  if (found && FCurrentEditorMode == edRectangle && !FNewRect[0]) CheckRectangleFromCorner(point);
  return point;
}

bool C2DEditor::FindSnapPoint(int x, int y, T2DPoint& point) {
  double sx = DBL_MAX, sy = DBL_MAX;
  retnearestsnappoint(x, y, sx, sy);
  if (sx == DBL_MAX) return false;
  point = T2DPoint{sx, sy};
  return true;
}

bool C2DEditor::ConstrainDrawDirection() {
  // Only a line under way has a direction to hold.
  const bool straight = FCurrentEditorMode == edStraight && FNewStraight;
  const bool spline = FCurrentEditorMode == edSpline && FNewSpline;
  if (!straight && !spline) return false;
  if (FSnapEnabled && FLastSnapPos.x != DBL_MAX) FCurPoint = FLastSnapPos;
  const double dx = FCurPoint.x - FDownPoint.x, dy = FCurPoint.y - FDownPoint.y;
  const double a0 = WrapAngle(VectorAngle(dx, dy));
  const int n = static_cast<int>(a0 / kDirectionStep + 0.50001);
  const double a = WrapAngle(n * kDirectionStep);
  // The pointer's foot on the line through the start in the chosen direction.
  const double ux = std::cos(a), uy = std::sin(a);
  const double along = dx * ux + dy * uy;
  FCurPoint = T2DPoint{FDownPoint.x + along * ux, FDownPoint.y + along * uy};
  return true;
}

// ---------------------------------------------------------------- straights

void C2DEditor::StraightCommand(cpMouseCommandEnum command) {
  CDrawingContainer& view = *FCurrDrawingContainer;
  if (command == cpMouseMove) {
    if (!FNewStraight) return;
    FNewStraight->DeltaX = FCurPoint.x - FNewStraight->PositionX;
    FNewStraight->DeltaY = FCurPoint.y - FNewStraight->PositionY;
    FNewStraight->UpdateCentre();
    InvalidateSelectionBounds();
    return;
  }
  if (command != cpMouseDown) return;
  if (!FNewStraight) {
    FNewStraight.reset(NewStraightAt(view, FDownPoint));
    StartDrawing();
    return;
  }
  if (++FClickCount != 2) return;
  const bool isLine = FNewStraight->GetLineLength() > kShortestDrawnLine;
  if (isLine && DrawLineForDistCalc) {
    // Kept for measuring only: no ident, not in the view, gone at the next press.
    FDistCalcLine = std::move(FNewStraight);
    FinishDrawing();
  } else if (isLine) {
    FRotateFrame = false;
    CStraight* line = FNewStraight.release();
    FinishDrawing();
    AddDrawnObject(line);
  } else {
    FNewStraight.reset();
    if (OnSelectionModification) OnSelectionModification(this, false);
    FinishDrawing();
  }
  Invalidate();
}

// ---------------------------------------------------------------- circles

void C2DEditor::CircleCommand(cpMouseCommandEnum command) {
  CDrawingContainer& view = *FCurrDrawingContainer;
  if (command == cpMouseMove) {
    if (!FNewCircle) return;
    FNewCircle->Radius = std::hypot(FCurPoint.x - FNewCircle->PositionX, FCurPoint.y - FNewCircle->PositionY);
    FNewCircle->UpdateCentre();
    InvalidateSelectionBounds();
    return;
  }
  if (command != cpMouseDown) return;
  if (!FNewCircle) {
    FNewCircle.reset(view.CreateCircle(-1));
    FNewCircle->PositionX = FDownPoint.x;
    FNewCircle->PositionY = FDownPoint.y;
    FNewCircle->Radius = 0.0;
    FNewCircle->DrawAttributes.Colour = 0;
    FNewCircle->UpdateCentre();
    StartDrawing();
    return;
  }
  if (++FClickCount != 2) return;
  // A press at the centre is no circle: the drawing goes on.
  if (!(std::fabs(static_cast<float>(FNewCircle->Radius)) > 0.0001f)) {
    --FClickCount;
    return;
  }
  FRotateFrame = false;
  CCircle* circle = FNewCircle.release();
  FinishDrawing();
  AddDrawnObject(circle);
  InvalidateSinglePrimitive(circle);
}

// ---------------------------------------------------------------- arcs

void C2DEditor::ArcCommand(cpMouseCommandEnum command) {
  CDrawingContainer& view = *FCurrDrawingContainer;
  if (command == cpMouseMove) {
    if (FNewCircle) {
      double angle = 0.0, radius = 0.0;
      CartesianToPolar(FCurPoint.x - FNewCircle->PositionX, FCurPoint.y - FNewCircle->PositionY, angle, radius);
      FDrawAngle = angle;
      FNewCircle->Radius = radius;
      FNewCircle->UpdateCentre();
      InvalidateSelectionBounds();
    } else if (FNewArc) {
      // Counter-clockwise from the start direction to the pointer.
      const double a = WrapAngle(VectorAngle(FCurPoint.x - FNewArc->PositionX, FCurPoint.y - FNewArc->PositionY) -
                                 FNewArc->StartAngle);
      FDrawAngle = a;
      FNewArc->SetDeltaAngle(a);
      FNewArc->UpdateCentre();
      InvalidateSelectionBounds();
    }
    return;
  }
  if (command != cpMouseDown) return;
  if (!FNewCircle && !FNewArc) {
    FNewCircle.reset(view.CreateCircle(-1));
    FNewCircle->PositionX = FDownPoint.x;
    FNewCircle->PositionY = FDownPoint.y;
    FNewCircle->Radius = 0.0;
    FNewCircle->DrawAttributes.Colour = 0;
    FNewCircle->UpdateCentre();
    FDrawAngle = 0.0;
    StartDrawing();
    return;
  }
  ++FClickCount;
  if (FClickCount == 2 && FNewCircle) {
    if (!(std::fabs(FNewCircle->Radius) > 0.0001)) {
      --FClickCount;
      return;
    }
    FRotateFrame = false;
    FNewArc.reset(view.CreateArc(-1));
    FNewArc->PositionX = FNewCircle->PositionX;
    FNewArc->PositionY = FNewCircle->PositionY;
    FNewArc->Radius = FNewCircle->Radius;
    FNewArc->DrawAttributes.Colour = 0;
    FNewCircle.reset();
    FNewArc->SetStartAngle(FDrawAngle);
    FNewArc->SetDeltaAngle(0.0);
    FNewArc->UpdateCentre();
    InvalidateSelectionBounds();
  } else if (FClickCount == 3 && FNewArc) {
    if (!(std::fabs(FNewArc->DeltaAngle) > 0.0001)) {
      --FClickCount;
      return;
    }
    CArc* arc = FNewArc.release();
    FinishDrawing();
    AddDrawnObject(arc);
    Invalidate();
  } else {
    --FClickCount;
  }
}

// ---------------------------------------------------------------- texts

void C2DEditor::TextCommand(cpMouseCommandEnum command) {
  if (command != cpMouseDown) return;
  CDrawingContainer& view = *FCurrDrawingContainer;
  if (FNewText == nullptr) {
    FClickCount = 1;
    FCaretVisible = false;
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    RetWindowMinMax(minX, minY, maxX, maxY);
    // 5 % of the window's height, at the press, mirrored as the view is.
    const double height = 0.05 * std::fabs(maxY - minY);
    if (FNewTextKind == 0) {
      FNewText = view.AddText(FMirrorX, FMirrorY, FDownPoint, height, "", FNewTextFont, false);
    } else {
      const AnsiString face = TTFFaceName.empty() ? GetDefaultTTFontName() : TTFFaceName;
      FNewText = view.AddTTFText(FMirrorX, FMirrorY, FDownPoint, height, 0.0, "", face, false);
    }
    FNewText->DrawAttributes.Colour = 0;
    FCursorTimer->SetEnabled(true);
    InvalidateSelectionBounds();
  }
  ++FClickCount;
  // Every press adds a text at once; its string is typed afterwards.
  CAbstractText* text = FNewText;
  FNewText = nullptr;
  AddDrawnObject(text);
  Invalidate();
}

// ---------------------------------------------------------------- splines

void C2DEditor::SplineCommand(cpMouseCommandEnum command) {
  CDrawingContainer& view = *FCurrDrawingContainer;
  if (command == cpMouseMove) {
    if (!FNewSpline) return;
    // A straight stretch in Bezier form; its control points are shaped by node editing.
    const double dx = FCurPoint.x - FNewSpline->PositionX, dy = FCurPoint.y - FNewSpline->PositionY;
    for (int i = 1; i <= 3; ++i) {
      FNewSpline->PX[i] = dx * i / 3.0;
      FNewSpline->PY[i] = dy * i / 3.0;
    }
    FNewSpline->MarkChanged();
    FNewSpline->UpdateCentre();
    InvalidateSelectionBounds();
    return;
  }
  if (command != cpMouseDown) return;
  if (!FNewSpline) {
    FNewSpline.reset(view.CreateSpline(-1));
    FNewSpline->PositionX = FDownPoint.x;
    FNewSpline->PositionY = FDownPoint.y;
    for (int i = 0; i < MAXSPLINEPOINTS; ++i) FNewSpline->PX[i] = FNewSpline->PY[i] = 0.0;
    FNewSpline->DrawAttributes.Colour = 0;
    FNewSpline->MarkChanged();
    FNewSpline->UpdateCentre();
    StartDrawing();
    return;
  }
  if (++FClickCount != 2) return;
  if (std::hypot(FNewSpline->PX[3], FNewSpline->PY[3]) > kShortestDrawnLine) {
    FRotateFrame = false;
    CSpline* spline = FNewSpline.release();
    FinishDrawing();
    AddDrawnObject(spline);
  } else {
    FNewSpline.reset();
    if (OnSelectionModification) OnSelectionModification(this, false);
    FinishDrawing();
  }
  Invalidate();
}

// ---------------------------------------------------------------- rectangles

void C2DEditor::CheckRectangleFromCorner(const T2DPoint& press) {
  auto* prim = dynamic_cast<CGraphic*>(FSnapPrimitive);
  if (prim == nullptr || prim->GetGroup() == nullptr) return;
  CDrawingPrim* outer = prim->GetOutermostGroup();
  if (outer == nullptr || !IsAxisAlignedRectangle(outer)) return;
  double xmin = 0, ymin = 0, xmax = 0, ymax = 0;
  outer->GetBounds(xmin, ymin, xmax, ymax);
  FRectFromCorner = true;
  // For a press on a corner this is the opposite corner.
  FRectAnchor.x = std::fabs(xmin - press.x) > 0.0001 ? xmin : xmax;
  FRectAnchor.y = std::fabs(ymin - press.y) > 0.0001 ? ymin : ymax;
}

void C2DEditor::RectangleCommand(cpMouseCommandEnum command) {
  CDrawingContainer& view = *FCurrDrawingContainer;
  if (command == cpMouseMove) {
    if (!FNewRect[0]) return;
    const double x0 = FNewRect[3]->PositionX, y0 = FNewRect[3]->PositionY;
    const double cx = FCurPoint.x, cy = FCurPoint.y;
    // Up the left side, along the top, down the right side, along the bottom.
    const double sides[4][4] = {{x0, y0, 0.0, cy - y0}, {x0, cy, cx - x0, 0.0}, {cx, cy, 0.0, y0 - cy}, {x0, y0, cx - x0, 0.0}};
    for (int i = 0; i < 4; ++i) {
      FNewRect[i]->PositionX = sides[i][0];
      FNewRect[i]->PositionY = sides[i][1];
      FNewRect[i]->DeltaX = sides[i][2];
      FNewRect[i]->DeltaY = sides[i][3];
      FNewRect[i]->UpdateCentre();
    }
    InvalidateSelectionBounds();
    return;
  }
  if (command != cpMouseDown) return;
  if (!FNewRect[0]) {
    for (auto& side : FNewRect) side.reset(NewStraightAt(view, FDownPoint));
    StartDrawing();
    return;
  }
  if (++FClickCount != 2) return;
  bool valid = true;
  for (auto& side : FNewRect)
    if (std::fabs(side->DeltaX) <= kShortestDrawnLine && std::fabs(side->DeltaY) <= kShortestDrawnLine) valid = false;
  if (!valid) {
    for (auto& side : FNewRect) side.reset();
    FinishDrawing();
    FClickCount = 1;
    Invalidate();
    return;
  }
  // The sides leave the editor before the host hears of any of them.
  CStraight* sides[4];
  for (int i = 0; i < 4; ++i) sides[i] = FNewRect[i].release();
  view.StartUndoTransaction();
  FChangeTypeRectTimer->SetEnabled(false);
  FSelectionGroup->Clear();
  FRotateFrame = false;
  for (CStraight* side : sides) {
    side->SetIdent(view.NextObjIdent++);
    side->MarkChanged();
    side->UpdateCentre();
    if (view.GraphObjList->IndexOf(side) < 0) view.GraphObjList->Add(side);
    view.UndoRecordObjAdded(side, false);
    FSelectionGroup->InsertObj(side, -1);
    if (OnObjectCreate) OnObjectCreate(this, side);
  }
  // The host may refuse the group: the sides then stay selected, ungrouped.
  if (CGroup* group = CreatePersistentGroup()) view.UndoRecordGroupAdded(group, false);
  FSelectionGroup->UpdateCentre();
  FIntersectCacheStale = true;
  FinishDrawing();
  SetCurrentEditorMode(edSelect);
  FClickCount = 1;
  Invalidate();
}
