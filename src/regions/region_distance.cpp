#include "regions/region_distance.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "geometry/distances.h"
#include "geometry/spatial_index.h"
#include "regions/ce_crossings.h"

namespace {

// A later distance replaces the best one only when it is shorter by more than this (held in
// single precision, as the checks have always compared).
const double kReplaceMargin = static_cast<double>(0.0001f);

CEStraight FromSegment(const TSegment2D& s) { return CEStraight(s.Start, s.End); }

TSegment2D SegmentOf(const CEPoint& a, const CEPoint& b) { return TSegment2D{a, b}; }

// The first candidate of the smallest length (a later one must be strictly shorter); null for
// none.
const CEStraight* ShortestCandidate(const std::vector<CEStraight>& candidates) {
  const CEStraight* best = nullptr;
  double bestLength = 0.0;
  for (const CEStraight& c : candidates) {
    const double length = c.GetLength();
    if (!best || length < bestLength) {
      best = &c;
      bestLength = length;
    }
  }
  return best;
}

double TakeShortest(const std::vector<CEStraight>& candidates, TPointPair* pair) {
  const CEStraight* best = ShortestCandidate(candidates);
  if (!best) return kNoDistance;
  if (pair) *pair = TPointPair{best->Start, best->End};
  return best->GetLength();
}

float Single(double v) { return static_cast<float>(v); }

// The candidates of one measure of two primitives, emptied: kept by the thread with their room,
// as a region's distance measures its primitives by the hundred.
std::vector<CEStraight>& CandidateList() {
  thread_local std::vector<CEStraight> candidates;
  candidates.clear();
  return candidates;
}

}  // namespace

void ClearPointPair(TPointPair* pair) {
  if (pair) *pair = TPointPair{};
}

void CopyPointPair(const TPointPair* from, TPointPair* to) {
  if (from && to) *to = *from;
}

void AddRadialCandidates(const CECircle& c, const CEStraight& s, std::vector<CEStraight>& candidates) {
  if (!s.IsNonDegenerate()) return;
  TCrossPoint first, second;
  if (!SolveLineCircle(s, c, first, second)) return;
  for (const TCrossPoint& x : {first, second})
    if (c.IsPointOn(x.Point)) candidates.emplace_back(s.Start, x.Point);
}

float CalcMinDistanceStraightStraight(const TSegmentRecord& r1, const TSegmentRecord& r2, TPointPair* pair) {
  ClearPointPair(pair);
  const CEStraight s1({r1.X1, r1.Y1}, {r1.X2, r1.Y2});
  const CEStraight s2({r2.X1, r2.Y1}, {r2.X2, r2.Y2});
  if (!s1.IsNonDegenerate() || !s2.IsNonDegenerate()) return static_cast<float>(kNoDistance);
  if ((s1.IsPointOn(s2.Start) && s1.IsPointOn(s2.End)) || (s2.IsPointOn(s1.Start) && s2.IsPointOn(s1.End)) ||
      CEPrimitive::Intersects(&s1, &s2))
    return 0.0f;
  // The kernel's shortest connector works on the coordinates in single precision.
  const TSegment2D a{{Single(r1.X1), Single(r1.Y1)}, {Single(r1.X2), Single(r1.Y2)}};
  const TSegment2D b{{Single(r2.X1), Single(r2.Y1)}, {Single(r2.X2), Single(r2.Y2)}};
  const TSegment2D shortest = ShortestConnector(a, b);
  if (pair) *pair = TPointPair{shortest.Start, shortest.End};
  return static_cast<float>(shortest.Length());
}

double CalcMinDistanceStraightArc(const CEStraight& line, const CECircle& curve, TPointPair* pair) {
  ClearPointPair(pair);
  std::vector<CEStraight>& candidates = CandidateList();
  const TSegment2D segment = line.Segment();
  const CEPoint centre = curve.Centre;

  // Through the foot of the perpendicular from the centre, when the foot is on the straight.
  const CEStraight perpendicular = FromSegment(PerpendicularFromPoint(segment, nullptr, centre.x, centre.y));
  if (CEPrimitive::Intersects(&perpendicular, &line)) AddRadialCandidates(curve, perpendicular, candidates);

  if (curve.GetKind() == 'A') {
    const CEPoint ends[2] = {curve.GetStartPoint(), curve.GetEndPoint()};
    for (const TSegment2D& c : EndPointConnectors(segment, SegmentOf(ends[0], ends[1])))
      candidates.push_back(FromSegment(c));
    // The perpendiculars from the arc's ends whose feet are on the straight.
    for (const CEPoint& e : ends) {
      const CEStraight fromEnd = FromSegment(PerpendicularFromPoint(segment, nullptr, e.x, e.y));
      if (CEPrimitive::Intersects(&fromEnd, &line)) candidates.emplace_back(GetAnyCrossing().Point, e);
    }
  }
  // Through the centre from the straight's ends.
  for (const CEPoint& q : {line.Start, line.End}) AddRadialCandidates(curve, CEStraight(q, centre), candidates);
  return TakeShortest(candidates, pair);
}

