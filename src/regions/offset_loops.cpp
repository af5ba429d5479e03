#include "regions/offset_loops.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "foundation/angles.h"
#include "regions/ce_crossings.h"
#include "regions/primitive_grid.h"

namespace {

// Grid boxes reach this far beyond a piece: more than every tolerance of the point and
// crossing tests (0.001 for points, 0.0001 for boxes and lines).
constexpr double kGridMargin = 0.002;
constexpr double kPointTolerance = 0.001;
constexpr std::uint64_t kLabelStep = std::uint64_t{1} << 32;
// The most pieces one cutting may make, whatever the outline (about 2 GB of pieces).
constexpr double kMaxPieces = 8.0e6;

bool ShareNoEnd(const CEPrimitive* p, const CEPrimitive* q) {
  const CEPoint ps = p->GetStartPoint(), pe = p->GetEndPoint();
  const CEPoint qs = q->GetStartPoint(), qe = q->GetEndPoint();
  return PointsDiffer(ps, qs) && PointsDiffer(ps, qe) && PointsDiffer(pe, qs) && PointsDiffer(pe, qe);
}

std::vector<CEPrimitive*> ChainOf(const CERegion* region) {
  std::vector<CEPrimitive*> pieces;
  for (CEPrimitive* p = region->First; p; p = p->Next) pieces.push_back(p);
  return pieces;
}

// Makes the pieces, in this order, the whole chain of the region.
void LinkChain(CERegion* region, const std::vector<CEPrimitive*>& pieces) {
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    pieces[i]->Prev = i > 0 ? pieces[i - 1] : nullptr;
    pieces[i]->Next = i + 1 < pieces.size() ? pieces[i + 1] : nullptr;
    pieces[i]->Region = region;
  }
  region->First = region->Current = pieces.empty() ? nullptr : pieces.front();
}

// Whether two straights or arcs have a stored end in common, which the crossing test reports
// alone.
bool SharesStoredEnd(const CEPrimitive* a, const CEPrimitive* b) {
  return PointsEqual(a->Start, b->Start) || PointsEqual(a->Start, b->End) || PointsEqual(a->End, b->Start) ||
         PointsEqual(a->End, b->End);
}

// Whether the point lies strictly between the piece's ends along it: a cut there leaves two
// pieces, each shorter than the piece. (An arc's point test reaches a little past its ends; a
// cut there would turn the rest into nearly the whole circle.)
bool StrictlyInside(const CEPrimitive* piece, const CEPoint& point) {
  if (piece->GetKind() == 'S') {
    const CEPoint a = piece->Start, b = piece->End;
    const double dx = b.x - a.x, dy = b.y - a.y, length2 = dx * dx + dy * dy;
    if (!(length2 > 0)) return false;
    const double t = ((point.x - a.x) * dx + (point.y - a.y) * dy) / length2;
    return t > 0 && t < 1;
  }
  if (piece->GetKind() != 'A') return false;
  const auto* arc = static_cast<const CEArc*>(piece);
  double along = arc->AngleOfPoint(point) - arc->StartAngle;
  along -= kTwoPi * std::floor(along / kTwoPi);
  return along > 0 && along < arc->EndAngle - arc->StartAngle;
}

// The length of a straight or an arc; 0 for anything else.
double LengthOf(const CEPrimitive* p) {
  if (p->GetKind() == 'S') return PointDistance(p->Start, p->End);
  if (p->GetKind() != 'A') return 0.0;
  const auto* arc = static_cast<const CEArc*>(p);
  return arc->Radius * (arc->EndAngle - arc->StartAngle);
}

bool AtAnEnd(const CEPrimitive* p, const CEPoint& point) {
  return PointsEqual(point, p->GetStartPoint()) || PointsEqual(point, p->GetEndPoint());
}

// A point halfway along the piece.
CEPoint MiddleOf(const CEPrimitive* p) {
  if (p->GetKind() == 'A') {
    const auto* arc = static_cast<const CEArc*>(p);
    return arc->PointAtAngleFromStart(arc->Sweep / 2);
  }
  if (p->GetKind() == 'C') return p->GetStartPoint();
  const CEPoint a = p->GetStartPoint(), b = p->GetEndPoint();
  return CEPoint{(a.x + b.x) / 2, (a.y + b.y) / 2};
}

// The distance from the point to a circle, or to an arc: to its circle where the point lies
// in its angle range, else to its nearer end.
double DistanceToCurve(const CECircle* c, const CEPoint& point) {
  const double fromCircle = std::fabs(PointDistance(point, c->Centre) - c->Radius);
  if (c->GetKind() == 'C') return fromCircle;
  const auto* arc = static_cast<const CEArc*>(c);
  double angle = std::atan2(point.y - arc->Centre.y, point.x - arc->Centre.x);
  while (angle < arc->StartAngle) angle += kTwoPi;
  if (angle <= arc->EndAngle) return fromCircle;
  return std::min(PointDistance(point, arc->Start), PointDistance(point, arc->End));
}

}  // namespace

