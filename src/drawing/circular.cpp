/*
 * Implements the geometry of whole circles and counterclockwise arcs, both placed by their centre.
 * An arc's start angle and sweep give its two ends, and its box and key points add the quadrant
 * directions that the sweep covers. A pending rotation or scale is worked into the radius and
 * angles before the base class's own transform step runs. Records hold the base part first and
 * then the shape's own numbers, read in the order they were written. StoreGeometry has to run
 * before IsGeometryChanged can answer usefully, since that compares exactly with the stored copy.
 */
#include "drawing/circular.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <typeinfo>

#include "drawing/drawing_text.h"
#include "foundation/angles.h"
#include "foundation/exceptions.h"
#include "geometry/circle_intersect.h"
#include "geometry/polygon.h"

namespace {

// The radius after a pending scale: the x scale wins when it scales at all.
double ScaledRadius(double radius, double scaleX, double scaleY) {
  // A radius of 10 becomes 20 under scales (2, 3), but 30 under (1, 3). The sign is kept, so a
  // mirroring scale gives a negative radius that the caller must deal with.
  if (scaleX != 1.0) return radius * scaleX;
  if (scaleY != 1.0) return radius * scaleY;
  return radius;
}

constexpr double kQuadrants[4] = {0.0, kPi / 2.0, kPi, 3.0 * kPi / 2.0};

// The cosine and sine of each quadrant direction, from the library's own functions at run time
// (the very numbers an arc's box took from them one call at a time).
struct TQuadrantDirection {
  double Cos, Sin;
};
const TQuadrantDirection* QuadrantDirections() {
  // Filled once, on the first call; C++ makes this initialisation thread-safe, so two threads may
  // ask for boxes at the same time.
  static const auto directions = [] {
    std::array<TQuadrantDirection, 4> d{};
    for (std::size_t k = 0; k < d.size(); ++k) {
      volatile double angle = kQuadrants[k];  // computed here, never folded by the compiler
      const double q = angle;
      d[k] = TQuadrantDirection{std::cos(q), std::sin(q)};
    }
    return d;
  }();
  return directions.data();
}

}  // namespace

bool CCircular::IsSameShape(CGraphic* other) {
  if (other == nullptr) return false;
  const std::type_info& type = typeid(*other);
  // Exact types are compared, so a class derived from either one does not match. Position plays no
  // part.
  if (type != typeid(CCircle) && type != typeid(CArc)) return false;
  return std::fabs(static_cast<CCircular*>(other)->Radius - Radius) < 0.0001;
}

// ---------------------------------------------------------------- CCircle

CCircle::CCircle(CDrawingViewCallbacks* parent, std::int32_t ident) : CCircular(parent, ident) {}
CCircle::~CCircle() = default;

void CCircle::Assign(TComponent* source) {
  CCircular::Assign(source);
  auto* circle = dynamic_cast<CCircle*>(source);
  if (circle == nullptr) DRAWING_CHECK_FAILED("CastCircle != NULL");
  Radius = circle->Radius;
}

void CCircle::SaveToStream(TStream* stream) {
  CCircular::SaveToStream(stream);
  stream->WriteValue<double>(Radius);
}

int CCircle::LoadFromStream(TStream* stream) {
  const int result = CCircular::LoadFromStream(stream);
  // Throws EReadError for NaN or a magnitude above kMaxDrawingValue; the base part has already
  // been overwritten by then.
  Radius = ReadDrawingValue(*stream);
  return result;
}

AnsiString CCircle::GetPropertyText(int index, const AnsiString& arg) {
  AnsiString text = CCircular::GetPropertyText(index, arg);
  // The base class answers first; the cases below count only for an index it leaves empty.
  if (!text.empty()) return text;
  switch (index) {
    case 3: return FormatItemPoint(PositionX, PositionY, arg);
    case 8: return FormatItemArea(GetArea());
    case 9: return FormatItemLength(Radius);
    case 21: return FormatItemLength(2.0 * Radius);
    default: return text;
  }
}

bool CCircle::IsClosed(double&, double&) { return true; }

double CCircle::GetArea() { return kPi * Radius * Radius; }

bool CCircle::GetCircle(double& radius, T2DPoint& centre) {
  radius = Radius;
  centre = T2DPoint{PositionX, PositionY};
  return true;
}

AnsiString CCircle::GetDescription() { return "Circle D=" + FormatItemLength(2.0 * Radius); }

void CCircle::GetBounds(double& minX, double& minY, double& maxX, double& maxY) {
  minX = PositionX - Radius;
  minY = PositionY - Radius;
  maxX = PositionX + Radius;
  maxY = PositionY + Radius;
}

