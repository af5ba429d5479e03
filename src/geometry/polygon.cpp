#include "geometry/polygon.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "foundation/assertion.h"
#include "foundation/exceptions.h"
#include "foundation/streams.h"

namespace {

constexpr float kEqualTolerance = 0.0001f;

bool SamePoint(const T2DCoordDef& a, float x, float y) {
  return std::fabs(a.x - x) <= kEqualTolerance && std::fabs(a.y - y) <= kEqualTolerance;
}

}  // namespace

CPolygon::CPolygon(const CPolygon& source) {
  CopyFrom(source, false);
  for (CPolygon* hole : source.Holes) {
    if (hole) AddHole(*hole);
  }
}

CPolygon::~CPolygon() = default;

std::int32_t CPolygon::CheckedCount() const {
  ZASSERT(PointCount >= 0 && static_cast<std::size_t>(PointCount) == Points.size());
  return PointCount;
}

// ---------------------------------------------------------------------------------------------
// Point editing

bool CPolygon::AllocatePoints(std::int32_t n) {
  if (PointCount != 0 || n < 0) return false;
  Points.assign(static_cast<std::size_t>(n), T2DCoordDef{});
  PointCount = n;
  return true;
}

void CPolygon::SetPointCount(std::int32_t n) {
  if (n < 0) n = 0;
  if (n == PointCount && Points.size() == static_cast<std::size_t>(n)) return;
  Points.resize(static_cast<std::size_t>(n));
  PointCount = n;
}

void CPolygon::InsertPoint(float x, float y, std::int32_t i) {
  const std::int32_t n = CheckedCount();
  ZASSERT(i >= 0 && i <= n);
  if (n > 0) {
    if (i < n && SamePoint(Points[i], x, y)) return;
    const std::int32_t before = (i == 0) ? n - 1 : i - 1;
    if (SamePoint(Points[before], x, y)) return;
  }
  Points.insert(Points.begin() + i, T2DCoordDef{x, y});
  PointCount = n + 1;
}

void CPolygon::RemoveRedundantPoints() {
  const std::int32_t count = CheckedCount();
  const double e = 0.0001;
  // One pass that compacts in place: the points kept so far are Points[0 .. kept - 1], so the
  // point before the one examined is the last one kept, and after the last point comes point 0,
  // exactly as if each removed point had been erased at once (which made a pass quadratic).
  std::int32_t kept = count > 0 ? 1 : 0;
  for (std::int32_t i = 1; i < count; ++i) {
    const T2DCoordDef p = Points[kept - 1];
    const T2DCoordDef c = Points[i];
    const T2DCoordDef nx = i + 1 < count ? Points[i + 1] : Points[0];
    const double px = p.x, py = p.y, cx = c.x, cy = c.y, nxx = nx.x, nxy = nx.y;
    bool redundant = false;
    if (std::fabs(px - cx) <= e && std::fabs(py - cy) <= e) {
      redundant = true;  // repeats the point before
    } else if (std::fabs(py - nxy) <= e && std::fabs(py - cy) <= e) {
      redundant = true;  // on one horizontal line
    } else if (std::fabs(px - nxx) <= e && std::fabs(px - cx) <= e) {
      redundant = true;  // on one vertical line
    } else if (std::fabs(py - nxy) > e && std::fabs(px - nxx) > e &&
               std::fabs((cy - py) / (nxy - py) - (cx - px) / (nxx - px)) <= e) {
      redundant = true;  // on the line through its neighbours
    }
    if (!redundant) Points[kept++] = c;
  }
  if (kept != count) {
    Points.resize(static_cast<std::size_t>(kept));
    Points.shrink_to_fit();
  }
  PointCount = kept;
}

int ClampSegmentCount(double count, int least, int most) {
  if (!(count >= least)) return least;
  if (count >= most) return most;
  return static_cast<int>(count);
}

std::int32_t CPolygon::FindNearestPoint(float x, float y) const {
  const std::int32_t n = CheckedCount();
  if (n == 0) return -1;
  auto distance = [&](const T2DCoordDef& p) {
    const float dx = x - p.x, dy = y - p.y;
    return std::sqrt(dx * dx + dy * dy);
  };
  float best = distance(Points[0]);
  std::int32_t result = 0;
  for (std::int32_t i = 0; i < n; ++i) {
    if (SamePoint(Points[i], x, y)) return i;
    const float d = distance(Points[i]);
    if (d < best) {
      best = d;
      result = i;
    }
  }
  return result;
}

