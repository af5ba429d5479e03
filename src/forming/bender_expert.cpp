/*
 * Judges the bend lines of the working view against the material, the bender's settings, the bound
 * fabricator machine and the outlines of the part's main machine. PrepareRun collects the outer
 * outlines and the bend lines, the registered checks read these shared lists, and FinishRun drops
 * them. The pairing of bend lines with the outlines that hold both their ends is built on demand
 * and kept for the run; the checks of edges, spacing, holes and structure work from it.
 * CheckBendLineShapes builds it with reporting on and may offer to move a line's ends.
 */
#include "forming/bender_expert.h"

#include <algorithm>
#include <cfloat>
#include <mutex>
#include <cmath>
#include <numbers>
#include <typeinfo>

#include "drawing/group.h"
#include "drawing/kernel/placement.h"
#include "drawing/kernel/primitive_positions.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/straight.h"
#include "experts/expert_services.h"
#include "foundation/assertion.h"
#include "foundation/number_text.h"
#include "foundation/unit_text.h"
#include "foundation/units.h"
#include "forming/bend_geometry.h"
#include "forming/bender.h"
#include "geometry/polygon.h"
#include "geometry/segment_distance.h"
#include "machines/fabrication_machine.h"
#include "machines/fabricator_records.h"
#include "machines/machine_owner.h"
#include "machines/machine_types.h"
#include "regions/region_analyzer.h"

// While set, OfferEndRepair moves the ends of a faulty line without showing the error, asking the
// user or repainting the editor. It is atomic so that one thread may set it while a validation
// reads it on another.
std::atomic<bool> BendCorrectionWithoutAsking{false};

namespace {

// The %s places are filled in order from the list handed to FormatExpertText, so the number and
// order of places must stay in step with the check that uses the text.
constexpr const char* kBendLineTooLong = "Bend line is too long (%s).\nConsider limiting its length to %s.";
constexpr const char* kBendLinesIntersect = "Error: Bend lines intersect.\nPlease revise the design.";
constexpr const char* kLinesCoincide = "Error: One or more lines coincide.\nPlease remove the appropriate line(s).";
constexpr const char* kLinesOnTop =
    "Error: Selected line includes two lines on top of each other.\nPlease revise the design.";
constexpr const char* kTooThick =
    "Material too thick to bend (%s).\nConsider limiting material thickness to %s _UsingMaterialDlg_.";
constexpr const char* kRadiusNotSet = "Error: Bend radius not set.\nPlease specify _UsingSpecsDlg_.";
constexpr const char* kRadiusAbove =
    "Error: Bend radius too small to bend for material thickness specified.\nPlease choose radius value above %s "
    "_UsingSpecsDlg_.";
constexpr const char* kLimitThickness =
    "Error: Bend radius too small to bend for material thickness specified.\nPlease limit material thickness to %s "
    "_UsingMaterialDlg_.";
constexpr const char* kRadiusTooSmall = "Bend radius specified (%s) is too small.\nConsider increasing to %s _UsingSpecsDlg_.";
constexpr const char* kInLineWithEdge =
    "Selected bend(s) are in line with part edge. Please place bend(s) at least %s away from the edge.";
constexpr const char* kImpractical =
    "Your bending structure may be impractical.\nThe Tessaline review staff will inform you upon receipt of your order.";
constexpr const char* kExcessiveAngle = "Selected bend line may have excessive bend angle (%s).\nConsider limiting to %s.";
constexpr const char* kInsufficientAngle =
    "Selected bend line may have insufficient bend angle (%s).\nConsider bending at least %s.";
constexpr const char* kNearEdge =
    "Selected bend line may be too close to the part edge (%s).\nConsider increasing the distance to %s given %s "
    "material thickness.";
constexpr const char* kNearBend =
    "Selected bend lines may be too close to each other (%s).\nConsider increasing distance to %s given %s material "
    "thickness.";
constexpr const char* kNotchAdvice =
    " If the bends are perpendicular and meet at a notch you can resolve this simply by making the notch larger.";
constexpr const char* kNearHole =
    "Selected bend line may be too close to hole or cutout (%s).\nConsider increasing distance to %s given %s "
    "material thickness. \nIf this is not done the hole or cutout may not stay flat after bending. This problem is "
    "less likely for small holes.";

// The fabricator machine properties the checks read.
constexpr int kMaxLengthX = 8;      // inches
constexpr int kMaxLengthY = 9;      // inches
constexpr int kMaxThickness = 10;   // mm
constexpr int kMinRadius = 48;      // mm
// Read as a floating-point property and truncated; the value 1 lets CheckMatchboxBending pass
// without a folding result.
constexpr int kMatchboxCapable = 49;

constexpr double kMaterialCommandOption = 0;
constexpr std::uint8_t kSettingsCommand = 49;

// The straight of a bend-line item: the item itself or its first member.
bool SamePoint(const T2DPoint& a, const T2DPoint& b) {
  // Each coordinate is compared on its own, in mm: (10, 5) and (10.00005, 5) are the same point,
  // (10, 5) and (10.001, 5) are not.
  return std::fabs(a.x - b.x) <= 0.0001 && std::fabs(a.y - b.y) <= 0.0001;
}

// Within the box that the two points span.
bool IsPointBetween(const T2DPoint& p, const T2DPoint& a, const T2DPoint& b) {
  // A box test says nothing about lying on the line between a and b; it is enough here because the
  // caller has already found the points collinear. The slack of 1e-9 matters for horizontal and
  // vertical lines, whose box has no height or no width.
  return p.x >= std::min(a.x, b.x) - 1e-9 && p.x <= std::max(a.x, b.x) + 1e-9 && p.y >= std::min(a.y, b.y) - 1e-9 &&
         p.y <= std::max(a.y, b.y) + 1e-9;
}

// The two ends of a straight as drawn, honouring its reversed flag.
void EndsOf(CStraight* straight, T2DPoint& a, T2DPoint& b) {
  a = straight->GetStartPoint();
  b = straight->GetEndPoint();
  if (straight->Reversed) std::swap(a, b);
}

AnsiString Length(double mm) { return FormatLengthInDisplayUnitsDefault(mm); }

}  // namespace

