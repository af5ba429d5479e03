/*
 * Compares points within small tolerances and keeps the derived data of straights, circles and
 * arcs in step with their ends. A straight recomputes its line equation when an end moves, and an
 * arc solves again for its centre and angles, so ends are changed through the setters or followed
 * by the matching update call. IsLeftOf gives straights the sign of their distance, and arc
 * fitting uses that sign to choose between two possible centres. Offsetting leaves the original
 * alone and returns a marked copy, in which a radius of 0 stands for a collapsed circle or arc.
 * Primitives also carry links into a region's chain, which the destructor cuts.
 */
#include "regions/ce_primitives.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include "foundation/angles.h"
#include "geometry/fit_circle.h"
#include "regions/ce_region.h"

namespace {

// The region code holds its own constant of this value and writes PointsEqual out in its search
// for monotone runs, so the two have to change together.
constexpr double kPointTolerance = 0.001;
constexpr double kTolerance = 0.0001;
constexpr double kProbeAngle = 0.1;

// The direction of a straight from (dx, dy) as the region straights keep it: axis directions
// within 0.0001 are snapped, a shorter segment keeps the previous angle.
void LineSigns(double dx, double dy, double& signA, double& signB) {
  // The signs are those of the line coefficients A = dy and B = -dx, so travel towards +x has
  // signB = -1.
  signA = dy >= 0 ? 1.0 : -1.0;
  signB = dx >= 0 ? -1.0 : 1.0;
  if (std::fabs(dy) < kTolerance) signA = 0.0;
  if (std::fabs(dx) < kTolerance) signB = 0.0;
}

double TravelAngle(double dx, double dy, double previous) {
  double signA, signB;
  LineSigns(dx, dy, signA, signB);
  if (signA == 0.0 && signB == 0.0) return previous;
  // Snapping keeps nearly level directions off the 0 / 2π seam: (5, -0.00005) gives 0 rather than
  // almost 2π, and (-5, 0.00005) gives exactly π.
  if (signA == 0.0) return signB < 0 ? 0.0 : kPi;
  if (signB == 0.0) return signA > 0 ? kPi / 2 : 3 * kPi / 2;
  return NormalizeAngle(VectorAngle(dx, dy));
}

CEPoint OnCircle(const CEPoint& centre, double radius, double angle) {
  return CEPoint{centre.x + radius * std::cos(angle), centre.y + radius * std::sin(angle)};
}

// Rounding can carry a ratio just past 1 or -1, where acos and asin return NaN.
double Clamp1(double v) { return std::clamp(v, -1.0, 1.0); }

// Whether the two points are the same to the last bit (0.0 and -0.0 differ).
bool SameBits(const CEPoint& a, const CEPoint& b) {
  return std::bit_cast<std::uint64_t>(a.x) == std::bit_cast<std::uint64_t>(b.x) &&
         std::bit_cast<std::uint64_t>(a.y) == std::bit_cast<std::uint64_t>(b.y);
}

}  // namespace

// --- Points ---

bool PointsEqual(const CEPoint& a, const CEPoint& b) {
  return std::fabs(a.x - b.x) < kPointTolerance && std::fabs(a.y - b.y) < kPointTolerance;
}

bool PointsDiffer(const CEPoint& a, const CEPoint& b) {
  return std::fabs(a.x - b.x) > kPointTolerance || std::fabs(a.y - b.y) > kPointTolerance;
}

bool PointLess(const CEPoint& a, const CEPoint& b) {
  if (a.x < b.x) return true;
  // Reached only with a level with b or to its right: (0.0005, 1) comes before (0, 2) by its y.
  // With a to the left, even by 0.0005, the answer is true whatever the heights.
  if (a.x - b.x < kPointTolerance) return a.y < b.y;
  return false;
}

double PointDistance(const CEPoint& a, const CEPoint& b) { return std::hypot(a.x - b.x, a.y - b.y); }

