// Points (the ends of lines, mostly) in a hash of square cells: the points near a point are
// found among the few cells about it, so that making the table and asking it grow linearly
// with the points, where a tree grows as n log n. Points are added one by one and keep their
// id (0, 1, 2, ... in the order added); the table grows as they come. Meant for questions at a
// distance well below the cell side (a question then mostly looks at one cell, seldom at two
// or four); a wider question walks every cell it covers.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "geometry/point.h"

class CPointCells {
public:
  // Cells of this side (above 0).
  explicit CPointCells(double cell) : cell_(cell) {}

  void Reserve(std::size_t points) {
    points_.reserve(points);
    cells_.reserve(points);
    next_.reserve(points);
    Rehash(points);
  }

  // Adds the point and gives its id. A point that is not a finite number is kept (its id
  // counts) but never found.
  int Add(const T2DPoint& p) {
    const auto id = static_cast<int>(points_.size());
    points_.push_back(p);
    // A point that is no finite number joins no cell (and is never linked).
    cells_.push_back(std::isfinite(p.x) && std::isfinite(p.y) ? TCell{CellOf(p.x), CellOf(p.y)} : TCell{0, 0});
    next_.push_back(-1);
    if (points_.size() > head_.size()) Rehash(2 * points_.size());
    else Link(static_cast<std::size_t>(id));
    return id;
  }

  // Forgets every point, keeping the room the table has taken (for a table used again and
  // again).
  void Clear() {
    points_.clear();
    cells_.clear();
    next_.clear();
    std::fill(head_.begin(), head_.end(), -1);
  }
  std::size_t Count() const { return points_.size(); }
  const T2DPoint& Point(int id) const { return points_[static_cast<std::size_t>(id)]; }

  // Calls f(id) once for every point whose x and y both lie within reach of the point's (and
  // maybe for a few more a little farther; the caller measures). Nothing for a point that is no
  // finite number.
  template <typename F>
  void ForNear(const T2DPoint& p, double reach, F&& f) const {
    if (head_.empty() || !std::isfinite(p.x) || !std::isfinite(p.y) || !(reach >= 0.0)) return;
    // A little wider, also by the rounding of the coordinates, so that rounding in the bounds
    // never hides a cell.
    const double r = reach * (1.0 + 1e-9) + 1e-12 + (std::fabs(p.x) + std::fabs(p.y)) * 1e-15;
    const std::int64_t x0 = CellOf(p.x - r), x1 = CellOf(p.x + r);
    const std::int64_t y0 = CellOf(p.y - r), y1 = CellOf(p.y + r);
    for (std::int64_t cx = x0; cx <= x1; ++cx)
      for (std::int64_t cy = y0; cy <= y1; ++cy)
        for (std::int64_t id = head_[Slot(cx, cy)]; id >= 0; id = next_[static_cast<std::size_t>(id)]) {
          const TCell& cell = cells_[static_cast<std::size_t>(id)];
          // Another cell that shares the slot: its points are met when that cell is asked.
          if (cell.X == cx && cell.Y == cy) f(static_cast<int>(id));
        }
  }

private:
  std::int64_t CellOf(double v) const {
    // Clamped so that a far point's cell stays a number.
    return static_cast<std::int64_t>(std::clamp(std::floor(v / cell_), -4e18, 4e18));
  }
  std::size_t Slot(std::int64_t cx, std::int64_t cy) const {
    std::uint64_t h = static_cast<std::uint64_t>(cx) * 0x9E3779B97F4A7C15ull ^ static_cast<std::uint64_t>(cy) * 0xC2B2AE3D27D4EB4Full;
    h ^= h >> 29;
    return static_cast<std::size_t>(h) & (head_.size() - 1);
  }
  void Link(std::size_t id) {
    const T2DPoint& p = points_[id];
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return;
    std::int64_t& head = head_[Slot(cells_[id].X, cells_[id].Y)];
    next_[id] = head;
    head = static_cast<std::int64_t>(id);
  }
  void Rehash(std::size_t points) {
    std::size_t slots = 16;
    while (slots < points) slots *= 2;
    if (slots <= head_.size()) return;
    head_.assign(slots, -1);
    for (std::size_t id = 0; id < points_.size(); ++id) Link(id);
  }

  // A point's cell, taken once when it is added: the questions compare cells, not points.
  struct TCell {
    std::int64_t X, Y;
  };

  double cell_;
  std::vector<T2DPoint> points_;
  std::vector<TCell> cells_;
  std::vector<std::int64_t> next_;
  std::vector<std::int64_t> head_;
};
