// The cross-section of a milled wall, seen from the side: depth z along the wall (0 at the far
// face, H at the near face) as x, and y across the wall (0 deep in the material, growing towards
// the wall and past it into the empty side). The outline is worked out directly: the interior
// line, the far face, the wall at its angle and the near face, with the corners rounded or
// chamfered by the rules the drawing kernel's corner tools follow (a fillet or chamfer that does
// not fit its lines leaves the corner sharp). The grooves are cut out of it afterwards.
#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "geometry/polygon.h"
#include "mill/mill_params.h"

namespace {

struct TPoint {
  double x = 0.0;
  double y = 0.0;
};

TPoint operator+(TPoint a, TPoint b) { return {a.x + b.x, a.y + b.y}; }
TPoint operator-(TPoint a, TPoint b) { return {a.x - b.x, a.y - b.y}; }
TPoint operator*(TPoint a, double f) { return {a.x * f, a.y * f}; }
double Length(TPoint a) { return std::hypot(a.x, a.y); }
TPoint Unit(TPoint a) {
  const double l = Length(a);
  return l > 0.0 ? a * (1.0 / l) : TPoint{};
}

constexpr double kFitTolerance = 1e-9;
// The floor-fillet construction line runs 0.3 x h plus the radius along the far face.
constexpr double kFloorLineFactor = 0.3;
constexpr double kGrooveOvershoot = 10.0;
constexpr double kChamferTolerance = 0.0001;
constexpr double kMissingBoundsSize = 50.0;
// Beyond this the single-precision outline can no longer tell its points apart.
constexpr double kLargestCoordinate = 1e7;

bool Representable(double value) { return std::isfinite(value) && std::fabs(value) < kLargestCoordinate; }

// The corner at p between a line running to a (length la) and one running to b (length lb),
// rounded with the radius: the points from the first line's tangent point round to the
// second's. Empty when the radius does not fit (or the lines run along one line).
std::vector<TPoint> FilletCorner(TPoint p, TPoint a, TPoint b, double radius, double step) {
  const double la = Length(a - p), lb = Length(b - p);
  if (!(radius > 0.0) || la <= 0.0 || lb <= 0.0) return {};
  const TPoint u1 = Unit(a - p), u2 = Unit(b - p);
  const double cosine = std::clamp(u1.x * u2.x + u1.y * u2.y, -1.0, 1.0);
  const double angle = std::acos(cosine);
  if (angle < 1e-9 || angle > std::numbers::pi - 1e-9) return {};
  const double tangent = radius / std::tan(angle / 2.0);
  if (tangent > la + kFitTolerance || tangent > lb + kFitTolerance) return {};
  const TPoint t1 = p + u1 * tangent, t2 = p + u2 * tangent;
  const TPoint centre = p + Unit(u1 + u2) * (radius / std::sin(angle / 2.0));
  const double a1 = std::atan2(t1.y - centre.y, t1.x - centre.x);
  double sweep = std::atan2(t2.y - centre.y, t2.x - centre.x) - a1;
  while (sweep > std::numbers::pi) sweep -= 2.0 * std::numbers::pi;
  while (sweep < -std::numbers::pi) sweep += 2.0 * std::numbers::pi;
  const int segments = ClampSegmentCount(std::fabs(sweep) * radius / step, 3, 4096);
  std::vector<TPoint> points;
  points.push_back(t1);
  for (int i = 1; i < segments; ++i) {
    const double t = a1 + sweep * i / segments;
    points.push_back({centre.x + radius * std::cos(t), centre.y + radius * std::sin(t)});
  }
  points.push_back(t2);
  return points;
}

// The corner at p cut from d1 along the line to a to d2 along the line to b; empty when a
// distance is not positive or longer than its line.
std::vector<TPoint> ChamferCorner(TPoint p, TPoint a, TPoint b, double d1, double d2) {
  const double la = Length(a - p), lb = Length(b - p);
  if (!(d1 > 0.0) || !(d2 > 0.0) || d1 > la + kFitTolerance || d2 > lb + kFitTolerance) return {};
  return {p + Unit(a - p) * d1, p + Unit(b - p) * d2};
}

std::unique_ptr<CPolygon> PolygonOf(const std::vector<TPoint>& points, double step) {
  auto polygon = std::make_unique<CPolygon>(step);
  for (const TPoint& p : points)
    polygon->InsertPoint(static_cast<float>(p.x), static_cast<float>(p.y), polygon->PointCount);
  if (polygon->PointCount < 3) return nullptr;
  polygon->UpdateProperties();
  if (!(polygon->Area > 1e-9)) return nullptr;
  return polygon;
}

}  // namespace

