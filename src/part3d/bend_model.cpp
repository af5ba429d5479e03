#include "part3d/bend_model.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "drawing/collection.h"
#include "drawing/drawing_container.h"
#include "drawing/graphic.h"
#include "drawing/group.h"
#include "drawing/kernel/instrument_region.h"
#include "drawing/kernel/placement.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/straight.h"
#include "forming/bender.h"
#include "foundation/angles.h"
#include "jobs/job.h"
#include "jobs/part.h"
#include "jobs/vellworks.h"
#include "machines/comment_machine.h"
#include "machines/machine_types.h"
#include "model3d/design_copy.h"

namespace {

using std::numbers::pi;

// Two bend lines of one model differ in direction by no more than this (radians).
constexpr double kSameDirection = 0.09;
// The model goes this far below the drawing, and steps right by this until it is clear of it.
constexpr double kBelowDrawing = 30.0;
constexpr double kClearingStep = 10.0;

double TurnInto2Pi(double a) {
  const double turn = 2.0 * pi;
  if (a >= turn) a -= std::trunc(a / turn) * turn;
  if (a < 0.0) a += (1.0 - std::trunc(a / turn)) * turn;
  return a;
}

double Direction(CStraight* line) { return FoldAngleToHalfTurn(TurnInto2Pi(VectorAngle(line->DeltaX, line->DeltaY))); }

// Sorts the values ascending, moving the items along with them; equal values keep their order,
// so that the first of several parallel bend lines is the first one drawn.
template <class T>
void SortItemsByValue(std::vector<T>& items, std::vector<double>& values) {
  std::vector<std::size_t> order(items.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return values[a] < values[b]; });
  std::vector<T> sortedItems;
  std::vector<double> sortedValues;
  for (std::size_t i : order) {
    sortedItems.push_back(items[i]);
    sortedValues.push_back(values[i]);
  }
  items.swap(sortedItems);
  values.swap(sortedValues);
}

void SortStraightsByStartX(std::vector<CStraight*>& lines) {
  std::vector<double> x;
  for (CStraight* line : lines) x.push_back(line->GetStartPoint().x);
  SortItemsByValue(lines, x);
}

// The bender's lines of the copy's Top view, after the shop's machines processed its regions
// (the bender gives each its inside radius).
std::vector<CStraight*> BendLinesOf(CCollectionDrawingContainer& copy, CPart& part, std::vector<CDrawingPrim*>* items) {
  std::vector<CDrawingPrim*> found;
  part.ProcessRegionsForMachines(&copy, &found);
  std::vector<CStraight*> lines;
  for (CDrawingPrim* item : found) {
    // A group of several lines is no single fold (the bender's check refuses it).
    if (item->GetItemsCount() > 1 && dynamic_cast<CGroup*>(item) != nullptr) continue;
    if (CStraight* line = BendStraightOf(item)) {
      lines.push_back(line);
      if (items != nullptr) items->push_back(item);
    }
  }
  return lines;
}

void DeleteWithContents(CDrawingContainer& view, CDrawingPrim* item) {
  if (auto* group = dynamic_cast<CGroup*>(item)) group->DeleteContents(true);
  view.DeleteItem(item);
}

double BendRadiusSetting(CVellworks& shop) {
  auto* bender = dynamic_cast<CBender*>(shop.MachineToolByMTT(mtBending));
  return bender != nullptr ? bender->FBendRadius : kDefaultBendRadius;
}

class TBendModel {
public:
  TBendModel(CVellworks& shop, CPart& part, CDrawingContainer& target, double originX, double originY)
      : FShop(shop), FPart(part), FTarget(target), FOriginX(originX), FOriginY(originY) {}

  // Every region of the design, every direction of its bend lines.
  CGroup* EveryRegion(CDrawingContainer& view) {
    std::unique_ptr<CCollectionDrawingContainer> copy(CContainersConverter().Convert(view.FParent, true));
    auto* top = copy != nullptr ? dynamic_cast<CMachineDrawingContainer*>(copy->GetContainer(0)) : nullptr;
    if (top == nullptr) return nullptr;
    std::unique_ptr<TListT<TListT<CDrawingPrim>>> families(top->GetClosedRegionsList());
    std::vector<CDrawingPrim*> items;
    const std::vector<CStraight*> lines = BendLinesOf(*copy, FPart, &items);
    CGroup* result = nullptr;
    for (int f = 0; f < families->GetCount(); ++f) {
      TListT<CDrawingPrim>* family = (*families)[f];
      std::vector<CStraight*> own;
      std::vector<double> directions;
      for (std::size_t i = 0; i < lines.size(); ++i)
        if (family->IndexOf(items[i]) >= 0 || family->IndexOf(lines[i]) >= 0) {
          own.push_back(lines[i]);
          directions.push_back(Direction(lines[i]));
        }
      if (own.empty()) continue;
      SortItemsByValue(own, directions);
      result = OneDirection(view, own[0]);
      double last = directions[0];
      for (std::size_t i = 1; i < own.size(); ++i) {
        if (std::fabs(directions[i] - last) <= kSameDirection) continue;
        result = OneDirection(view, own[i]);
        last = directions[i];
      }
    }
    return result;
  }

