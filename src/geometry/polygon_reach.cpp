/*
 * Builds the outline a disc sweeps along a straight, cuts such outlines out of a set of pieces,
 * and samples arcs as points. The cutting classifies each piece against the reach first, so pieces
 * apart from it or inside it skip the subtraction. The three functions share no state.
 */
#include "geometry/polygon_reach.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include "foundation/angles.h"

CPolygon StraightReach(const T2DPoint& a, const T2DPoint& b, double reach, int endChords) {
  const double along = std::atan2(b.y - a.y, b.x - a.x);
  CPolygon polygon;
  polygon.AllocatePoints(2 * (endChords + 1));
  int k = 0;
  for (int side = 0; side < 2; ++side) {
    // Half a turn round each end, b's then a's, from the right of the way it faces to its left.
    const T2DPoint& end = side == 0 ? b : a;
    // For a = (0, 0), b = (10, 0) and reach 1 the points run (10, -1) to (10, 1), then (0, 1) to
    // (0, -1); the straight sides are the edges joining the two halves.
    const double from = along + side * kPi - kPi / 2;
    for (int i = 0; i <= endChords; ++i) {
      const double t = from + kPi * i / endChords;
      polygon.Points[static_cast<std::size_t>(k++)] = {static_cast<float>(end.x + reach * std::cos(t)),
                                                       static_cast<float>(end.y + reach * std::sin(t))};
    }
  }
  polygon.UpdateProperties();
  return polygon;
}

void SubtractReach(std::vector<std::unique_ptr<CPolygon>>& pieces, CPolygon& reach) {
  std::vector<std::unique_ptr<CPolygon>> rest;
  for (std::unique_ptr<CPolygon>& piece : pieces) {
    // With no crossings list the edge scan stops at the first crossing.
    const std::int8_t relation = piece->GetRelation(reach, nullptr, false, true);
    // Apart: untouched; inside the reach: cleared.
    if (relation == 1) {
      rest.push_back(std::move(piece));
      continue;
    }
    if (relation == 4) continue;
    std::unique_ptr<TListT<CPolygon>> left = piece->Subtract(reach, relation);
    if (left == nullptr) continue;
    for (int i = 0; i < left->GetCount(); ++i) rest.push_back(std::make_unique<CPolygon>(*left->GetItem(i)));
  }
  pieces = std::move(rest);
}

std::vector<T2DPoint> ArcChordPoints(double cx, double cy, double r, double start, double sweep) {
  // A chord spanning angle s strays r * (1 - cos(s / 2)); setting that to 1e-3 gives the step.
  // With r = 10 it is about 0.0283, so a full turn takes 223 chords.
  const double step = r > 1e-3 ? 2 * std::acos(1 - 1e-3 / r) : kPi;
  const int n = std::clamp(static_cast<int>(std::ceil(std::fabs(sweep) / step)), 1, 10000);
  std::vector<T2DPoint> points;
  for (int k = 0; k <= n; ++k) points.push_back({cx + r * std::cos(start + sweep * k / n), cy + r * std::sin(start + sweep * k / n)});
  return points;
}
