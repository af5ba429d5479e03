// Clipper's round offset of one closed outline, timed the same way by every benchmark that sets
// our offsets beside it.
#pragma once

#include <benchmark/benchmark.h>

#include <clipper.hpp>

#include <cmath>
#include <cstddef>

namespace bench_anchors {

// Times ClipperOffset of the closed outline by the distance (round joins, arcs within the
// tolerance); the counter "vertices" is the size of the answer.
template <typename Points>
void TimeClipperRoundOffset(benchmark::State& state, const Points& outline, double distance, double arcTolerance) {
  // Clipper works on integers: micrometres.
  constexpr double kScale = 1000.0;
  ClipperLib::Path path;
  for (const auto& p : outline)
    path.emplace_back(static_cast<ClipperLib::cInt>(std::llround(p.x * kScale)),
                      static_cast<ClipperLib::cInt>(std::llround(p.y * kScale)));
  std::size_t vertices = 0;
  for (auto _ : state) {
    ClipperLib::ClipperOffset offset(2.0, arcTolerance * kScale);
    offset.AddPath(path, ClipperLib::jtRound, ClipperLib::etClosedPolygon);
    ClipperLib::Paths solution;
    offset.Execute(solution, distance * kScale);
    vertices = 0;
    for (const ClipperLib::Path& p : solution) vertices += p.size();
  }
  state.counters["vertices"] = static_cast<double>(vertices);
}

}  // namespace bench_anchors