double DirectionAngle(const CEPoint& from, const CEPoint& to) {
  return NormalizeAngle(VectorAngle(to.x - from.x, to.y - from.y));
}

bool IsLeftOf(const CEPoint& p, const CEPoint& a, const CEPoint& b) {
  // A point clearly off the line is answered by the side it lies on. The angle rule below
  // would take anything within 0.1 rad of the line's direction, as seen from p, for a point on
  // the line, and so put points well off a short line on the wrong side.
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double length = std::hypot(dx, dy);
  // Divided by the length, this is the signed distance of p from the line, positive on the left: a
  // (0, 0), b (10, 0) and p (5, 1) give 10 / 10 = 1.
  const double cross = dx * (p.y - a.y) - dy * (p.x - a.x);
  if (length > 0 && std::fabs(cross) / length > kTolerance) return cross > 0;

  const double a1 = TravelAngle(a.x - p.x, a.y - p.y, 0.0);
  const double a2 = TravelAngle(b.x - p.x, b.y - p.y, 0.0);
  const double delta = a2 - a1;
  // Seen from p, the ends lie opposite each other (p between them) or in one direction (p beyond
  // them). Rounding would decide the side there, so the direction of the line decides it instead.
  if (std::fabs(std::fabs(delta) - kPi) < 0.1 || std::fabs(delta) < kTolerance) {
    if (std::fabs(a.y - b.y) <= kTolerance) return b.x < a.x;
    return a.y < b.y;
  }
  // The shorter turn from a to b passes angle 0 here, which reverses the comparison: with a at
  // 350° and b at 20° as seen from p, the turn is 30° counter-clockwise and p is on the left.
  if (std::fabs(delta) >= kPi) return a2 < a1;
  return a1 < a2;
}

// --- CEPrimitive ---

CEPrimitive::~CEPrimitive() {
  // DeleteAll clears Region before it deletes, so nothing is unlinked here. Remove detaches first
  // but leaves Region set, so the region's Current still goes back to First. A primitive whose
  // Region is set must be destroyed while that region exists.
  if (!Region) return;
  CERegion* r = Region;
  r->Current = r->First;
  if (r->First == this) {
    r->First = Next;
    r->Current = Next;
  }
  if (Prev) Prev->Next = Next;
  if (Next) Next->Prev = Prev;
}

// Region, Next, Prev and Tag keep their defaults. With copied links, destroying the copy would cut
// the original's neighbours out of the chain.
CEPrimitive::CEPrimitive(const CEPrimitive& other)
    : Kind(other.Kind),
      Start(other.Start),
      End(other.End),
      RecordedStart(other.RecordedStart),
      RecordedEnd(other.RecordedEnd),
      SourceIndex(other.SourceIndex),
      OffsetMark(other.OffsetMark),
      IsChord(other.IsChord) {}

CEPrimitive& CEPrimitive::operator=(const CEPrimitive& other) {
  Kind = other.Kind;
  Start = other.Start;
  End = other.End;
  RecordedStart = other.RecordedStart;
  RecordedEnd = other.RecordedEnd;
  SourceIndex = other.SourceIndex;
  OffsetMark = other.OffsetMark;
  IsChord = other.IsChord;
  return *this;
}

const char* CEPrimitive::GetKindName() const { return "Primitive"; }

// --- CEStraight ---

CEStraight::CEStraight() : CEPrimitive('S') {}

CEStraight::CEStraight(const CEPoint& start, const CEPoint& end) : CEPrimitive('S') {
  Start = start;
  End = end;
  UpdateLineEquation();
}

// Has to run after any direct write to Start or End. The setters skip it when the new end has the
// same bits as the old one, so they do not refresh an equation that is already out of date.
void CEStraight::UpdateLineEquation() {
  const TSegment2D s = Segment();
  A = s.A();
  B = s.B();
  C = s.C();
  const double dx = End.x - Start.x, dy = End.y - Start.y;
  LineSigns(dx, dy, SignA, SignB);
  // The last usable direction is remembered, so a straight whose ends are moved together still
  // reports the angle it had before.
  if (SignA != 0.0 || SignB != 0.0) {
    DirectionX = dx;
    DirectionY = dy;
    HasDirection = true;
  }
}

