/*
 * Implements what the primitives have in common: registration with the parent and group,
 * streaming, a cached turn, scale and move matrix, and access to end points. Geometry is relative
 * to PositionX and PositionY; a pending ScaleX, ScaleY and Angle act through TransformPoint until
 * ApplyTransform works them into the centre offset and resets them. End points take one path:
 * Reversed swaps the end, EndPointToKeyPoint picks the key point by exact class, and GetKeyPoint
 * or SetKeyPoint reads or moves it. Items without ends yield UndefinedPoint.
 */
#include "drawing/graphic.h"

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <memory>
#include <typeinfo>

#include "drawing/circular.h"
#include "drawing/spline.h"
#include "drawing/straight.h"
#include "foundation/angles.h"
#include "foundation/assertion.h"

// A macro rather than a function, so that __LINE__ names the check that failed.
#define FAIL_CHECK(text) AssertionFailed(FormatAssertionText(text, __FILE__, __LINE__))

CGraphic::CGraphic(CDrawingViewCallbacks* parent, std::int32_t ident) : CDrawingPrim(parent) {
  Ident = ident;
  DrawAttributes.Colour = parent != nullptr ? parent->GetDefaultItemColour() : 0;
  DrawAttributes.Width = 0.05;
  FillAttributes.FillColour = 0;
  // The derived part is not built yet: virtual calls the parent makes on the item here do not
  // reach the derived class's overrides.
  if (parent != nullptr) parent->ItemCreated(this);
}

CGraphic::~CGraphic() {
  // The undo record comes first, while InGroup, Group and the parent's links still tell where the
  // item stood.
  if (UndoTracked && fParent != nullptr) fParent->UndoRecordItemDestroyed(this);
  if (InGroup && Group != nullptr) {
    if (auto* group = dynamic_cast<CGroupCallbacks*>(Group)) group->RemoveObj(this);
    InGroup = false;
    Group = nullptr;
  }
  if (fParent != nullptr) {
    fParent->DetachGraphObj(this);
    fParent->ItemRemoved(this);
  }
}

void CGraphic::Assign(TComponent* source) {
  auto* graphic = dynamic_cast<CGraphic*>(source);
  // A null source fails here as well, since the cast then gives null. Only the position is copied.
  if (graphic == nullptr) FAIL_CHECK("CastGraphic != NULL");
  PositionX = graphic->PositionX;
  PositionY = graphic->PositionY;
}

void CGraphic::SaveToStream(TStream* stream) {
  // The order of these writes is the file layout; LoadFromStream must read the same fields in the
  // same order, the base class's part last.
  stream->WriteValue<std::int32_t>(Ident);
  stream->WriteValue<double>(PositionX);
  stream->WriteValue<double>(PositionY);
  stream->WriteValue<double>(CentreOffsetX);
  stream->WriteValue<double>(CentreOffsetY);
  stream->WriteValue<double>(DrawAttributes.Width);
  stream->WriteValue<std::uint32_t>(DrawAttributes.Colour);
  stream->WriteValue<std::uint8_t>(Reversed ? 1 : 0);
  CDrawingPrim::SaveToStream(stream);
}

int CGraphic::LoadFromStream(TStream* stream) {
  SetIdent(stream->ReadValue<std::int32_t>());
  // Group membership, scale and angle are not in this part of the stream, so the item starts
  // ungrouped, unscaled and unturned whatever it held before.
  InGroup = false;
  Group = nullptr;
  Angle = 0.0;
  ScaleX = 1.0;
  ScaleY = 1.0;
  ResetRotationOnApply = true;
  PositionX = ReadDrawingValue(*stream);
  PositionY = ReadDrawingValue(*stream);
  CentreOffsetX = ReadFiniteValue(*stream);
  CentreOffsetY = ReadFiniteValue(*stream);
  DrawAttributes.Width = ReadDrawingValue(*stream);
  DrawAttributes.Colour = stream->ReadValue<std::uint32_t>();
  DrawAttributes.ThinLine = 1;
  // A free item reads the current layout, which always has the byte (the writer puts it).
  const int version = fParent != nullptr ? fParent->GetFileVersion() : kCurrentFileVersion;
  // Layouts up to 24 lack this byte; reading it there would shift every later field by one byte.
  // Reversed then keeps the value it had.
  if (version > 24) Reversed = stream->ReadValue<std::uint8_t>() != 0;
  return CDrawingPrim::LoadFromStream(stream);
}

