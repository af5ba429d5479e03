#include "drawing/kernel/polygon_from_items.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <typeinfo>
#include <vector>

#include "drawing/circular.h"
#include "drawing/group.h"
#include "drawing/machine_group.h"
#include "drawing/spline.h"
#include "drawing/straight.h"
#include "foundation/angles.h"
#include "foundation/message_dialog.h"
#include "foundation/thread_store.h"
#include "geometry/model_random.h"
#include "geometry/spatial_index.h"
#include "drawing/kernel/intersections.h"
#include "drawing/kernel/item_cast.h"
#include "drawing/kernel/item_index.h"
#include "geometry/polygon.h"

namespace {

constexpr double kDoubleEpsilon = std::numeric_limits<double>::epsilon();
constexpr std::int8_t kBuilt = 0;
constexpr std::int8_t kNothing = 1;
constexpr std::int8_t kSelfCrossingSpline = 2;
constexpr std::int8_t kTextOrCircleInChain = 3;
constexpr std::int8_t kNotOneChain = 4;
constexpr std::int8_t kBuildError = 5;
constexpr std::int8_t kWalkLost = 7;
constexpr std::int8_t kNothingLeft = 8;

bool IsText(CDrawingPrim* item) {
  // The lines are no texts; the class registry is asked about the others only.
  const std::type_info& type = typeid(*item);
  if (type == typeid(CStraight) || type == typeid(CArc) || type == typeid(CCircle) || type == typeid(CSpline))
    return false;
  return InheritsFromClassName(item, "CAbstractText");
}

void DropTriangulation(CPolygon& polygon) {
  polygon.TriangleCount = 0;
  polygon.Triangles.clear();
}

void SetPoints(CPolygon& polygon, const std::vector<T2DCoordDef>& points) {
  polygon.SetPointCount(static_cast<std::int32_t>(points.size()));
  for (std::size_t i = 0; i < points.size(); ++i) polygon.Points[i] = points[i];
}

T2DCoordDef F(double x, double y) { return T2DCoordDef{static_cast<float>(x), static_cast<float>(y)}; }

// A group's members as its GetItem gives them: a group's own lines, which CGroup::GetItem reads
// off its list first, read off that list here without a call for each (for the group classes
// that keep CGroup's GetItem).
class TMembers {
public:
  explicit TMembers(CDrawingPrim* item) : item_(item) {
    const std::type_info& type = typeid(*item);
    if (type != typeid(CGroup) && type != typeid(CMachineGroup)) return;
    auto* group = static_cast<CGroup*>(item);
    own_ = group->GroupObj.begin();
    ownCount_ = group->GroupObj.GetCount();
  }
  // index: 0 or more.
  CDrawingPrim* operator[](int index) const { return index < ownCount_ ? own_[index] : item_->GetItem(index); }

private:
  CDrawingPrim* item_;
  CGraphic* const* own_ = nullptr;
  int ownCount_ = 0;
};

// The points where two members meet, without those where they only touch end to end.
void MemberMeetings(CGraphic* a, CGraphic* b, TIntersectionList& out) {
  bool overlap = false;
  IntersectPrimitives(a, b, out, false, overlap, true, false);
}

// A straight member as the pair test of two straights reads it: its box and its ends, read
// once instead of for every pair it is in.
struct TStraightMember {
  double MinX = 0.0, MinY = 0.0, MaxX = 0.0, MaxY = 0.0;
  double Ends[4] = {};
};

// A straight's box as its GetBounds gives it, read off its fields with the same sums.
TIndexBox StraightBox(const CStraight* straight) {
  const double x1 = straight->PositionX + straight->DeltaX, y1 = straight->PositionY + straight->DeltaY;
  return TIndexBox{std::min(straight->PositionX.Get(), x1), std::min(straight->PositionY.Get(), y1),
                   std::max(straight->PositionX.Get(), x1), std::max(straight->PositionY.Get(), y1)};
}

// A straight's member, its box (StraightBox) read already.
TStraightMember StraightMember(const CStraight* straight, const TIndexBox& box) {
  TStraightMember m;
  m.MinX = box.MinX;
  m.MinY = box.MinY;
  m.MaxX = box.MaxX;
  m.MaxY = box.MaxY;
  const T2DPoint s = straight->GetStartPoint(), e = straight->GetEndPoint();
  m.Ends[0] = s.x;
  m.Ends[1] = s.y;
  m.Ends[2] = e.x;
  m.Ends[3] = e.y;
  return m;
}

TStraightMember StraightMember(CStraight* straight) {
  TIndexBox box;
  straight->GetBounds(box.MinX, box.MinY, box.MaxX, box.MaxY);
  return StraightMember(straight, box);
}

// MemberMeetings for two straights, the same tests on the same numbers.
[[gnu::always_inline]] inline void StraightMeetings(const TStraightMember& a, const TStraightMember& b, CGraphic* pa,
                                                   CGraphic* pb, TIntersectionList& out) {
  if (!BoxesTouch(a.MinX, a.MinY, a.MaxX, a.MaxY, b.MinX, b.MinY, b.MaxX, b.MaxY)) return;
  IntersectionOverlapFlag = false;
  TIntersectPoint2DStruct r;
  if (!SegmentsIntersection(a.Ends, b.Ends, r.X, r.Y)) return;
  r.AtEnd1 = PointsCoincide(r.X, r.Y, a.Ends[0], a.Ends[1]) || PointsCoincide(r.X, r.Y, a.Ends[2], a.Ends[3]);
  r.AtEnd2 = PointsCoincide(r.X, r.Y, b.Ends[0], b.Ends[1]) || PointsCoincide(r.X, r.Y, b.Ends[2], b.Ends[3]);
  if (r.AtEnd1 && r.AtEnd2) return;  // only touch end to end
  r.Primitive1 = pa;
  r.Primitive2 = pb;
  out.push_back(r);
}

// A member's end as CGraphic::GetEndPointXY gives it; a straight's without the calls.
void MemberEnd(CGraphic* member, bool straight, int end, T2DPoint& p) {
  if (!straight) {
    CGraphic::GetEndPointXY(member, end, p.x, p.y);
    return;
  }
  p = StraightEnd(static_cast<const CStraight*>(member), end);
}

struct TGroupJoint {
  double X = 0.0;
  double Y = 0.0;
  int A = 0;
  int B = 0;
};

struct SegmentSettings {
  bool TargetMode = false;  // SegmentTarget mode
  double Unit = 0.0;        // segment length in that mode
  std::int32_t MinSegments = 0;
  double Step = 1.0;
  bool Limit = true;
  int MaxPerCurve = kMaxCurveSegments;  // lowered for outlines that would be too big
};

int TargetSegments(const SegmentSettings& s, double length) {
  int n = ClampSegmentCount(std::ceil(length / s.Unit), 0, s.MaxPerCurve);
  if (n < s.MinSegments) n = std::min(s.MinSegments, s.MaxPerCurve);
  if (n < 2) n = 2;
  return n;
}

// k of an arc: it is cut into k - 1 equal angles.
int ArcPointCount(const SegmentSettings& s, CArc* arc) {
  double a = 0.0;
  if (s.TargetMode) {
    a = arc->DeltaAngle / TargetSegments(s, arc->GetLineLength());
  } else {
    a = s.Step / arc->Radius;
    if (kTwoPi / a < 16.0) a = kPi / 8.0;
    else if (s.Limit && kTwoPi / a > 96.0) a = kTwoPi / 96.0;
    if (arc->DeltaAngle / a < 8.0) a = arc->DeltaAngle / 8.0;
  }
  return ClampSegmentCount(arc->DeltaAngle / a + 1.0, 3, s.MaxPerCurve);
}

int SplineSegments(const SegmentSettings& s, CSpline* spline) {
  if (s.TargetMode) return TargetSegments(s, spline->GetLineLength()) + 1;
  return ClampSegmentCount(spline->GetLineLength() / s.Step, 3, s.Limit ? std::min(48, s.MaxPerCurve) : s.MaxPerCurve);
}

double Manhattan(double x0, double y0, double x1, double y1) { return std::fabs(x0 - x1) + std::fabs(y0 - y1); }

// Emits the interior points of a member walked towards (tx, ty); closing members walk from
// the last joint (fx, fy) back to point 0. isStraight: the member is a straight (known to the
// caller, which asks no cast then).
void EmitInterior(const SegmentSettings& s, CGraphic* member, bool isStraight, bool closing, double fx, double fy,
                  double tx, double ty, std::vector<T2DCoordDef>& points) {
  if (auto* straight = isStraight ? static_cast<CStraight*>(member) : nullptr) {
    if (!s.TargetMode) return;
    T2DPoint a = straight->GetStartPoint(), b = straight->GetEndPoint();
    if (std::fabs(a.x - tx) <= 0.0001 && std::fabs(a.y - ty) <= 0.0001) std::swap(a, b);
    const int n = TargetSegments(s, straight->GetLineLength());
    for (int k = 1; k < n; ++k) points.push_back(F(a.x + k * (b.x - a.x) / n, a.y + k * (b.y - a.y) / n));
    return;
  }
  if (auto* arc = ItemCast<CArc>(member)) {
    const int k = ArcPointCount(s, arc);
    const double step = arc->DeltaAngle / (k - 1);
    const double sx = arc->PositionX + arc->Radius * std::cos(arc->StartAngle);
    const double sy = arc->PositionY + arc->Radius * std::sin(arc->StartAngle);
    const double ex = arc->PositionX + arc->Radius * std::cos(arc->StartAngle + arc->DeltaAngle);
    const double ey = arc->PositionY + arc->Radius * std::sin(arc->StartAngle + arc->DeltaAngle);
    bool increasing = false;
    if (closing) increasing = Manhattan(ex, ey, fx, fy) > Manhattan(sx, sy, fx, fy);
    else increasing = !(Manhattan(ex, ey, tx, ty) >= Manhattan(sx, sy, tx, ty));
    for (int i = 1; i <= k - 2; ++i) {
      const int m = increasing ? i : k - 1 - i;
      const double a = arc->StartAngle + m * step;
      points.push_back(F(arc->PositionX + arc->Radius * std::cos(a), arc->PositionY + arc->Radius * std::sin(a)));
    }
    return;
  }
  if (auto* spline = ItemCast<CSpline>(member)) {
    const int ns = SplineSegments(s, spline);
    auto emit = [&](int m) {
      const T2DPoint p = spline->GetPoint(static_cast<double>(m) / ns);
      points.push_back(F(p.x + spline->PositionX, p.y + spline->PositionY));
    };
    const T2DPoint p0 = spline->GetPoint(0.0), p1 = spline->GetPoint(1.0);
    const double x0 = p0.x + spline->PositionX, y0 = p0.y + spline->PositionY;
    const double x1 = p1.x + spline->PositionX, y1 = p1.y + spline->PositionY;
    if (closing) {
      if (std::fabs(x1 - fx) <= 0.0001 && std::fabs(y1 - fy) <= 0.0001) {
        for (int m = ns - 1; m >= 1; --m) emit(m);
      } else {
        for (int m = 1; m <= ns - 1; ++m) emit(m);
      }
    } else {
      // A middle spline gives ns - 2 points: its last parameter step is a double one.
      if (std::hypot(x1 - tx, y1 - ty) < std::hypot(x0 - tx, y0 - ty)) {
        for (int m = 1; m <= ns - 2; ++m) emit(m);
      } else {
        for (int m = ns - 2; m >= 1; --m) emit(m);
      }
    }
  }
}

// The interior points a member gives at most.
double InteriorPoints(const SegmentSettings& s, CGraphic* member, bool isStraight) {
  if (auto* straight = isStraight ? static_cast<CStraight*>(member) : nullptr)
    return s.TargetMode ? TargetSegments(s, straight->GetLineLength()) : 0.0;
  if (auto* arc = ItemCast<CArc>(member)) return ArcPointCount(s, arc);
  if (auto* spline = ItemCast<CSpline>(member)) return SplineSegments(s, spline);
  return 0.0;
}

// The settings for an outline that keeps within kMaxOutlinePoints: when the curves of a huge
// outline (a text a hundred metres tall) would bring more, each member gets an equal share.
SegmentSettings WithinOutlineBudget(const SegmentSettings& s, const std::vector<CGraphic*>& members,
                                    const std::vector<char>& isStraight) {
  double total = static_cast<double>(members.size());
  // A straight gives none unless its length is divided (adding none leaves the sum as it is).
  for (std::size_t i = 0; i < members.size(); ++i)
    if (s.TargetMode || isStraight[i] == 0) total += InteriorPoints(s, members[i], isStraight[i] != 0);
  if (total <= kMaxOutlinePoints) return s;
  SegmentSettings coarse = s;
  coarse.MaxPerCurve = std::max(3, kMaxOutlinePoints / static_cast<int>(std::max<std::size_t>(members.size(), 1)));
  return coarse;
}

// A straight member's direction, length and farthest coordinate, from its ends as the chain
// reads them.
struct TStraightShape {
  double Dx = 0.0, Dy = 0.0, Length = 0.0, Reach = 0.0;
};

// Whether straight b goes on from straight a where they share an end (within 1e-9): a's other
// end lies before the shared one and b's other end beyond it, along x and along y alike (each
// more than 1e-8 off both shared ends). Then the straights' own test finds no meeting but at the
// shared end, however nearly parallel they are, which leaves nothing: whatever point it finds
// lies within both straights' ranges along both axes (to 1e-9), and those ranges meet only
// within 1e-9 of the shared ends (a's ends beyond its shared end on one side, b's on the other);
// taking them for collinear, it finds the middle two of the four ends along the line, the
// shared ends, an end of both; parallel, nothing. A point within 2e-9 of both shared ends lies
// at an end of both for the end test of a meeting (1e-4). Not with the tolerant test of
// crossings on, whose ranges reach 1e-4 farther. Neighbours along an outline cut into pieces
// finer than its arcs or edges mostly go on like this, at angles too slight for the test of a
// clear angle and yet not parallel enough for the test below.
[[gnu::always_inline]] inline bool GoOnFromSharedEnd(const T2DPoint& si, const T2DPoint& ei, const T2DPoint& sj,
                                                     const T2DPoint& ej) {
  if (TolerantIntersectionFlag) return false;
  constexpr double kApart = 1e-8;
  // Along one axis: a's far end below both shared ends and b's above them, or the other way.
  auto across = [](double farA, double sharedA, double sharedB, double farB) {
    return (farA < sharedA - kApart && farA < sharedB - kApart && farB > sharedA + kApart && farB > sharedB + kApart) ||
           (farA > sharedA + kApart && farA > sharedB + kApart && farB < sharedA - kApart && farB < sharedB - kApart);
  };
  auto goesOn = [&](const T2DPoint& farA, const T2DPoint& sharedA, const T2DPoint& sharedB, const T2DPoint& farB) {
    return std::fabs(sharedA.x - sharedB.x) <= 1e-9 && std::fabs(sharedA.y - sharedB.y) <= 1e-9 &&
           IsDefinedPoint(sharedA) && IsDefinedPoint(sharedB) && across(farA.x, sharedA.x, sharedB.x, farB.x) &&
           across(farA.y, sharedA.y, sharedB.y, farB.y);
  };
  return goesOn(si, ei, sj, ej) || goesOn(ei, si, sj, ej) || goesOn(si, ei, ej, sj) || goesOn(ei, si, ej, sj);
}

// Two straights that share an end (within 1e-9) and cross at a clear angle meet there only:
// the lines through them meet once, and the straights' own test finds that point close to the
// shared end, which leaves no meeting, or one at the shared end. Neighbours along an outline of
// straights are mostly such pairs. How clear the angle must be: the lines' crossing lies within
// (distance of the shared end from the other line) / sin(angle) of it, 1.5e-9 / 1e-4 at most,
// and rounding adds less than 2e-6 while the points lie within 1e5 of the origin; the end test
// of a meeting allows 1e-4. Farther out the angle must be as clear as it always had to be.
[[gnu::always_inline]] inline bool StraightsMeetOnlyAtSharedEnd(const T2DPoint& si, const T2DPoint& ei,
                                                                const TStraightShape& a, const T2DPoint& sj,
                                                                const T2DPoint& ej, const TStraightShape& b) {
  auto same = [](const T2DPoint& p, const T2DPoint& q) {
    return std::fabs(p.x - q.x) <= 1e-9 && std::fabs(p.y - q.y) <= 1e-9;
  };
  if (!(same(si, sj) || same(si, ej) || same(ei, sj) || same(ei, ej))) return false;
  if (!(std::isfinite(a.Length) && std::isfinite(b.Length) && a.Length >= 0.001 && b.Length >= 0.001)) return false;
  const double clearSine = std::max(a.Reach, b.Reach) <= 1e5 ? 1e-4 : 0.01;
  const double cross = a.Dx * b.Dy - a.Dy * b.Dx;
  if (std::fabs(cross) >= clearSine * a.Length * b.Length) return true;
  if (GoOnFromSharedEnd(si, ei, sj, ej)) return true;
  // Parallel to the last bits (the pieces an outline's straight edge is cut into): the
  // straights' own test takes them for parallel when its determinant, of the directions
  // stretched to 20 where shorter, stays below 1e-10. Then it finds no point, or (collinear)
  // only where the middle two of the four ends along the line lie within 0.0001: with a shared
  // end and both at least 0.001 long that is the shared end, an end of both; nothing remains
  // either way. Taken only where the determinant is sure to stay below, its rounding (a few
  // units of the last place of its products, the lengths' own within one) allowed for.
  const double stretch = std::max(1.0, 20.0 / a.Length) * std::max(1.0, 20.0 / b.Length) * (1.0 + 1e-12);
  const double products = std::fabs(a.Dx * b.Dy) + std::fabs(a.Dy * b.Dx);
  return stretch * (std::fabs(cross) + 64.0 * kDoubleEpsilon * products) < 1e-10;
}

// Whether two members' ends make a joint: within 0.001 of each other. The distance is never
// below either difference, nor the hypot, which is rounded faithfully: a difference beyond the
// tolerance answers without the distance.
[[gnu::always_inline]] inline bool EndsJoin(const T2DPoint& a, const T2DPoint& b) {
  const double dx = a.x - b.x, dy = a.y - b.y;
  if (!(std::fabs(dx) <= 0.001) || !(std::fabs(dy) <= 0.001)) return false;
  // Most joints of an outline are one point, at no distance, or nearly: within 0.0007 along
  // both axes the distance is below 0.00099 (and the hypot, rounded faithfully, with it).
  if (std::fabs(dx) <= 0.0007 && std::fabs(dy) <= 0.0007) return true;
  return std::hypot(dx, dy) <= 0.001;
}

// The working arrays of a chain's build, kept by the thread from one build to the next: an
// outline of thousands of lines needs megabytes of them, and fresh ones come as new pages
// every time.
struct TChainStore {
  std::vector<CGraphic*> Members;
  std::vector<char> IsStraight;
  std::vector<TStraightShape> Shapes;
  std::vector<std::pair<std::size_t, std::size_t>> NearPairs;
  std::vector<TIndexBox> Boxes;
  TIntersectionList Meetings;
  std::vector<TIntersectPoint2DStruct> Remaining;
  std::vector<TGroupJoint> Joints;
  std::vector<T2DPoint> Starts, Ends;
  std::vector<int> Uses;
  std::vector<std::array<int, 2>> JointsOf;
  std::vector<char> Taken;
  std::vector<T2DCoordDef> Points;
  bool InUse = false;