CBenderExpert::CBenderExpert(CMachineTool& machine) : CExpert(machine), FBender(dynamic_cast<CBender*>(&machine)) {
  // The other methods use FBender without a null test, so this expert may only be created for a
  // CBender.
  ZASSERT_TEXT(FBender != nullptr, "_cios( CBender, Owner )");
  // Bend lines lie inside the part another machine cuts: no outline of the bender's own has to
  // enclose them.
  FMachineSwitches[0] = true;
}

CBenderExpert::~CBenderExpert() = default;

// ---------------------------------------------------------------- registration and runs

void CBenderExpert::RegisterDesignChecks() {
  CExpert::RegisterDesignChecks();
  // kM1 checks run also when the 3D view is to be decided, kM2 checks only for normal validation
  // and pricing, and kM3 checks only in an analysis, where their findings are warnings or a notice
  // instead of errors.
  constexpr TExpertModes kM1{memNormal, memPrice, mem3DCanBeShown};
  constexpr TExpertModes kM2{memNormal, memPrice};
  constexpr TExpertModes kM3{memAnalyze};
  using TMethod = bool (CBenderExpert::*)();
  struct TRow {
    TMethod Method;
    TExpertModes Modes;
    std::uint8_t Class;
  };
  // CheckBendLineShapes stands first because it reports lines that are not single straights; the
  // length and coincidence checks after it assert that every line yields a straight.
  static constexpr TRow kRows[] = {
      {&CBenderExpert::CheckBendLineShapes, kM1, ecError},
      {&CBenderExpert::CheckBendLineLength, kM2, ecError},
      {&CBenderExpert::CheckBendLinesIntersect, kM1, ecError},
      {&CBenderExpert::CheckCoincidingBendLines, kM1, ecError},
      {&CBenderExpert::CheckMaterialThickness, kM2, ecError},
      {&CBenderExpert::CheckRadiusSet, kM2, ecError},
      {&CBenderExpert::CheckRadiusForThickness, kM1, ecError},
      {&CBenderExpert::CheckMinRadius, kM2, ecError},
      {&CBenderExpert::CheckBendsInLineWithEdge, kM1, ecError},
      {&CBenderExpert::CheckMatchboxBending, kM2, ecError},
      {&CBenderExpert::CheckModelBendsNotice, kM3, ecNotice},
      {&CBenderExpert::CheckBendStructure, kM3, ecWarning},
      {&CBenderExpert::CheckBendAngles, kM3, ecWarning},
      {&CBenderExpert::CheckDistanceToEdge, kM3, ecWarning},
      {&CBenderExpert::CheckDistanceBetweenBends, kM3, ecWarning},
      {&CBenderExpert::CheckDistanceToHoles, kM3, ecWarning},
      // The analysis's checks skip the lines whose ends the part geometry must judge: while it
      // is missing the analysis names them.
      {&CBenderExpert::CheckBendEndsJudged, kM3, ecWarning},
  };
  for (const TRow& row : kRows) {
    CZOVExpertCheck* check = AddCheck(elDesign, row.Modes, CheckMethod(this, row.Method), row.Class, 0, false);
    // Ties the cache to its check, so that the result CheckMatchboxBending stores there is managed
    // together with that check.
    if (row.Method == &CBenderExpert::CheckMatchboxBending) check->FCache = &FMatchboxCache;
  }
}

void CBenderExpert::PrepareRun() {
  CExpert::PrepareRun();
  // Emptied before the view is tested, so that a run without a working view sees empty lists and
  // not those of the run before.
  FBendLines.clear();
  FOuterRegions.clear();
  FBendLineDefs.reset();
  if (FWorkingView == nullptr) return;
  TListT<CDrawingPrim> outer(false, true);
  FWorkingView->GetOuterRegions(&outer, false);
  for (int i = 0; i < outer.GetCount(); ++i) FOuterRegions.push_back(outer.GetItem(i));
  FBender->GetBendLines(FBendLines, FWorkingView);
}

