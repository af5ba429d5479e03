/*
 * Works out the geometry of a closed outline: the angle at a corner, which arcs bulge outwards and
 * which inwards, and how large a round tool can be and still follow it. Most answers combine the
 * outline's lines in walking order with the direction in which a line leaves its end, so a
 * reversed line or chain changes the result. CRegionCorners and CRegionArcSides do the costly
 * chaining once and then answer many queries, and SmallestCornerDiameter feeds one chain to both.
 * The remaining functions recognise rectangles from a cleaned polygon copy and find lines that
 * touch a given point.
 */
#include "drawing/kernel/contour_geometry.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <typeinfo>
#include <vector>

#include "drawing/circular.h"
#include "drawing/drawing_container.h"
#include "drawing/kernel/group_assistant.h"
#include "drawing/kernel/item_cast.h"
#include "drawing/kernel/primitive_positions.h"
#include "drawing/kernel/region_chain.h"
#include "drawing/spline.h"
#include "drawing/straight.h"
#include "foundation/angles.h"
#include "foundation/assertion.h"
#include "geometry/polygon.h"

namespace {

// Compared with a straight distance when AngleAt picks the lines at a vertex, so it is wider than
// the 0.0001 box of Coincide.
constexpr double kVertexTolerance = 0.001;

bool Coincide(const T2DPoint& a, const T2DPoint& b) {
  return std::fabs(a.x - b.x) <= 0.0001 && std::fabs(a.y - b.y) <= 0.0001;
}

// The end index of the line's own geometry: the reversed flag swaps the ends that
// GetEndPoint reports, not the way the curve is stored.
int StoredEnd(CGraphic* line, int end) { return line->Reversed ? 1 - end : end; }

bool IsArcOrSpline(CGraphic* line) {
  return ItemCast<CArc>(line) != nullptr || ItemCast<CSpline>(line) != nullptr;
}

// Restores a line's precise point test when it goes out of scope.
class CoarsePointTest {
public:
  // The destructor sets the flag to true rather than to a remembered value, so this suits lines
  // whose test is precise beforehand.
  explicit CoarsePointTest(CGraphic* line) : line_(line) { line_->PreciseHitTest = false; }
  ~CoarsePointTest() { line_->PreciseHitTest = true; }
  CoarsePointTest(const CoarsePointTest&) = delete;
  CoarsePointTest& operator=(const CoarsePointTest&) = delete;

private:
  CGraphic* line_;
};

// For a region of one or two members: orders the two lines at the vertex by the polygon's
// counter-clockwise order. False when the polygon has no points.
bool OrderByPolygon(CDrawingPrim* region, const T2DPoint& vertex, CGraphic*& first,
                    CGraphic*& second) {
  // Used where a chain of one or two lines cannot tell which line arrives and which leaves. On
  // success first is the line arriving at the vertex and second the one leaving it, in
  // counter-clockwise order.
  CPolygon* polygon = region->GetPolygon();
  const int n = polygon->PointCount;
  const int nearest = polygon->FindNearestPoint(static_cast<float>(vertex.x), static_cast<float>(vertex.y));
  if (nearest < 0 || n < 2) return false;
  auto neighbour = [&](int direction) {
    int i = (nearest + direction + n) % n;
    const T2DCoordDef& p = polygon->Points[i];
    const T2DCoordDef& v = polygon->Points[nearest];
    // A polygon may repeat its first point at the end. With n = 5, nearest = 0 and direction -1
    // the index is 4; if point 4 equals point 0, the step goes on to 3, so that the neighbour
    // differs from the vertex.
    if (std::fabs(p.x - v.x) <= 0.0001f && std::fabs(p.y - v.y) <= 0.0001f) i = (i + direction + n) % n;
    return polygon->Points[i];
  };
  // A clockwise polygon stores its points the other way round, so stepping by -1 there still walks
  // counter-clockwise.
  const int ccw = polygon->Clockwise ? -1 : 1;
  // The guards hold their own copies of the pointers, so swapping first and second below does not
  // change which lines get their precise test back.
  CoarsePointTest coarseFirst(first);
  CoarsePointTest coarseSecond(second);
  T2DCoordDef next = neighbour(ccw);
  bool inFirst = first->IsPointOn(next.x, next.y);
  bool inSecond = second->IsPointOn(next.x, next.y);
  // Both lines can claim the point ahead, for instance when two curves run close together; the
  // point behind then decides.
  if (inFirst && inSecond) {
    // The neighbour behind the vertex lies on the line that arrives at it.
    next = neighbour(-ccw);
    if (!first->IsPointOn(next.x, next.y)) std::swap(first, second);
  } else if (!inSecond) {
    // The neighbour ahead lies on the line that leaves the vertex: that one is the second.
    std::swap(first, second);
  }
  return true;
}

}  // namespace

