// View housekeeping that calls into the kernel: repairing scaled sub-groups, merging continued
// lines of groups and dividing a primitive into equal parts.
#include <cmath>
#include <typeinfo>
#include <vector>

#include "drawing/circular.h"
#include "drawing/drawing_container.h"
#include "drawing/group.h"
#include "drawing/kernel/group_assistant.h"
#include "drawing/kernel/split_primitives.h"
#include "drawing/kernel/view_edits.h"
#include "drawing/spline.h"
#include "drawing/straight.h"
#include "foundation/angles.h"

// Groups are remembered by ident and looked up afresh, so one that has been deleted since is
// skipped.
void CDrawingContainer::RepairRememberedSubGroups() {
  for (std::int32_t ident : SubGroupIdents) {
    CGroup* group = FindGroupByIdent(ident);
    if (group == nullptr) continue;
    // The result is dropped: the outline is asked for here so that FictPolygon is read after it
    // and not before.
    group->GetPolygon();
    if (group->FictPolygon) RepairGroupContour(group, false, 0.5);
  }
  // Emptied whether or not a group was found or repaired, so a remembered ident gets one attempt.
  SubGroupIdents.clear();
}

void CDrawingContainer::MergeContinuedLines(bool recordUndo) {
  // A merge may delete a group (two arcs making a circle): walk a snapshot of the list and
  // skip groups that are gone.
  std::vector<CGroup*> groups(GroupObjList->begin(), GroupObjList->end());
  for (CGroup* group : groups) {
    // Membership has to be tested before Auxiliary is read: the short circuit keeps the pointer of
    // a deleted group from being followed.
    if (GroupObjList->IndexOf(group) < 0 || group->Auxiliary) continue;
    if (CountMergeablePrimitives(group, true) != 0) MergeContinuedPrimitives(group, recordUndo, false);
  }
}

// Gathers the cut points for the primitive's kind, then lets SplitPrimitiveAtPoints do the
// cutting. Null comes back for no primitive, fewer than two parts or a kind without a branch here.
std::unique_ptr<TListT<CGraphic>> CDrawingContainer::DivideIntoEqualParts(CGraphic* prim, int n, bool keepSource,
                                                                          bool recordUndo, bool addPieces) {
  if (prim == nullptr || n < 2) return nullptr;
  std::vector<TIntersectPoint2DStruct> cuts;
  auto cutAt = [&](double x, double y, double position) {
    TIntersectPoint2DStruct r;
    r.X = x;
    r.Y = y;
    r.Position1 = position;
    r.Primitive1 = prim;
    cuts.push_back(r);
  };
  const std::type_info& kind = typeid(*prim);
  if (kind == typeid(CSpline)) {
    // A spline is cut by position alone, its coordinates left at zero: n = 4 gives 0.25, 0.5 and
    // 0.75.
    for (int k = 1; k < n; ++k) cutAt(0.0, 0.0, static_cast<double>(k) / n);
  } else if (kind == typeid(CStraight)) {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    CGraphic::GetEndPointXY(prim, 0, x0, y0);
    CGraphic::GetEndPointXY(prim, 1, x1, y1);
    for (int k = 1; k < n; ++k) {
      // The ends are not cut: from x = 0 to x = 9 with n = 3 the cuts fall at 3 and 6.
      const double f = static_cast<double>(k) / n;
      cutAt(x0 + f * (x1 - x0), y0 + f * (y1 - y0), 0.0);
    }
  } else if (kind == typeid(CCircle)) {
    auto* circle = static_cast<CCircle*>(prim);
    // A closed curve needs as many cuts as parts, so k starts at 0: n = 3 cuts at 0, 120 and 240
    // degrees.
    for (int k = 0; k < n; ++k) {
      const double a = kTwoPi * k / n;
      cutAt(circle->PositionX + circle->Radius * std::cos(a), circle->PositionY + circle->Radius * std::sin(a),
            0.0);
    }
  } else if (kind == typeid(CArc)) {
    auto* arc = static_cast<CArc*>(prim);
    for (int k = 1; k < n; ++k) {
      // The sweep is divided, not the full turn: start 0, sweep 90 degrees and n = 3 cut at 30 and
      // 60.
      const double a = arc->StartAngle + arc->DeltaAngle * k / n;
      cutAt(arc->PositionX + arc->Radius * std::cos(a), arc->PositionY + arc->Radius * std::sin(a), 0.0);
    }
  } else {
    return nullptr;
  }

  // Opened before the split so that the new pieces and the deletion of the source can share one
  // step.
  if (addPieces) StartUndoTransaction();
  std::unique_ptr<TListT<CGraphic>> pieces;
  SplitPrimitiveAtPoints(prim, static_cast<int>(cuts.size()), cuts.data(), recordUndo, pieces, addPieces);
  // Without pieces the source stays: deleting it would lose the line.
  if (pieces && !keepSource) {
    DeleteIntoOpenStep(*this, prim);
  }
  return pieces;
}
