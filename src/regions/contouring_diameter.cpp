// The largest tool that follows the whole outline of a region: across every concave run of the
// polygon outline (the stretch between two left turns of the counter-clockwise chain that holds
// right turns), the shortest chord that stays clear of the outline.
//
// Every chord test asks which primitives the chord meets. The outline is indexed once per
// region: its primitives in chain order and a grid of their boxes, walked along the chord, so
// that a test looks at the primitives near the chord only, in chain order, and gives the answer
// a walk over the whole chain would give.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <memory>
#include <unordered_map>
#include <vector>

#include "drawing/drawing_prim.h"
#include "drawing/kernel/contour_geometry.h"
#include "geometry/distances.h"
#include "regions/ce_crossings.h"
#include "regions/primitive_grid.h"
#include "regions/region_analyzer.h"

namespace {

constexpr double kTurnTolerance = 1e-10;
constexpr double kBetter = 1e-9;
// Grid boxes reach past the crossing test's own box margin (0.0001).
constexpr double kGridMargin = 0.0002;

// The value of the point on s's line equation (positive: right of s's travel).
double SideValue(CEPrimitive* s, const CEPoint& p) {
  auto* straight = static_cast<CEStraight*>(s);
  straight->UpdateLineEquation();
  return straight->A * p.x + straight->B * p.y + straight->C;
}

void AddDistinctPoint(std::vector<CEPoint>& points, const CEPoint& p) {
  for (const CEPoint& q : points)
    if (!PointsDiffer(q, p)) return;
  points.push_back(p);
}

class TChainIndex {
public:
  explicit TChainIndex(CERegion* region) {
    std::vector<const CEPrimitive*> items;
    std::vector<double> lengths;
    for (CEPrimitive* p = region->First; p != nullptr; p = p->Next) {
      Positions.emplace(p, static_cast<int>(Chain.size()));
      Chain.push_back(p);
      items.push_back(p);
      lengths.push_back(PointDistance(p->GetStartPoint(), p->GetEndPoint()));
    }
    Grid = CEPrimitiveGrid::Of(items, kGridMargin);
    double median = 1.0;
    if (!lengths.empty()) {
      std::nth_element(lengths.begin(), lengths.begin() + static_cast<std::ptrdiff_t>(lengths.size() / 2), lengths.end());
      median = lengths[lengths.size() / 2];
    }
    Step = std::max(2 * median, 1e-6);
    Seen.assign(Chain.size(), 0);
    region->GetBounds(MinX, MinY, MaxX, MaxY);
  }

  int Count() const { return static_cast<int>(Chain.size()); }
  int Position(const CEPrimitive* p) const { return Positions.at(p); }
  // Forward steps from one primitive to another, round the chain.
  int StepsBetween(const CEPrimitive* from, const CEPrimitive* to) const {
    const int n = Count();
    return ((Position(to) - Position(from)) % n + n) % n;
  }
  CEPrimitive* Before(const CEPrimitive* p) const { return p->Prev != nullptr ? p->Prev : Chain.back(); }
  CEPrimitive* After(const CEPrimitive* p) const { return p->Next != nullptr ? p->Next : Chain.front(); }
  double Diagonal() const { return std::hypot(MaxX - MinX, MaxY - MinY); }

