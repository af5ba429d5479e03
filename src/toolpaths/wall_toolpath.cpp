#include "toolpaths/wall_toolpath.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <vector>

#include "drawing/circular.h"
#include "drawing/group.h"
#include "drawing/kernel/item_cast.h"
#include "drawing/kernel/primitive_positions.h"
#include "drawing/kernel/tool_trajectory.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/straight.h"
#include "foundation/angles.h"
#include "millops/exact_lines_key.h"
#include "millops/part_outline.h"
#include "millops/regions_by_height.h"
#include "toolpaths/toolpath_build_scope.h"
#include "toolpaths/toolpath_lines.h"
#include "toolpaths/toolpath_moves.h"

namespace {

// Below this an offset or width is taken as the smallest one.
constexpr double kSmallestAccepted = 0.199999999;
// The test rectangle of the air classification lies this share of the offset off the wall.
constexpr double kAirBoxShare = 0.9;

bool IsExactly(CDrawingPrim* item, const std::type_info& type) { return item != nullptr && typeid(*item) == type; }

// Whether MovesOf(item) would list any move, without listing them.
bool HasMoves(CDrawingPrim* item) {
  if (item == nullptr) return false;
  if (ItemCast<CGraphic>(item) != nullptr) return true;
  for (int i = 0; i < item->GetItemsCount(); ++i)
    if (ItemCast<CGraphic>(item->GetItem(i)) != nullptr) return true;
  return false;
}

T2DPoint StartOf(CGraphic* move) {
  T2DPoint p{0.0, 0.0};
  GetToolpathPoint(move, 0, p.x, p.y);
  return p;
}

// A lone offset circle becomes a full arc that starts opposite the tool's side of it, so that
// the tool enters it from where it stands.
CArc* CircleAsArc(CMachineDrawingContainer* view, CCircle* circle, const T2DPoint& current) {
  double a = std::atan((circle->PositionY - current.y) / (circle->PositionX - current.x));
  // A tool standing on the centre has no side: the arc starts at angle pi.
  if (!std::isfinite(a) || std::fabs(a) <= 0.0001 || a < 0) a = 0.0;
  CArc* arc = view->AddArc(true, T2DPoint{circle->PositionX, circle->PositionY}, circle->Radius, kPi + a, kTwoPi);
  view->DeleteItem(circle);
  return arc;
}

// Cutting moves outside the stock become slew moves. Without a wall around the region (or for a
// marked boundary) the stock is a box: the blank's footprint when known, else the region's box;
// a move off the box by 0.9 x offset cuts nothing, nor do the tool's quarter turns round a
// corner of the box (round every corner of the region's own box, which stands for a blank cut to
// the part's size; round a corner of the blank's footprint only where the region has a corner
// there too, the blank elsewhere reaching round it).
void ClassifyAir(CMachineDrawingContainer* view, CDrawingPrim* region, CDrawingPrim* enclosing,
                 const std::vector<CGraphic*>& moves, bool inside, double offset, double width, TColorRef work,
                 TColorRef slew, const TBlankInView* blank) {
  CDrawingPrim* test = region;
  CGroup* box = nullptr;
  const bool onBlank = blank != nullptr && blank->IsKnown() && !inside;
  double minX = 0, minY = 0, maxX = 0, maxY = 0;
  if (enclosing == nullptr || region->IsBoundary()) {
    if (onBlank) {
      minX = blank->MinX, minY = blank->MinY, maxX = blank->MaxX, maxY = blank->MaxY;
    } else {
      region->GetBounds(minX, minY, maxX, maxY);
    }
    const double d = (inside ? -kAirBoxShare : kAirBoxShare) * offset;
    box = view->AddRectangle(true, false, T2DPoint{minX - d, minY - d}, T2DPoint{maxX + d, maxY + d});
    test = box;
  }
  const auto atBoxCorner = [&](const CArc* arc) {
    if (!onBlank) return true;
    for (const double x : {minX, maxX})
      for (const double y : {minY, maxY})
        if (std::fabs(arc->PositionX - x) <= 1e-6 && std::fabs(arc->PositionY - y) <= 1e-6) return true;
    return false;
  };
  for (CGraphic* move : moves) {
    if (ColourOf(move) == slew) continue;
    const std::uint8_t position = PrimitivePositionToRegion(move, test);
    bool air = false;
    if (inside) {
      air = position == rpApart;
    } else if (box != nullptr) {
      const auto* arc = IsExactly(move, typeid(CArc)) ? static_cast<CArc*>(move) : nullptr;
      const bool cornerTurn = arc != nullptr && std::fabs(arc->DeltaAngle - kPi / 2) <= 0.001 &&
                              std::fabs(arc->Radius - offset) <= 1e-9 && atBoxCorner(arc);
      air = position == rpApart || cornerTurn;
    }
    SetToolpathLineStyle(move, width, air ? slew : work);
  }
  if (box != nullptr) view->DeleteRegionGroup(box);
}

// Leaves out the longest stretch of moves that do not cut (a stretch may wrap round the loop's
// end), so that the loop starts after it and ends before it. The new group, or null when
// nothing is left.
CDrawingPrim* DropLongestSlewStretch(CMachineDrawingContainer* view, CDrawingPrim* toolpath, TColorRef work) {
  const std::vector<CGraphic*> moves = MovesOf(toolpath);
  const std::size_t n = moves.size();
  if (n < 2) return toolpath;
  std::vector<std::vector<std::size_t>> runs;
  for (std::size_t i = 0; i < n;) {
    if (ColourOf(moves[i]) == work) {
      ++i;
      continue;
    }
    std::vector<std::size_t> run;
    while (i < n && ColourOf(moves[i]) != work) run.push_back(i++);
    runs.push_back(std::move(run));
  }
  if (runs.empty()) return toolpath;
  if (runs.size() > 1 && runs.front().front() == 0 && runs.back().back() == n - 1) {
    runs.back().insert(runs.back().end(), runs.front().begin(), runs.front().end());
    runs.front() = std::move(runs.back());
    runs.pop_back();
  }
  const std::vector<std::size_t>* longest = nullptr;
  double best = 0.0;
  for (const std::vector<std::size_t>& run : runs) {
    double length = 0.0;
    for (std::size_t i : run) length += moves[i]->GetLength();
    if (length > best) {
      best = length;
      longest = &run;
    }
  }
  if (longest == nullptr) return toolpath;
  std::vector<bool> dropped(n, false);
  for (std::size_t i : *longest) dropped[i] = true;
  std::vector<CGraphic*> kept, gone;
  for (std::size_t k = 1; k <= n; ++k) {
    const std::size_t i = (longest->back() + k) % n;
    (dropped[i] ? gone : kept).push_back(moves[i]);
  }
  TakeMoves(view, toolpath);
  DeleteMoves(view, gone);
  return GroupMoves(view, kept);
}

// ---------------------------------------------------------------- loops kept for reuse
// A planning run builds a wall's toolpath several times over: once for its first point, again
// to be measured, and once for every layer, which differ only in depth and in where the tool
// comes from. The trajectory builder's loops depend on nothing but the lines of the region, the
// offset and the side: while a pass of the view lasts, they are made once and drawn again line
// for line, under the same idents, with the ident counters moved as far as the build moved them.

struct TKeptTrajectories {
  std::unordered_map<std::string, TKeptLoops> ByInputs;
};

const char kKeptTrajectoriesTag = 0;

TKeptTrajectories* KeptTrajectories(CMachineDrawingContainer* view) {
  return CToolpathBuildPass::KeptOf<TKeptTrajectories>(view, &kKeptTrajectoriesTag);
}

}  // namespace

