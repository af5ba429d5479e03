// Boxes in space under integer ids in an R-tree (Boost.Geometry's index::rtree), the 3D twin of
// CSpatialIndex: the solids find the face pairs whose boxes meet through it.
//
// As with the plane index, a query only narrows the search: it returns every entry whose box
// meets the query box (touching counts) and the caller runs its exact test on each.
#pragma once

#include <cfloat>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "geometry/box_grid.h"

struct TIndexBox3D {
  double Min[3] = {0.0, 0.0, 0.0};
  double Max[3] = {0.0, 0.0, 0.0};

  // Both are asked for every box a grid files or is asked about: kept where the compiler sees them.
  TIndexBox3D Grown(double margin) const {
    TIndexBox3D r;
    for (int k = 0; k < 3; ++k) {
      r.Min[k] = Min[k] - margin;
      r.Max[k] = Max[k] + margin;
    }
    return r;
  }
  bool IsFinite() const {
    for (int k = 0; k < 3; ++k)
      if (!(std::fabs(Min[k]) <= FLT_MAX) || !(std::fabs(Max[k]) <= FLT_MAX) || Min[k] > Max[k]) return false;
    return true;
  }
};

class CSpatialIndex3D {
public:
  CSpatialIndex3D();
  // Box i under id i, packed in one go.
  explicit CSpatialIndex3D(const std::vector<TIndexBox3D>& boxes);
  ~CSpatialIndex3D();
  CSpatialIndex3D(CSpatialIndex3D&&) noexcept;
  CSpatialIndex3D& operator=(CSpatialIndex3D&&) noexcept;
  CSpatialIndex3D(const CSpatialIndex3D&) = delete;
  CSpatialIndex3D& operator=(const CSpatialIndex3D&) = delete;

  std::size_t Size() const;
  // The ids whose boxes meet the box, ascending and each once (ids holds nothing else after).
  // Entries whose boxes are not finite answer every query.
  void QuerySorted(const TIndexBox3D& box, std::vector<int>& ids) const;

private:
  struct TTree;
  std::unique_ptr<TTree> tree_;
};

// The space's box grid (see box_grid.h): the faces of solids.
struct TSpaceBoxAxes {
  static constexpr int kCount = 3;
  static double Lo(const TIndexBox3D& b, int axis) { return b.Min[axis]; }
  static double Hi(const TIndexBox3D& b, int axis) { return b.Max[axis]; }
  static void SetLo(TIndexBox3D& b, int axis, double v) { b.Min[axis] = v; }
  static void SetHi(TIndexBox3D& b, int axis, double v) { b.Max[axis] = v; }
};
using CBoxGrid3D = TBoxGrid<TIndexBox3D, CSpatialIndex3D, TSpaceBoxAxes>;

