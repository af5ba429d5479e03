// The milling expert's checks of the shape of each milled line's wall: the side angle, the near
// edge (rounded or chamfered, where the tool enters) and the far edge (rounded, at the bottom of
// the wall), the grooves cut into the wall, a line as high as the line around it, and the walls
// of recesses in Top and Bottom against the raised regions of the part on either side.
//
// Angles are radians and are compared after rounding to the program's decimals; lengths are
// millimetres. Every minimum distance between two regions is asked of the expert's analyser.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <memory>
#include <numbers>
#include <optional>
#include <unordered_map>
#include <vector>

#include "drawing/collection.h"
#include "drawing/graphic.h"
#include "drawing/group.h"
#include "drawing/kernel/contour_geometry.h"
#include "drawing/kernel/view_edits.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/mill_line_params.h"
#include "drawing/opposite_views.h"
#include "foundation/angles.h"
#include "foundation/number_text.h"
#include "foundation/unit_text.h"
#include "foundation/units.h"
#include "machines/machine_owner.h"
#include "mill/mill.h"
#include "mill/milling_expert.h"
#include "regions/ce_primitives.h"
#include "regions/region_thickness.h"

namespace {

constexpr double kPiRadians = std::numbers::pi;
constexpr double kHalfPi = std::numbers::pi / 2;
constexpr double kOneDegree = std::numbers::pi / 180;
// The wall of a line drawn without one (the mill line panel's question before a line exists).
constexpr double kWallWithoutLine = 100000.0;
// The Line | Machine command of the main window, as the job commands number it.
constexpr std::uint8_t kLineMachineCommand = '$';

constexpr const char* kSideAngleTooSmall = "Error: Side edge angle is too small (%s).\nPlease enlarge to %s.";
constexpr const char* kSideAngleTooLarge = "Error: Side edge angle is too large (%s).\nPlease reduce to %s.";
constexpr const char* kRoundTangentOuter =
    "Error: Rounded near edge of the selected line cannot be machined properly because the line is tangent to an "
    "outer higher line.\nPlease allow larger distance between the lines. Or change the near edge type of the line "
    "in Line | Machine | _LineMachineName_ | Near Edge.";
constexpr const char* kChamferTangentOuter =
    "Error: Chamfered near edge of the selected line cannot be machined properly because the line is tangent to an "
    "outer higher line.\nPlease allow larger distance between the lines. Or change the near edge type of the line "
    "in Line | Machine | _LineMachineName_ | Near Edge.";
constexpr const char* kRoundTangentInner =
    "Error: Rounded near edge of the selected line cannot be machined properly because the line is tangent to an "
    "inner line.\nPlease allow larger distance between the lines. Or change the near edge type of the line in "
    "Line | Machine | _LineMachineName_ | Near Edge.";
constexpr const char* kChamferTangentInner =
    "Error: Chamfered near edge of the selected line cannot be machined properly because the line is tangent to an "
    "inner line.\nPlease allow larger distance between the lines. Or change the near edge type of the line in "
    "Line | Machine | _LineMachineName_ | Near Edge..";
constexpr const char* kRoundRadiusTooLarge = "Error: Rounded near edge radius is too large (%s).\nPlease reduce to %s.";
constexpr const char* kChamferDistanceTooLarge =
    "Error: Chamfered near edge distance is too large (%s).\nPlease reduce to %s.";
constexpr const char* kNearRoundNearby =
    "Error: Rounding radius of near edge is too large (%s) as a result of another nearby line.\nPlease reduce to %s.";
constexpr const char* kNearRoundNotPermitted =
    "Error: Rounded near edge (%s) is not permitted for selected line.\nPlease remove rounding "
    "_UsingLineInfoParticularMachineDlg_.";
constexpr const char* kNearChamferNearby =
    "Error: Chamfer size of near edge is too large (%s) as a result of another nearby line.\nPlease reduce to %s.";
constexpr const char* kNearChamferTooLarge =
    "Error: Edge chamfer size is too large (%s) for selected line.\nPlease decrease chamfer size or increase line "
    "height _UsingLineInfoParticularMachineDlg_.";
constexpr const char* kChamferNegative = "Error: Chamfer distance can not be negative.\nPlease set to a positive value.";
constexpr const char* kChamferTooLongForAngle =
    "Error: Chamfer distance (%s) is too large for selected angle.\nPlease reduce to %s.";
constexpr const char* kChamferTooLargeForHeight =
    "Error: Edge chamfer size is too large (%s) for selected line given line height (%s).\nPlease decrease chamfer "
    "size or increase line height _UsingLineInfoParticularMachineDlg_.";
constexpr const char* kNearRoundTooLarge =
    "Error: Radius of near edge rounding of selected line is too large (%s).\nPlease reduce to %s "
    "_UsingLineInfoParticularMachineDlg_.";
constexpr const char* kFarEdgeNotPermitted =
    "Error: Rounded far edge is not permitted for selected line.\nRemove automatically?";
constexpr const char* kFarRadiusTooLarge =
    "Error: Radius of far edge rounding of selected line is too large (%s).\nPlease reduce to %s "
    "_UsingLineInfoParticularMachineDlg_.";
constexpr const char* kFarRoundNearby =
    "Error: Rounding radius of far edge is too large (%s) as a result of another nearby line.\nPlease reduce to %s.";
constexpr const char* kGrooveTopTooDeep =
    "Error: Selected line has groove top depth larger than or equal to line height.\nPlease limit groove top depth "
    "to line height or increase line height _UsingLineInfoParticularMachineDlg_.";
constexpr const char* kGrooveTooWide =
    "Error: Selected line groove width (%s) is too large.\nPlease reduce to %s _UsingLineInfoParticularMachineDlg_.";
constexpr const char* kGrooveAngleTooLarge =
    "Error: Side edge angle is too large (%s) for the groove specified.\nPlease reduce to %s.";
constexpr const char* kGrooveTooDeep =
    "Error: Horizontal depth of groove for selected line is too large.\nPlease limit to %s "
    "_UsingLineInfoParticularMachineDlg_.";
constexpr const char* kSameHeightAsOuter =
    "Error: Selected line cannot be machined because it has the same height as the next outer line.\nPlease set "
    "proper height _UsingLineInfoParticularMachineDlg_.";

AnsiString Length(double mm) { return FormatLengthInDisplayUnitsDefault(mm); }
AnsiString Angle(double radians) { return FormatAngleInCurrentUnits(radians); }
double RoundToDecimals(double value) { return RoundTo(value, CurrentSignificantDigits()); }

// A wall within the rounding of the decimals setting of a right angle stands upright.
bool IsVertical(double angle) { return std::fabs(RoundToDecimals(angle) - RoundToDecimals(kHalfPi)) <= 1e-9; }

// The wall record of a mill-type line; null for a line with parameters of another kind.
TMillEdgeParams* EdgeOf(CDrawingPrim* line) {
  IMillLineParams* params = line != nullptr ? MillParamsOf(line->GetMachineParams()) : nullptr;
  return params != nullptr ? &params->NearEdge() : nullptr;
}

CMachineDrawingContainer* ViewOfItem(CDrawingPrim* item) {
  return item != nullptr ? dynamic_cast<CMachineDrawingContainer*>(item->GetParent()) : nullptr;
}

// The narrowest width of the region, no more than its smallest rounded inside corner allows;
// FLT_MAX when it cannot be measured.
double NarrowestWidth(CDrawingPrim* line) {
  double width = CalcRegionThickness(line);
  const double corner = SmallestCornerDiameter(line, 1);
  if (corner != 0.0 && corner != DBL_MAX) width = std::min(width, corner);
  return width;
}

// Every drawing line of an item: the item itself, or the lines of a group and its sub-groups.
void CollectLines(CDrawingPrim* item, std::vector<CDrawingPrim*>& lines) {
  if (auto* group = dynamic_cast<CGroup*>(item)) {
    for (int i = 0; i < group->GetObjCount(); ++i) lines.push_back(group->GetObj(i));
    for (int i = 0; i < group->GetGroupCount(); ++i) CollectLines(group->GetSubGroup(i), lines);
  } else if (item != nullptr) {
    lines.push_back(item);
  }
}

}  // namespace

