#include "regions/ce_region.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

#include "geometry/spatial_index.h"
#include "regions/primitive_grid.h"
#include "regions/ce_crossings.h"

namespace {

constexpr double kPointTolerance = 0.001;
// How far the point-in-region probes reach beyond the region's box.
constexpr double kProbeOverhang = 0.0005;
// Half the reach of the grid searches for primitives that may meet (the boxes of both grow by
// it), room for the crossing tests' point tolerance.
constexpr double kIndexReach = 0.001;

int Sign(double v) { return (v > 0) - (v < 0); }

// Straights longer than this, end to end and all heading into one closed quadrant, make a
// monotone run: two of them that are not neighbours lie at least one whole straight apart, ten
// times the crossing tests' reach, so neither meets the other nor shares an end with it.
constexpr double kMonotoneStep = 0.01;

// The crossing search of an outline made only of straights, through monotone runs (the way GEOS
// walks its monotone chains): the box of any stretch of a run is the box of its two ends, so two
// runs are compared by halving the longer stretch while the boxes still meet, down to pairs of
// straights; inside a run only neighbours could meet, and they cannot (see above).
class TMonotoneRuns {
public:
  explicit TMonotoneRuns(const std::vector<const CEPrimitive*>& items) : items_(items) {
    const std::size_t n = items.size();
    std::size_t first = 0;
    for (std::size_t i = 1; i <= n; ++i) {
      if (i < n && Continues(i)) continue;
      runs_.push_back({first, i - 1, Box(first, i - 1)});
      first = i;
    }
  }

  // Whether two straights of different runs meet as the outline's crossing test says.
  template <typename Cross>
  bool AnyCrossing(const Cross& cross) const {
    std::vector<std::size_t> order(runs_.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return runs_[a].box.MinX < runs_[b].box.MinX; });
    // Sweep over the runs' boxes from the left: a run is compared with those whose boxes are still open.
    std::vector<std::size_t> open;
    for (std::size_t k : order) {
      const TRun& run = runs_[k];
      std::size_t kept = 0;
      for (std::size_t o : open) {
        if (runs_[o].box.MaxX < run.box.MinX) continue;
        open[kept++] = o;
        if (Meet(runs_[o].box, run.box) && StretchesCross(runs_[o].first, runs_[o].last, run.first, run.last, cross))
          return true;
      }
      open.resize(kept);
      open.push_back(k);
    }
    return false;
  }

private:
  struct TBox {
    double MinX, MinY, MaxX, MaxY;
  };
  struct TRun {
    std::size_t first, last;
    TBox box;
  };

  static int Quadrant(const CEPoint& from, const CEPoint& to) {
    return (to.x - from.x >= 0 ? 1 : 0) + (to.y - from.y >= 0 ? 2 : 0);
  }
  static bool Long(const CEPrimitive* p) {
    const double dx = p->End.x - p->Start.x, dy = p->End.y - p->Start.y;
    return dx * dx + dy * dy > kMonotoneStep * kMonotoneStep;
  }
  // Whether straight i carries on the run of straight i - 1 (a straight's travel runs from its
  // Start to its End).
  bool Continues(std::size_t i) const {
    const CEPrimitive* p = items_[i - 1];
    const CEPrimitive* q = items_[i];
    // PointsEqual, written out: this runs once per straight of the longest outlines.
    const bool joined = std::fabs(p->End.x - q->Start.x) < kPointTolerance && std::fabs(p->End.y - q->Start.y) < kPointTolerance;
    return joined && Long(q) && Long(p) && Quadrant(q->Start, q->End) == Quadrant(p->Start, p->End);
  }
  TBox Box(std::size_t first, std::size_t last) const {
    const CEPoint& a = items_[first]->Start;
    const CEPoint& b = items_[last]->End;
    return {std::min(a.x, b.x) - kIndexReach, std::min(a.y, b.y) - kIndexReach, std::max(a.x, b.x) + kIndexReach,
            std::max(a.y, b.y) + kIndexReach};
  }
  static bool Meet(const TBox& a, const TBox& b) {
    return a.MinX <= b.MaxX && b.MinX <= a.MaxX && a.MinY <= b.MaxY && b.MinY <= a.MaxY;
  }
  template <typename Cross>
  bool StretchesCross(std::size_t a0, std::size_t a1, std::size_t b0, std::size_t b1, const Cross& cross) const {
    if (!Meet(Box(a0, a1), Box(b0, b1))) return false;
    if (a0 == a1 && b0 == b1) return a0 < b0 ? cross(items_[a0], items_[b0]) : cross(items_[b0], items_[a0]);
    if (a1 - a0 >= b1 - b0) {
      const std::size_t mid = a0 + (a1 - a0) / 2;
      return StretchesCross(a0, mid, b0, b1, cross) || StretchesCross(mid + 1, a1, b0, b1, cross);
    }
    const std::size_t mid = b0 + (b1 - b0) / 2;
    return StretchesCross(a0, a1, b0, mid, cross) || StretchesCross(a0, a1, mid + 1, b1, cross);
  }

