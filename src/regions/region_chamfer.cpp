#include "regions/region_chamfer.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "drawing/circular.h"
#include "drawing/drawing_container.h"
#include "drawing/group.h"
#include "drawing/kernel/connection_expert.h"
#include "drawing/kernel/group_assistant.h"
#include "drawing/kernel/intersections.h"
#include "drawing/kernel/split_primitives.h"
#include "drawing/kernel/view_edits.h"
#include "drawing/machine_drawing_prim.h"
#include "drawing/straight.h"

namespace {

CDrawingContainer* ViewOf(CDrawingPrim* item) {
  if (auto* group = dynamic_cast<CGroup*>(item)) return group->GetView();
  return dynamic_cast<CDrawingContainer*>(item->GetParent());
}


T2DPoint EndOf(CGraphic* line, int end) { return CGraphic::GetEndPoint(line, end); }

double Distance(const T2DPoint& a, const T2DPoint& b) { return std::hypot(a.x - b.x, a.y - b.y); }

bool Within(const T2DPoint& a, const T2DPoint& b) {
  return std::fabs(a.x - b.x) <= 0.0001 && std::fabs(a.y - b.y) <= 0.0001;
}

// Entry i is where chain line i meets line i - 1; entry 0 is, for a closed chain, where the
// last line meets the first, for an open one the free start of the first line. False when the
// lines do not follow one another end to end (within 0.001) all the way round, or along.
bool CornerPoints(const std::vector<CGraphic*>& chain, bool closed, std::vector<T2DPoint>& corners) {
  constexpr double kMeet = 0.001;
  const std::size_t n = chain.size();
  corners.assign(n, T2DPoint{});
  // Which ends of the first two lines meet: the nearest pair.
  int meet0 = 0, meet1 = 0;
  double best = -1.0;
  for (int a = 0; a < 2; ++a)
    for (int b = 0; b < 2; ++b) {
      const double d = Distance(EndOf(chain[0], a), EndOf(chain[1], b));
      if (best < 0.0 || d < best) {
        best = d;
        meet0 = a;
        meet1 = b;
      }
    }
  if (best > kMeet) return false;
  corners[0] = EndOf(chain[0], 1 - meet0);
  corners[1] = EndOf(chain[1], meet1);
  T2DPoint far = EndOf(chain[1], 1 - meet1);
  for (std::size_t i = 2; i < n; ++i) {
    // The end of line i nearer the far end of line i - 1 is the one that meets it.
    const T2DPoint e0 = EndOf(chain[i], 0), e1 = EndOf(chain[i], 1);
    const bool firstMeets = Distance(e0, far) <= Distance(e1, far);
    if (std::min(Distance(e0, far), Distance(e1, far)) > kMeet) return false;
    corners[i] = firstMeets ? e0 : e1;
    far = firstMeets ? e1 : e0;
  }
  return !closed || Distance(far, corners[0]) <= kMeet;
}

// Takes a line out of its group (other than the selection), recorded; the group is returned.
CGroup* Detach(CDrawingContainer* view, CGraphic* line) {
  auto* parent = dynamic_cast<CGroup*>(line->GetGroup());
  if (parent == nullptr || parent->IsSelectionGroup()) return nullptr;
  view->UndoRecordGroupLeft(line, parent, false);
  parent->RemoveObj(line, false);
  return parent;
}

}  // namespace