double CEStraight::GetAngle() const { return HasDirection ? TravelAngle(DirectionX, DirectionY, 0.0) : 0.0; }

std::unique_ptr<CEPrimitive> CEStraight::OffsetCopy(double d) const {
  const double dx = End.x - Start.x, dy = End.y - Start.y;
  CEPoint shift;
  // |B| is |dx|, so this is the vertical case: travelling up, SignA is 1 and a positive d shifts
  // towards +x. A straight too short for a direction also lands here, with SignA 0, and is copied
  // in place, which keeps a zero length out of the division below.
  if (std::fabs(B) < kTolerance) {
    shift = {SignA * d, 0.0};
  } else if (SignA == 0.0) {
    shift = {0.0, SignB * d};
  } else {
    // d times the unit normal on the right of travel.
    const double length = std::hypot(dx, dy);
    // For a straight running (3, 4) and d = 10 the length is 5 and the shift (8, -6).
    shift = {d * dy / length, -d * dx / length};
  }
  auto copy = std::make_unique<CEStraight>(CEPoint{Start.x + shift.x, Start.y + shift.y},
                                           CEPoint{End.x + shift.x, End.y + shift.y});
  copy->OffsetMark = true;
  return copy;
}

bool CEStraight::IsPointOn(const CEPoint& p) const { return IsPointOnSegment(Segment(), p.x, p.y); }

double CEStraight::SignedDistance(const CEPoint& p) const {
  const double length = std::sqrt(A * A + B * B);
  if (length < kTolerance) return 0.0;
  const double v = std::fabs(A * p.x + B * p.y + C) / length;
  // Both ends lie on the line, so apart from rounding they are never nearer than v. The result is
  // the distance to the endless line, also for a point past the ends: (20, 3) is 3 from the
  // straight (0, 0) to (10, 0).
  const double magnitude = std::min({v, PointDistance(p, Start), PointDistance(p, End)});
  return IsLeftOf(p, Start, End) ? -magnitude : magnitude;
}

void CEStraight::SetStartPoint(const CEPoint& p) {
  // The line of the same ends is the line it has (the offset sets many ends to what they are).
  if (SameBits(Start, p)) return;
  Start = p;
  UpdateLineEquation();
}

void CEStraight::SetEndPoint(const CEPoint& p) {
  if (SameBits(End, p)) return;
  End = p;
  UpdateLineEquation();
}

bool CEStraight::IsNonDegenerate() const { return PointsDiffer(Start, End); }

void CEStraight::Reverse() {
  std::swap(Start, End);
  UpdateLineEquation();
}

void CEStraight::GetBounds(double& minX, double& minY, double& maxX, double& maxY) const {
  minX = std::min(Start.x, End.x);
  minY = std::min(Start.y, End.y);
  maxX = std::max(Start.x, End.x);
  maxY = std::max(Start.y, End.y);
}

double CEStraight::GetLength() const { return Segment().Length(); }

double CEStraight::YAtX(double x) const {
  if (std::fabs(B) <= 1e-10) return Start.y;
  return (-A * x - C) / B;
}

void CEStraight::PointsAtDistanceFromStart(double d, CEPoint& first, CEPoint& second) const {
  first = second = Start;
  if (std::fabs(A) <= kTolerance) {
    first = {Start.x - d, Start.y};
    second = {Start.x + d, Start.y};
    return;
  }
  if (std::fabs(B) <= kTolerance) {
    first = {Start.x, Start.y - d};
    second = {Start.x, Start.y + d};
    return;
  }
  // The line solved for y goes into the circle of radius d about Start, which leaves a quadratic
  // in x. From (0, 0) to (3, 4) with d = 5, k is 0 and 25/9 x² - 25 = 0 gives x = ±3, the points
  // (3, 4) and (-3, -4).
  const double k = C / B + Start.y;
  const double qa = 1 + A * A / (B * B);
  const double qb = 2 * k * A / B - 2 * Start.x;
  const double qc = Start.x * Start.x + k * k - d * d;
  double roots[2];
  if (SolveQuadratic(qa, qb, qc, roots) != 2) return;
  first = {roots[0], (-C - A * roots[0]) / B};
  second = {roots[1], (-C - A * roots[1]) / B};
}