void CBenderExpert::FinishRun() {
  // These lists hold plain pointers to items of the working view, so they are dropped before the
  // base class ends the run.
  FBendLines.clear();
  FOuterRegions.clear();
  FBendLineDefs.reset();
  CExpert::FinishRun();
}

bool CBenderExpert::AcceptsItem(CDrawingPrim*) { return false; }

// ---------------------------------------------------------------- helpers

std::uint8_t CBenderExpert::MainMachineType() {
  // Takes the first machine, in the owner's order, that is a CFabricationMachine and not marked as
  // a non-main one. Its type selects the regions that count as the part's outlines in the queries
  // below. With mtUndefined the callers take the region count as 0 and do not ask the view.
  IMachineOwner& owner = FBender->GetOwner();
  for (int i = 0; i < owner.GetPartMachinesCount(); ++i) {
    CMachineTool* machine = owner.GetPartMachine(i);
    if (machine == nullptr || machine->FNotMainMachine) continue;
    if (dynamic_cast<CFabricationMachine*>(machine) != nullptr) return static_cast<std::uint8_t>(machine->GetMTT());
  }
  return mtUndefined;
}

double CBenderExpert::GetMaterialThickness() {
  // The thickness comes from the bender, but a main machine must exist: the checks that call this
  // rely on a part that some machine cuts.
  ZASSERT_TEXT(MainMachineType() != mtUndefined, "MT != NULL");
  return FBender->GetMaterialThickness();
}

double CBenderExpert::GetMinDistanceToEdge() {
  // The distance grows in proportion to the thickness: a coefficient of 3 would ask for 6 mm on 2
  // mm stock. CheckDistanceToHoles uses the same limit for holes.
  return FBender->GetRealConstant("MinDistanceToEdgeCoef") * GetMaterialThickness();
}

bool CBenderExpert::BoundProperty(int index, double& value) {
  IMachineProperties* properties = FMachineTool->AnyMachineProperties();
  // Without a bound fabricator machine (an editor tool's run) there is nothing to compare with.
  if (properties == nullptr) return false;
  // The value is written only on this path; after a false answer the caller's variable keeps what
  // it held, so callers must test the answer before using it.
  value = properties->GetFloatProperty(index, true);
  return true;
}

bool CBenderExpert::IsStandardRadius(double radius) const {
  std::vector<double> radii;
  CBender::GetStandardBendRadii(radii);
  // The tolerance absorbs rounding from unit conversion and storage, so a radius of 1.50005 still
  // matches a listed 1.5.
  return std::any_of(radii.begin(), radii.end(), [radius](double r) { return std::fabs(r - radius) <= 0.0001; });
}

void CBenderExpert::ReportNotChecked(const char* subject, CDrawingPrim* line) {
  // The class of the running check decides how its reports are graded, so it is lowered for this
  // one report and put back below. Without the restore, later real errors of the same check would
  // be reported as mere warnings.
  const std::uint8_t before = FRunningCheckClass;
  // A warning of a check that could not run does not stop the validation; outside an analysis
  // only a plan warning lets the level go on.
  FRunningCheckClass = FMode == memAnalyze ? ecWarning : ecPlanWarning;
  const AnsiString text = FormatExpertText(kNotCheckedInThisBuild, {subject});
  if (line != nullptr)
    ReportError(text, line);
  else
    ReportError(text);
  FRunningCheckClass = before;
}

// ---------------------------------------------------------------- bend-line definitions

TBendLineDefsList& CBenderExpert::GetBendLineDefs() {
  // Builds silently on first use; a list left by CheckBendLineShapes is used as it stands. The
  // reference stays good only until the next build, PrepareRun or FinishRun, since each of them
  // replaces or frees the list.
  if (FBendLineDefs == nullptr) BuildBendLineDefs(false);
  return *FBendLineDefs;
}

