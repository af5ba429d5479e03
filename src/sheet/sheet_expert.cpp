/*
 * Checks the regions of a sheet machine against the limits that machine gives.
 * RegisterDesignChecks lists the checks, PrepareRun collects the outer regions they ask about
 * through IsOuterRegion, and FinishRun drops them again. The checks here mostly follow one path:
 * read the limits from FSheetMachine, walk SheetRegions, collect or measure, then call
 * BeginNextReport before filling in the finding. The texts come from virtual methods where a
 * derived expert may word them differently, and the switches that choose a check's severity also
 * choose its wording.
 */
#include "sheet/sheet_expert.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "drawing/circular.h"
#include "drawing/group.h"
#include "drawing/kernel/item_index.h"
#include "drawing/machine_drawing_container.h"
#include "experts/expert_services.h"
#include "foundation/assertion.h"
#include "foundation/unit_text.h"
#include "regions/region_thickness.h"
#include "sheet/sheet_machine.h"
#include "sheet/sheet_params.h"

namespace {

// The narrow texts take one value, the width required. The distance, circle and arc texts take
// two, the value found and then the limit. The error and the advice form of a text are swapped at
// run time, so both must keep the same number and order of %s.
constexpr const char* kNarrowError =
    "Error: Selected line(s) are too narrow in one or more places. It is recommended to revise the design so that "
    "the narrow region is at least %s wide or reduce the material thickness using Job | Material.";
constexpr const char* kNarrowAdvice =
    "Selected line(s) may be too narrow in one or more places.\nConsider revising the design so that the narrow "
    "place is at least %s wide or reducing the material thickness using Job | Material.";
constexpr const char* kDistanceError =
    "Given chosen material type and thickness, distance between selected lines (%s) is too small.\nConsider "
    "revising your design so that the minimum distance between these lines will be %s.";
constexpr const char* kDistanceAdvice =
    "Distance between selected lines (%s) may be too small.\nConsider revising the design so the minimum distance "
    "is %s for chosen material and material thickness.";
constexpr const char* kSmallCircle =
    "Selected circle may be too small (diameter is %s).\nConsider enlarging diameter to at least %s.";
constexpr const char* kSmallArc = "Selected arc may be too small (radius is %s) .\nConsider enlarging radius to at least %s.";
constexpr const char* kLargeCircle =
    "Selected circle may be too large (diameter is %s).\nConsider limiting diameter to %s.";
constexpr const char* kLargeArc = "Selected arc may be too large (radius is %s).\nConsider limiting radius to %s.";
constexpr const char* kSharpCorner =
    "Error: Selected corner is sharp (< 90 degrees) and cannot be machined.\nConsider changing your design or using "
    "Laser Cut instead. To change the design please Ungroup the line and use Tools | Corner... to round the corner.";
constexpr const char* kSeveralDesigns =
    "You can have more than one design on the same screen for this machine - combining different parts this way is "
    "substantially more economical than placing separate orders.";

// The machine expert switches that make narrow places and short distances errors.
constexpr std::size_t kNarrowPlacesAreErrors = 3;
constexpr std::size_t kLineDistancesAreErrors = 4;

// Written as a negated comparison so that a limit that is not a number also counts as off. A
// negative limit counts as on, since only its size is tested.
bool IsOff(double limit) { return !(std::fabs(limit) > 1e-10); }

// A region that is one circle or one arc has no narrow place of its own.
bool IsSingleCircleOrArc(CDrawingPrim* region) {
  // A region holding exactly one item is judged by that item, otherwise by its own type. An
  // outline made of two arcs is therefore still measured.
  CDrawingPrim* only = region->GetItemsCount() == 1 ? region->GetItem(0) : region;
  return dynamic_cast<CCircle*>(only) != nullptr || dynamic_cast<CArc*>(only) != nullptr;
}

// Farther apart than the limit along x or along y.
bool BoxesFartherThan(CDrawingPrim* a, CDrawingPrim* b, double limit) {
  double ax0, ay0, ax1, ay1, bx0, by0, bx1, by1;
  a->GetBounds(ax0, ay0, ax1, ay1);
  b->GetBounds(bx0, by0, bx1, by1);
  // The gap between the boxes is never more than the real distance, so a pair dropped here cannot
  // be too close. With limit 3, boxes ending at x = 10 and starting at 14 are dropped (13 < 14),
  // while a start at 12 goes on to the exact measurement. Boxes 2 apart in both x and y also go on
  // under limit 2.5, although their corners are 2.83 apart.
  return ax1 + limit < bx0 || bx1 + limit < ax0 || ay1 + limit < by0 || by1 + limit < ay0;
}

}  // namespace

