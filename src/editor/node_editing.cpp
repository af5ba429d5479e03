// Node editing: dragging a key point of a selected line reshapes it, and the line of the same
// group joined to it at that point follows, so that outlines stay closed. The whole drag is one
// undo step; an arc dragged shut (or to nothing) becomes a circle, and a line dragged to no
// length is taken back.
#include <cmath>

#include "drawing/circular.h"
#include "drawing/drawing_container.h"
#include "drawing/group.h"
#include "drawing/machine_drawing_prim.h"
#include "drawing/spline.h"
#include "drawing/straight.h"
#include "editor/editor_control.h"
#include "foundation/angles.h"

namespace {

// Shorter lines are refused at the end of a node drag.
constexpr double kShortestLine = 0.00001;

void MoveKeyPoint(CGraphic* line, int index, double x, double y) {
  line->SetKeyPoint(index, 0, x, y);
  line->MarkChanged();
  line->UpdateCentre();
}

bool IsCollapsedLine(CGraphic* line) {
  return line != nullptr && line->IsLine() && dynamic_cast<CCircle*>(line) == nullptr &&
         line->GetLength() < kShortestLine;
}

}  // namespace

void C2DEditor::BeginNodeDrag() {
  if (FCurrDrawingContainer == nullptr || FSelectionGroup == nullptr) return;
  CDrawingContainer& view = *FCurrDrawingContainer;
  int index = -1;
  CGraphic* prim = nullptr;
  // The pick name only tells that a key point was hit: the nearest one of the selection is taken.
  RetNearestSnapPointAndIsObject(FSelectionGroup, FDownPoint.x, FDownPoint.y, index, prim);
  if (prim == nullptr || index < 0) return;
  FNodePrim = prim;
  FNodeIndex = index;
  FNodeNeighbour = nullptr;
  FNodeNeighbourIndex = 0;
  FNodePrimIsArc = dynamic_cast<CArc*>(prim) != nullptr;
  FNodeNeighbourIsArc = false;
  prim->GetKeyPoint(index, FNodeStart.x, FNodeStart.y);
  // The first line of the same persistent group that is joined at that point follows.
  CDrawingPrim* parent = prim->GetGroup();
  auto* outer = parent != nullptr && parent != FSelectionGroup ? dynamic_cast<CGroup*>(prim->GetOutermostGroup()) : nullptr;
  if (outer != nullptr) {
    TListT<CGraphic> members;
    outer->AddGraphicsTo(&members);
    for (CGraphic* q : members) {
      if (q == prim || FNodeNeighbour != nullptr) continue;
      const bool spline = typeid(*q) == typeid(CSpline);
      const bool arc = dynamic_cast<CArc*>(q) != nullptr;
      for (int j = 0; j < q->GetKeyPointSlots(); ++j) {
        if ((spline && (j == 1 || j == 2)) || (arc && j == 0)) continue;
        double x = 0, y = 0;
        if (!q->GetKeyPoint(j, x, y)) continue;
        if (std::fabs(x - FNodeStart.x) <= 0.0001 && std::fabs(y - FNodeStart.y) <= 0.0001) {
          FNodeNeighbour = q;
          FNodeNeighbourIndex = j;
          FNodeNeighbourIsArc = arc;
          break;
        }
      }
    }
  }
  // The whole drag is one step. Without undo there is no bracket to open.
  FNodeBracketOpen = view.RecordingOn();
  if (FNodeBracketOpen) {
    view.UndoBeginModify(FSelectionGroup, nullptr);
    // A neighbour outside the selection is recorded as well.
    if (FNodeNeighbour != nullptr) view.UndoBeginModify(nullptr, FNodeNeighbour);
  }
  FCurrMouseMoveCommand = mmNodeMove;
  FScrollTimer->SetEnabled(false);
  FScrollTimer->SetInterval(100);
  FScrollTimer->SetEnabled(true);
}