// Pairs each bend line with the regions that hold both its ends, up to the first region that
// accepts it. An entry is added before its region is judged, so a line may have several entries,
// or have one without being accepted. A line that is grouped or not straight ends the build, and
// the list then covers only the lines before it. With report set, the build also stops at the
// first line offered for repair.
void CBenderExpert::BuildBendLineDefs(bool report) {
  FBendLineDefs = std::make_unique<TBendLineDefsList>();
  FUnjudgedLines.clear();
  if (FWorkingView == nullptr) return;
  const CMachineDrawingContainer::TQueryBatch batch(*FWorkingView);
  const std::uint8_t mainType = MainMachineType();
  IBendGeometry* geometry = GetBendGeometry();
  for (CDrawingPrim* line : FBendLines) {
    if (line->GetItemsCount() > 1) {
      if (report) ReportError(kBendLinesGrouped, line);
      return;
    }
    // A group with exactly one member is looked through to that member; groups with more have been
    // turned away above.
    CDrawingPrim* first = line->GetItemsCount() == 1 && dynamic_cast<CGroup*>(line) != nullptr ? line->GetItem(0) : line;
    // The exact type is compared, so a class derived from CStraight is refused too, and the
    // static_cast below relies on this test.
    if (first == nullptr || typeid(*first) != typeid(CStraight)) {
      if (report) ReportError(kBendLineNotStraight, line);
      return;
    }
    auto* straight = static_cast<CStraight*>(first);
    const T2DPoint a = straight->GetStartPoint(), b = straight->GetEndPoint();
    bool accepted = false;
    bool undecided = false;
    const int count = mainType != mtUndefined ? FWorkingView->GetRegionCount(mainType) : 0;
    for (int i = 0; i < count && !accepted; ++i) {
      CDrawingPrim* region = FWorkingView->GetRegion(mainType, i);
      if (region == nullptr || !region->IsPointOn(a.x, a.y) || !region->IsPointOn(b.x, b.y)) continue;
      // Inner means that the region is missing from the outer outlines collected by PrepareRun.
      const bool inner = std::find(FOuterRegions.begin(), FOuterRegions.end(), region) == FOuterRegions.end();
      FBendLineDefs->push_back({inner, straight, region});
      // A region that lies in no other is judged by the view itself: the line is accepted if it
      // does not cross the outline between its ends. An inner region needs the part geometry to
      // tell whether the line runs across it from edge to edge; without it the question stays
      // open.
      if (FWorkingView->GetOuterRegionOf(region) == nullptr) {
        double y = 0.0, x = 0.0;
        accepted = !FWorkingView->FindRegionsIntersection(line, region, y, x);
      } else if (geometry != nullptr) {
        accepted = geometry->LineCrossesRegionEdgeToEdge(straight, region);
      } else {
        undecided = true;
      }
    }
    // Recorded whether or not reporting is on, because CheckBendEndsJudged later names these lines
    // in an analysis, after a silent build.
    if (!accepted && (geometry == nullptr || undecided)) FUnjudgedLines.push_back(line);
    if (!report) continue;
    if (!accepted) {
      // Whether the line crosses an inner outline from edge to edge, and the repair, are the
      // part geometry's to answer.
      if (geometry == nullptr || undecided) {
        ReportNotChecked(kBendEndsSubject, line);
        if (geometry == nullptr) return;
        continue;
      }
      OfferEndRepair(straight);
      // One line per validation is offered for repair: once its ends have moved, the remaining
      // lines and definitions have to be worked out anew.
      return;
    }
    bool inside = false;
    for (CDrawingPrim* outer : FOuterRegions)
      if (IsLineInsideRegion(outer, straight)) {
        inside = true;
        break;
      }
    // Ends on an outline are not enough; the line must also lie within one of the outer outlines.
    // The loop goes on after this error, so several lines can be reported in one run.
    if (!inside) ReportError(kBendLineOutside, line);
  }
}

namespace {

// The ends of every bend straight of a view, in list order: what a repair of bend line ends
// may change.
std::vector<double> BendEnds(CDrawingContainer* view) {
  std::vector<double> ends;
  if (view == nullptr) return ends;
  for (int i = 0; i < view->GetGraphObjCount(); ++i) {
    auto* straight = dynamic_cast<CStraight*>(view->GetGraphObj(i));
    if (straight == nullptr || straight->GetLineMachineTool() != mtBending) continue;
    const T2DPoint a = straight->GetStartPoint(), b = straight->GetEndPoint();
    // Four numbers per straight in a flat list, so two snapshots compare with a single ==. The
    // comparison is exact, so even a very small move counts as a change.
    ends.insert(ends.end(), {a.x, a.y, b.x, b.y});
  }
  return ends;
}

}  // namespace

AnsiString CBenderExpert::EndsNotAtEdgesText(CStraight* straight) {
  // How far each end lies from the nearest outline of the part's machine: the measure the user
  // corrects. Ends on outlines are refused because the line crosses an outline between them.
  const std::uint8_t mainType = MainMachineType();
  const T2DPoint ends[2] = {straight->GetStartPoint(), straight->GetEndPoint()};
  // DBL_MAX marks an end that no outline was measured against; it survives when there is no main
  // machine, no region or only outlines without points.
  double nearest[2] = {DBL_MAX, DBL_MAX};
  const int count = mainType != mtUndefined && FWorkingView != nullptr ? FWorkingView->GetRegionCount(mainType) : 0;
  for (int i = 0; i < count; ++i) {
    CDrawingPrim* region = FWorkingView->GetRegion(mainType, i);
    if (region == nullptr) continue;
    // The polygon belongs to the region, so the lock is held for as long as its points are read.
    const std::lock_guard<std::recursive_mutex> guard(ItemOutlineLock());
    const CPolygon* outline = region->GetPolygon();
    const int n = outline->PointCount;
    for (int k = 0; k < n; ++k) {
      const T2DCoordDef& from = outline->Points[static_cast<std::size_t>(k)];
      // The modulo closes the outline: with 4 points, k = 3 measures the segment from point 3 back
      // to point 0.
      const T2DCoordDef& to = outline->Points[static_cast<std::size_t>((k + 1) % n)];
      for (int e = 0; e < 2; ++e)
        nearest[e] = std::min(nearest[e], PointSegmentDistance(ends[e], {from.x, from.y}, {to.x, to.y}));
    }
  }
  if (nearest[0] == DBL_MAX || nearest[1] == DBL_MAX) return kBendEndsNotAtEdges;
  // Both ends must be within kEndOnEdge to blame a crossing. If one end is on the outline and the
  // other 2 mm away, the text below gives both distances.
  if (nearest[0] < kEndOnEdge && nearest[1] < kEndOnEdge) return kBendEndsCrossEdge;
  return FormatExpertText(kBendEndsAway, {Length(nearest[0]), Length(nearest[1])});
}