bool CGraphic::IsClosed(double& x, double& y) {
  // The first end is handed back although the answer is "open"; an item without ends gives
  // UndefinedPoint's coordinates.
  GetEndPointXY(this, spFIRSTPOINT, x, y);
  return false;
}

void CGraphic::WriteItems(TStream* stream, bool) {
  stream->WriteValue<std::int32_t>(1);
  stream->WriteValue<std::int32_t>(0);
  stream->WriteValue<double>(CentreOffsetX);
  stream->WriteValue<double>(CentreOffsetY);
  WriteComponent(*stream, *this);
  SaveToStream(stream);
}

void CGraphic::StoreGeometry() {
  // The base clears Changed and the lines below renew the stored position: IsGeometryChanged tests
  // both, so both must be reset together.
  CDrawingPrim::StoreGeometry();
  StoredX = PositionX;
  StoredY = PositionY;
}

void CGraphic::GetBounds(double& minX, double& minY, double& maxX, double& maxY) {
  GetLocalBounds(minX, minY, maxX, maxY);
  minX += PositionX;
  maxX += PositionX;
  minY += PositionY;
  maxY += PositionY;
}

bool CGraphic::IsGeometryChanged() {
  // The comparison is exact and against the stored position, so an item moved away and put back on
  // the same coordinates counts as unchanged unless Changed is set.
  return Changed || PositionX != StoredX || PositionY != StoredY;
}

void CGraphic::LocalToWorld(double& x, double& y, double lx, double ly) {
  x = PositionX + lx;
  y = PositionY + ly;
}

void CGraphic::WorldToLocal(double& x, double& y, double wx, double wy) {
  x = wx - PositionX;
  y = wy - PositionY;
}

void CGraphic::ForgetTransform() {
  if (TransformCache == nullptr) TransformCache = std::make_unique<TTransformCache>();
  // No usual scale lies within 1e-9 of DBL_MAX, so the next RebuildMatrixIfNeeded finds a
  // difference and rebuilds.
  TransformCache->ScaleX = DBL_MAX;
}

void CGraphic::RebuildMatrixIfNeeded() {
  // A new cache holds the identity built from a line at the origin, unscaled and unturned: the
  // values below compare with it as with a matrix built so.
  if (TransformCache == nullptr) TransformCache = std::make_unique<TTransformCache>();
  TTransformCache& cache = *TransformCache;
  TTransformMatrix& matrix = cache.Matrix;
  // The fields are compared with those of the last rebuild, not of the last call, so small steps
  // add up: with moves of 4e-10 each, the third, at 1.2e-9, triggers the rebuild.
  if (std::fabs(ScaleX - cache.ScaleX) > 1e-9 || std::fabs(ScaleY - cache.ScaleY) > 1e-9 ||
      std::fabs(Angle - cache.Angle) > 1e-9 || std::fabs(PositionX - cache.X) > 1e-9 ||
      std::fabs(PositionY - cache.Y) > 1e-9) {
    const double x = PositionX, y = PositionY, sx = ScaleX, sy = ScaleY, angle = Angle;
    const bool turned = std::fabs(angle) > 1e-9;
    if (std::isfinite(x) && std::isfinite(y) && std::isfinite(sx) && std::isfinite(sy) && std::isfinite(angle)) {
      // The move, scale and turn composed entry by entry, as the composing products sum them
      // (from 0.0, in order) without their terms of zero entries: for finite numbers those
      // change no bit. A turn or a move of a view rebuilds this for every line.
      matrix = TTransformMatrix{};
      // Adding to 0.0 turns a negative zero into a positive one, as the full sums do; dropping it
      // could change bits.
      const double px = 0.0 + x, py = 0.0 + y, ax = 0.0 + sx, ay = 0.0 + sy;
      matrix.At(3, 0) = px;
      matrix.At(3, 1) = py;
      if (turned) {
        // A turn of a group or a view gives thousands of lines one angle: its cosine and sine
        // are worked out once for them (the same bits of angle, the same values).
        thread_local std::uint64_t lastAngle = 0;
        thread_local double lastCos = 1.0, lastSin = 0.0;
        const auto bits = std::bit_cast<std::uint64_t>(angle);
        if (bits != lastAngle) {
          lastAngle = bits;
          lastCos = std::cos(angle);
          lastSin = std::sin(angle);
        }
        const double c = lastCos, s = lastSin;
        // A point (lx, ly) goes to (ax * (c * lx - s * ly) + px, ay * (s * lx + c * ly) + py):
        // turned first, then scaled, then moved. With a quarter turn, scales 2 and 1 and position
        // (10, 0), the point (1, 0) goes to (10, 1); scaling first would give (10, 2).
        matrix.At(0, 0) = 0.0 + c * ax;
        matrix.At(0, 1) = 0.0 + s * ay;
        matrix.At(1, 0) = 0.0 + -s * ax;
        matrix.At(1, 1) = 0.0 + c * ay;
      } else {
        matrix.At(0, 0) = ax;
        matrix.At(1, 1) = ay;
      }
    } else {
      // With infinities or NaN the terms of zero entries matter, as 0 times infinity is NaN, so
      // the full products are used.
      TTransformMatrix::SetIdentity(matrix);
      TTransformMatrix::Translate(matrix, PositionX, PositionY, 0.0);
      TTransformMatrix::Scale(matrix, ScaleX, ScaleY, 1.0);
      if (turned) TTransformMatrix::Rotate(matrix, Angle, 0);
    }
    cache.Angle = Angle;
    cache.ScaleX = ScaleX;
    cache.ScaleY = ScaleY;
    cache.X = PositionX;
    cache.Y = PositionY;
  }
}