void InstallMillingEdgeChecks() {
  TMillingCheckFamilies families = SetMillingCheckFamilies({});
  families.SideEdgeAngles = [](CMillingExpert& expert) { return expert.CheckLineSideAngles(); };
  families.NearEdges = [](CMillingExpert& expert) { return expert.CheckLineNearEdges(); };
  families.FarEdges = [](CMillingExpert& expert) { return expert.CheckLineFarEdges(); };
  families.Grooves = [](CMillingExpert& expert) { return expert.CheckLineGrooves(); };
  families.HeightsDifferFromOuter = [](CMillingExpert& expert) { return expert.CheckLineHeights(); };
  families.RecessWallAngles = [](CMillingExpert& expert) { return expert.CheckLineRecessWalls(); };
  SetMillingCheckFamilies(std::move(families));
}

void RemoveMillingEdgeChecks() {
  TMillingCheckFamilies families = SetMillingCheckFamilies({});
  families.SideEdgeAngles = families.NearEdges = families.FarEdges = families.Grooves =
      families.HeightsDifferFromOuter = families.RecessWallAngles = nullptr;
  SetMillingCheckFamilies(std::move(families));
}

// ---------------------------------------------------------------- shared

bool CMillingExpert::IsOnOuterEdge(CDrawingPrim* line) {
  if (FWorkingView == nullptr || line == nullptr) return true;
  CDrawingPrim* outer = FWorkingView->GetOuterRegionOf(line);
  return outer == nullptr || (FWorkingView->RegionsTouch(outer, line) && outer->IsRaised());
}

