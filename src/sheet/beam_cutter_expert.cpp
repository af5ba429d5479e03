/*
 * Checks a design for beam-cutter machines and reports what they cannot make: circles below the
 * smallest radius, stock that is too thick, an edge finish finer than the machine reaches, a
 * material without a cutting speed, and corners or arcs tighter than the material recommends. The
 * limits come from the CBeamCutter given at construction, while the contours come from
 * SheetRegions. RegisterDesignChecks runs the base registration first and then adds the checks
 * with their modes and severities. The checks defined here put their findings in through
 * ReportError and return whether HasError is still false. The rounding check is a warning, and its
 * corner and arc findings go out as separate reports.
 */
#include "sheet/beam_cutter_expert.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <set>
#include <vector>

#include "drawing/circular.h"
#include "drawing/graphic.h"
#include "drawing/kernel/contour_geometry.h"
#include "drawing/straight.h"
#include "experts/expert_services.h"
#include "foundation/assertion.h"
#include "foundation/unit_text.h"
#include "foundation/units.h"
#include "machines/fabricator_records.h"
#include "machines/machine_properties.h"
#include "machines/material_records.h"
#include "sheet/beam_cutter.h"

namespace {

constexpr const char* kSmallCircle =
    "Selected circle may be too small (radius is %s) for %s material thickness.\nPlease enlarge diameter to at least "
    "%s or reduce material thickness.";
constexpr const char* kTooThick =
    "Part material thickness (%s) is too large.\nConsider decreasing material thickness to at most %s "
    "_UsingMaterialDlg_.";
constexpr const char* kEdgeFinish =
    "Surface finish of cutting edge (%s) can not be achieved.\nConsider limiting to %s _UsingSpecsDlg_.";
constexpr const char* kNoCutSpeed =
    "Material type selected (%s) is not compatible.\nConsider selecting another material _UsingMaterialDlg_";
constexpr const char* kSharpCorners =
    "Indicated shape(s) contain sharp corner(s) that may not stay sharp.\nConsider ungrouping the line and using Tools | "
    "Corner... to round the corner or changing material type using Job | Material. %s minimum rounding radius "
    "recommended.";
constexpr const char* kTightArcs =
    "Indicated shape(s) contain arc(s) which may not be machined.\nConsider ungrouping the line and using Tools | "
    "Corner... to round the corner or changing material type using Job | Material. %s minimum rounding radius "
    "recommended.";

// Compares each axis on its own, so points up to 0.0001 apart in both x and y count as the same
// end point.
bool Near(const T2DPoint& a, const T2DPoint& b) { return std::fabs(a.x - b.x) <= 0.0001 && std::fabs(a.y - b.y) <= 0.0001; }

// Two straights meeting at the point and running on in one line make no corner.
bool Collinear(CStraight* a, CStraight* b, const T2DPoint& at) {
  // Gives the unit direction from the meeting point to the straight's other end, whichever way the
  // straight is stored. A straight of no length gives a zero vector, so the dot product below is 0
  // and the pair counts as a corner.
  auto away = [&at](CStraight* s) {
    const T2DPoint p = s->GetStartPoint(), q = s->GetEndPoint();
    const T2DPoint far = Near(p, at) ? q : p;
    const double dx = far.x - at.x, dy = far.y - at.y;
    const double length = std::hypot(dx, dy);
    return length > 1e-12 ? T2DPoint{dx / length, dy / length} : T2DPoint{0.0, 0.0};
  };
  const T2DPoint u = away(a), v = away(b);
  const double cross = u.x * v.y - u.y * v.x;
  const double dot = u.x * v.x + u.y * v.y;
  // Parallel is not enough: the directions must also be opposite. (-1,0) and (1,0) give cross 0
  // and dot -1, a line running on; (1,0) and (1,0) give dot 1, a line folding back on itself,
  // which stays a corner.
  return std::fabs(cross) < 1e-9 && dot < 0.0;
}

}  // namespace

CBeamCutterExpert::CBeamCutterExpert(CMachineTool& machine)
    : CSheetExpert(machine), FBeamCutter(dynamic_cast<CBeamCutter*>(&machine)) {
  ZASSERT_TEXT(FBeamCutter != nullptr, "_cios( CBeamCutter, Owner )");
}