void CGraphic::TransformPoint(double& x, double& y, double lx, double ly) {
  RebuildMatrixIfNeeded();
  double z = 0.0;
  TTransformMatrix::TransformPoint(TransformCache->Matrix, lx, ly, 0.0, x, y, z);
}

void CGraphic::InverseTransformPoint(double& x, double& y, double wx, double wy) {
  RebuildMatrixIfNeeded();
  TTransformMatrix inverse;
  if (!TTransformMatrix::Invert(TransformCache->Matrix, inverse)) {
    // A matrix without an inverse, as with a scale of 0, leaves only the move to undo.
    WorldToLocal(x, y, wx, wy);
    return;
  }
  double z = 0.0;
  TTransformMatrix::TransformPoint(inverse, wx, wy, 0.0, x, y, z);
}

void CGraphic::ApplyTransform() {
  double x = 0.0, y = 0.0;
  // The offset must be mapped before the scale and angle are reset. At position (10, 5) with
  // ScaleX 2 and no turn, offset (3, 0) maps to (16, 5) and becomes (6, 0). The cache needs no
  // mark, since the next use notices the changed fields.
  TransformPoint(x, y, CentreOffsetX, CentreOffsetY);
  CentreOffsetX = x - PositionX;
  CentreOffsetY = y - PositionY;
  ScaleX = 1.0;
  ScaleY = 1.0;
  // When the angle is kept, later TransformPoint calls still turn by it.
  if (ResetRotationOnApply) Angle = 0.0;
}

void CGraphic::UpdateCentre() {
  if (!InGroup || Group == nullptr) return;
  auto* group = dynamic_cast<CGroupCallbacks*>(Group);
  // The group is recalculated only when this item is its sole member; in a larger group nothing is
  // updated here.
  if (group != nullptr && group->HasOnlyMember(this)) group->RecalculateBoundsAndCentre();
}

TNumericBar CGraphic::AnswerNumericBar(TNumericBarAnswer& answer, TNumericBar bar) {
  answer.Primitive = this;
  answer.Enabled = true;
  answer.Answered = true;
  return bar;
}

// The :: selects the free function; the plain name would find this member.
void CGraphic::NormalizeAngle(double angle) { Angle = ::NormalizeAngle(angle); }

// ---------------------------------------------------------------- end points

