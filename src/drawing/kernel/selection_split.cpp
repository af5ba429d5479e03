#include "drawing/kernel/selection_split.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <typeinfo>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "drawing/drawing_container.h"
#include "drawing/group.h"
#include "drawing/kernel/intersections.h"
#include "drawing/kernel/item_index.h"
#include "drawing/kernel/split_primitives.h"
#include "drawing/kernel/view_edits.h"
#include "drawing/spline.h"
#include "drawing/text_objects.h"
#include "foundation/message_dialog.h"

namespace {

// A text taken apart for the cut, and the group of its outline lines.
struct TIntTextStruct {
  COutLineTTFText* Text;
  CGroup* Lines;
};


// Appends at most the room left below the cap, so the record never outgrows it.
int Append(TIntersectionList& records, const TIntersectionList& found) {
  const std::size_t room = kMaxIntersectPoints > static_cast<int>(records.size())
                               ? static_cast<std::size_t>(kMaxIntersectPoints) - records.size()
                               : 0;
  const std::size_t n = std::min(room, found.size());
  records.insert(records.end(), found.begin(), found.begin() + static_cast<std::ptrdiff_t>(n));
  return static_cast<int>(found.size());
}

int Intersect(CGraphic* p, CGraphic* q, TIntersectionList& records) {
  TIntersectionList found;
  bool overlap = false;
  IntersectPrimitives(p, q, found, false, overlap, false, false);
  return Append(records, found);
}

// A spline's crossing with itself, as two records on the spline that each carry their own
// position, so the spline is cut on both stretches that pass through the point.
void AppendSelfCrossing(CGraphic* p, TIntersectionList& records) {
  if (typeid(*p) != typeid(CSpline)) return;
  TIntersectionList found;
  static_cast<CSpline*>(p)->FindSelfIntersectionPoints(found);
  Append(records, found);
}

}  // namespace

