// The inputs the kernel benchmarks give to the project and to the anchor libraries (GEOS,
// Clipper, Boost.Geometry) alike. Arcs reach the anchors as chords of at most pi/16.
#pragma once

#include <geos_c.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <time.h>
#include <utility>
#include <vector>

#include "geometry/tool_path.h"

namespace kernel_bench {

constexpr double kPi = 3.141592653589793;
constexpr double kChordAngle = kPi / 16.0;

struct TXY {
  double x, y;
};

// A closed wavy outline of `pieces` pieces (an even number): teeth of 4 mm around a circle whose
// size grows with the count, each tooth a straight out to 1 mm above the circle and an arc of
// 1.2 rad back down to it, bulging outwards and inwards by turns. Every tooth looks alike
// whatever the count, so that times grow with the number of pieces alone.
inline std::vector<TToolPathPiece> WavyContour(int pieces) {
  const int teeth = pieces / 2;
  const double width = 4.0, height = 1.0, sweep = 1.2;
  const double radius = teeth * width / (2.0 * kPi);
  std::vector<TToolPathPiece> contour;
  contour.reserve(static_cast<std::size_t>(pieces));
  for (int k = 0; k < teeth; ++k) {
    const double a0 = 2.0 * kPi * k / teeth, a1 = 2.0 * kPi * (k + 1) / teeth, mid = (a0 + a1) / 2.0;
    const TXY p{radius * std::cos(a0), radius * std::sin(a0)};
    const TXY q{(radius + height) * std::cos(mid), (radius + height) * std::sin(mid)};
    const TXY next{radius * std::cos(a1), radius * std::sin(a1)};
    contour.push_back(TToolPathPiece::Straight(p.x, p.y, q.x, q.y));
    // The arc from q to next: its centre on one side of the chord or the other.
    const double cx = (q.x + next.x) / 2.0, cy = (q.y + next.y) / 2.0;
    const double dx = next.x - q.x, dy = next.y - q.y, chord = std::hypot(dx, dy);
    const double rho = chord / (2.0 * std::sin(sweep / 2.0));
    const double toCentre = rho * std::cos(sweep / 2.0);
    // Walking from q to next, the left normal points into the outline.
    const double side = k % 2 == 0 ? 1.0 : -1.0;
    const double ox = cx - side * dy / chord * toCentre, oy = cy + side * dx / chord * toCentre;
    const double aq = std::atan2(q.y - oy, q.x - ox), an = std::atan2(next.y - oy, next.x - ox);
    // A centre inside is walked round counter-clockwise from q, one outside clockwise.
    if (side > 0) contour.push_back(TToolPathPiece::Arc(ox, oy, rho, aq, sweep));
    else contour.push_back(TToolPathPiece::Arc(ox, oy, rho, an, sweep));
  }
  return contour;
}

// The outline as the anchors get it: straights as they are, arcs as chords of at most pi/16,
// in walking order (every piece from its end that meets the one before).
inline std::vector<TXY> OutlineOf(const std::vector<TToolPathPiece>& contour) {
  std::vector<TXY> points;
  TXY last{0.0, 0.0};
  bool haveLast = false;
  for (const TToolPathPiece& piece : contour) {
    double x0, y0, x1, y1;
    piece.EndPoint(0, x0, y0);
    piece.EndPoint(1, x1, y1);
    const bool reversed = haveLast && std::hypot(x1 - last.x, y1 - last.y) < std::hypot(x0 - last.x, y0 - last.y);
    if (!piece.IsArc) {
      points.push_back(reversed ? TXY{x1, y1} : TXY{x0, y0});
      last = reversed ? TXY{x0, y0} : TXY{x1, y1};
    } else {
      const int n = std::max(1, static_cast<int>(std::ceil(piece.Sweep / kChordAngle)));
      for (int k = 0; k < n; ++k) {
        const double t = static_cast<double>(k) / n;
        const double a = reversed ? piece.Start + piece.Sweep * (1.0 - t) : piece.Start + piece.Sweep * t;
        points.push_back({piece.Cx + piece.R * std::cos(a), piece.Cy + piece.R * std::sin(a)});
      }
      last = reversed ? TXY{x0, y0} : TXY{x1, y1};
    }
    haveLast = true;
  }
  return points;
}

// A star-shaped simple polygon of `vertices` corners: r = 100 + 10 sin(37 t).
inline std::vector<TXY> StarPolygon(int vertices) {
  std::vector<TXY> points;
  points.reserve(static_cast<std::size_t>(vertices));
  for (int i = 0; i < vertices; ++i) {
    const double t = 2.0 * kPi * i / vertices, r = 100.0 + 10.0 * std::sin(37.0 * t);
    points.push_back({r * std::cos(t), r * std::sin(t)});
  }
  return points;
}

// Points spread over the star's box.
inline std::vector<TXY> ProbePoints(int count) {
  std::mt19937 random(7);
  std::uniform_real_distribution<double> coordinate(-115.0, 115.0);
  std::vector<TXY> points;
  for (int i = 0; i < count; ++i) {
    const double x = coordinate(random);
    points.push_back({x, coordinate(random)});
  }
  return points;
}

// One item of a random drawing: a straight from (X0, Y0) to (X1, Y1), or an arc.
struct TRandomItem {
  bool IsArc = false;
  double X0 = 0, Y0 = 0, X1 = 0, Y1 = 0;
  double Cx = 0, Cy = 0, R = 0, Start = 0, Sweep = 0;
};

// `count` straights (6 long) and arcs (radius 3, sweep 2) by turns, scattered over a square
// that grows with the count, so that each item crosses about one other in four.
inline std::vector<TRandomItem> RandomDrawing(int count) {
  std::mt19937 random(11);
  const double side = 10.0 * std::sqrt(static_cast<double>(count));
  std::uniform_real_distribution<double> place(0.0, side), turn(0.0, 2.0 * kPi);
  std::vector<TRandomItem> items;
  items.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    TRandomItem item;
    const double x = place(random), y = place(random), a = turn(random);
    if (i % 2 == 0) {
      item.X0 = x;
      item.Y0 = y;
      item.X1 = x + 6.0 * std::cos(a);
      item.Y1 = y + 6.0 * std::sin(a);
    } else {
      item.IsArc = true;
      item.Cx = x;
      item.Cy = y;
      item.R = 3.0;
      item.Start = a;
      item.Sweep = 2.0;
    }
    items.push_back(item);
  }
  return items;
}

