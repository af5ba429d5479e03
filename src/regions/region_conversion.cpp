// Region items of a machine drawing into the region geometry: exact, as polygons of chords, or
// exact with the arcs bulging out of the region cut into chords.
#include <cmath>
#include <memory>
#include <typeinfo>
#include <vector>

#include "drawing/circular.h"
#include "drawing/drawing_prim.h"
#include "drawing/kernel/item_cast.h"
#include "drawing/kernel/spline_arcs.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/spline.h"
#include "drawing/straight.h"
#include "foundation/angles.h"
#include "regions/region_analyzer.h"

namespace {

constexpr double kPerimeterShare = 0.0033333333333333335;  // 1/300
constexpr double kMinimumTolerance = 0.0011;
constexpr int kExactSplineChords = 10;
constexpr double kSplineTurn = 0.5235987755982988;  // 30 degrees

// How many chords of the tolerance's length cover the length; none for a length that is not a
// positive number.
int ChordCount(double length, double tolerance) {
  const double n = std::ceil(length / tolerance);
  return n > 0 && n < 2147483647.0 ? static_cast<int>(n) : 0;
}

// The length of a line of the drawing, read without touching it: a spline's cached length is
// the item's own state, which a query on a worker thread must not write.
double LineLength(CLine* line) {
  if (auto* spline = RememberedCast<CSpline>(line)) return spline->ComputeLength();
  return std::fabs(line->GetLineLength());
}

void InsertStraight(CERegion* region, const CEPoint& from, const CEPoint& to, int index, bool chord) {
  auto straight = std::make_unique<CEStraight>(from, to);
  straight->SourceIndex = index;
  straight->IsChord = chord;
  region->InsertAfterCurrent(std::move(straight));
}

// The arcs and straights that approximate the item's splines, made from copies of the splines
// outside any view: the pieces are those the view would make, but the view, its idents, its
// undo history and its remembered line settings stay untouched.
std::vector<std::unique_ptr<CGraphic>> ApproximateSplinesOutsideView(CDrawingPrim* item) {
  std::vector<std::unique_ptr<CGraphic>> pieces;
  const int count = item->GetItemsCount();
  for (int i = 0; i < count; ++i) {
    CDrawingPrim* member = item->GetItem(i);
    if (member == nullptr || typeid(*member) != typeid(CSpline)) continue;
    CSpline copy(nullptr, -1);
    copy.Assign(static_cast<CSpline*>(member));
    TListT<CGraphic>* made = nullptr;
    ApproxSplineWithArcs(&copy, false, made, kSplineTurn, kSplineTurn);
    const std::unique_ptr<TListT<CGraphic>> own(made);
    for (CGraphic* piece : *made) pieces.emplace_back(piece);
  }
  return pieces;
}

// Mode 1: every arc whose centre lies outside the closed region becomes two chords through its
// mid point.
void CutOutsideArcs(CERegion* region) {
  for (CEPrimitive* p = region->First; p;) {
    CEPrimitive* next = p->Next;
    if (p->GetKind() == 'A') {
      auto* arc = static_cast<CEArc*>(p);
      if (!region->ContainsPoint(arc->Centre)) {
        const CEPoint start = arc->GetStartPoint(), end = arc->GetEndPoint();
        const CEPoint middle = arc->PointAtAngleFromStart(arc->Sweep * 0.5);
        region->Current = arc;
        InsertStraight(region, start, middle, arc->SourceIndex, false);
        InsertStraight(region, middle, end, arc->SourceIndex, false);
        region->Remove(arc);
      }
    }
    p = next;
  }
}

}  // namespace

C2DAnalyzer::~C2DAnalyzer() = default;

double C2DAnalyzer::ConversionTolerance(CDrawingPrim* group) {
  // The perimeter: the members' lengths (an arc stored with a negative radius counts its
  // length all the same).
  double perimeter = 0.0;
  for (int i = 0, n = group->GetItemsCount(); i < n; ++i)
    if (auto* line = ItemCast<CLine>(group->GetItem(i))) perimeter += LineLength(line);
  const double tolerance = perimeter * kPerimeterShare;
  return tolerance > kMinimumTolerance ? tolerance : kMinimumTolerance;
}

bool C2DAnalyzer::ConvertRegion(CDrawingPrim* group, CERegion* region, CMachineDrawingContainer* container,
                                std::uint8_t machineType, int mode, bool approximateSplines) {
  CDrawingPrim* first = container != nullptr ? container->FindFirstRegion(machineType) : nullptr;
  return FillRegion(group, region, first, mode, approximateSplines);
}