void CCircle::GetLocalBounds(double& minX, double& minY, double& maxX, double& maxY) {
  minX = -Radius;
  minY = -Radius;
  maxX = Radius;
  maxY = Radius;
}

bool CCircle::IsPointOn(double x, double y) {
  // Measures the distance to the outline, not to the disc: with radius 5 about the origin, (3, 4)
  // is on the circle and the centre is not.
  return std::fabs(std::hypot(x - PositionX, y - PositionY) - Radius) <= 0.0001;
}

void CCircle::StoreGeometry() {
  CCircular::StoreGeometry();
  StoredRadius = Radius;
}

bool CCircle::IsGeometryChanged() { return CCircular::IsGeometryChanged() || Radius != StoredRadius; }

void CCircle::MarkChanged() {
  CCircular::MarkChanged();
  OutlineStale = true;
}

CDrawingPrim* CCircle::Duplicate() {
  ZASSERT(fParent != NULL);
  return fParent->AddCircle(PositionX, PositionY, Radius);
}

void CCircle::ApplyTransform() {
  Angle = 0.0;
  // A mirrored circle is the same circle, so only the size of the scale matters: radius 5 with
  // ScaleX -2 gives -10, stored as 10.
  Radius = std::fabs(ScaledRadius(Radius, ScaleX, ScaleY));
  CCircular::ApplyTransform();
}

void CCircle::UpdateCentre() {
  CentreOffsetX = 0.0;
  CentreOffsetY = 0.0;
  CCircular::UpdateCentre();
}

bool CCircle::GetKeyPoint(int index, double& x, double& y) {
  switch (index) {
    case 0: LocalToWorld(x, y, 0.0, 0.0); return true;
    case 1: LocalToWorld(x, y, Radius, 0.0); return true;
    case 2: LocalToWorld(x, y, 0.0, Radius); return true;
    case 3: LocalToWorld(x, y, -Radius, 0.0); return true;
    case 4: LocalToWorld(x, y, 0.0, -Radius); return true;
    default: return false;
  }
}

double CCircle::GetLineLength() { return 2.0 * kPi * Radius; }

// ---------------------------------------------------------------- CArc

CArc::CArc(CDrawingViewCallbacks* parent, std::int32_t ident) : CCircular(parent, ident) {}
CArc::~CArc() = default;

// The inner fabs lets a sweep of -2pi count as well; LoadFromStream can store one, because it does
// not go through SetDeltaAngle.
bool CArc::IsWholeTurn() const { return std::fabs(std::fabs(DeltaAngle) - kTwoPi) <= 1e-9; }

void CArc::Assign(TComponent* source) {
  CCircular::Assign(source);
  auto* arc = dynamic_cast<CArc*>(source);
  if (arc == nullptr) DRAWING_CHECK_FAILED("CastArc != NULL");
  Radius = arc->Radius;
  StartAngle = arc->StartAngle;
  DeltaAngle = arc->DeltaAngle;
}

void CArc::SaveToStream(TStream* stream) {
  CCircular::SaveToStream(stream);
  stream->WriteValue<double>(Radius);
  stream->WriteValue<double>(StartAngle);
  stream->WriteValue<double>(DeltaAngle);
}

int CArc::LoadFromStream(TStream* stream) {
  const int result = CCircular::LoadFromStream(stream);
  Radius = ReadDrawingValue(*stream);
  StartAngle = ReadDrawingValue(*stream);
  DeltaAngle = ReadDrawingValue(*stream);
  return result;
}

AnsiString CArc::GetPropertyText(int index, const AnsiString& arg) {
  AnsiString text = CCircular::GetPropertyText(index, arg);
  if (!text.empty()) return text;
  switch (index) {
    case 3: return FormatItemPoint(PositionX, PositionY, arg);
    case 5: return FormatItemAngle(StartAngle);
    case 6: return FormatItemAngle(DeltaAngle);
    case 9: return FormatItemLength(Radius);
    default: return text;
  }
}

AnsiString CArc::GetDescription() { return "Arc R=" + FormatItemLength(Radius); }

void CArc::SetStartAngle(double angle) { StartAngle = ::NormalizeAngle(angle); }

void CArc::SetDeltaAngle(double sweep) {
  // NaN needs its own test: it compares false with everything and would pass both range checks.
  if (std::isnan(sweep) || sweep < 0.0) throw Exception("Negative Delta");
  if (sweep > kTwoPi) throw Exception("Delta too Big");
  DeltaAngle = sweep;
}