// Angle in radians of the tangent at the given end, pointing from that end into the line. It is
// not normalised, so callers normalise the difference of two such angles. A line of another kind
// gives 0.
double DirectionIntoLine(CGraphic* line, int end) {
  const int stored = StoredEnd(line, end);
  if (auto* arc = ItemCast<CArc>(line)) {
    double px = 0, py = 0, cx = 0, cy = 0;
    arc->GetKeyPoint(stored == 0 ? 1 : 2, px, py);
    arc->GetKeyPoint(0, cx, cy);
    // The tangent is square to the radius, and arcs are stored counter-clockwise. With centre
    // (0,0) and start (1,0), the direction to the centre is pi, and pi - pi/2 = pi/2 points up
    // into the arc. At the stored end the walk goes backwards, hence the plus sign.
    const double toCentre = VectorAngle(cx - px, cy - py);
    return stored == 0 ? toCentre - kPi / 2 : toCentre + kPi / 2;
  }
  if (auto* spline = ItemCast<CSpline>(line)) {
    double px = 0, py = 0, kx = 0, ky = 0;
    // A spline's tangent at an end runs towards the neighbouring control point: from 0 to 1 at the
    // stored start, from 3 to 2 at the stored end.
    spline->GetKeyPoint(stored == 0 ? 0 : 3, px, py);
    spline->GetKeyPoint(stored == 0 ? 1 : 2, kx, ky);
    return VectorAngle(kx - px, ky - py);
  }
  if (auto* straight = ItemCast<CStraight>(line)) {
    // The straight case passes end and not stored, because GetEndPoint already takes the reversed
    // flag into account.
    const T2DPoint here = CGraphic::GetEndPoint(straight, end);
    const T2DPoint other = CGraphic::GetEndPoint(straight, 1 - end);
    return VectorAngle(other.x - here.x, other.y - here.y);
  }
  return 0.0;
}

// A chain passed in is kept by pointer and not copied, so it must outlive this object. With null
// the object makes and owns its own. For an open region nothing is gathered, and AngleAt then
// answers DBL_MAX.
CRegionCorners::CRegionCorners(CDrawingPrim* region, const TListT<CGraphic>* chain) : region_(region) {
  closed_ = IsRegionClosed(region);
  if (!closed_) return;
  members_ = RegionMembers(region);
  ends_.resize(members_.size());
  for (std::size_t i = 0; i < members_.size(); ++i) {
    TEnds& ends = ends_[i];
    for (int e = 0; e < 2; ++e) {
      ends.X[e] = ends.Y[e] = 0;
      ends.Has[e] = CGraphic::GetEndPointXY(members_[i], e, ends.X[e], ends.Y[e]);
    }
  }
  // With one or two members AngleAt orders the lines by the polygon instead, so no chain is
  // needed.
  if (members_.size() < 3) return;
  if (chain == nullptr) {
    madeChain_.reset(ChainGroupPrimitives(region, nullptr));
    chain = madeChain_.get();
  }
  chain_ = chain;
  chainCount_ = chain != nullptr ? chain->GetCount() : 0;
  firstPlace_.reserve(static_cast<std::size_t>(chainCount_));
  // emplace keeps the first place of a line that occurs twice in the chain.
  for (int i = 0; i < chainCount_; ++i) firstPlace_.emplace((*chain)[i], i);
}