  // The region holding the line (a line of the design or of a copy of it: found by its ident),
  // with the bend lines parallel to it.
  CGroup* OneDirection(CDrawingContainer& view, CStraight* line) {
    std::unique_ptr<CCollectionDrawingContainer> copy(CContainersConverter().Convert(view.FParent, true));
    auto* top = copy != nullptr ? dynamic_cast<CMachineDrawingContainer*>(copy->GetContainer(0)) : nullptr;
    if (top == nullptr) return nullptr;
    auto* own = dynamic_cast<CStraight*>(top->FindLineByIdent(line->GetIdent()));
    KeepOnlyRegionOf(*top, own);
    std::vector<CStraight*> lines = BendLinesOf(*copy, FPart, nullptr);
    if (lines.empty()) return nullptr;
    const T2DPoint start = line->GetStartPoint();
    const T2DPoint middle{start.x + line->DeltaX / 2.0, start.y + line->DeltaY / 2.0};

    // A line not found in the copy leaves the first bend line to set the direction, and then
    // every bend line must share it.
    CStraight* reference = own != nullptr ? own : lines[0];
    double direction = Direction(reference);
    const double raw = VectorAngle(reference->DeltaX, reference->DeltaY);
    for (std::size_t i = 0; i < lines.size();) {
      if (std::fabs(Direction(lines[i]) - direction) <= kSameDirection) {
        ++i;
        continue;
      }
      if (own == nullptr) return nullptr;
      lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
    }

    // Turned so that the bend lines run vertically, left to right in bend order.
    top->SelectAllObjects();
    CGroup* selection = top->ftmpGroup.get();
    if (raw < 0.0 || raw > pi) direction = TurnInto2Pi(direction + pi);
    selection->Rotate(0.0, 0.0, pi / 2.0 - direction);
    SortStraightsByStartX(lines);
    for (std::size_t i = 0; i + 1 < lines.size();) {
      if (std::fabs(lines[i + 1]->GetStartPoint().x - lines[i]->GetStartPoint().x) <= 0.0001)
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
      else
        ++i;
    }
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    selection->GetBounds(minX, minY, maxX, maxY);
    double thickness = 0.0;
    for (int i = 0; i < selection->GetItemsCount() && thickness <= 0.0; ++i)
      if (CDrawingPrim* item = selection->GetItem(i)) thickness = std::max(0.0, item->GetLineHeight());
    // Without a thickness the sheet has no cross-section to draw.
    if (!(thickness > 0.0)) return nullptr;
    return Draw(lines, minX, maxX, thickness, middle);
  }

private:
  // With several outer regions only the one holding the line stays in the copy.
  static void KeepOnlyRegionOf(CMachineDrawingContainer& top, CStraight* line) {
    if (line == nullptr) return;
    std::unique_ptr<TListT<TListT<CDrawingPrim>>> families(top.GetClosedRegionsList());
    if (families->GetCount() < 2) return;
    for (int f = 0; f < families->GetCount(); ++f) {
      TListT<CDrawingPrim>* family = (*families)[f];
      bool holds = false;
      for (int i = 0; i < family->GetCount() && !holds; ++i) {
        CDrawingPrim* item = (*family)[i];
        holds = item == line || (dynamic_cast<CGroup*>(item) != nullptr &&
                                 CGroup::IsInGroup(static_cast<CGroup*>(item), line, false));
      }
      if (holds) continue;
      for (int i = 0; i < family->GetCount(); ++i)
        if (auto* group = dynamic_cast<CGroup*>((*family)[i])) group->DeleteContents(true);
      for (int i = 0; i < family->GetCount(); ++i) top.DeleteItem((*family)[i]);
    }
  }