bool CArc::HasQuadrantPoint(double q) const {
  if (!AngleInRange(q, StartAngle, DeltaAngle, 0.0)) return false;
  const double end = ::NormalizeAngle(StartAngle + DeltaAngle);
  // Drops a quadrant where the arc both starts and ends, as key points 1 and 2 are already there.
  // A whole turn from pi/2 has its end folded back to pi/2, so the quadrant at pi/2 is not counted
  // again.
  return !(std::fabs(q - StartAngle) <= 0.0001 && std::fabs(q - end) <= 0.0001);
}

// The count is no bound for the indexes, since each quadrant keeps a fixed slot from 3 to 6. An
// arc from pi/4 sweeping pi/2 has 4 key points, yet its quadrant point is at index 4 and index 3
// returns false. Loops should run to GetKeyPointSlots and skip the refusals.
int CArc::GetKeyPointCount() {
  int count = 3;
  for (double q : kQuadrants)
    if (HasQuadrantPoint(q)) ++count;
  return count;
}

bool CArc::GetKeyPoint(int index, double& x, double& y) {
  switch (index) {
    case 0: LocalToWorld(x, y, 0.0, 0.0); return true;
    case 1: LocalToWorld(x, y, Radius * std::cos(StartAngle), Radius * std::sin(StartAngle)); return true;
    case 2:
      LocalToWorld(x, y, Radius * std::cos(StartAngle + DeltaAngle), Radius * std::sin(StartAngle + DeltaAngle));
      return true;
    case 3:
    case 4:
    case 5:
    case 6: {
      const double q = kQuadrants[index - 3];
      if (!HasQuadrantPoint(q)) return false;
      LocalToWorld(x, y, Radius * std::cos(q), Radius * std::sin(q));
      return true;
    }
    default: return false;
  }
}

void CArc::GetBounds(double& minX, double& minY, double& maxX, double& maxY) {
  // The key must hold each arc field that the box depends on; a field left out would let an
  // outdated box match. A failed Find may already have written to box, which the base call then
  // fills anew.
  const double key[5] = {PositionX, PositionY, Radius, StartAngle, DeltaAngle};
  double box[4];
  if (!BoundsCache.Find(key, box)) {
    CCircular::GetBounds(box[0], box[1], box[2], box[3]);
    BoundsCache.Store(key, box);
  }
  minX = box[0];
  minY = box[1];
  maxX = box[2];
  maxY = box[3];
}

void CArc::GetLocalBounds(double& minX, double& minY, double& maxX, double& maxY) {
  const double x0 = Radius * std::cos(StartAngle), y0 = Radius * std::sin(StartAngle);
  const double x1 = Radius * std::cos(StartAngle + DeltaAngle), y1 = Radius * std::sin(StartAngle + DeltaAngle);
  // The box starts from the two ends and grows by the quadrant points within the sweep. For radius
  // 10 from pi/4 sweeping pi/2, the ends give x from -7.07 to 7.07 and y 7.07, and the quadrant at
  // pi/2 lifts maxY to 10.
  minX = std::min(x0, x1);
  minY = std::min(y0, y1);
  maxX = std::max(x0, x1);
  maxY = std::max(y0, y1);
  const TQuadrantDirection* directions = QuadrantDirections();
  for (std::size_t k = 0; k < 4; ++k) {
    if (!AngleInRange(kQuadrants[k], StartAngle, DeltaAngle, Radius)) continue;
    const double qx = Radius * directions[k].Cos, qy = Radius * directions[k].Sin;
    minX = std::min(minX, qx);
    minY = std::min(minY, qy);
    maxX = std::max(maxX, qx);
    maxY = std::max(maxY, qy);
  }
}

bool CArc::IsPointOn(double x, double y) {
  if (std::fabs(std::hypot(x - PositionX, y - PositionY) - Radius) > 0.0001) return false;
  return AngleInRange(VectorAngle(x - PositionX, y - PositionY), StartAngle, DeltaAngle, Radius);
}

void CArc::StoreGeometry() {
  CCircular::StoreGeometry();
  StoredRadius = Radius;
  StoredStartAngle = StartAngle;
  StoredDeltaAngle = DeltaAngle;
}

bool CArc::IsGeometryChanged() {
  return CCircular::IsGeometryChanged() || Radius != StoredRadius || StartAngle != StoredStartAngle ||
         DeltaAngle != StoredDeltaAngle;
}

CDrawingPrim* CArc::Duplicate() {
  ZASSERT(fParent != NULL);
  return fParent->AddArc(PositionX, PositionY, Radius, StartAngle, DeltaAngle);
}