CRegionCorners::~CRegionCorners() = default;

// Returns the angle in (0, 2 pi] between the line arriving at the point and the one leaving it, or
// DBL_MAX when there is no such pair. After DBL_MAX the out parameters may still hold lines found
// so far, so test the result before using them.
double CRegionCorners::AngleAt(double x, double y, CGraphic*& first, CGraphic*& second) const {
  first = second = nullptr;
  if (!closed_) return DBL_MAX;

  CGraphic* taken[2] = {nullptr, nullptr};
  int ends[2] = {0, 0};
  int found = 0;
  for (std::size_t i = 0; i < members_.size(); ++i) {
    const TEnds& memberEnds = ends_[i];
    for (int e = 0; e < 2; ++e) {
      if (!memberEnds.Has[e]) continue;
      if (std::hypot(memberEnds.X[e] - x, memberEnds.Y[e] - y) <= kVertexTolerance) {
        taken[found] = members_[i];
        ends[found] = e;
        ++found;
        // A member counts once even if both its ends lie at the point. The search stops at two
        // members, so a third line meeting there is ignored.
        break;
      }
    }
    if (found == 2) break;
  }
  first = taken[0];
  second = taken[1];
  if (found != 2) return DBL_MAX;

  CGraphic* a = taken[0];
  CGraphic* b = taken[1];
  if (members_.size() < 3) {
    if (!OrderByPolygon(region_, T2DPoint{x, y}, a, b)) return DBL_MAX;
  } else {
    // The line before a's first place in the chain arrives at the vertex: b comes first.
    const auto place = firstPlace_.find(a);
    // In a chain L0, L1, L2 with a = L0 and b = L2, the place before 0 is (0 + 3 - 1) % 3 = 2,
    // which is b. The two are swapped, so L2 arrives and L0 leaves.
    if (place != firstPlace_.end() && (*chain_)[(place->second + chainCount_ - 1) % chainCount_] == b)
      std::swap(a, b);
  }
  // The ends were recorded in the order of finding, so they have to follow their lines through a
  // swap.
  const int endA = a == taken[0] ? ends[0] : ends[1];
  const int endB = b == taken[0] ? ends[0] : ends[1];
  // At corner (1,0) of a counter-clockwise unit square the arriving bottom side points back at pi
  // and the leaving right side at pi/2, which gives the inside angle pi/2.
  double angle = NormalizeAngle(DirectionIntoLine(a, endA) - DirectionIntoLine(b, endB));
  // Two lines that leave the point in the same direction count as a full turn, not as no angle.
  if (angle == 0.0) angle = kTwoPi;
  first = a;
  second = b;
  return angle;
}

// Builds the whole region data for a single query; for several vertices of one region keep a
// CRegionCorners.
double CornerAngleAtPoint(CDrawingPrim* region, double x, double y, CGraphic*& first,
                          CGraphic*& second) {
  return CRegionCorners(region).AngleAt(x, y, first, second);
}

bool IsSmoothJoint(CGraphic* a, CGraphic* b, double tolerance) {
  std::uint8_t endA = 0, endB = 0;
  if (!FindCommonEndPoint(a, b, endA, endB)) return false;
  // In a smooth joint the two directions are opposite: two straight lines in a row give pi and 0,
  // so delta is pi. The comparison is strict, so a tolerance of 0 accepts nothing.
  const double delta = NormalizeAngle(DirectionIntoLine(a, endA) - DirectionIntoLine(b, endB));
  return std::fabs(delta - kPi) < std::fabs(tolerance);
}