// Every point of an offset outline lies the offset distance from the source outline (round
// joints); a piece that comes nearer lies in a fold of the raw chain, not on the outline.
// Chords (a spline's, their joints and shortcuts) cut corners and get a wide margin.
class CERegionMultiplier::TClearance {
public:
  TClearance(const CERegion* source, double distance)
      : Limit(std::fabs(distance) - 0.0001), ChordLimit(std::fabs(distance) * 0.9) {
    for (const CEPrimitive* p = source->First; p; p = p->Next) Items.push_back(p);
    // Cells about as large as the distance: a test looks a distance round a point.
    Grid = CEPrimitiveGrid::Of(Items, 0.0, 0, Limit);
  }
  static std::unique_ptr<TClearance> For(const CERegion* source, double distance) {
    if (!source || !source->First || std::fabs(distance) <= 0.0001) return nullptr;
    return std::make_unique<TClearance>(source, distance);
  }

  bool TooNear(const CEPrimitive* p) {
    const CEPoint m = MiddleOf(p);
    const double limit = p->IsChord ? ChordLimit : Limit;
    return Grid->Any(TGridBox{m.x - limit, m.y - limit, m.x + limit, m.y + limit},
                     [&](int id) { return Nearer(Items[id], m, limit); });
  }
  bool TooNear(const CERegion* loop) {
    for (const CEPrimitive* p = loop->First; p; p = p->Next)
      if (TooNear(p)) return true;
    return false;
  }

private:
  // Whether the point lies nearer to the primitive than the limit.
  static bool Nearer(const CEPrimitive* p, const CEPoint& point, double limit) {
    if (p->GetKind() == 'S') {
      // Squared, without roots: most of the source near a point is straights.
      const CEPoint a = p->Start, b = p->End;
      const double dx = b.x - a.x, dy = b.y - a.y, length2 = dx * dx + dy * dy;
      double t = length2 > 0 ? ((point.x - a.x) * dx + (point.y - a.y) * dy) / length2 : 0.0;
      t = std::clamp(t, 0.0, 1.0);
      const double ex = a.x + t * dx - point.x, ey = a.y + t * dy - point.y;
      return ex * ex + ey * ey < limit * limit;
    }
    return DistanceToCurve(static_cast<const CECircle*>(p), point) < limit;
  }

  double Limit;
  double ChordLimit;
  std::vector<const CEPrimitive*> Items;
  std::unique_ptr<CEPrimitiveGrid> Grid;
};

CERegionMultiplier::CERegionMultiplier() = default;

CERegionMultiplier::~CERegionMultiplier() { FreeRun(); }

bool CERegionMultiplier::Run(CERegion* target, const CERegion* source, double distance) {
  FreeRun();
  if (!target) return true;
  CopyRegion(target);
  BuildGrid();
  if (WorkHasNoSelfIntersections()) {
    // Already a simple loop (or a lone circle): the target keeps its chain.
    FreeRun();
    return true;
  }
  SplitAtIntersections();
  if (GaveUp) {
    // The target keeps its raw chain; the caller learns that it is no clean outline.
    FreeRun();
    return false;
  }
  CollectPieces(source, distance);
  NumberPieces();
  TraceAllLoops();
  if (!Loops.empty()) {
    // The pieces too near the source are out already; the filter need not look again.
    std::vector<CERegion*> discarded;
    FilterLoops(Loops, discarded);
    // Discarded loops and the pieces of no kept loop stay with the run and go in FreeRun.
    if (!Loops.empty()) HandOver(target);
  }
  FreeRun();
  return true;
}

// --- Pieces of the run ---

int CERegionMultiplier::Adopt(std::unique_ptr<CEPrimitive> piece) {
  const int id = static_cast<int>(OwnedPieces.size());
  piece->Tag = id;
  OwnedPieces.push_back(std::move(piece));
  State.emplace_back();
  Labels.push_back(0);
  return id;
}

CEPrimitive* CERegionMultiplier::CopyPiece(const CEPrimitive* piece) {
  // The copy stays a chord where the piece is one, as the pieces of a chain without crossings
  // stay in the target with their marks.
  const int id = Adopt(CopyAtZero(piece));
  OwnedPieces[id]->IsChord = piece->IsChord;
  return OwnedPieces[id].get();
}

std::unique_ptr<CEPrimitive> CERegionMultiplier::CopyAtZero(const CEPrimitive* piece) {
  if (piece->GetKind() != 'S') return piece->OffsetCopy(0.0);
  // What OffsetCopy(0.0) makes of a straight, without the shift it would work out: a fresh
  // offset copy with the same ends.
  auto copy = std::make_unique<CEStraight>(piece->Start, piece->End);
  copy->OffsetMark = true;
  return copy;
}

