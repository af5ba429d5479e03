/*
 * Decides how finely curves are divided and turns the resulting points into polygon outlines. A
 * chord angle gives a point count, the count drives the walk along an arc, and a thick arc takes
 * that path for each side of its band before the sides become one outline. Angles are in radians
 * and computed in double; points are narrowed to float when stored. No state is kept between
 * calls, and the caller owns the polygons returned.
 */
#include "geometry/line_approximation.h"

#include <cmath>
#include <numbers>

#include "geometry/polygon.h"

namespace {
constexpr double kTwoPi = 2.0 * std::numbers::pi;
}

double ArcChordAngle(double radius, double step, bool limited) {
  // The negated comparisons also catch NaN, before either value reaches a division.
  if (!(radius > 0.0) || !(step > 0.0)) return std::numbers::pi / 8;
  double d = step / radius;
  // With step 1, radius 2 gives 0.5 rad, about 12.6 chords a turn, so pi/8 is used; radius 10
  // gives about 63 and keeps 0.1 rad; radius 100 gives about 628, cut to 96 when limited.
  if (kTwoPi / d < 16) {
    d = std::numbers::pi / 8;
  } else if (limited && kTwoPi / d > 96) {
    d = kTwoPi / 96;
  }
  return d;
}

std::int32_t ArcApproximationPointCount(double radius, double sweep, double step, bool limited) {
  // Without the limit a tiny step, a huge radius or a sweep of many turns asks for any number.
  return ClampSegmentCount(std::fabs(sweep) / ArcChordAngle(radius, step, limited), 3);
}

std::int32_t SplineApproximationPointCount(double length, double step, bool limited) {
  if (!(step > 0.0)) return 3;
  return ClampSegmentCount(length / step, 3, limited ? 48 : kMaxCurveSegments);
}

std::vector<T2DCoordDef> ApproximateArc(double cx, double cy, double radius, double start,
                                        double sweep, std::int32_t n, const T2DPoint& first,
                                        const T2DPoint& last, bool reversed) {
  // Keeps the divisor n - 1 at 2 or more and the two end points in separate slots.
  if (n < 3) n = 3;
  std::vector<T2DCoordDef> pts(static_cast<std::size_t>(n));
  pts.front() = T2DCoordDef{static_cast<float>(first.x), static_cast<float>(first.y)};
  pts.back() = T2DCoordDef{static_cast<float>(last.x), static_cast<float>(last.y)};
  for (std::int32_t i = 1; i + 1 < n; ++i) {
    // Only the interior order flips here; the caller passes first and last already swapped. With n
    // = 5, i = 1 takes k = 3, three quarters of the sweep.
    const std::int32_t k = reversed ? n - 1 - i : i;
    const double a = start + k * sweep / (n - 1);
    pts[i] = T2DCoordDef{static_cast<float>(cx + radius * std::cos(a)),
                         static_cast<float>(cy + radius * std::sin(a))};
  }
  return pts;
}

TBandRadii BandRadii(double radius, double width) {
  const double h = width * 0.5;
  TBandRadii r;
  r.Outer = radius + h;
  r.Inner = radius - h;
  r.HasInner = r.Inner >= 0.01;
  if (!r.HasInner) r.Inner = 0.0;
  return r;
}

std::unique_ptr<CPolygon> BuildThickArcOutline(double cx, double cy, double radius, double start,
                                               double sweep, double width, double step) {
  if (!(width > 0.0001)) return nullptr;
  const TBandRadii band = BandRadii(radius, width);
  // Each side's count follows from its own radius, so the two may differ.
  auto arcPoints = [&](double r) {
    const T2DPoint s{cx + r * std::cos(start), cy + r * std::sin(start)};
    const T2DPoint e{cx + r * std::cos(start + sweep), cy + r * std::sin(start + sweep)};
    return ApproximateArc(cx, cy, r, start, sweep, ArcApproximationPointCount(r, sweep, step, true),
                          s, e, false);
  };
  std::vector<T2DCoordDef> outer = arcPoints(band.Outer);
  std::vector<T2DCoordDef> inner;
  if (band.HasInner) {
    inner = arcPoints(band.Inner);
  } else {
    inner.push_back(T2DCoordDef{static_cast<float>(cx), static_cast<float>(cy)});
  }
  auto result = std::make_unique<CPolygon>(step);
  result->AllocatePoints(static_cast<std::int32_t>(outer.size() + inner.size()));
  std::copy(outer.begin(), outer.end(), result->Points.begin());
  // Running the inner side backwards lets the outline return beside the outer arc instead of
  // crossing the band.
  std::copy(inner.rbegin(), inner.rend(), result->Points.begin() + static_cast<std::ptrdiff_t>(outer.size()));
  result->UpdateProperties();
  return result;
}

std::unique_ptr<CPolygon> JoinRingOutlines(const CPolygon& outer, const CPolygon& inner) {
  auto result = std::make_unique<CPolygon>(outer.Step);
  std::vector<T2DCoordDef>& pts = result->Points;
  pts = outer.Points;
  if (!outer.Points.empty()) pts.push_back(outer.Points.front());
  pts.insert(pts.end(), inner.Points.rbegin(), inner.Points.rend());
  // Outer A B C and inner P Q R give A B C A R Q P R; the closing edge R to A retraces the seam A
  // to R.
  if (!inner.Points.empty()) pts.push_back(inner.Points.back());
  result->PointCount = static_cast<std::int32_t>(pts.size());
  result->UpdateProperties();
  return result;
}