double CalcMinDistanceArcArc(const CECircle& p, const CECircle& q, TPointPair* pair) {
  ClearPointPair(pair);
  std::vector<CEStraight>& candidates = CandidateList();
  const bool pArc = p.GetKind() == 'A', qArc = q.GetKind() == 'A';
  if (PointsEqual(p.Centre, q.Centre) && !pArc && !qArc) {
    const double inner = std::min(p.Radius, q.Radius), outer = std::max(p.Radius, q.Radius);
    candidates.emplace_back(CEPoint{p.Centre.x + inner, p.Centre.y}, CEPoint{p.Centre.x + outer, p.Centre.y});
  }
  if (PointsDiffer(p.Centre, q.Centre)) {
    // Along the line through both centres.
    const CEStraight centres(p.Centre, q.Centre);
    TCrossPoint first, second;
    if (SolveLineCircle(centres, p, first, second)) {
      for (const TCrossPoint& x : {first, second})
        if (p.IsPointOn(x.Point)) AddRadialCandidates(q, CEStraight(x.Point, q.Centre), candidates);
    }
  }
  if (pArc) {
    for (const CEPoint& e : {p.GetStartPoint(), p.GetEndPoint()})
      AddRadialCandidates(q, CEStraight(e, q.Centre), candidates);
  }
  if (qArc) {
    for (const CEPoint& e : {q.GetStartPoint(), q.GetEndPoint()})
      AddRadialCandidates(p, CEStraight(e, p.Centre), candidates);
  }
  if (pArc && qArc) {
    for (const TSegment2D& c : EndPointConnectors(SegmentOf(p.GetStartPoint(), p.GetEndPoint()),
                                                  SegmentOf(q.GetStartPoint(), q.GetEndPoint())))
      candidates.push_back(FromSegment(c));
  }
  return TakeShortest(candidates, pair);
}

namespace {

// The distance between two primitives of different regions, with the closest points.
double PrimitiveDistance(const CEPrimitive* pa, const CEPrimitive* pb, TPointPair* found) {
  const bool aStraight = pa->GetKind() == 'S', bStraight = pb->GetKind() == 'S';
  if (aStraight && bStraight) {
    const CEStraight& s = static_cast<const CEStraight&>(*pa);
    const CEStraight& t = static_cast<const CEStraight&>(*pb);
    return CalcMinDistanceStraightStraight({s.Start.x, s.Start.y, s.End.x, s.End.y},
                                           {t.Start.x, t.Start.y, t.End.x, t.End.y}, found);
  }
  if (aStraight)
    return CalcMinDistanceStraightArc(static_cast<const CEStraight&>(*pa), static_cast<const CECircle&>(*pb), found);
  if (bStraight)
    return CalcMinDistanceStraightArc(static_cast<const CEStraight&>(*pb), static_cast<const CECircle&>(*pa), found);
  return CalcMinDistanceArcArc(static_cast<const CECircle&>(*pa), static_cast<const CECircle&>(*pb), found);
}

// Room around the primitives' boxes for the crossing test's tolerances, so that pieces that
// touch within them lie at box distance 0.
constexpr double kBoxReach = 0.001;

TIndexBox BoxOf(const CEPrimitive* p) {
  TIndexBox box;
  p->GetBounds(box.MinX, box.MinY, box.MaxX, box.MaxY);
  return box.Grown(kBoxReach);
}

// Every pair, in order: the reference the indexed search is checked against.
double PlainMinDistance(CERegion* a, CERegion* b, TPointPair* pair) {
  double best = kNoDistance;
  for (const CEPrimitive* pa = a->First; pa; pa = pa->Next) {
    for (const CEPrimitive* pb = b->First; pb; pb = pb->Next) {
      if (CEPrimitive::Intersects(pa, pb)) return 0.0;
      TPointPair found;
      const double d = PrimitiveDistance(pa, pb, &found);
      // A pair without any candidate measures kNoDistance and so never wins.
      if (best - kReplaceMargin > d) {
        best = d;
        CopyPointPair(&found, pair);
      }
    }
  }
  return best;
}

}  // namespace