void CERegionMultiplier::CopyRegion(const CERegion* target) {
  std::size_t count = 0;
  double length = 0.0;
  for (const CEPrimitive* p = target->First; p; p = p->Next) {
    ++count;
    length += LengthOf(p);
  }
  // A cut never falls within the point tolerance of a piece's end, and two straights or arcs
  // cross at most twice: the pieces can be no more than these. Beyond them (or beyond what
  // any drawing needs) the cutting has gone wrong and stops.
  const double n = static_cast<double>(count);
  const double bound = n + std::min(2.0 * n * n, length / kPointTolerance) + 1024.0;
  PieceLimit = static_cast<std::size_t>(std::min(bound, kMaxPieces));
  GaveUp = false;
  OwnedPieces.reserve(count * 2);
  State.reserve(count * 2);
  Labels.reserve(count * 2);
  Work = std::make_unique<CERegion>();
  Work->IsOuter = target->IsOuter;
  std::uint64_t label = 0;
  CEPrimitive* last = nullptr;
  for (const CEPrimitive* p = target->First; p; p = p->Next) {
    CEPrimitive* copy = CopyPiece(p);
    // Appending after the known last piece, not by walking the chain each time.
    Work->Current = last;
    Work->InsertAfterCurrent(copy);
    last = copy;
    Labels[IdOf(copy)] = label += kLabelStep;
  }
}

void CERegionMultiplier::BuildGrid() {
  // The pieces of Work are numbered in chain order from 0: the grid's numbers are theirs.
  std::vector<const CEPrimitive*> pieces;
  for (const CEPrimitive* p = Work->First; p; p = p->Next) pieces.push_back(p);
  Grid = CEPrimitiveGrid::Of(pieces, kGridMargin, pieces.size());
}

bool CERegionMultiplier::WorkHasNoSelfIntersections() {
  // The same answer as CERegion::HasNoSelfIntersections, from the pairs whose boxes meet.
  if (!Work->First) return false;
  if (Work->First->GetKind() == 'C' && !Work->First->Next) return true;
  for (const CEPrimitive* p = Work->First; p; p = p->Next) {
    const int ip = IdOf(p);
    bool crossing = false;
    Grid->Query(PrimitiveBox(*p, kGridMargin), [&](int iq) {
      if (crossing || iq <= ip) return;
      const CEPrimitive* q = OwnedPieces[iq].get();
      if (ShareNoEnd(p, q) ? CEPrimitive::Intersects(q, p) || CEPrimitive::Intersects(p, q)
                           : MeetApartFromSharedEnds(p, q))
        crossing = true;
    });
    if (crossing) return false;
  }
  return true;
}

// --- Cutting at crossings ---

void CERegionMultiplier::SplitAtIntersections() {
  // Every piece is tested against the pieces after it in the chain, in chain order, as a
  // plain double walk would, but only against those whose boxes meet it: the others cannot
  // cross it. Halves cut off a piece during its round follow it at once, as in the chain.
  std::vector<int> candidates;
  std::uint32_t round = 0;
  auto crossPair = [&](CEPrimitive* a, CEPrimitive* b) {
    // Straights and arcs that share a stored end (most pairs near each other: neighbours along
    // the chain) are cut only where they meet apart from it: the crossing test would stop at
    // the shared end.
    CEPoint points[4];
    int n = 0;
    if (a->GetKind() != 'C' && b->GetKind() != 'C' && SharesStoredEnd(a, b)) {
      n = CrossingsApartFromSharedEnds(a, b, points);
    } else if (CEPrimitive::Intersects(a, b)) {
      // Both records are copied before any cut.
      for (const TCrossPoint& c : {GetFirstCrossing(), GetSecondCrossing()})
        if (c.Valid) points[n++] = c.Point;
    }
    for (int k = 0; k < n; ++k) {
      SplitPieceAt(a, points[k]);
      SplitPieceAt(b, points[k]);
    }
    // Crossings at a piece's end cut nothing but still part the chain's stretches.
    for (int k = 0; k < n; ++k) {
      for (CEPrimitive* x : {a, b}) {
        TPieceState& s = State[IdOf(x)];
        if (PointsEqual(points[k], x->GetStartPoint())) s.StartsAtCrossing = true;
        if (PointsEqual(points[k], x->GetEndPoint())) s.EndsAtCrossing = true;
      }
    }
  };
  for (CEPrimitive* a = Work->First; a && !GaveUp; a = a->Next) {
    CutRound = ++round;
    const int ia = IdOf(a);
    const std::uint64_t label = Labels[ia];
    candidates.clear();
    // The box a was put in the grid with: a piece cut since is smaller, and the pieces found
    // beyond its present box share no crossing with it.
    Grid->Query(Grid->BoxOf(ia), [&](int ib) {
      if (Labels[ib] > label) candidates.push_back(ib);
    });
    if (candidates.size() > 1)
      std::sort(candidates.begin(), candidates.end(), [&](int x, int y) { return Labels[x] < Labels[y]; });
    for (const int ib : candidates) {
      CEPrimitive* b = OwnedPieces[ib].get();
      for (;;) {
        crossPair(a, b);
        CEPrimitive* next = b->Next;
        if (!next || State[IdOf(next)].CutRound != round) break;
        b = next;
      }
    }
  }
  CutRound = 0;
}

