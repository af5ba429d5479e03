// The planner's explanations: why a zone could not get a tool or could not be machined, composed
// from the pending error record and the requirement that no tool met, and attached to the line's
// operation parameters (the first error of a line stays). The milling expert shows them, and
// offers the suggested hole diameters of a drill zone as its automatic correction.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "drawing/circular.h"
#include "drawing/drawing_prim.h"
#include "drawing/group.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/spline.h"
#include "foundation/angles.h"
#include "experts/expert_error.h"
#include "foundation/assertion.h"
#include "foundation/unit_text.h"
#include "foundation/units.h"
#include "mill/mill_params.h"
#include "millops/mill_operation_params.h"
#include "millops/operation_assigner.h"
#include "millops/regions_by_height.h"
#include "millops/tool_search_texts.h"
#include "millops/treatment_zone.h"

namespace {

// Slack in mm for comparing diameters and lengths, so that two sizes equal but for floating-point
// noise count as equal. Comparisons of what the user reads use coarser limits, such as 0.01.
constexpr double kEps = 1e-9;

const char* const kMissingToolsText =
    "Needed milling tools are not found in the tools library.\nPlease download the new price file Order | Update "
    "Price File. (The tool library is stored in the price file) ";
const char* const kDebugRequiredText = "DEBUG REQUIRED.\nPLEASE SEND SAMPLE TO AUTHOR!!!! ";

// DBL_MAX marks a value the error record does not have. Sentences that quote a measurement test
// this first, otherwise the marker itself would be printed as a length.
bool IsSet(double value) { return value != DBL_MAX; }

// The value as printed to two decimals (2.005 is 2.00: its nearest double lies below).
double Hundredths(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2f", value);
  return std::strtod(text, nullptr);
}
// A diameter limit counts as absent under either marker: DBL_MAX, or FLT_MAX widened to double.
// Widening a float is exact, so the equality test is reliable.
bool IsLimited(double value) { return value != DBL_MAX && value != static_cast<double>(FLT_MAX); }

// printf with AnsiString and double arguments in order.
template <typename... Args>
AnsiString Format(const char* format, const Args&... args) {
  // An AnsiString is handed to printf as its character pointer, because a class object cannot go
  // through a variadic call. The arguments are held by reference for the whole call, so the
  // pointer stays valid in both passes.
  const auto pass = [](const auto& a) {
    if constexpr (std::is_same_v<std::decay_t<decltype(a)>, AnsiString>)
      return a.c_str();
    else
      return a;
  };
  // The first pass only measures the text, so a message of any length fits. The buffer gets one
  // more character for the terminating zero, which the returned string leaves out. An empty result
  // or a formatting failure gives an empty string.
  const int size = std::snprintf(nullptr, 0, format, pass(args)...);
  if (size <= 0) return AnsiString();
  std::vector<char> text(static_cast<std::size_t>(size) + 1);
  std::snprintf(text.data(), text.size(), format, pass(args)...);
  return AnsiString(text.data(), static_cast<std::size_t>(size));
}

AnsiString L4(double mm) { return FormatLengthInDisplayUnits(mm, 4); }
AnsiString LD(double mm) { return FormatLengthInDisplayUnitsDefault(mm); }
AnsiString LU(double mm) { return FormatLengthInCurrentUnits(mm, true); }
// Drill sizes are finer in inches.
AnsiString LDrill(double mm) { return FormatLengthInDisplayUnits(mm, CurrentLengthUnit.load() == 1 ? 6 : 4); }

// The line's single circle, or null.
CCircle* SingleCircle(CDrawingPrim* line) {
  if (auto* circle = dynamic_cast<CCircle*>(line)) return circle;
  auto* group = dynamic_cast<CGroup*>(line);
  if (group == nullptr || group->GetObjCount() != 1) return nullptr;
  return dynamic_cast<CCircle*>(group->GetObj(0));
}

// The lines a region is drawn with, those of its sub-groups too.
int MemberCount(CDrawingPrim* region) { return region != nullptr ? region->GetItemsCount() : 0; }

// Tells whether the line is, or contains at some depth of grouping, an object whose type is
// exactly CSpline. The typeid comparison leaves out classes derived from it, which a dynamic_cast
// would let in.
bool HasExactSpline(CDrawingPrim* line) {
  if (line == nullptr) return false;
  if (typeid(*line) == typeid(CSpline)) return true;
  auto* group = dynamic_cast<CGroup*>(line);
  if (group == nullptr) return false;
  for (int i = 0; i < group->GetObjCount(); ++i) {
    CGraphic* member = group->GetObj(i);
    if (member != nullptr && typeid(*member) == typeid(CSpline)) return true;
    if (auto* inner = dynamic_cast<CDrawingPrim*>(member); inner != nullptr && dynamic_cast<CGroup*>(inner) != nullptr &&
                                                           HasExactSpline(inner))
      return true;
  }
  return false;
}

}  // namespace

// ---------------------------------------------------------------- setting and clearing