namespace {

// CollectInnerOuterArcs, on the region's chain when the caller has it already (chain null: made
// here).
bool CollectArcs(CDrawingPrim* region, TListT<CArc>*& innerArcs, TListT<CArc>*& outerArcs,
                 const TListT<CGraphic>* knownChain) {
  // Both pointers must come in null. Both lists are allocated before the region is tested, so the
  // caller has to free them even when the result is false; the arcs in them stay with the drawing.
  ZASSERT_TEXT(!innerArcs && !outerArcs, "!InnerArcList && !OuterArcList");
  innerArcs = new TListT<CArc>(false, true);
  outerArcs = new TListT<CArc>(false, true);
  if (!IsRegionClosed(region)) return false;

  const std::vector<CGraphic*> members = RegionMembers(region);
  std::vector<CArc*> arcs;
  for (CGraphic* member : members)
    if (auto* arc = ItemCast<CArc>(member)) arcs.push_back(arc);
  if (arcs.empty()) return true;

  if (members.size() <= 2) {
    if (arcs.size() == 1) {
      // A half disc (or a closed arc): convex.
      outerArcs->Add(arcs[0]);
      return true;
    }
    // With equal radii arcs[0] counts as the larger. The larger arc is always an outer one; only
    // the smaller can be hollow.
    CArc* larger = arcs[1]->Radius > arcs[0]->Radius ? arcs[1] : arcs[0];
    CArc* smaller = larger == arcs[0] ? arcs[1] : arcs[0];
    outerArcs->Add(larger);
    // A lens: each arc starts where the other ends; a crescent: both start at one point.
    double lx = 0, ly = 0, sx = 0, sy = 0;
    larger->GetKeyPoint(2, lx, ly);
    smaller->GetKeyPoint(1, sx, sy);
    if (Coincide(T2DPoint{lx, ly}, T2DPoint{sx, sy})) outerArcs->Add(smaller);
    else innerArcs->Add(smaller);
    return true;
  }

  ZASSERT(IsGroupRegion(region));
  std::unique_ptr<TListT<CGraphic>> made;
  if (knownChain == nullptr) made.reset(ChainGroupPrimitives(region, nullptr));
  const TListT<CGraphic>* chain = knownChain != nullptr ? knownChain : made.get();
  const int n = chain != nullptr ? chain->GetCount() : 0;
  // Where each line stands in the chain (its last place).
  std::unordered_map<const CGraphic*, int> placeOf;
  // Plain assignment keeps the last place of a repeated line, unlike the first place kept by
  // CRegionCorners.
  for (int i = 0; i < n; ++i) placeOf[(*chain)[i]] = i;
  for (CArc* arc : arcs) {
    auto place = placeOf.find(arc);
    // Such an arc ends up in neither list, and the side queries then answer 1 for it.
    if (place == placeOf.end()) continue;  // not on the outline
    const int at = place->second;
    CGraphic* prev = (*chain)[(at + n - 1) % n];
    // The arc's stored start (counter-clockwise range), whatever its reversed flag says.
    double sx = 0, sy = 0;
    arc->GetKeyPoint(1, sx, sy);
    const T2DPoint start{sx, sy};
    T2DPoint p0, p1;
    const bool d0 = CGraphic::GetDefinedEndPoint(prev, 0, p0);
    const bool d1 = CGraphic::GetDefinedEndPoint(prev, 1, p1);
    // When the previous line meets the arc's stored start, the chain runs along the arc
    // counter-clockwise and the arc is outer; when it meets the stored end, the arc is inner. Both
    // ends of the previous line are tried because it may be stored in either direction.
    if ((d0 && Coincide(start, p0)) || (d1 && Coincide(start, p1))) outerArcs->Add(arc);
    else innerArcs->Add(arc);
  }
  return true;
}

}  // namespace

bool CollectInnerOuterArcs(CDrawingPrim* region, TListT<CArc>*& innerArcs,
                           TListT<CArc>*& outerArcs) {
  return CollectArcs(region, innerArcs, outerArcs, nullptr);
}