namespace {

// What the checks of one run ask again and again of the bound view: the lines of each mill type
// in container order, the region around each and the regions directly inside each.
class TLineNesting {
public:
  TLineNesting(CMachineDrawingContainer& view, std::uint8_t type) : View(view) {
    const int count = view.GetRegionCount(type);
    for (int i = 0; i < count; ++i) {
      CDrawingPrim* line = view.GetRegion(type, i);
      if (line == nullptr) continue;
      Index[line] = static_cast<int>(Lines.size());
      Lines.push_back(line);
    }
    for (CDrawingPrim* line : Lines) {
      CDrawingPrim* outer = view.GetOuterRegionOf(line);
      Outer[line] = outer;
      if (outer != nullptr) Inner[outer].push_back(line);
    }
  }
  CDrawingPrim* OuterOf(CDrawingPrim* line) const {
    const auto found = Outer.find(line);
    return found != Outer.end() ? found->second : nullptr;
  }
  // The regions directly inside the line, in container order.
  const std::vector<CDrawingPrim*>& InnerOf(CDrawingPrim* line) const {
    static const std::vector<CDrawingPrim*> none;
    const auto found = Inner.find(line);
    return found != Inner.end() ? found->second : none;
  }
  int IndexOf(CDrawingPrim* line) const {
    const auto found = Index.find(line);
    return found != Index.end() ? found->second : -1;
  }

  CMachineDrawingContainer& View;
  std::vector<CDrawingPrim*> Lines;

private:
  std::unordered_map<CDrawingPrim*, CDrawingPrim*> Outer;
  std::unordered_map<CDrawingPrim*, std::vector<CDrawingPrim*>> Inner;
  std::unordered_map<CDrawingPrim*, int> Index;
};

// The height of the wall a line stands on: the outermost region's own height, any other line's
// height above or below the region around it.
double WallHeight(CMachineDrawingContainer& view, CDrawingPrim* line) {
  CDrawingPrim* outermost = view.GetOutermostRegion(line->GetLineMachineTool());
  if (outermost == nullptr || outermost == line) return line->GetLineHeight();
  return std::fabs(line->GetRelativeHeight());
}

// The line is the user's own line of a mill type: no linked copy, no outline brought over.
bool IsCheckedMillLine(CDrawingPrim* item) {
  return item != nullptr && item->CopySourceIdent == -1 && !(item->Linked && item->Auxiliary);
}

}  // namespace

// ---------------------------------------------------------------- side angles

double LargestSideAngle(CDrawingPrim* line) {
  const double meeting = std::atan(2.0 * std::fabs(line->GetRelativeHeight()) / NarrowestWidth(line));
  const double limit = kPiRadians - meeting;
  return limit - 0.01 * limit;
}