std::vector<CDrawingPrim*> BuildTrajectoryLoops(CMachineDrawingContainer* view, CDrawingPrim* region, double offset,
                                                bool inside) {
  std::string key;
  TKeptTrajectories* kept = KeptTrajectories(view);
  if (kept != nullptr) {
    AppendExactValue(key, offset);
    AppendExactValue(key, inside);
    if (!AppendExactLines(key, region)) kept = nullptr;
  }
  const std::int32_t startObj = view->NextObjIdent, startGroup = view->NextGroupIdent;
  // The builder empties the selection group before it groups its loops: drawn again, the loops
  // are grouped as they were only where it is empty already (as a build scope leaves it).
  if (kept != nullptr && view->ftmpGroup->GetItemsCount() == 0) {
    const auto found = kept->ByInputs.find(key);
    if (found != kept->ByInputs.end()) return DrawKeptLoops(view, region, startObj, startGroup, found->second, mttMill);
  }
  std::vector<CDrawingPrim*> loops;
  {
    CInstrumentTrajectoryBuilder builder(region, offset, inside, mttMill, false);
    if (builder.FTrajectories != nullptr) loops.assign(builder.FTrajectories->begin(), builder.FTrajectories->end());
  }
  // Only a build that made loops is kept: one that made none may have stopped before it
  // recorded the region's settings.
  TKeptLoops made;
  if (kept != nullptr && !loops.empty() && KeepLoops(view, startObj, startGroup, loops, mttMill, made))
    kept->ByInputs.emplace(std::move(key), std::move(made));
  return loops;
}