void CBenderExpert::OfferEndRepair(CStraight* straight) {
  ReportError(EndsNotAtEdgesText(straight), straight);
  const bool withoutAsking = BendCorrectionWithoutAsking.load();
  // The error is shown before the question so that the user sees which line the question is about.
  if (!withoutAsking) ShowError();
  if (!withoutAsking && AskUser(kBendEndsQuestion) != kAnswerYes) {
    // The error reported above stays in place after a refusal; only the repair is given up.
    SetCorrectionDeclined();
    return;
  }
  // The user's own line moves, not the working copy's, as one undo step of the design.
  auto* own = dynamic_cast<CStraight*>(DesignItemOf(straight));
  // If the working item has no counterpart of the right type in the design, the item itself is
  // repaired.
  if (own == nullptr) own = straight;
  bool corrected = false;
  // The closure captures locals by reference and sets corrected, so it must have finished before
  // the result is read below. The ends are recorded inside it, just before the repair, so that the
  // comparison covers this change alone.
  CorrectOnMainThread([&] {
    IBendGeometry* geometry = GetBendGeometry();
    auto* view = dynamic_cast<CDrawingContainer*>(own->GetParent());
    const std::vector<double> before = BendEnds(view);
    corrected = geometry != nullptr && geometry->AdjustBendLineToRegionEdges(own);
    // A repair that moved nothing has not corrected anything.
    if (corrected && BendEnds(view) == before) corrected = false;
  });
  // A repair that failed or changed nothing leaves the error standing: marking it corrected
  // would only validate the same design, and ask the same question, again and again.
  if (!corrected) return;
  if (!withoutAsking) RepaintEditor();
  SetErrorCorrected();
}

// ---------------------------------------------------------------- the checks

bool CBenderExpert::CheckBendLineShapes() {
  // Replaces any definitions built earlier in the run, so that each line is judged and reported
  // afresh.
  BuildBendLineDefs(true);
  return !HasError();
}

bool CBenderExpert::CheckBendLineLength() {
  double x = 0.0, y = 0.0;
  if (!BoundProperty(kMaxLengthX, x) || !BoundProperty(kMaxLengthY, y)) return true;
  // The shorter side of the machine's bed decides, converted from inches: sides of 48 and 24
  // inches give a limit of 609.6 mm.
  const double limit = InchToMm(std::min(x, y));
  for (CDrawingPrim* line : FBendLines) {
    CStraight* straight = BendStraightOf(line);
    ZASSERT_TEXT(straight != nullptr, "PRIMITIVE_IS_STRAIGHT( _Primitive )");
    const double length = straight->GetLength();
    if (length > limit + 1e-9) {
      ReportError(FormatExpertText(kBendLineTooLong, {Length(length), Length(limit)}), line);
      // The first line that is too long ends the search, so the message names one length only.
      break;
    }
  }
  return !HasError();
}

bool CBenderExpert::CheckBendLinesIntersect() {
  if (FWorkingView == nullptr) return true;
  for (std::size_t i = 0; i < FBendLines.size(); ++i)
    for (std::size_t j = i + 1; j < FBendLines.size(); ++j) {
      double y = 0.0, x = 0.0;
      // The query hands back y before x, while the report below takes x first; keep both orders
      // when changing either call. Each pair is tested once, and the first crossing ends the
      // check.
      if (!FWorkingView->FindRegionsIntersection(FBendLines[i], FBendLines[j], y, x)) continue;
      ReportErrorAtPointWithTwoPrims(kBendLinesIntersect, FBendLines[i], FBendLines[j], x, y);
      return false;
    }
  return true;
}

bool CBenderExpert::CheckCoincidingBendLines() {
  for (std::size_t i = 0; i < FBendLines.size(); ++i) {
    CStraight* a = BendStraightOf(FBendLines[i]);
    ZASSERT_TEXT(a != nullptr, "PRIMITIVE_IS_STRAIGHT( _Primitive )");
    for (std::size_t j = i + 1; j < FBendLines.size(); ++j) {
      CStraight* b = BendStraightOf(FBendLines[j]);
      ZASSERT_TEXT(b != nullptr, "PRIMITIVE_IS_STRAIGHT( _Primitive )");
      // An exact duplicate ends the inner loop, so a line is reported once however many copies
      // follow it. Of three equal lines the first two are reported, and removing those leaves one.
      // Lines that overlap only in part are reported as a pair, and the search goes on.
      if (StraightsEqual(a, b)) {
        ReportError(kLinesCoincide, FBendLines[i]);
        break;
      }
      T2DPoint point;
      if (PrimitivesOverlap(a, b, point)) ReportErrorWithTwoPrims(kLinesOnTop, FBendLines[i], FBendLines[j]);
    }
  }
  return !HasError();
}