  const std::vector<const CEPrimitive*>& items_;
  std::vector<TRun> runs_;
};

bool IsFinitePoint(const CEPoint& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// A straight that runs along the vertical probe at x (both ends within the point tolerance).
bool LiesOnProbe(const CEPrimitive* p, double x) {
  return p->GetKind() == 'S' && std::fabs(p->Start.x - x) <= kPointTolerance &&
         std::fabs(p->End.x - x) <= kPointTolerance;
}

// The side of the vertical probe at x (-1 left, +1 right, 0 undecided) on which the primitive
// lies as it leaves its end point v.
int SideLeaving(const CEPrimitive* p, const CEPoint& v, double x) {
  const bool atStart = PointDistance(v, p->Start) <= PointDistance(v, p->End);
  if (p->GetKind() == 'S') return Sign((atStart ? p->End : p->Start).x - x);
  if (p->GetKind() != 'A') return 0;
  const auto* arc = static_cast<const CEArc*>(p);
  // The arc runs counter-clockwise from Start: leaving Start it turns with the angle, leaving
  // End against it.
  const double angle = atStart ? arc->StartAngle : arc->EndAngle;
  const double dx = atStart ? -std::sin(angle) : std::sin(angle);
  if (std::fabs(dx) > 1e-6) return Sign(dx);
  // A vertical tangent: the arc bends towards its centre.
  return Sign(arc->Centre.x - v.x);
}

}  // namespace

// A vertex of the outline on the vertical probe, with the stretch of straights that runs along
// the probe through it: the primitive before the stretch, the sides from which the outline
// arrives and to which it leaves, and the stretch's height range.
struct CERegion::TProbeVertex {
  const CEPrimitive* Before = nullptr;
  int SideBefore = 0;
  int SideAfter = 0;
  double LowY = 0.0;
  double HighY = 0.0;
};

CERegion::~CERegion() {
  DeleteAll();
  // The regions after this one go one by one, not by a recursion as deep as the chain.
  std::unique_ptr<CERegion> next = std::move(Next);
  while (next) {
    std::unique_ptr<CERegion> after = std::move(next->Next);
    next.reset();
    next = std::move(after);
  }
}

// --- The chain ---

void CERegion::InsertAfterCurrent(CEPrimitive* p) {
  if (!p) return;
  if (!First) {
    p->Prev = p->Next = nullptr;
    First = p;
  } else if (!Current) {
    p->Prev = nullptr;
    p->Next = First;
    First->Prev = p;
    First = p;
  } else {
    p->Prev = Current;
    p->Next = Current->Next;
    if (Current->Next) Current->Next->Prev = p;
    Current->Next = p;
  }
  Current = p;
  p->Region = this;
}

void CERegion::Append(CEPrimitive* p) {
  Current = GetLast();
  InsertAfterCurrent(p);
}

CEPrimitive* CERegion::GetLast() {
  CEPrimitive* p = First;
  while (p && p->Next) p = p->Next;
  Current = p;
  return p;
}