std::vector<std::array<double, 2>> EdgeProfileGrooveRectangle(double height, double reach, const TGrooveParameters& groove) {
  const double top = height - groove.Values[0];
  const double bottom = top - groove.Values[1];
  const double inner = reach - groove.Values[2];
  const double outer = reach + kGrooveOvershoot;
  return {{top, outer}, {top, inner}, {bottom, inner}, {bottom, outer}};
}

std::unique_ptr<CPolygon> CMillParams::BuildEdgeProfilePolygon(T2DCoordDef& minCorner, T2DCoordDef& maxCorner,
                                                               double step, double height, bool triangulate,
                                                               bool useFarSide, double sizeScale) const {
  std::unique_ptr<CPolygon> result;
  minCorner = {0.0f, 0.0f};
  maxCorner = {static_cast<float>(kMissingBoundsSize), static_cast<float>(kMissingBoundsSize)};
  const double H = height;
  const double k = sizeScale;
  if (!std::isfinite(H) || !(H > 0.0) || !std::isfinite(k) || !(k > 0.0)) return result;
  if (!(step > 0.0) || !std::isfinite(step)) step = H / 32.0;
  const TMillEdgeParams& N = FNearSide;
  const TMillEdgeParams& F = FFarSide;

  // 1. Horizontal room, the wall top at h and its foot at G.
  const double A = N.SideWallAngle == 0.0 ? std::numbers::pi / 2 : N.SideWallAngle;
  const double run = H * std::cos(A) / std::sin(A);  // H / tan(A), exact 0-ish for a vertical wall
  const double L0 = std::max({N.NearEdgeSize, N.FarEdgeRadius, F.NearEdgeSize, run, GetMaxGrooveHorizDepth()});
  const double h = L0 + 0.5 * H;
  const double G = h - run;
  if (!Representable(h) || !Representable(G) || !Representable(H)) return result;

  const TPoint origin{0.0, 0.0}, foot{0.0, G}, top{H, h}, nearBase{H, 0.0};

  // 3. The near face and the top of the wall.
  std::vector<TPoint> topCorner{top};
  if (N.NearEdgeShape == kNearEdgeRound && N.NearEdgeSize > 0.0) {
    std::vector<TPoint> arc = FilletCorner(top, foot, nearBase, k * N.NearEdgeSize, step);
    if (!arc.empty()) topCorner = std::move(arc);
  } else if (N.NearEdgeShape == kNearEdgeChamfer) {
    const double w = N.NearEdgeSize;
    const double C = N.ChamferAngle;
    if (w > 0.0 && C < (std::numbers::pi - A) - kChamferTolerance && w <= H / std::tan(C) + kChamferTolerance)
      topCorner = {{H - std::tan(C) * k * w, h}, {H, h - k * w}};
  }
  const TPoint wallTop = topCorner.front();

  // 4. The far face and the foot of the wall.
  std::vector<TPoint> footCorner{foot};
  double farFaceEnd = G;
  if (useFarSide && F.NearEdgeShape != kNearEdgeStraight && F.NearEdgeSize > 0.0) {
    const double s = k * F.NearEdgeSize;
    std::vector<TPoint> corner;
    if (F.NearEdgeShape == kNearEdgeRound) corner = FilletCorner(foot, origin, wallTop, s, step);
    else if (F.NearEdgeShape == kNearEdgeChamfer) corner = ChamferCorner(foot, origin, wallTop, s, s * std::tan(F.ChamferAngle));
    if (!corner.empty()) {
      footCorner = std::move(corner);
      farFaceEnd = footCorner.front().y;
    }
  } else if (N.FarEdgeShape == kFarEdgeRound && N.FarEdgeRadius > 0.0 && Length(wallTop - foot) > N.FarEdgeRadius) {
    // A concave fillet into the floor, along a construction line on the far face past the foot.
    const double r = N.FarEdgeRadius;
    const TPoint construction{0.0, G + kFloorLineFactor * h + r};
    std::vector<TPoint> arc = FilletCorner(foot, construction, wallTop, k * r, step);
    if (!arc.empty()) {
      footCorner = std::move(arc);
      farFaceEnd = footCorner.front().y;
    }
  }

  // 5. The closed outline: interior corner, far face, foot, wall, top, near face.
  std::vector<TPoint> outline{origin};
  outline.insert(outline.end(), footCorner.begin(), footCorner.end());
  outline.insert(outline.end(), topCorner.begin(), topCorner.end());
  outline.push_back(nearBase);
  std::unique_ptr<CPolygon> profile = PolygonOf(outline, step);
  if (profile == nullptr) return result;

  // 6, 7. The grooves, unscaled, cut one after the other.
  const double reach = std::max({h, G, farFaceEnd});
  auto working = std::make_unique<CPolygon>(*profile);
  for (const TGrooveParameters& groove : N.Grooves) {
    std::vector<TPoint> corners;
    for (const auto& c : EdgeProfileGrooveRectangle(H, reach, groove)) corners.push_back({c[0], c[1]});
    // A groove with sizes no outline can hold is none.
    if (!std::all_of(corners.begin(), corners.end(), [](TPoint c) { return Representable(c.x) && Representable(c.y); }))
      continue;
    std::unique_ptr<CPolygon> cut = PolygonOf(corners, step);
    if (cut == nullptr) continue;  // a groove without width or depth removes nothing
    const std::int8_t relation = working->GetRelation(*cut, nullptr, false, false);
    // A groove that misses the wall leaves the grooves cut so far as they are.
    if (relation == 1 || relation == 3) continue;
    std::unique_ptr<TListT<CPolygon>> pieces = working->Subtract(*cut, relation);
    if (pieces != nullptr && pieces->GetCount() > 0) {
      working = std::make_unique<CPolygon>(*pieces->GetItem(0));
    } else {
      working = std::make_unique<CPolygon>(*profile);
    }
  }
  working->UpdateProperties();

  // 8. Triangulation when asked.
  if (triangulate) working->Triangulate();
  working->GetBounds(minCorner, maxCorner);
  return working;
}