// Chooses by which candidate falls within the segment, so the choice shows the direction of travel
// only for d between 0 and the segment's length. From (0, 0) to (10, 0) with d = 4, first is (-4,
// 0), outside, and second (4, 0) is returned.
CEPoint CEStraight::PointAtDistanceFromStart(double d) const {
  CEPoint first, second;
  PointsAtDistanceFromStart(d, first, second);
  if (std::fabs(A) <= kTolerance) {
    const bool outside = first.x < std::min(Start.x, End.x) - kTolerance ||
                         first.x > std::max(Start.x, End.x) + kTolerance;
    return outside ? second : first;
  }
  if (std::fabs(B) <= kTolerance) {
    const bool outside = first.y < std::min(Start.y, End.y) - kTolerance ||
                         first.y > std::max(Start.y, End.y) + kTolerance;
    return outside ? second : first;
  }
  return IsPointOn(second) ? second : first;
}

// --- CECircle ---

CECircle::CECircle(const CEPoint& centre, double radius) : CECircle('C', centre, radius) {}

CECircle::CECircle(char kind, const CEPoint& centre, double radius)
    : CEPrimitive(kind), Centre(centre), Radius(std::fabs(radius)) {
  UpdateEndPoints();
}

void CECircle::UpdateEndPoints() {
  Start = {Centre.x + Radius, Centre.y};
  End = {Centre.x, Centre.y + Radius};
}

std::unique_ptr<CEPrimitive> CECircle::OffsetCopy(double d) const {
  double r = Radius + d;
  // The constructor takes the absolute radius, so without this a circle of radius 5 offset by -5.2
  // would come back with radius 0.2 instead of collapsing.
  if (r < kTolerance) r = 0.0;
  auto copy = std::make_unique<CECircle>(Centre, r);
  copy->OffsetMark = true;
  return copy;
}

bool CECircle::IsPointOn(const CEPoint& p) const {
  return std::fabs(PointDistance(Centre, p) - Radius) < kPointTolerance;
}

double CECircle::SignedDistance(const CEPoint& p) const { return PointDistance(Centre, p) - Radius; }

bool CECircle::IsNonDegenerate() const { return Radius > kTolerance; }

void CECircle::GetBounds(double& minX, double& minY, double& maxX, double& maxY) const {
  minX = Centre.x - Radius;
  minY = Centre.y - Radius;
  maxX = Centre.x + Radius;
  maxY = Centre.y + Radius;
}

double CECircle::AngleOfPoint(const CEPoint& p) const {
  if (Radius < kTolerance) return 0.0;
  // acos covers only the upper half turn, and the sign of the asin moves points below the centre
  // to the lower one: straight below, π/2 becomes 3π/2. Both ratios assume that p lies on the
  // circle or very near it.
  double angle = std::acos(Clamp1((p.x - Centre.x) / Radius));
  if (std::asin(Clamp1((p.y - Centre.y) / Radius)) < 0) angle = kTwoPi - angle;
  return angle;
}

// --- CEArc ---

CEArc::CEArc(const CEPoint& centre, double radius, double startAngle, double endAngle,
             bool counterClockwise)
    : CECircle('A', centre, radius),
      StartAngle(startAngle),
      EndAngle(endAngle),
      Sweep(endAngle - startAngle),
      CounterClockwise(counterClockwise) {
  UpdateFromAngles();
}