void CMillOperationAssigner::ReportVolumeZonesWithoutCuts() {
  if (FContainer == nullptr) return;
  for (CDrawingPrim* region : PlannedRegions(false)) {
    CMillOperationParams* ops = OperationsOf(region);
    // A line that already has a planner error is left alone: SetZoneError would keep the earlier
    // error anyway, and the search for smaller tools would be wasted.
    if (ops == nullptr || ops->HasPlannerError()) continue;
    for (int i = 0; i < ops->GetZoneCount(); ++i) {
      CBaseTreatmentZone* zone = ops->GetZoneAt(i);
      if (zone == nullptr || zone->GetOperationKind() != mzVolumeRemoval || !zone->HasTool()) continue;
      double x = 0.0, y = 0.0;
      if (GetFirstWorkPoint(zone, x, y)) continue;
      // A smaller tool of the same kind may find the room: tried, smaller and smaller, before the
      // line is refused.
      bool cuts = false;
      for (int tries = 0; tries < 8 && !cuts; ++tries) {
        // This must be a copy, since ClearTool and ChooseTool change zone->Tool while the old
        // values are still needed as search criteria, for the comparison and for putting the tool
        // back.
        const ctCutToolParams kept = zone->Tool;
        // Taken before the search so that an error left by a failed attempt can be withdrawn.
        // Without it, trying a smaller tool could mark the line as refused although the attempt
        // was only a probe.
        const TZoneErrorMark mark = MarkZoneError(ops);
        const char subtypes[2] = {kept.ToolSubType, '\0'};
        zone->ClearTool();
        // The search repeats the needs of the present tool, with its angle turned from degrees to
        // radians, and lowers the diameter limit by a thousandth: after a 6 mm tool it asks for at
        // most 5.999. The final comparison makes sure each round ends with a strictly smaller
        // tool, so the same one is not tried twice.
        if (!ChooseTool(zone, kept.ToolType, -1.0, -1.0, subtypes, kept.Angle * kPi / 180.0, kept.AddDimension, 0,
                        kept.CutsZ ? 1 : 0, kept.CutsXY ? 1 : 0, zone->ZoneHeight, kept.Diameter - 1e-3) ||
            !zone->HasTool() || zone->Tool.Diameter >= kept.Diameter) {
          // With no smaller tool left, the probe's error is removed and the last tool put back, so
          // the zone is not left empty and the message below can name its diameter.
          ClearZoneError(ops, mark);
          zone->SetTool(kept);
          break;
        }
        cuts = GetFirstWorkPoint(zone, x, y);
      }
      // Success leaves the smaller tool in the zone; the tool chosen originally is not restored.
      if (cuts) continue;
      // The diameter quoted is that of the tool now in the zone, which is the smallest one tried
      // and not necessarily the first one chosen.
      SetZoneError(ops,
                   Format("Selected line is too narrow to be machined. Material removal is impossible.\nPlease "
                          "revise the design allowing more inner space for machining. The %s tool chosen for %s "
                          "finds no room to cut. ",
                          L4(zone->Tool.Diameter), zone->GetName()),
                   nullptr, region);
      // One report per line is enough, so the remaining zones of this region are skipped and the
      // outer loop goes on with the next region.
      break;
    }
  }
}

// Attaches the text and the lines to highlight to the operation parameters, creating the error
// object when there is none of the right type. Both items may be null, in which case nothing is
// highlighted for them.
void CMillOperationAssigner::SetZoneError(CMillOperationParams* params, const AnsiString& text, CDrawingPrim* secondItem,
                                          CDrawingPrim* firstItem) {
  // Raised before the null check and before the test for an earlier error, so callers see that
  // something failed even when no text could be stored.
  FErrorReported = true;
  if (params == nullptr) return;
  auto* error = dynamic_cast<TExpertError*>(params->ExpertError.get());
  if (error == nullptr) {
    params->ExpertError = std::make_unique<TExpertError>();
    error = static_cast<TExpertError*>(params->ExpertError.get());
  }
  // The first error of a line wins: a later call changes neither its message nor its highlighted
  // lines. To replace it, the error has to be cleared first, as ClearZoneError does.
  if (error->Error) return;
  error->Error = true;
  error->FMessage = text;
  error->FHasView = true;
  error->FView = static_cast<std::uint8_t>(FViewIndex);
  error->FFabricatorDependent = true;
  error->FVisible = true;
  if (firstItem != nullptr) error->SetMainErrorPrim(firstItem);
  if (secondItem != nullptr) error->SetSecondErrorPrim(secondItem);
  // The line has been worked on by the planner in this view: its error is the planner's.
  if (params->FToolView == 255) params->FToolView = static_cast<std::uint8_t>(FViewIndex);
}

// Remembers the overall error flag and whether this line already had an error. The mark is to be
// taken before a tentative tool search and handed to ClearZoneError with the same parameters if
// the search is to leave no trace.
CMillOperationAssigner::TZoneErrorMark CMillOperationAssigner::MarkZoneError(CMillOperationParams* params) const {
  auto* error = params != nullptr ? dynamic_cast<TExpertError*>(params->ExpertError.get()) : nullptr;
  return {FErrorReported, error != nullptr && error->Error};
}

void CMillOperationAssigner::ClearZoneError(CMillOperationParams* params, const TZoneErrorMark& mark) {
  // The flag returns to its marked value instead of simply becoming false, so an error reported
  // earlier for another line is not forgotten.
  FErrorReported = mark.ErrorReported;
  auto* error = params != nullptr ? dynamic_cast<TExpertError*>(params->ExpertError.get()) : nullptr;
  // An error present when the mark was taken is kept. It is still the original one, because
  // SetZoneError does not write over an existing error.
  if (error != nullptr && !mark.LineHadError) {
    error->Error = false;
    error->Clear();
  }
  // The pending record is emptied in every case, so that the values of the abandoned attempt
  // cannot end up in the explanation of a later failure.
  FOperationError.Reset();
}

// ---------------------------------------------------------------- the nearest drilled size