  void Released() {
    Members.clear();
    IsStraight.clear();
    NearPairs.clear();
    // Shapes keep their size: their entries are written before they are read.
    Meetings.clear();
    Remaining.clear();
    Joints.clear();
    Starts.clear();
    Ends.clear();
    Uses.clear();
    JointsOf.clear();
    Taken.clear();
    Points.clear();
  }
};

std::int8_t BuildChain(CPolygon& polygon, CDrawingPrim* group, bool removeRedundant, const SegmentSettings& wanted) {
  const TThreadStoreLease<TChainStore> store;
  std::vector<CGraphic*>& members = store->Members;
  // The straights (no class derives from CStraight), told once for everything below.
  std::vector<char>& isStraight = store->IsStraight;
  const int count = group->GetItemsCount();
  const TMembers items(group);
  for (int i = 0; i < count; ++i) {
    CDrawingPrim* item = items[i];
    if (item == nullptr) continue;
    if (typeid(*item) == typeid(CStraight)) {
      // IsZeroSizePrimitive's test of a straight and its length, without the casts.
      auto* straight = static_cast<CStraight*>(item);
      if (std::fabs(straight->DeltaX) <= 0.0001 && std::fabs(straight->DeltaY) <= 0.0001) continue;
      if (straight->CStraight::GetLineLength() <= 0.001) continue;
      members.push_back(straight);
      isStraight.push_back(1);
      continue;
    }
    auto* member = ItemCast<CGraphic>(item);
    if (member == nullptr) continue;
    if (IsZeroSizePrimitive(member) || member->GetLength() <= 0.001) continue;
    members.push_back(member);
    isStraight.push_back(0);
  }
  std::size_t splineCount = 0;
  for (std::size_t i = 0; i < members.size(); ++i) {
    CGraphic* member = members[i];
    double x = 0.0, y = 0.0;
    if (isStraight[i] || typeid(*member) != typeid(CSpline)) continue;
    ++splineCount;
    if (member->FindSelfIntersection(x, y)) return kSelfCrossingSpline;
  }
  const std::size_t m = members.size();
  std::vector<T2DPoint>& starts = store->Starts;
  std::vector<T2DPoint>& ends = store->Ends;
  starts.assign(m, T2DPoint{});
  ends.assign(m, T2DPoint{});
  std::vector<TStraightShape>& shapes = store->Shapes;
  if (shapes.size() < m) shapes.resize(m);
  for (std::size_t i = 0; i < m; ++i) {
    MemberEnd(members[i], isStraight[i] != 0, spFIRSTPOINT, starts[i]);
    MemberEnd(members[i], isStraight[i] != 0, spSECONDPOINT, ends[i]);
    if (!isStraight[i]) continue;
    const T2DPoint &a = starts[i], &b = ends[i];
    TStraightShape& shape = shapes[i];
    shape.Dx = b.x - a.x;
    shape.Dy = b.y - a.y;
    shape.Length = std::sqrt(shape.Dx * shape.Dx + shape.Dy * shape.Dy);
    shape.Reach = std::max({std::fabs(a.x), std::fabs(a.y), std::fabs(b.x), std::fabs(b.y)});
  }
  // Two straights that share an end and cross at a clear angle meet there only.
  auto meetOnlyAtSharedEnd = [&](std::size_t i, std::size_t j) {
    if (!isStraight[i] || !isStraight[j]) return false;
    return StraightsMeetOnlyAtSharedEnd(starts[i], ends[i], shapes[i], starts[j], ends[j], shapes[j]);
  };
  // Members whose boxes lie apart do not meet, nor can their ends be near each other: the near
  // pairs, in order, serve both searches below.
  std::vector<std::pair<std::size_t, std::size_t>>& nearPairs = store->NearPairs;
  bool oneChain = true;
  // One pair's meetings, the lists kept from pair to pair (most pairs of an outline meet at
  // one shared end only).
  TIntersectionList& meetings = store->Meetings;
  std::vector<TIntersectPoint2DStruct>& remaining = store->Remaining;
  nearPairs.reserve(m);
  // The members' boxes (their GetBounds), read once for the near pairs and the straights' tests.
  std::vector<TIndexBox>& boxes = store->Boxes;
  auto readBoxes = [&]() {
    boxes.resize(m);
    for (std::size_t i = 0; i < m; ++i)
      boxes[i] = isStraight[i] ? StraightBox(static_cast<CStraight*>(members[i])) : ItemBox(members[i]);
  };
  bool boxesRead = false;
  // A straight member as the test of two straights reads it, for the few pairs that the test of
  // a shared end leaves.
  auto straightMember = [&](std::size_t i) {
    const auto* straight = static_cast<CStraight*>(members[i]);
    return StraightMember(straight, boxesRead ? boxes[i] : StraightBox(straight));
  };
  // Whether (x, y) lies within 0.0001 of a defined end of member k, on the ends read once.
  auto atEndOf = [&](std::size_t k, double x, double y) {
    for (const T2DPoint* e : {&starts[k], &ends[k]})
      if (IsDefinedPoint(*e) && std::fabs(e->x - x) <= 0.0001 && std::fabs(e->y - y) <= 0.0001) return true;
    return false;
  };
  // Whether the pair meets nowhere but at ends; false (for good) once a pair does.
  auto meetAtEndsOnly = [&](std::size_t i, std::size_t j) {
    if (meetOnlyAtSharedEnd(i, j)) return oneChain;
    meetings.clear();
    remaining.clear();
    if (isStraight[i] && isStraight[j])
      StraightMeetings(straightMember(i), straightMember(j), members[i], members[j], meetings);
    else MemberMeetings(members[i], members[j], meetings);
    for (const auto& r : meetings)
      if (!(atEndOf(i, r.X, r.Y) && atEndOf(j, r.X, r.Y))) remaining.push_back(r);
    if (remaining.size() > 2) oneChain = false;
    for (const auto& r : remaining)
      if (!atEndOf(i, r.X, r.Y) && !atEndOf(j, r.X, r.Y)) oneChain = false;
    return oneChain;
  };
  std::vector<TGroupJoint>& joints = store->Joints;
  // Room for the joints the pairs find until they outnumber the members (two at most a pair),
  // written in place; the list is cut to those found before it is read.
  joints.resize(m + 2);
  std::size_t jointCount = 0;
  auto near = [](const T2DPoint& a, const T2DPoint& b) { return EndsJoin(a, b); };
  // Tests the pair (i, j); false once the joints outnumber the members.
  auto pair = [&](std::size_t i, std::size_t j) {
    if (near(starts[i], starts[j]) || near(starts[i], ends[j]))
      joints[jointCount++] = TGroupJoint{starts[i].x, starts[i].y, static_cast<int>(i), static_cast<int>(j)};
    if (near(ends[i], starts[j]) || near(ends[i], ends[j]))
      joints[jointCount++] = TGroupJoint{ends[i].x, ends[i].y, static_cast<int>(i), static_cast<int>(j)};
    return jointCount <= m;
  };
  // Whether the joints found pair the members off: as many as members, two to each (the list
  // cut to them first).
  auto twoEach = [&]() {
    joints.resize(jointCount);
    if (joints.size() != m) return false;
    std::vector<int>& uses = store->Uses;
    uses.assign(m, 0);
    for (const TGroupJoint& joint : joints) {
      ++uses[joint.A];
      ++uses[joint.B];
    }
    for (int u : uses)
      if (u != 2) return false;
    return true;
  };
  // The joints where members' ends meet, in pair order: whether every member has two.
  auto pairedOff = [&]() {
    bool few = true;
    if (SpatialIndexingEnabled()) {
      // Ends within 0.001 of each other lie in boxes within 0.001 of each other.
      for (const auto& [i, j] : nearPairs) {
        if (pair(i, j)) continue;
        few = false;
        break;
      }
    } else {
      for (std::size_t i = 0; i < m && few; ++i)
        for (std::size_t j = i + 1; j < m && few; ++j) few = pair(i, j);
    }
    return few && twoEach();
  };
  // Either test alone says the members form no one chain. Straights and arcs are paired off
  // first: an outline whose ends do not meet (an offset contour with gaps the clean-up closes)
  // is then not intersected pair by pair. Their pair tests change nothing and throw nothing, so
  // the order leaves the answer as it is; a spline's tests keep their place before the joints.
  if (SpatialIndexingEnabled() && splineCount == 0) {
    // Ends within 0.001 of each other lie in boxes within 0.001 of each other: the joints are
    // looked for as the near pairs come.
    bool few = true;
    readBoxes();
    boxesRead = true;
    ForEachNearBoxPair(boxes, kPairReach, [&](std::size_t i, std::size_t j) {
      nearPairs.emplace_back(i, j);
      few = pair(i, j);
      return few;
    });
    if (!few || !twoEach()) return kNotOneChain;
    for (const auto& [i, j] : nearPairs)
      if (!meetAtEndsOnly(i, j)) return kNotOneChain;
  } else {
    ForEachNearPair(members, kPairReach, [&](std::size_t i, std::size_t j) {
      nearPairs.emplace_back(i, j);
      return meetAtEndsOnly(i, j);
    });
    if (!oneChain || !pairedOff()) return kNotOneChain;
  }
  if (m == 0) return kNothingLeft;

  const SegmentSettings s = WithinOutlineBudget(wanted, members, isStraight);
  // The walk takes, at each member, the earliest joint left that holds it; every member holds
  // exactly two joints, so its own two are all there is to look at.
  std::vector<std::array<int, 2>>& jointsOf = store->JointsOf;
  jointsOf.assign(m, std::array<int, 2>{-1, -1});
  for (std::size_t k = 0; k < joints.size(); ++k) {
    for (int member : {joints[k].A, joints[k].B}) {
      std::array<int, 2>& slots = jointsOf[static_cast<std::size_t>(member)];
      (slots[0] < 0 ? slots[0] : slots[1]) = static_cast<int>(k);
    }
  }
  std::vector<char>& taken = store->Taken;
  taken.assign(joints.size(), 0);
  std::vector<T2DCoordDef>& points = store->Points;
  points.push_back(F(joints[0].X, joints[0].Y));
  const double x0 = joints[0].X, y0 = joints[0].Y;
  int current = joints[0].B;
  double lastX = joints[0].X, lastY = joints[0].Y;
  taken[0] = 1;
  for (std::size_t left = joints.size() - 1; left > 0; --left) {
    int found = -1;
    for (int k : jointsOf[static_cast<std::size_t>(current)])
      if (k >= 0 && !taken[static_cast<std::size_t>(k)] && (found < 0 || k < found)) found = k;
    if (found < 0) {
      polygon.SetPointCount(0);
      return kWalkLost;
    }
    const TGroupJoint joint = joints[static_cast<std::size_t>(found)];
    // A straight gives no interior points unless its length is divided.
    if (!isStraight[current] || s.TargetMode)
      EmitInterior(s, members[current], isStraight[current] != 0, false, lastX, lastY, joint.X, joint.Y, points);
    points.push_back(F(joint.X, joint.Y));
    current = joint.A == current ? joint.B : joint.A;
    lastX = joint.X;
    lastY = joint.Y;
    taken[static_cast<std::size_t>(found)] = 1;
  }
  EmitInterior(s, members[current], isStraight[current] != 0, true, lastX, lastY, x0, y0, points);

  SetPoints(polygon, points);
  if (!s.TargetMode && removeRedundant) polygon.RemoveRedundantPoints();
  polygon.UpdateProperties();
  return kBuilt;
}

// The working arrays of BuildStraightChain, kept by the thread as the chain's build keeps its own.
struct TStraightChainStore {
  std::vector<T2DPoint> Starts, Ends;
  std::vector<TStraightShape> Shapes;
  std::vector<TIndexBox> Boxes, ChainBoxes, RunBoxes;
  std::vector<std::pair<int, int>> RunPairs;
  TIntersectionList Meetings;
  std::vector<T2DCoordDef> Points;
  bool InUse = false;
};

}  // namespace