void CEArc::UpdateFromAngles() {
  // From 3π/2 to π/2 the end becomes 5π/2. Equal angles become a full turn, whose ends coincide,
  // so IsNonDegenerate refuses it.
  if (EndAngle <= StartAngle) EndAngle += kTwoPi;
  Start = OnCircle(Centre, Radius, StartAngle);
  End = OnCircle(Centre, Radius, EndAngle);
  if (PointDistance(Start, End) - kTolerance > 2 * Radius ||
      PointDistance(Start, Centre) - Radius > kTolerance ||
      PointDistance(End, Centre) - Radius > kTolerance) {
    Radius = 0.0;
    return;
  }
  // A sweep of less than half a turn has the centre on the left of its chord, a longer one on the
  // right. FitToEndPoints relies on this flag to keep the arc on its side.
  CentreLeftOfChord = CEStraight(Start, End).SignedDistance(Centre) < 0;
  UpdateProbePoints();
}

void CEArc::UpdateProbePoints() const {
  if (CounterClockwise) {
    StartProbe = OnCircle(Centre, Radius, StartAngle + kProbeAngle);
    EndProbe = OnCircle(Centre, Radius, EndAngle - kProbeAngle);
  } else {
    StartProbe = OnCircle(Centre, Radius, EndAngle - kProbeAngle);
    EndProbe = OnCircle(Centre, Radius, StartAngle + kProbeAngle);
  }
}

CEPoint CEArc::GetDirectionPoint(bool atStart) const {
  // Reverse only flips CounterClockwise, which exchanges the two probes, so they are worked out
  // again on each request. This writes mutable members from a const method, so threads sharing an
  // arc need to take turns.
  UpdateProbePoints();
  return atStart ? StartProbe : EndProbe;
}

CEPoint CEArc::PointAtAngleFromStart(double t) const {
  return OnCircle(Centre, Radius, CounterClockwise ? StartAngle + t : EndAngle - t);
}

std::unique_ptr<CEPrimitive> CEArc::OffsetCopy(double d) const {
  // The right of travel is outside a counter-clockwise arc and inside a clockwise one: radius 10
  // with d = 2 becomes 12 or 8.
  double r = CounterClockwise ? Radius + d : Radius - d;
  if (r < kTolerance) r = 0.0;
  auto copy = std::make_unique<CEArc>(Centre, r, StartAngle, EndAngle, CounterClockwise);
  // The constructor derives this flag from the new ends, which coincide once the copy has
  // collapsed, so the original's side is put back.
  copy->CentreLeftOfChord = CentreLeftOfChord;
  copy->IsJoiningArc = IsJoiningArc;
  copy->RecordedStart = RecordedStart;
  copy->RecordedEnd = RecordedEnd;
  copy->OffsetMark = true;
  return copy;
}

bool CEArc::IsPointOn(const CEPoint& p) const {
  if (!CECircle::IsPointOn(p)) return false;
  if (PointsEqual(p, Start) || PointsEqual(p, End)) return true;
  const double theta = AngleOfPoint(p);
  // The range reaches 0.0001 along the arc past each end, as a straight's reaches past its
  // ends, and never more than 0.0001 rad: a margin of a fixed angle reaches 0.0015 past the
  // end of an arc of radius 15, beyond the point tolerance, and 0.1 past one of radius 1,000.
  const double margin = Radius > 1.0 ? kTolerance / Radius : kTolerance;
  auto inRange = [&](double a) { return StartAngle - margin <= a && a <= EndAngle + margin; };
  // AngleOfPoint stops at 2π while EndAngle may lie beyond it. On an arc from 3π/2 to 5π/2, a
  // point at 0.2 is found only as 6.483.
  return inRange(theta) || inRange(theta + kTwoPi);
}

double CEArc::SignedDistance(const CEPoint& p) const {
  const double d = CECircle::SignedDistance(p);
  // While both ends lie on the circle, the first term is the smallest apart from rounding, so a
  // point beyond the sweep is still measured against the whole circle.
  const double magnitude = std::min({std::fabs(d), PointDistance(p, Start), PointDistance(p, End)});
  return d <= 0 ? -magnitude : magnitude;
}