double CalcMinDistanceBetweenCERegions(CERegion* a, CERegion* b, TPointPair* pair) {
  ClearPointPair(pair);
  if (!a || !b) return kNoDistance;
  if (!SpatialIndexingEnabled()) return PlainMinDistance(a, b, pair);
  if (!a->First || !b->First) return kNoDistance;
  // Kept from call to call: the queries come by the thousand, and memory freed and taken
  // again each time costs more than the search.
  thread_local std::vector<const CEPrimitive*> ours, others;
  thread_local std::vector<TIndexBox> ourBoxes, otherBoxes;
  auto collect = [](const CERegion* region, std::vector<const CEPrimitive*>& items, std::vector<TIndexBox>& boxes) {
    items.clear();
    boxes.clear();
    for (const CEPrimitive* p = region->First; p; p = p->Next) {
      items.push_back(p);
      boxes.push_back(BoxOf(p));
    }
  };
  collect(a, ours, ourBoxes);
  collect(b, others, otherBoxes);
  auto boxDistance = [](const TIndexBox& p, const TIndexBox& q) {
    const double dx = std::max({0.0, q.MinX - p.MaxX, p.MinX - q.MaxX});
    const double dy = std::max({0.0, q.MinY - p.MaxY, p.MinY - q.MaxY});
    return std::hypot(dx, dy);
  };
  auto boxAround = [](const std::vector<TIndexBox>& boxes) {
    TIndexBox all = boxes.front();
    for (const TIndexBox& box : boxes) {
      all.MinX = std::min(all.MinX, box.MinX);
      all.MinY = std::min(all.MinY, box.MinY);
      all.MaxX = std::max(all.MaxX, box.MaxX);
      all.MaxY = std::max(all.MaxY, box.MaxY);
    }
    return all;
  };
  auto nearestTo = [&](const std::vector<TIndexBox>& boxes, const TIndexBox& to) {
    std::size_t best = 0;
    double bestDistance = boxDistance(boxes[0], to);
    for (std::size_t i = 1; i < boxes.size(); ++i)
      if (const double d = boxDistance(boxes[i], to); d < bestDistance) {
        best = i;
        bestDistance = d;
      }
    return best;
  };
  // A bound the answer cannot exceed: the distance of one pair that lies near the other
  // outline. Only the primitives whose boxes come within it of the other outline's box take
  // part; for outlines side by side that leaves the few that face each other.
  double bound = kNoDistance;
  {
    const std::size_t i = nearestTo(ourBoxes, boxAround(otherBoxes));
    const std::size_t j = nearestTo(otherBoxes, ourBoxes[i]);
    if (CEPrimitive::Intersects(ours[i], others[j])) return 0.0;
    bound = PrimitiveDistance(ours[i], others[j], nullptr);
  }
  if (bound < kNoDistance) bound += 2 * kBoxReach + kReplaceMargin;
  auto keepNear = [&](std::vector<const CEPrimitive*>& items, std::vector<TIndexBox>& boxes, const TIndexBox& to) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (boxDistance(boxes[i], to) > bound) continue;
      items[kept] = items[i];
      boxes[kept++] = boxes[i];
    }
    items.resize(kept);
    boxes.resize(kept);
  };
  keepNear(ours, ourBoxes, boxAround(otherBoxes));
  if (ours.empty()) return kNoDistance;
  keepNear(others, otherBoxes, boxAround(ourBoxes));
  if (others.empty()) return kNoDistance;

  const CSpatialIndex index(otherBoxes);
  // Each primitive of a meets b's primitives nearest first, until their boxes lie farther than
  // the best distance so far: no primitive inside a box can come nearer than the box.
  double best = kNoDistance;
  bool crossing = false;
  for (std::size_t i = 0; i < ours.size() && !crossing; ++i) {
    const CEPrimitive* pa = ours[i];
    index.VisitNearest(ourBoxes[i], [&](int id, double distance) {
      if (distance - 2 * kBoxReach >= best - kReplaceMargin) return false;
      const CEPrimitive* pb = others[static_cast<std::size_t>(id)];
      if (distance == 0.0 && CEPrimitive::Intersects(pa, pb)) {
        crossing = true;
        return false;
      }
      TPointPair found;
      const double d = PrimitiveDistance(pa, pb, &found);
      if (best - kReplaceMargin > d) {
        best = d;
        CopyPointPair(&found, pair);
      }
      return true;
    });
  }
  if (crossing) {
    ClearPointPair(pair);
    return 0.0;
  }
  return best;
}