bool BuildStraightChain(CPolygon& polygon, const std::vector<CGraphic*>& members,
                        const std::vector<std::uint32_t>& chain) {
  std::vector<TStraightChainRead> reads(members.size());
  for (std::size_t i = 0; i < members.size(); ++i) {
    TStraightChainRead& read = reads[i];
    read.Plain = typeid(*members[i]) == typeid(CStraight);
    if (!read.Plain) continue;
    auto* straight = static_cast<CStraight*>(members[i]);
    read.Start = StraightEnd(straight, spFIRSTPOINT);
    read.End = StraightEnd(straight, spSECONDPOINT);
    read.DeltaX = straight->DeltaX;
    read.DeltaY = straight->DeltaY;
  }
  return BuildStraightChain(polygon, members, reads, chain);
}

bool BuildStraightChain(CPolygon& polygon, const std::vector<CGraphic*>& members,
                        const std::vector<TStraightChainRead>& reads, const std::vector<std::uint32_t>& chain) {
  const std::size_t m = members.size();
  if (m < 3 || m > 0x3fffffff || chain.size() != m || reads.size() != m || chain[0] != 0 ||
      polygon.SegmentTarget > 0 || !SpatialIndexingEnabled())
    return false;
  const TThreadStoreLease<TStraightChainStore> store;
  std::vector<T2DPoint>& starts = store->Starts;
  std::vector<T2DPoint>& ends = store->Ends;
  std::vector<TStraightShape>& shapes = store->Shapes;
  std::vector<TIndexBox>& boxes = store->Boxes;
  starts.resize(m);
  ends.resize(m);
  shapes.resize(m);
  boxes.resize(m);
  // Far out the sums below would lose what the tolerances measure; the build answers those.
  constexpr double kFarthest = 1e12, kReach = kPairReach;
  for (std::size_t i = 0; i < m; ++i) {
    const TStraightChainRead& read = reads[i];
    // Every member must be a straight the build keeps (the same tests as it makes; a straight's
    // length is the root of its delta's squares).
    if (!read.Plain) return false;
    if (std::fabs(read.DeltaX) <= 0.0001 && std::fabs(read.DeltaY) <= 0.0001) return false;
    if (!(std::sqrt(read.DeltaX * read.DeltaX + read.DeltaY * read.DeltaY) > 0.001)) return false;
    const T2DPoint a = read.Start, b = read.End;
    if (!(std::fabs(a.x) < kFarthest && std::fabs(a.y) < kFarthest && std::fabs(b.x) < kFarthest &&
          std::fabs(b.y) < kFarthest))
      return false;
    starts[i] = a;
    ends[i] = b;
    TStraightShape& shape = shapes[i];
    shape.Dx = b.x - a.x;
    shape.Dy = b.y - a.y;
    shape.Length = std::sqrt(shape.Dx * shape.Dx + shape.Dy * shape.Dy);
    shape.Reach = std::max({std::fabs(a.x), std::fabs(a.y), std::fabs(b.x), std::fabs(b.y)});
    // The straight's box (GetBounds) as its pairs compare it: the ends' least and greatest.
    boxes[i] = TIndexBox{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
  }

  // The pairs the build tests are those (i < j) whose box i grown by kPairReach meets box j. The
  // walk puts lines that lie together in runs of a few: two lines can only make such a pair
  // where their runs' boxes lie within twice the reach (room for rounding), pairs of runs that
  // the sweep finds among a few times fewer boxes; within them every pair of lines is asked.
  constexpr std::size_t kRun = 16;
  const std::size_t runs = (m + kRun - 1) / kRun;
  std::vector<TIndexBox>& runBoxes = store->RunBoxes;
  runBoxes.resize(runs);
  for (std::size_t r = 0; r < runs; ++r) {
    TIndexBox box = boxes[chain[r * kRun]];
    for (std::size_t k = r * kRun + 1; k < std::min(m, (r + 1) * kRun); ++k) {
      const TIndexBox& own = boxes[chain[k]];
      box.MinX = std::min(box.MinX, own.MinX);
      box.MinY = std::min(box.MinY, own.MinY);
      box.MaxX = std::max(box.MaxX, own.MaxX);
      box.MaxY = std::max(box.MaxY, own.MaxY);
    }
    runBoxes[r] = box;
  }
  std::vector<std::pair<int, int>>& runPairs = store->RunPairs;
  if (!NearPairsBySweep(runBoxes, 2 * kReach, runPairs)) return false;

  TIntersectionList& meetings = store->Meetings;
  const auto atEndOf = [&](std::size_t k, double x, double y) {
    for (const T2DPoint* e : {&starts[k], &ends[k]})
      if (IsDefinedPoint(*e) && std::fabs(e->x - x) <= 0.0001 && std::fabs(e->y - y) <= 0.0001) return true;
    return false;
  };
  // The build's tests of one pair of lines: the joints it adds, and false where it finds the
  // two meet other than end to end, or the joints outnumber the lines.
  std::size_t joints = 0;
  // Asked of the pairs that come near (about one per line): kept out of the sifting loops.
  const auto tested = [&](std::size_t i, std::size_t j) __attribute__((noinline)) {
    if (EndsJoin(starts[i], starts[j]) || EndsJoin(starts[i], ends[j])) ++joints;
    if (EndsJoin(ends[i], starts[j]) || EndsJoin(ends[i], ends[j])) ++joints;
    if (joints > m) return false;
    if (StraightsMeetOnlyAtSharedEnd(starts[i], ends[i], shapes[i], starts[j], ends[j], shapes[j])) return true;
    meetings.clear();
    StraightMeetings(StraightMember(static_cast<CStraight*>(members[i])),
                     StraightMember(static_cast<CStraight*>(members[j])), members[i], members[j], meetings);
    std::size_t remaining = 0;
    for (const auto& r : meetings) {
      const bool onI = atEndOf(i, r.X, r.Y), onJ = atEndOf(j, r.X, r.Y);
      if (onI && onJ) continue;
      ++remaining;
      if (!onI && !onJ) return false;
    }
    return remaining <= 2;
  };
  const auto passes = [&](std::uint32_t u, std::uint32_t v) __attribute__((always_inline)) {
    const std::size_t i = std::min(u, v), j = std::max(u, v);
    const TIndexBox &bi = boxes[i], &bj = boxes[j];
    // Most pairs of lines in runs that lie together are no pair the build asks about.
    if (!(bi.MinX - kReach <= bj.MaxX && bj.MinX <= bi.MaxX + kReach && bi.MinY - kReach <= bj.MaxY &&
          bj.MinY <= bi.MaxY + kReach)) [[likely]]
      return true;
    return tested(i, j);
  };
  // A box grown by twice the reach meets every box the build's test would let meet it: the
  // pairs are sifted on that first (and on the other run's box), then asked as the build asks.
  const auto grownBy2 = [](const TIndexBox& b) { return b.Grown(2 * kReach); };
  std::vector<TIndexBox>& chainBoxes = store->ChainBoxes;
  chainBoxes.resize(m);
  for (std::size_t k = 0; k < m; ++k) chainBoxes[k] = boxes[chain[k]];
  // Within a run, the box of the run's lines from each one on: a box that misses it meets none
  // of them. Along an outline the lines after the next one mostly lie beyond it.
  TIndexBox onward[kRun];
  for (std::size_t r = 0; r < runs; ++r) {
    const std::size_t from = r * kRun, end = std::min(m, (r + 1) * kRun);
    onward[end - 1 - from] = chainBoxes[end - 1];
    for (std::size_t k = end - 1; k-- > from;) {
      const TIndexBox &own = chainBoxes[k], &later = onward[k + 1 - from];
      onward[k - from] = TIndexBox{std::min(own.MinX, later.MinX), std::min(own.MinY, later.MinY),
                                   std::max(own.MaxX, later.MaxX), std::max(own.MaxY, later.MaxY)};
    }
    for (std::size_t a = from; a + 1 < end; ++a) {
      const TIndexBox grownA = grownBy2(chainBoxes[a]);
      for (std::size_t b = a + 1; b < end && grownA.Meets(onward[b - from]); ++b)
        if (grownA.Meets(chainBoxes[b]) && !passes(chain[a], chain[b])) return false;
    }
  }
  for (const auto& [ra, rb] : runPairs) {
    const std::size_t fromA = static_cast<std::size_t>(ra) * kRun, endA = std::min(m, fromA + kRun);
    const std::size_t fromB = static_cast<std::size_t>(rb) * kRun, endB = std::min(m, fromB + kRun);
    const TIndexBox grownRunB = grownBy2(runBoxes[static_cast<std::size_t>(rb)]);
    for (std::size_t a = fromA; a < endA; ++a) {
      if (!grownRunB.Meets(chainBoxes[a])) continue;
      const TIndexBox grownA = grownBy2(chainBoxes[a]);
      for (std::size_t b = fromB; b < endB; ++b)
        if (grownA.Meets(chainBoxes[b]) && !passes(chain[a], chain[b])) return false;
    }
  }
  if (joints != m) return false;

  // Every joint the build found is where the walk goes from one member to the next, when each
  // step of the walk (the last back to the first too) has one: m steps, m joints. The joint of a
  // pair lies on the end of its first member that meets the other.
  const auto jointOf = [&](std::uint32_t a, std::uint32_t b, T2DPoint& at) {
    const std::size_t i = std::min(a, b), j = std::max(a, b);
    if (EndsJoin(starts[i], starts[j]) || EndsJoin(starts[i], ends[j])) at = starts[i];
    else if (EndsJoin(ends[i], starts[j]) || EndsJoin(ends[i], ends[j])) at = ends[i];
    else return false;
    return true;
  };
  // The build's walk starts at the first joint of member 0, the one it shares with the lower of
  // its two neighbours, and goes on to that neighbour.
  std::vector<T2DCoordDef>& points = store->Points;
  points.resize(m);
  const bool forward = chain[1] < chain[m - 1];
  for (std::size_t k = 0; k < m; ++k) {
    T2DPoint at;
    if (!jointOf(chain[k], chain[k + 1 < m ? k + 1 : 0], at)) return false;
    points[forward ? k : m - 1 - k] = F(at.x, at.y);
  }
  DropTriangulation(polygon);
  SetPoints(polygon, points);
  polygon.RemoveRedundantPoints();
  polygon.UpdateProperties();
  return true;
}

namespace {

// A round outline of the radius about the centre: a circle's, or a whole-turn arc's.
std::int8_t BuildFromRound(CPolygon& polygon, double cx, double cy, double r) {
  if (r <= 0.0001) return kNothingLeft;
  double a = 0.0;
  if (polygon.SegmentTarget >= 1) {
    const double c = kTwoPi * r;
    const double b = c / polygon.SegmentTarget;
    double segments = std::ceil(c / b);
    if (segments < polygon.MinSegments) segments = polygon.MinSegments;
    a = kTwoPi / segments;
  } else {
    a = polygon.Step / r;
    if (kTwoPi / a < 16.0) a = kPi / 8.0;
    else if (polygon.LimitSegments && kTwoPi / a > 96.0) a = kTwoPi / 96.0;
  }
  const int n = ClampSegmentCount(kTwoPi / a, 0);
  if (n < 1) return kNothingLeft;
  // A random start within the first half step keeps neighbouring circles from lining up; it comes
  // from the generator of the build running on this thread, so a build's circles are its own.
  const double start = (NextSolidRandom() % 1000) * 0.001 * (kPi / n);
  std::vector<T2DCoordDef> points(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    const double angle = start + i * (kTwoPi / n);
    points[i] = F(cx + r * std::cos(angle), cy + r * std::sin(angle));
  }
  DropTriangulation(polygon);
  SetPoints(polygon, points);
  polygon.Clockwise = false;
  polygon.Concave = false;
  polygon.Area = kPi * r * r;
  polygon.Centroid = F(cx, cy);
  return kBuilt;
}

}  // namespace

std::int8_t BuildFromCircle(CPolygon& polygon, CCircle* circle) {
  return BuildFromRound(polygon, circle->PositionX, circle->PositionY, circle->Radius);
}

// An arc of a whole turn bounds the same disc as a circle: a pocket drawn as one arc nests its
// islands and finds its enclosing region as a circle would.
namespace {
CArc* WholeTurnArc(CDrawingPrim* item) {
  if (typeid(*item) != typeid(CArc)) return nullptr;
  auto* arc = static_cast<CArc*>(item);
  return arc->IsWholeTurn() ? arc : nullptr;
}
}  // namespace

std::int8_t BuildFromClosedSpline(CPolygon& polygon, CSpline* spline) {
  if (std::fabs(spline->PX[0] - spline->PX[3]) > 0.0001 || std::fabs(spline->PY[0] - spline->PY[3]) > 0.0001)
    return kNotOneChain;
  const double length = spline->GetLineLength();
  int n = 0;
  if (polygon.SegmentTarget >= 1) {
    const double b = length / polygon.SegmentTarget;
    n = b > 0.0 ? ClampSegmentCount(std::ceil(length / b), 0) : 0;
    if (n < polygon.MinSegments) n = std::min(polygon.MinSegments, kMaxCurveSegments);
  } else {
    n = ClampSegmentCount(length / polygon.Step, 3, polygon.LimitSegments ? 48 : kMaxCurveSegments);
  }
  if (n < 3) n = 3;
  std::vector<T2DCoordDef> points(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    const T2DPoint p = spline->GetPoint(static_cast<double>(i) / n);
    points[i] = F(p.x + spline->PositionX, p.y + spline->PositionY);
  }
  DropTriangulation(polygon);
  SetPoints(polygon, points);
  polygon.UpdateProperties();
  polygon.RemoveRedundantPoints();
  return kBuilt;
}

std::int8_t BuildFromGroup(CPolygon& polygon, CDrawingPrim* item, bool removeRedundant) {
  DropTriangulation(polygon);
  if (ItemCast<CGraphic>(item) == nullptr) {
    // A group: its members over the whole tree.
    const int count = item->GetItemsCount();
    if (count == 0) return kNothing;
    SegmentSettings s;
    s.Step = polygon.Step;
    s.Limit = polygon.LimitSegments;
    s.MinSegments = polygon.MinSegments;
    if (polygon.SegmentTarget > 0) {
      double total = 0.0;
      for (int i = 0; i < count; ++i) total += item->GetItem(i)->GetLength();
      s.TargetMode = total > 0.0;
      s.Unit = total / polygon.SegmentTarget;
    }
    if (count == 1) {
      CDrawingPrim* member = item->GetItem(0);
      if (typeid(*member) == typeid(CCircle)) return BuildFromCircle(polygon, static_cast<CCircle*>(member));
      if (typeid(*member) == typeid(CSpline)) return BuildFromClosedSpline(polygon, static_cast<CSpline*>(member));
      if (CArc* arc = WholeTurnArc(member)) return BuildFromRound(polygon, arc->PositionX, arc->PositionY, arc->Radius);
      return kNothing;
    }
    const TMembers members(item);
    for (int i = 0; i < count; ++i) {
      CDrawingPrim* member = members[i];
      if (typeid(*member) == typeid(CStraight)) continue;
      if (IsText(member) || ItemCast<CCircle>(member) != nullptr) return kTextOrCircleInChain;
    }
    try {
      return BuildChain(polygon, item, removeRedundant, s);
    } catch (const std::exception& e) {
      // The outline simply does not close; the user learns why unless it was already said.
      if (!IsSilentException(e)) ShowError(e.what());
      return kBuildError;
    }
  }
  if (typeid(*item) == typeid(CCircle)) return BuildFromCircle(polygon, static_cast<CCircle*>(item));
  if (typeid(*item) == typeid(CSpline)) return BuildFromClosedSpline(polygon, static_cast<CSpline*>(item));
  if (CArc* arc = WholeTurnArc(item)) return BuildFromRound(polygon, arc->PositionX, arc->PositionY, arc->Radius);
  if (IsText(item)) {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    item->GetBounds(x1, y1, x2, y2);
    SetPoints(polygon, {F(x1, y1), F(x1, y2), F(x2, y2), F(x2, y1)});
    polygon.UpdateProperties();
    if (polygon.Area > 0.0001) {
      polygon.RemoveRedundantPoints();
      return kBuilt;
    }
    return kBuildError;
  }
  return kNothing;
}
