// The features a mill line carries on its wall: a groove zone for every groove of its near side,
// and an edge zone for a rounded or chamfered top edge, with a rounding mill, an angular mill or,
// for the chamfered rim of a round hole, a reamer-type tool that fits the hole.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <memory>

#include "drawing/circular.h"
#include "drawing/drawing_prim.h"
#include "drawing/machine_drawing_container.h"
#include "foundation/angles.h"
#include "foundation/unit_text.h"
#include "mill/mill_params.h"
#include "millops/mill_operation_params.h"
#include "millops/operation_assigner.h"
#include "millops/treatment_zone.h"

namespace {

// Slack for comparing lengths and heights, and also the least drop in a tool limit that counts as
// progress in the search loops below.
constexpr double kEps = 1e-9;
constexpr double kRadToDeg = 180.0 / kPi;
// Below this limit (mm) no edge tool is worth another search.
constexpr double kSmallestEdgeTool = 0.999999999;
// The height an edge may use when nothing around the line tells it.
constexpr double kDefaultEdgeHeight = 10.0;

double Height(CDrawingPrim* region) { return region->GetLineHeight(); }

// Gives null both for a null region and for one whose machine parameters are not a mill's. The
// planning loops skip such a region.
CMillParams* MillParamsOf(CDrawingPrim* region) {
  return region != nullptr ? dynamic_cast<CMillParams*>(region->GetMachineParams()) : nullptr;
}

// The thinnest core a groove may leave in a boss (mm across): less breaks off under the disc.
constexpr double kLeastGrooveCore = 1.0;

}  // namespace

// Tests only regions that stand up from their surroundings. The recessed test comes first because
// a region level with its surroundings can answer yes to both questions. True means the error is
// already recorded on the operations and the caller must drop the groove.
bool CMillOperationAssigner::GrooveCutsThrough(CDrawingPrim* region, CMillOperationParams* ops, double depth) {
  if (region == nullptr || ops == nullptr || ops->IsRecessedRegion() || !ops->IsRaisedRegion()) return false;
  // No boss is thicker than its box is narrow: a groove that deep leaves nothing (for a round
  // boss the box tells exactly).
  double x0 = 0.0, y0 = 0.0, x1 = 0.0, y1 = 0.0;
  region->GetBounds(x0, y0, x1, y1);
  // The groove eats into the boss from both sides, so its depth counts twice. With a box of 12 by
  // 30, a depth of 5.6 leaves 12 - 11.2 = 0.8 and is refused, while 5.5 leaves exactly 1.0 and
  // passes.
  const double across = std::min(x1 - x0, y1 - y0);
  if (!(across - 2 * depth < kLeastGrooveCore - kEps)) return false;
  SetZoneError(ops,
               "Selected line groove goes " + FormatLengthInCurrentUnits(depth, true) +
                   " into a boss only " + FormatLengthInCurrentUnits(across, true) +
                   " across: it would cut the boss through.\nPlease make the groove shallower. ",
               nullptr, region);
  return true;
}