bool CMillingExpert::CheckLineSideAngles() {
  if (FWorkingView == nullptr) return !HasError();
  const CMachineDrawingContainer::TQueryBatch batch(*FWorkingView);
  for (std::uint8_t type : MillLineTypes()) {
    const int count = FWorkingView->GetRegionCount(type);
    for (int i = 0; i < count; ++i) {
      CDrawingPrim* line = FWorkingView->GetRegion(type, i);
      TMillEdgeParams* edge = EdgeOf(line);
      if (edge == nullptr) continue;
      const double angle = edge->SideWallAngle;
      if (IsVertical(angle)) continue;
      const double width = NarrowestWidth(line);
      const double depth = std::fabs(line->GetRelativeHeight());
      // At this angle two opposite walls of a region as wide as its narrowest place meet at the
      // depth of the wall.
      const double meeting = std::atan(2.0 * depth / width);
      bool reported = false;
      if (RoundToDecimals(angle) <= RoundToDecimals(kHalfPi) + 0.0001) {
        if (meeting + 0.0001 >= angle) {
          SetManualCorrection(kLineMachineCommand, false, AnsiString());
          ReportError(FormatExpertText(kSideAngleTooSmall, {Angle(angle), Angle(meeting + 0.01 * meeting)}), line);
          reported = true;
        }
      } else if (!(kPiRadians - meeting - 0.0001 > angle)) {
        SetManualCorrection(kLineMachineCommand, false, AnsiString());
        ReportError(FormatExpertText(kSideAngleTooLarge, {Angle(angle), Angle(LargestSideAngle(line))}), line);
        reported = true;
      }
      if (!reported && line->IsRaised()) {
        // A wall that leans over runs towards the region inside: it must end before it.
        CDrawingPrim* inner = FWorkingView->GetInnerRegionOf(line);
        if (inner != nullptr && !inner->IsRaised() && !FWorkingView->RegionsTouch(line, inner)) {
          const double distance = FAnalyzer.GetMinDistanceBetweenRegions(line, inner, nullptr);
          const double run = std::fabs(std::tan(kHalfPi - angle) * depth);
          if (!(distance - 0.0001 > run)) {
            // Half a millimetre is kept clear of the inner region; an inner region nearer than
            // that leaves room for an upright wall only, never for one leaning past it.
            double suggested = kHalfPi;
            if (distance - 0.5 > 1e-10) {
              const double lean = std::atan(depth / (distance - 0.5));
              suggested = lean - 0.01 * lean;
            }
            SetManualCorrection(kLineMachineCommand, false, AnsiString());
            ReportError(FormatExpertText(kSideAngleTooLarge, {Angle(angle), Angle(kPiRadians - suggested)}), line);
            reported = true;
          }
        }
      }
      // The other lines of the type are not looked at after a report.
      if (reported) break;
    }
  }
  return !HasError();
}

// ---------------------------------------------------------------- near edges

bool CMillingExpert::CheckEdgeSize(IMillLineParams& params, CDrawingPrim* line, bool offerCommand) {
  const TMillEdgeParams& edge = params.NearEdge();
  double wall = kWallWithoutLine;
  CMachineDrawingContainer* view = ViewOfItem(line);
  if (line != nullptr && view != nullptr) {
    view->GetOutermostSelectable(line);
    wall = WallHeight(*view, line);
  }
  auto report = [&](const AnsiString& text) {
    if (offerCommand) SetManualCorrection(kLineMachineCommand, false, AnsiString());
    ReportError(text, line);
  };
  if (edge.NearEdgeShape == kNearEdgeChamfer) {
    const double size = edge.NearEdgeSize;
    const double angle = edge.ChamferAngle;
    CMill* mill = dynamic_cast<CMill*>(FMachineTool->GetOwner().MachineToolByMTT(mtMill));
    CCutToolLibrary* catalogue = mill != nullptr ? mill->GetCutToolLibrary() : nullptr;
    double longest = RoundTo(catalogue != nullptr ? catalogue->GetMaxChamferLength(angle, wall) : 0.0, 3);
    const double slope = std::tan(angle);
    if (slope > 1e-12) longest = std::min(longest, RoundTo(wall / slope, 3));
    if (size < -1e-10) ReportError(kChamferNegative);
    // A chamfer as long as the longest tool cuts is made by that tool; a tenth of the last
    // decimal the catalogue gives is no longer within it.
    if (!HasError() && size - longest > 0.00005) {
      if (std::fabs(longest) > 1e-10)
        report(FormatExpertText(kChamferTooLongForAngle, {Length(size), Length(longest - 0.1)}));
      else
        report(FormatExpertText(kChamferTooLargeForHeight, {Length(size), Length(wall)}));
    }
  } else if (edge.NearEdgeShape == kNearEdgeRound) {
    const double radius = edge.NearEdgeSize;
    if (radius > wall + 1e-9) report(FormatExpertText(kNearRoundTooLarge, {Length(radius), Length(wall)}));
  }
  return !HasError();
}

