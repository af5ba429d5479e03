// Generated outlines for checking offsets in bulk: stars, combs, slots and U shapes, and random
// polygons with arcs, each made from its number alone (a seeded generator), with ten offset
// distances that suit its features: through its narrowest parts and past them, both ways.
#pragma once

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "regions/ce_region.h"

struct TGeneratedOutline {
  std::string Name;
  std::unique_ptr<CERegion> Region;  // closed, counter-clockwise, valid
  std::vector<double> Distances;     // ten, positive outwards
};

namespace outline_generator {

inline constexpr double kPi = 3.141592653589793;

// An arc about the centre from angle `from` to angle `to`, travelled counter-clockwise or not,
// with its sweep as a drawing's conversion leaves it.
inline std::unique_ptr<CEArc> ArcAbout(const CEPoint& centre, double r, double from, double to, bool ccw) {
  auto fold = [](double a) {
    a = std::fmod(a, 2 * kPi);
    return a < 0 ? a + 2 * kPi : a;
  };
  // A counter-clockwise arc runs from `from` to `to`; a clockwise one is stored the other way.
  auto arc = ccw ? std::make_unique<CEArc>(centre, r, fold(from), fold(to), true)
                 : std::make_unique<CEArc>(centre, r, fold(to), fold(from), false);
  arc->Sweep = arc->EndAngle - arc->StartAngle;
  return arc;
}

inline CEPoint On(const CEPoint& c, double r, double a) { return {c.x + r * std::cos(a), c.y + r * std::sin(a)}; }

// Draws an outline piece by piece from a start point.
class TPen {
public:
  explicit TPen(CEPoint start) : at_(start), region_(std::make_unique<CERegion>()) {}
  TPen& To(double x, double y) {
    region_->Append(std::make_unique<CEStraight>(at_, CEPoint{x, y}));
    at_ = {x, y};
    return *this;
  }
  // Round the centre by the angle (positive: counter-clockwise).
  TPen& Around(double cx, double cy, double turn) {
    const CEPoint c{cx, cy};
    const double r = std::hypot(at_.x - cx, at_.y - cy), a = std::atan2(at_.y - cy, at_.x - cx);
    region_->Append(ArcAbout(c, r, a, a + turn, turn > 0));
    at_ = On(c, r, a + turn);
    return *this;
  }
  std::unique_ptr<CERegion> Close() {
    region_->IsOuter = true;
    if (!region_->CloseChain() || !region_->IsValid()) return nullptr;
    return std::move(region_);
  }

private:
  CEPoint at_;
  std::unique_ptr<CERegion> region_;
};

// 40 points at random angles, at radii from 80 to 100.
inline std::unique_ptr<CERegion> Star(std::mt19937& random) {
  std::uniform_real_distribution<double> angle(0, 2 * kPi), radius(80, 100);
  std::vector<double> angles(40);
  for (double& a : angles) a = angle(random);
  std::sort(angles.begin(), angles.end());
  std::vector<CEPoint> points;
  for (const double a : angles) points.push_back(On({0, 0}, radius(random), a));
  TPen pen(points[0]);
  for (std::size_t i = 1; i < points.size(); ++i) pen.To(points[i].x, points[i].y);
  pen.To(points[0].x, points[0].y);
  return pen.Close();
}

// A base with teeth of random widths, gaps and heights; corners sharp or rounded at random.
inline std::unique_ptr<CERegion> Comb(std::mt19937& random, double& narrow, double& gap) {
  std::uniform_int_distribution<int> count(3, 8);
  std::uniform_real_distribution<double> width(1.0, 4.0), space(0.6, 3.0), height(3.0, 12.0), base(2.0, 6.0);
  const int teeth = count(random);
  std::vector<double> widths, gaps, heights;
  for (int i = 0; i < teeth; ++i) {
    widths.push_back(width(random));
    heights.push_back(height(random));
    if (i + 1 < teeth) gaps.push_back(space(random));
  }
  narrow = *std::min_element(widths.begin(), widths.end());
  gap = *std::min_element(gaps.begin(), gaps.end());
  const double b = base(random);
  double x = 0;
  for (int i = 0; i < teeth; ++i) x += widths[i] + (i + 1 < teeth ? gaps[i] : 0);
  TPen pen({0, 0});
  pen.To(x, 0);
  // The teeth from the right, each up its right side and down its left.
  double right = x;
  for (int i = teeth - 1; i >= 0; --i) {
    const double left = right - widths[i];
    if (i % 2 == 0) {
      pen.To(right, b + heights[i]).To(left, b + heights[i]);
    } else {
      // A round tip across the tooth.
      const double r = widths[i] / 2;
      pen.To(right, b + heights[i] - r).Around(right - r, b + heights[i] - r, kPi);
    }
    pen.To(left, i > 0 ? b : 0);
    if (i > 0) right = left - gaps[i - 1], pen.To(right, b);
  }
  return pen.Close();
}

// A slot (two half circles joined by straights) or a U whose bottom is two concentric half
// circles.
inline std::unique_ptr<CERegion> SlotOrU(std::mt19937& random, bool u, double& narrow, double& inner) {
  std::uniform_real_distribution<double> radius(2.0, 15.0), length(5.0, 40.0), share(0.3, 0.8);
  const double R = radius(random), L = length(random);
  if (!u) {
    narrow = 2 * R;
    inner = R;
    TPen pen({0, -R});
    pen.To(L, -R).Around(L, 0, kPi).To(0, R).Around(0, 0, kPi);
    return pen.Close();
  }
  const double r = R * share(random);
  narrow = R - r;
  inner = r;
  TPen pen({-R, L});
  pen.To(-R, 0).Around(0, 0, kPi).To(R, L).To(r, L).To(r, 0).Around(0, 0, -kPi).To(-r, L).To(-R, L);
  return pen.Close();
}

// A star-shaped polygon of 8 to 30 corners at radii 20 to 50, some of its sides bowed out or in
// by arcs.
inline std::unique_ptr<CERegion> PolygonWithArcs(std::mt19937& random) {
  std::uniform_int_distribution<int> count(8, 30);
  std::uniform_real_distribution<double> angle(0, 2 * kPi), radius(20, 50), unit(0, 1);
  const int n = count(random);
  std::vector<double> angles(static_cast<std::size_t>(n));
  for (double& a : angles) a = angle(random);
  std::sort(angles.begin(), angles.end());
  std::vector<CEPoint> points;
  for (const double a : angles) points.push_back(On({0, 0}, radius(random), a));
  TPen pen(points[0]);
  for (int i = 0; i < n; ++i) {
    const CEPoint a = points[static_cast<std::size_t>(i)], b = points[static_cast<std::size_t>((i + 1) % n)];
    if (unit(random) < 0.5) {
      pen.To(b.x, b.y);
      continue;
    }
    // Bowed by an arc that turns by 2 phi, outwards or inwards. Travelling a -> b counter-
    // clockwise round the polygon, the outside lies to the right: an arc bowed outwards has its
    // centre on the left and turns counter-clockwise about it.
    const double phi = 0.2 + 0.6 * unit(random);
    const bool outwards = unit(random) < 0.6;
    const double chord = std::hypot(b.x - a.x, b.y - a.y), r = chord / (2 * std::sin(phi));
    const CEPoint mid{(a.x + b.x) / 2, (a.y + b.y) / 2}, left{-(b.y - a.y) / chord, (b.x - a.x) / chord};
    const double toCentre = r * std::cos(phi) * (outwards ? 1 : -1);
    const CEPoint c{mid.x + left.x * toCentre, mid.y + left.y * toCentre};
    pen.Around(c.x, c.y, outwards ? 2 * phi : -2 * phi);
  }
  return pen.Close();
}

}  // namespace outline_generator

