#include "part3d/bend_collision.h"

#include <algorithm>
#include <memory>
#include <set>
#include <typeinfo>
#include <vector>

#include "drawing/collection.h"
#include "drawing/group.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/straight.h"
#include "machines/machine_types.h"
#include "model3d/design_copy.h"
#include "part3d/bend_analysis.h"
#include "part3d/bend_line_edges.h"
#include "part3d/bent_sheet.h"

namespace {

CMachineDrawingContainer* TopOf(CCollectionDrawingContainer* design) {
  return design != nullptr && design->GetCount() > 0 ? dynamic_cast<CMachineDrawingContainer*>(design->GetContainer(0))
                                                     : nullptr;
}

// The bender's lines of the view that are straights (a group counts with its single member).
void CollectBendStraights(CMachineDrawingContainer& view, TListT<CDrawingPrim>& lines) {
  const int count = view.GetRegionCount(mtBending);
  for (int i = 0; i < count; ++i) {
    CDrawingPrim* region = view.GetRegion(mtBending, i);
    if (region != nullptr && typeid(*region) == typeid(CStraight)) lines.Add(region);
  }
}

// One fold of the lines (a prefix of an order) on a fresh copy, coarse and without bend zones;
// the collisions of frames first..last (in the order of the lines). False when a frame was left
// without its line.
struct TFoldCount {
  std::int32_t Collisions = 0;
  std::int32_t Ident = 0;
  bool Consistent = true;
};

TFoldCount FoldAndCount(CCollectionDrawingContainer* copy, const TListT<CDrawingPrim>& lines, double halfWidth,
                        std::int32_t first, std::int32_t last, bool inLineOrder) {
  TFoldCount result;
  std::unique_ptr<CCollectionDrawingContainer> fresh(MakeConvertedCopy(copy, ConvertOptionsNone));
  if (fresh == nullptr) return result;
  std::unique_ptr<TListT<CDrawingPrim>> mapped(MapItemsByIdent(lines, fresh.get()));
  C3DPrimitiveList solids;
  bool failed = false;
  // A fold that failed still yields its pieces and frames; they are counted as they are.
  CBuildBend3DPrimitive builder(solids, *mapped, fresh.get(), failed, kBendCheckStep, false);
  if (inLineOrder) result.Consistent = OrderBendFramesByLines(*mapped, builder.NormBends);
  if (!result.Consistent) return result;
  // A prefix whose last line was not folded has fewer frames: its pair is what is left.
  if (last == -1 || last >= builder.NormBends.GetCount()) last = builder.NormBends.GetCount() - 1;
  if (first < 0 || first > last) return result;
  result.Collisions = solids.CountBendToolCollisions(builder.NormBends, halfWidth, result.Ident, first, last, false);
  return result;
}

struct TOrderSearch {
  CCollectionDrawingContainer* Copy = nullptr;
  double HalfWidth = 0.0;
  std::vector<CDrawingPrim*> Lines;
  std::int32_t Folds = 0;
  std::int32_t BlockingIdent = 0;
  // 1 an order was found, 0 none under this prefix, -1 blocked outright (a pair both colliding,
  // or the budget spent), -2 the check's own error (a frame without its line): the search ends
  // with what was found so far, which is no block.
  int Extend(std::vector<CDrawingPrim*>& prefix, std::vector<bool>& used) {
    if (prefix.size() == Lines.size()) return 1;
    for (std::size_t c = 0; c < Lines.size(); ++c) {
      if (used[c]) continue;
      prefix.push_back(Lines[c]);
      used[c] = true;
      int answer = 0;
      if (prefix.size() == 1) {
        answer = Extend(prefix, used);
      } else if (++Folds > kBendOrderFoldBudget) {
        answer = -1;
      } else {
        TListT<CDrawingPrim> lines(false, true);
        for (CDrawingPrim* line : prefix) lines.Add(line);
        const auto k = static_cast<std::int32_t>(prefix.size()) - 1;
        const TFoldCount fold = FoldAndCount(Copy, lines, HalfWidth, k - 1, k, true);
        if (fold.Collisions > 0) BlockingIdent = fold.Ident;
        if (!fold.Consistent) answer = -2;
        else if (fold.Collisions >= 2) answer = -1;
        else if (fold.Collisions == 0) answer = Extend(prefix, used);
      }
      prefix.pop_back();
      used[c] = false;
      if (answer != 0) return answer;
    }
    return 0;
  }
};

bool CheckPiece(std::int32_t& blockingIdent, CCollectionDrawingContainer* design, double toolWidth);

// The design with only the piece's items in its Top view and nothing in its other views.
std::unique_ptr<CCollectionDrawingContainer> PieceDesign(CCollectionDrawingContainer* copy,
                                                         const TListT<CDrawingPrim>& piece) {
  std::unique_ptr<CCollectionDrawingContainer> one(MakeConvertedCopy(copy, ConvertOptionsNone));
  if (one == nullptr) return one;
  std::set<std::int32_t> keep;
  for (CDrawingPrim* item : piece) {
    if (item == nullptr) continue;
    keep.insert(item->GetIdent());
    for (int i = 0; i < item->GetItemsCount(); ++i)
      if (CDrawingPrim* member = item->GetItem(i)) keep.insert(member->GetIdent());
  }
  for (int v = 0; v < one->GetCount(); ++v) {
    CDrawingContainer* view = one->GetContainer(v);
    if (view == nullptr) continue;
    std::vector<CDrawingPrim*> gone;
    for (int i = 0; i < view->GetGroupObjCount(); ++i) {
      CGroup* g = view->GetGroupObj(i);
      if (g->GetGroup() == nullptr && (v != 0 || keep.count(g->GetIdent()) == 0)) gone.push_back(g);
    }
    for (int i = 0; i < view->GetGraphObjCount(); ++i) {
      CGraphic* p = view->GetGraphObj(i);
      if (p->GetGroup() == nullptr && (v != 0 || keep.count(p->GetIdent()) == 0)) gone.push_back(p);
    }
    for (CDrawingPrim* item : gone) {
      if (auto* g = dynamic_cast<CGroup*>(item)) g->DeleteContents(true);
      view->DeleteItem(item);
    }
  }
  return one;
}

bool CheckPiece(std::int32_t& blockingIdent, CCollectionDrawingContainer* design, double toolWidth) {
  std::unique_ptr<CCollectionDrawingContainer> copy(MakeConvertedCopy(design, ConvertOptionsTexts));
  CMachineDrawingContainer* top = TopOf(copy.get());
  if (top == nullptr) return false;
  TListT<CDrawingPrim> lines(false, true);
  CollectBendStraights(*top, lines);
  std::unique_ptr<TListT<TListT<CDrawingPrim>>> pieces(top->GetClosedRegionsList());
  if (pieces == nullptr) return false;
  StripNonStraightItems(*pieces, *top);
  const double halfWidth = toolWidth / 2;

  if (pieces->GetCount() != 1) {
    for (TListT<CDrawingPrim>* piece : *pieces) {
      std::unique_ptr<CCollectionDrawingContainer> one = PieceDesign(copy.get(), *piece);
      if (one != nullptr && CheckPiece(blockingIdent, one.get(), toolWidth)) return true;
    }
    return false;
  }
  if (lines.GetCount() < 2) return false;

  const TFoldCount all = FoldAndCount(copy.get(), lines, halfWidth, 0, -1, false);
  if (all.Collisions > 0) blockingIdent = all.Ident;
  if (all.Collisions <= 1) return false;

  TOrderSearch search;
  search.Copy = copy.get();
  search.HalfWidth = halfWidth;
  search.Lines.assign(lines.begin(), lines.end());
  std::vector<CDrawingPrim*> prefix;
  std::vector<bool> used(search.Lines.size(), false);
  const int found = search.Extend(prefix, used);
  if (search.BlockingIdent != 0) blockingIdent = search.BlockingIdent;
  return found == 0 || found == -1;
}

}  // namespace

bool CheckBendToolCollision(CDrawingPrim*& blocking, CCollectionDrawingContainer* design, double toolWidth) {
  blocking = nullptr;
  std::int32_t ident = 0;
  const bool blocked = CheckPiece(ident, design, toolWidth);
  CMachineDrawingContainer* top = TopOf(design);
  if (ident != 0 && top != nullptr) blocking = top->FindObjByIdent(ident);
  return blocked;
}

bool CPartBendGeometry::CheckBendToolCollision(CCollectionDrawingContainer* design, CMachineWorks*, double toolWidth) {
  CDrawingPrim* blocking = nullptr;
  return ::CheckBendToolCollision(blocking, design, toolWidth);
}

bool CPartBendGeometry::AdjustBendLineToRegionEdges(CStraight* line) { return ::AdjustBendLineToRegionEdges(line); }

bool CPartBendGeometry::LineCrossesRegionEdgeToEdge(CDrawingPrim* line, CDrawingPrim* region) {
  return ::LineCrossesRegionEdgeToEdge(line, region);
}

CPartBendGeometry& PartBendGeometry() {
  static CPartBendGeometry geometry;
  return geometry;
}