void CERegionMultiplier::SplitPieceAt(CEPrimitive* piece, const CEPoint& point) {
  // A full circle has no ends to cut between: its "halves" would be the circle again, and
  // cutting them at the same crossing would never end.
  if (piece->GetKind() == 'C') return;
  if (PointsEqual(point, piece->GetStartPoint()) || PointsEqual(point, piece->GetEndPoint())) return;
  // The point test of a short straight measures against its line's unscaled equation, which
  // lets through points well off it: the distance itself decides, or the cut would turn the
  // piece towards a point beside it (and its neighbours, cut at its ends, round again).
  if (!piece->IsPointOn(point) || std::fabs(piece->SignedDistance(point)) > kPointTolerance ||
      !StrictlyInside(piece, point))
    return;
  if (OwnedPieces.size() >= PieceLimit) {
    GaveUp = true;
    return;
  }
  CEPrimitive* copy = CopyPiece(piece);
  const bool arc = piece->GetKind() == 'A';
  if (arc) static_cast<CEArc*>(piece)->FixedCentre = static_cast<CEArc*>(copy)->FixedCentre = true;
  copy->SetStartPoint(point);
  piece->SetEndPoint(point);
  if (arc) static_cast<CEArc*>(piece)->FixedCentre = static_cast<CEArc*>(copy)->FixedCentre = false;
  Work->Current = piece;
  Work->InsertAfterCurrent(copy);
  const int id = IdOf(copy);
  State[id].CutRound = CutRound;
  State[id].StartsAtCrossing = true;
  State[id].EndsAtCrossing = State[IdOf(piece)].EndsAtCrossing;
  State[IdOf(piece)].EndsAtCrossing = true;
  LabelAfter(id, piece);
  Grid->Insert(id, PrimitiveBox(*copy, kGridMargin));
}

void CERegionMultiplier::LabelAfter(int id, const CEPrimitive* before) {
  const std::uint64_t low = Labels[IdOf(before)];
  const CEPrimitive* after = OwnedPieces[id]->Next;
  const std::uint64_t high = after ? Labels[IdOf(after)] : low + 2 * kLabelStep;
  if (high - low >= 2) {
    Labels[id] = low + (high - low) / 2;
    return;
  }
  RelabelWork();
}

void CERegionMultiplier::RelabelWork() {
  std::uint64_t label = 0;
  for (const CEPrimitive* p = Work->First; p; p = p->Next) Labels[IdOf(p)] = label += kLabelStep;
}

void CERegionMultiplier::CollectPieces(const CERegion* source, double distance) {
  // With the source known, pieces nearer to it than the distance are left out: they lie in the
  // folds of the raw chain, and a trace through them would take outline pieces into loops
  // that are then thrown away (where an outward offset pinches a gap shut, say, the outline
  // would be traced into the fold and lost). The distance from the source changes from the
  // offset distance to less only where the chain crosses itself, so each stretch of the chain
  // between crossings is judged by one piece, its longest.
  std::vector<CEPrimitive*> chain;
  for (CEPrimitive* p = Work->First; p; p = p->Next) chain.push_back(p);
  std::vector<char> keep(chain.size(), 1);
  if (const std::unique_ptr<TClearance> clearance = TClearance::For(source, distance)) {
    const std::size_t n = chain.size();
    auto parted = [&](std::size_t i) {  // a crossing between chain[i - 1] and chain[i]
      return State[IdOf(chain[(i + n - 1) % n])].EndsAtCrossing || State[IdOf(chain[i])].StartsAtCrossing;
    };
    std::size_t first = 0;
    while (first < n && !parted(first)) ++first;
    if (first == n) first = 0;
    for (std::size_t done = 0; done < n;) {
      std::size_t length = 1;
      while (done + length < n && !parted((first + done + length) % n)) ++length;
      const CEPrimitive* judge = nullptr;
      double longest = -1.0;
      for (std::size_t k = 0; k < length; ++k) {
        const CEPrimitive* p = chain[(first + done + k) % n];
        const double size = PointDistance(p->GetStartPoint(), p->GetEndPoint()) +
                            (p->GetKind() == 'A' ? static_cast<const CEArc*>(p)->Radius * static_cast<const CEArc*>(p)->Sweep : 0.0);
        if (size > longest) {
          longest = size;
          judge = p;
        }
      }
      if (clearance->TooNear(judge))
        for (std::size_t k = 0; k < length; ++k) keep[(first + done + k) % n] = 0;
      done += length;
    }
  }
  Pieces.clear();
  for (std::size_t i = 0; i < chain.size(); ++i)
    if (keep[i] && chain[i]->IsNonDegenerate()) Pieces.push_back(chain[i]);
}

