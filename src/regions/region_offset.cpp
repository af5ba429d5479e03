// The offset of a region: every primitive copied at the distance, the corners trimmed where
// the copies cross and joined by an arc about the source corner where they part, folded runs
// of spline chords short-cut, and the self-crossings left resolved into loops
// (offset_loops.h).
#include <algorithm>
#include <cmath>
#include <memory>
#include <unordered_map>
#include <vector>

#include "foundation/angles.h"
#include "regions/ce_crossings.h"
#include "regions/ce_region.h"
#include "regions/offset_loops.h"
#include "regions/primitive_grid.h"

namespace {

constexpr double kGridMargin = 0.002;
constexpr double kSharpCornerOffset = 0.01;

// Whether the source corner from arrivingOn into leavingOn turns away from the offset's side,
// where the copies of its pieces overlap and meet; at a corner that turns towards that side
// the copies part, and only a joint about the corner joins them. The turn is the sources': a
// copy runs as its source does, but for an arc copied past its centre, which runs against it.
bool TurnsAwayFromOffset(const CEPrimitive* arrivingOn, const CEPrimitive* leavingOn, double distance) {
  const CEPoint arriving = arrivingOn->GetDirectionPoint(false), leaving = leavingOn->GetDirectionPoint(true);
  const CEPoint arrivedAt = arrivingOn->GetEndPoint(), leftFrom = leavingOn->GetStartPoint();
  const CEPoint t1{arrivedAt.x - arriving.x, arrivedAt.y - arriving.y};
  const CEPoint t2{leaving.x - leftFrom.x, leaving.y - leftFrom.y};
  const double turn = t1.x * t2.y - t1.y * t2.x;
  const double scale = 1e-9 * std::hypot(t1.x, t1.y) * std::hypot(t2.x, t2.y);
  return distance > 0 ? turn < -scale : turn > scale;
}

// The unit direction in which the primitive runs at its start or end: a straight's own, an arc's
// tangent there; nothing (0, 0) for other kinds.
CEPoint RunningDirection(const CEPrimitive* p, bool atStart) {
  CEPoint d{0.0, 0.0};
  if (p->GetKind() == 'S') {
    d = {p->GetEndPoint().x - p->GetStartPoint().x, p->GetEndPoint().y - p->GetStartPoint().y};
  } else if (p->GetKind() == 'A') {
    const auto* arc = static_cast<const CEArc*>(p);
    const CEPoint at = atStart ? arc->GetStartPoint() : arc->GetEndPoint();
    const CEPoint radial{at.x - arc->Centre.x, at.y - arc->Centre.y};
    d = arc->CounterClockwise ? CEPoint{-radial.y, radial.x} : CEPoint{radial.y, -radial.x};
  }
  const double length = std::hypot(d.x, d.y);
  return length > 0 ? CEPoint{d.x / length, d.y / length} : CEPoint{0.0, 0.0};
}

// Whether the source corner from arriving into leaving turns towards the offset's side by a
// clear angle (more than a milliradian), so that their copies part there. Near a tangent
// corner the copies may cross right at it, which the trimming handles.
bool ClearlyTurnsTowardsOffset(const CEPrimitive* arriving, const CEPrimitive* leaving, double distance) {
  const CEPoint t1 = RunningDirection(arriving, false), t2 = RunningDirection(leaving, true);
  const double turn = t1.x * t2.y - t1.y * t2.x;
  return distance > 0 ? turn > 1e-3 : turn < -1e-3;
}

// The joint between the end of cur and the start of next where their copies part; corner is
// the source corner between them.
std::unique_ptr<CEPrimitive> MakeJoint(const CEPrimitive* cur, const CEPrimitive* next, const CEPoint& corner,
                                       double distance, const CEPrimitive* curSource, const CEPrimitive* nextSource) {
  const CEPoint from = cur->GetEndPoint(), to = next->GetStartPoint();
  if (cur->IsChord) {
    // A spline's chords are joined by a chord.
    auto chord = std::make_unique<CEStraight>(from, to);
    chord->IsChord = true;
    chord->OffsetMark = false;
    return chord;
  }
  // Copies of a corner that turns away from the offset's side part only when they are too
  // short to meet; an arc round the corner would then loop right round it (the long way) and
  // cross everything near. A straight closes that gap; the loops sort out the fold it makes.
  if (TurnsAwayFromOffset(curSource ? curSource : cur, nextSource ? nextSource : next, distance)) {
    auto straight = std::make_unique<CEStraight>(from, to);
    straight->OffsetMark = true;
    return straight;
  }
  // An arc of radius |distance| about the source corner, travelled from `from` to `to`:
  // counter-clockwise outwards, clockwise inwards. Both ends lie at that radius from the
  // corner, so the corner is one of the two centres that fit them (fitting them alone, with
  // the centre left of the chord, may take the other one, the corner's mirror image).
  // Where a collapsed copy was dropped between them, the ends are not both at that radius from
  // one corner: the arc is then fitted to its ends, centre left of the chord.
  const bool outwards = distance > 0;
  const double radius = std::fabs(distance);
  const CEPoint start = outwards ? from : to, end = outwards ? to : from;
  const bool aboutCorner = std::fabs(PointDistance(corner, start) - radius) < 1e-6 &&
                           std::fabs(PointDistance(corner, end) - radius) < 1e-6;
  auto arc = std::make_unique<CEArc>(start, radius, 0.0, kPi / 2, outwards);
  arc->Radius = radius;
  arc->Start = start;
  arc->End = end;
  arc->CentreLeftOfChord = true;
  if (aboutCorner) {
    arc->Centre = corner;
    arc->FixedCentre = true;
  }
  arc->FitToEndPoints();
  arc->FixedCentre = false;
  if (aboutCorner) arc->CentreLeftOfChord = CEStraight(start, end).SignedDistance(corner) < 0;
  return arc;
}

// The copy of an arc offset past its centre (towards it by more than its radius): each point
// moves the distance along the arc's normal, past the centre, to the far side. That copy turns
// the same way at the radius left over, half a turn round; it lies in a fold of the offset chain,
// which the loops cut away, and it carries the chain from one end of the arc to the other with
// the joints about both ends. (Left out, the joint that replaces it would be fitted to the
// neighbours' ends about no corner of the outline.) A copy of no size stays degenerate.
std::unique_ptr<CEPrimitive> InvertedArcCopy(const CEArc& arc, double distance) {
  const double radius = arc.CounterClockwise ? arc.Radius + distance : arc.Radius - distance;
  const double sweep = arc.EndAngle - arc.StartAngle;
  const double start = std::fmod(arc.StartAngle + kPi, kTwoPi);
  auto copy = std::make_unique<CEArc>(arc.Centre, radius < 0 ? -radius : 0.0, start, start + sweep,
                                      arc.CounterClockwise);
  copy->Sweep = sweep;
  copy->OffsetMark = true;
  return copy;
}

// The crossing nearest to `near` of two primitives that already share the point `joined`
// (the two pieces of a two-piece outline, joined at its other corner). The crossing test
// stops at a shared end and reports it alone; here the other crossings are wanted.
bool CrossingApartFrom(const CEPrimitive* a, const CEPrimitive* b, const CEPoint& joined, const CEPoint& near,
                       CEPoint& crossing) {
  TCrossPoint found[2];
  const char ka = a->GetKind(), kb = b->GetKind();
  if (ka == 'S' && kb == 'S') {
    SolveLineLine(static_cast<const CEStraight&>(*a), static_cast<const CEStraight&>(*b), found[0]);
  } else if (ka == 'S' || kb == 'S') {
    const auto& line = static_cast<const CEStraight&>(ka == 'S' ? *a : *b);
    const auto& curve = static_cast<const CECircle&>(ka == 'S' ? *b : *a);
    SolveLineCircle(line, curve, found[0], found[1]);
  } else {
    SolveCircleCircle(static_cast<const CECircle&>(*a), static_cast<const CECircle&>(*b), found[0], found[1]);
  }
  bool any = false;
  for (const TCrossPoint& f : found) {
    if (!f.Valid || PointsEqual(f.Point, joined) || !a->IsPointOn(f.Point) || !b->IsPointOn(f.Point)) continue;
    if (!any || PointDistance(f.Point, near) < PointDistance(crossing, near)) crossing = f.Point;
    any = true;
  }
  return any;
}

// Where a run of chords folds over itself, the run is cut short: from the nearest earlier
// primitive that a primitive crosses, a straight leads to the primitive's end.
void ShortCutChords(CERegion* target) {
  bool anyChordJoint = false;
  for (const CEPrimitive* p = target->First; p && !anyChordJoint; p = p->Next) anyChordJoint = !p->OffsetMark;
  if (!anyChordJoint) return;

  // The primitives by number, with their place in the chain (which only loses members and
  // has one primitive replaced in place), in a grid of their boxes.
  std::vector<const CEPrimitive*> items;
  std::vector<long long> place;
  std::unordered_map<const CEPrimitive*, int> ids;
  for (const CEPrimitive* p = target->First; p; p = p->Next) {
    ids.emplace(p, static_cast<int>(items.size()));
    place.push_back(static_cast<long long>(items.size()));
    items.push_back(p);
  }
  const std::size_t total = items.size();
  const std::unique_ptr<CEPrimitiveGrid> grid = CEPrimitiveGrid::Of(items, kGridMargin, 16);
  CEPrimitiveGrid& index = *grid;

  std::vector<int> earlier;
  bool active = false;
  CEPrimitive* p = target->First;
  while (p) {
    if (!p->OffsetMark) {
      p->OffsetMark = true;
      active = true;
    }
    if (active && p->Next && p->Prev && p->Prev->Prev) {
      // The nearest primitive before p's predecessor that crosses p.
      const long long limit = place[ids.at(p->Prev)];
      earlier.clear();
      index.Query(PrimitiveBox(*p, kGridMargin), [&](int id) {
        if (place[id] < limit) earlier.push_back(id);
      });
      std::sort(earlier.begin(), earlier.end(), [&](int a, int b) { return place[a] > place[b]; });
      CEPrimitive* found = nullptr;
      for (const int id : earlier) {
        // The grid holds only primitives of the chain, which the target owns.
        CEPrimitive* q = const_cast<CEPrimitive*>(items[id]);
        if (CEPrimitive::Intersects(q, p)) {
          found = q;
          break;
        }
      }
      // A fold is the short way between the crossing primitives. A crossing across more than
      // half the chain is the outline meeting itself round the chain's start (where an
      // offset pinches a gap shut there, say): cutting there would throw the outline away, so
      // it is left to the loops.
      if (found && 2 * (place[ids.at(p)] - place[ids.at(found)]) > static_cast<long long>(total)) found = nullptr;
      if (found) {
        active = false;
        for (CEPrimitive* x = found->Next; x != p;) {
          CEPrimitive* next = x->Next;
          index.Remove(ids.at(x));
          target->Remove(x);
          x = next;
        }
        auto shortcut = std::make_unique<CEStraight>(found->GetEndPoint(), p->GetEndPoint());
        shortcut->IsChord = true;
        CEPrimitive* added = shortcut.get();
        target->Current = p;
        target->InsertAfterCurrent(std::move(shortcut));
        const int id = static_cast<int>(items.size());
        ids.emplace(added, id);
        items.push_back(added);
        place.push_back(place[ids.at(p)]);
        index.Insert(id, PrimitiveBox(*added, kGridMargin));
        index.Remove(ids.at(p));
        target->Remove(p);
        // The primitive after the shortcut is passed over.
        CEPrimitive* skipped = added->Next;
        p = skipped ? skipped->Next : nullptr;
        continue;
      }
    }
    p = p->Next;
  }
}

}  // namespace