namespace {

// The nearest hole size a catalogue drill makes a plain round hole of the line at its depth, and
// the nearest on the other side of the hole's size (0 when none); false when the line is no such
// hole, is drilled already, is tapped or no drill reaches its depth.
bool FindNearestDrilledHole(CMillOperationAssigner& assigner, CMillOperationParams* ops, double& nearest,
                            double& other) {
  // Both outputs are zeroed first, so they hold 0 on every early return.
  nearest = other = 0.0;
  CMachineDrawingContainer* view = assigner.FContainer;
  CDrawingPrim* region = ops != nullptr ? dynamic_cast<CDrawingPrim*>(ops->GetLine()) : nullptr;
  if (region == nullptr || view == nullptr || !view->Contains(region)) return false;
  // Replaces region by the outermost selectable object around it, so the circle test and the
  // heights below refer to what the user selects and not to a member of a group.
  view->GetOutermostSelectable(region);
  CCircle* circle = SingleCircle(region);
  if (circle == nullptr) return false;
  // A drilled hole has its own advice; a tapped one keeps the size its thread needs.
  if (CBaseTreatmentZone* drill = ops->FindZoneByKind(mzDrill); drill != nullptr && drill->HasTool()) return false;
  const double hole = 2 * circle->Radius;
  if (hole > assigner.FMaxDrillDiameter + kEps || assigner.GetTappedHoleInfo(region)) return false;
  CDrawingPrim* enclosing = view->FindEnclosingRegionOfMachines(region, assigner.FMillLineTypes);
  if (enclosing == nullptr) return false;
  // The depth is the height difference to the surrounding region: a hole at -10 inside a face at 0
  // is 10 deep. Zero or a negative result means the circle is level or raised, which is no hole to
  // drill.
  const double depth = enclosing->GetLineHeight() - region->GetLineHeight();
  if (depth <= kEps) return false;
  // The depth the drill must reach below the chuck, as the drill planning asks it of a hole
  // of the drill's own size.
  const bool throughHole = region->IsCutThrough();
  // These point into the assigner's drill list, so they are valid only while that list is
  // unchanged. The function copies out the diameters before it returns.
  const ctCutToolParams* below = nullptr;
  const ctCutToolParams* above = nullptr;
  for (const ctCutToolParams& tool : assigner.FToolLists[cttDrill]) {
    if (std::fabs(tool.Diameter - hole) < 0.01) continue;  // the size the hole already has
    // The length needed depends on the drill's own diameter, so it is worked out for each
    // candidate. A drill 70 long held 30 deep in the chuck reaches 40 and passes when the need is
    // 40 or less.
    const double need = DrillWorkingLength(depth, tool.Diameter, throughHole);
    if (tool.OverallLength - assigner.FChuckLength + kEps < need) continue;
    // Keeps the closest size on each side of the hole by comparing diameters, so the result does
    // not depend on the order of the drill list.
    if (tool.Diameter > hole) {
      if (above == nullptr || tool.Diameter < above->Diameter) above = &tool;
    } else if (below == nullptr || tool.Diameter > below->Diameter) {
      below = &tool;
    }
  }
  if (below == nullptr && above == nullptr) return false;
  // Equally near, the larger hole: a clearance hole still takes its screw.
  const bool up = below == nullptr || (above != nullptr && above->Diameter - hole <= hole - below->Diameter + kEps);
  nearest = up ? above->Diameter : below->Diameter;
  const ctCutToolParams* second = up ? below : above;
  if (second != nullptr) other = second->Diameter;
  return true;
}

}  // namespace

// ---------------------------------------------------------------- the report

