/*
 * Replaces splines by chains of arcs and straights fitted to the curve. Each piece is made by the
 * spline's view if it has one, otherwise as a free-standing object, then takes over the spline's
 * settings and height and joins a list handed to the caller. The group version repeats the fit
 * with a smaller turn limit while pieces cut across neighbouring lines, and only then removes the
 * splines; the other entry points leave them in place.
 */
#include "drawing/kernel/spline_arcs.h"

#include <cmath>
#include <memory>
#include <typeinfo>
#include <vector>

#include "drawing/circular.h"
#include "drawing/drawing_container.h"
#include "drawing/group.h"
#include "drawing/kernel/intersections.h"
#include "drawing/kernel/region_chain.h"
#include "drawing/kernel/view_edits.h"
#include "drawing/spline.h"
#include "drawing/straight.h"
#include "foundation/angles.h"
#include "foundation/streams.h"
#include "geometry/spline_arc_fit.h"

namespace {

bool IsExactSpline(CDrawingPrim* item) { return item != nullptr && typeid(*item) == typeid(CSpline); }

// Outside a machine view the settings are copied from the spline directly.
void CopyLineSettings(CSpline* spline, CGraphic* piece) {
  piece->SetLineMachineTool(spline->GetLineMachineTool());
  if (spline->MachineParams != nullptr && piece->MachineParams != nullptr &&
      piece->MachineParams != spline->MachineParams) {
    TMemoryStream params;
    spline->MachineParams->SaveToStream(&params);
    // Writing leaves the position at the end of the stream, so it is rewound before the piece
    // reads the settings back.
    params.SetPosition(0);
    piece->MachineParams->LoadFromStream(&params);
  }
  piece->DrawAttributes = spline->DrawAttributes;
}

CGraphic* MakePiece(CSpline* spline, const TArcFitPiece& fit) {
  CDrawingViewCallbacks* view = spline->GetParent();
  if (!fit.IsArc) {
    if (view != nullptr) return view->AddStraight(fit.Start.x, fit.Start.y, fit.End.x, fit.End.y);
    auto* s = new CStraight(nullptr, -1);
    s->PositionX = fit.Start.x;
    s->PositionY = fit.Start.y;
    // A straight is stored as start plus offset: from (2, 3) to (5, 7) gives the deltas 3 and 4.
    s->DeltaX = fit.End.x - fit.Start.x;
    s->DeltaY = fit.End.y - fit.Start.y;
    return s;
  }
  if (view != nullptr) return view->AddArc(fit.Centre.x, fit.Centre.y, fit.Radius, fit.StartAngle, fit.Sweep);
  auto* a = new CArc(nullptr, -1);
  a->PositionX = fit.Centre.x;
  a->PositionY = fit.Centre.y;
  a->Radius = fit.Radius;
  a->SetStartAngle(fit.StartAngle);
  a->SetDeltaAngle(std::min(fit.Sweep, kTwoPi));
  return a;
}

void DeleteLine(CGraphic* line) {
  // A line held by a container must be deleted through it; one without a container is freed
  // directly.
  if (auto* view = dynamic_cast<CDrawingContainer*>(line->GetParent())) view->DeleteItem(line);
  else delete line;
}


}  // namespace

void ApproxSplineWithArcs(CSpline* spline, bool addUndo, TListT<CGraphic>*& list,
                          double maxTurnChange, double maxTurn) {
  if (list == nullptr) list = new TListT<CGraphic>(false, true);
  const std::vector<TArcFitPiece> fits = FitArcsToCurve(
      [spline](double t) {
        const T2DPoint p = spline->GetPoint(t);
        // GetPoint is relative to the spline's position, which is added so that the fit works in
        // drawing coordinates.
        return T2DPoint{spline->PositionX + p.x, spline->PositionY + p.y};
      },
      maxTurnChange, maxTurn);

  CDrawingViewCallbacks* view = spline->GetParent();
  auto* container = dynamic_cast<CDrawingContainer*>(view);
  // In a machine view the settings travel through the view's first remembered buffer.
  const bool viaBuffer = view != nullptr && spline->SaveMachineSettings(false, UndefinedHeight) != nullptr;
  const double height = spline->GetLineHeight();
  for (const TArcFitPiece& fit : fits) {
    CGraphic* piece = MakePiece(spline, fit);
    if (piece == nullptr) continue;  // a view that refused to make it
    if (viaBuffer) piece->RestoreMachineSettings(false);
    else CopyLineSettings(spline, piece);
    // Set after the settings, so the spline's height stands whatever that step put there.
    piece->SetHeight(1, height);
    list->Add(piece);
    if (addUndo && container != nullptr) container->UndoRecordObjAdded(piece, false);
  }
}