// Plans each groove on its own: set up the zone, refuse one that would cut a boss through, find
// the diameter limit, insert the zone, then search for a tool. A groove for which no tool is found
// still keeps its zone, and the result is true either way.
bool CMillOperationAssigner::BuildGrooveZones() {
  if (FContainer == nullptr) return true;
  const int count = FContainer->GetRegionCount(FMTT);
  for (int i = 0; i < count; ++i) {
    CDrawingPrim* region = FContainer->GetRegion(FMTT, i);
    // A region with a copy source is passed over, so grooves are planned only on regions that are
    // not copies.
    if (region == nullptr || region->CopySourceIdent != -1 || !IsPlannableRegion(region)) continue;
    CMillParams* params = MillParamsOf(region);
    CMillOperationParams* ops = OperationsOf(region);
    if (params == nullptr || ops == nullptr || params->FNearSide.Grooves.empty()) continue;
    // The loop walks its own copy of the list, so nothing called inside it can upset the
    // iteration.
    const std::vector<TGrooveParameters> grooves = params->FNearSide.Grooves;
    for (const TGrooveParameters& groove : grooves) {
      const double topDepth = groove.Values[0], width = groove.Values[1], horizDepth = groove.Values[2];
      // The zone belongs to this pointer until InsertZone takes it over, so the early exit for a
      // groove that cuts through frees it.
      std::unique_ptr<CGrooveZone> owned(static_cast<CGrooveZone*>(ops->CreateZone(mzGroove)));
      CGrooveZone* zone = owned.get();
      zone->ZonePerimeter = region->GetLength();
      zone->SetHeight(width);
      zone->Depth = horizDepth;
      // A boss's groove is measured down from its own top, a recess's from the surface around it.
      double surface = Height(region);
      if (ops->IsRecessedRegion()) {
        if (CDrawingPrim* enclosing = FContainer->FindEnclosingRegionOfMachines(region, FMillLineTypes))
          surface = Height(enclosing);
      }
      // With a surface at 20, a top depth of 5 and a zone height of 3, the groove runs from 15
      // down to 12.
      zone->TopZ = surface - topDepth;
      zone->GrooveTopZ = zone->TopZ;
      zone->GrooveWidth = width;
      zone->GrooveHorizDepth = horizDepth;
      const double bottom = zone->TopZ - zone->GetHeight();
      if (GrooveCutsThrough(region, ops, horizDepth)) continue;
      // The bottom is passed twice: once as the position checked against the foot of the wall, and
      // once as the height above which neighbours stand in the way. A groove below the foot gets a
      // limit of 0, and DBL_MAX means that nothing limits the tool.
      double limit = GetGrooveToolLimit(region, 2, bottom, bottom);
      zone->SetMaxToolDiameter(limit);
      // Inserted before the search, so the zone is in the list whatever the outcome. The raw
      // pointer remains usable because the list now holds the same object.
      ops->InsertZone(owned.release(), -1);
      // The grooving mill comes in from above the highest surface of the view.
      const double reach = std::max(FMaxLineHeight - bottom, 0.0);
      // Each round picks a tool under the current limit and checks it against the surroundings. A
      // refused tool is cleared and the search repeats with the limit the check has lowered.
      while (ChooseTool(zone, cttGroovingMill, -1, reach, nullptr, kPi / 2, zone->Depth, 0, 0, 1, zone->GetHeight(),
                        limit)) {
        const double before = limit;
        if (CheckToolClearance(region, zone->Tool, 0, limit, bottom)) break;
        zone->ClearTool();
        // A check that does not lower the limit would refuse the same tool again.
        if (!(limit < before - kEps)) break;
      }
    }
  }
  return true;
}