bool CMillingExpert::CheckLineNearEdges() {
  if (FWorkingView == nullptr) return !HasError();
  const CMachineDrawingContainer::TQueryBatch batch(*FWorkingView);
  for (std::uint8_t type : MillLineTypes()) {
    const TLineNesting nesting(*FWorkingView, type);
    CDrawingPrim* first = FWorkingView->FindFirstRegion(type);
    for (CDrawingPrim* line : nesting.Lines) {
      TMillEdgeParams* edge = EdgeOf(line);
      if (edge == nullptr || edge->NearEdgeShape == kNearEdgeStraight) continue;
      IMillLineParams* params = MillParamsOf(line->GetMachineParams());
      CheckEdgeSize(*params, line, true);
      const bool rounded = edge->NearEdgeShape == kNearEdgeRound;
      const double size = edge->NearEdgeSize;
      CDrawingPrim* outer = nesting.OuterOf(line);
      const bool onOuterEdge = IsOnOuterEdge(line);
      if (!HasError() && !onOuterEdge) {
        // Only the line around it and the lines directly inside can be the touching line the
        // texts speak of; they are taken in the order of the view.
        std::vector<CDrawingPrim*> neighbours = nesting.InnerOf(line);
        if (outer != nullptr) neighbours.push_back(outer);
        std::sort(neighbours.begin(), neighbours.end(), [&](CDrawingPrim* a, CDrawingPrim* b) {
          return nesting.IndexOf(a) < nesting.IndexOf(b);
        });
        for (CDrawingPrim* other : neighbours) {
          if (other == line || !IsCheckedMillLine(other) || !FWorkingView->RegionsTouch(line, other)) continue;
          const char* text = nullptr;
          if (other == outer && other->GetLineHeight() - 0.0001 > line->GetLineHeight())
            text = rounded ? kRoundTangentOuter : kChamferTangentOuter;
          else if (other != outer)
            text = rounded ? kRoundTangentInner : kChamferTangentInner;
          if (text == nullptr) continue;
          SetManualCorrection(kLineMachineCommand, false, AnsiString());
          ReportError(text, line);
          return false;
        }
      }
      bool reported = false;
      if (!HasError() && line->IsRaised()) {
        double width = NarrowestWidth(line);
        // The two sloped walls take their runs off the top of the region.
        if (!IsVertical(edge->SideWallAngle))
          width -= std::fabs(std::tan(kHalfPi - edge->SideWallAngle) * 2.0 * std::fabs(line->GetRelativeHeight()));
        if (!(width + 0.0001 >= 2.0 * size)) {
          const double half = width / 2.0;
          SetManualCorrection(kLineMachineCommand, false, AnsiString());
          ReportError(FormatExpertText(rounded ? kRoundRadiusTooLarge : kChamferDistanceTooLarge,
                                       {Length(size), Length(RoundToDecimals(half - 0.01 * half))}),
                      line);
          reported = true;
        }
      }
      if (!reported && !HasError() && (!onOuterEdge || line == first)) {
        CDrawingPrim* nearby = nullptr;
        double distance = 0.0;
        if (line->IsRaised()) {
          nearby = FWorkingView->GetInnerRegionOf(line);
          if (nearby != nullptr) {
            distance = FAnalyzer.GetMinDistanceBetweenRegions(line, nearby, nullptr);
            if (!(distance > 1e-10 || line != first)) nearby = nullptr;
          }
        } else {
          nearby = outer;
          if (nearby != nullptr) distance = FAnalyzer.GetMinDistanceBetweenRegions(line, nearby, nullptr);
        }
        if (nearby != nullptr && !(size <= distance + 0.0001)) {
          const bool apart = std::fabs(distance) > 1e-10;
          AnsiString text;
          if (rounded)
            text = apart ? FormatExpertText(kNearRoundNearby, {Length(size), Length(RoundToDecimals(distance))})
                         : FormatExpertText(kNearRoundNotPermitted, {Length(size)});
          else
            text = apart ? FormatExpertText(kNearChamferNearby, {Length(size), Length(RoundToDecimals(distance))})
                         : FormatExpertText(kNearChamferTooLarge, {Length(size)});
          SetManualCorrection(kLineMachineCommand, false, AnsiString());
          ReportError(text, line);
          reported = true;
        }
      }
      if (reported) break;
    }
  }
  return !HasError();
}

// ---------------------------------------------------------------- far edges

bool CMillingExpert::RemoveFarEdgeRounding(CDrawingPrim* line) {
  CDrawingPrim* own = UserLineOf(line);
  if (own == nullptr) own = line;
  CMachineDrawingContainer* view = ViewOfItem(own);
  if (view == nullptr) return false;
  bool removed = false;
  CorrectOnMainThread([&] {
    std::vector<CDrawingPrim*> lines;
    CollectLines(own, lines);
    {
      const ScopedModification step(view, dynamic_cast<CGroup*>(own), dynamic_cast<CGroup*>(own) ? nullptr : own);
      for (CDrawingPrim* member : lines)
        if (TMillEdgeParams* edge = EdgeOf(member)) {
          edge->FarEdgeShape = kFarEdgeStraight;
          removed = true;
        }
    }
    if (removed) {
      view->DrawingChanged();
      AfterDesignCorrection();
    }
  });
  return removed;
}