void CArc::ApplyTransform() {
  // The rotation goes in before any mirroring below; the other order would turn a mirrored arc the
  // wrong way.
  SetStartAngle(StartAngle + Angle);
  Angle = 0.0;
  Radius = ScaledRadius(Radius, ScaleX, ScaleY);
  if (Radius < 0.0) {
    // A negative scale mirrors the arc: its range is mirrored, the sweep stays.
    if (ScaleX < 0.0) SetStartAngle(kPi - StartAngle - DeltaAngle);
    // Mirroring swaps the ends, so the new start is the image of the old end and the arc still
    // runs counterclockwise. From 0 sweeping pi/2, ScaleX -1 gives a start of pi/2; if ScaleY is
    // -1 too, this line makes it -pi, folded to pi, which is a half turn.
    if (ScaleY < 0.0) SetStartAngle(-StartAngle - DeltaAngle);
    Radius = std::fabs(Radius);
  }
  CCircular::ApplyTransform();
}

void CArc::UpdateCentre() {
  CentreOffsetX = 0.0;
  CentreOffsetY = 0.0;
  CCircular::UpdateCentre();
}

void CArc::SetKeyPoint(int index, int flag, double x, double y) {
  if (Linked) return;
  if (flag != 0) {
    // With a flag, the arc is reshaped through the dragged point while its farther end stays,
    // whatever the index. The new radius is the mean of the old one and the point's distance from
    // the centre: radius 10 dragged to distance 14 gives 12.
    const double newRadius = (Radius + std::hypot(x - PositionX, y - PositionY)) / 2.0;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    GetKeyPoint(1, x0, y0);
    GetKeyPoint(2, x1, y1);
    const bool secondStays = std::hypot(x1 - x, y1 - y) > std::hypot(x0 - x, y0 - y);
    const double fx = secondStays ? x1 : x0, fy = secondStays ? y1 : y0;
    TIntersectionList points;
    // A centre must lie newRadius away from both the fixed end and the dragged point, so it is
    // where the circles about those two meet. Of two such centres the one nearer the old centre is
    // taken, which keeps the arc from flipping over; with none the arc stays unchanged.
    const int n = IntersectCircles(fx, fy, newRadius, 0.0, kTwoPi, true, x, y, newRadius, 0.0, kTwoPi,
                                   true, points, true);
    if (n <= 0 || points.empty()) return;
    std::size_t pick = 0;
    if (points.size() >= 2) {
      const double d0 = std::hypot(points[0].X - PositionX, points[0].Y - PositionY);
      const double d1 = std::hypot(points[1].X - PositionX, points[1].Y - PositionY);
      pick = d0 < d1 ? 0 : 1;
    }
    PositionX = points[pick].X;
    PositionY = points[pick].Y;
    Radius = newRadius;
    const double a = ::NormalizeAngle(VectorAngle(fx - PositionX, fy - PositionY));
    const double b = ::NormalizeAngle(VectorAngle(x - PositionX, y - PositionY));
    double sweep = 0.0;
    if (!secondStays) {
      StartAngle = a;
      sweep = b - a;
    } else {
      StartAngle = b;
      sweep = a - b;
    }
    // The difference of two folded angles can be negative: from 3pi/2 to pi/2 gives -pi, which
    // becomes pi. Equal angles become a whole turn, not an empty arc.
    if (sweep <= 0.0) sweep += kTwoPi;
    DeltaAngle = sweep;
    return;
  }
  if (index != 1 && index != 2) return;
  double t = 0.0, length = 0.0;
  CartesianToPolar(x - PositionX, y - PositionY, t, length);
  if (index == 1) {
    // Moves the start and keeps the end, so the sweep must be computed while StartAngle still
    // holds the old value. From 0 sweeping pi/2, a drag to pi/4 leaves a sweep of pi/4, still
    // ending at pi/2. The point's distance from the centre is ignored.
    DeltaAngle = ::NormalizeAngle(DeltaAngle - t + StartAngle);
    StartAngle = ::NormalizeAngle(t);
  } else {
    DeltaAngle = ::NormalizeAngle(t - StartAngle);
  }
}

bool CArc::IsSameShape(CGraphic* other) {
  // The base test comes first because it rules out null, and the type test must precede the cast.
  // Start angles are not compared, so an arc matches its rotated copy.
  return CCircular::IsSameShape(other) && typeid(*other) == typeid(CArc) &&
         std::fabs(static_cast<CArc*>(other)->DeltaAngle - DeltaAngle) < 0.0001;
}

// The sweep is in radians, so radius 10 over pi/2 gives about 15.71.
double CArc::GetLineLength() { return Radius * DeltaAngle; }