// Adds one edge zone to each plannable mill region whose near edge is not straight. The zone's top
// and the wall height available below it are settled first, then the shape decides which tools are
// searched. A zone that finds no tool stays in the list.
bool CMillOperationAssigner::BuildEdgeEffectZones() {
  if (FContainer == nullptr) return true;
  const int count = FContainer->GetRegionCount(FMTT);
  for (int i = 0; i < count; ++i) {
    CDrawingPrim* region = FContainer->GetRegion(FMTT, i);
    if (!IsPlannableRegion(region)) continue;
    CMillParams* params = MillParamsOf(region);
    CMillOperationParams* ops = OperationsOf(region);
    if (params == nullptr || ops == nullptr) continue;
    // Read before the new zone is inserted: an edge zone is the last choice for principal zone, so
    // on a line without other zones the new one would be returned as its own principal.
    CBaseTreatmentZone* principal = ops->GetPrincipalZone();
    // Stays 0 unless the principal zone is an inner contour. It widens the chamfer only in the
    // search for a hole tool, not in the one for an angular mill.
    double slope = 0.0;
    if (principal != nullptr && principal->GetOperationKind() == mzInnerContour)
      slope = static_cast<CVerticalZone*>(principal)->GetAngularThickness();
    if (params->FNearSide.NearEdgeShape == kNearEdgeStraight) continue;

    std::unique_ptr<CEdgeEffectZone> owned(static_cast<CEdgeEffectZone*>(ops->CreateZone(mzEdgeEffect)));
    CEdgeEffectZone* zone = owned.get();
    zone->Edge = kTopEdgeEffect;
    zone->ZonePerimeter = region->GetLength();
    double available = kDefaultEdgeHeight;
    if (principal != nullptr) {
      // A region that is not recessed takes its own height when its principal zone starts at
      // another level, for example 20 for a boss of height 20 whose zone starts at 25. A recess
      // keeps the top of its principal zone.
      zone->TopZ = !ops->IsRecessedRegion() && std::fabs(principal->TopZ - Height(region)) > kEps ? Height(region)
                                                                                                   : principal->TopZ;
      available = principal->GetHeight();
    } else if (CDrawingPrim* enclosing = FContainer->FindEnclosingRegionOfMachines(region, FMillLineTypes)) {
      // Without a principal zone the surroundings decide. A line at 5 inside a region at 20 gets
      // its top at 20 and 15 of available height; a line at 25 there gets its top at 25 and all 25
      // as available height.
      if (Height(region) >= Height(enclosing)) {
        zone->TopZ = Height(region);
        available = Height(region);
      } else {
        zone->TopZ = Height(enclosing);
        available = Height(enclosing) - Height(region);
      }
    } else {
      zone->TopZ = Height(region);
    }
    ops->InsertZone(owned.release(), -1);
    const double edgeBottom = zone->TopZ - zone->GetHeight();
    const double reachOfEdge = std::max(FMaxLineHeight - edgeBottom, 0.0);

    // Inside this switch a continue moves on to the next region, while a break only leaves the
    // switch or the search loop around it.
    switch (zone->GetShape()) {
      case TEdgeEffectShape::Chamfer: {
        const double angle = zone->GetChamferAngle(), size = zone->GetChamferSize();
        const double angleDeg = angle * kRadToDeg;
        if (principal != nullptr && principal->GetHeight() < zone->GetHeight()) {
          // The chamfer is deeper than the wall it is cut on.
          SetErrorReport(region, 9, zone->GetHeight(), principal->GetHeight());
          ReportZoneError(zone, cttAngularMill, nullptr, nullptr, 0, reachOfEdge, 'C', angleDeg, 0, 0, 0, 0, size, 0);
          continue;
        }
        // Cleared first because the limit calculation records the limit that wins, and
        // ChooseEdgeChamferTool later reads that record to decide whether the failure is already
        // explained.
        FOperationError.Reset();
        // No groove position is given, so the foot of the wall is not checked here. Only
        // neighbours, corners and a drill can limit the tool.
        double limit = GetGrooveToolLimit(region, 0, kNoGroovePosition, edgeBottom);
        zone->SetMaxToolDiameter(limit);
        const std::vector<CDrawingPrim*> islands = GetRaisedIslands(region, false, edgeBottom);
        auto* circle = dynamic_cast<CCircle*>(region->GetItem(0));
        // A single plunge can chamfer the rim only when the recess is round and nothing rises in
        // it above the edge's bottom. Other outlines go straight to the angular mill.
        if (circle != nullptr && ops->IsRecessedRegion() && islands.empty()) {
          double z = 0.0;
          if (ChooseHoleChamferTool(zone, circle, z, available, 0, angle, size + slope)) {
            zone->SetBottomZ(edgeBottom + z);
            // The check works on a copy, so a refused hole tool does not lower the limit for the
            // angular mill search that follows.
            double holeLimit = limit;
            if (CheckToolClearance(region, zone->Tool, zone->GetToolOffset(), holeLimit, zone->GetBottomZ())) {
              zone->SetToolpathLength(zone->GetHeight());
            } else {
              // The refused tool's depth and record are taken back before the report, so the
              // angular mill search starts from a zone without a tool.
              zone->SetBottomZ(kNotLimited);
              zone->ClearTool();
              ReportZoneError(zone, cttReamer, nullptr, nullptr, (size + slope + circle->Radius) * 2, zone->GetHeight(),
                              0, angleDeg, 0, 0, 1, 1, zone->GetHeight(), 2 * circle->Radius);
            }
          }
          if (zone->HasTool()) continue;
        }
        limit = zone->MaxToolDiameter;
        double z = 0.0;
        // Ends when no tool fits, when a tool passes the clearance check, or when the limit has
        // become too small or has stopped falling.
        for (;;) {
          if (!ChooseEdgeChamferTool(zone, cttAngularMill, z, available, FMaxLineHeight - edgeBottom, "C", angle, size,
                                     limit))
            break;
          // The offset z is zero or negative: a tool may have to go below the edge to cut it with
          // the right part of its cone. With the edge's bottom at 18 and z = -2 the tool goes down
          // to 16.
          zone->SetBottomZ(edgeBottom + z);
          // The part's outline has nothing outside it to collide with.
          if (region == FPartOuterRegion) break;
          const double before = limit;
          if (CheckToolClearance(region, zone->Tool, zone->GetToolOffset(), limit, zone->GetBottomZ())) break;
          zone->ClearTool();
          if (limit < kSmallestEdgeTool) {
            SetErrorReport(region, 18, DBL_MAX);
            ReportZoneError(zone, cttAngularMill, nullptr, nullptr, 0, available, 'C', 90, 90 - angleDeg, 0, 1, 1, size,
                            limit);
            break;
          }
          zone->SetMaxToolDiameter(limit);
          zone->SetBottomZ(kNotLimited);
          // A check that does not lower the limit would refuse the same tool again.
          if (!(limit < before - kEps)) break;
        }
        break;
      }
      case TEdgeEffectShape::Rounding: {
        const double radius = zone->GetRoundingRadius();
        if (principal != nullptr && principal->GetHeight() < zone->GetHeight()) {
          SetErrorReport(region, 8, radius, principal->GetHeight());
          ReportZoneError(zone, cttRoundingMill, nullptr, nullptr, 0, reachOfEdge, 'C', 90, radius, 0, 0, 0, radius, 0);
          continue;
        }
        double limit = GetGrooveToolLimit(region, 0, kNoGroovePosition, edgeBottom);
        zone->SetMaxToolDiameter(limit);
        // Same scheme as for the angular mill, but a rounding mill is not sent below the edge, so
        // clearance is checked at the edge's own bottom with no offset.
        while (ChooseTool(zone, cttRoundingMill, -1, std::fabs(zone->TopZ - zone->GetBottomZ()), "C", kPi / 2, radius, 0,
                          0, 0, radius, limit)) {
          const double before = limit;
          if (CheckToolClearance(region, zone->Tool, 0, limit, edgeBottom)) break;
          zone->ClearTool();
          if (limit < kSmallestEdgeTool) {
            SetErrorReport(region, 17, radius);
            ReportZoneError(zone, cttRoundingMill, nullptr, nullptr, 0, std::fabs(zone->TopZ - zone->GetBottomZ()), 'C',
                            90, radius, 0, 1, 1, radius, limit);
            break;
          }
          zone->SetMaxToolDiameter(limit);
          if (!(limit < before - kEps)) break;
        }
        // A limit recorded on the way no longer explains anything once a tool is found, so it is
        // not left to colour a later report.
        if (zone->HasTool()) FOperationError.Reset();
        break;
      }
      default:
        // An edge of no known shape keeps its zone without a tool search.
        break;
    }
  }
  return true;
}