bool CBenderExpert::CheckMaterialThickness() {
  double limit = 0.0;
  if (!BoundProperty(kMaxThickness, limit)) return true;
  const double t = GetMaterialThickness();
  if (t > limit + 1e-9) {
    SetManualCorrection(kMaterialCommand, true, FormatNumber(kMaterialCommandOption, 0, -1));
    ReportError(FormatExpertText(kTooThick, {Length(t), Length(limit)}));
  }
  return !HasError();
}

bool CBenderExpert::CheckRadiusSet() {
  // Any radius missing from the standard list counts as not set, not only zero.
  if (IsStandardRadius(FBender->FBendRadius)) return true;
  SetManualCorrection(kSettingsCommand, true, "1");
  ReportError(kRadiusNotSet);
  return false;
}

bool CBenderExpert::CheckRadiusForThickness() {
  // A quarter of the thickness, but never below 0.5 mm: 4 mm stock needs a radius of 1 mm, while 1
  // mm stock needs 0.5 mm and not 0.25 mm.
  const double least = std::max(0.25 * GetMaterialThickness(), 0.5);
  if (!(least - 1e-9 > FBender->FBendRadius)) return true;
  std::vector<double> radii;
  CBender::GetStandardBendRadii(radii);
  // Relies on the standard radii being a non-empty list in rising order.
  const double largest = radii.back();
  // As long as a larger standard radius exists, the user is told to raise the radius. Otherwise no
  // listed radius can help and the thickness is limited instead, by turning the quarter rule
  // round: a largest radius of 3 mm allows 12 mm.
  if (largest - least > 0.0001)
    ReportError(FormatExpertText(kRadiusAbove, {Length(least)}));
  else
    ReportError(FormatExpertText(kLimitThickness, {Length(4 * largest)}));
  return false;
}

bool CBenderExpert::CheckMinRadius() {
  double least = 0.0;
  if (!BoundProperty(kMinRadius, least)) return true;
  // The slack of 1e-9 lets a radius equal to the fabricator's minimum pass.
  if (least - 1e-9 > FBender->FBendRadius)
    ReportError(FormatExpertText(kRadiusTooSmall, {Length(FBender->FBendRadius), Length(least)}));
  return !HasError();
}

bool CBenderExpert::CheckBendsInLineWithEdge() {
  std::vector<CStraight*> continuing, overlapping;
  // Looks for straight outline edges that lie on the same infinite line as the bend and share an
  // end point with it. Collinear edges that do not touch the bend are left alone.
  for (const TBendLineDef& def : GetBendLineDefs()) {
    T2DPoint b0, b1;
    EndsOf(def.BendLine, b0, b1);
    for (int m = 0; m < def.Region->GetItemsCount(); ++m) {
      auto* edge = dynamic_cast<CStraight*>(def.Region->GetItem(m));
      if (edge == nullptr || !StraightsCollinear(def.BendLine, edge)) continue;
      T2DPoint e0, e1;
      EndsOf(edge, e0, e1);
      // S the shared bend-line end, B the other bend end, E the other edge end.
      struct TPair {
        const T2DPoint& S;
        const T2DPoint& B;
        const T2DPoint& E;
        const T2DPoint& Edge;
      };
      // Each bend end is tried against each edge end; Edge is the end compared with S, and E is
      // then the far end of the edge.
      const TPair order[] = {{b0, b1, e1, e0}, {b0, b1, e0, e1}, {b1, b0, e1, e0}, {b1, b0, e0, e1}};
      for (const TPair& p : order) {
        if (!SamePoint(p.S, p.Edge)) continue;
        // If the shared point lies between the two far ends, the edge carries on where the bend
        // stops; otherwise both run the same way from it and overlap. For a bend from 0 to 10, an
        // edge from 10 to 15 continues it and an edge from 4 to 10 overlaps it.
        if (IsPointBetween(p.S, p.B, p.E))
          continuing.push_back(def.BendLine);
        else
          overlapping.push_back(def.BendLine);
        break;
      }
    }
  }
  double required = 0.0;
  // A continuing edge takes precedence: its first bend alone is marked, and overlapping bends are
  // marked only when there is no continuing one.
  if (!continuing.empty()) {
    AddErrorPrimitive(continuing.front());
    CBenderParams* params = BenderParamsOf(continuing.front());
    const double angle = params != nullptr ? params->BendAngle : 0.0;
    // The angle is in radians and the radius in mm: a bend up by a right angle with a radius of
    // 1.5 mm gives (pi - pi/2) * 1.5 * 0.5, about 1.18 mm.
    required = (std::numbers::pi - angle) * FBender->FBendRadius * 0.5;
  } else if (!overlapping.empty()) {
    for (CStraight* line : overlapping) AddErrorPrimitive(line);
    required = GetMinDistanceToEdge();
  }
  if (required > 0) ReportError(FormatExpertText(kInLineWithEdge, {Length(required)}));
  return !HasError();
}