CSheetExpert::CSheetExpert(CMachineTool& machine)
    : CExpert(machine), FSheetMachine(dynamic_cast<CSheetMachine*>(&machine)) {
  ZASSERT_TEXT(FSheetMachine != nullptr, "_cios( CSheetMachine, Owner )");
  FAnalyzer.LocationFound = false;
  FAnalyzer.Location = CEPoint{0.0, 0.0};
}

// ---------------------------------------------------------------- registration and runs

void CSheetExpert::RegisterDesignChecks() {
  CExpert::RegisterDesignChecks();
  // Read once, at registration: the switch fixes both the severity and the modes in which the
  // check runs. The message getters read the same switch again when they report.
  const bool narrowErrors = FMachineSwitches[kNarrowPlacesAreErrors];
  const bool distanceErrors = FMachineSwitches[kLineDistancesAreErrors];
  // A kind that replaces one of the three checks has its own registered here.
  using TCheck = bool (CSheetExpert::*)();
  const TCheck circles = &CSheetExpert::CheckCircleAndArcSizes;
  const TCheck narrow = &CSheetExpert::CheckNarrowRegions;
  const TCheck distances = &CSheetExpert::CheckDistanceBetweenRegions;
  AddCheck(elDesign, AnalyzeModes, CheckMethod(this, circles), ecWarning, 0, false);
  AddCheck(elDesign, narrowErrors ? NormalAndPriceModes : AnalyzeModes, CheckMethod(this, narrow),
           narrowErrors ? ecError : ecWarning, 0, false);
  AddCheck(elDesign, distanceErrors ? NormalAndPriceModes : AnalyzeModes, CheckMethod(this, distances),
           distanceErrors ? ecError : ecWarning, 0, false);
  AddCheck(elDesign, AnalyzeModes, CheckMethod(static_cast<CExpert*>(this), &CExpert::CheckLinesAboveAccuracy),
           ecWarning, 0, false);
}

bool CSheetExpert::AcceptsItem(CDrawingPrim* item) { return CExpert::AcceptsItem(item) && IsThroughCut(item); }

void CSheetExpert::PrepareRun() {
  CExpert::PrepareRun();
  // Cleared before the view is tested, so a run without a working view does not keep regions of an
  // earlier one.
  FOuterRegions.clear();
  FOuterRegionSet.clear();
  FHasThroughCut = false;
  if (FWorkingView != nullptr) {
    TListT<CDrawingPrim> outer(false, true);
    FWorkingView->GetOuterRegions(&outer, false);
    for (int i = 0; i < outer.GetCount(); ++i) FOuterRegions.push_back(outer.GetItem(i));
    // The same regions twice: the vector keeps their order, the set answers IsOuterRegion without
    // a search through the list.
    FOuterRegionSet.insert(FOuterRegions.begin(), FOuterRegions.end());
    for (CDrawingPrim* region : SheetRegions())
      if (IsThroughCut(region)) FHasThroughCut = true;
  }
  // The regions' heights follow their cut kinds before any check reads them.
  if (FPart != nullptr)
    if (CCollectionDrawingContainer* copy = FPart->GetManufacturingDrawing()) FSheetMachine->ProcessDesignCopy(copy);
}

void CSheetExpert::FinishRun() {
  FOuterRegions.clear();
  FOuterRegionSet.clear();
  CExpert::FinishRun();
}

// Gives an empty list when there is no working view and leaves out null regions, so the checks can
// loop over the result and use each pointer untested.
std::vector<CDrawingPrim*> CSheetExpert::SheetRegions() {
  std::vector<CDrawingPrim*> regions;
  if (FWorkingView == nullptr) return regions;
  const CMachineDrawingContainer::TQueryBatch batch(*FWorkingView);
  const std::uint8_t type = OwnType();
  const int count = FWorkingView->GetRegionCount(type);
  regions.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i)
    if (CDrawingPrim* region = FWorkingView->GetRegion(type, i)) regions.push_back(region);
  return regions;
}

bool CSheetExpert::IsThroughCut(CDrawingPrim* region) {
  // A region without sheet parameters counts as not cut through, which keeps it out of the narrow
  // and distance checks.
  CSheetParams* params = SheetParamsOfItem(region);
  return params != nullptr && params->GetCutKind() == kThroughCut;
}

void CSheetExpert::BeginNextReport() {
  TExpertError& error = *GetExpertError();
  error.FErrorPrims.clear();
  error.FMainErrorPrim = nullptr;
  error.FSecondErrorPrim = nullptr;
  error.FErrorPoints.clear();
}

// ---------------------------------------------------------------- texts

void CSheetExpert::GetNarrowRegionMessage(AnsiString& text) {
  text = FMachineSwitches[kNarrowPlacesAreErrors] ? kNarrowError : kNarrowAdvice;
}