// ---------------------------------------------------------------------------------------------
// Properties and bounds

void CPolygon::UpdateProperties() {
  const std::int32_t n = CheckedCount();
  double perimeter = 0.0, area = 0.0, sx = 0.0, sy = 0.0;
  for (std::int32_t i = 0; i < n; ++i) {
    const T2DCoordDef& a = Points[i];
    const T2DCoordDef& b = Points[(i + 1) % n];
    const float dx = a.x - b.x, dy = a.y - b.y;
    perimeter += std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy);
    const double c = static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
    area += c;
    sx += c * (static_cast<double>(a.x) + b.x);
    sy += c * (static_cast<double>(a.y) + b.y);
  }
  area *= 0.5;
  Perimeter = perimeter;

  Centroid = T2DCoordDef{FLT_MAX, FLT_MAX};
  if (std::fabs(area) > 0.0001) {
    const double k = 1.0 / (6.0 * area);
    const double cx = sx * k, cy = sy * k;
    if (std::isfinite(cx) && std::isfinite(cy) && std::fabs(cx) < FLT_MAX &&
        std::fabs(cy) < FLT_MAX) {
      Centroid = T2DCoordDef{static_cast<float>(cx), static_cast<float>(cy)};
    }
  }

  // A straight continuation counts as a left turn.
  bool left = false, right = false;
  for (std::int32_t i = 0; i < n && !(left && right); ++i) {
    const T2DCoordDef& a = Points[i];
    const T2DCoordDef& b = Points[(i + 1) % n];
    const T2DCoordDef& c = Points[(i + 2) % n];
    const double t = (static_cast<double>(b.x) - a.x) * (static_cast<double>(c.y) - b.y) -
                     (static_cast<double>(b.y) - a.y) * (static_cast<double>(c.x) - b.x);
    if (t < 0) {
      right = true;
    } else {
      left = true;
    }
  }
  Clockwise = area < 0;
  Area = std::fabs(area);
  Concave = left && right;
}

T2DCoordDef CPolygon::GetCentroid() {
  if (Centroid.x == FLT_MAX) UpdateProperties();
  return Centroid;
}

void CPolygon::GetBounds(T2DCoordDef& min, T2DCoordDef& max) const {
  if (BoundsCached) {
    min = Bounds2D[0];
    max = Bounds2D[1];
    return;
  }
  const std::int32_t n = CheckedCount();
  if (n == 0) return;
  T2DCoordDef lo = Points[0], hi = Points[0];
  for (std::int32_t i = 1; i < n; ++i) {
    lo.x = std::min(lo.x, Points[i].x);
    lo.y = std::min(lo.y, Points[i].y);
    hi.x = std::max(hi.x, Points[i].x);
    hi.y = std::max(hi.y, Points[i].y);
  }
  min = lo;
  max = hi;
}