bool CBenderExpert::CheckMatchboxBending() {
  // Without the part geometry nothing tells whether the tool blocks the workpiece, at any
  // fabricator: one warning, asked of no fabricator machine.
  if (GetBendGeometry() == nullptr) {
    ReportNotChecked(kMatchboxSubject, nullptr);
    return !HasError();
  }
  bool blocked = false;
  bool known = false;
  // Folded once per validation over the fabricators, whether or not they bend matchbox-like
  // parts, so that the bender's answer is current for the price.
  if (IsCachingEnabled()) {
    if (!FMatchboxCache.Valid) {
      FMatchboxCache.Blocked = FBender->CheckToolCollision(FWorkingCopy);
      FMatchboxCache.Valid = true;
    }
    blocked = FMatchboxCache.Blocked;
    known = true;
  }
  double capable = 0.0;
  // Stands after the cached folding, so that a capable fabricator still leaves the bender's answer
  // up to date. Without a bound machine the check goes on and judges the folding result.
  if (BoundProperty(kMatchboxCapable, capable) && static_cast<std::int32_t>(capable) == 1) return true;
  if (!known) blocked = FBender->CheckToolCollision(FWorkingCopy);
  if (blocked) ReportError(kMatchboxBending);
  return !HasError();
}

bool CBenderExpert::CheckBendEndsJudged() {
  // Called for its side effect: if no definitions exist yet, the build fills FUnjudgedLines.
  GetBendLineDefs();
  for (CDrawingPrim* line : FUnjudgedLines) ReportNotChecked(kBendEndsSubject, line);
  return !HasError();
}

bool CBenderExpert::CheckModelBendsNotice() {
  // Given in each analysis without looking at the bends.
  ReportError(kModelBendsNotice);
  return !HasError();
}

bool CBenderExpert::CheckBendStructure() {
  TBendLineDefsList& defs = GetBendLineDefs();
  for (CDrawingPrim* outer : FOuterRegions) {
    std::vector<double> lengths;
    for (const TBendLineDef& def : defs) {
      if (def.Region != outer) continue;
      const double length = def.BendLine->GetLength();
      const bool known = std::any_of(lengths.begin(), lengths.end(),
                                     [length](double l) { return std::fabs(l - length) <= 0.0001; });
      if (known) continue;
      // Three different bend lengths on one outline are accepted, and the fourth raises a single
      // warning for that outline. Lengths of 100, 50, 100, 70 and 30 warn at 30, because the
      // second 100 is not counted again.
      if (lengths.size() == 3) {
        ReportError(kImpractical, outer);
        break;
      }
      lengths.push_back(length);
    }
  }
  return !HasError();
}

bool CBenderExpert::CheckBendAngles() {
  std::vector<std::pair<CDrawingPrim*, double>> excessive, insufficient;
  for (CDrawingPrim* line : FBendLines) {
    CBenderParams* params = BenderParamsOf(line);
    if (params == nullptr) continue;
    // The sign only tells up from down, so it is dropped: -pi/2 and pi/2 are both compared as 90
    // degrees.
    const double degrees = std::fabs(params->BendAngle) * 180.0 / std::numbers::pi;
    if (degrees - 0.0001 > FBender->FMaxBendAngle)
      excessive.emplace_back(line, degrees);
    else if (degrees + 0.0001 < FBender->FMinBendAngle)
      insufficient.emplace_back(line, degrees);
  }
  // Reported after the scan, so all excessive angles come before the insufficient ones, whatever
  // the order of the lines.
  for (const auto& [line, degrees] : excessive)
    ReportError(FormatExpertText(kExcessiveAngle,
                                 {FormatAngleFromDegrees(degrees), FormatAngleFromDegrees(FBender->FMaxBendAngle)}),
                line);
  for (const auto& [line, degrees] : insufficient)
    ReportError(FormatExpertText(kInsufficientAngle,
                                 {FormatAngleFromDegrees(degrees), FormatAngleFromDegrees(FBender->FMinBendAngle)}),
                line);
  return !HasError();
}

bool CBenderExpert::CheckDistanceToEdge() {
  const double least = GetMinDistanceToEdge();
  struct TNear {
    CStraight* Line;
    double Reach;
    T2DPoint Vertex;
  };
  std::vector<TNear> found;
  for (const TBendLineDef& def : GetBendLineDefs()) {
    const T2DPoint a = def.BendLine->GetStartPoint(), b = def.BendLine->GetEndPoint();
    float reach = 0.0f;
    float foot[2] = {0, 0}, point[2] = {0, 0};
    // No measure means no finding, so the line is skipped. The results are single-precision
    // floats, and the outline point, not the foot on the bend line, is the one marked for the
    // user.
    if (!FarthestPolygonPointFromLine(def.Region, a.x, a.y, b.x, b.y, reach, true, foot, point)) continue;
    if (least - 1e-9 > reach) found.push_back({def.BendLine, reach, T2DPoint{point[0], point[1]}});
  }
  const double t = GetMaterialThickness();
  for (const TNear& near : found) {
    AddErrorPrimitive(near.Line);
    AddErrorPoint(near.Vertex);
    ReportError(FormatExpertText(kNearEdge, {Length(near.Reach), Length(least), Length(t)}));
  }
  return !HasError();
}

