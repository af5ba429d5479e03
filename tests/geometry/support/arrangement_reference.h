// The loop arrangement as it was first written (hash maps, a spatial index, a vector per node),
// kept verbatim under names of its own as the tests' reference: the arrangement built for speed
// must give the same faces, edges, loops, node numbers and cycles to the last bit.
#pragma once

#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "geometry/point.h"

namespace arrangement_reference {

// The nodes of an arrangement: points within the tolerance of each other are one node. Find
// gives a point the nearest node within the tolerance (of equally near ones the first made), or
// a new one when none lies that near.
class CArrangementNodes {
public:
  explicit CArrangementNodes(double tolerance) : tolerance_(tolerance) {}
  std::int32_t Find(double x, double y) {
    const std::int64_t cx = Cell(x), cy = Cell(y);
    const double size = 4 * tolerance_;
    // A neighbouring cell can hold a node within the tolerance only where the point lies that
    // near its side.
    auto reach = [&](double v, std::int64_t k, std::int64_t d) {
      return d == 0 || (d < 0 ? v - static_cast<double>(k) * size <= tolerance_
                              : static_cast<double>(k + 1) * size - v <= tolerance_);
    };
    std::int32_t best = -1;
    double bestDistance = tolerance_ * tolerance_;
    for (std::int64_t dx = -1; dx <= 1; ++dx)
      for (std::int64_t dy = -1; dy <= 1; ++dy) {
        if (!reach(x, cx, dx) || !reach(y, cy, dy)) continue;
        const auto it = cells_.find(Key(cx + dx, cy + dy));
        if (it == cells_.end()) continue;
        for (std::int32_t i : it->second) {
          const double ex = X[static_cast<std::size_t>(i)] - x, ey = Y[static_cast<std::size_t>(i)] - y;
          const double d = ex * ex + ey * ey;
          if (d <= bestDistance && (best < 0 || d < bestDistance || i < best)) best = i, bestDistance = d;
        }
      }
    if (best >= 0) return best;
    X.push_back(x);
    Y.push_back(y);
    const auto index = static_cast<std::int32_t>(X.size() - 1);
    cells_[Key(cx, cy)].push_back(index);
    return index;
  }
  std::vector<double> X, Y;

private:
  std::int64_t Cell(double v) const { return static_cast<std::int64_t>(std::floor(v / (4 * tolerance_))); }
  static std::uint64_t Key(std::int64_t x, std::int64_t y) {
    return static_cast<std::uint64_t>(x) * 0x9E3779B97F4A7C15ull ^ static_cast<std::uint64_t>(y);
  }
  double tolerance_;
  std::unordered_map<std::uint64_t, std::vector<std::int32_t>> cells_;
};

// A cycle of a plane graph: the nodes it passes in order, its signed area and its first moments
// (positive round a bounded face, which lies on its left; negative round the outside of a
// connected part of the graph).
struct TArrangementCycle {
  std::vector<std::int32_t> Nodes;
  double Area = 0.0, Mx = 0.0, My = 0.0;
};

// Traces the cycles of a plane graph given by its nodes' coordinates and its undirected edges
// (each once, its two ends distinct). Half-edge 2i runs from edge i's first end to its second,
// 2i + 1 back; each belongs to the cycle on its left (cycleOf). Round each node the half-edges
// leaving it are taken counter-clockwise; after arriving at a node the cycle leaves by the one
// before the way back.
void TraceArrangementCycles(const std::vector<double>& x, const std::vector<double>& y,
                            const std::vector<std::pair<std::int32_t, std::int32_t>>& edges,
                            std::vector<TArrangementCycle>& cycles, std::vector<std::int32_t>& cycleOf);

class CLoopArrangement {
public:
  // Adds a closed loop of at least three points (either way round); its number, or -1 when it
  // has fewer points.
  std::int32_t AddLoop(const std::vector<T2DCoordDef>& points);

  // Cuts the loops' edges wherever an edge of another loop crosses them or an end of one lies on
  // them (points within the tolerance of each other are one), traces the faces and finds, for
  // each, the loops that hold it.
  void Build(double tolerance = 0.0001);

  // A cycle of the arrangement with the loops whose inside it lies in (ascending). A bounded
  // face is its cycle (positive area) less the cycles of the parts that float inside it
  // (negative area, with the face's loops): sums over all cycles of area times a value of the
  // loops give the sum over the faces.
  struct TFace {
    double Area = 0.0, Mx = 0.0, My = 0.0;
    std::vector<std::int32_t> Loops;
  };
  const std::vector<TFace>& Faces() const { return faces_; }
  // A piece of the loops' edges between two faces: its length and the faces on its two sides.
  struct TEdge {
    double Length = 0.0;
    std::int32_t Left = -1, Right = -1;
  };
  const std::vector<TEdge>& Edges() const { return edges_; }
  // The loops that hold the loop wholly, ascending (a pocket's floor inside the block's outline).
  const std::vector<std::int32_t>& Around(std::int32_t loop) const { return around_[static_cast<std::size_t>(loop)]; }

private:
  std::vector<std::vector<T2DCoordDef>> loops_;
  std::vector<TFace> faces_;
  std::vector<TEdge> edges_;
  std::vector<std::vector<std::int32_t>> around_;
};

}  // namespace arrangement_reference