// Each setter refits at once, so moving both ends passes through an arc with one old and one new
// end. If that one collapses, the second call cannot bring the radius back.
void CEArc::SetStartPoint(const CEPoint& p) {
  (CounterClockwise ? Start : End) = p;
  FitToEndPoints();
}

void CEArc::SetEndPoint(const CEPoint& p) {
  (CounterClockwise ? End : Start) = p;
  FitToEndPoints();
}

bool CEArc::IsNonDegenerate() const { return Radius > kTolerance && PointsDiffer(Start, End); }

void CEArc::GetBounds(double& minX, double& minY, double& maxX, double& maxY) const {
  // Begins with the whole circle and pulls in each side whose extreme point is not on the arc. A
  // quarter from 0 to π/2 with radius 2 about (0, 0) keeps maxX = 2, but its minX becomes 0.
  CECircle::GetBounds(minX, minY, maxX, maxY);
  const double cx = Centre.x, cy = Centre.y, r = Radius;
  if (!IsPointOn({cx - r, cy})) minX = std::min(Start.x, End.x);
  if (!IsPointOn({cx, cy - r})) minY = std::min(Start.y, End.y);
  if (!IsPointOn({cx + r, cy})) maxX = std::max(Start.x, End.x);
  if (!IsPointOn({cx, cy + r})) maxY = std::max(Start.y, End.y);
}

CEPoint CEArc::FitToEndPoints() {
  const double r = Radius;
  if (r < kTolerance || PointsEqual(Start, End) || PointDistance(Start, End) - kTolerance > 2 * r) {
    Radius = 0.0;
    return Centre;
  }
  // The two centres at distance r from both ends, on the chord's perpendicular bisector.
  CEPoint candidates[2];
  double a, b, c;
  // A level chord has a vertical bisector, which y = m x + q cannot express, so x is fixed at the
  // middle and the quadratic is solved for y.
  const bool level = std::fabs(Start.y - End.y) <= kTolerance;
  double x = 0.0, m = 0.0, q = 0.0;
  if (level) {
    x = (Start.x + End.x) / 2;
    a = 1.0;
    b = -2 * Start.y;
    c = Start.y * Start.y + (x - Start.x) * (x - Start.x) - r * r;
  } else {
    // For ends (3, 0) and (0, 3) with r = 3, m is 1 and q is 0. The quadratic 2x² - 6x = 0 then
    // gives the centres (0, 0) and (3, 3).
    m = -(Start.x - End.x) / (Start.y - End.y);
    q = (Start.y * Start.y - End.y * End.y + Start.x * Start.x - End.x * End.x) / (2 * (Start.y - End.y));
    a = m * m + 1;
    b = -2 * (Start.y * m - m * q + Start.x);
    c = Start.y * Start.y + Start.x * Start.x + q * q - r * r - 2 * Start.y * q;
  }
  double roots[2];
  const double discriminant = b * b - 4 * a * c;
  if (discriminant <= -kTolerance) {
    Radius = 0.0;
    return Centre;
  }
  if (discriminant < 0) {
    // Rounding of a chord as long as the diameter: one centre, on the chord.
    roots[0] = roots[1] = -b / (2 * a);
  } else if (SolveQuadratic(a, b, c, roots) == 0) {
    Radius = 0.0;
    return Centre;
  }
  for (int i = 0; i < 2; ++i)
    candidates[i] = level ? CEPoint{x, roots[i]} : CEPoint{roots[i], m * roots[i] + q};

  // CentreLeftOfChord is read but not updated here, so a refit does not turn an arc of less than
  // half a turn into a longer one. With FixedCentre only the angles follow the ends.
  if (!FixedCentre) {
    const double s = CEStraight(Start, End).SignedDistance(candidates[0]);
    const double k = CentreLeftOfChord ? -1.0 : 1.0;
    // SignedDistance is negative on the left, so the product is positive when the first candidate
    // lies on the wanted side. In the example above a set flag selects (0, 0).
    Centre = k * s > 0 ? candidates[0] : candidates[1];
  }
  StartAngle = AngleOfPoint(Start);
  EndAngle = AngleOfPoint(End);
  // Restores the rule that EndAngle lies above StartAngle, which IsPointOn needs. Sweep is taken
  // afterwards and so is positive here.
  if (EndAngle <= StartAngle) EndAngle += kTwoPi;
  Sweep = EndAngle - StartAngle;
  UpdateProbePoints();
  return Centre;
}

