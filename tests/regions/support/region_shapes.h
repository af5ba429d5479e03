// Small builders for region tests: outlines from point lists, the points a chain runs
// through, and a gtest check for points.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <ostream>
#include <vector>

#include "regions/ce_region.h"

inline std::ostream& operator<<(std::ostream& out, const CEPoint& p) {
  return out << '(' << p.x << ", " << p.y << ')';
}

// Whether two points agree within the tolerance in both coordinates.
inline ::testing::AssertionResult Near(const CEPoint& actual, const CEPoint& expected, double tolerance = 1e-9) {
  if (std::fabs(actual.x - expected.x) <= tolerance && std::fabs(actual.y - expected.y) <= tolerance)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << actual << " is not " << expected;
}

inline std::unique_ptr<CEPrimitive> Straight(double x1, double y1, double x2, double y2) {
  return std::make_unique<CEStraight>(CEPoint{x1, y1}, CEPoint{x2, y2});
}

// A region holding the straights p0 -> p1 -> ... -> p(n-1) -> p0 in that order, not closed
// by CloseChain.
inline std::unique_ptr<CERegion> PolygonRegion(const std::vector<CEPoint>& points) {
  auto region = std::make_unique<CERegion>();
  for (std::size_t i = 0; i < points.size(); ++i)
    region->Append(std::make_unique<CEStraight>(points[i], points[(i + 1) % points.size()]));
  return region;
}

// A region holding the given primitives in that order.
template <class... P>
std::unique_ptr<CERegion> RegionOf(P... primitives) {
  auto region = std::make_unique<CERegion>();
  (region->Append(std::move(primitives)), ...);
  return region;
}

// The travel start of every primitive of the chain, in chain order.
inline std::vector<CEPoint> ChainStarts(const CERegion& region) {
  std::vector<CEPoint> points;
  for (const CEPrimitive* p = region.First; p; p = p->Next) points.push_back(p->GetStartPoint());
  return points;
}

inline int ChainLength(const CERegion& region) {
  int n = 0;
  for (const CEPrimitive* p = region.First; p; p = p->Next) ++n;
  return n;
}

// Whether the chain runs through exactly these travel starts, in this order.
inline ::testing::AssertionResult RunsThrough(const CERegion& region, const std::vector<CEPoint>& expected) {
  const std::vector<CEPoint> starts = ChainStarts(region);
  auto failure = [&] {
    auto result = ::testing::AssertionFailure() << "chain starts:";
    for (const CEPoint& p : starts) result << ' ' << p;
    return result;
  };
  if (starts.size() != expected.size()) return failure();
  for (std::size_t i = 0; i < starts.size(); ++i)
    if (!Near(starts[i], expected[i], 1e-9)) return failure();
  return ::testing::AssertionSuccess();
}