int CGraphic::EndPointToKeyPoint(CGraphic* p, int end) {
  if (p == nullptr || (end != spFIRSTPOINT && end != spSECONDPOINT)) return -1;
  // The class must match exactly: a type derived from one of these gets -1, as a circle does.
  // Reversed is not considered here, so callers swap the end first.
  const std::type_info& type = typeid(*p);
  if (type == typeid(CStraight)) return end == spFIRSTPOINT ? 0 : 2;
  if (type == typeid(CArc)) return end == spFIRSTPOINT ? 1 : 2;
  if (type == typeid(CSpline)) return end == spFIRSTPOINT ? 0 : 3;
  return -1;
}

T2DPoint CGraphic::GetEndPoint(CGraphic* p, int end) {
  if (end != spFIRSTPOINT && end != spSECONDPOINT)
    FAIL_CHECK("_PointIndex == spFIRSTPOINT || _PointIndex == spSECONDPOINT");
  // The ends are numbered 0 and 1, so this swaps them: the first end of a reversed straight is its
  // key point 2.
  if (p->Reversed) end = 1 - end;
  const int key = EndPointToKeyPoint(p, end);
  T2DPoint point = UndefinedPoint;
  // Both failures, no key for the type and a key point that is absent, end in UndefinedPoint,
  // never in half-written coordinates.
  if (key >= 0 && !p->GetKeyPoint(key, point.x, point.y)) point = UndefinedPoint;
  return point;
}

bool CGraphic::GetDefinedEndPoint(CGraphic* p, int end, T2DPoint& point) {
  point = GetEndPoint(p, end);
  return IsDefinedPoint(point);
}

bool CGraphic::GetEndPointXY(CGraphic* p, int end, double& x, double& y) {
  const T2DPoint point = GetEndPoint(p, end);
  x = point.x;
  y = point.y;
  return IsDefinedPoint(point);
}

T2DPoint CGraphic::GetOtherEndPoint(CGraphic* p, T2DPoint q) {
  const T2DPoint first = GetEndPoint(p, spFIRSTPOINT);
  // A point matching neither end also gets the first end. With ends (0, 0) and (5, 0), the point
  // (0.00005, 0) gives (5, 0), and (9, 9) gives (0, 0).
  if (std::fabs(first.x - q.x) <= 0.0001 && std::fabs(first.y - q.y) <= 0.0001)
    return GetEndPoint(p, spSECONDPOINT);
  return first;
}

bool CGraphic::MoveEndPoint(CGraphic* p, int end, double x, double y) {
  if (end != spFIRSTPOINT && end != spSECONDPOINT)
    FAIL_CHECK("_PointIndex == spFIRSTPOINT || _PointIndex == spSECONDPOINT");
  if (p->Reversed) end = 1 - end;
  const int key = EndPointToKeyPoint(p, end);
  if (key < 0) return false;
  p->SetKeyPoint(key, 0, x, y);
  return true;
}

void CGraphic::JoinAtNearestEnds(CGraphic* a, CGraphic* b) {
  if (a == b) return;
  // It is b that gets moved, so an arc passed as a trades places and is fitted to the other item.
  if (typeid(*a) == typeid(CArc)) std::swap(a, b);
  T2DPoint pa[2], pb[2];
  for (int i = 0; i < 2; ++i) {
    GetEndPointXY(a, i, pa[i].x, pa[i].y);
    GetEndPointXY(b, i, pb[i].x, pb[i].y);
  }
  auto dist = [](const T2DPoint& u, const T2DPoint& v) { return std::hypot(u.x - v.x, u.y - v.y); };
  const double a0 = std::min(dist(pa[0], pb[0]), dist(pa[0], pb[1]));
  const double a1 = std::min(dist(pa[1], pb[0]), dist(pa[1], pb[1]));
  // The end of a nearest to either end of b stays fixed. For a from (0, 0) to (10, 0) and b from
  // (11, 0) to (20, 0), a0 is 11 and a1 is 1, so b's first end moves to (10, 0). A tie takes a's
  // second end.
  const T2DPoint target = a0 < a1 ? pa[0] : pa[1];
  int end = dist(target, pb[0]) < dist(target, pb[1]) ? 0 : 1;
  // The points were read with Reversed already applied, so the index is turned back to b's own
  // order before the key lookup.
  if (b->Reversed) end = 1 - end;
  const int key = EndPointToKeyPoint(b, end);
  if (key >= 0) b->SetKeyPoint(key, 1, target.x, target.y);
}