// --- CEPointSet ---

bool CEPointSet::Contains(const CEPoint& p) const {
  return std::any_of(Points.begin(), Points.end(), [&](const TCrossPoint& r) { return PointsEqual(r.Point, p); });
}

void CEPointSet::Add(const TCrossPoint& record) {
  // The first record found at a point stays, with its flags; a later one within the tolerance is
  // dropped even if its AtSideExtreme differs.
  if (!Contains(record.Point)) Points.push_back(record);
}

void CEPointSet::AddAll(const CEPointSet& other) {
  for (const TCrossPoint& r : other.Points) Add(r);
}

TCrossPoint CEPointSet::GetAt(unsigned i) const { return i < Points.size() ? Points[i] : TCrossPoint{}; }

// --- Arc through three points ---

bool ArcThroughThreePoints(const CEPoint& p1, const CEPoint& p2, const CEPoint& p3, CEPoint& centre,
                           double& radius, double& startAngle, double& sweep) {
  // Points from a file may repeat or lie on one line; no arc runs through them then.
  if (PointsEqual(p1, p2) || PointsEqual(p2, p3) || PointsEqual(p1, p3)) return false;
  const CFit3PCircle circle(p1, p2, p3);
  if (!circle.IsDefined() || !std::isfinite(circle.Centre.x) || !std::isfinite(circle.Centre.y)) return false;
  const CEPoint c = circle.Centre;

  const double theta = DirectionAngle(p1, p3);
  // The distance of p2 from the chord p1 to p3, positive on the left; sideC is the same for the
  // centre, so the sign of their product tells whether they share a side.
  const double side2 = (p2.y - p1.y) * std::cos(theta) - (p2.x - p1.x) * std::sin(theta);
  const double sideC = (c.y - p1.y) * std::cos(theta) - (c.x - p1.x) * std::sin(theta);
  const double a1 = DirectionAngle(c, p1), a3 = DirectionAngle(c, p3);
  double start, s;
  if (side2 * sideC < 0) {
    // p2 and the centre on opposite sides of the chord: less than half a turn.
    if (std::fabs(a1 - a3) <= kPi) {
      start = std::min(a1, a3);
      s = std::fabs(a1 - a3);
    } else {
      start = std::max(a1, a3);
      s = kTwoPi - std::max(a1, a3) + std::min(a1, a3);
    }
  } else {
    // With p2 right of the chord, the path p1, p2, p3 runs counter-clockwise and starts at p1;
    // otherwise the counter-clockwise arc starts at p3. The outputs do not say which, so a caller
    // that needs the direction has to compare the ends.
    if (side2 < 0) {
      start = a1;
      s = a3 - a1 + kTwoPi;
    } else {
      start = a3;
      s = a1 - a3 + kTwoPi;
    }
    if (std::fabs(s) < kPi) s += s <= 0 ? -kPi : kPi;
    // When the difference was already positive, the added turn comes off again: a1 = 0.5 and a3 =
    // 4.5 give 10.283 and then 4.
    if (s > kTwoPi) {
      s -= kTwoPi;
    } else if (s < -kTwoPi) {
      s += kTwoPi;
    }
  }
  // Written before p1 is read for the radius, so centre must not refer to the caller's p1.
  centre = c;
  radius = PointDistance(c, p1);
  startAngle = start;
  sweep = s;
  return true;
}
