// A face placed in 3D: its normal, the per-point normal arrays, re-expressing it in a new
// placement and the downward vertical ray on which the solids' inside test, volume and centre of
// mass rest.
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "geometry/intersect.h"
#include "geometry/polygon.h"
#include "geometry/polygon_relations.h"

namespace {

constexpr double kE = 0.0001;

int SignOf(double v) { return (v > 0) - (v < 0); }

}  // namespace

T3DCoordDef CPolygon::GetBoundsCentre3D() const {
  const T2DCoordDef centre = GetBoundsCentre();
  return PlacePoint(centre.x, centre.y, 0.0);
}

void CPolygon::UpdateNormal() {
  const T3DCoordDef p0 = PlacePoint(0.0, 0.0, 0.0);
  const T3DCoordDef p1 = PlacePoint(0.0, 0.0, 500.0);
  const float dx = p1.x - p0.x, dy = p1.y - p0.y, dz = p1.z - p0.z;
  const double length = std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy + static_cast<double>(dz) * dz);
  // A placement that flattens z has no normal; the face then keeps none.
  if (!(length > 0.0)) {
    Normal[0] = Normal[1] = Normal[2] = 0.0f;
    return;
  }
  Normal[0] = static_cast<float>(dx / length);
  Normal[1] = static_cast<float>(dy / length);
  Normal[2] = static_cast<float>(dz / length);
}

double AngleBetweenPolygonNormals(const CPolygon& a, const CPolygon& b) {
  const double dot = static_cast<double>(a.Normal[0]) * b.Normal[0] + static_cast<double>(a.Normal[1]) * b.Normal[1] +
                     static_cast<double>(a.Normal[2]) * b.Normal[2];
  return std::acos(std::clamp(dot, -1.0, 1.0));
}

void CPolygon::ResetVertexNormalFlags() {
  // Sized at the first call: the arrays belong to faces whose points no longer change.
  if (VertexHasNormal.empty()) VertexHasNormal.resize(static_cast<std::size_t>(PointCount));
  std::fill(VertexHasNormal.begin(), VertexHasNormal.end(), std::uint8_t{0});
}

void CPolygon::ResetVertexNormals() {
  if (VertexNormals.empty()) VertexNormals.resize(3 * static_cast<std::size_t>(PointCount));
  std::fill(VertexNormals.begin(), VertexNormals.end(), 0.0f);
}

void CPolygon::Rebase(const TTransformMatrix& placement) {
  TTransformMatrix inverse, k;
  // A singular target has no plane to express the points in; Invert leaves the identity.
  TTransformMatrix::Invert(placement, inverse);
  TTransformMatrix::Multiply(Placement, inverse, k);
  DropPrepared();
  for (std::int32_t i = PointCount - 1; i >= 0; --i) {
    double x, y, z;
    TTransformMatrix::TransformPoint(k, Points[static_cast<std::size_t>(i)].x, Points[static_cast<std::size_t>(i)].y, 0.0, x, y, z);
    Points[static_cast<std::size_t>(i)] = T2DCoordDef{static_cast<float>(x), static_cast<float>(y)};
  }
  if (SignOf(Placement.M[10]) != SignOf(placement.M[10])) Reversed = !Reversed;
  Placement = placement;
  UpdateProperties();
  if (BoundsCached) RefreshBounds();
}

bool CPolygon::IntersectRay(const T3DCoordDef& p, bool& onPlane, bool& onBoundary, float& hitZ, bool inclusive,
                            bool computeHeight) {
  hitZ = FLT_MAX;
  onBoundary = false;
  onPlane = false;
  if (PointCount == 0) return false;
  // A face without a projection: with its bounds cached (refreshed, or a copy) the projection is
  // made now and kept; otherwise a temporary one is filled for this call.
  std::unique_ptr<CPolygon> temporary;
  CPolygon* projection = Projection.get();
  T3DCoordDef min{}, max{};
  if (projection == nullptr && BoundsCached) {
    projection = &GetProjection();
    Get3DBounds(min, max);
  } else if (projection == nullptr) {
    Projection = std::make_unique<CPolygon>();
    Get3DBounds(min, max);
    temporary = std::move(Projection);
    projection = temporary.get();
  } else {
    Get3DBounds(min, max);
  }
  if (projection->Area == 0.0) return false;  // the face stands vertical
  const double grow = 0.01 - kE;
  if (!(p.x > min.x - grow && p.y > min.y - grow && p.x < max.x + grow && p.y < max.y + grow)) return false;
  const bool reachesBelow = min.z + kE < p.z || (inclusive && std::fabs(static_cast<double>(p.z) - min.z) <= kE);
  if (!reachesBelow) return false;
  bool touch = false;
  // The solids' sweeps ask large faces many times: their prepared form answers alike.
  const bool inside = projection->PointCount >= kPreparedFromPoints && projection == Projection.get()
                          ? projection->GetPrepared().ContainsPoint(p.x, p.y, touch, true)
                          : projection->ContainsPoint(p.x, p.y, touch, true);
  onBoundary = touch;
  if (!inside) return false;
  if (!computeHeight && max.z + kE < p.z) return true;

  const T3DCoordDef p0 = PlacePoint(0.0, 0.0, 0.0);
  const T3DCoordDef p1 = PlacePoint(200.0, 0.0, 0.0);
  const T3DCoordDef p2 = PlacePoint(0.0, 200.0, 0.0);
  const double ma[9] = {p0.y, p0.z, 1, p1.y, p1.z, 1, p2.y, p2.z, 1};
  const double mb[9] = {p0.z, p0.x, 1, p1.z, p1.x, 1, p2.z, p2.x, 1};
  const double mc[9] = {p0.x, p0.y, 1, p1.x, p1.y, 1, p2.x, p2.y, 1};
  const double md[9] = {p0.x, p0.y, p0.z, p1.x, p1.y, p1.z, p2.x, p2.y, p2.z};
  const double a = Determinant3x3(ma), b = Determinant3x3(mb), c = Determinant3x3(mc), d = Determinant3x3(md);
  if (std::fabs(c) <= kE) return false;  // a vertical plane
  const float z = static_cast<float>((d - a * p.x - b * p.y) / c);
  hitZ = z;
  LastHitZ = z;
  onPlane = std::fabs(static_cast<double>(p.z) - z) <= kE;
  return z + kE < p.z || (inclusive && std::fabs(static_cast<double>(p.z) - z) <= kE);
}
