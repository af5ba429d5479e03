/*
 * Judges an extrusion run's cross-section and length, and words the findings for the customer.
 * Prepare turns the material's inch limits into the millimetre fields that the radius, narrowness
 * and cooling checks compare against, so it has to come before them. The registered checks read
 * the drawing through the working view or the accepted regions, report what they find and answer
 * whether the part may pass. The length limits of the fabricator machine are tested apart from
 * that list, in the boundary check.
 */
#include "forming/extrusion_expert.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <typeinfo>
#include <vector>

#include "drawing/circular.h"
#include "drawing/kernel/contour_geometry.h"
#include "drawing/machine_drawing_container.h"
#include "foundation/assertion.h"
#include "foundation/unit_text.h"
#include "forming/extrusion.h"
#include "machines/fabricator_records.h"
#include "machines/machine_owner.h"
#include "machines/material_records.h"
#include "regions/region_analyzer.h"
#include "regions/region_thickness.h"

namespace {

constexpr double kMmPerInch = 25.4;

// The region analyser measures distances in single precision: two regions exactly one wall
// apart must not read as closer by a float's rounding.
double DistanceTolerance(double wall) { return std::max(1e-9, 1e-6 * (1.0 + std::fabs(wall))); }

AnsiString Length(double mm) { return FormatLengthInDisplayUnitsDefault(mm); }

}  // namespace

// The cast is made on a pointer, so a machine of another type gives null here and is caught by the
// assertion; the checks use FRun without testing it.
CExtrusionExpert::CExtrusionExpert(CMachineTool& machine)
    : CExpert(machine), FRun(dynamic_cast<CExtrusionRun*>(&machine)) {
  ZASSERT_TEXT(FRun != nullptr, "_cios( CExtrusionRun, MachineTool )");
}

void CExtrusionExpert::RegisterDesignChecks() {
  // The common checks hold the closed-line and the line-inside-inner-line checks.
  CExpert::RegisterDesignChecks();
  // What depends on the material is only a warning and runs in an analysis; a missing length and
  // sharp corners are errors and are registered for pricing modes too.
  AddCheck(elDesign, AnalyzeModes, CheckMethod(this, &CExtrusionExpert::CheckCrossSectionArea), ecWarning, 0, false);
  AddCheck(elDesign, NormalPriceAnd3DModes, CheckMethod(this, &CExtrusionExpert::CheckLengthGiven), ecError, 0, false);
  AddCheck(elDesign, AnalyzeModes, CheckMethod(this, &CExtrusionExpert::CheckRadii), ecWarning, 0, false);
  // The inherited method is bound through a CExpert pointer, so that object and method pointer
  // name the same class.
  AddCheck(elDesign, NormalAndPriceModes, CheckMethod(static_cast<CExpert*>(this), &CExpert::CheckSharpCorners),
           ecError, 0, false);
  AddCheck(elDesign, AnalyzeModes, CheckMethod(this, &CExtrusionExpert::CheckNarrowRegions), ecWarning, 0, false);
  AddCheck(elDesign, AnalyzeModes, CheckMethod(this, &CExtrusionExpert::CheckTooThickToCool), ecWarning, 0, false);
}

void CExtrusionExpert::RegisterSpecificationChecks() {
  CExpert::RegisterSpecificationChecks();
  if (!FMachineTool->FHasSpecifications) return;
  AddCheck(elSpecifications, NormalAndPriceModes, CheckMethod(static_cast<CExpert*>(this), &CExpert::CheckSpecificationsSet),
           ecError, 0, false);
}

// A thin factor of 0.04 inch becomes a wall of 1.016 mm. If no material was ever set, the starting
// values remain: a wall of -0.1 and a radius of 0 lie below anything that can be measured, so
// those two checks stay silent.
void CExtrusionExpert::Prepare() {
  CExpert::Prepare();
  // A part without a material keeps the limits it had.
  TRawMaterial* material = FMachineTool->GetOwner().GetRawMaterial();
  if (material == nullptr) return;
  FMinWall = material->Ex_ThinFactor * kMmPerInch;
  FCoolingLimit = material->Ex_FatFactor * kMmPerInch;
  FMinRadius = material->Ex_MinFilletRadius * kMmPerInch;
}

bool CExtrusionExpert::CheckBoundaryDimensions() {
  // The length limits are tested only after a common check that passed without an error. Otherwise
  // the answer depends on whether an error was recorded, not on the common check's own result.
  if (!CExpert::CheckBoundaryDimensions() || HasError()) return !HasError();
  IMachineProperties* properties = FMachineTool->AnyMachineProperties();
  ZASSERT_TEXT(properties != nullptr, "MachineProperties != NULL");
  // The messages tell where the length is set.
  SetShowHints(true);
  const double length = FRun->GetLength();
  const double longest = properties->GetFloatProperty(10, true);
  // The slack of 1e-9 mm lets a length equal to the limit pass despite rounding; the lower limit
  // below has the same slack.
  if (length > longest + 1e-9) {
    // The Settings command is attached before the error is reported, here and for the short part.
    SetManualCorrection(kSettingsCommand, false, AnsiString());
    ReportError(FormatExpertText(kExtrusionTooLong, {Length(length), Length(longest)}));
    return false;
  }
  const double shortest = properties->GetFloatProperty(7, true);
  if (length < shortest - 1e-9) {
    SetManualCorrection(kSettingsCommand, false, AnsiString());
    ReportError(FormatExpertText(kExtrusionTooShort, {Length(length), Length(shortest)}));
    return false;
  }
  return true;
}