void CERegion::Detach(CEPrimitive* p) {
  if (!p) return;
  if (First == p) First = p->Next;
  if (p->Prev) p->Prev->Next = p->Next;
  if (p->Next) p->Next->Prev = p->Prev;
  p->Next = p->Prev = nullptr;
}

void CERegion::DetachAll() {
  Current = First;
  CEPrimitive* p = First;
  while (p) {
    CEPrimitive* next = p->Next;
    p->Next = p->Prev = nullptr;
    p = next;
  }
  First = nullptr;
}

void CERegion::DeleteAll() {
  while (First) {
    CEPrimitive* p = First;
    Detach(p);
    p->Region = nullptr;
    delete p;
  }
  Current = nullptr;
}

void CERegion::Remove(CEPrimitive* p) {
  if (!p) return;
  Detach(p);
  delete p;
}

void CERegion::MoveToFront(CEPrimitive* p) {
  if (!p || p == First) return;
  Detach(p);
  Current = nullptr;
  InsertAfterCurrent(p);
}

void CERegion::MoveAfter(CEPrimitive* q, CEPrimitive* p) {
  if (!q || !p || q == p || q->Next == p) return;
  Detach(p);
  Current = q;
  InsertAfterCurrent(p);
}

CEPrimitive* CERegion::Step(CEPrimitive* p, int n) {
  if (!p) return nullptr;
  for (; n > 0; --n) {
    p = p->Next;
    if (!p) {
      p = First;
      Current = First;
    }
  }
  for (; n < 0; ++n) {
    p = p->Prev;
    if (!p) p = GetLast();
  }
  return p;
}

CEPrimitive* CERegion::FindByStart(CEPrimitive* from, const CEPoint& point) const {
  for (CEPrimitive* q = from; q; q = q->Next)
    if (PointsEqual(q->GetStartPoint(), point)) return q;
  return nullptr;
}

CEPrimitive* CERegion::FindByEnd(CEPrimitive* from, const CEPoint& point) const {
  for (CEPrimitive* q = from; q; q = q->Next)
    if (PointsEqual(q->GetEndPoint(), point)) return q;
  return nullptr;
}

CEPrimitive* CERegion::FindConnected(CEPrimitive* from, const CEPoint& point) const {
  if (!from) return nullptr;
  for (CEPrimitive* q = from->Next; q; q = q->Next)
    if (PointsEqual(q->GetStartPoint(), point) || PointsEqual(q->GetEndPoint(), point)) return q;
  return nullptr;
}

void CERegion::GetBounds(double& minX, double& minY, double& maxX, double& maxY) const {
  minX = minY = DBL_MAX;
  maxX = maxY = -DBL_MAX;
  for (const CEPrimitive* p = First; p; p = p->Next) {
    double x0, y0, x1, y1;
    p->GetBounds(x0, y0, x1, y1);
    minX = std::min(minX, x0);
    minY = std::min(minY, y0);
    maxX = std::max(maxX, x1);
    maxY = std::max(maxY, y1);
  }
}

CEPrimitive* CERegion::FindLowestLeft(CEPoint& corner) const {
  if (!First) return nullptr;
  CEPrimitive* best = First;
  double maxX, maxY;
  First->GetBounds(corner.x, corner.y, maxX, maxY);
  for (CEPrimitive* p = First->Next; p; p = p->Next) {
    CEPoint c;
    p->GetBounds(c.x, c.y, maxX, maxY);
    if (PointLess(c, corner)) {
      best = p;
      corner = c;
    }
  }
  const CEPoint start = best->GetStartPoint(), end = best->GetEndPoint();
  if (PointsDiffer(start, corner) && PointsDiffer(end, corner)) corner = PointLess(start, end) ? start : end;
  return best;
}

void CERegion::Reverse() {
  CEPrimitive* p = First;
  CEPrimitive* newFirst = nullptr;
  while (p) {
    CEPrimitive* next = p->Next;
    p->Reverse();
    std::swap(p->Next, p->Prev);
    if (!next) newFirst = p;
    p = next;
  }
  First = newFirst;
}