  // The primitives whose boxes come near the segment a -> b, in chain order: the grid is asked
  // piece by piece along the segment.
  const std::vector<CEPrimitive*>& Near(const CEPoint& a, const CEPoint& b) {
    if (++Stamp == 0) {
      std::fill(Seen.begin(), Seen.end(), 0u);
      Stamp = 1;
    }
    Found.clear();
    const double length = PointDistance(a, b);
    const int pieces = std::max(1, static_cast<int>(std::min(std::ceil(length / Step), 1e6)));
    CEPoint from = a;
    for (int k = 1; k <= pieces; ++k) {
      const double t = static_cast<double>(k) / pieces;
      const CEPoint to = k == pieces ? b : CEPoint{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
      const TGridBox box{std::min(from.x, to.x), std::min(from.y, to.y), std::max(from.x, to.x),
                         std::max(from.y, to.y)};
      Grid->Query(box, [&](int item) {
        if (Seen[static_cast<std::size_t>(item)] == Stamp) return;
        Seen[static_cast<std::size_t>(item)] = Stamp;
        Found.push_back(item);
      });
      from = to;
    }
    std::sort(Found.begin(), Found.end());
    Result.clear();
    for (int i : Found) Result.push_back(Chain[static_cast<std::size_t>(i)]);
    return Result;
  }

private:
  std::vector<CEPrimitive*> Chain;
  std::unordered_map<const CEPrimitive*, int> Positions;
  std::unique_ptr<CEPrimitiveGrid> Grid;
  double Step = 1.0;
  double MinX = 0, MinY = 0, MaxX = 0, MaxY = 0;
  std::vector<std::uint32_t> Seen;
  std::uint32_t Stamp = 0;
  std::vector<int> Found;
  std::vector<CEPrimitive*> Result;
};

bool CleanChord(TChainIndex& index, const CEStraight& chord) {
  bool ok = true;
  CEPointSet touches;
  for (CEPrimitive* p : index.Near(chord.Start, chord.End)) {
    if (!ok) break;
    if (!CEPrimitive::Intersects(p, &chord)) continue;
    const TCrossPoint crossing = GetFirstCrossing();
    if (!crossing.Valid) continue;
    touches.Add(crossing);
    const CEPoint x = crossing.Point;
    // At a vertex the chord must not pass between the two primitives that meet there: the
    // bridge across the corner keeps off it.
    if (PointsEqual(x, p->GetStartPoint())) {
      ok = C2DAnalyzer::CornerBridgeMisses(chord, p->GetEndPoint(), index.Before(p)->GetStartPoint());
    } else if (PointsEqual(x, p->GetEndPoint())) {
      ok = C2DAnalyzer::CornerBridgeMisses(chord, p->GetStartPoint(), index.After(p)->GetEndPoint());
    }
  }
  return ok && touches.Count() < 3;
}

float CleanChordLength(TChainIndex& index, const CEPoint& p, const CEPoint& q) {
  const CEStraight chord(p, q);
  return CleanChord(index, chord) ? static_cast<float>(chord.GetLength()) : FLT_MAX;
}

bool CrossingBeyond(TChainIndex& index, CEPrimitive* s, int side, CEPrimitive* t, double* distance, CEPoint* point) {
  if (s == nullptr || t == nullptr || s->GetKind() != 'S' || t->GetKind() != 'S') return false;
  CEStraight perpendicular, chord;
  C2DAnalyzer::BuildProbeChord(*static_cast<CEStraight*>(s), *static_cast<CEStraight*>(t), perpendicular, chord,
                               index.Diagonal());
  // The distinct crossings of the chord with the outline, as the region's crossing test
  // collects them.
  CEPointSet crossings;
  for (CEPrimitive* q : index.Near(chord.Start, chord.End)) {
    if (!CEPrimitive::Intersects(q, &chord)) continue;
    TCrossPoint first = GetFirstCrossing();
    const TCrossPoint second = GetSecondCrossing();
    if (first.Valid && second.Valid && PointsEqual(first.Point, second.Point)) first.Valid = false;
    if (first.Valid) crossings.Add(first);
    if (second.Valid) crossings.Add(second);
  }

  const CEPoint joint = t->GetStartPoint();
  const CEPoint ps = perpendicular.Start, pe = perpendicular.End;
  double best = DBL_MAX;
  bool found = false;
  for (unsigned i = 0; i < crossings.Count(); ++i) {
    const CEPoint p = crossings.GetAt(i).Point;
    const double h = (ps.y - pe.y) * p.x + (pe.x - ps.x) * p.y + (pe.y * ps.x - ps.y * pe.x);
    const bool onSide = side == 0 ? h > 1e-10 : h < -1e-10;
    if (!onSide || !PointsDiffer(p, joint)) continue;
    const double d = PointDistance(p, joint);
    if (d < best) {
      best = d;
      if (distance != nullptr) *distance = d;
      if (point != nullptr) *point = p;
    }
    found = true;
  }
  return found;
}

bool FlanksOpen(CERegion* region, TChainIndex& index, CEPrimitive* left, CEPrimitive* right) {
  CEPrimitive* a = region->Step(left, 1);
  CEPrimitive* b = region->Step(left, 2);
  CEPrimitive* c = index.Before(right);
  CEPrimitive* e = index.Before(c);
  return CrossingBeyond(index, a, 1, b, nullptr, nullptr) && CrossingBeyond(index, e, 1, c, nullptr, nullptr);
}

float RunFittingDiameter(CERegion* region, TChainIndex& index, CEPrimitive* first, CEPrimitive* last) {
  const int count = index.Count();
  // How much of the outline the run spans: once it is the whole outline, it grows no further.
  int covered = index.StepsBetween(first, last) + 1;

  CEPrimitive *left = first, *right = last, *prevLeft = first, *prevRight = last;
  bool leftDone = false, rightDone = false;
  std::vector<CEPoint> leftFlank, rightFlank;
  for (bool progress = true; progress && covered < count;) {
    progress = false;
    const CEStraight chord(left->GetStartPoint(), right->GetEndPoint());
    if (CleanChord(index, chord)) {
      if (FlanksOpen(region, index, left, right)) {
        AddDistinctPoint(leftFlank, left->GetStartPoint());
        AddDistinctPoint(rightFlank, right->GetEndPoint());
      }
      CEPrimitive* reached = nullptr;
      CEPoint point;
      bool wrapped = false;
      prevLeft = left;
      if (!leftDone) {
        if (C2DAnalyzer::WalkToTurn(region, left, false, 1, reached, point, wrapped, false)) {
          covered += index.StepsBetween(reached, left);
          left = reached;
          progress = true;
        } else {
          leftDone = true;
          left = prevLeft;
        }
      }
      prevRight = right;
      if (!rightDone && covered < count) {
        if (C2DAnalyzer::WalkToTurn(region, right, false, 1, reached, point, wrapped, true)) {
          covered += index.StepsBetween(right, reached);
          right = reached;
          progress = true;
        } else {
          rightDone = true;
          right = prevRight;
        }
      }
    } else if (!leftDone && !rightDone) {
      // The chord was clean one step back on one side: that side stops there.
      const CEStraight backLeft(prevLeft->GetEndPoint(), right->GetStartPoint());
      const CEStraight backRight(left->GetEndPoint(), prevRight->GetStartPoint());
      if (CleanChord(index, backLeft)) {
        leftDone = true;
        left = prevLeft;
        progress = true;
      }
      if (CleanChord(index, backRight)) {
        rightDone = true;
        right = prevRight;
        progress = true;
      }
    }
  }
  if (leftFlank.empty() || rightFlank.empty()) return FLT_MAX;

  // The shortest clean chord between the flanks: the pairs by length, shortest first (of equal
  // ones the first in flank order), so that the first clean one ends the search.
  struct TPair {
    float Length;
    std::size_t A, B;
  };
  std::vector<TPair> pairs;
  pairs.reserve(leftFlank.size() * rightFlank.size());
  for (std::size_t a = 0; a < leftFlank.size(); ++a)
    for (std::size_t b = 0; b < rightFlank.size(); ++b)
      pairs.push_back({static_cast<float>(PointDistance(leftFlank[a], rightFlank[b])), a, b});
  std::stable_sort(pairs.begin(), pairs.end(), [](const TPair& x, const TPair& y) { return x.Length < y.Length; });
  for (const TPair& pair : pairs) {
    const float d = CleanChordLength(index, leftFlank[pair.A], rightFlank[pair.B]);
    if (d != FLT_MAX) return d;
  }
  return FLT_MAX;
}

}  // namespace

bool C2DAnalyzer::TurnsRight(CEPrimitive* s, const CEPrimitive* t) {
  if (s == nullptr || t == nullptr || s->GetKind() != 'S') return false;
  return SideValue(s, t->GetEndPoint()) > kTurnTolerance;
}

bool C2DAnalyzer::TurnsLeft(CEPrimitive* s, const CEPrimitive* t) {
  if (s == nullptr || t == nullptr || s->GetKind() != 'S') return false;
  return SideValue(s, t->GetEndPoint()) < -kTurnTolerance;
}

bool C2DAnalyzer::WalkToTurn(CERegion* region, CEPrimitive* s, bool singleStep, int test, CEPrimitive*& reached,
                             CEPoint& point, bool& wrapped, bool forward) {
  wrapped = false;
  CEPrimitive* cur = s;
  for (;;) {
    CEPrimitive* r = forward ? cur->Next : cur->Prev;
    if (r == nullptr) {
      // A second arrival at the chain's end: no joint of the whole chain passes.
      if (wrapped) return false;
      wrapped = true;
      r = forward ? region->First : region->GetLast();
    }
    point = forward ? cur->GetEndPoint() : r->GetEndPoint();
    CEPrimitive* earlier = forward ? cur : r;
    const CEPrimitive* later = forward ? r : cur;
    bool passes = false;
    switch (test) {
      case 0:
        passes = TurnsLeft(earlier, later);
        break;
      case 1:
        passes = !TurnsRight(earlier, later);
        break;
      case 2:
        passes = TurnsRight(earlier, later);
        break;
      default:
        return false;
    }
    reached = r;
    if (passes) return true;
    if (singleStep) return false;
    cur = r;
  }
}

float C2DAnalyzer::GetMinContouringDiameter(CDrawingPrim* group, bool capByCorners) {
  if (group == nullptr) return 0.0f;
  float cap = FLT_MAX;
  if (capByCorners) {
    const double corner = SmallestCornerDiameter(group, 0, nullptr);
    cap = corner < FLT_MAX ? static_cast<float>(corner) : FLT_MAX;
  }
  const std::unique_ptr<CERegion> region =
      Convert(group, FirstRegionOf(group), kPolygonMode, false);
  if (region->First == nullptr) return 0.0f;
  if (region->First->GetKind() == 'C') return FLT_MAX;

  TChainIndex index(region.get());
  float best = FLT_MAX;
  bool done = false;
  for (CEPrimitive* p = region->First; !done && p != nullptr;) {
    CEPrimitive* n = p->Next;
    if (n == nullptr) {
      n = region->First;
      region->Current = region->First;
      done = true;
    }
    bool run = false;
    if (p->GetKind() == 'S' && n->GetKind() == 'S' && TurnsRight(p, n)) {
      CEPrimitive *before = nullptr, *after = nullptr;
      CEPoint point;
      bool wrappedBack = false, wrappedAhead = false;
      if (WalkToTurn(region.get(), p, false, 0, before, point, wrappedBack, false) &&
          WalkToTurn(region.get(), p, false, 0, after, point, wrappedAhead, true)) {
        CEPrimitive* first = index.After(before);
        CEPrimitive* last = index.Before(after);
        const float d = RunFittingDiameter(region.get(), index, first, last);
        if (best - kBetter > d) best = d;
        run = true;
        if (wrappedAhead) done = true;
        p = last;
      }
    }
    // A joint that opens no run (or a chain without a left turn) moves on by one.
    if (!run) p = p->Next;
  }
  return capByCorners ? std::min(best, cap) : best;
}

float C2DAnalyzer::GetRunFittingDiameter(CERegion* region, CEPrimitive* first, CEPrimitive* last) {
  TChainIndex index(region);
  return RunFittingDiameter(region, index, first, last);
}

bool C2DAnalyzer::IsCleanChord(CERegion* region, const CEStraight& chord) {
  TChainIndex index(region);
  return CleanChord(index, chord);
}

float C2DAnalyzer::GetCleanChordLength(CERegion* region, const CEPoint& p, const CEPoint& q) {
  TChainIndex index(region);
  return CleanChordLength(index, p, q);
}

bool C2DAnalyzer::CornerBridgeMisses(const CEStraight& chord, const CEPoint& p, const CEPoint& q) {
  const CEStraight bridge(p, q);
  return !CEPrimitive::Intersects(&bridge, &chord);
}

bool C2DAnalyzer::RunFlanksOpen(CERegion* region, CEPrimitive* left, CEPrimitive* right) {
  TChainIndex index(region);
  return FlanksOpen(region, index, left, right);
}

bool C2DAnalyzer::FindCrossingBeyond(CERegion* region, CEPrimitive* s, int side, CEPrimitive* t, double* distance,
                                     CEPoint* point) {
  TChainIndex index(region);
  return CrossingBeyond(index, s, side, t, distance, point);
}

void C2DAnalyzer::BuildProbeChord(const CEStraight& s, const CEStraight& t, CEStraight& perpendicular, CEStraight& chord,
                                  double length) {
  const double ls = s.GetLength(), lt = t.GetLength();
  CEPoint from = s.Start, to = t.End;
  if (lt > ls + 1e-9) to = t.PointAtDistanceFromStart(ls);
  if (ls > lt + 1e-9) from = s.PointAtDistanceFromStart(ls - lt);
  chord = CEStraight(from, to);
  const double reach = 1.1 * length;
  const TSegment2D across = PerpendicularFromPoint(chord.Segment(), &reach, t.Start.x, t.Start.y);
  perpendicular = CEStraight(across.Start, across.End);
}