void CERegionMultiplier::NumberPieces() {
  // The grid of all pieces finds the pieces at a junction; their places in Pieces order them.
  for (std::size_t i = 0; i < Pieces.size(); ++i) State[IdOf(Pieces[i])].Place = static_cast<int>(i);
}

// --- Tracing ---

const std::vector<int>& CERegionMultiplier::PiecesNear(const CEPoint& point) {
  // Every piece whose box meets a box reaching kGridMargin round a point within kGridMargin
  // of where the search was made (the callers test the boxes they need among them). A trace
  // asks about the far end of its last piece, and again, as the junction, after taking the
  // next.
  for (const TNearPieces& near : Near)
    if (near.Valid && std::fabs(near.At.x - point.x) <= kGridMargin && std::fabs(near.At.y - point.y) <= kGridMargin)
      return near.Pieces;
  TNearPieces& near = Near[NextNear];
  NextNear = 1 - NextNear;
  near.At = point;
  near.Valid = true;
  near.Pieces.clear();
  constexpr double reach = 2 * kGridMargin;
  Grid->Query(TGridBox{point.x - reach, point.y - reach, point.x + reach, point.y + reach},
              [&](int id) { near.Pieces.push_back(id); });
  return near.Pieces;
}

void CERegionMultiplier::TraceAllLoops() {
  FreeCursor = 0;
  for (TNearPieces& near : Near) near.Valid = false;
  while (CEPrimitive* start = FindFreePiece()) {
    TraceLoop(start);
    // A trace always takes its start piece into a loop or among the consumed ones; should it
    // ever not, the piece is passed over rather than traced again for ever.
    TPieceState& s = State[IdOf(start)];
    if (!s.Loop && !s.IsConsumed) ++FreeCursor;
  }
}

CEPrimitive* CERegionMultiplier::FindFreePiece() {
  // A piece that is in a loop or consumed stays so while tracing: the search goes on from
  // where it stopped.
  for (; FreeCursor < Pieces.size(); ++FreeCursor) {
    const TPieceState& s = State[IdOf(Pieces[FreeCursor])];
    if (!s.Loop && !s.IsConsumed) return Pieces[FreeCursor];
  }
  return nullptr;
}

CERegion* CERegionMultiplier::NewTrace() {
  OwnedRegions.push_back(std::make_unique<CERegion>());
  return OwnedRegions.back().get();
}

void CERegionMultiplier::AppendToTrace(CERegion* trace, CEPrimitive* last, CEPrimitive* piece) {
  // The piece is relinked into the trace; the chain it was in before is not mended, and is
  // not walked again.
  trace->Current = last;
  trace->InsertAfterCurrent(piece);
  TPieceState& s = State[IdOf(piece)];
  s.Trace = trace;
  s.TraceSeq = ++TraceLength;
}

void CERegionMultiplier::TraceLoop(CEPrimitive* start) {
  CERegion* trace = NewTrace();
  TraceLength = 0;
  AppendToTrace(trace, nullptr, start);
  CEPrimitive* last = start;
  bool forward = true;
  for (;;) {
    const std::vector<CEPrimitive*> candidates = FindCandidates(trace, last, forward);
    if (candidates.empty()) {
      // An open trace: the filter throws it away.
      AddLoop(trace);
      return;
    }
    CEPrimitive* chosen = candidates.front();
    if (candidates.size() > 1) {
      std::unique_ptr<CEPrimitive> reversed;
      const CEPrimitive* cur = last;
      if (!LastPieceRunsForward(last)) {
        reversed = GetReversedCopy(last);
        cur = reversed.get();
      }
      chosen = ChooseCandidate(cur, candidates);
    }
    AppendToTrace(trace, last, chosen);
    last = chosen;
    forward = LastPieceRunsForward(last);
    CEPrimitive* hit = FindTouchedPiece(trace, last);
    if (!hit) continue;

    const CEPoint firstStart = trace->First->GetStartPoint();
    const bool closesOnStart = hit == trace->First && (PointsEqual(last->GetStartPoint(), firstStart) ||
                                                       PointsEqual(last->GetEndPoint(), firstStart));
    if (!closesOnStart) {
      // The trace ran into a junction it had passed: the pieces before it are no part of
      // this loop.
      for (CEPrimitive* p = trace->First; p;) {
        CEPrimitive* next = p->Next;
        trace->Detach(p);
        TPieceState& s = State[IdOf(p)];
        s.Trace = nullptr;
        s.IsConsumed = true;
        Consumed.push_back(p);
        if (p == hit) break;
        p = next;
      }
    }
    NormalizeLoop(trace);
    if (!IsDuplicateLoop(trace)) AddLoop(trace);
    return;
  }
}

