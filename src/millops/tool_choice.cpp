// The tool choice of a treatment zone: the first catalogue tool, by flute-material preference and
// then by the catalogue order (larger diameter first, the shorter of equal ones first), that meets
// every requirement the zone's builder states. Roughing walls widen their diameter limit step by
// step from half an inch; a search that finds nothing leaves its reason in FOperationError and
// has it reported on the zone's line.
#include <cfloat>
#include <cmath>
#include <cstring>

#include "drawing/drawing_prim.h"
#include "drawing/kernel/item_cast.h"
#include "drawing/machine_drawing_container.h"
#include "foundation/angles.h"
#include "foundation/exceptions.h"
#include "foundation/lists.h"
#include "jobs/fabricator_properties.h"
#include "mill/mill_params.h"
#include "millops/mill_operation_params.h"
#include "millops/operation_assigner.h"
#include "millops/treatment_zone.h"

namespace {

constexpr double kEps = 1e-9;
constexpr double kRadToDeg = 57.29577951308232;
constexpr double kHalfInch = 12.7;
constexpr double kWideningStep = 5.08;

// Each order is read until a value of 4 or more, so the closing 4 must stay. A 0 matches a tool of
// any flute material, which lets the pass before the end pick up materials the earlier entries did
// not name.
constexpr std::uint8_t kDefaultOrder[] = {1, 3, 2, 0, 4};
constexpr std::uint8_t kHardMaterialOrder[] = {2, 3, 1, 0, 4};
constexpr std::uint8_t kFinishingOrder[] = {3, 1, 2, 0, 4};

}  // namespace