int FindNearestKeyPoint(CGraphic* p, double& x, double& y, double px, double py,
                        bool skipSplineInner, int excludeIndex) {
  double best = DBL_MAX;
  int result = 0;
  const int slots = p->GetKeyPointSlots();
  int count = p->GetKeyPointCount();
  const bool isSpline = typeid(*p) == typeid(CSpline);
  for (int j = 0; j < count; ++j) {
    // Key points 1 and 2 of a spline are its inner ones; its ends are 0 and 3.
    if (skipSplineInner && isSpline && (j == 1 || j == 2)) continue;
    if (j == excludeIndex) continue;
    double kx = 0.0, ky = 0.0;
    if (!p->GetKeyPoint(j, kx, ky)) {
      // Missing slots (an arc's absent quadrant points) push the scan one further.
      if (j < slots) ++count;
      continue;
    }
    const double d = std::hypot(kx - px, ky - py);
    // On equal distances the lower index wins.
    if (d < best) {
      best = d;
      result = j;
    }
  }
  // Read again, because kx and ky belong to the last point scanned, not the best one. If no point
  // qualified, this is key point 0.
  p->GetKeyPoint(result, x, y);
  return result;
}

// ---------------------------------------------------------------- groups of a primitive

void CGraphic::GetRootGroupBounds(CGraphic* p, double& minX, double& minY, double& maxX, double& maxY) {
  // An ungrouped item gives its own bounds; otherwise the climb goes to the very top, a selection
  // group included.
  CDrawingPrim* item = p;
  while (item->InGroup && item->Group != nullptr) item = item->Group;
  item->GetBounds(minX, minY, maxX, maxY);
}

CDrawingPrim* CGraphic::GetOutermostGroupOf(CGraphic* p) {
  if (!p->InGroup || p->Group == nullptr) return nullptr;
  return p->GetOutermostGroup();
}

CDrawingPrim* CGraphic::GetRootGroupOf(CGraphic* p) {
  if (!p->InGroup || p->Group == nullptr) return nullptr;
  // Unlike GetOutermostGroupOf, this climb does not stop below the view's selection group.
  CDrawingPrim* group = p->Group;
  while (group->InGroup && group->Group != nullptr) group = group->Group;
  return group;
}

// ---------------------------------------------------------------- casts

CStraight* CastToStraight(CDrawingPrim* p) {
  // Null is tested first because typeid on a dereferenced null pointer throws. The exact type
  // match is what makes the static_cast below valid; the other casts follow the same pattern.
  if (p == nullptr || typeid(*p) != typeid(CStraight)) FAIL_CHECK("PRIMITIVE_IS_STRAIGHT( _Primitive )");
  return static_cast<CStraight*>(p);
}

CCircular* CastToCircular(CDrawingPrim* p) {
  // Exactly the two circular classes pass, the full circle and the arc.
  if (p == nullptr || (typeid(*p) != typeid(CCircle) && typeid(*p) != typeid(CArc)))
    FAIL_CHECK("PRIMITIVE_IS_CIRCULAR( _Primitive )");
  return static_cast<CCircular*>(p);
}

CArc* CastToArc(CDrawingPrim* p) {
  if (p == nullptr || typeid(*p) != typeid(CArc)) FAIL_CHECK("PRIMITIVE_IS_ARC( _Primitive )");
  return static_cast<CArc*>(p);
}

CCircle* CastToCircle(CDrawingPrim* p) {
  if (p == nullptr || typeid(*p) != typeid(CCircle)) FAIL_CHECK("PRIMITIVE_IS_CIRCLE( _Primitive )");
  return static_cast<CCircle*>(p);
}

CSpline* CastToSpline(CDrawingPrim* p) {
  if (p == nullptr || typeid(*p) != typeid(CSpline)) FAIL_CHECK("PRIMITIVE_IS_SPLINE( _Primitive )");
  return static_cast<CSpline*>(p);
}

void GetPrimEndPoints(CGraphic* line, double& x0, double& y0, double& x1, double& y1) {
  // The ends come in the item's direction, with Reversed applied. The results are dropped, so a
  // caller must test the coordinates itself when the item may lack ends.
  CGraphic::GetEndPointXY(line, spFIRSTPOINT, x0, y0);
  CGraphic::GetEndPointXY(line, spSECONDPOINT, x1, y1);
}