namespace {
// How far a chamfer tool must reach below the chuck when the caller gives none: from the line's
// top down to the edge's bottom, or the height of the region around it above the line.
double DerivedReach(CMachineDrawingContainer* view, CEdgeEffectZone* zone) {
  auto* line = zone->OperationParams != nullptr ? dynamic_cast<CDrawingPrim*>(zone->OperationParams->GetLine()) : nullptr;
  // A reach of 0 asks nothing of the tool's overall length beyond the chuck.
  if (line == nullptr || view == nullptr) return 0.0;
  view->GetOutermostSelectable(line);
  CDrawingPrim* around = view->GetOuterRegionOfAny(line);
  if (around == nullptr || Height(line) - kEps > Height(around)) return Height(line) - zone->GetBottomZ();
  // For a line at 5 in a region at 20 the tool must reach 15 to keep the chuck above the
  // surrounding surface.
  return Height(around) - Height(line);
}
}  // namespace

// Looks for a tool that chamfers a round hole in one plunge. On success the tool is put into the
// zone and z tells how far below the edge its tip goes. On failure nothing is reported, because
// the caller still has the angular mill to try.
bool CMillOperationAssigner::ChooseHoleChamferTool(CEdgeEffectZone* zone, CCircle* circle, double& z, double height,
                                                   double reach, double angle, double width) {
  const double angleDeg = std::fmod(angle * kRadToDeg, 180.0);
  z = 0.0;
  if (reach <= kEps) reach = DerivedReach(FContainer, zone);
  const double hole = 2 * circle->Radius;
  // A hole of radius 5 with a chamfer 1 wide has a hole diameter of 10 and an outer diameter of
  // 12, which the tool's upper diameter must cover.
  const double outer = (circle->Radius + width) * 2;
  const std::vector<ctCutToolParams>& list = FToolLists[cttReamer];
  for (auto it = list.rbegin(); it != list.rend(); ++it) {
    const ctCutToolParams& tool = *it;
    // Smallest first: once a tool does not go into the hole, none further does.
    if (!(hole - kEps > tool.Diameter)) return false;
    if (!(std::fabs(angleDeg - tool.Angle) < 0.001 && outer - kEps <= tool.UpperToolDiameter &&
          width - kEps <= tool.Length && reach - kEps <= tool.OverallLength - FChuckLength))
      continue;
    if (tool.UpperToolDiameter <= outer + kEps) {
      z = -tool.Length;
    } else {
      // A tool wider than the chamfer goes down only until its cone meets the hole's rim. At 45
      // degrees, a tip of 6 in a hole of 10 gives (10 - 6) / 2 = 2, so a chamfer 1 wide needs 3 of
      // available height.
      const double v = std::fabs(std::tan(angleDeg / kRadToDeg) * (hole - tool.Diameter) / 2);
      if (!(height + kEps >= width + v)) {
        z = 0.0;
        continue;
      }
      z = -v;
    }
    zone->SetTool(tool);
    return true;
  }
  return false;
}