// Which of at most 64 x 64 x 64 coarse cells (about as wide as the boxes) over the boxes'
// extent some box covers, one bit each: a box that meets no covered cell meets none of the boxes, which a few bit tests tell
// where asking a grid of the boxes costs hundreds of instructions. Boxes that span very many
// cells mark everything (each asked box is then let through).
class CBoxOccupancy3D {
public:
  CBoxOccupancy3D() = default;
  explicit CBoxOccupancy3D(const std::vector<TIndexBox3D>& boxes) {
    bool any = false;
    double sides = 0.0;
    std::size_t usual = 0;
    for (const TIndexBox3D& b : boxes) {
      if (!b.IsFinite()) {
        // The index answers every query with such a box.
        all_ = true;
        return;
      }
      if (!Usual(b)) continue;
      sides += std::max({b.Max[0] - b.Min[0], b.Max[1] - b.Min[1], b.Max[2] - b.Min[2]});
      ++usual;
      if (!any) {
        for (int k = 0; k < 3; ++k) lo_[k] = b.Min[k], hi_[k] = b.Max[k];
        any = true;
        continue;
      }
      for (int k = 0; k < 3; ++k) {
        lo_[k] = b.Min[k] < lo_[k] ? b.Min[k] : lo_[k];
        hi_[k] = b.Max[k] > hi_[k] ? b.Max[k] : hi_[k];
      }
    }
    empty_ = !any;
    if (empty_) return;
    // Cells about as wide as the boxes are on average (a box then marks a few), at most 64
    // along an axis.
    const double side = sides / static_cast<double>(usual);
    for (int k = 0; k < 3; ++k) {
      const double extent = hi_[k] - lo_[k];
      const double across = side > 0.0 ? extent / side : kMostCells;
      n_[k] = extent > 0.0 ? static_cast<int>(std::clamp(across, 1.0, static_cast<double>(kMostCells))) : 1;
      scale_[k] = extent > 0.0 ? n_[k] / extent : 0.0;
    }
    bits_.assign(static_cast<std::size_t>(n_[0] * n_[1] * n_[2] / 64 + 1), 0);
    // Every box lies within the extent: its cells need no clamping.
    for (const TIndexBox3D& b : boxes) {
      if (!Usual(b)) continue;
      int from[3], to[3];
      for (int k = 0; k < 3; ++k) {
        from[k] = static_cast<int>((b.Min[k] - lo_[k]) * scale_[k]);
        to[k] = std::min(static_cast<int>((b.Max[k] - lo_[k]) * scale_[k]), n_[k] - 1);
        from[k] = std::min(from[k], to[k]);
      }
      if ((to[0] - from[0] + 1) * (to[1] - from[1] + 1) * (to[2] - from[2] + 1) > kMostMarks) {
        all_ = true;
        bits_.clear();
        return;
      }
      for (int x = from[0]; x <= to[0]; ++x)
        for (int y = from[1]; y <= to[1]; ++y) {
          const int row = (x * n_[1] + y) * n_[2];
          for (int z = from[2]; z <= to[2]; ++z) bits_[static_cast<std::size_t>(row + z) >> 6] |= std::uint64_t{1} << ((row + z) & 63);
        }
    }
  }

  // False only when the box (touching counts) meets none of the boxes.
  bool MayMeet(const TIndexBox3D& box) const {
    if (all_) return true;
    if (empty_) return false;
    if (!Usual(box)) return true;
    int from[3], to[3];
    for (int k = 0; k < 3; ++k) from[k] = Cell(box.Min[k], k), to[k] = Cell(box.Max[k], k);
    for (int x = from[0]; x <= to[0]; ++x)
      for (int y = from[1]; y <= to[1]; ++y) {
        const int row = (x * n_[1] + y) * n_[2];
        for (int z = from[2]; z <= to[2]; ++z)
          if (bits_[static_cast<std::size_t>(row + z) >> 6] >> ((row + z) & 63) & 1) return true;
      }
    return false;
  }

private:
  static constexpr int kMostCells = 64;
  static constexpr int kMostMarks = 4096;

  // Boxes beyond any drawing's reach (the sentinels of empty faces) meet nothing a face asks.
  static bool Usual(const TIndexBox3D& b) {
    return b.Min[0] >= -1e30 && b.Min[1] >= -1e30 && b.Min[2] >= -1e30 && b.Max[0] <= 1e30 && b.Max[1] <= 1e30 &&
           b.Max[2] <= 1e30 && b.Min[0] <= b.Max[0] && b.Min[1] <= b.Max[1] && b.Min[2] <= b.Max[2];
  }
  // The cell of a coordinate, clamped into the extent: the same for filing and asking, and never
  // decreasing with the coordinate, so that boxes that meet share a cell.
  int Cell(double v, int axis) const {
    const double q = (v - lo_[axis]) * scale_[axis];
    if (!(q > 0.0)) return 0;
    if (q >= n_[axis] - 1) return n_[axis] - 1;
    return static_cast<int>(q);
  }

  double lo_[3] = {0.0, 0.0, 0.0}, hi_[3] = {0.0, 0.0, 0.0}, scale_[3] = {0.0, 0.0, 0.0};
  int n_[3] = {1, 1, 1};
  std::vector<std::uint64_t> bits_;
  bool empty_ = true;
  bool all_ = false;
};
