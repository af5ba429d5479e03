/*
 * Supplies the validity test and property texts common to lines, and the straight segment, held as
 * a start position and a delta to its end. Methods that move the start must therefore adjust the
 * delta as well if the end is to stay. Position and deltas move the shape stamp when written,
 * whereas the stored deltas are plain doubles that serve as the baseline for the change test.
 */
#include "drawing/straight.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>

#include "drawing/drawing_text.h"
#include "foundation/angles.h"
#include "foundation/assertion.h"

// ---------------------------------------------------------------- CLine

bool CLine::IsValid() { return std::fabs(GetLineLength()) > 0.001; }

AnsiString CLine::GetPropertyText(int index, const AnsiString& arg) {
  // A text from the base wins; the indices below are tried only when it gave none.
  AnsiString text = CGraphic::GetPropertyText(index, arg);
  if (!text.empty()) return text;
  if (index == 4) return FormatItemLength(GetLineLength());
  if (index == 7) return std::to_string(Ident);
  return text;
}

// ---------------------------------------------------------------- CStraight

void CStraight::Assign(TComponent* source) {
  CGraphic::Assign(source);
  auto* straight = dynamic_cast<CStraight*>(source);
  if (straight == nullptr) DRAWING_CHECK_FAILED("CastStraight != NULL");
  DeltaX = straight->DeltaX;
  DeltaY = straight->DeltaY;
}

void CStraight::SaveToStream(TStream* stream) {
  CLine::SaveToStream(stream);
  stream->WriteValue<double>(DeltaX);
  stream->WriteValue<double>(DeltaY);
}

int CStraight::LoadFromStream(TStream* stream) {
  const int result = CLine::LoadFromStream(stream);
  // Each of these assignments moves the shape stamp unless a TNewItemsOnly is alive on the thread.
  DeltaX = ReadDrawingValue(*stream);
  DeltaY = ReadDrawingValue(*stream);
  return result;
}

AnsiString CStraight::GetPropertyText(int index, const AnsiString& arg) {
  AnsiString text = CLine::GetPropertyText(index, arg);
  if (!text.empty()) return text;
  switch (index) {
    case 1: return FormatItemPoint(PositionX, PositionY, arg);
    case 2: return FormatItemPoint(PositionX + DeltaX, PositionY + DeltaY, arg);
    case 17: return FormatItemAngle(GetDirection());
    default: return text;
  }
}

void CStraight::Reverse() {
  // The position must move before the deltas are negated. Position (1, 2) with delta (3, 4)
  // becomes (4, 6) with (-3, -4), so the old end is the new start.
  PositionX += DeltaX;
  PositionY += DeltaY;
  DeltaX = -DeltaX;
  DeltaY = -DeltaY;
}

AnsiString CStraight::GetDescription() { return "Straight " + FormatItemLength(GetLineLength()); }

void CStraight::GetBounds(double& minX, double& minY, double& maxX, double& maxY) {
  Box(minX, minY, maxX, maxY);
}

void CStraight::GetLocalBounds(double& minX, double& minY, double& maxX, double& maxY) {
  // The start is the local origin, so the box spans from zero to the delta, whichever sign it has.
  minX = std::min(DeltaX.Get(), 0.0);
  minY = std::min(DeltaY.Get(), 0.0);
  maxX = std::max(DeltaX.Get(), 0.0);
  maxY = std::max(DeltaY.Get(), 0.0);
}