std::vector<CEPrimitive*> CERegionMultiplier::FindCandidates(const CERegion* trace, const CEPrimitive* last,
                                                             bool forward) {
  const CEPoint end = forward ? last->GetEndPoint() : last->GetStartPoint();
  std::vector<int> places;
  const TGridBox box{end.x - kPointTolerance, end.y - kPointTolerance, end.x + kPointTolerance,
                     end.y + kPointTolerance};
  for (const int id : PiecesNear(end)) {
    if (!Grid->BoxOf(id).Overlaps(box)) continue;
    const TPieceState& s = State[id];
    if (s.Place < 0 || s.Trace == trace || s.Loop) continue;
    const CEPrimitive* piece = OwnedPieces[id].get();
    if (PointsEqual(piece->GetStartPoint(), end) || PointsEqual(piece->GetEndPoint(), end)) places.push_back(s.Place);
  }
  // In the order of Pieces.
  std::sort(places.begin(), places.end());
  std::vector<CEPrimitive*> candidates;
  candidates.reserve(places.size());
  for (const int i : places) candidates.push_back(Pieces[i]);
  return candidates;
}

bool CERegionMultiplier::LastPieceRunsForward(const CEPrimitive* last) {
  const CEPrimitive* before = last->Prev;
  if (!before) return true;
  const CEPoint end = last->GetEndPoint();
  return !(PointsEqual(end, before->GetStartPoint()) || PointsEqual(end, before->GetEndPoint()));
}

std::unique_ptr<CEPrimitive> CERegionMultiplier::GetReversedCopy(const CEPrimitive* piece) {
  std::unique_ptr<CEPrimitive> copy = piece->OffsetCopy(0.0);
  if (copy->GetKind() == 'A') static_cast<CEArc*>(copy.get())->FixedCentre = true;
  copy->Reverse();
  if (copy->GetKind() == 'A') static_cast<CEArc*>(copy.get())->FixedCentre = false;
  return copy;
}

CEPrimitive* CERegionMultiplier::ChooseCandidate(const CEPrimitive* cur, const std::vector<CEPrimitive*>& candidates) {
  // The pieces that leave the junction in their own direction come first: an offset outline
  // runs along its pieces, and a loop that runs against some of them is thrown away. Each
  // candidate's turn is measured along the candidate as it leaves the junction. (Measuring all
  // of them as the first one lies would take an arc that ends here by its tangent at its far
  // end, and send traces backwards along arcs past the loops they should close.)
  const CEPoint junction = cur->GetEndPoint();
  const bool anyLeaving = std::any_of(candidates.begin(), candidates.end(), [&](const CEPrimitive* c) {
    return PointsEqual(c->GetStartPoint(), junction);
  });
  CEPrimitive* best = nullptr;
  double bestTurn = 0.0;
  for (CEPrimitive* candidate : candidates) {
    const bool startsHere = PointsEqual(candidate->GetStartPoint(), junction);
    if (anyLeaving && !startsHere) continue;
    const double turn = GetTurnAngle(cur, candidate, startsHere);
    if (!best || turn < bestTurn) {
      best = candidate;
      bestTurn = turn;
    }
  }
  return best;
}

double CERegionMultiplier::GetTurnAngle(const CEPrimitive* cur, const CEPrimitive* candidate, bool startsHere) {
  const CEStraight along = cur->GetKind() == 'A'
                               ? GetArcTangent(static_cast<const CEArc&>(*cur), cur->GetEndPoint())
                               : CEStraight(cur->GetStartPoint(), cur->GetEndPoint());
  CEStraight leaving;
  if (candidate->GetKind() == 'A') {
    const CEPoint at = startsHere ? candidate->GetStartPoint() : candidate->GetEndPoint();
    leaving = GetArcTangent(static_cast<const CEArc&>(*candidate), at);
    leaving.Reverse();
  } else {
    leaving = CEStraight(candidate->GetStartPoint(), candidate->GetEndPoint());
    if (!startsHere) leaving.Reverse();
  }
  const CEPoint to = leaving.GetEndPoint();
  const CEPoint from = along.GetStartPoint(), at = along.GetEndPoint();
  const double side = along.A * to.x + along.B * to.y + along.C;
  bool right = side > 0.0001;
  if (std::fabs(side) <= 0.0001) right = along.IsPointOn(to) || leaving.IsPointOn(from);
  const double angle = AngleBetweenLines(at.x, at.y, from.x, from.y, to.x, to.y);
  return right ? kTwoPi - angle : angle;
}