// Outline number `index` (0 to 999 make the bulk set): stars, combs, slots and U shapes, and
// polygons with arcs by turns. The same number always gives the same outline.
inline TGeneratedOutline GenerateOutline(int index) {
  using namespace outline_generator;
  TGeneratedOutline out;
  // A draw that gives no valid outline is drawn again from the same generator.
  std::mt19937 random(static_cast<std::mt19937::result_type>(7700 + index));
  const int kind = index % 4;
  for (int attempt = 0; attempt < 100 && !out.Region; ++attempt) {
    double narrow = 0, other = 0;
    switch (kind) {
      case 0:
        out.Name = "star";
        out.Region = Star(random);
        out.Distances = {-30, -15.1, -15, -14.9, -8, -2.5, 0.7, 3, 10, 25};
        break;
      case 1:
        out.Name = "comb";
        out.Region = Comb(random, narrow, other);
        out.Distances = {-0.55 * narrow, -0.5 * narrow + 0.01, -0.3 * narrow, -0.2, 0.15, 0.3 * other,
                         0.5 * other - 0.01, 0.5 * other + 0.01, 0.8 * other, 2.5 * other};
        break;
      case 2: {
        const bool u = (index / 4) % 2 == 1;
        out.Name = u ? "u" : "slot";
        out.Region = SlotOrU(random, u, narrow, other);
        out.Distances = {-0.6 * narrow, -0.5 * narrow + 0.01, -0.25 * narrow, -0.05, 0.05, 0.5 * other,
                         0.99 * other, 1.01 * other, 2 * other, 7};
        break;
      }
      default:
        out.Name = "polygon";
        out.Region = PolygonWithArcs(random);
        out.Distances = {-12, -8, -5, -3, -1, 0.5, 2, 4, 8, 15};
        break;
    }
  }
  out.Name += std::to_string(index);
  return out;
}
