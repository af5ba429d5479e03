// Boxes in space under integer ids in an R-tree (Boost.Geometry's index::rtree), the 3D twin of
// CSpatialIndex: the solids find the face pairs whose boxes meet through it.
//
// As with the plane index, a query only narrows the search: it returns every entry whose box
// meets the query box (touching counts) and the caller runs its exact test on each.
#pragma once

#include <cfloat>
#include <cmath>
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