// 2 means the region is not closed. 0 means the tool runs on the bulging side of the arc, where
// the radius sets no limit; 1 is the remaining case, in which SmallestCornerDiameter takes the
// radius as a limit.
int GetArcSideInRegion(CDrawingPrim* region, CArc* arc, bool toolOutside) {
  TListT<CArc>* inner = nullptr;
  TListT<CArc>* outer = nullptr;
  const bool closed = CollectInnerOuterArcs(region, inner, outer);
  const std::unique_ptr<TListT<CArc>> ownInner(inner), ownOuter(outer);
  if (!closed) return 2;
  if ((outer->IndexOf(arc) >= 0 && toolOutside) || (inner->IndexOf(arc) >= 0 && !toolOutside)) return 0;
  return 1;
}

// Sorts the arcs once into sets, so that Side needs no new chain for each arc. The temporary lists
// are freed here, also for an open region.
CRegionArcSides::CRegionArcSides(CDrawingPrim* region, const TListT<CGraphic>* chain) {
  TListT<CArc>* inner = nullptr;
  TListT<CArc>* outer = nullptr;
  closed_ = CollectArcs(region, inner, outer, chain);
  const std::unique_ptr<TListT<CArc>> ownInner(inner), ownOuter(outer);
  inner_.insert(inner->begin(), inner->end());
  outer_.insert(outer->begin(), outer->end());
}

int CRegionArcSides::Side(CArc* arc, bool toolOutside) const {
  if (!closed_) return 2;
  if ((outer_.count(arc) != 0 && toolOutside) || (inner_.count(arc) != 0 && !toolOutside)) return 0;
  return 1;
}

// Judges the arc within its outermost group: 1 inner, 0 not inner, 2 when it has no group or the
// group is not closed.
int IsInnerArcOfRegion(CArc* arc) {
  CDrawingPrim* group = arc->GetOutermostGroup();
  if (group == nullptr || !IsRegionClosed(group)) return 2;
  TListT<CArc>* inner = nullptr;
  TListT<CArc>* outer = nullptr;
  CollectInnerOuterArcs(group, inner, outer);
  const std::unique_ptr<TListT<CArc>> ownInner(inner), ownOuter(outer);
  return inner->IndexOf(arc) >= 0 ? 1 : 0;
}

// Returns 0 when a corner shuts out every round tool, DBL_MAX when nothing limits it or the item
// is not a closed group, else twice the smallest limiting radius. Side 1 means the tool works
// inside. A given centre needs room for two floats and is written only when an arc sets the limit.
double SmallestCornerDiameter(CDrawingPrim* item, int side, float* centre) {
  if (!IsGroupRegion(item) || !IsRegionClosed(item)) return DBL_MAX;

  // One joint per member: the points where consecutive members of the outline meet.
  TShareObjectsStructList joints(true, true);
  // The chain made with the joints is the one CornerAngleAtPoint would make for each of them.
  const std::unique_ptr<TListT<CGraphic>> chain(ChainGroupPrimitives(item, &joints));
  const CRegionCorners corners(item, chain.get());
  for (const TShareObjectsStruct* joint : joints) {
    const T2DPoint& vertex = joint->Point;
    CGraphic* first = nullptr;
    CGraphic* second = nullptr;
    const double corner = corners.AngleAt(vertex.x, vertex.y, first, second);
    // A vertex without a corner angle says nothing about the tool.
    if (corner == DBL_MAX) continue;
    // AngleAt gives the inside angle for a counter-clockwise chain; a tool outside sees the rest
    // of the full turn.
    const double angle = side == 1 ? corner : kTwoPi - corner;
    const bool curved = first != nullptr && second != nullptr && (IsArcOrSpline(first) || IsArcOrSpline(second));
    const double tolerance = curved ? 0.165 : 0.02;
    // Inside a square the angle is pi/2, and pi/2 - pi + 0.02 is negative, so the result is 0.
    // From outside it is 3 pi/2 and the corner passes. The wider tolerance for curves lets
    // slightly bent joints through.
    if (angle - kPi + tolerance < 0.0) return 0.0;  // no circular tool reaches this corner
  }

  double smallest = DBL_MAX;
  std::unique_ptr<CRegionArcSides> sides;
  for (CGraphic* member : RegionMembers(item)) {
    if (typeid(*member) != typeid(CArc)) continue;
    auto* arc = static_cast<CArc*>(member);
    if (sides == nullptr) sides = std::make_unique<CRegionArcSides>(item, chain.get());
    if (sides->Side(arc, side != 1) != 1) continue;
    // A later arc must be smaller by more than 0.0001 to win, so among practically equal radii the
    // centre of the first one stays.
    if (smallest - 0.0001 > arc->Radius) {
      smallest = arc->Radius;
      if (centre != nullptr) {
        centre[0] = static_cast<float>(arc->PositionX);
        centre[1] = static_cast<float>(arc->PositionY);
      }
    }
  }
  return smallest == DBL_MAX ? DBL_MAX : 2.0 * smallest;
}