TErrorBendLineDistList CBenderExpert::FindCloseBendLines(TBendLineDefsList& defs, double thickness,
                                                         double perpendicularCoef, double parallelCoef,
                                                         bool stopAtFirst) {
  TErrorBendLineDistList close;
  for (std::size_t i = 0; i < defs.size(); ++i)
    for (std::size_t j = i + 1; j < defs.size(); ++j) {
      // Only bends on the same region are compared. This also keeps a line with several entries
      // from being measured against itself, as its entries name different regions.
      if (defs[i].Region != defs[j].Region) continue;
      CStraight* s = defs[i].BendLine;
      CStraight* u = defs[j].BendLine;
      const T2DPoint s0 = s->GetStartPoint(), s1 = s->GetEndPoint();
      const T2DPoint u0 = u->GetStartPoint(), u1 = u->GetEndPoint();
      // Folds the difference of the two directions into 0 to pi/2, since a line has no preferred
      // direction. Directions of 350 and 10 degrees differ by 340, which becomes 160 and then 20.
      double angle = std::atan2(s1.y - s0.y, s1.x - s0.x) - std::atan2(u1.y - u0.y, u1.x - u0.x);
      angle = std::fmod(angle, 2 * std::numbers::pi);
      if (angle < 0) angle += 2 * std::numbers::pi;
      if (angle > std::numbers::pi) angle -= std::numbers::pi;
      if (angle > std::numbers::pi / 2) angle = std::numbers::pi - angle;
      // Interpolates linearly by angle between the two coefficients: parallel lines use
      // parallelCoef, perpendicular ones perpendicularCoef. With 2 mm stock and coefficients of 1
      // (perpendicular) and 3 (parallel), lines at 45 degrees need 2 * (1 + 1) = 4 mm.
      const double required =
          thickness * (perpendicularCoef +
                       (std::numbers::pi / 2 - angle) * (parallelCoef - perpendicularCoef) * 2 / std::numbers::pi);
      T2DPoint p, q;
      const double distance = SegmentsDistance(s0, s1, u0, u1, p, q);
      if (!(required - 0.0001 > distance)) continue;
      close.push_back({s, u, p, q, distance, required, angle});
      if (stopAtFirst) return close;
    }
  return close;
}

bool CBenderExpert::CheckDistanceBetweenBends() {
  const double t = GetMaterialThickness();
  const double p = FBender->GetRealConstant("MinDistanceBetweenPerpendicularBendLinesPerThickness");
  const double q = FBender->GetRealConstant("MinDistanceBtwLinesCoef");
  // The perpendicular coefficient goes before the parallel one; both are plain doubles, so the
  // compiler would not notice a swap.
  const TErrorBendLineDistList close = FindCloseBendLines(GetBendLineDefs(), t, p, q, false);
  for (const TErrorBendLineDistDef& pair : close) {
    AnsiString text = FormatExpertText(kNearBend, {Length(pair.Distance), Length(pair.RequiredDistance), Length(t)});
    const double degrees = pair.Angle * 180.0 / std::numbers::pi;
    // The angle is already folded to at most 90 degrees, so the notch advice is added from 85
    // degrees up.
    if (degrees >= 85.0 && degrees <= 95.0) text += kNotchAdvice;
    ReportErrorWithTwoPrims(text, pair.Line1, pair.Line2);
  }
  return !HasError();
}

bool CBenderExpert::CheckDistanceToHoles() {
  if (FWorkingView == nullptr) return true;
  const double least = GetMinDistanceToEdge();
  const std::uint8_t mainType = MainMachineType();
  struct TNear {
    CStraight* Line;
    double Distance;
    T2DPoint Point;
  };
  std::vector<TNear> found;
  C2DAnalyzer analyzer;
  for (const TBendLineDef& def : GetBendLineDefs()) {
    const T2DPoint a = def.BendLine->GetStartPoint(), b = def.BendLine->GetEndPoint();
    const int count = mainType != mtUndefined ? FWorkingView->GetRegionCount(mainType) : 0;
    for (int i = 0; i < count; ++i) {
      CDrawingPrim* hole = FWorkingView->GetRegion(mainType, i);
      // Only holes directly inside the outline that carries the bend are measured; the outline
      // itself and holes of other outlines are passed over.
      if (hole == nullptr || hole == def.Region || FWorkingView->GetOuterRegionOf(hole) != def.Region) continue;
      double y = 0.0, x = 0.0;
      // A hole that the bend line crosses is not a matter of distance, so it gets no warning here.
      if (FWorkingView->FindRegionsIntersection(def.BendLine, hole, y, x)) continue;
      TPointPair nearest;
      const double distance = analyzer.GetMinDistanceLineToRegion(hole, a.x, a.y, b.x, b.y, &nearest);
      if (least - 1e-9 > distance) found.push_back({def.BendLine, distance, T2DPoint{nearest.Second.x, nearest.Second.y}});
    }
  }
  const double t = GetMaterialThickness();
  // Findings are reported only after the scan; each gets its own line and point marked just before
  // its report.
  for (const TNear& near : found) {
    AddErrorPrimitive(near.Line);
    AddErrorPoint(near.Point);
    ReportError(FormatExpertText(kNearHole, {Length(near.Distance), Length(least), Length(t)}));
  }
  return !HasError();
}
