#include "wizards/gear_geometry.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "foundation/angles.h"

namespace {

// The involute of the base circle unrolled counter-clockwise from (rb, 0), at the roll angle t,
// and its derivative by t.
T2DPoint InvolutePoint(double rb, double t) {
  return {rb * (std::cos(t) + t * std::sin(t)), rb * (std::sin(t) - t * std::cos(t))};
}
T2DPoint InvoluteDerivative(double rb, double t) { return {rb * t * std::cos(t), rb * t * std::sin(t)}; }

T2DPoint Add(T2DPoint a, T2DPoint b, double f) { return {a.x + f * b.x, a.y + f * b.y}; }

T2DPoint BezierPoint(const T2DPoint p[4], double s) {
  const double u = 1.0 - s;
  const double a = u * u * u, b = 3 * u * u * s, c = 3 * u * s * s, d = s * s * s;
  return {a * p[0].x + b * p[1].x + c * p[2].x + d * p[3].x, a * p[0].y + b * p[1].y + c * p[2].y + d * p[3].y};
}

// How far a point may lie from the involute, measured along the circle through it: never less
// than its true distance, since the involute crosses every circle above the base once.
double InvoluteDeviation(double rb, T2DPoint q) {
  const double r = std::hypot(q.x, q.y);
  if (r <= rb) return rb - r + r * std::fabs(std::atan2(q.y, q.x));
  const double along = Involute(std::acos(rb / r));
  return r * std::fabs(std::remainder(std::atan2(q.y, q.x) - along, kTwoPi));
}

// The Bezier pieces that follow the unrotated involute from roll angle t0 to t1, each the cubic
// of the curve's ends and tangents, halved until it keeps within the tolerance.
void FitInvolute(double rb, double t0, double t1, double tolerance, std::vector<std::array<T2DPoint, 4>>& out,
                 int depth = 0) {
  const double h = t1 - t0;
  std::array<T2DPoint, 4> p;
  p[0] = InvolutePoint(rb, t0);
  p[3] = InvolutePoint(rb, t1);
  p[1] = Add(p[0], InvoluteDerivative(rb, t0), h / 3.0);
  p[2] = Add(p[3], InvoluteDerivative(rb, t1), -h / 3.0);
  double worst = 0.0;
  constexpr int kSamples = 24;
  for (int i = 1; i < kSamples; ++i) worst = std::max(worst, InvoluteDeviation(rb, BezierPoint(p.data(), double(i) / kSamples)));
  // The error of a piece falls with the fourth power of its length: a few halvings always do.
  if (worst <= tolerance || depth >= 20) {
    out.push_back(p);
    return;
  }
  const double mid = 0.5 * (t0 + t1);
  FitInvolute(rb, t0, mid, tolerance, out, depth + 1);
  FitInvolute(rb, mid, t1, tolerance, out, depth + 1);
}

T2DPoint Turned(T2DPoint p, double angle, bool mirrored) {
  if (mirrored) p.y = -p.y;
  const double c = std::cos(angle), s = std::sin(angle);
  return {p.x * c - p.y * s, p.x * s + p.y * c};
}

T2DPoint Polar(double r, double angle) { return {r * std::cos(angle), r * std::sin(angle)}; }

}  // namespace

double ModuleFromDiametralPitch(double pitch) { return kMillimetresPerInch / pitch; }

double Involute(double phi) { return std::tan(phi) - phi; }

TGearCircles GearCircles(const TGearData& gear) {
  TGearCircles c;
  c.Pitch = gear.Module * gear.Teeth;
  c.Tip = c.Pitch + 2.0 * gear.Module;
  c.Root = c.Pitch - 2.5 * gear.Module;
  c.Base = c.Pitch * std::cos(gear.PressureAngle);
  return c;
}

double ToothHalfAngle(const TGearData& gear, double r) {
  const double rb = GearCircles(gear).Base / 2.0;
  const double phi = std::acos(std::min(1.0, rb / r));
  return kPi / (2.0 * gear.Teeth) + Involute(gear.PressureAngle) - Involute(phi);
}

std::vector<TGearPiece> GearOutline(const TGearData& gear, double tolerance) {
  const TGearCircles circles = GearCircles(gear);
  const double rb = circles.Base / 2.0, rf = circles.Root / 2.0, ra = circles.Tip / 2.0;
  const double rs = std::max(rb, rf);
  const double ts = std::sqrt(std::max(0.0, (rs / rb) * (rs / rb) - 1.0));
  const double ta = std::sqrt((ra / rb) * (ra / rb) - 1.0);
  const double footHalf = ToothHalfAngle(gear, rs);
  const double tipHalf = ToothHalfAngle(gear, ra);
  const double pitchAngle = kTwoPi / gear.Teeth;
  // The involute's own offset: where it crosses the pitch circle, the tooth is half a pitch wide.
  const double flankTurn = kPi / (2.0 * gear.Teeth) + Involute(gear.PressureAngle);

  std::vector<std::array<T2DPoint, 4>> flank;
  FitInvolute(rb, ts, ta, tolerance, flank);

  std::vector<TGearPiece> pieces;
  pieces.reserve(gear.Teeth * (2 * flank.size() + 4));
  for (int k = 0; k < gear.Teeth; ++k) {
    const double centre = k * pitchAngle;
    const double right = centre - footHalf, left = centre + footHalf;
    if (rb > rf) {
      TGearPiece radial;
      radial.Kind = TGearPiece::Radial;
      radial.Points[0] = Polar(rf, right);
      radial.Points[1] = Polar(rb, right);
      pieces.push_back(radial);
    }
    for (const auto& p : flank) {
      TGearPiece piece;
      for (int i = 0; i < 4; ++i) piece.Points[i] = Turned(p[i], centre - flankTurn, false);
      pieces.push_back(piece);
    }
    TGearPiece tip;
    tip.Kind = TGearPiece::TipArc;
    tip.Radius = ra;
    tip.StartAngle = centre - tipHalf;
    tip.Sweep = 2.0 * tipHalf;
    pieces.push_back(tip);
    for (auto it = flank.rbegin(); it != flank.rend(); ++it) {
      TGearPiece piece;
      for (int i = 0; i < 4; ++i) piece.Points[i] = Turned((*it)[3 - i], centre + flankTurn, true);
      pieces.push_back(piece);
    }
    if (rb > rf) {
      TGearPiece radial;
      radial.Kind = TGearPiece::Radial;
      radial.Points[0] = Polar(rb, left);
      radial.Points[1] = Polar(rf, left);
      pieces.push_back(radial);
    }
    TGearPiece root;
    root.Kind = TGearPiece::RootArc;
    root.Radius = rf;
    root.StartAngle = left;
    root.Sweep = pitchAngle - 2.0 * footHalf;
    pieces.push_back(root);
  }
  return pieces;
}