// An override must take two %s, the distance found and then the distance required.
void CSheetExpert::GetLineDistanceMessage(AnsiString& text) {
  text = FMachineSwitches[kLineDistancesAreErrors] ? kDistanceError : kDistanceAdvice;
}

void CSheetExpert::GetSmallCircleMessage(AnsiString& text) { text = kSmallCircle; }
void CSheetExpert::GetSmallArcMessage(AnsiString& text) { text = kSmallArc; }

// ---------------------------------------------------------------- circles and arcs

bool CSheetExpert::IsArcSizeChecked(CArc*) { return true; }

// Sorts the offending items into four lists first and reports afterwards, so the findings come out
// grouped by kind and not in drawing order. Regions of every cut kind are looked at here, not only
// through cuts.
bool CSheetExpert::CheckCircleAndArcSizes() {
  const double minimum = FSheetMachine->GetMinRadius();
  const double maximum = FSheetMachine->GetMaxRadius();
  if (IsOff(minimum) && IsOff(maximum)) return true;
  std::vector<CDrawingPrim*> smallCircles, smallArcs, largeCircles, largeArcs;
  for (CDrawingPrim* region : SheetRegions()) {
    for (int m = 0; m < region->GetItemsCount(); ++m) {
      CDrawingPrim* member = region->GetItem(m);
      double radius = 0.0;
      bool circle = false;
      if (auto* c = dynamic_cast<CCircle*>(member)) {
        radius = c->Radius;
        circle = true;
      } else if (auto* a = dynamic_cast<CArc*>(member); a != nullptr && IsArcSizeChecked(a)) {
        radius = a->Radius;
      } else {
        continue;
      }
      // The minimum needs no test for being off: at 0 no radius lies below -1e-9. The maximum does
      // need one, since at 0 it would reject nearly everything. The 1e-9 lets a radius equal to
      // the limit pass despite rounding.
      if (radius < minimum - 1e-9)
        (circle ? smallCircles : smallArcs).push_back(member);
      else if (!IsOff(maximum) && radius > maximum + 1e-9)
        (circle ? largeCircles : largeArcs).push_back(member);
    }
  }
  AnsiString smallCircleText, smallArcText;
  GetSmallCircleMessage(smallCircleText);
  GetSmallArcMessage(smallArcText);
  // The factor turns radii into the figure shown. Radius 0.4 against a minimum of 0.5 reads as 0.8
  // and 1.0 for a circle, and as 0.4 and 0.5 for an arc. The lists hold only circles and arcs, so
  // the cast is not tested.
  auto report = [this](const std::vector<CDrawingPrim*>& items, const AnsiString& format, double factor,
                       double limit) {
    for (CDrawingPrim* item : items) {
      const double radius = dynamic_cast<CCircular*>(item)->Radius;
      BeginNextReport();
      ReportError(FormatExpertText(format.c_str(), {FormatLengthInDisplayUnitsDefault(factor * radius),
                                                    FormatLengthInDisplayUnitsDefault(factor * limit)}),
                  item);
    }
  };
  // Circles are told by their diameters, arcs by their radii.
  report(smallCircles, smallCircleText, 2.0, minimum);
  report(smallArcs, smallArcText, 1.0, minimum);
  report(largeCircles, kLargeCircle, 2.0, maximum);
  report(largeArcs, kLargeArc, 1.0, maximum);
  return !HasError();
}

// ---------------------------------------------------------------- narrow places

bool CSheetExpert::CheckNarrowRegions() {
  const double bound = FSheetMachine->GetBoundingRegionThinLimit();
  const double inner = FSheetMachine->GetInnerRegionThinLimit();
  if (IsOff(bound) && IsOff(inner)) return true;
  struct TNarrow {
    CDrawingPrim* Region;
    T2DPoint Place;
  };
  std::vector<TNarrow> narrow;
  bool innerNarrow = false;
  CExpertChecksCache& cache = GetChecksCache();
  // A pattern of equal holes is measured once.
  CRegionThicknessMemo shapes;
  for (CDrawingPrim* region : SheetRegions()) {
    if (!IsThroughCut(region) || IsSingleCircleOrArc(region)) continue;
    TRegionExpertChecksCacheRecord* record = cache.FindOrAdd(region);
    // Only a record not yet valid is measured. The place is stored beside the width, so a later
    // hit in the cache can still mark the spot.
    if (!record->Valid) {
      T2DCoordDef place{0.0, 0.0};
      record->Value = shapes.Measure(region, &place);
      record->X = place.x;
      record->Y = place.y;
      record->Valid = true;
    }
    // When just one of the limits is off it is 0 here, and no width of 0 or more falls below it,
    // so that group passes without a test of its own.
    const bool outer = IsOuterRegion(region);
    // A region that cannot be measured (FLT_MAX) is never narrow.
    if (record->Value >= (outer ? bound : inner)) continue;
    narrow.push_back({region, T2DPoint{record->X, record->Y}});
    if (!outer) innerNarrow = true;
  }
  if (narrow.empty()) return true;
  // Has to come before the loop, because it empties the very lists the loop fills.
  BeginNextReport();
  for (const TNarrow& n : narrow) {
    AddErrorPrimitive(n.Region);
    AddErrorPoint(n.Place);
  }
  AnsiString format;
  GetNarrowRegionMessage(format);
  // The width asked for is the limit the narrow regions failed: the outline's when only it did.
  const double limit = innerNarrow ? inner : bound;
  ReportError(FormatExpertText(format.c_str(), {FormatLengthInDisplayUnitsDefault(limit)}));
  return false;
}