bool C2DAnalyzer::FillRegion(CDrawingPrim* group, CERegion* region, CDrawingPrim* firstRegion, int mode,
                             bool approximateSplines) {
  if (group == nullptr || region == nullptr) return false;
  region->IsOuter = firstRegion != nullptr && firstRegion == group;
  const double tolerance = ConversionTolerance(group);

  if (approximateSplines) {
    const std::vector<std::unique_ptr<CGraphic>> pieces = ApproximateSplinesOutsideView(group);
    for (std::size_t i = 0; i < pieces.size(); ++i)
      ConvertPrimitive(pieces[i].get(), static_cast<int>(i), tolerance, true, mode, region);
  }
  const int count = group->GetItemsCount();
  for (int i = 0; i < count; ++i) ConvertPrimitive(group->GetItem(i), i, tolerance, approximateSplines, mode, region);

  const bool closed = region->CloseChain();
  if (mode != kOutsideArcsCutMode) return closed;
  CutOutsideArcs(region);
  return region->CloseChain();
}

void C2DAnalyzer::ConvertPrimitive(CDrawingPrim* primitive, int index, double tolerance, bool approximateSplines,
                                   int mode, CERegion* region) {
  if (primitive == nullptr || region == nullptr) return;
  const bool polygon = mode == kPolygonMode;

  if (auto* arc = ItemCast<CArc>(primitive)) {
    const double start = arc->GetStartAngle(), sweep = arc->GetDeltaAngle();
    // An outline of one arc of a whole turn is the circle's: measured as a circle, as its
    // outline is drawn and nested.
    if (arc->IsWholeTurn() && !region->IsNotEmpty()) {
      auto ce = std::make_unique<CECircle>(CEPoint{arc->PositionX, arc->PositionY}, std::fabs(arc->Radius));
      ce->SourceIndex = index;
      region->InsertAfterCurrent(std::move(ce));
      return;
    }
    auto ce = std::make_unique<CEArc>(CEPoint{arc->PositionX, arc->PositionY}, std::fabs(arc->Radius), start,
                                      start + sweep, true);
    ce->SourceIndex = index;
    // The drawing's sweep exactly, not the difference of the two angles.
    ce->Sweep = sweep;
    if (polygon) {
      SplitArcIntoChords(*ce, region, tolerance, index);
      return;
    }
    region->InsertAfterCurrent(std::move(ce));
    return;
  }
  if (auto* circle = ItemCast<CCircle>(primitive)) {
    auto ce = std::make_unique<CECircle>(CEPoint{circle->PositionX, circle->PositionY}, std::fabs(circle->Radius));
    ce->SourceIndex = index;
    region->InsertAfterCurrent(std::move(ce));
    return;
  }
  if (auto* straight = ItemCast<CStraight>(primitive)) {
    const CEStraight ce(straight->GetStartPoint(), straight->GetEndPoint());
    if (polygon) {
      SplitStraightIntoChords(ce, region, tolerance, index);
      return;
    }
    InsertStraight(region, ce.Start, ce.End, index, false);
    return;
  }
  if (auto* spline = ItemCast<CSpline>(primitive)) {
    if (approximateSplines) return;  // its approximation stands for it
    const int n = polygon ? ChordCount(LineLength(spline), tolerance) : kExactSplineChords;
    const CEPoint origin{spline->PositionX, spline->PositionY};
    auto at = [&](double t) { return CEPoint{spline->GetX(t) + origin.x, spline->GetY(t) + origin.y}; };
    for (int i = 1; i <= n; ++i)
      InsertStraight(region, at(static_cast<double>(i - 1) / n), at(static_cast<double>(i) / n), index, true);
  }
}

void C2DAnalyzer::SplitStraightIntoChords(const CEStraight& straight, CERegion* region, double tolerance, int index) {
  const double length = straight.GetLength();
  const int n = ChordCount(length, tolerance);
  CEPoint p = straight.GetStartPoint();
  for (int i = 1; i <= n; ++i) {
    const double d = tolerance * i;
    // The last chord ends on the end point itself, not on the point computed near it.
    const CEPoint q = i < n && length + 1e-9 >= d ? straight.PointAtDistanceFromStart(d) : straight.GetEndPoint();
    InsertStraight(region, p, q, index, false);
    p = q;
  }
}

void C2DAnalyzer::SplitArcIntoChords(const CEArc& arc, CERegion* region, double tolerance, int index) {
  const int count = ChordCount(arc.Sweep * arc.Radius, tolerance);
  const double step = arc.Sweep / count;
  CEPoint p = arc.GetStartPoint();
  for (int i = 1; i <= count; ++i) {
    const double a = i * step;
    const CEPoint q = i == count || a > arc.Sweep ? arc.GetEndPoint() : arc.PointAtAngleFromStart(a);
    InsertStraight(region, p, q, index, false);
    p = q;
  }
}

std::unique_ptr<CERegion> C2DAnalyzer::Convert(CDrawingPrim* group, CDrawingPrim* firstRegion, int mode,
                                               bool approximateSplines) {
  auto region = std::make_unique<CERegion>();
  // The region is used whether its chain closed or not.
  FillRegion(group, region.get(), firstRegion, mode, approximateSplines);
  return region;
}

CDrawingPrim* C2DAnalyzer::FirstRegionOf(CDrawingPrim* item) {
  auto* view = dynamic_cast<CMachineDrawingContainer*>(item->GetParent());
  return view != nullptr ? view->FindFirstRegion(item->GetLineMachineTool()) : nullptr;
}