CEStraight CERegionMultiplier::GetArcTangent(const CEArc& arc, const CEPoint& point) {
  // The tangent's own line through the point, one unit long, so that its axis tests read as
  // angles.
  const double rx = point.x - arc.Centre.x, ry = point.y - arc.Centre.y;
  const double length = std::hypot(rx, ry);
  const CEPoint along = length > 0 ? CEPoint{-ry / length, rx / length} : CEPoint{1.0, 0.0};
  const CEStraight line(point, CEPoint{point.x + along.x, point.y + along.y});
  CEPoint t1, t2;
  line.PointsAtDistanceFromStart(arc.Radius * arc.Sweep / 2, t1, t2);
  const CEStraight across(t1, t2);
  const CEPoint beyond = across.PointAtDistanceFromStart(across.GetLength() / 2 + 0.01);
  const CEStraight probe(arc.Centre, beyond);
  return CEPrimitive::Intersects(&probe, &arc) ? CEStraight(t2, point) : CEStraight(t1, point);
}

CEPrimitive* CERegionMultiplier::FindTouchedPiece(const CERegion* trace, const CEPrimitive* last) {
  if (!last->Prev) return nullptr;
  if (CEPrimitive* hit = FindTracePieceOn(trace, last, last->GetStartPoint())) return hit;
  return FindTracePieceOn(trace, last, last->GetEndPoint());
}

CEPrimitive* CERegionMultiplier::FindTracePieceOn(const CERegion* trace, const CEPrimitive* last,
                                                  const CEPoint& point) {
  // The earliest piece of the trace, but the last two, that holds the point.
  CEPrimitive* best = nullptr;
  int bestSeq = 0;
  const TGridBox box{point.x - kGridMargin, point.y - kGridMargin, point.x + kGridMargin, point.y + kGridMargin};
  for (const int id : PiecesNear(point)) {
    if (!Grid->BoxOf(id).Overlaps(box)) continue;
    const TPieceState& s = State[id];
    if (s.Trace != trace || (best && s.TraceSeq >= bestSeq)) continue;
    CEPrimitive* piece = OwnedPieces[id].get();
    if (piece == last || piece == last->Prev || !piece->IsPointOn(point)) continue;
    best = piece;
    bestSeq = s.TraceSeq;
  }
  return best;
}

void CERegionMultiplier::NormalizeLoop(CERegion* trace) {
  CEPrimitive* first = trace->First;
  if (!first) return;
  const CEPrimitive* second = first->Next;
  CEPoint joint;
  if (!second) {
    joint = first->GetEndPoint();
  } else {
    const CEPoint end = first->GetEndPoint();
    joint = PointsEqual(end, second->GetStartPoint()) || PointsEqual(end, second->GetEndPoint())
                ? end
                : first->GetStartPoint();
  }
  if (!PointsEqual(joint, first->GetStartPoint())) return;
  // The loop was traced against its first piece: the chain order turns round, the pieces keep
  // their own direction.
  std::vector<CEPrimitive*> pieces = ChainOf(trace);
  trace->DetachAll();
  trace->Current = nullptr;
  for (auto it = pieces.rbegin(); it != pieces.rend(); ++it) trace->InsertAfterCurrent(*it);
}

bool CERegionMultiplier::IsDuplicateLoop(const CERegion* trace) const {
  const CERegion* holder = nullptr;
  for (const CEPrimitive* p = trace->First; p; p = p->Next) {
    const CERegion* loop = State[IdOf(p)].Loop;
    if (!loop || (holder && loop != holder)) return false;
    holder = loop;
  }
  return holder != nullptr;
}

void CERegionMultiplier::AddLoop(CERegion* trace) {
  Loops.push_back(trace);
  for (const CEPrimitive* p = trace->First; p; p = p->Next) State[IdOf(p)].Loop = trace;
}

// --- Filtering and handing over ---

bool CERegionMultiplier::IsChainConnected(const CERegion* loop) {
  for (const CEPrimitive* p = loop->First; p && p->Next; p = p->Next)
    if (PointsDiffer(p->GetEndPoint(), p->Next->GetStartPoint())) return false;
  return true;
}