void CMillOperationAssigner::ReportZoneError(CBaseTreatmentZone* zone, std::uint8_t toolKind,
                                             const ctCutToolParams* nextTool, const ctCutToolParams* lastTool,
                                             double maxUpperDiameter, double reachLength, char subType,
                                             double sideAngleDeg, double minAddDimension, std::uint8_t exactDiameter,
                                             std::uint8_t needCutsZ, std::uint8_t needCutsXY, double workingLength,
                                             double toolDiameter) {
  CMillOperationParams* ops = zone->OperationParams;
  CDrawingPrim* item = zone->GetGroup();
  CDrawingPrim* secondItem = nullptr;
  // Worked out for the zone's own line, before item may be replaced by the region named in the
  // error record.
  const bool through = IsOppositeThroughInRun(item);
  TOperationErrorInfo& e = FOperationError;
  // Side angles are in degrees and 90 is an upright wall. Messages quote 180 minus the angle, so a
  // wall of 85 is shown to the user as 95.
  const bool sloped = std::fabs(90.0 - sideAngleDeg) >= 0.001;
  // A reference has to be bound to something, so an index out of range is diverted to list 0 for
  // the moment; the next line then throws before that list is used.
  const std::vector<ctCutToolParams>& tools = FToolLists[toolKind < kToolListCount ? toolKind : 0];
  if (toolKind >= kToolListCount) throw Exception(kListIndexOverflow);
  const std::uint8_t zoneKind = zone->GetOperationKind();
  auto* edge = dynamic_cast<CEdgeEffectZone*>(zone);
  const bool chamfer = edge != nullptr && edge->GetShape() == TEdgeEffectShape::Chamfer;
  const AnsiString missing = AnsiString(kMissingToolsText) + (InDebugMode() ? kDebugRequiredText : "");

  // Values closer than the hundredths the user reads are set apart, downwards when the design's
  // value is, read to the hundredth, at least the one needed.
  if (IsSet(e.ActualValue) && IsSet(e.RequiredValue) && std::fabs(e.ActualValue - e.RequiredValue) < 0.01)
    e.RequiredValue += Hundredths(e.ActualValue) >= Hundredths(e.RequiredValue) ? -0.01 : 0.01;
  // An arc error without a measured arc gives nothing to explain, so the function leaves without
  // setting an error on the line.
  if (e.Kind == 1 && !IsSet(e.ActualValue)) return;

  // Read after the adjustment above, so every sentence quotes the separated values.
  const double A = e.ActualValue, R = e.RequiredValue;
  AnsiString result;
  // A zone keeps the first member of a grouped region as its line; advice about the line's
  // shape is about the whole region the user selects.
  const auto regionOf = [this](CDrawingPrim* p) {
    if (p != nullptr && FContainer != nullptr && FContainer->Contains(p)) FContainer->GetOutermostSelectable(p);
    return p;
  };

  // The drill suggestion of a hole too slender or too deep for its drill.
  AnsiString suggestion;
  bool suggests = false;
  // Fills suggestion and the zone's correction sizes from the drill already assigned to the line.
  // Without such a drill it leaves suggests false, and the callers keep their general text. Call
  // it at most once per report, since each call adds sizes to the zone.
  const auto buildSuggestion = [&]() {
    CBaseTreatmentZone* drill = ops != nullptr ? ops->FindZoneByKind(mzDrill) : nullptr;
    if (drill == nullptr || !drill->HasTool()) return;
    const std::vector<ctCutToolParams>& drills = FToolLists[cttDrill];
    int p = -1;
    // The drill is looked up by its code to find its neighbours. The entries before and after it
    // stand for the next smaller and next larger size, which holds only while the list is ordered
    // by diameter.
    for (std::size_t i = 0; i < drills.size(); ++i)
      if (drills[i].Code == drill->Tool.Code) {
        p = static_cast<int>(i);
        break;
      }
    const int n = static_cast<int>(drills.size());
    const double own = drill->Tool.Diameter;
    const char* oneSize =
        "The combination of hole diameter and depth is impractical for milling. Consider reducing the depth or "
        "drilling the hole at size %s. ";
    suggests = true;
    // The drill is first in the list or not in it, so there is no smaller neighbour and the text
    // offers its own size alone. A larger neighbour is added as a further choice only if the drill
    // was found.
    if (p < 1) {
      suggestion = Format(oneSize, LDrill(own));
      zone->AddLevel(own);
      if (p >= 0 && p + 1 < n) zone->AddLevel(drills[p + 1].Diameter);
      return;
    }
    // From here on the hole's own diameter is needed, so the zone's line must be a single circle.
    CCircle* circle = SingleCircle(item);
    ZASSERT_TEXT(circle != nullptr, "FirstRegion->TotalObj == 1 && PRIMITIVE_IS_CIRCLE(FirstRegion->GraphObject[0])");
    const double hole = 2 * circle->Radius;
    // The hole already has the drill's size, so offering that size would change nothing. With
    // drills 4.9, 5.0 and 5.1 and a hole of 5.0, the text names 4.9 and the correction may go on
    // to 5.1.
    if (std::fabs(hole - own) < kEps) {
      suggestion = Format(oneSize, LDrill(drills[p - 1].Diameter));
      zone->AddLevel(drills[p - 1].Diameter);
      if (p + 1 < n) zone->AddLevel(drills[p + 1].Diameter);
    } else {
      // For drills 4.8, 4.9, 5.0 and 5.1, an assigned drill of 5.0 and a hole of 4.95, the text
      // offers 4.9 or 5.0 and the sizes are stored as 4.9, 5.0, 4.8, 5.1.
      suggestion = Format(
          "The combination of hole diameter and depth is impractical for milling. Consider reducing the depth or "
          "drilling the hole at size %s or %s. ",
          LDrill(drills[p - 1].Diameter), LDrill(own));
      // The automatic correction takes the first size not applied yet: the two sizes the text
      // offers come first, so that "Auto Correct" makes the hole one of them; the sizes beyond
      // them stay as the later choices after both were tried.
      zone->AddLevel(drills[p - 1].Diameter);
      zone->AddLevel(own);
      if (p > 1) zone->AddLevel(drills[p - 2].Diameter);
      if (p + 1 < n) zone->AddLevel(drills[p + 1].Diameter);
    }
  };

  bool byZoneKind = false;  // go on with the operation kind's sentence
  switch (e.Kind) {
    case 5:
      result += Format("Selected line groove is too narrow (%s).\nPlease set groove width to at least %s. ", LU(A), L4(R));
      break;
    case 6:
      result += Format(
          "Selected line is too deep (%s) for the side edge angle specified (%.2f deg).\nPlease limit relative height "
          "to (+/-) %s or enlarge edge angle _UsingLineInfoParticularMachineDlg_.",
          L4(A), std::fabs(180.0 - sideAngleDeg), L4(R));
      break;
    case 7:
      // A required radius of zero means that no rounding can be made at all, so the advice is to
      // remove it instead of setting a radius of 0.
      if (std::fabs(R) > kEps)
        result += Format(
            "Rounded far edge radius (%s) can not be machined.\nPlease set radius to %s "
            "_UsingLineInfoParticularMachineDlg_. ",
            L4(A), L4(R));
      else
        result +=
            "Rounded far edge is not permitted for selected line.\nPlease remove rounding "
            "_UsingLineInfoParticularMachineDlg_. ";
      break;
    case 8:
      result += Format(
          "Rounded edge radius (%s) is larger than line height.\nPlease reduce to %s "
          "_UsingLineInfoParticularMachineDlg_. ",
          L4(A), L4(R));
      break;
    case 9:
      result += Format(
          "Chamfered edge distance (%s) is larger than line height.\nPlease reduce to %s "
          "_UsingLineInfoParticularMachineDlg_. ",
          L4(A), L4(R));
      break;
    case 11: {
      CCircle* circle = SingleCircle(item);
      const double hole = circle != nullptr ? 2 * circle->Radius : 0.0;
      result += Format(
          "The selected hole (diameter %s) cannot be machined because it is too slender for milling or in a recess "
          "not recognized by the application. Please make hole larger or less deep or select another drill size. ",
          LD(hole));
      buildSuggestion();
      // The concrete sizes are added after the general advice, and the same full text is stored
      // for the automatic correction. Without a suggestion the correction fields stay as they
      // were.
      if (suggests) {
        result += suggestion;
        zone->CorrectionText = result;
        zone->NoCorrection = 0;
      }
      break;
    }
    case 12:
      result += Format(
          "Selected hole cannot have a flat bottom because needed tool not available. Current hole diameter is "
          "%s.\nPlease increase hole diameter or make hole bottom drill shape to allow machining. ",
          L4(A));
      break;
    case 16: {
      result += Format(
          "The selected line is to high (%s). Please reduce height to %s _UsingLineInfoParticularMachineDlg_", LD(A),
          LD(R));
      // The sentence above is left open and is finished here. Concave arcs are blamed only if
      // something in the drawing limits the tool diameter of this zone.
      result += IsLimited(zone->MaxToolDiameter) ? " or increase the radius of concave arcs. " : ". ";
      if (SingleCircle(item) != nullptr) {
        if (ops != nullptr && ops->IsDrilledHole()) {
          buildSuggestion();
          if (suggests) {
            // The suggestion replaces the height advice here, whereas the slender hole above keeps
            // its text and adds to it: for a drilled hole the remedy is another size or less
            // depth.
            result = suggestion;
            zone->CorrectionText = suggestion;
            zone->NoCorrection = 0;
          } else {
            result += "To resolve this you can make bigger hole diameter. ";
          }
        } else if (zoneKind == mzVolumeRemoval || zoneKind == mzInnerContour || zoneKind == mzGroove ||
                   zoneKind == mzThread || zoneKind == mzEdgeEffect) {
          auto* params = item != nullptr ? dynamic_cast<CMillParams*>(item->GetMachineParams()) : nullptr;
          const bool flat = params != nullptr && params->FNearSide.WallFlag == 1;
          result += flat ? "To resolve this you can make drill-shape hole bottom or make bigger hole diameter. "
                         : "To resolve this you can make bigger hole diameter. ";
        }
      } else if (MemberCount(regionOf(item)) >= 2) {
        result += "To resolve this you can make fillets on this line using larger fillet radius. ";
      }
      break;
    }
    case 17: {
      result += Format("Near edge rounding to radius (%s) is not machinable in your design. ", L4(A));
      const ctCutToolParams* concave = nullptr;
      for (const ctCutToolParams& tool : tools)
        if (tool.Diameter <= toolDiameter + kEps && tool.ToolSubType == 'C') {
          concave = &tool;
          break;
        }
      if (concave != nullptr)
        result += Format(
            "Please select another radius _UsingLineInfoParticularMachineDlg_. Considering region height and a "
            "smallest concave arc radius %s of the contour the maximal possible rouding radius is %s.",
            L4(toolDiameter / 2), L4(concave->Diameter / 2));
      else
        result += Format(
            "Considering region height and a smallest concave arc radius %s of the contour the near edge rounding is "
            "not possible for this line. Please remove top edge rounding _UsingLineInfoParticularMachineDlg_.",
            L4(toolDiameter / 2));
      break;
    }
    case 18: {
      result += "Near edge chamfering is not machinable in your design. ";
      // A chamfer already at 45 degrees can only go.
      const bool at45 = edge != nullptr && std::fabs(edge->GetChamferAngle() - kPi / 4) < 1e-6;
      result += at45 ? "Please remove top edge chamfering _UsingLineInfoParticularMachineDlg_."
                     : "Please change chamfering angle to 45 deg or remove top edge chamfering "
                       "_UsingLineInfoParticularMachineDlg_.";
      break;
    }
    case 19:
      result += Format("Selected line groove is too deep (%s).\nPlease set groove depth to at most %s. ", LU(A), L4(R));
      break;
    case 0:
    case 1:
    case 2:
    case 3:
    case 4: {
      // Drills and grooves are judged by measures of their own, such as drill reach and groove
      // width, so they skip the general search below.
      if (zoneKind == mzDrill || zoneKind == mzGroove) {
        byZoneKind = true;
        break;
      }
      // Tests everything about a tool except diameter and reach, which are checked separately to
      // find out which of them was the obstacle. A zero need or an empty subtype means that any
      // tool will do; other needs must match the tool's flag exactly.
      const auto fits = [&](const ctCutToolParams& tool) {
        return (needCutsXY == 0 || (tool.CutsXY ? 1 : 0) == needCutsXY) &&
               (needCutsZ == 0 || (tool.CutsZ ? 1 : 0) == needCutsZ) && std::fabs(sideAngleDeg - tool.Angle) < 0.001 &&
               tool.AddDimension >= minAddDimension - 0.0001 && tool.ShankDiameter <= FMaxChuckDiameter + kEps &&
               (subType == '\0' || tool.ToolSubType == subType);
      };
      double smallest = DBL_MAX;
      for (const ctCutToolParams& tool : tools)
        if (fits(tool) && tool.Diameter < smallest) smallest = tool.Diameter;
      // Also taken when no tool fits at all, since smallest is then still DBL_MAX.
      if (toolDiameter < smallest) {
        // Too small for every tool: the report by what was too small.
        double a = A, r = R;
        const char* zoneSentences[5] = {"", "", "", "", ""};
        const char* l1 = "";
        const char* l2 = "";
        switch (e.Kind) {
          case 1:
            result += "Selected line includes an arc with a radius too small to be machined. ";
            zoneSentences[0] = "Material removing is impossible.\nPlease use larger fillet radius. ";
            zoneSentences[1] = "Line contouring is impossible.\nPlease use a larger fillet radius. ";
            zoneSentences[2] = "Grooving is impossible.\nPlease use larger fillet radius or change groove parameters. ";
            zoneSentences[3] = "Near edge chamfering is impossible.\nPlease use larger fillet radius or smaller chamfer. ";
            zoneSentences[4] =
                "Near edge rounding is impossible.\nPlease use larger fillet radius or smaller rounding radius. ";
            l1 = "Current smallest arc radius";
            l2 = "Minimal arc radius";
            break;
          case 2:
          case 3:
            // Kinds 2 and 3 differ only in the opening sentence. Within kind 2 the bottom rounding
            // is blamed first; then a working length of 5 at a width of 8 is called too narrow,
            // while 20 at a width of 8 is called much deeper than wide.
            if (e.Kind == 3)
              result +=
                  "Selected line has an inside corner or narrow slot that cannot be machined by Mill. Please enlarge "
                  "the radius of the corner, widen the slot, or decrease the height. ";
            else if (toolKind == cttEndMill && minAddDimension > kEps)
              result +=
                  "The selected line cannot be machined. Please choose another bottom rounding radius or set bottom "
                  "rounding radius to zero. ";
            else if (workingLength <= toolDiameter + kEps)
              result += "Selected line is too narrow to be machined. ";
            else
              result +=
                  "The selected line cannot be machined. For the Milling machine it is not practical to cut areas that "
                  "are substantially deeper than wide. Please revise the design. ";
            zoneSentences[0] =
                "Material removal is impossible.\nPlease revise the design allowing more inner space for machining. ";
            zoneSentences[1] =
                "Line contouring is impossible.\nPlease revise the design allowing more inner space for machining. ";
            zoneSentences[2] =
                "Groove machining is impossible.\nPlease revise the design allowing more inner space for machining or "
                "change groove parameters. ";
            zoneSentences[3] =
                "Near edge chamfering is impossible.\nPlease revise design allowing more inner space for machining or "
                "reduce chamfer size. ";
            zoneSentences[4] =
                "Near edge rounding is impossible.\nPlease revise design allowing more inner space for machining or "
                "reduce the rounding radius. ";
            l1 = "The smallest width of line or corner radius in this design";
            l2 = "Minimal possible line width";
            break;
          case 4:
            result += "Selected lines are too close. ";
            zoneSentences[0] =
                "Material removal is impossible.\nPlease revise the design moving these lines further apart to allow "
                "space for machining. ";
            zoneSentences[1] =
                "\nPlease revise the design moving these lines further apart to allow space for machining. ";
            zoneSentences[2] =
                "Grooving is impossible.\nPlease revise the design moving these lines further apart to allow space for "
                "machining. ";
            zoneSentences[3] =
                "Near edge chamfering is impossible.\nPlease revise the design moving these lines further apart to "
                "allow space for machining or change chamfer parameters. ";
            zoneSentences[4] =
                "Near edge rounding is impossible.\nPlease revise the design moving these lines further apart to allow "
                "space for machining or reduce rounding radius. ";
            l1 = "Current distance between lines";
            l2 = "Minimal possible distance between selected lines";
            break;
          default:
            result +=
                "This part may not be machined. Please redesign the part avoiding concave sharp angles and fully "
                "contouring all protrusions.";
            break;
        }
        // Stays -1 for operations without a sentence of their own here, such as threading; they
        // get just the opening and the measurements.
        int sentence = -1;
        if (zoneKind == mzVolumeRemoval) sentence = 0;
        if (zoneKind == mzInnerContour || zoneKind == mzOuterContour) sentence = 1;
        if (zoneKind == mzGroove) sentence = 2;
        if (zoneKind == mzEdgeEffect) sentence = chamfer ? 3 : 4;
        if (sentence >= 0) result += zoneSentences[sentence];
        if (e.Kind == 1) {
          // The highlighted line becomes the one that holds the offending arc. The spline check
          // below still looks at the zone's own line, taken to its outermost selectable region.
          if (e.Region != nullptr) item = e.Region;
          CDrawingPrim* line = zone->GetGroup();
          if (line != nullptr && FContainer != nullptr) FContainer->GetOutermostSelectable(line);
          if (HasExactSpline(line)) result += "Consider changing line design using arcs instead of spline. ";
          // The smallest radius the smallest fitting tool gets into: the limit the arc set
          // stands to its diameter as that tool to the diameter it needs.
          // The smallest arc a tool gets into: the smallest tool that fits, or, for corners no
          // tool of their own fits, the wall's tool, which needs no corners pass once the corners
          // are as wide as it. The arc stands to the limit it set as the radius needed to the tool.
          double needed = smallest, limit = toolDiameter;
          // No tool passes the fit test, so the wall's tool sets the size. The corner limit is
          // only a share of the full one, and dividing by that share brings it back to the scale
          // of the arc it came from.
          if (needed == DBL_MAX)
            if (auto* corners = dynamic_cast<CCornersZone*>(zone); corners != nullptr && corners->PrevToolDiameter > kEps) {
              needed = corners->PrevToolDiameter;
              limit = toolDiameter / kCornerToolShare;
            }
          // An arc of diameter 4 that set a limit of 3.2 gives a ratio of 1.25; with a smallest
          // tool of 6 the arc must be 7.5 across, shown as radius 3.75. The ratio is held at 1 or
          // more, so the arc asked for is never smaller than the tool.
          if (!IsSet(r) && needed != DBL_MAX && IsSet(a) && limit > kEps) r = needed * std::max(1.0, a / limit);
          // Up to here both values are diameters, but the labels speak of radii. The halving must
          // come after the ratio above and before the wire EDM test below.
          if (IsSet(a)) a /= 2;
          if (IsSet(r)) r /= 2;
          // By now this is a radius, so the advice is for through lines with arcs below 3 mm. The
          // limit lies a hair lower so that a radius of exactly 3 is not caught by rounding.
          if (IsSet(a) && a < 2.999999999 && through)
            result +=
                "Please consider Wire EDM machine using for small roundings if possibe or redesign the part. ";
        }
        if (e.Kind == 4) {
          // Two lines are involved, so both come from the record and both are highlighted.
          if (e.Region != nullptr) item = e.Region;
          secondItem = e.SecondRegion;
          // The next tool's diameter is the gap it needs. If that is not larger than the present
          // gap, as with 3 against 3.2, naming it as the minimum would contradict the complaint,
          // so only the present distance is told.
          if (nextTool != nullptr) r = nextTool->Diameter;
          if (IsSet(r) && IsSet(a) && !(r > a)) r = DBL_MAX;
        }
        if (e.SideAngleInvolved != 0 && sloped) result += "Probably because of the side edge angle of line(s). ";
        if (IsSet(a) && *l1 != '\0') result += AnsiString(l1) + Format(" is %s. ", L4(a));
        if (IsSet(r) && *l2 != '\0') result += AnsiString(l2) + Format(" is %s. ", L4(r));
        break;
      }
      // Some suitable tool is small enough, so depth is examined next: the loop finds how far
      // below the chuck the longest acceptable tool reaches.
      double reach = 0.0;
      for (const ctCutToolParams& tool : tools) {
        const bool diameter = exactDiameter != 0 ? std::fabs(tool.Diameter - toolDiameter) < 0.0001
                                                 : tool.Diameter <= toolDiameter + 0.0001;
        if (!diameter || !fits(tool)) continue;
        // A negative upper diameter means there is no limit above the cutting part.
        if (maxUpperDiameter >= 0 && tool.UpperToolDiameter > maxUpperDiameter + kEps) continue;
        // A shank no wider than the cut may follow the cutter down, so a short cutting edge is
        // acceptable. With a working length of 20, an edge of 12 and a limit of 6, a shank of 6
        // passes and one of 8 does not.
        const bool shankFits = tool.ShankDiameter <= toolDiameter + kEps &&
                               (maxUpperDiameter < 0 || tool.ShankDiameter <= maxUpperDiameter + kEps);
        if (!(tool.Length + kEps >= workingLength || shankFits)) continue;
        reach = std::max(reach, tool.OverallLength - FChuckLength);
      }
      AnsiString phrase;
      if (zoneKind == mzVolumeRemoval) phrase = "for inner volume removal";
      if (zoneKind == mzInnerContour || zoneKind == mzOuterContour) phrase = "for contouring";
      if (zoneKind == mzThread) phrase = "for threading";
      if (zoneKind == mzEdgeEffect) phrase = chamfer ? "for near edge chamfering" : "for near edge rounding";
      // Nothing reaches below the chuck: either every tool was rejected by the loop or none is
      // longer than the part held in the chuck.
      if (reach <= 0) {
        result += Format(
            "Selected line is too deep or too narrow %s.\nPlease make it wider or shallower to allow machining. ",
            phrase);
        if (sloped)
          result += Format(
              "The problem may be caused by sloped walls (%.2f deg).\nPlease change wall angle or reduce wall height. ",
              180.0 - sideAngleDeg);
        break;
      }
      // With a tool 70 long, 30 of it in the chuck, and a needed reach of 45, the line is reported
      // as too deep at 45 with a limit of 40.
      if (reach < reachLength) {
        result += Format("Selected line is too deep (%s) %s. Please reduce relative height to (+/-) %s. ",
                         LD(reachLength), phrase, L4(reach));
        if (item == FPartOuterRegion) result += "Or reduce any protrusions in the opposite view. ";
        break;
      }
      // Neither diameter nor reach explains the failure, so the sentence is left to the zone's
      // operation.
      byZoneKind = true;
      break;
    }
    default:
      byZoneKind = true;
      break;
  }

  if (byZoneKind) {
    switch (zoneKind) {
      case mzPlainSurface:
        result += missing + "No face mill assigned. ";
        break;
      case mzInnerContour:
      case mzOuterContour:
        // Contour zones get a sentence here only for a sloped wall; a side angle of 85 is printed
        // as 95.000.
        if (sloped)
          result += Format(
              "Selected line has side angle (%.3f deg) that cannot be machined.\nPlease set proper value "
              "_UsingLineInfoParticularMachineDlg_. ",
              180.0 - sideAngleDeg);
        break;
      case mzDrill:
        // Size is checked before depth: a hole smaller than the last drill considered is told that
        // drill's diameter. If there was no such drill, or its reach would have sufficed, the
        // drill itself is what is missing; otherwise its reach becomes the depth limit.
        if (lastTool != nullptr && toolDiameter < lastTool->Diameter)
          result += Format("Selected hole is too small (%s). Set hole diameter to at least %s. ", LDrill(toolDiameter),
                           LDrill(lastTool->Diameter));
        else if (lastTool == nullptr || reachLength <= lastTool->OverallLength - FChuckLength)
          result += missing + "Needed drill not found. ";
        else
          result += Format("Selected hole is too deep (%s). Limit hole reative hright to -%s. ", LDrill(reachLength),
                           LDrill(lastTool->OverallLength - FChuckLength));
        break;
      case mzGroove: {
        const ctCutToolParams* kept = nullptr;
        double reach = 0.0;
        for (const ctCutToolParams& tool : tools) {
          // Only cutters that pass the diameter limit and whose edge is no longer than the groove
          // is wide are considered. Among them the one with the largest AddDimension is kept, as
          // it cuts deepest sideways.
          if (tool.Diameter > toolDiameter || tool.Length > workingLength) continue;
          if (kept != nullptr && tool.AddDimension <= kept->AddDimension) continue;
          kept = &tool;
          reach = std::max(reach, tool.OverallLength - FChuckLength);
        }
        if (kept == nullptr) {
          // Without a diameter limit from the drawing, the groove's own width is to blame. With
          // one, the free space is too small, either inside the line or towards a neighbour, and
          // the same measure is quoted for both.
          if (!IsLimited(zone->MaxToolDiameter))
            result += Format("Groove for selected line is too narrow (width  %s).\nPlease change the groove parameters. ",
                             L4(workingLength));
          else
            result += Format(
                "Selected line is too narrow (thinnest place is %s) to have groove(s) of depth %s, or another line is "
                "too near (distance is %s). \nPlease allow more room for machining or reduce groove depth. ",
                L4(zone->MaxToolDiameter), L4(workingLength), L4(zone->MaxToolDiameter));
        } else if (minAddDimension <= kept->AddDimension) {
          // The sideways depth can be cut, so what remains is the vertical reach: if that suffices
          // as well, no setting of the user is at fault and the library lacks the mill.
          if (reachLength <= reach)
            result += missing + "Needed grooving mill not found ";
          else
            result += Format("Groove for the selected line is too deep (%s).\nPlease limit groove depth to %s. ",
                             L4(reachLength), L4(reach));
        } else {
          // If the groove goes 4 sideways and the best cutter manages 3, the user is told to limit
          // the horizontal depth to 3.
          result += Format(
              "Groove at selected line is too deep  horizontally (horizontal depth is %s).\nPlease limit groove "
              "(groove width is %s) horizontal depth to %s. ",
              L4(minAddDimension), L4(workingLength), L4(kept->AddDimension));
        }
        break;
      }
      case mzThread:
        result += "Improper thread parameters for selected line.\nPlease revise _UsingLineInfoParticularMachineDlg_. ";
        break;
      case mzEdgeEffect:
        result += chamfer ? "Improper chamfer parameters for selected line. \nPlease revise "
                            "_UsingLineInfoParticularMachineDlg_. "
                          : "Improper radius of rounded edge for selected line. \nPlease revise "
                            "_UsingLineInfoParticularMachineDlg_. ";
        break;
      default:
        break;
    }
  }

  // A plain round hole that no drill makes and no end mill can finish is made drillable: the
  // notice names the nearest size a catalogue drill reaches the hole's depth with, and the
  // automatic correction offers it first, then the nearest size on its other side.
  if (e.Kind <= 4 && (zoneKind == mzInnerContour || zoneKind == mzVolumeRemoval)) {
    double nearest = 0.0, other = 0.0;
    if (FindNearestDrilledHole(*this, ops, nearest, other)) {
      result += Format("No drill of the tools library makes this hole. The nearest hole size a drill makes is %s. ",
                       LDrill(nearest));
      // The order matters, because the correction takes the first size not yet applied. The stored
      // text is the message so far; hints added further down appear only in the error itself.
      zone->AddLevel(nearest);
      if (other > 0.0) zone->AddLevel(other);
      zone->CorrectionText = result;
      zone->NoCorrection = 0;
    }
  }

  // A through line whose end mill meets higher regions here may be cut from the other face.
  CDrawingPrim* line = zone->GetGroup();
  if (through && toolKind == cttEndMill && line != nullptr && FContainer != nullptr) {
    // The part's outer region is checked for raised islands, other lines for regions rising above
    // them. In both cases the zone's top height is the level to exceed.
    const bool higher = line == FPartOuterRegion
                            ? !CollectRaisedIslands(FContainer, line, false, zone->TopZ, FMillLineTypes).empty()
                            : AnyRegionRisingAbove(FContainer, line, false, zone->TopZ, FMillLineTypes);
    if (higher) result += "Or try to cut (Edit | Cut) this line and paste (Edit | Paste) it to the opposite view. ";
  }
  if (InDebugMode())
    result += "\nDEBUG MESSAGE: " + FormatToolSearchReport(*zone, toolKind, toolDiameter, workingLength, reachLength,
                                                          minAddDimension, sideAngleDeg, subType, lastTool, nextTool);
  // A second line has a meaning only when two lines are too close to each other.
  if (e.Kind != 4) secondItem = nullptr;
  // Lines outside the current view are dropped, since they could not be highlighted there. Those
  // inside are widened to the object the user can select.
  const auto inView = [this](CDrawingPrim* p) -> CDrawingPrim* {
    if (p == nullptr || FContainer == nullptr || !FContainer->Contains(p)) return nullptr;
    FContainer->GetOutermostSelectable(p);
    return p;
  };
  // This comes last, when the text is complete: once stored, the message of a line is not changed
  // by further calls.
  SetZoneError(ops, result, inView(secondItem), inView(item));
}