void CBeamCutterExpert::RegisterDesignChecks() {
  CSheetExpert::RegisterDesignChecks();
  AddCheck(elDesign, NormalAndPriceModes, CheckMethod(static_cast<CExpert*>(this), &CExpert::CheckSpecificationsSet),
           ecError, 0, false);
  AddCheck(elDesign, NormalAndPriceModes,
           CheckMethod(static_cast<CExpert*>(this), &CExpert::CheckTolerancesAchievable), ecError, 0, false);
  AddCheck(elDesign, NormalAndPriceModes, CheckMethod(this, &CBeamCutterExpert::CheckEdgeFinish), ecError, 0, false);
  AddCheck(elDesign, NormalAndPriceModes, CheckMethod(this, &CBeamCutterExpert::CheckMaterialCutSpeed), ecError, 0,
           false);
  // Registered whatever the material at the first run: the check asks the material it runs with.
  AddCheck(elDesign, AnalyzeModes, CheckMethod(this, &CBeamCutterExpert::CheckRoundingRadius), ecWarning, 0, false);
  // The same advice is registered twice because its severity depends on the mode: a plan warning
  // in the normal and price modes, a plain warning in the analyze modes.
  AddCheck(elDesign, NormalAndPriceModes, CheckMethod(static_cast<CSheetExpert*>(this), &CSheetExpert::AdviseSeveralDesigns),
           ecPlanWarning, 0, false);
  AddCheck(elDesign, AnalyzeModes, CheckMethod(static_cast<CSheetExpert*>(this), &CSheetExpert::AdviseSeveralDesigns),
           ecWarning, 0, false);
}

void CBeamCutterExpert::GetGeneralToleranceName(AnsiString& text) { text = "cutting accuracy"; }

// CheckCircleAndArcSizes fills this text with the circle's radius, the thickness and the smallest
// diameter, so a replacement must keep three placeholders in that order.
void CBeamCutterExpert::GetSmallCircleMessage(AnsiString& text) { text = kSmallCircle; }

// ---------------------------------------------------------------- small circles

bool CBeamCutterExpert::CheckCircleAndArcSizes() {
  const double minimum = FBeamCutter->GetMinRadius();
  // A smallest radius of zero means there is no limit to test against.
  if (!(std::fabs(minimum) > 1e-10)) return true;
  std::vector<CCircle*> small;
  for (CDrawingPrim* region : SheetRegions())
    for (int m = 0; m < region->GetItemsCount(); ++m)
      if (auto* circle = dynamic_cast<CCircle*>(region->GetItem(m)); circle != nullptr && minimum - 1e-9 > circle->Radius)
        small.push_back(circle);
  AnsiString format;
  GetSmallCircleMessage(format);
  const double thickness = FPart != nullptr ? FPart->GetThickness() : FBeamCutter->GetPartThickness();
  // Each circle gets a report of its own. The limit is kept as a radius but shown as a diameter:
  // with a minimum of 0.5, a circle of radius 0.4 is reported with 1.0 as the diameter to reach.
  for (CCircle* circle : small) {
    BeginNextReport();
    ReportError(FormatExpertText(format.c_str(), {FormatLengthInDisplayUnitsDefault(circle->Radius),
                                                  FormatLengthInDisplayUnitsDefault(thickness),
                                                  FormatLengthInDisplayUnitsDefault(2.0 * minimum)}),
                circle);
  }
  return !HasError();
}

// ---------------------------------------------------------------- material

bool CBeamCutterExpert::CheckThicknessForHeight() {
  TRawMaterial* material = PartRawMaterial();
  TShapedMaterial stock;
  // Works on a copy, so putting in the part's material and thickness leaves the machine's own
  // stock unchanged.
  if (TShapedMaterial* part = FBeamCutter->ShapedMaterial()) stock = *part;
  stock.FRawMaterial = material;
  stock.RawMaterialCode = material->Code;
  stock.Thickness = FPart != nullptr ? FPart->GetThickness() : FBeamCutter->GetPartThickness();
  bool exceeded = false;
  double limit = 0.0;
  if (!FBeamCutter->CheckMaxThickness(&stock, exceeded, limit)) {
    SetManualCorrection(kMaterialCommand, true, AnsiString());
    ReportError(FormatExpertText(kTooThick, {FormatLengthInDisplayUnitsDefault(stock.Thickness),
                                             FormatLengthInDisplayUnitsDefault(limit)}));
  }
  // The base check runs only when the limit above was kept, so a part that is too thick is not
  // reported a second time by it. Its result is read back through HasError.
  if (!HasError()) CExpert::CheckThicknessForHeight();
  return !HasError();
}

bool CBeamCutterExpert::CheckEdgeFinish() {
  const double finish = FBeamCutter->GetEdgeFinish();
  // An unspecified finish asks for nothing.
  if (finish == kEdgeFinishNotSpecified) return true;
  IMachineProperties* bound = FBeamCutter->AnyMachineProperties();
  // The bound machine's own roughness decides; without one, the largest value the properties
  // manager finds is used.
  const double roughness =
      bound != nullptr ? bound->GetFloatProperty(34, true) : FBeamCutter->GetPropertiesManager().GetMaxValue(34, false);
  const double best = SnapRoughnessMicrons(roughness);
  // A smaller number is a smoother edge, so the request fails when it lies below the best grade:
  // 1.6 against a best of 3.2 is reported, 6.3 passes.
  if (!(finish + 1e-9 >= best)) {
    ReportError(FormatExpertText(kEdgeFinish, {FormatRoughness(finish, true), FormatRoughness(best, true)}));
  }
  return !HasError();
}