// Only arcs of the full region that also occur in the sub-region count, but their side is judged
// on the full outline, since a part alone does not show which way an arc bulges.
double SmallestArcDiameterInRegion(CDrawingPrim* fullRegion, CDrawingPrim* subRegion, int side) {
  double smallest = DBL_MAX;
  const std::vector<CGraphic*> subLines = RegionMembers(subRegion);
  std::unique_ptr<CRegionArcSides> sides;
  for (CGraphic* line : RegionMembers(fullRegion)) {
    bool shared = false;
    for (CGraphic* other : subLines)
      if (IsSameLine(line, other)) shared = true;
    if (!shared || typeid(*line) != typeid(CArc)) continue;
    ZASSERT_TEXT(IsGroupRegion(fullRegion), "REGION_IS_GROUP( _OriginalRegion )");
    auto* arc = static_cast<CArc*>(line);
    if (sides == nullptr) sides = std::make_unique<CRegionArcSides>(fullRegion);
    if (sides->Side(arc, side != 1) == 1 && smallest - 0.0001 > arc->Radius) smallest = arc->Radius;
  }
  return smallest == DBL_MAX ? DBL_MAX : 2.0 * smallest;
}

namespace {

// The clean-up keeps point 0 even where it lies in the middle of a straight run (an outline that
// starts in the middle of a side).
void DropStraightStartPoint(CPolygon& polygon) {
  const int n = polygon.PointCount;
  if (n < 4) return;
  const T2DCoordDef& p = polygon.Points[0];
  const T2DCoordDef& before = polygon.Points[n - 1];
  const T2DCoordDef& after = polygon.Points[1];
  const double ax = static_cast<double>(p.x) - before.x, ay = static_cast<double>(p.y) - before.y;
  const double bx = static_cast<double>(after.x) - p.x, by = static_cast<double>(after.y) - p.y;
  const double lengths = std::hypot(ax, ay) * std::hypot(bx, by);
  // The cross product over both lengths is the sine of the bend, and a positive dot product rules
  // out a path that doubles back. For (1,0) between (0,0) and (2,0) the cross product is 0 and the
  // dot product 1, so the point goes.
  if (lengths <= 0.0 || std::fabs(ax * by - ay * bx) > 0.0001 * lengths || ax * bx + ay * by <= 0.0) return;
  polygon.Points.erase(polygon.Points.begin());
  // PointCount is stored apart from Points and must be changed with it.
  polygon.PointCount = n - 1;
}

// The four corners of a rectangular item's outline, or false.
bool RectangleCorners(CDrawingPrim* item, T2DCoordDef corners[4]) {
  if (!IsRegionClosed(item)) return false;
  // The clean-up deletes points, so it works on a copy and leaves the item's own polygon as it
  // was.
  CPolygon copy(*item->GetPolygon());
  copy.RemoveRedundantPoints();
  DropStraightStartPoint(copy);
  if (copy.PointCount != 4) return false;
  // Clockwise is read next, so the properties are brought up to date with the reduced points
  // first.
  copy.UpdateProperties();
  const double expected = copy.Clockwise ? 3.0 * kPi / 2.0 : kPi / 2.0;
  // Three right angles in a four-sided outline force the fourth. For (0,0), (2,0), (2,2) the
  // angles are 0 and 3 pi/2, and the difference normalises to pi/2, as expected when
  // counter-clockwise.
  for (int i = 1; i <= 3; ++i) {
    const T2DCoordDef& p = copy.Points[i];
    const T2DCoordDef& before = copy.Points[i - 1];
    const T2DCoordDef& after = copy.Points[(i + 1) % 4];
    const double turn = NormalizeAngle(VectorAngle(static_cast<double>(p.x) - before.x, static_cast<double>(p.y) - before.y) -
                                       VectorAngle(static_cast<double>(p.x) - after.x, static_cast<double>(p.y) - after.y));
    if (std::fabs(turn - expected) > 0.0001) return false;
  }
  for (int i = 0; i < 4; ++i) corners[i] = copy.Points[i];
  return true;
}

}  // namespace

