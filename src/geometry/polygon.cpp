#include "geometry/polygon.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "foundation/assertion.h"
#include "foundation/exceptions.h"
#include "foundation/streams.h"
#include "geometry/polygon_relations.h"

namespace {

constexpr float kEqualTolerance = 0.0001f;

bool SamePoint(const T2DCoordDef& a, float x, float y) {
  return std::fabs(a.x - x) <= kEqualTolerance && std::fabs(a.y - y) <= kEqualTolerance;
}

// Whether the placement is the identity, bit for bit: the outlines of drawing items never leave
// their plane.
bool IsIdentityPlacement(const TTransformMatrix& m) {
  static const TTransformMatrix identity;
  return std::memcmp(m.M, identity.M, sizeof m.M) == 0;
}

// A coordinate of a finite point as the identity placement gives it: the sums of the placement
// add +0 to it, which is the coordinate itself except that -0 comes out +0.
float PlacedByIdentity(float v) { return v + 0.0f; }

// RefreshBounds' one pass for the n > 0 points of a polygon in the plane itself (the identity
// placement): both boxes from the points, without placing each. False, with the boxes untouched,
// when a point is not finite (placing it mixes its coordinates: the placed points answer).
bool PlaneBounds(const T2DCoordDef* points, std::int32_t n, T2DCoordDef bounds2D[2], T3DCoordDef bounds3D[2]) {
  // The 2D box in the order GetBounds takes the points (a tie of -0 and 0 keeps the first).
  T2DCoordDef lo = points[0], hi = points[0];
  bool finite = std::isfinite(lo.x) && std::isfinite(lo.y);
  for (std::int32_t i = 1; i < n; ++i) {
    const T2DCoordDef p = points[i];
    lo.x = std::min(lo.x, p.x);
    lo.y = std::min(lo.y, p.y);
    hi.x = std::max(hi.x, p.x);
    hi.y = std::max(hi.y, p.y);
    finite = finite && std::isfinite(p.x) && std::isfinite(p.y);
  }
  if (!finite) return false;
  bounds2D[0] = lo;
  bounds2D[1] = hi;
  // Placing turns every -0 into 0 and keeps the order of all else, so the placed box is the
  // plane box placed, at height 0.
  bounds3D[0] = T3DCoordDef{PlacedByIdentity(lo.x), PlacedByIdentity(lo.y), 0.0f};
  bounds3D[1] = T3DCoordDef{PlacedByIdentity(hi.x), PlacedByIdentity(hi.y), 0.0f};
  return true;
}

// The running sums and turn flags of the properties pass.
struct TPropertySums {
  double Perimeter = 0.0, Area = 0.0, Sx = 0.0, Sy = 0.0;
  bool Left = false, Right = false;  // a straight continuation counts as a left turn

  // The edge a-b, followed by the edge b-c.
  void AddEdge(const T2DCoordDef& a, const T2DCoordDef& b, const T2DCoordDef& c) {
    const float dx = a.x - b.x, dy = a.y - b.y;
    Perimeter += std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy);
    const double cross = static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
    Area += cross;
    Sx += cross * (static_cast<double>(a.x) + b.x);
    Sy += cross * (static_cast<double>(a.y) + b.y);
    const double turn = (static_cast<double>(b.x) - a.x) * (static_cast<double>(c.y) - b.y) -
                        (static_cast<double>(b.y) - a.y) * (static_cast<double>(c.x) - b.x);
    Right |= turn < 0;
    Left |= !(turn < 0);
  }
};

#if defined(__x86_64__)
// The edges of an outline of n points from edge 0 on, four at a time, while their six points
// need no wrap round; the first edge left to add. Each number is worked out by the very
// operations of AddEdge (products and differences of the same operands, no fused steps), and
// the four sums (perimeter, area and the centroid's two, side by side in one register) take
// the edges one after the other, so that the results are those of AddEdge to the last bit.
// The turns are looked at only until both ways were seen.
// (x, y) of the two points from f on in double precision.
__attribute__((target("avx"))) inline __m256d PointPairs(const float* f) { return _mm256_cvtps_pd(_mm_loadu_ps(f)); }
// The same with x and y of each point swapped.
__attribute__((target("avx"))) inline __m256d Swapped(__m256d v) { return _mm256_permute_pd(v, 5); }