bool CMillingExpert::CheckLineFarEdges() {
  if (FWorkingView == nullptr) return !HasError();
  // The view's queries are taken together, but never while the user is asked: the removal
  // changes the design on the main thread, which may be the view examined.
  auto batch = std::make_optional<CMachineDrawingContainer::TQueryBatch>(*FWorkingView);
  for (CDrawingPrim* line : CheckedLines()) {
    TMillEdgeParams* edge = EdgeOf(line);
    if (edge == nullptr || edge->FarEdgeShape != kFarEdgeRound) continue;
    if (!batch) batch.emplace(*FWorkingView);
    CDrawingPrim* outer = FWorkingView->GetOuterRegionOf(line);
    // A bottom rounding needs an upright wall standing on a floor.
    if (std::fabs(edge->SideWallAngle - kHalfPi) > 0.0001 || outer == nullptr || line->IsCutThrough()) {
      batch.reset();
      // Each line's report is an error of its own: the one before is recorded already.
      if (HasError()) ResetError();
      ReportError(kFarEdgeNotPermitted, line);
      GetExpertError()->Show(false);
      if (AskUser(kFarEdgeNotPermitted) == kAnswerYes && RemoveFarEdgeRounding(line)) {
        SetErrorCorrected();
        RepaintEditor();
      } else {
        SetCorrectionDeclined();
      }
    }
    if (!batch) batch.emplace(*FWorkingView);
    const double depth = std::fabs(line->GetRelativeHeight());
    const double radius = edge->FarEdgeRadius;
    if (!HasError() && !(radius <= depth + 1e-9))
      ReportError(FormatExpertText(kFarRadiusTooLarge, {Length(radius), Length(depth)}), line);
    if (!HasError()) {
      // The rounding grows into the floor: towards the region around a raised line, towards the
      // region inside a recess.
      CDrawingPrim* towards = line->IsRaised() ? outer : FWorkingView->GetInnerRegionOf(line);
      if (towards != nullptr) {
        const double gap = FAnalyzer.GetMinDistanceBetweenRegions(line, towards, nullptr);
        if (!(gap + 0.0001 >= radius)) {
          SetManualCorrection(kLineMachineCommand, false, AnsiString());
          if (std::fabs(gap) > 1e-10)
            ReportError(FormatExpertText(kFarRoundNearby, {Length(radius), Length(RoundToDecimals(gap))}), line);
          else
            ReportError(kFarEdgeNotPermitted, line);
        }
      }
    }
  }
  return !HasError();
}

// ---------------------------------------------------------------- grooves

bool CMillingExpert::CheckLineGrooves() {
  if (FWorkingView == nullptr) return !HasError();
  const CMachineDrawingContainer::TQueryBatch batch(*FWorkingView);
  for (CDrawingPrim* line : CheckedLines()) {
    TMillEdgeParams* edge = EdgeOf(line);
    if (edge == nullptr || edge->Grooves.empty() || line->GetLineHeight() == UndefinedHeight) continue;
    const double wall = WallHeight(*FWorkingView, line);
    const double relative = line->GetRelativeHeight();
    const bool raised = relative > 1e-10;
    auto report = [&](const AnsiString& text) {
      SetManualCorrection(kLineMachineCommand, false, AnsiString());
      ReportError(text, line);
      return false;
    };
    for (const TGrooveParameters& groove : edge->Grooves) {
      const double top = groove.Values[0], width = groove.Values[1], reach = groove.Values[2];
      if (!(wall - 0.0001 > top)) return report(kGrooveTopTooDeep);
      if (!(wall - 0.0001 > top + width)) {
        const double room = wall - top;
        return report(FormatExpertText(kGrooveTooWide, {Length(width), Length(room - 0.01 * room)}));
      }
      const double angle = edge->SideWallAngle;
      if (!IsVertical(angle)) {
        const double run = std::fabs(std::tan(kHalfPi - angle) * (wall - top));
        if (!(reach - 0.0001 > run)) {
          const double limit = std::atan(reach / std::fabs(wall - top)) + kHalfPi;
          return report(FormatExpertText(kGrooveAngleTooLarge, {Angle(angle), Angle(limit - 0.01 * limit)}));
        }
      }
      if (raised) {
        CDrawingPrim* inner = FWorkingView->GetInnerRegionOf(line);
        const double innerRelative = inner != nullptr ? inner->GetRelativeHeight() : 0.0;
        if (inner != nullptr && innerRelative != UndefinedHeight && innerRelative < -1e-10) {
          // The wall between the line and the recess inside: both sides' grooves eat into it.
          const double distance = FAnalyzer.GetMinDistanceBetweenRegions(line, inner, nullptr);
          if (!(distance - 0.0001 > reach)) return report(FormatExpertText(kGrooveTooDeep, {Length(distance)}));
          if (TMillEdgeParams* innerEdge = EdgeOf(inner)) {
            for (const TGrooveParameters& other : innerEdge->Grooves) {
              const double top2 = other.Values[0], width2 = other.Values[1], reach2 = other.Values[2];
              const bool overlap = (top <= top2 + 0.0001 && top2 <= top + width + 0.0001) ||
                                   (top2 <= top + 0.0001 && top <= top2 + width2 + 0.0001);
              if (!(distance - 0.0001 > reach + reach2) && overlap)
                return report(FormatExpertText(kGrooveTooDeep, {Length(distance - reach2)}));
            }
          }
        } else {
          const double half = NarrowestWidth(line) / 2.0;
          if (!(half - 0.0001 > reach)) return report(FormatExpertText(kGrooveTooDeep, {Length(half)}));
        }
      } else if (!IsOnOuterEdge(line)) {
        CDrawingPrim* outer = FWorkingView->GetOuterRegionOf(line);
        if (outer != nullptr) {
          const double distance = FAnalyzer.GetMinDistanceBetweenRegions(line, outer, nullptr);
          if (!(distance - 0.0001 > reach)) return report(FormatExpertText(kGrooveTooDeep, {Length(distance)}));
        }
      }
    }
  }
  return !HasError();
}