bool ChamferRegionCorners(CDrawingPrim* group, double distance, int* failedCorners) {
  if (failedCorners != nullptr) *failedCorners = 0;
  // Below the point tolerance every cut would count as a corner point and take its line along.
  if (group == nullptr || !(distance > 0.0001)) return false;
  CDrawingContainer* view = ViewOf(group);
  if (view == nullptr) return false;

  group->GetPolygon();
  const bool open = group->FictPolygon;
  std::unique_ptr<TListT<CGraphic>> chained(open ? ChainOpenGroupPrimitives(group)
                                                 : ChainGroupPrimitives(group, nullptr));
  if (chained == nullptr) return false;
  if (open && chained->GetCount() != group->GetItemsCount()) return false;
  const std::vector<CGraphic*> chain(chained->begin(), chained->end());
  const std::size_t n = chain.size();
  std::vector<T2DPoint> corners;
  if (n < 2 || !CornerPoints(chain, !open, corners)) return false;

  // The lines' settings go to the result; the cutting below passes every cut line's own
  // settings through the same record, so a copy is put back before they are applied.
  TMachineSettingsRecord remembered;
  TMachineSettingsRecord* record = group->SaveMachineSettings(false, UndefinedHeight);
  if (record != nullptr) remembered = *record;
  // The groups the lines leave: the ones left empty go with the old outline.
  std::vector<CGroup*> formerGroups;
  for (CGraphic* line : chain)
    if (auto* parent = dynamic_cast<CGroup*>(line->GetGroup()); parent != nullptr && !parent->IsSelectionGroup())
      if (std::find(formerGroups.begin(), formerGroups.end(), parent) == formerGroups.end())
        formerGroups.push_back(parent);

  view->StartUndoTransaction();
  const JoinOpenTransaction oneStep(view);

  std::vector<bool> failed(n, false);
  if (open) failed[0] = true;
  int failures = 0;
  TIntersectionList cuts;
  std::vector<CGraphic*> chamfers;
  for (std::size_t i = open ? 1 : 0; i < n; ++i) {
    CGraphic* previous = chain[(n + i - 1) % n];
    CGraphic* current = chain[i];
    // The probe never joins the view: it only finds the two cut points.
    CCircle probe(nullptr, -1);
    probe.PositionX = corners[i].x;
    probe.PositionY = corners[i].y;
    probe.Radius = distance;
    TIntersectionList onPrevious, onCurrent;
    bool overlap = false;
    IntersectPrimitives(&probe, previous, onPrevious, false, overlap, false, false);
    IntersectPrimitives(&probe, current, onCurrent, false, overlap, false, false);
    // One point on each line; two on one of them would make a chamfer along that line.
    if (onPrevious.size() != 1 || onCurrent.size() != 1) {
      failed[i] = true;
      ++failures;
      continue;
    }
    CStraight* chamfer = view->AddStraight(true, T2DPoint{onPrevious[0].X, onPrevious[0].Y},
                                           T2DPoint{onCurrent[0].X, onCurrent[0].Y});
    view->UndoRecordObjAdded(chamfer, false);
    chamfers.push_back(chamfer);
    for (TIntersectPoint2DStruct cut : {onPrevious[0], onCurrent[0]}) {
      cut.Primitive1 = nullptr;  // the probe is gone by the time the lines are cut
      cut.AtEnd1 = false;
      cuts.push_back(cut);
    }
  }

  std::vector<CGraphic*> kept;
  for (CGraphic* line : chain) {
    TIntersectionList own;
    for (const TIntersectPoint2DStruct& cut : cuts)
      if (cut.Primitive2 == line) own.push_back(cut);
    std::unique_ptr<TListT<CGraphic>> pieces;
    if (!own.empty())
      SplitPrimitiveAtPoints(line, static_cast<int>(own.size()), own.data(), true, pieces, true);
    if (pieces == nullptr || pieces->GetCount() == 0) {
      kept.push_back(line);
      continue;
    }
    view->DeleteItem(line);
    for (CGraphic* piece : *pieces) {
      bool stub = false;
      for (std::size_t k = 0; k < n && !stub; ++k)
        stub = !failed[k] && (Within(EndOf(piece, 0), corners[k]) || Within(EndOf(piece, 1), corners[k]));
      if (stub) view->DeleteItem(piece);
      else kept.push_back(piece);
    }
  }

  // The lines leave their old groups for the new one; a group left empty is deleted.
  for (CGraphic* line : kept) Detach(view, line);
  for (CGroup* former : formerGroups) {
    for (CGroup* g = former; g != nullptr && view->GroupObjList->IndexOf(g) >= 0 && g->IsEmpty();) {
      CGroup* parent = g->GetParentGroup();
      view->DeleteItem(g);
      g = parent != nullptr && !parent->IsSelectionGroup() ? parent : nullptr;
    }
  }
  view->ftmpGroup->Clear();
  for (std::vector<CGraphic*>* list : {&kept, &chamfers}) {
    for (CGraphic* line : *list) {
      view->ftmpGroup->InsertObj(line, -1);
      view->UndoRecordGroupMembership(line, false);
    }
  }
  if (CGroup* result = view->GroupSelection()) {
    view->UndoRecordGroupAdded(result, false);
    if (record != nullptr) {
      *record = remembered;
      result->RestoreMachineSettings(false);
    }
  }
  view->NotifyChangeNow();
  if (failedCorners != nullptr) *failedCorners = failures;
  return !chamfers.empty() || !kept.empty();
}