void CERegion::MergeCollinearStraights(int mode) {
  Current = First;
  if (mode != 0 && mode != 1) return;
  CEPrimitive* p = First;
  while (p) {
    if (p->GetKind() == 'C') return;
    if (p->GetKind() == 'S') {
      CEPrimitive* q = Step(p, 1);
      // A straight that is its own successor (a chain of one) would merge itself away.
      if (q != p && q->GetKind() == 'S') {
        auto* s = static_cast<CEStraight*>(p);
        auto* t = static_cast<CEStraight*>(q);
        const bool horizontal = std::fabs(s->End.y - s->Start.y) < 0.0001;
        const bool allowed = mode == 1 || horizontal;
        s->UpdateLineEquation();
        t->UpdateLineEquation();
        const CEPoint e = t->GetEndPoint();
        if (allowed && std::fabs(e.x * s->A + e.y * s->B + s->C) < 0.0001) {
          s->SetEndPoint(e);
          Remove(t);
          continue;  // the longer straight may take the next one too
        }
      }
    }
    p = p->Next;
  }
}

bool CERegion::CloseChain() {
  if (!First) return false;
  if (First->GetKind() == 'C') return First->Next == nullptr;

  for (CEPrimitive* p = First; p;) {
    CEPrimitive* next = p->Next;
    if (!p->IsNonDegenerate()) Remove(p);
    p = next;
  }
  if (!First) return false;

  // Start at the lowest-left corner, along the primitive that leaves it more clockwise.
  CEPoint corner;
  CEPrimitive* b = FindLowestLeft(corner);
  if (PointsDiffer(b->GetStartPoint(), corner)) b->Reverse();
  MoveToFront(b);
  CEPrimitive* a = FindConnected(First, corner);
  if (!a) return false;
  if (PointsDiffer(a->GetStartPoint(), corner)) a->Reverse();
  if (IsLeftOf(a->GetStartPoint(), a->GetDirectionPoint(true), First->GetDirectionPoint(true)) &&
      a->GetKind() != 'A')
    MoveToFront(a);

  const CEPoint start = First->GetStartPoint();
  CEPrimitive* p = First;
  CEPoint e;
  for (;;) {
    e = p->GetEndPoint();
    CEPrimitive* q = FindConnected(p, e);
    if (!q) {
      if (PointsDiffer(p->GetEndPoint(), start)) p->Reverse();
      break;
    }
    if (PointsDiffer(q->GetStartPoint(), e)) q->Reverse();
    MoveAfter(p, q);
    p = q;
  }
  if (!IsCounterClockwise()) Reverse();
  return PointsEqual(start, e);
}

// --- Tests ---

bool CERegion::HasNoDegeneratePrimitives() const {
  for (const CEPrimitive* p = First; p; p = p->Next) {
    // A coordinate that is no number passes every tolerant comparison as "not different":
    // such a primitive would pass for closed and free of crossings.
    if (!IsFinitePoint(p->Start) || !IsFinitePoint(p->End)) return false;
    switch (p->GetKind()) {
      case 'A': {
        const auto* arc = static_cast<const CEArc*>(p);
        if (arc->Radius == 0.0 || arc->StartAngle == arc->EndAngle) return false;
        if (!IsFinitePoint(arc->Centre) || !std::isfinite(arc->Radius) || !std::isfinite(arc->StartAngle) ||
            !std::isfinite(arc->EndAngle))
          return false;
        break;
      }
      case 'C': {
        const auto* circle = static_cast<const CECircle*>(p);
        if (circle->Radius == 0.0) return false;
        if (!IsFinitePoint(circle->Centre) || !std::isfinite(circle->Radius)) return false;
        break;
      }
      case 'S':
        if (PointsEqual(p->Start, p->End)) return false;
        break;
      default:
        return false;
    }
  }
  return true;
}