// ---------------------------------------------------------------- heights

bool CMillingExpert::CheckLineHeights() {
  if (FWorkingView == nullptr) return !HasError();
  const CMachineDrawingContainer::TQueryBatch batch(*FWorkingView);
  for (std::uint8_t type : MillLineTypes()) {
    const int count = FWorkingView->GetRegionCount(type);
    for (int i = 0; i < count; ++i) {
      CDrawingPrim* line = FWorkingView->GetRegion(type, i);
      if (!IsCheckedMillLine(line) || line->IsBoundary()) continue;
      // A line without a height of its own has nothing to compare.
      if (line->GetLineHeight() == UndefinedHeight) continue;
      CDrawingPrim* outer = FWorkingView->GetOuterRegionOf(line);
      if (outer == nullptr || outer->GetLineHeight() == UndefinedHeight) continue;
      if (std::fabs(line->GetRelativeHeight()) <= 1e-10) {
        // Every such line is told of, each in an error of its own.
        if (HasError()) ResetError();
        SetManualCorrection(kLineMachineCommand, false, AnsiString());
        ReportError(kSameHeightAsOuter, line);
      }
    }
  }
  return !HasError();
}

// ---------------------------------------------------------------- recess walls against raised regions

bool CMillingExpert::CommonHeightFrame(CCollectionDrawingContainer* collection, double& top, double& highest) {
  top = highest = 0.0;
  auto* bottom = collection != nullptr ? dynamic_cast<CMachineDrawingContainer*>(collection->GetContainer(vBottom))
                                       : nullptr;
  if (bottom == nullptr) return false;
  std::unique_ptr<CDrawingContainer> copy(bottom->CreateCopy());
  auto* clone = dynamic_cast<CMachineDrawingContainer*>(copy.get());
  if (clone == nullptr) return false;
  clone->ImportOutlineFromView(vTop);
  const CMachineDrawingContainer::TQueryBatch batch(*clone);
  const std::uint8_t type = OwnType();
  if (CDrawingPrim* outline = clone->GetOutermostRegion(type)) top = outline->GetLineHeight();
  bool first = true;
  const int count = clone->GetRegionCount(type);
  for (int i = 0; i < count; ++i) {
    CDrawingPrim* line = clone->GetRegion(type, i);
    if (line == nullptr) continue;
    const double height = line->GetLineHeight();
    if (first || height > highest + 0.0001) highest = height;
    first = false;
  }
  return true;
}

double CMillingExpert::ToCommonHeight(CMachineDrawingContainer& drawing, double height) {
  const std::uint8_t view = drawing.GetViewKind();
  if (view != vTop && view != vBottom) return height;
  double top = 0.0, highest = 0.0;
  CommonHeightFrame(drawing.FParent, top, highest);
  return view == vTop ? height + (highest - top) : highest - height;
}