void C2DEditor::NodeDragStep() {
  if (!FDragStarted || FNodePrim == nullptr) return;
  // Two arcs joined at the point: neither can follow the other exactly.
  if (FNodePrimIsArc && FNodeNeighbourIsArc) return;
  FScrollTimer->SetEnabled(false);
  FScrollTimer->SetInterval(100);
  FScrollTimer->SetEnabled(true);
  const T2DPoint target = FCurPoint;
  double x = target.x, y = target.y;
  if (FNodeNeighbour == nullptr || (!FNodePrimIsArc && !FNodeNeighbourIsArc)) {
    MoveKeyPoint(FNodePrim, FNodeIndex, x, y);
    if (FNodeNeighbour != nullptr) MoveKeyPoint(FNodeNeighbour, FNodeNeighbourIndex, x, y);
  } else if (FNodePrimIsArc) {
    // An arc's end stays on its circle: the joined line goes where the arc's end went.
    MoveKeyPoint(FNodePrim, FNodeIndex, x, y);
    FNodePrim->GetKeyPoint(FNodeIndex, x, y);
    MoveKeyPoint(FNodeNeighbour, FNodeNeighbourIndex, x, y);
  } else {
    MoveKeyPoint(FNodeNeighbour, FNodeNeighbourIndex, x, y);
    FNodeNeighbour->GetKeyPoint(FNodeNeighbourIndex, x, y);
    MoveKeyPoint(FNodePrim, FNodeIndex, x, y);
  }
  if (auto* group = dynamic_cast<CGroup*>(FNodePrim->GetGroup())) group->UpdateBounds(true);
  if (OnSelectionModification) OnSelectionModification(this, false);
  InvalidateSelectionBounds();
}

void C2DEditor::EndNodeDrag() {
  FScrollTimer->SetEnabled(false);
  CGraphic* prim = FNodePrim;
  CGraphic* neighbour = FNodeNeighbour;
  FNodePrim = FNodeNeighbour = nullptr;
  if (FCurrDrawingContainer == nullptr || prim == nullptr) return;
  CDrawingContainer& view = *FCurrDrawingContainer;
  const std::uint64_t before = view.GetUndoStateId();
  if (FNodeBracketOpen) view.UndoEndModify(false, true);
  FNodeBracketOpen = false;
  // Only the drag's own step is ever taken back: a drag that recorded nothing undoes nothing.
  const bool recorded = view.GetUndoStateId() != before;
  FIntersectCacheStale = true;
  auto* arc = dynamic_cast<CArc*>(prim);
  if (arc != nullptr && (std::fabs(arc->DeltaAngle - kTwoPi) <= 0.0001 || std::fabs(arc->DeltaAngle) <= 0.0001)) {
    // Closed or collapsed: the arc as it was before the drag becomes a full circle.
    if (recorded) MakeUndo();
    CCircle* circle = AddCircle(arc->PositionX, arc->PositionY, arc->Radius);
    if (circle != nullptr) {
      arc->SaveMachineSettings(false, UndefinedHeight);
      circle->RestoreMachineSettings(false);
      auto* group = dynamic_cast<CGroup*>(arc->GetGroup());
      view.StartUndoTransaction();
      // The history must be able to bring the arc back, also one it never recorded.
      arc->UndoTracked = true;
      SetNeedMakeNewTran(false);
      {
        struct TRestore {
          C2DEditor& editor;
          ~TRestore() { editor.SetNeedMakeNewTran(true); }
        } restore{*this};
        view.DeleteItem(arc);
      }
      view.UndoRecordObjAdded(circle, false);
      if (group != nullptr && group != FSelectionGroup) {
        group->InsertObj(circle, -1);
        view.UndoRecordGroupMembership(circle, false);
      }
      if (OnSelectionModification) OnSelectionModification(this, true);
    }
  } else if (IsCollapsedLine(prim) || IsCollapsedLine(neighbour)) {
    if (recorded) MakeUndo();
  }
  if (DraggingType == dtShowOnlyFrame) Invalidate();
}