CDrawingPrim* BuildWallToolpath(CMachineDrawingContainer* view, CDrawingPrim* region, CDrawingPrim* boundingRegion,
                                bool inside, double offset, double width, TColorRef workColour,
                                TColorRef slewColour, bool addApproach, bool airClassification,
                                const T2DPoint* fromPoint, bool addRetract, double boundingDistance,
                                const TBlankInView* blank) {
  if (view == nullptr || region == nullptr) return nullptr;
  if (offset < kSmallestAccepted) offset = kMinWallToolpathOffset;
  if (width < kSmallestAccepted) width = kMinWallToolpathOffset;
  const std::uint8_t regionType = region->GetLineMachineTool();
  TRegionTypes types{mttMill};
  if (regionType != mttMill) types.push_back(regionType);

  CToolpathBuildScope scope(view);
  // The region around this one and the part's outline are asked only where they count: the air
  // classification reads the first, the widening by the regions above the second. Both ask the
  // view's region maps, which a plain wall toolpath never needs.
  CDrawingPrim* enclosing =
      airClassification || boundingRegion != nullptr ? view->FindEnclosingRegionOfMachines(region, types) : nullptr;

  // A region that shares its wall with higher regions around it is cut together with them.
  CDrawingPrim* start = region;
  bool air = airClassification;
  if (boundingRegion != nullptr && region != FindPartOuterRegion(view, types)) {
    const TRegionList around = CollectEnclosingRegionsAbove(view, region, false, -1, types);
    if (!around.empty()) {
      TListT<CDrawingPrim> bounding(false, true);
      for (CDrawingPrim* r : around) bounding.Add(r);
      if (CGroup* widened = view->BuildUpdatedRegion(region, &bounding, boundingDistance)) {
        widened->SetLineMachineTool(regionType);
        start = widened;
        air = true;
      }
    }
  }

  T2DPoint rest{0.0, 0.0};
  double restZ = 0.0;
  GetToolRestPoint(regionType, view, rest.x, rest.y, restZ);
  T2DPoint current = rest;

  std::vector<CGraphic*> path;
  {
    const std::vector<CDrawingPrim*> loops = BuildTrajectoryLoops(view, start, offset, inside);
    bool first = true;
    for (CDrawingPrim* loop : loops) {
      if (IsExactly(loop, typeid(CCircle))) loop = CircleAsArc(view, static_cast<CCircle*>(loop), current);
      SetToolpathStyle(loop, width, workColour);
      if (!HasMoves(loop)) {
        view->DeleteItem(loop);
        continue;
      }
      // The loop's moves are taken out of its group and turned to start near the tool in one go.
      const std::vector<CGraphic*> moves = RotatedLoopMoves(TakeMoves(view, loop), current.x, current.y, workColour);
      if (!first) {
        CStraight* link = view->AddStraight(true, current, StartOf(moves.front()));
        path.push_back(SetToolpathLineStyle(link, width, slewColour));
      }
      first = false;
      path.insert(path.end(), moves.begin(), moves.end());
      GetArcExitPoint(view, moves.back(), moves.size() > 1 ? moves[moves.size() - 2] : nullptr, current.x,
                      current.y);
    }
  }
  if (start != region) view->DeleteRegionGroup(start);
  CDrawingPrim* result = GroupMoves(view, path);
  if (result == nullptr) return nullptr;

  if (air) {
    ClassifyAir(view, region, enclosing, MovesOf(result), inside, offset, width, workColour, slewColour, blank);
    result = DropLongestSlewStretch(view, result, workColour);
  }
  result = MergeSlewRuns(view, result, width, slewColour);
  // The approach and retract regroup the moves themselves.
  if (addApproach && result != nullptr)
    result = AddApproachAndRetractAt(view, result, rest, width, slewColour, fromPoint, addRetract, false);
  else
    result = RegroupToolpath(view, result);
  if (result != nullptr) result->NotSelectable = true;
  return scope.Keep(result);
}