bool CMillParams::BuildEdgeProfile(CPolygon& profile, T2DCoordDef& minCorner, T2DCoordDef& maxCorner, double step,
                                   double height, bool triangulate, bool useFarSide, double sizeScale) const {
  profile.SetPointCount(0);
  std::unique_ptr<CPolygon> side = BuildEdgeProfilePolygon(minCorner, maxCorner, step, height, false, useFarSide, sizeScale);
  if (side == nullptr || side->PointCount < 3) return false;
  // Depth along the wall becomes the height, the distance across it the x.
  std::vector<T2DCoordDef> points(side->Points.begin(), side->Points.begin() + side->PointCount);
  for (T2DCoordDef& p : points) std::swap(p.x, p.y);
  double signedArea = 0.0;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const T2DCoordDef& a = points[i];
    const T2DCoordDef& b = points[(i + 1) % points.size()];
    signedArea += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
  }
  if (signedArea > 0.0) std::reverse(points.begin(), points.end());
  // The walk starts at the far corner at the top: the extensions of the wall move the first
  // and the last point.
  float minX = points[0].x;
  for (const T2DCoordDef& p : points) minX = std::min(minX, p.x);
  std::size_t start = 0;
  bool found = false;
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (std::fabs(points[i].x - minX) > 0.0001f) continue;
    if (!found || points[i].y > points[start].y) start = i;
    found = true;
  }
  std::rotate(points.begin(), points.begin() + static_cast<std::ptrdiff_t>(start), points.end());
  profile.Step = side->Step;
  profile.SetPointCount(static_cast<std::int32_t>(points.size()));
  for (std::size_t i = 0; i < points.size(); ++i) profile.Points[i] = points[i];
  profile.UpdateProperties();
  if (triangulate) profile.Triangulate();
  profile.GetBounds(minCorner, maxCorner);
  return true;
}