// Takes the first fitting tool under the diameter limit and puts it into the zone, with z as the
// extra depth below the edge. When none fits, it reports the failure itself.
bool CMillOperationAssigner::ChooseEdgeChamferTool(CEdgeEffectZone* zone, std::uint8_t toolType, double& z,
                                                   double height, double reach, const char* letters, double angle,
                                                   double width, double maxDiameter) {
  const double angleDeg = std::fmod(angle * kRadToDeg, 180.0);
  z = 0.0;
  if (reach <= kEps) reach = DerivedReach(FContainer, zone);
  std::vector<ctCutToolParams> tools;
  if (toolType < kToolListCount)
    for (const ctCutToolParams& tool : FToolLists[toolType])
      if (std::none_of(tools.begin(), tools.end(), [&](const ctCutToolParams& t) { return t.Code == tool.Code; }))
        tools.push_back(tool);
  // The list is sorted and then walked from its end. The first tool over the diameter limit stops
  // the walk, so whatever follows it in this order is not tried.
  std::stable_sort(tools.begin(), tools.end(), [](const ctCutToolParams& a, const ctCutToolParams& b) {
    return CompareToolsLongestFirst(a, b) < 0;
  });
  const bool anyLetter = letters == nullptr || *letters == '\0';
  for (auto it = tools.rbegin(); it != tools.rend(); ++it) {
    const ctCutToolParams& tool = *it;
    if (maxDiameter + kEps < tool.Diameter) break;
    // A tool without a subtype is tested for separately because strchr finds the terminating zero
    // of the letters and would accept it.
    if (std::fabs(angleDeg - tool.Angle) >= 0.001 || width - kEps > tool.Length ||
        reach - kEps > tool.OverallLength - FChuckLength ||
        (!anyLetter && (tool.ToolSubType == '\0' || std::strchr(letters, tool.ToolSubType) == nullptr)))
      continue;
    if (maxDiameter + kEps >= tool.UpperToolDiameter) {
      // With no limit at all the tool stays at the edge's bottom; with a limit that covers its
      // whole cone it goes down by its full length.
      z = maxDiameter == DBL_MAX ? 0.0 : -tool.Length;
    } else {
      const double v = std::fabs(std::tan(angleDeg / kRadToDeg) * (maxDiameter - tool.Diameter) / 2);
      if (!(height + kEps >= width + v)) {
        z = 0.0;
        continue;
      }
      z = -v;
    }
    zone->SetTool(tool);
    return true;
  }
  CDrawingPrim* line = zone->OperationParams != nullptr ? dynamic_cast<CDrawingPrim*>(zone->OperationParams->GetLine())
                                                        : nullptr;
  // A more telling cause found earlier, such as a close neighbour or a tight corner with its
  // measure, is kept. The general one is set only when there is none, or a corner without a
  // measure.
  if (FOperationError.Kind == 0 || (FOperationError.Kind == 1 && FOperationError.ActualValue == DBL_MAX))
    SetErrorReport(line, 18, DBL_MAX);
  ReportZoneError(zone, toolType, nullptr, nullptr, 0, height, anyLetter ? '\0' : letters[0], 90, angleDeg, 0, 1, 1,
                  width, maxDiameter);
  return false;
}