void ApproximateSplinesToList(CDrawingPrim* item, TListT<CGraphic>*& list, bool addUndo,
                              double maxTurnChange, double maxTurn) {
  // The incoming pointer is overwritten, not freed, so callers pass one that owns nothing.
  list = new TListT<CGraphic>(false, true);
  const int count = item->GetItemsCount();
  for (int i = 0; i < count; ++i) {
    CDrawingPrim* member = item->GetItem(i);
    if (!IsExactSpline(member)) continue;
    TListT<CGraphic>* pieces = nullptr;
    ApproxSplineWithArcs(CastToSpline(member), addUndo, pieces, maxTurnChange, maxTurn);
    const std::unique_ptr<TListT<CGraphic>> own(pieces);
    pieces->AppendTo(*list);
  }
}

int ApproximateViewSplines(CDrawingContainer* view, TListT<CGraphic>*& list) {
  list = new TListT<CGraphic>(false, true);
  // Pieces are appended to the view while it is walked: only the primitives there before count.
  const int count = view->GetGraphObjCount();
  for (int i = 0; i < count; ++i) {
    CGraphic* line = view->GetGraphObj(i);
    if (!IsExactSpline(line)) continue;
    TListT<CGraphic>* pieces = nullptr;
    ApproxSplineWithArcs(CastToSpline(line), false, pieces, kPi / 6, kPi / 6);
    const std::unique_ptr<TListT<CGraphic>> own(pieces);
    pieces->AppendTo(*list);
  }
  // The view's new total, not the number of pieces: 10 primitives with one spline fitted by 4
  // pieces give 14.
  return view->GetGraphObjCount();
}

bool CDrawingContainer::LinesCrossInside(CGraphic* a, CGraphic* b) {
  TIntersectionList records;
  bool overlap = false;
  IntersectPrimitives(a, b, records, true, overlap, false, false);
  for (const auto& r : records)
    if (!r.AtEnd1 && !r.AtEnd2) return true;
  return false;
}

bool ItemHasSelfCrossing(CDrawingPrim* item) {
  if (IsRegionClosed(item)) return false;
  const std::vector<CGraphic*> members = RegionMembers(item);
  for (CGraphic* member : members) {
    double x = 0, y = 0;
    if (member->FindSelfIntersection(x, y)) return true;
  }
  // Starting at i + 1 tests each pair once and no line against itself: 4 members make 6 pairs.
  for (std::size_t i = 0; i < members.size(); ++i)
    for (std::size_t j = i + 1; j < members.size(); ++j)
      if (CDrawingContainer::LinesCrossInside(members[i], members[j])) return true;
  return false;
}

// Crossings are judged before fitting: if the item already crosses itself, the first fit is kept,
// since finer pieces would not remove that crossing.
void ApproximateGroupSplines(CDrawingPrim* item, bool addUndo) {
  const bool selfCrossing = ItemHasSelfCrossing(item);
  const std::vector<CGraphic*> members = RegionMembers(item);
  double angle = 30.0;
  std::unique_ptr<TListT<CGraphic>> pieces;
  for (;;) {
    TListT<CGraphic>* list = nullptr;
    ApproximateSplinesToList(item, list, addUndo, kPi / 6, angle * kPi / 180.0);
    pieces.reset(list);
    // The limit halves from 30 degrees: 15, 7.5 and so on to about 0.117, then 0.059, which is
    // below 0.1 and accepted even if it still crosses. This bounds the loop at ten fits.
    if (selfCrossing || angle < 0.1) break;
    bool crossing = false;
    for (CGraphic* piece : *pieces) {
      for (CGraphic* member : members) {
        // Splines are about to be replaced, so pieces are tested only against the members that
        // stay.
        if (IsExactSpline(member)) continue;
        if (CDrawingContainer::LinesCrossInside(piece, member)) {
          crossing = true;
          break;
        }
      }
      if (crossing) break;
    }
    if (!crossing) break;
    // Rejected pieces may already be in the view, so they are deleted before the next, finer fit
    // adds its own.
    for (CGraphic* piece : *pieces) DeleteLine(piece);
    pieces->SetCount(0);
    angle /= 2.0;
  }

  if (auto* group = dynamic_cast<CGroup*>(item)) {
    const JoinOpenTransaction join(group->GetView());
    // members was read before any piece was inserted, so this removes only the original splines.
    for (int i = static_cast<int>(members.size()) - 1; i >= 0; --i)
      if (IsExactSpline(members[i])) DeleteLine(members[i]);
    group->RemoveEmptyGroups();
    for (CGraphic* piece : *pieces) group->InsertObj(piece);
  } else if (auto* line = dynamic_cast<CGraphic*>(item)) {
    // A lone line is itself deleted, so the caller must not use item after this call.
    DeleteLine(line);
  }
}