// Narrows the arguments into local requirements, walks the tool list once per flute material until
// one tool passes, and repeats that walk with a larger diameter limit for roughing walls. On
// success the tool is set on the zone; on failure the zone is reported and the answer is false.
bool CMillOperationAssigner::ChooseTool(CBaseTreatmentZone* zone, std::uint8_t toolType, double maxUpperDiameter,
                                        double depth, const char* subtypes, double sideAngle, double addDimension,
                                        std::uint8_t exactDiameter, std::uint8_t cutsZ, std::uint8_t cutsXY,
                                        double workLength, double maxDiameter) {
  // A zone that already holds a tool keeps it, with no new search and the error record untouched.
  if (zone->Tool.Code >= 0) return true;
  const double callerMaxDiameter = maxDiameter;
  const std::uint8_t kind = zone->GetOperationKind();

  // Roughing walls plunge, and start with a half-inch tool at most.
  bool roughingWall = false;
  bool widening = false;
  double ceiling = 0.0;
  auto* wall = dynamic_cast<CVerticalZone*>(zone);
  // The side angle is in radians here, so only walls within 0.001 of a right angle count.
  if (toolType == cttEndMill && (kind == mzInnerContour || kind == mzOuterContour) && wall != nullptr &&
      wall->FullWidth != 0 && std::fabs(sideAngle - kPi / 2) < 0.001) {
    cutsZ = 1;
    roughingWall = true;
    if (maxDiameter > kHalfInch && !IsPartTurned()) {
      if (maxDiameter != DBL_MAX) {
        ceiling = maxDiameter;
        widening = true;
        maxDiameter = kHalfInch;
      } else if (!FToolLists[cttEndMill].empty()) {
        // With no limit from the caller, the first tool of the list gives the ceiling. This relies
        // on the list being sorted with the largest diameter first; the 0.1 keeps that tool inside
        // the limit.
        ceiling = FToolLists[cttEndMill].front().Diameter + 0.1;
        widening = true;
        maxDiameter = kHalfInch;
      }
    }
  }

  // A wall that is not vertical needs an angled tool.
  const double angle = std::fmod(sideAngle * kRadToDeg, 180.0);
  // The switch has to come before exactAdd and the tool list are derived from toolType, and it
  // replaces the caller's subtypes. From here on the angle is in degrees, as it is compared with
  // the tools' own.
  if (std::fabs(angle - 90.0) >= 0.001 && toolType == cttEndMill) {
    toolType = cttAngularMill;
    subtypes = "GT";
  }
  // toolType indexes FToolLists below, so a type outside the lists must stop here.
  if (toolType >= kToolListCount) throw Exception(kListIndexOverflow);
  bool exactAdd = toolType == cttEndMill || toolType == cttRoundingMill || toolType == cttTap;

  // The depth the tool must reach below the chuck.
  double fullDepth = depth;
  double workDepth = depth;
  double depthFactor = 1.0;
  CMillOperationParams* ops = zone->OperationParams;
  auto* line = ops != nullptr ? RememberedCast<CDrawingPrim>(ops->GetLine()) : nullptr;
  if (line != nullptr && FContainer != nullptr) FContainer->GetOutermostSelectable(line);
  // A depth of zero or less asks for it to be derived from the line. A line at 10 inside a region
  // at 30 gives 20; the part's outline, or a line standing above its surroundings, is measured
  // down to the zone's bottom.
  if (depth <= kEps && line != nullptr) {
    CDrawingPrim* enclosing = FContainer != nullptr ? FContainer->GetOuterRegionOfAny(line) : nullptr;
    const double level = line->GetLineHeight();
    if (enclosing != nullptr && line != FPartOuterRegion && level <= enclosing->GetLineHeight() + kEps)
      fullDepth = enclosing->GetLineHeight() - level;
    else
      fullDepth = level - zone->GetBottomZ();
    workDepth = fullDepth;
    // Such a line needs only half the depth from this view. depthFactor remembers the halving so
    // that a reach can be quoted against the full depth again.
    if (line == FPartOuterRegion || line->IsBoundary() || IsOppositeThroughInRun(line)) {
      workDepth /= 2;
      workLength /= 2;
      depthFactor = 0.5;
    }
  }
  if (line != nullptr && line == FPartOuterRegion) {
    auto* params = RememberedCast<CMillParams>(line->GetMachineParams());
    // A zero workDepth switches the reach test off, since reaches accepts every tool then.
    if (params != nullptr && params->FTurned) workDepth = 0.0;
  }

  const bool contourEndMill = toolType == cttEndMill && (kind == mzVolumeRemoval || kind == mzInnerContour ||
                                                         kind == mzOuterContour);
  double cornerRadius = 0.0;
  double grooveDepth = 0.0;
  // The corner radius is taken out of the common test and checked at the end of the search, so a
  // tool that fails on the radius alone can be recorded with its own error kind.
  if (toolType == cttEndMill && addDimension > 0) {
    cornerRadius = addDimension;
    addDimension = 0.0;
    exactAdd = false;
  }
  if (toolType == cttGroovingMill && addDimension > 0) {
    grooveDepth = addDimension;
    addDimension = 0.0;
  }

  // The flute materials in the order of preference.
  const double hardness = HasRawMaterial() ? RawMaterialHardness() : 200.0;
  const std::uint8_t* order = kDefaultOrder;
  if (hardness >= 120.0) {
    order = kHardMaterialOrder;
  } else if (FMachineProperties != nullptr) {
    FFluteMaterialOrder[0] = FluteMaterialFromProperty(FMachineProperties->GetIntProperty(63, true));
    FFluteMaterialOrder[1] = FluteMaterialFromProperty(FMachineProperties->GetIntProperty(64, true));
    FFluteMaterialOrder[2] = 0;
    FFluteMaterialOrder[3] = 4;
    order = FFluteMaterialOrder.data();
  }
  // The pointer outlives this call, so it may only refer to the constant tables or to the member
  // array, not to a local one.
  FFluteMaterialOrderRef = order;
  const std::uint8_t* searchOrder = zone->IsFinishing() ? kFinishingOrder : order;

  const std::vector<ctCutToolParams>& tools = FToolLists[toolType];
  const auto reaches = [&](const ctCutToolParams& tool) {
    return std::fabs(workDepth) < kEps || workDepth <= tool.OverallLength - FChuckLength + kEps;
  };
  const auto primary = [&](const ctCutToolParams& tool, bool withReach) {
    const bool diameter = exactDiameter != 0 ? std::fabs(tool.Diameter - maxDiameter) < 0.01
                                             : tool.Diameter <= maxDiameter + 0.0001;
    if (!diameter) return false;
    // Zero means the caller does not care whether the tool cuts this way; 1 demands that it does.
    if (cutsXY != 0 && (tool.CutsXY ? 1 : 0) != cutsXY) return false;
    if (cutsZ != 0 && (tool.CutsZ ? 1 : 0) != cutsZ) return false;
    if (std::fabs(angle - tool.Angle) >= 0.001) return false;
    if (exactAdd ? std::fabs(tool.AddDimension - addDimension) > 0.0001 : tool.AddDimension < addDimension - 0.0001)
      return false;
    if (tool.ShankDiameter > FMaxChuckDiameter + kEps) return false;
    if (withReach && !reaches(tool)) return false;
    if (subtypes != nullptr &&
        (tool.ToolSubType == '\0' ? *subtypes != '\0' : std::strchr(subtypes, tool.ToolSubType) == nullptr))
      return false;
    if (maxUpperDiameter >= 0 && tool.UpperToolDiameter > maxUpperDiameter + kEps) return false;
    return true;
  };
  const auto record = [&](std::uint8_t errorKind, double actual, double required) {
    FOperationError.Region = zone->GetGroup();
    FOperationError.SecondRegion = nullptr;
    FOperationError.SideAngleInvolved = 0;
    FOperationError.ActualValue = actual;
    FOperationError.RequiredValue = required;
    FOperationError.Kind = errorKind;
  };
  // A tool that fails only because it is too short for the depth: the longest reach of the
  // tools that would fit otherwise tells the user how deep the line may be.
  const auto nearParameters = [&](const ctCutToolParams& tool) {
    if (!primary(tool, false) || toolType == cttFaceMill || reaches(tool)) return;
    double longest = 0.0;
    for (const ctCutToolParams& other : tools) {
      if (!primary(other, false)) continue;
      // A cutter narrower than its shank counts only with its Length, as the shank cannot follow
      // it into the cut. For a halved line, a reach of 25 is then quoted as 50 against the full
      // depth.
      const double reach =
          other.Diameter + kEps >= other.ShankDiameter ? other.OverallLength - FChuckLength : other.Length;
      if (reach > longest + kEps) longest = reach;
    }
    longest /= depthFactor;
    const std::uint8_t held = FOperationError.Kind;
    // Among errors of these kinds the one with the largest required value stays, so the longest
    // reach is what gets reported.
    if ((held == 16 || held == 19 || held == 5) && !(FOperationError.RequiredValue > longest)) return;
    record(16, fullDepth, longest);
  };

  const ctCutToolParams* found = nullptr;
  const ctCutToolParams* lastTool = nullptr;
  const ctCutToolParams* nextTool = nullptr;
  for (;;) {
    for (const std::uint8_t* m = searchOrder; *m < 4 && found == nullptr; ++m) {
      for (std::size_t i = 0; i < tools.size() && found == nullptr; ++i) {
        const ctCutToolParams& tool = tools[i];
        if (*m != 0 && tool.FluteMaterialCode != *m) continue;
        // Both pointers follow the last tool examined, fitting or not, and are handed to the error
        // report.
        lastTool = &tool;
        nextTool = i + 1 < tools.size() ? &tools[i + 1] : nullptr;
        if (!primary(tool, true)) {
          nearParameters(tool);
          continue;
        }
        if (toolType == cttGroovingMill) {
          if (workLength != DBL_MAX && workLength + kEps < tool.Length) {
            record(5, workLength, tool.Length);
            continue;
          }
          if (tool.AddDimension + kEps < grooveDepth) {
            record(19, grooveDepth, tool.AddDimension);
            continue;
          }
          FOperationError.Reset();
        }
        // A shank wider than the cutter would touch the wall unless the tool's Length covers the
        // whole work length.
        if ((contourEndMill || roughingWall) && tool.Diameter + kEps < tool.ShankDiameter &&
            tool.Length + kEps < workLength) {
          if (FOperationError.Kind != 16) record(16, workLength, tool.Length);
          continue;
        }
        if (toolType == cttAngularMill && (kind == mzInnerContour || kind == mzOuterContour)) {
          if (zone->GetHeight() > tool.Length) {
            record(6, zone->GetHeight(), tool.Length);
            continue;
          }
          FOperationError.Reset();
        }
        if (toolType == cttEndMill && cornerRadius > 0) {
          const double distance = std::fabs(tool.AddDimension - cornerRadius);
          if (distance > 0.001) {
            // Keeps the nearest radius: for a wanted 3, a held 1 is off by 2, so a tool with 2,
            // off by 1, replaces it.
            if (FOperationError.IsReset() || FOperationError.RequiredValue == 0 ||
                std::fabs(FOperationError.ActualValue - FOperationError.RequiredValue) > distance)
              record(7, cornerRadius, tool.AddDimension);
            continue;
          }
          FOperationError.Reset();
        }
        found = &tool;
      }
    }
    // Every material is tried at one limit before it grows, so a small tool of a less preferred
    // material wins over a larger preferred one. With a ceiling of 20 the limits are 12.7, 17.78
    // and 20.
    if (found != nullptr || !widening || maxDiameter >= ceiling - kEps) break;
    maxDiameter += kWideningStep;
    if (maxDiameter > ceiling + kEps) maxDiameter = ceiling;
  }

  if (found != nullptr) {
    zone->SetTool(*found);
  } else {
    // An error saved beforehand takes precedence over this search's own, and is used up by the
    // report.
    if (FSavedOperationError.Kind != 0) FOperationError = FSavedOperationError;
    FSavedOperationError.Reset();
    // The report gets the caller's diameter limit, as maxDiameter may have been narrowed and
    // widened above.
    ReportZoneError(zone, toolType, nextTool, lastTool, maxUpperDiameter, fullDepth,
                    subtypes != nullptr ? subtypes[0] : '\0', angle, addDimension, exactDiameter, cutsZ, cutsXY,
                    workLength, callerMaxDiameter);
  }
  if (ops != nullptr) ops->FToolView = static_cast<std::uint8_t>(FViewIndex);
  return found != nullptr;
}