__attribute__((target("avx"))) std::int32_t AddEdgesFourAtATime(const T2DCoordDef* points, std::int32_t n,
                                                                TPropertySums& sums) {
  if (n < 6) return 0;
  const auto* coordinates = reinterpret_cast<const float*>(points);
  const __m256d zero = _mm256_setzero_pd();
  __m256d totals = _mm256_setzero_pd(), lefts = zero, rights = zero;
  bool turns = true;
  __m256d q01 = PointPairs(coordinates);  // points i and i + 1
  std::int32_t i = 0;
  for (; i + 5 < n; i += 4) {
    const float* f = coordinates + 2 * static_cast<std::ptrdiff_t>(i);
    const __m128 f0 = _mm_loadu_ps(f), f2 = _mm_loadu_ps(f + 2), f4 = _mm_loadu_ps(f + 4), f6 = _mm_loadu_ps(f + 6);
    const __m256d q12 = _mm256_cvtps_pd(f2), q23 = _mm256_cvtps_pd(f4), q34 = _mm256_cvtps_pd(f6);
    // The lengths from the single-precision differences of the ends: edges i, i + 2, i + 1,
    // i + 3 (the order the horizontal sums leave them in; so for the cross products).
    const __m256d d01 = _mm256_cvtps_pd(_mm_sub_ps(f0, f2)), d23 = _mm256_cvtps_pd(_mm_sub_ps(f4, f6));
    const __m256d length = _mm256_sqrt_pd(_mm256_hadd_pd(_mm256_mul_pd(d01, d01), _mm256_mul_pd(d23, d23)));
    // x_a * y_b - y_a * x_b.
    const __m256d cross = _mm256_hsub_pd(_mm256_mul_pd(q01, Swapped(q12)), _mm256_mul_pd(q23, Swapped(q34)));
    // The centroid's terms, (x, y) of edges i and i + 1, then of i + 2 and i + 3.
    const __m256d centre01 = _mm256_mul_pd(_mm256_unpacklo_pd(cross, cross), _mm256_add_pd(q01, q12));
    const __m256d centre23 = _mm256_mul_pd(_mm256_unpackhi_pd(cross, cross), _mm256_add_pd(q23, q34));
    // Length and cross product of edges i and i + 1, then of i + 2 and i + 3.
    const __m256d own01 = _mm256_unpacklo_pd(length, cross), own23 = _mm256_unpackhi_pd(length, cross);
    totals = _mm256_add_pd(totals, _mm256_permute2f128_pd(own01, centre01, 0x20));
    totals = _mm256_add_pd(totals, _mm256_permute2f128_pd(own01, centre01, 0x31));
    totals = _mm256_add_pd(totals, _mm256_permute2f128_pd(own23, centre23, 0x20));
    totals = _mm256_add_pd(totals, _mm256_permute2f128_pd(own23, centre23, 0x31));
    const __m256d q45 = PointPairs(f + 8);
    if (turns) {
      // (x_b - x_a)(y_c - y_b) - (y_b - y_a)(x_c - x_b) from the steps between the points.
      const __m256d e01 = _mm256_sub_pd(q12, q01), e12 = _mm256_sub_pd(q23, q12);
      const __m256d e23 = _mm256_sub_pd(q34, q23), e34 = _mm256_sub_pd(q45, q34);
      const __m256d turn = _mm256_hsub_pd(_mm256_mul_pd(e01, Swapped(e12)), _mm256_mul_pd(e23, Swapped(e34)));
      rights = _mm256_or_pd(rights, _mm256_cmp_pd(turn, zero, _CMP_LT_OQ));
      lefts = _mm256_or_pd(lefts, _mm256_cmp_pd(turn, zero, _CMP_NLT_UQ));
      turns = _mm256_movemask_pd(lefts) == 0 || _mm256_movemask_pd(rights) == 0;
    }
    q01 = q45;
  }
  double out[4];
  _mm256_storeu_pd(out, totals);
  sums.Perimeter = out[0];
  sums.Area = out[1];
  sums.Sx = out[2];
  sums.Sy = out[3];
  sums.Left = _mm256_movemask_pd(lefts) != 0;
  sums.Right = _mm256_movemask_pd(rights) != 0;
  return i;
}

bool HasAvx() {
  static const bool available = __builtin_cpu_supports("avx");
  return available;
}
#endif

}  // namespace

CPolygonHoles::~CPolygonHoles() = default;

void CPolygonHoles::FreeAll() {
  if (list_) list_->FreeAll();
}

TListT<CPolygon>& CPolygonHoles::List() {
  if (!list_) list_ = std::make_unique<TListT<CPolygon>>(true, true);
  return *list_;
}

const TListT<CPolygon>& CPolygonHoles::View() const {
  // An empty list answers for a polygon that never had a hole (an index is then out of range).
  static const TListT<CPolygon> none(true, true);
  return list_ ? *list_ : none;
}

TPolygonDrawingState& CPolygon::DrawingState() {
  if (!drawingState_) drawingState_ = std::make_unique<TPolygonDrawingState>();
  return *drawingState_;
}

CPolygon::CPolygon(const CPolygon& source) {
  CopyFrom(source, false);
  for (CPolygon* hole : source.Holes) {
    if (hole) AddHole(*hole);
  }
}

CPolygon::~CPolygon() { DropPrepared(); }

void CPolygon::DropPrepared() { delete prepared_.exchange(nullptr, std::memory_order_acq_rel); }

std::int32_t CPolygon::CheckedCount() const {
  ZASSERT(PointCount >= 0 && static_cast<std::size_t>(PointCount) == Points.size());
  return PointCount;
}