bool CStraight::IsPointOn(double x, double y) {
  const double t = PreciseHitTest ? 0.0001 : 0.001;
  const double x0 = PositionX, y0 = PositionY, x1 = PositionX + DeltaX, y1 = PositionY + DeltaY;
  // The later tests measure against the endless line, so this box test has to come first to keep
  // points beyond the ends out.
  if (!(std::min(x0, x1) < x + t && std::max(x0, x1) > x - t && std::min(y0, y1) < y + t &&
        std::max(y0, y1) > y - t))
    return false;
  if (std::fabs(y0 - y1) <= t && std::fabs(y0 - y) <= t) return true;
  if (std::fabs(x0 - x1) <= t && std::fabs(x0 - x) <= t) return true;
  // Compares how far along the line the point lies in y and in x. On a line from (0, 0) to (10, 5)
  // the point (4, 2) gives 2/5 and 4/10, a hit. The tolerance here is a fraction of the extent,
  // not a distance, and the guards keep the divisors from vanishing.
  if (std::fabs(y1 - y0) > 0.0001 && std::fabs(x1 - x0) > 0.0001)
    return std::fabs((y - y0) / (y1 - y0) - (x - x0) / (x1 - x0)) <= t;
  return false;
}

void CStraight::StoreGeometry() {
  CLine::StoreGeometry();
  StoredDeltaX = DeltaX;
  StoredDeltaY = DeltaY;
}

bool CStraight::IsGeometryChanged() {
  // The comparison is exact, so any difference from the stored deltas counts as a change.
  return CLine::IsGeometryChanged() || DeltaX != StoredDeltaX || DeltaY != StoredDeltaY;
}

CDrawingPrim* CStraight::Duplicate() {
  ZASSERT(fParent != NULL);
  return fParent->AddStraight(PositionX, PositionY, PositionX + DeltaX, PositionY + DeltaY);
}

void CStraight::ApplyTransform() {
  double x = 0.0, y = 0.0;
  // Both results go to temporaries first, since TransformPoint needs the two old deltas together.
  TransformPoint(x, y, DeltaX, DeltaY);
  DeltaX = x - PositionX;
  DeltaY = y - PositionY;
  CLine::ApplyTransform();
}

void CStraight::UpdateCentre() {
  CentreOffsetX = DeltaX / 2.0;
  CentreOffsetY = DeltaY / 2.0;
  CLine::UpdateCentre();
}

bool CStraight::GetKeyPoint(int index, double& x, double& y) {
  switch (index) {
    case 0: LocalToWorld(x, y, 0.0, 0.0); return true;
    case 1: LocalToWorld(x, y, DeltaX / 2.0, DeltaY / 2.0); return true;
    case 2: LocalToWorld(x, y, DeltaX, DeltaY); return true;
    default: return false;
  }
}

// Only the ends can be dragged. Moving the start leaves the end in place, and the middle point,
// index 1, is ignored.
void CStraight::SetKeyPoint(int index, int, double x, double y) {
  if (Linked) return;
  if (index == 0) {
    SetStartPoint(x, y);
  } else if (index == 2) {
    double dx = 0.0, dy = 0.0;
    WorldToLocal(dx, dy, x, y);
    DeltaX = dx;
    DeltaY = dy;
  }
}

bool CStraight::IsSameShape(CGraphic* other) {
  // The exact type check makes the cast valid and shuts out derived classes. Only lengths are
  // compared, so position and direction may differ.
  return other != nullptr && typeid(*other) == typeid(CStraight) &&
         std::fabs(static_cast<CStraight*>(other)->GetLineLength() - GetLineLength()) < 0.0001;
}

double CStraight::GetLineLength() { return std::sqrt(DeltaX * DeltaX + DeltaY * DeltaY); }

void CStraight::SetStartPoint(double x, double y) {
  // The end is worked out before the position changes. For a line from (0, 0) to (10, 0), a new
  // start of (4, 0) leaves a delta of (6, 0).
  const double endX = PositionX + DeltaX, endY = PositionY + DeltaY;
  PositionX = x;
  PositionY = y;
  DeltaX = endX - x;
  DeltaY = endY - y;
}

void CStraight::SetEndPoint(double x, double y) {
  DeltaX = x - PositionX;
  DeltaY = y - PositionY;
}

double CStraight::GetDirection() const { return ::NormalizeAngle(VectorAngle(DeltaX, DeltaY)); }