bool CERegion::IsClosed() const {
  if (!First) return false;
  if (First->GetKind() == 'C' && !First->Next) return true;
  const CEPrimitive* last = First;
  for (const CEPrimitive* q = First->Next; q; q = q->Next) {
    if (q->GetKind() != 'S' && q->GetKind() != 'A') return false;
    if (PointsDiffer(q->GetStartPoint(), last->GetEndPoint())) return false;
    last = q;
  }
  return !PointsDiffer(last->GetEndPoint(), First->GetStartPoint());
}

bool CERegion::HasNoSelfIntersections() const {
  if (!First) return false;
  if (First->GetKind() == 'C' && !First->Next) return true;
  // The list is kept by the thread: fresh pages for a long outline's list cost more than the search.
  thread_local std::vector<const CEPrimitive*> spare;
  std::vector<const CEPrimitive*> items;
  items.swap(spare);
  struct TGiveBack {
    std::vector<const CEPrimitive*>& items;
    ~TGiveBack() {
      items.clear();
      spare.swap(items);
    }
  } giveBack{items};
  bool straightsOnly = true;
  for (const CEPrimitive* p = First; p; p = p->Next) {
    items.push_back(p);
    straightsOnly = straightsOnly && p->GetKind() == 'S';
  }
  // Two primitives that share no end must not meet; two that share one (neighbours along the
  // outline, or a vertex the outline passes twice) must not meet anywhere else.
  auto cross = [](const CEPrimitive* p, const CEPrimitive* q) {
    const CEPoint ps = p->GetStartPoint(), pe = p->GetEndPoint();
    const CEPoint qs = q->GetStartPoint(), qe = q->GetEndPoint();
    const bool shareNoEnd =
        PointsDiffer(ps, qs) && PointsDiffer(ps, qe) && PointsDiffer(pe, qs) && PointsDiffer(pe, qe);
    if (shareNoEnd) return CEPrimitive::Intersects(q, p) || CEPrimitive::Intersects(p, q);
    return MeetApartFromSharedEnds(p, q);
  };
  const std::size_t n = items.size();
  if (!SpatialIndexingEnabled()) {
    for (std::size_t i = 0; i < n; ++i)
      for (std::size_t j = i + 1; j < n; ++j)
        if (cross(items[i], items[j])) return false;
    return true;
  }
  if (straightsOnly) return !TMonotoneRuns(items).AnyCrossing(cross);
  // Only primitives whose boxes come within the crossing tests' reach of each other can meet;
  // the grid of their boxes names them.
  const std::unique_ptr<CEPrimitiveGrid> grid = CEPrimitiveGrid::Of(items, kIndexReach);
  for (std::size_t i = 0; i < n; ++i) {
    const bool crossing = grid->Any(grid->BoxOf(static_cast<int>(i)), [&](int j) {
      return static_cast<std::size_t>(j) > i && cross(items[i], items[static_cast<std::size_t>(j)]);
    });
    if (crossing) return false;
  }
  return true;
}

bool CERegion::IsCounterClockwise() {
  if (!First) return false;
  if (First->GetKind() == 'C') return true;
  CEPoint corner;
  CEPrimitive* b = FindLowestLeft(corner);
  if (b->GetKind() == 'A') {
    double minX, minY, maxX, maxY;
    b->GetBounds(minX, minY, maxX, maxY);
    // The arc bulges further left than its ends: the outline turns as the arc is travelled.
    if (minX < corner.x) return PointsEqual(b->Start, b->GetStartPoint());
  }
  CEPrimitive* a = PointsEqual(b->GetStartPoint(), corner) ? FindByEnd(First, corner) : FindByStart(First, corner);
  if (!a) return false;
  if (PointsDiffer(b->GetStartPoint(), corner)) std::swap(a, b);
  // b leaves the corner, a arrives there: the way back along a lies counter-clockwise of b.
  return IsLeftOf(b->GetStartPoint(), b->GetDirectionPoint(true), a->GetDirectionPoint(false));
}

bool CERegion::IsValid() {
  return HasNoDegeneratePrimitives() && IsClosed() && HasNoSelfIntersections() && IsCounterClockwise() &&
         IsNotEmpty();
}