bool CBeamCutterExpert::CheckMaterialCutSpeed() {
  TRawMaterial* material = PartRawMaterial();
  // The speed is 0 when no machine considered has a row for the material, which is how an
  // unsuitable material shows up here.
  if (!(FBeamCutter->GetPartCuttingSpeed(nullptr) > 0.0)) {
    SetManualCorrection(kMaterialCommand, true, AnsiString());
    ReportError(FormatExpertText(kNoCutSpeed, {material->Name}));
  }
  return !HasError();
}

// ---------------------------------------------------------------- rounding radius

double CBeamCutterExpert::RecommendedRoundingRadius() {
  TRawMaterial* material = FBeamCutter->GetRawMaterial();
  if (material == nullptr) return 0.0;
  const double rho = material->MinCornerRadius;
  const double thickness = FPart != nullptr ? FPart->GetThickness() : FBeamCutter->GetPartThickness();
  // A negative radius counts in half-thicknesses of the sheet.
  double radius = rho >= 0.0 ? rho : -rho * thickness / 2.0;
  const double smallest = FBeamCutter->GetMinRadius();
  // The machine's smallest radius is the floor. With a MinCornerRadius of -1 and a thickness of 6
  // the material asks for 3; a machine minimum of 4 raises that to 4.
  if (smallest - radius > 1e-9) radius = smallest;
  return radius;
}

bool CBeamCutterExpert::CheckRoundingRadius() {
  TRawMaterial* material = FBeamCutter->GetRawMaterial();
  // A material with a zero corner radius skips the whole check, even where the machine has a
  // smallest radius of its own.
  if (material == nullptr || !(std::fabs(material->MinCornerRadius) > 1e-12)) return true;
  const double radius = RecommendedRoundingRadius();
  // HasPoint is true for a corner located by the walk along the contour, and false for a region
  // known only by its smallest corner diameter, where Point carries no position.
  struct TFinding {
    CDrawingPrim* Region;
    bool HasPoint;
    T2DPoint Point;
  };
  std::vector<TFinding> corners;
  std::vector<CDrawingPrim*> arcs;
  for (CDrawingPrim* region : SheetRegions()) {
    const int count = region->GetItemsCount();
    if (count > 1) {
      int current = 0;
      T2DPoint arrived{};
      bool hasArrived = false;
      // Every member is visited at most once: a contour that never closes ends the walk.
      for (int steps = 0; steps < count && !HasError(); ++steps) {
        auto* member = dynamic_cast<CGraphic*>(region->GetItem(current));
        if (member == nullptr) break;
        T2DPoint far = CGraphic::GetEndPoint(member, 1);
        // Members may be stored in either direction. If end 1 is the point just arrived at, the
        // walk leaves by end 0; otherwise it would turn back to the previous member.
        if (hasArrived && Near(far, arrived)) far = CGraphic::GetEndPoint(member, 0);
        CGraphic* next = region->FindMemberAtPoint(current, far);
        if (next == nullptr) break;
        auto* a = dynamic_cast<CStraight*>(member);
        auto* b = dynamic_cast<CStraight*>(next);
        // Only two straights meeting at an angle are recorded here; joints with other kinds of
        // member are left to the diameter test below.
        if (a != nullptr && b != nullptr && !Collinear(a, b, far)) corners.push_back({region, true, far});
        current = region->IndexOfItem(next);
        arrived = far;
        hasArrived = true;
        // The test comes after the corner is recorded, so the one between the last member and the
        // first is still counted.
        if (current <= 0) break;  // back at the first member (or lost)
      }
    }
    // The smaller of the two diameters is halved to compare with the radius. With a radius of 3, a
    // diameter of 4 gives 2 and lists the region under arcs, while a diameter of 0 is a sharp
    // corner. A region can end up in both lists.
    const double d = std::min(SmallestCornerDiameter(region, 0), SmallestCornerDiameter(region, 1));
    if (radius - 1e-9 > d / 2.0) {
      if (std::fabs(d) > 1e-9)
        arcs.push_back(region);
      else
        corners.push_back({region, false, T2DPoint{}});
    }
  }
  const AnsiString recommended = FormatLengthInCurrentUnits(radius, true);
  if (!corners.empty()) {
    BeginNextReport();
    std::set<CDrawingPrim*> listed;
    for (const TFinding& finding : corners) {
      // A region with several corners occurs once per corner in the list; the set marks it only
      // once, while each located point is still added.
      if (listed.insert(finding.Region).second) AddErrorPrimitive(finding.Region);
      if (finding.HasPoint) AddErrorPoint(finding.Point);
    }
    ReportError(FormatExpertText(kSharpCorners, {recommended}));
  }
  if (!arcs.empty()) {
    BeginNextReport();
    for (CDrawingPrim* region : arcs) AddErrorPrimitive(region);
    ReportError(FormatExpertText(kTightArcs, {recommended}));
  }
  return !HasError();
}