// An item as a polyline (arcs as chords).
inline std::vector<TXY> PolylineOf(const TRandomItem& item) {
  if (!item.IsArc) return {{item.X0, item.Y0}, {item.X1, item.Y1}};
  const int n = std::max(1, static_cast<int>(std::ceil(item.Sweep / kChordAngle)));
  std::vector<TXY> points;
  for (int k = 0; k <= n; ++k) {
    const double a = item.Start + item.Sweep * k / n;
    points.push_back({item.Cx + item.R * std::cos(a), item.Cy + item.R * std::sin(a)});
  }
  return points;
}

inline void QuietGeos(const char*, ...) {}

// A GEOS context that keeps its notices to itself.
inline GEOSContextHandle_t MakeGeosContext() {
  GEOSContextHandle_t context = GEOS_init_r();
  GEOSContext_setNoticeHandler_r(context, QuietGeos);
  GEOSContext_setErrorHandler_r(context, QuietGeos);
  return context;
}

inline GEOSCoordSequence* GeosSequence(GEOSContextHandle_t context, const std::vector<TXY>& points, bool closed) {
  const auto n = static_cast<unsigned>(points.size() + (closed ? 1 : 0));
  GEOSCoordSequence* sequence = GEOSCoordSeq_create_r(context, n, 2);
  for (unsigned i = 0; i < n; ++i) {
    const TXY& p = points[i % points.size()];
    GEOSCoordSeq_setXY_r(context, sequence, i, p.x, p.y);
  }
  return sequence;
}

inline GEOSGeometry* GeosPolygon(GEOSContextHandle_t context, const std::vector<TXY>& points) {
  GEOSGeometry* shell = GEOSGeom_createLinearRing_r(context, GeosSequence(context, points, true));
  return GEOSGeom_createPolygon_r(context, shell, nullptr, 0);
}

// The processor time the calling thread has used, in seconds: on a loaded machine a run is
// taken off the processor now and then, and the longer run more often, which the time on the
// clock would count against it.
inline double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// Runs ours and the anchor by turns, both once in every iteration, so that a load on the
// machine weighs on the two alike, and times each by the processor time of the thread. The
// row's time is ours (the benchmark uses manual time); the counters give the medians of both in
// milliseconds and their ratio, ours / anchor. `prepare` runs before each round, outside the
// times (a fresh view, for instance).
template <class Prepare, class Ours, class Anchor>
void PairedTimes(benchmark::State& state, Prepare prepare, Ours ours, Anchor anchor) {
  std::vector<double> oursTimes, anchorTimes;
  for (auto _ : state) {
    prepare();
    const double start = ThreadSeconds();
    ours();
    const double middle = ThreadSeconds();
    anchor();
    const double end = ThreadSeconds();
    state.SetIterationTime(middle - start);
    oursTimes.push_back((middle - start) * 1e3);
    anchorTimes.push_back((end - middle) * 1e3);
  }
  auto median = [](std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
    return v[v.size() / 2];
  };
  const double oursMedian = median(oursTimes), anchorMedian = median(anchorTimes);
  state.counters["ours_ms"] = oursMedian;
  state.counters["anchor_ms"] = anchorMedian;
  state.counters["ratio"] = anchorMedian > 0.0 ? oursMedian / anchorMedian : 0.0;
}

// Exponent of growth between two sizes from two times.
inline double GrowthExponent(double smallTime, double largeTime, double smallSize, double largeSize) {
  return std::log(largeTime / smallTime) / std::log(largeSize / smallSize);
}

}  // namespace kernel_bench