std::unique_ptr<CERegion> CERegion::Offset(double distance) const {
  auto result = std::make_unique<CERegion>();
  result->IsOuter = IsOuter;
  bool resolved = true;
  BuildOffset(this, result.get(), distance, 1, nullptr, &resolved);
  if (!resolved) throw ERegionOffsetError();
  return result;
}

int CERegion::CountSharpCorners() const {
  CERegion scratch;
  return BuildOffset(this, &scratch, IsOuter ? kSharpCornerOffset : -kSharpCornerOffset, 1, nullptr);
}

int CERegion::BuildOffset(const CERegion* source, CERegion* target, double distance, int mode,
                          std::vector<CEPoint>* cornerPoints, bool* resolved) {
  if (resolved) *resolved = true;
  if (!source || !target) return 0;
  // A distance that is no finite number offsets nothing.
  if (!std::isfinite(distance)) {
    if (resolved) *resolved = false;
    return 0;
  }
  // The source corner at each copy's start, by the copy's Tag while the corners are made: the
  // centre of a joint there, and the point the corner list receives.
  std::vector<CEPoint> sourceCorner;
  std::vector<const CEPrimitive*> sourcePiece;
  auto sourceOf = [&](const CEPrimitive* copy) -> const CEPrimitive* {
    return copy->Tag >= 0 && static_cast<std::size_t>(copy->Tag) < sourcePiece.size() ? sourcePiece[copy->Tag]
                                                                                     : nullptr;
  };
  auto cornerOf = [&](const CEPrimitive* copy) -> const CEPoint* {
    return copy->Tag >= 0 && static_cast<std::size_t>(copy->Tag) < sourceCorner.size() ? &sourceCorner[copy->Tag]
                                                                                     : nullptr;
  };

  // Offset copies, in source order.
  for (const CEPrimitive* s = source->First; s; s = s->Next) {
    std::unique_ptr<CEPrimitive> copy = s->OffsetCopy(distance);
    if (!copy->IsNonDegenerate() && s->GetKind() == 'A' && (s->Next != nullptr || s != source->First))
      copy = InvertedArcCopy(static_cast<const CEArc&>(*s), distance);
    copy->IsChord = s->IsChord;
    if (!copy->IsNonDegenerate()) continue;
    copy->Tag = static_cast<int>(sourceCorner.size());
    sourceCorner.push_back(s->GetStartPoint());
    sourcePiece.push_back(s);
    target->InsertAfterCurrent(std::move(copy));
  }

  // Corners: trimmed where the copies cross, joined where they part. A joint goes in after cur
  // and is not visited itself.
  int trimmed = 0, joined = 0;
  auto listCorner = [&](const CEPrimitive* next, bool counted) {
    if (!cornerPoints || !counted) return;
    if (const CEPoint* corner = cornerOf(next)) cornerPoints->push_back(*corner);
  };
  for (CEPrimitive* cur = target->First; cur;) {
    CEPrimitive* following = cur->Next;
    CEPrimitive* next = following ? following : target->First;
    target->Current = cur;
    // A lone primitive has no corner with itself.
    if (next != cur && cur->GetKind() != 'C' && next->GetKind() != 'C') {
      const bool apart = PointsDiffer(cur->GetEndPoint(), next->GetStartPoint());
      // The sources' own corner tells how it turns, where no copy was dropped between them.
      const CEPrimitive* curSource = sourceOf(cur);
      const CEPrimitive* nextSource = sourceOf(next);
      const bool adjacent = curSource && nextSource &&
                            (curSource->Next ? curSource->Next == nextSource : nextSource == source->First);
      // Copies that part at a corner turning towards the offset's side may still cross farther
      // on (an arc's copy curving back): that crossing is no corner of theirs, and trimming
      // there would cut the joint about the corner out of the outline. The loops resolve it.
      const bool parting =
          apart && adjacent && !cur->IsChord && ClearlyTurnsTowardsOffset(curSource, nextSource, distance);
      bool crossing = !parting && CEPrimitive::Intersects(cur, next);
      TCrossPoint nearest = GetNearestCrossing(next->GetStartPoint());
      if (crossing && nearest.Valid && PointsEqual(nearest.Point, cur->GetStartPoint()) &&
          PointsEqual(nearest.Point, next->GetEndPoint())) {
        // Only the other corner of a two-piece outline, joined already: where the copies meet
        // at this corner is still to be found (none: they part here).
        crossing = CrossingApartFrom(cur, next, nearest.Point, next->GetStartPoint(), nearest.Point);
      }
      if (crossing) {
        const CEPoint corner = nearest.Valid ? nearest.Point : cur->GetEndPoint();
        if (apart) {
          ++trimmed;
          listCorner(next, mode == 0 || mode == 2);
        }
        cur->SetEndPoint(corner);
        next->SetStartPoint(corner);
      } else if (apart) {
        ++joined;
        listCorner(next, mode == 1 || mode == 2);
        // Every copy has its corner; a piece the target held before has none.
        const CEPoint* corner = cornerOf(next);
        std::unique_ptr<CEPrimitive> joint =
            MakeJoint(cur, next, corner ? *corner : next->GetStartPoint(), distance,
                      adjacent ? curSource : nullptr, adjacent ? nextSource : nullptr);
        CEPrimitive* inserted = joint.get();
        const bool arc = joint->GetKind() == 'A';
        target->InsertAfterCurrent(std::move(joint));
        if (arc) {
          auto* joiningArc = static_cast<CEArc*>(inserted);
          joiningArc->OffsetMark = true;
          joiningArc->IsJoiningArc = true;
          if (!joiningArc->IsNonDegenerate()) {
            // Too small a distance, or ends farther apart than the diameter: a straight joint.
            target->Remove(joiningArc);
            auto straight = std::make_unique<CEStraight>(cur->GetEndPoint(), next->GetStartPoint());
            straight->OffsetMark = true;
            target->Current = cur;
            target->InsertAfterCurrent(std::move(straight));
          }
        }
      }
    }
    cur = following;
  }

  for (CEPrimitive* p = target->First; p; p = p->Next) p->Tag = -1;

  // Trimming may leave a copy no longer than the point tolerance (its neighbours' crossing
  // fell on its far end): such a copy is dropped as the degenerate copies were.
  for (CEPrimitive* p = target->First; p && target->First->Next;) {
    CEPrimitive* next = p->Next;
    if (!p->IsNonDegenerate()) target->Remove(p);
    p = next;
  }

  // Arc records.
  for (CEPrimitive* p = target->First; p; p = p->Next) {
    if (p->GetKind() != 'A') continue;
    p->RecordedStart = p->GetStartPoint();
    p->RecordedEnd = p->GetEndPoint();
  }

  ShortCutChords(target);

  CERegionMultiplier loops;
  const bool clean = loops.Run(target, source, distance);
  if (resolved) *resolved = clean;

  switch (mode) {
    case 0:
      return trimmed;
    case 1:
      return joined;
    case 2:
      return trimmed + joined;
    default:
      return 0;
  }
}