bool CERegion::ReadProbeVertex(const CEPoint& v, double x, TProbeVertex& out) const {
  const CEPrimitive* after = FindByStart(First, v);
  const CEPrimitive* before = FindByEnd(First, v);
  auto usable = [](const CEPrimitive* p) { return p && p->GetKind() != 'C'; };
  if (!usable(after) || !usable(before)) return false;
  out.LowY = out.HighY = v.y;
  // A stretch along the probe is one vertex with its ends: walk over it both ways (no further
  // than round the chain once, for an outline lying wholly on the probe).
  int guard = 0;
  for (const CEPrimitive* p = First; p; p = p->Next) ++guard;
  CEPoint first = v, last = v;
  while (LiesOnProbe(before, x)) {
    first = before->GetStartPoint();
    out.LowY = std::min(out.LowY, first.y);
    out.HighY = std::max(out.HighY, first.y);
    before = FindByEnd(First, first);
    if (!usable(before) || --guard < 0) return false;
  }
  while (LiesOnProbe(after, x)) {
    last = after->GetEndPoint();
    out.LowY = std::min(out.LowY, last.y);
    out.HighY = std::max(out.HighY, last.y);
    after = FindByStart(First, last);
    if (!usable(after) || --guard < 0) return false;
  }
  out.Before = before;
  out.SideBefore = SideLeaving(before, first, x);
  out.SideAfter = SideLeaving(after, last, x);
  return true;
}

bool CERegion::ContainsPoint(const CEPoint& p) {
  if (!First) return false;
  double minX, minY, maxX, maxY;
  GetBounds(minX, minY, maxX, maxY);
  // The horizontal probe only tells whether p's height meets the outline at all.
  const CEStraight across({minX - kProbeOverhang, p.y}, {maxX + kProbeOverhang, p.y});
  if (!IntersectPrimitive(this, &across)) return false;
  const CEStraight upwards({p.x, minY - kProbeOverhang}, {p.x, maxY + kProbeOverhang});
  if (!IntersectPrimitive(this, &upwards)) return false;
  const CEPointSet crossings = CrossingPoints();

  for (unsigned i = 0; i < crossings.Count(); ++i)
    if (PointsEqual(crossings.GetAt(i).Point, p)) return true;

  // Parity of the vertical probe's crossings below and above p. At a vertex (or a stretch
  // along the probe) the outline counts once when it passes from one side of the probe to the
  // other and not at all when it only touches; so does a circle touching the probe.
  int below = 0, above = 0;
  std::vector<const CEPrimitive*> vertices;
  for (unsigned i = 0; i < crossings.Count(); ++i) {
    const TCrossPoint c = crossings.GetAt(i);
    TProbeVertex vertex;
    if (ReadProbeVertex(c.Point, p.x, vertex)) {
      if (p.y >= vertex.LowY - kPointTolerance && p.y <= vertex.HighY + kPointTolerance) return true;
      if (std::find(vertices.begin(), vertices.end(), vertex.Before) != vertices.end()) continue;
      vertices.push_back(vertex.Before);
      if (vertex.SideBefore == 0 || vertex.SideAfter == 0 || vertex.SideBefore == vertex.SideAfter) continue;
    } else if (c.AtSideExtreme) {
      continue;
    }
    ++(c.Point.y < p.y ? below : above);
  }
  if (below == 0 && above == 0) return false;
  if (above > 0 && above % 2 == 0) return false;
  if (below > 0 && below % 2 == 0) return false;
  return true;
}

bool CERegion::ContainsRegion(CERegion* other) {
  // Callers pass a non-empty region; an empty one is inside nothing.
  if (!other || !other->First) return false;
  if (IntersectRegion(this, other)) return false;
  return ContainsPoint(other->First->GetStartPoint());
}

bool CERegion::IsOneSidedVertex(const CEPoint& point) const {
  const CEPrimitive* starting = FindByStart(First, point);
  if (!starting || !FindByEnd(First, point)) return false;
  double minX, minY, maxX, maxY;
  starting->GetBounds(minX, minY, maxX, maxY);
  return point.x <= minX || point.x >= maxX;
}