int CDrawingContainer::SplitSelectionAtIntersections(bool countOnly, bool quiet) {
  CGroup* selection = ftmpGroup.get();
  if (selection->IsEmpty()) return 0;

  // Texts take part as their outline lines.
  std::vector<TIntTextStruct> texts;
  {
    std::unique_ptr<TListT<CGraphic>> all(selection->GetAllGraphics());
    for (CGraphic* p : *all) {
      auto* text = dynamic_cast<COutLineTTFText*>(p);
      if (text == nullptr) continue;
      auto* lines = dynamic_cast<CGroup*>(ConvertTTFTextToLines(false, text, false, true, true, true));
      if (lines == nullptr || lines == selection) continue;
      texts.push_back({text, lines});
    }
    for (const TIntTextStruct& t : texts) {
      selection->RemoveObj(t.Text, false);
      selection->InsertGroup(t.Lines, -1);
    }
  }
  std::unique_ptr<TListT<CGraphic>> collected(selection->GetAllGraphics());
  std::vector<CGraphic*> prims(collected->begin(), collected->end());
  const std::size_t n = prims.size();
  std::vector<int> counters(n, 0);
  TIntersectionList records;

  const bool single = n == 1 || (selection->GetObjCount() == 0 && selection->GetGroupCount() == 1);
  if (single) {
    const std::unordered_set<CGraphic*> collectedSet(prims.begin(), prims.end());
    // The view's primitives near each collected one, in list order; those farther away meet
    // nothing (the pair test looks only at boxes within 0.001 of each other).
    std::shared_ptr<const CViewPrimitiveIndex> index;
    if (SpatialIndexingEnabled()) index = GetPrimitiveIndex();
    std::vector<int> near;
    for (std::size_t i = 0; i < n; ++i) {
      CGraphic* p = prims[i];
      AppendSelfCrossing(p, records);
      bool stop = false;
      auto test = [&](CGraphic* q) {
        if (q->Auxiliary || collectedSet.count(q) != 0) return;
        if (Intersect(p, q, records) > 0) ++counters[i];
        if (records.size() > 4990) {
          ShowError(kTooManyIntersectionsMessage);
          stop = true;
        }
      };
      if (index != nullptr) {
        index->Index.QuerySorted(ItemBox(p).Grown(kPairReach), near);
        for (std::size_t k = 0; k < near.size() && !stop; ++k) test(index->Items[static_cast<std::size_t>(near[k])]);
      } else {
        for (int k = 0; k < GetGraphObjCount() && !stop; ++k) test(GetGraphObj(k));
      }
      if (stop) break;
    }
  } else {
    bool complete = true;
    ForEachNearPair(prims, kPairReach, [&](std::size_t k, std::size_t l) {
      if (Intersect(prims[k], prims[l], records) > 0) {
        ++counters[k];
        ++counters[l];
      }
      // The record is capped, so a large selection stops here instead of overrunning it.
      if (records.size() > 4980) {
        if (!quiet) ShowError(kTooManyIntersectionsMessage);
        complete = false;
      }
      return complete;
    });
    if (complete) {
      for (int i = 0; i < selection->GetObjCount() && i < static_cast<int>(n); ++i) {
        AppendSelfCrossing(selection->GetObj(i), records);
        if (records.size() > 4990) {
          ShowError(kTooManyIntersectionsMessage);
          break;
        }
      }
    }
  }
  const int count = static_cast<int>(records.size());

  if (count == 0 || countOnly) {
    for (const TIntTextStruct& t : texts) {
      {
        const JoinOpenTransaction join(this);
        t.Lines->DeleteContents(true);
        DeleteItem(t.Lines);
      }
      selection->InsertObj(t.Text, -1);
    }
    return count;
  }

  StartUndoTransaction();
  // Each primitive is cut at the records that name it, in record order.
  std::unordered_map<const CDrawingPrim*, std::vector<TIntersectPoint2DStruct>> recordsOf;
  for (const TIntersectPoint2DStruct& r : records) {
    if (r.Primitive1 != nullptr) recordsOf[r.Primitive1].push_back(r);
    if (r.Primitive2 != nullptr && r.Primitive2 != r.Primitive1) recordsOf[r.Primitive2].push_back(r);
  }
  std::vector<CGraphic*> cut;
  std::vector<CGraphic*> pieces;
  for (std::size_t i = 0; i < n; ++i) {
    CGraphic* p = prims[i];
    std::unique_ptr<TListT<CGraphic>> made;
    auto own = recordsOf.find(p);
    if (own == recordsOf.end()) continue;
    if (SplitPrimitiveAtPoints(p, static_cast<int>(own->second.size()), own->second.data(), true, made, true) <= 0 ||
        made == nullptr)
      continue;
    if (counters[i] != 0) {
      auto it = std::find_if(texts.begin(), texts.end(), [&](const TIntTextStruct& t) { return t.Lines->ContainsGraphic(p); });
      if (it != texts.end()) {
        {
          const JoinOpenTransaction join(this);
          DeleteItem(it->Text);
        }
        UndoRecordGroupAdded(it->Lines, false);
        // The contour groups inside came with the lines: undoing the cut takes them away too,
        // rather than leaving them empty in the view.
        for (int g = 0; g < it->Lines->GetNestedGroupCount(); ++g)
          UndoRecordGroupAdded(it->Lines->GetNestedGroup(g), false);
        std::unique_ptr<TListT<CGraphic>> members(it->Lines->GetAllGraphics());
        for (CGraphic* m : *members) {
          UndoRecordObjAdded(m, false);
          UndoRecordGroupMembership(m, false);
        }
        texts.erase(it);
      }
    }
    cut.push_back(p);
    for (CGraphic* piece : *made) pieces.push_back(piece);
  }
  for (const TIntTextStruct& t : texts) {
    t.Lines->DeleteContents(true);
    DeleteItem(t.Lines);
  }
  std::vector<CGroup*> groups;
  for (int i = 0; i < selection->GetNestedGroupCount(); ++i) groups.push_back(selection->GetNestedGroup(i));
  {
    const JoinOpenTransaction join(this);
    selection->Clear();
    const std::unordered_set<CGraphic*> cutSet(cut.begin(), cut.end());
    pieces.erase(std::remove_if(pieces.begin(), pieces.end(), [&](CGraphic* piece) { return cutSet.count(piece) != 0; }),
                 pieces.end());
    for (CGraphic* p : cut) {
      auto* parent = dynamic_cast<CGroup*>(p->GetGroup());
      if (parent != nullptr && parent != selection) {
        std::unique_ptr<TListT<CGraphic>> members(parent->GetAllGraphics());
        for (CGraphic* m : *members)
          if (m != p && cutSet.count(m) == 0) pieces.push_back(m);
        groups.erase(std::remove(groups.begin(), groups.end(), parent), groups.end());
        DeleteItem(parent);
      }
      DeleteItem(p);
    }
    // A group crossed at two distinct points no longer holds one outline: it is dissolved.
    for (CGroup* g : groups) {
      if (GroupObjList->IndexOf(g) < 0) continue;
      // The records may name primitives deleted above, so they are only compared, never read.
      std::unique_ptr<TListT<CGraphic>> members(g->GetAllGraphics());
      const std::unordered_set<const CDrawingPrim*> held(members->begin(), members->end());
      const auto holds = [&](const CDrawingPrim* prim) { return prim != nullptr && held.count(prim) != 0; };
      std::vector<TIntersectPoint2DStruct> distinct;
      for (const TIntersectPoint2DStruct& r : records) {
        if (!holds(r.Primitive1) && !holds(r.Primitive2)) continue;
        const bool known = std::any_of(distinct.begin(), distinct.end(), [&](const TIntersectPoint2DStruct& d) {
          return std::fabs(d.X - r.X) <= 0.0001 && std::fabs(d.Y - r.Y) <= 0.0001;
        });
        if (!known) distinct.push_back(r);
        if (distinct.size() >= 2) break;
      }
      if (distinct.size() >= 2) DeleteItem(g);
    }
  }
  if (!pieces.empty()) selection->InsertObj(pieces.front(), -1);
  return count;
}
