#include "toolpaths/corner_toolpath.h"

#include <cmath>
#include <typeinfo>
#include <vector>

#include "drawing/circular.h"
#include "drawing/group.h"
#include "drawing/kernel/primitive_positions.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/straight.h"
#include "toolpaths/toolpath_build_scope.h"
#include "toolpaths/toolpath_lines.h"
#include "toolpaths/toolpath_moves.h"

namespace {

// The circle that stands for an arc's centre in the inside test.
constexpr double kCentreProbeRadius = 0.25;

bool IsArc(CDrawingPrim* item) { return item != nullptr && typeid(*item) == typeid(CArc); }

bool CentreInside(const CArc& arc, CDrawingPrim* region) {
  if (region == nullptr) return false;
  // A probe of no view: nothing else ever sees it.
  CCircle probe(nullptr, -1);
  probe.PositionX = arc.PositionX;
  probe.PositionY = arc.PositionY;
  probe.Radius = kCentreProbeRadius;
  return IsRegionInsideRegion(&probe, region);
}

// Sets an arc's reversed flag when the path runs it from its end to its start, so that its end
// points follow the travel. The move after it tells; the last move, which has none, is told by
// the move before it.
void FollowTravel(CMachineDrawingContainer* view, CArc* arc, CDrawingPrim* previous, CDrawingPrim* next) {
  double x = 0, y = 0;
  if (next != nullptr && FindToolpathMeeting(arc, next, x, y)) {
    bool forwards = false;
    GetArcEntryPoint(view, arc, next, &forwards, x, y);
    if (!forwards) arc->Reversed = true;
    return;
  }
  if (previous == nullptr || !FindToolpathMeeting(arc, previous, x, y)) return;
  double sx = 0, sy = 0;
  GetArcExitPoint(view, arc, previous, sx, sy);
  const double startX = arc->PositionX + arc->Radius * std::cos(arc->StartAngle);
  const double startY = arc->PositionY + arc->Radius * std::sin(arc->StartAngle);
  // Left at its start: entered at its end.
  if (std::fabs(sx - startX) <= 0.0001 && std::fabs(sy - startY) <= 0.0001) arc->Reversed = true;
}

}  // namespace

CDrawingPrim* BuildCornerToolpath(CMachineDrawingContainer* view, CDrawingPrim* toolpath, CDrawingPrim* region,
                                  double referenceDiameter, bool inside, double width, TColorRef workColour,
                                  TColorRef slewColour) {
  if (toolpath == nullptr || view == nullptr) return nullptr;
  CToolpathBuildScope scope(view);
  const std::vector<CGraphic*> moves = MovesOf(toolpath);
  std::vector<CGraphic*> kept;
  std::vector<CGraphic*> dropped;
  if (dynamic_cast<CGroup*>(toolpath) != nullptr) {
    CArc* previousKept = nullptr;
    for (std::size_t i = 0; i < moves.size(); ++i) {
      CGraphic* move = moves[i];
      CGraphic* next = i + 1 < moves.size() ? moves[i + 1] : nullptr;
      CGraphic* previous = i > 0 ? moves[i - 1] : nullptr;
      if (IsArc(move)) FollowTravel(view, static_cast<CArc*>(move), previous, next);
      auto* arc = IsArc(move) ? static_cast<CArc*>(move) : nullptr;
      const bool candidate = arc != nullptr && ColourOf(move) == workColour &&
                             arc->Radius < referenceDiameter / 2 - 1e-9;
      if (!candidate || CentreInside(*arc, region) != inside) {
        dropped.push_back(move);
        continue;
      }
      double x = 0, y = 0;
      if (previousKept != nullptr && !FindToolpathMeeting(previousKept, arc, x, y)) {
        CStraight* link = view->AddStraight(true, CGraphic::GetEndPoint(previousKept, 1), CGraphic::GetEndPoint(arc, 0));
        kept.push_back(SetToolpathLineStyle(link, width, slewColour));
      }
      kept.push_back(arc);
      previousKept = arc;
    }
  } else {
    kept = moves;
  }
  TakeMoves(view, toolpath);
  DeleteMoves(view, dropped);
  CDrawingPrim* result = GroupMoves(view, kept);
  if (result == nullptr) return nullptr;
  result = MergeSlewRuns(view, result, width, slewColour);
  result->NotSelectable = true;
  return scope.Keep(result);
}