bool CExtrusionExpert::CheckCrossSectionArea() {
  TRawMaterial* material = PartRawMaterial();
  bool tooSmall = false;
  double limit = 0.0;
  // The working view is handed over so that the drawing under check is measured; with a null view
  // the run would choose a Top view by itself.
  if (FRun->CheckCrossSectionArea(material, tooSmall, limit, FWorkingView)) return true;
  // Without a record for the pair tooSmall stays false: the material check refuses the pair
  // itself, so the area is only judged against the maximum (0), as too large.
  if (tooSmall)
    ReportError(FormatExpertText(kExtrusionAreaTooSmall, {FormatAreaInCurrentUnit(limit)}));
  else
    ReportError(FormatExpertText(kExtrusionAreaTooLarge, {FormatAreaInCurrentUnit(FRun->GetNetCrossSectionArea(FWorkingView)),
                                                         FormatAreaInCurrentUnit(limit)}));
  return !HasError();
}

bool CExtrusionExpert::CheckLengthGiven() {
  SetShowHints(true);
  // Written as a negated comparison, the test also reports a length that is not a number, which a
  // plain "less than" would let through. The sign of the length plays no part.
  if (!(std::fabs(FRun->GetLength()) > 1e-10)) ReportError(kExtrusionLengthNotGiven);
  return !HasError();
}

// Gathers each circle and arc below the limit first and then reports them one by one, so the
// customer sees all of them and not just the first.
bool CExtrusionExpert::CheckRadii() {
  std::vector<CCircular*> small;
  for (CDrawingPrim* region : AcceptedRegions())
    for (int i = 0; i < region->GetItemsCount(); ++i) {
      CDrawingPrim* item = region->GetItem(i);
      // Exact types are compared, so a class derived from circle or arc is left out. The null test
      // must come first, because typeid of a dereferenced null pointer throws.
      if (item == nullptr || (typeid(*item) != typeid(CCircle) && typeid(*item) != typeid(CArc))) continue;
      auto* curve = static_cast<CCircular*>(item);
      // With a limit of 1 mm, a radius of 0.99995 passes and one of 0.9998 is reported.
      if (curve->Radius < FMinRadius - 0.0001) small.push_back(curve);
    }
  for (CCircular* curve : small) {
    const char* format = typeid(*curve) == typeid(CCircle) ? kExtrusionCircleRadius : kExtrusionArcRadius;
    ReportError(FormatExpertText(format, {Length(curve->Radius), Length(FMinRadius)}), curve);
  }
  return !HasError();
}

// Tests each region's own thickness and then its distance to the regions after it, which covers
// every pair once. The first place that is too narrow ends the check.
bool CExtrusionExpert::CheckNarrowRegions() {
  const std::vector<CDrawingPrim*> regions = AcceptedRegions();
  C2DAnalyzer analyzer;
  // A wall of 1.5 mm gives a tolerance of 0.0000025 mm, so 1.499998 still passes.
  const double tolerance = DistanceTolerance(FMinWall);
  for (std::size_t i = 0; i < regions.size(); ++i) {
    T2DCoordDef place;
    bool measured = false;
    double width = CalcRegionThickness(regions[i], &place, &measured);
    const double corner = SmallestCornerDiameter(regions[i], 1);
    // The values 0 and DBL_MAX are not taken as a corner size; a 0 let through would make the
    // width 0 and report the region wrongly.
    if (corner != 0.0 && corner != DBL_MAX) width = std::min(width, corner);
    if (FMinWall - tolerance > width) {
      // Reported where the width was measured when it was; on the region otherwise.
      if (measured) {
        FErrorPoint = {place.x, place.y};
      } else {
        double minX = 0, minY = 0, maxX = 0, maxY = 0;
        regions[i]->GetBounds(minX, minY, maxX, maxY);
        FErrorPoint = {(minX + maxX) / 2, (minY + maxY) / 2};
      }
      ReportErrorAtPointOnly(FormatExpertText(kExtrusionTooNarrow, {Length(FMinWall)}), FErrorPoint.x, FErrorPoint.y);
      return false;
    }
    for (std::size_t j = i + 1; j < regions.size(); ++j) {
      TPointPair pair;
      // The single-precision result only sorts out empty regions and regions at distance 0; the
      // comparison with the wall uses the distance recomputed below.
      const float measuredDistance = analyzer.GetMinDistanceBetweenRegions(regions[i], regions[j], &pair);
      if (measuredDistance >= FLT_MAX) continue;  // an empty region keeps no distance
      // The distance again in double precision from the closest points.
      const double d =
          measuredDistance == 0.0f ? 0.0 : std::hypot(pair.First.x - pair.Second.x, pair.First.y - pair.Second.y);
      if (FMinWall - tolerance > d) {
        FErrorPoint = {(pair.First.x + pair.Second.x) / 2, (pair.First.y + pair.Second.y) / 2};
        ReportErrorAtPointOnly(FormatExpertText(kExtrusionTooNarrow, {Length(FMinWall)}), FErrorPoint.x,
                               FErrorPoint.y);
        return false;
      }
    }
  }
  return true;
}

bool CExtrusionExpert::CheckTooThickToCool() {
  // The test diameter is the one the message names: the cooling limit.
  C2DAnalyzer analyzer;
  // A true answer means that no circle of this diameter fits anywhere, so no wall is too thick.
  // Location and LocationFound are read only after this call, which sets them.
  if (analyzer.NoCircleFitsInRegion(FCoolingLimit, FWorkingView, OwnType())) return true;
  // No region at all leaves nothing to cool.
  if (!analyzer.LocationFound) return true;
  FErrorPoint = {analyzer.Location.x, analyzer.Location.y};
  ReportErrorAtPointOnly(FormatExpertText(kExtrusionTooThick, {Length(FCoolingLimit)}), FErrorPoint.x, FErrorPoint.y);
  return !HasError();
}
