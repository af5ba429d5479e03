// The planar arrangement of closed loops: their edges cut where they cross or touch, the faces
// between them traced, and each face told which loops hold it. A 2.5D part's measures come from
// it (each face's area times the height its loops give it), and a face cut along segments is
// split with its tracing.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "geometry/point.h"

// The nodes of an arrangement: points within the tolerance of each other are one node. Find
// gives a point the nearest node within the tolerance (of equally near ones the first made), or
// a new one when none lies that near.
class CArrangementNodes {
public:
  explicit CArrangementNodes(double tolerance) : tolerance_(tolerance) {}
  // Room for about this many nodes, so that the arrays and the cells' table grow no more.
  void Reserve(std::size_t nodes);
  std::int32_t Find(double x, double y) {
    if (last_ >= 0 && x == lastX_ && y == lastY_) return last_;
    return Find(Locate(x, y));
  }
  // A point placed in the grid of cells: its cell and the cell's key.
  struct TPlace {
    double X = 0.0, Y = 0.0;
    std::int64_t Cx = 0, Cy = 0;
    std::uint64_t Key = 0, Scattered = 0;
  };
  // The point placed, with the memory asked for what Find will read of its cell: a caller that
  // knows its points ahead places them early and hides the wait behind its work on the points
  // before.
  TPlace Locate(double x, double y) const;
  std::int32_t Find(const TPlace& place);
  std::vector<double> X, Y;

private:
  // A cell of the grid of squares 4 tolerances wide that holds nodes: its key and its last node
  // (the others chained through next_); Head -1 marks a free slot of the open-addressed table.
  struct TCellSlot {
    std::uint64_t Key = 0;
    std::int32_t Head = -1;
  };
  // Whether the neighbouring cell d (-1, 0, 1) of cell k can hold a node within the tolerance of
  // v: only where v lies that near its side.
  bool Reaches(double v, std::int64_t k, std::int64_t d) const {
    const double size = 4 * tolerance_;
    return d == 0 || (d < 0 ? v - static_cast<double>(k) * size <= tolerance_
                            : static_cast<double>(k + 1) * size - v <= tolerance_);
  }
  // The floor of the quotient, without the library's floor (the base processor has no rounding
  // instruction): the truncated quotient, one less where that lies above it. Beyond the integers'
  // range (or NaN) the conversion gives the lowest integer, as it does for the floor.
  std::int64_t Cell(double v) const {
    const double q = v / (4 * tolerance_);
    auto cell = static_cast<std::int64_t>(q);
    if (static_cast<double>(cell) > q && cell != INT64_MIN) --cell;
    return cell;
  }
  static std::uint64_t Key(std::int64_t x, std::int64_t y) {
    return static_cast<std::uint64_t>(x) * 0x9E3779B97F4A7C15ull ^ static_cast<std::uint64_t>(y);
  }
  // The slot of the key (scattered: the key scattered): its own, or the free one where it would go.
  std::size_t SlotOf(std::uint64_t key, std::uint64_t scattered) const;
  // The bit of the scattered key in the filter of cells that may hold nodes (clear: surely none).
  // Most points fall in empty cells, and this bit array, a sixteenth of the table's size, mostly
  // stays in the processor's cache where the table does not.
  std::uint64_t FilterBit(std::uint64_t scattered) const { return scattered >> filterShift_; }
  // A key's bits spread over all 64 (the finaliser of MurmurHash3).
  static std::uint64_t Scatter(std::uint64_t k) {
    k ^= k >> 33;
    k *= 0xff51afd7ed558ccdull;
    k ^= k >> 33;
    k *= 0xc4ceb9fe1a85ec53ull;
    k ^= k >> 33;
    return k;
  }
  void GrowCells(std::size_t cells);
  double tolerance_;
  std::vector<TCellSlot> cells_;
  std::size_t usedCells_ = 0;
  std::vector<std::uint64_t> filter_;
  int filterShift_ = 64;
  std::vector<std::int32_t> next_;
  // The last point asked and its answer: an outline's edge starts where the one before ended, and
  // a point asked twice in a row gets the same answer.
  double lastX_ = 0.0, lastY_ = 0.0;
  std::int32_t last_ = -1;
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