bool CMillingExpert::CheckLineRecessWalls() {
  if (FWorkingView == nullptr) return !HasError();
  const std::uint8_t kind = FWorkingView->GetViewKind();
  if (kind != vTop && kind != vBottom) return !HasError();
  const std::uint8_t opposite = kind == vTop ? vBottom : vTop;
  CMachineDrawingContainer* facing = GetMachineViewOfDesign(*FWorkingView, opposite);
  if (facing == nullptr) return !HasError();
  // The working drawings belong to this call alone and go with it, whichever way it ends.
  std::unique_ptr<CDrawingContainer> ownCopy(FWorkingView->CreateCopy());
  std::unique_ptr<CDrawingContainer> facingCopy(facing->CreateCopy());
  auto* own = dynamic_cast<CMachineDrawingContainer*>(ownCopy.get());
  auto* other = dynamic_cast<CMachineDrawingContainer*>(facingCopy.get());
  if (own == nullptr || other == nullptr) return !HasError();
  own->ImportOutlineFromView(opposite);
  other->ImportOutlineFromView(kind);
  own->StoredHeights = false;
  other->StoredHeights = false;
  own->ImportInnerRegionsFromView(opposite);

  double top = 0.0, highest = 0.0;
  CommonHeightFrame(FWorkingView->FParent, top, highest);
  auto common = [&](std::uint8_t view, double height) {
    return view == vTop ? height + (highest - top) : highest - height;
  };

  const CMachineDrawingContainer::TQueryBatch ownQueries(*own);
  const CMachineDrawingContainer::TQueryBatch otherQueries(*other);
  const std::uint8_t type = OwnType();
  const int count = own->GetRegionCount(type);
  for (int i = 0; i < count && !HasError(); ++i) {
    CDrawingPrim* line = own->GetRegion(type, i);
    TMillEdgeParams* edge = EdgeOf(line);
    if (edge == nullptr) continue;
    const double angle = edge->SideWallAngle;
    const double relative = line->GetRelativeHeight();
    const double height = line->GetLineHeight();
    if (!(relative < -1e-10) || line->CopySourceIdent != -1 || line->LinkIdent != -1 || IsVertical(angle)) continue;
    const double base = common(kind, height);
    const double wallTop = kind == vTop ? base + std::fabs(relative) : base - std::fabs(relative);
    CDrawingPrim* around = line;
    for (int guard = 0; guard < count + 8 && !HasError(); ++guard) {
      around = own->GetOuterRegionOfAny(around);
      if (around == nullptr) break;
      CDrawingPrim* source = around;
      std::uint8_t sourceView = kind;
      if (around->CopySourceIdent != -1) {
        source = other->FindRegionByIdent(around->CopySourceIdent);
        if (source == nullptr) source = other->FindLineByIdent(around->CopySourceIdent);
        if (source == nullptr) continue;
        sourceView = opposite;
      }
      const double raised = source->GetRelativeHeight();
      if (!(raised > 1e-10)) continue;
      const double distance = FAnalyzer.GetMinDistanceBetweenRegions(around, line, nullptr);
      const double peak = common(sourceView, source->GetLineHeight());
      const double foot = sourceView == vTop ? peak - raised : peak + raised;
      // The two walls in a section across them: the raised region's upright at 0, the recess's
      // leaning wall from its top at the distance.
      const bool ownSide = sourceView == kind;
      const CEPoint wallStart = ownSide ? CEPoint{0.0, foot} : CEPoint{0.0, peak};
      const CEPoint wallEnd = ownSide ? CEPoint{0.0, peak} : CEPoint{0.0, foot};
      const CEStraight raisedWall(wallStart, wallEnd);
      const double rise = std::fabs(wallTop - base);
      CEStraight recessWall;
      if (angle <= kHalfPi + 0.0001) {
        recessWall.SetStartPoint(CEPoint{distance, wallTop});
        recessWall.SetEndPoint(CEPoint{distance - std::tan(kHalfPi - angle) * rise, base});
      } else {
        recessWall.SetStartPoint(CEPoint{distance, base});
        recessWall.SetEndPoint(CEPoint{distance - rise / std::tan(kPiRadians - angle), wallTop});
      }
      recessWall.UpdateLineEquation();
      const CEPoint aim = ownSide ? CEPoint{0.0, foot} : CEPoint{0.0, peak};
      const double between = AngleBetweenLines(distance, wallTop, aim.x, aim.y, distance, base);
      const double limit = angle <= kHalfPi + 0.0001 ? kHalfPi - between : kHalfPi + between;
      if (!CEPrimitive::Intersects(&raisedWall, &recessWall)) continue;
      // The error names the line of the bound view, never the working drawing's copy of it.
      CDrawingPrim* reported = FWorkingView->GetCopyPrimOrigin(line);
      if (reported == nullptr) reported = FWorkingView->FindRegionByIdent(line->GetIdent());
      if (angle > limit + 0.0001)
        ReportError(FormatExpertText(kSideAngleTooLarge, {Angle(angle), Angle(limit - kOneDegree)}), reported);
      else if (angle < limit - 0.0001)
        ReportError(FormatExpertText(kSideAngleTooSmall, {Angle(angle), Angle(limit + kOneDegree)}), reported);
      if (HasError()) break;
    }
  }
  return !HasError();
}