  // The sheet's middle line as a chain with a sharp corner per bend, then its outline at half
  // the thickness on both sides, mirrored, placed clear of the drawing, with the leader.
  CGroup* Draw(const std::vector<CStraight*>& lines, double minX, double maxX, double thickness,
               const T2DPoint& leaderFrom) {
    std::unique_ptr<TSaveSelectObjects> saved = FTarget.SaveSelectObjects();
    FTarget.ClearSelection();
    std::vector<double> corner(lines.size(), 0.0);
    std::vector<CGraphic*> chain;
    T2DPoint pen{FOriginX, FOriginY};
    double heading = 0.0;
    double previousX = minX;
    auto segment = [&](double length, double angle) {
      const T2DPoint end{pen.x + length * std::cos(angle), pen.y + length * std::sin(angle)};
      chain.push_back(FTarget.AddStraight(true, pen, end));
      pen = end;
    };
    const std::size_t n = lines.size();
    for (std::size_t k = 0; k <= n; ++k) {
      const double flat = (k < n ? lines[k]->GetStartPoint().x : maxX) - previousX;
      bool hem = false;
      double theta = 0.0, c = 0.0;
      if (k < n) {
        CBenderParams* params = BenderParamsOf(lines[k]);
        theta = params != nullptr ? params->BendAngle : 0.0;
        c = (params != nullptr ? params->InsideRadius : kDefaultBendRadius) + thickness / 2.0;
        hem = std::fabs(std::fabs(theta) - pi) <= 1e-9;
        corner[k] = hem ? c : std::fabs(c / std::tan((pi - theta) / 2.0)) - std::fabs(theta / 2.0 * c);
      }
      segment(flat + (k >= 1 ? corner[k - 1] : 0.0) + (k < n ? corner[k] : 0.0), heading);
      if (hem) segment(2.0 * c + thickness, heading + theta / 2.0);
      if (k < n) {
        previousX = lines[k]->GetStartPoint().x;
        heading = TurnInto2Pi(heading + theta);
      }
    }
    CGroup* selection = FTarget.ftmpGroup.get();
    selection->Clear();
    for (CGraphic* piece : chain) selection->InsertObj(piece);
    CGroup* middle = FTarget.GroupSelection();
    std::unique_ptr<TListT<CDrawingPrim>> outlines(
        middle != nullptr ? BuildInstrumentRegionForContour(middle, thickness / 2.0, BendRadiusSetting(FShop), mtComment, 1)
                          : nullptr);
    if (middle != nullptr) DeleteWithContents(FTarget, middle);
    else
      for (CGraphic* piece : chain) FTarget.DeleteItem(piece);
    CGroup* result = nullptr;
    if (outlines != nullptr && outlines->GetCount() == 1) result = dynamic_cast<CGroup*>((*outlines)[0]);
    if (result == nullptr && outlines != nullptr)
      for (int i = 0; i < outlines->GetCount(); ++i) DeleteWithContents(FTarget, (*outlines)[i]);
    FTarget.RestoreSelectObjects(saved.get());
    if (result == nullptr) return nullptr;

    result->Scale(1, FOriginX, 0.0, -1.0);
    result->UpdateBounds(true);
    StepGroupUntilFree(result, kClearingStep);
    double x = 0, y = 0;
    auto* first = dynamic_cast<CGraphic*>(result->GetItem(0));
    if (first != nullptr && CGraphic::GetEndPointXY(first, 0, x, y)) {
      CStraight* leader = FTarget.AddStraight(true, leaderFrom, T2DPoint{x, y});
      leader->SetLineMachineTool(mtComment);
      auto* params = dynamic_cast<CCommentParams*>(leader->GetMachineParams());
      if (params == nullptr) {
        params = new CCommentParams();
        leader->ReplaceMachineParams(params, true);
      }
      params->LineType = CCommentParams::kDashed;
      FTarget.UndoRecordObjAdded(leader, false);
    }
    return result;
  }

  CVellworks& FShop;
  CPart& FPart;
  CDrawingContainer& FTarget;
  double FOriginX, FOriginY;
};

}  // namespace

double FoldAngleToHalfTurn(double angle) {
  if (angle < pi) return angle;
  if (std::fabs(angle - 2.0 * pi) <= 0.0001) return 0.0;
  return angle - pi;
}

CGroup* BuildBendModel(CDrawingContainer* view, CVellworks* shop, CDrawingContainer* target, double originX,
                       double originY, CStraight* line) {
  if (view == nullptr || view->FParent == nullptr || shop == nullptr || target == nullptr) return nullptr;
  CPart* part = shop->GetJob() != nullptr ? shop->GetJob()->GetPart() : nullptr;
  if (part == nullptr) return nullptr;
  if (originX == DBL_MAX) {
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    target->GetDrawingExtent(minX, minY, maxX, maxY);
    originX = minX;
    originY = minY - kBelowDrawing;
  }
  TBendModel model(*shop, *part, *target, originX, originY);
  return line != nullptr ? model.OneDirection(*view, line) : model.EveryRegion(*view);
}