// ---------------------------------------------------------------------------------------------
// Point editing

bool CPolygon::AllocatePoints(std::int32_t n) {
  if (PointCount != 0 || n < 0) return false;
  DropPrepared();
  Points.assign(static_cast<std::size_t>(n), T2DCoordDef{});
  PointCount = n;
  return true;
}

void CPolygon::SetPointCount(std::int32_t n) {
  // The caller goes on to write the points.
  DropPrepared();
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
  DropPrepared();
  Points.insert(Points.begin() + i, T2DCoordDef{x, y});
  PointCount = n + 1;
}

void CPolygon::RemoveRedundantPoints(double nearPoints) {
  const std::int32_t count = CheckedCount();
  DropPrepared();
  const double e = kRedundantPointTolerance;
  const double r = std::max(nearPoints, e);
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
    if (std::fabs(px - cx) <= r && std::fabs(py - cy) <= r) {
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
  // The closing edge: with the wider tolerance the last points that near point 0 go too.
  if (r > e)
    while (kept > 3 && std::fabs(static_cast<double>(Points[kept - 1].x) - Points[0].x) <= r &&
           std::fabs(static_cast<double>(Points[kept - 1].y) - Points[0].y) <= r)
      --kept;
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
  // Called after the points changed.
  DropPrepared();
  const T2DCoordDef* points = Points.data();
  // One pass over the edges, the sums taken in edge order.
  TPropertySums sums;
  std::int32_t i = 0;
#if defined(__x86_64__)
  if (HasAvx()) i = AddEdgesFourAtATime(points, n, sums);
#endif
  for (; i < n; ++i) {
    const std::int32_t j = i + 1 < n ? i + 1 : 0, k = j + 1 < n ? j + 1 : 0;
    sums.AddEdge(points[i], points[j], points[k]);
  }
  double area = sums.Area;
  const double sx = sums.Sx, sy = sums.Sy;
  const bool left = sums.Left, right = sums.Right;
  area *= 0.5;
  Perimeter = sums.Perimeter;

  Centroid = T2DCoordDef{FLT_MAX, FLT_MAX};
  if (std::fabs(area) > 0.0001) {
    const double k = 1.0 / (6.0 * area);
    const double cx = sx * k, cy = sy * k;
    if (std::isfinite(cx) && std::isfinite(cy) && std::fabs(cx) < FLT_MAX &&
        std::fabs(cy) < FLT_MAX) {
      Centroid = T2DCoordDef{static_cast<float>(cx), static_cast<float>(cy)};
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

bool CPolygon::BoxMeets(const CPolygon& other) const {
  T2DCoordDef alo{}, ahi{}, blo{}, bhi{};
  GetBounds(alo, ahi);
  other.GetBounds(blo, bhi);
  return !(ahi.x < blo.x || bhi.x < alo.x || ahi.y < blo.y || bhi.y < alo.y);
}

T2DCoordDef CPolygon::GetBoundsCentre() const {
  T2DCoordDef min{}, max{};
  GetBounds(min, max);
  return T2DCoordDef{(min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f};
}

void CPolygon::CacheBounds() {
  if (Projection || ProjectionDue) return;
  RefreshBounds();
}

void CPolygon::RefreshBounds() {
  DropPrepared();
  BoundsCached = false;
  Projection.reset();
  const std::int32_t n = CheckedCount();
  if (n == 0 || !IsIdentityPlacement(Placement) || !PlaneBounds(Points.data(), n, Bounds2D, Bounds3D)) {
    GetBounds(Bounds2D[0], Bounds2D[1]);
    Get3DBounds(Bounds3D[0], Bounds3D[1]);
  }
  BoundsCached = true;
  ProjectionDue = true;
}

CPolygon& CPolygon::GetProjection() {
  if (Projection) return *Projection;
  Projection = std::make_unique<CPolygon>();
  if (BoundsCached) {
    // The cached box would not fill it: from the placed points, as Get3DBounds does.
    const std::int32_t n = CheckedCount();
    Projection->SetPointCount(n);
    const bool identity = IsIdentityPlacement(Placement);
    for (std::int32_t i = 0; i < n; ++i) {
      const T2DCoordDef p = Points[static_cast<std::size_t>(i)];
      if (identity && std::isfinite(p.x) && std::isfinite(p.y)) {
        Projection->Points[static_cast<std::size_t>(i)] = T2DCoordDef{PlacedByIdentity(p.x), PlacedByIdentity(p.y)};
        continue;
      }
      const T3DCoordDef q = GetPoint3D(i);
      Projection->Points[static_cast<std::size_t>(i)] = T2DCoordDef{q.x, q.y};
    }
    Projection->UpdateProperties();
  } else {
    T3DCoordDef min{}, max{};
    Get3DBounds(min, max);
  }
  return *Projection;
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
  DropPrepared();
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

  DropPrepared();
  Projection.reset();
  ProjectionDue = false;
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