// ---------------------------------------------------------------- distances between regions

bool CSheetExpert::CheckDistanceBetweenRegions() {
  const double boundary = FSheetMachine->GetMinBoundaryDistance();
  const double innerDistance = FSheetMachine->GetMinInnerRegionDistance();
  if (IsOff(boundary) && IsOff(innerDistance)) return true;
  std::vector<CDrawingPrim*> regions;
  for (CDrawingPrim* region : SheetRegions())
    if (IsThroughCut(region)) regions.push_back(region);
  if (regions.size() < 2) return true;

  const CMachineDrawingContainer::TQueryBatch batch(*FWorkingView);
  // The limit of a pair: between two inner regions the inner distance; between an outer region
  // and a region it directly encloses (whichever comes first) the boundary distance; an outer
  // region and what it does not enclose directly are not compared. 0: not measured.
  // The answer does not depend on which of the two the view lists first.
  auto limitOf = [&](CDrawingPrim* a, CDrawingPrim* b) {
    const bool outerA = IsOuterRegion(a), outerB = IsOuterRegion(b);
    // Two holes in a plate get the inner distance, a hole and its plate the boundary distance, and
    // two separate plates 0, which the loop below skips.
    if (!outerA && !outerB) return innerDistance;
    if (outerA && FWorkingView->GetOuterRegionOf(b) == a) return boundary;
    if (outerB && FWorkingView->GetOuterRegionOf(a) == b) return boundary;
    return 0.0;
  };
  AnsiString format;
  GetLineDistanceMessage(format);
  bool reported = false;
  // The pairs in the order of a scan of all pairs; only those whose boxes lie within the larger
  // limit can be too close.
  ForEachNearPair(regions, std::max(boundary, innerDistance), [&](std::size_t i, std::size_t j) {
    CDrawingPrim* a = regions[i];
    CDrawingPrim* b = regions[j];
    const double limit = limitOf(a, b);
    // The pairs were preselected with the larger limit, so the boxes are tested again with the
    // pair's own. With boundary 5 and inner distance 2, two holes whose boxes are 3 apart arrive
    // here and are dropped.
    if (IsOff(limit) || BoxesFartherThan(a, b, limit)) return true;
    TPointPair closest;
    const double distance = std::fabs(static_cast<double>(FAnalyzer.GetMinDistanceBetweenRegions(a, b, &closest)));
    // A distance equal to the limit passes, with 1e-9 allowed for rounding. Returning true moves
    // on to the next pair.
    if (!(limit - 1e-9 > distance)) return true;
    BeginNextReport();
    // The finding is placed midway between the two closest points: (10, 4) and (12, 4) give (11,
    // 4).
    ReportErrorAtPointWithTwoPrims(
        FormatExpertText(format.c_str(),
                         {FormatLengthDistinctFrom(distance, limit), FormatLengthInDisplayUnitsDefault(limit)}),
        a, b, (closest.First.x + closest.Second.x) / 2.0, (closest.First.y + closest.Second.y) / 2.0);
    reported = true;
    return false;  // the first pair too close is enough
  });
  return !reported && !HasError();
}

// ---------------------------------------------------------------- checks of the kinds

bool CSheetExpert::CheckSharpCorners() {
  for (CDrawingPrim* region : SheetRegions()) {
    if (!FAnalyzer.HasSharpCornerUnder90(region, IsOuterRegion(region))) continue;
    BeginNextReport();
    ReportErrorAtPoint(kSharpCorner, region, FAnalyzer.Location.x, FAnalyzer.Location.y);
    return false;
  }
  return true;
}

bool CSheetExpert::AdviseSeveralDesigns() {
  if (FDesignView != nullptr) {
    TListT<CDrawingPrim> pieces(false, true);
    // Two or more outer regions mean several pieces are already placed, and the advice is left
    // out. It is given for a single piece, for an empty drawing and when there is no design view.
    if (FDesignView->GetOuterRegions(&pieces, false) > 1) return true;
  }
  BeginNextReport();
  ReportError(kSeveralDesigns);
  return !HasError();
}