T2DCoordDef CPolygon::GetBoundsCentre() const {
  T2DCoordDef min{}, max{};
  GetBounds(min, max);
  return T2DCoordDef{(min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f};
}

void CPolygon::CacheBounds() {
  if (Projection) return;
  RefreshBounds();
}

void CPolygon::RefreshBounds() {
  BoundsCached = false;
  GetBounds(Bounds2D[0], Bounds2D[1]);
  Projection = std::make_unique<CPolygon>();
  Get3DBounds(Bounds3D[0], Bounds3D[1]);
  BoundsCached = true;
}

// ---------------------------------------------------------------------------------------------
// Placement

T3DCoordDef CPolygon::PlacePoint(double x, double y, double z) const {
  T3DCoordDef r;
  TransformPoint3D(Placement, x, y, z, r.x, r.y, r.z);
  return r;
}

T3DCoordDef CPolygon::PlacePoint2D(const T2DCoordDef& p) const { return PlacePoint(p.x, p.y, 0.0); }

T3DCoordDef CPolygon::GetPoint3D(std::int32_t i) const {
  ZASSERT(i >= 0 && i < CheckedCount());
  return PlacePoint2D(Points[i]);
}

void CPolygon::Get3DBounds(T3DCoordDef& min, T3DCoordDef& max) {
  const std::int32_t n = CheckedCount();
  if (n == 0) return;
  if (BoundsCached) {
    min = Bounds3D[0];
    max = Bounds3D[1];
    return;
  }
  if (Projection) Projection->SetPointCount(n);
  T3DCoordDef lo{}, hi{};
  for (std::int32_t i = 0; i < n; ++i) {
    const T3DCoordDef p = PlacePoint2D(Points[i]);
    if (i == 0) {
      lo = hi = p;
    } else {
      lo.x = std::min(lo.x, p.x);
      lo.y = std::min(lo.y, p.y);
      lo.z = std::min(lo.z, p.z);
      hi.x = std::max(hi.x, p.x);
      hi.y = std::max(hi.y, p.y);
      hi.z = std::max(hi.z, p.z);
    }
    if (Projection) Projection->Points[i] = T2DCoordDef{p.x, p.y};
  }
  if (Projection) Projection->UpdateProperties();
  min = lo;
  max = hi;
}

// ---------------------------------------------------------------------------------------------
// Copy, holes, stream

void CPolygon::CopyFrom(const CPolygon& source, bool reverse) {
  if (&source == this) return;
  DrawReversed = source.DrawReversed;
  if (source.BoundsCached) {
    BoundsCached = true;
    Bounds2D[0] = source.Bounds2D[0];
    Bounds2D[1] = source.Bounds2D[1];
    Bounds3D[0] = source.Bounds3D[0];
    Bounds3D[1] = source.Bounds3D[1];
  }
  Clockwise = source.Clockwise;
  Concave = source.Concave;
  Reversed = source.Reversed;
  Perimeter = source.Perimeter;
  Area = source.Area;
  Centroid = source.Centroid;
  Placement = source.Placement;

  Points = source.Points;
  PointCount = static_cast<std::int32_t>(Points.size());

  // The copy carries the source's triangulation, turned when asked.
  Triangles = source.Triangles;
  TriangleCount = std::min<std::int32_t>(source.TriangleCount,
                                         static_cast<std::int32_t>(Triangles.size()));
  if (reverse) {
    for (TPolygonTriangle& t : Triangles) std::swap(t.b, t.c);
  }

  Normal[0] = source.Normal[0];
  Normal[1] = source.Normal[1];
  Normal[2] = source.Normal[2];
  FaceId = source.FaceId;
  Step = source.Step;
}

void CPolygon::AddHole(const CPolygon& hole) { Holes.Add(new CPolygon(hole)); }

void CPolygon::LoadFromStream(TStream& stream) {
  // Everything is read and checked before the polygon changes, so a bad record leaves it whole.
  const auto n = stream.ReadValue<std::int32_t>();
  constexpr std::int64_t kTail = 1 + 16 * 8;
  constexpr std::int64_t kMaxPoints = (std::numeric_limits<std::int32_t>::max() - kTail) / 8;
  if (n < 0 || n > kMaxPoints || stream.Remaining() < 8 * static_cast<std::int64_t>(n) + kTail) {
    throw EReadError("Stream read error");
  }
  std::vector<T2DCoordDef> points(static_cast<std::size_t>(n));
  if (n > 0) stream.ReadBuffer(points.data(), 8 * n);
  const auto reversed = stream.ReadValue<std::uint8_t>();
  const auto placement = stream.ReadValue<TTransformMatrix>();
  if (reversed > 1) throw EReadError("Stream read error");
  for (const T2DCoordDef& p : points) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) throw EReadError("Stream read error");
  }
  for (double v : placement.M) {
    if (!std::isfinite(v)) throw EReadError("Stream read error");
  }

  Projection.reset();
  BoundsCached = false;
  Triangles.clear();
  TriangleCount = 0;
  OutlineBreaks.clear();
  OutlineBreakCount = 0;
  VertexHasNormal.clear();
  VertexNormals.clear();
  Holes.FreeAll();
  Valid = true;
  Perimeter = 0.0;
  Area = 0.0;
  Centroid = T2DCoordDef{FLT_MAX, FLT_MAX};
  Points = std::move(points);
  PointCount = n;
  Reversed = reversed != 0;
  Placement = placement;
}

void GetPolygonListBounds(const TListT<CPolygon>& list, T2DCoordDef& min, T2DCoordDef& max) {
  min = max = T2DCoordDef{FLT_MAX, FLT_MAX};
  bool started = false;
  for (const CPolygon* p : list) {
    // A polygon without points has no box and adds nothing.
    if (!p || (p->PointCount == 0 && !p->BoundsCached)) continue;
    T2DCoordDef lo{}, hi{};
    p->GetBounds(lo, hi);
    if (!started) {
      min = lo;
      max = hi;
      started = true;
      continue;
    }
    min.x = std::min(min.x, lo.x);
    min.y = std::min(min.y, lo.y);
    max.x = std::max(max.x, hi.x);
    max.y = std::max(max.y, hi.y);
  }
}