bool IsRectangle(CDrawingPrim* item) {
  T2DCoordDef corners[4];
  return RectangleCorners(item, corners);
}

bool IsSquare(CDrawingPrim* item) {
  T2DCoordDef c[4];
  if (!RectangleCorners(item, c)) return false;
  const double side1 = std::hypot(static_cast<double>(c[1].x) - c[0].x, static_cast<double>(c[1].y) - c[0].y);
  const double side2 = std::hypot(static_cast<double>(c[2].x) - c[1].x, static_cast<double>(c[2].y) - c[1].y);
  // Opposite sides of a rectangle are equal, so comparing two adjacent ones is enough.
  return std::fabs(side1 - side2) <= 0.0001;
}

bool IsAxisAlignedRectangle(CDrawingPrim* group) {
  if (!IsRectangle(group)) return false;
  const std::vector<CGraphic*> members = RegionMembers(group);
  if (members.empty()) return false;
  T2DPoint a, b;
  if (!CGraphic::GetDefinedEndPoint(members[0], 0, a) || !CGraphic::GetDefinedEndPoint(members[0], 1, b))
    return false;
  // One member is enough: the other sides are parallel or square to it.
  return std::fabs(a.x - b.x) <= 0.0001 || std::fabs(a.y - b.y) <= 0.0001;
}

// A circle has no free ends, so ends 0 and 1 both lie at its rightmost point: centre (5,2) and
// radius 3 give (8,2).
bool GetPrimEndPointForSequence(CGraphic* line, int end, double& x, double& y) {
  if (typeid(*line) == typeid(CCircle) && (end == 0 || end == 1)) {
    auto* circle = static_cast<CCircle*>(line);
    x = circle->PositionX + circle->Radius;
    y = circle->PositionY;
    return true;
  }
  return CGraphic::GetEndPointXY(line, end, x, y);
}

namespace {

// Searches the objects of the view that is the line's direct parent; a line with any other parent,
// such as a group, gets null. Of several touching lines the first in the view's order is returned.
CGraphic* FindTouchingLine(CGraphic* line, double x, double y, bool sameMachine) {
  auto* view = dynamic_cast<CDrawingContainer*>(line->GetParent());
  if (view == nullptr) return nullptr;
  const T2DPoint at{x, y};
  for (int i = 0; i < view->GetGraphObjCount(); ++i) {
    CGraphic* other = view->GetGraphObj(i);
    if (other == line) continue;
    if (sameMachine && other->GetLineMachineTool() != line->GetLineMachineTool()) continue;
    for (int e = 0; e < 2; ++e) {
      T2DPoint p;
      if (CGraphic::GetDefinedEndPoint(other, e, p) && Coincide(p, at)) return other;
    }
  }
  return nullptr;
}

}  // namespace

CGraphic* FindLineWithEndPointAt(CGraphic* line, double x, double y) {
  return FindTouchingLine(line, x, y, false);
}

CGraphic* FindLineOfSameMachineWithEndPointAt(CGraphic* line, double x, double y) {
  return FindTouchingLine(line, x, y, true);
}