void CERegionMultiplier::FilterLoops(std::vector<CERegion*>& loops, std::vector<CERegion*>& discarded,
                                     const CERegion* source, double distance) {
  // Every piece linked in a discarded loop's chain.
  std::unordered_set<const CEPrimitive*> discardedPieces;
  auto discard = [&](CERegion* loop) {
    discarded.push_back(loop);
    for (const CEPrimitive* p = loop->First; p; p = p->Next) discardedPieces.insert(p);
  };
  std::vector<CERegion*> kept;
  const std::unique_ptr<TClearance> clearance = TClearance::For(source, distance);
  // Open, broken and clockwise loops, and loops that come too near the source.
  for (CERegion* loop : loops) {
    if (!loop->IsClosed() || !IsChainConnected(loop) || !loop->IsCounterClockwise() ||
        (clearance && clearance->TooNear(loop)))
      discard(loop);
    else
      kept.push_back(loop);
  }
  loops.swap(kept);
  kept.clear();
  // Loops that share a piece with a discarded one; each one discarded here counts for the
  // loops after it.
  for (CERegion* loop : loops) {
    bool shares = false;
    for (const CEPrimitive* p = loop->First; p && !shares; p = p->Next) shares = discardedPieces.count(p) != 0;
    if (shares)
      discard(loop);
    else
      kept.push_back(loop);
  }
  loops.swap(kept);
  kept.clear();
  if (loops.size() < 2) return;

  // Loops inside another loop. The crossings of two loops are looked for only where the
  // pieces' boxes meet: one grid over the pieces of all loops, each piece tagged with its loop.
  std::vector<const CEPrimitive*> items;
  std::vector<std::size_t> owner;
  for (std::size_t k = 0; k < loops.size(); ++k) {
    for (const CEPrimitive* p = loops[k]->First; p; p = p->Next) {
      items.push_back(p);
      owner.push_back(k);
    }
  }
  const std::unique_ptr<CEPrimitiveGrid> grid = CEPrimitiveGrid::Of(items, kGridMargin);
  // As CERegion::ContainsRegion: the outlines do not cross, and the inner one lies inside.
  // Loops traced through one junction touch there without crossing: a touch at an end of both
  // pieces is no crossing, and the inner loop is probed in the middle of its first piece, not
  // at its start, which may be that junction. Otherwise a loop cut off inside another (where
  // an outward offset closes a notch) would stay as a second outline.
  auto contains = [&](std::size_t outer, std::size_t inner) {
    for (const CEPrimitive* q = loops[inner]->First; q; q = q->Next) {
      bool crossing = false;
      grid->Query(PrimitiveBox(*q, kGridMargin), [&](int id) {
        if (crossing || owner[id] != outer || !CEPrimitive::Intersects(q, items[id])) return;
        for (const TCrossPoint& c : {GetFirstCrossing(), GetSecondCrossing()})
          if (c.Valid && !(AtAnEnd(q, c.Point) && AtAnEnd(items[id], c.Point))) crossing = true;
      });
      if (crossing) return false;
    }
    return loops[outer]->ContainsPoint(MiddleOf(loops[inner]->First));
  };
  std::vector<char> gone(loops.size(), 0);
  for (std::size_t i = 0; i < loops.size(); ++i) {
    if (gone[i]) continue;
    for (std::size_t j = i + 1; j < loops.size(); ++j) {
      if (gone[j]) continue;
      if (contains(i, j)) {
        gone[j] = 1;
      } else if (contains(j, i)) {
        gone[i] = 1;
        break;
      }
    }
  }
  for (std::size_t i = 0; i < loops.size(); ++i) {
    if (gone[i])
      discard(loops[i]);
    else
      kept.push_back(loops[i]);
  }
  loops.swap(kept);
}

void CERegionMultiplier::HandOver(CERegion* target) {
  target->DeleteAll();
  CERegion* tail = target;
  for (std::size_t k = 0; k < Loops.size(); ++k) {
    CERegion* loop = Loops[k];
    const std::vector<CEPrimitive*> pieces = ChainOf(loop);
    CERegion* holder = k == 0 ? target : loop;
    LinkChain(holder, pieces);
    for (CEPrimitive* p : pieces) {
      OwnedPieces[IdOf(p)].release();
      p->Tag = -1;
    }
    if (k == 0) {
      loop->First = loop->Current = nullptr;
      continue;
    }
    loop->IsOuter = false;
    for (auto& owned : OwnedRegions) {
      if (owned.get() == loop) {
        tail->Next.reset(owned.release());
        break;
      }
    }
    tail = loop;
  }
  tail->Next.reset();
  Work->First = Work->Current = nullptr;
}

void CERegionMultiplier::FreeRun() {
  // The pieces still here are in no kept loop; their chain links point anywhere by now, so
  // they leave their regions before anything is freed.
  for (auto& piece : OwnedPieces) {
    if (!piece) continue;
    piece->Region = nullptr;
    piece->Next = piece->Prev = nullptr;
  }
  for (auto& region : OwnedRegions) {
    if (region) region->First = region->Current = nullptr;
  }
  if (Work) Work->First = Work->Current = nullptr;
  Work.reset();
  OwnedRegions.clear();
  OwnedPieces.clear();
  State.clear();
  Labels.clear();
  Grid.reset();
  Pieces.clear();
  Consumed.clear();
  Loops.clear();
  FreeCursor = 0;
  GaveUp = false;
}
