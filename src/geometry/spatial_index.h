// The geometry kernel's one spatial index: boxes under integer ids in an R-tree (Boost.Geometry's
// index::rtree), so that a routine over a whole drawing asks for the few pieces near a place
// instead of testing every pair.
//
// The index only narrows the search: a box query returns every entry whose box meets the query
// box (touching counts), and the caller then runs its own exact test on each. An entry whose
// box is not finite answers every query, so no comparison the exact test would make is lost.
//
// Every routine that searches through an index keeps the plain scan it replaced, which it takes
// while plain scans are switched on for the calling thread (tests compare the two answers).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// An axis-aligned box; a point is a box of no size.
struct TIndexBox {
  double MinX = 0.0;
  double MinY = 0.0;
  double MaxX = 0.0;
  double MaxY = 0.0;

  static TIndexBox Around(double x, double y, double margin);
  // The box grown by margin on every side.
  TIndexBox Grown(double margin) const;
  bool IsFinite() const;
  bool Meets(const TIndexBox& other) const {
    return MinX <= other.MaxX && other.MinX <= MaxX && MinY <= other.MaxY && other.MinY <= MaxY;
  }
};

class CSpatialIndex {
public:
  CSpatialIndex();
  // Box i under id i, packed in one go (faster to build and to query than inserts one by one).
  explicit CSpatialIndex(const std::vector<TIndexBox>& boxes);
  ~CSpatialIndex();
  CSpatialIndex(CSpatialIndex&&) noexcept;
  CSpatialIndex& operator=(CSpatialIndex&&) noexcept;
  CSpatialIndex(const CSpatialIndex&) = delete;
  CSpatialIndex& operator=(const CSpatialIndex&) = delete;

  void Insert(int id, const TIndexBox& box);
  // Takes out the entry with this id and this very box; false when there is none.
  bool Remove(int id, const TIndexBox& box);
  std::size_t Size() const;

  // Appends the ids whose boxes meet the box, in no particular order.
  void Query(const TIndexBox& box, std::vector<int>& ids) const;
  // The ids whose boxes meet the box, ascending and each once (ids holds nothing else after).
  void QuerySorted(const TIndexBox& box, std::vector<int>& ids) const;
  // The ids above after whose boxes meet the box, ascending: the partners of entry `after` in a
  // scan of all pairs (i, j > i) in order.
  void QueryAfter(int after, const TIndexBox& box, std::vector<int>& ids) const;
  // Visits the ids by the distance of their boxes from the box (0 where they meet), nearest
  // first, until visit returns false; entries whose boxes are not finite come first, at 0.
  void VisitNearest(const TIndexBox& box, const std::function<bool(int id, double distance)>& visit) const;
  // An id whose box lies nearest the point (box distance; 0 inside), or -1 when the index holds
  // no finite box.
  int Nearest(double x, double y) const;
  // The same among the ids that accept lets through.
  int Nearest(double x, double y, const std::function<bool(int)>& accept) const;

private:
  struct TTree;
  std::unique_ptr<TTree> tree_;
};

// Many small boxes (the edges of an outline) in a grid of square cells about as wide as the
// boxes are on average, the cells hashed into about two slots per box: a query looks only at
// the cells the asked box covers, so making it and asking it grow linearly with the boxes where
// the spatial index's tree grows as n log n, and an outline's edges along a curve share no cell
// with far ones however the curve runs. Boxes that span many cells (long edges) or are not
// finite, and asked boxes that cover many cells, go through a spatial index beside the grid.
// The boxes' storage must stay where it is while the grid lives (moving the vector keeps it;
// changing it does not); one grid is asked from one thread at a time.
class CBoxGrid {
public:
  explicit CBoxGrid(const std::vector<TIndexBox>& boxes);
  ~CBoxGrid();
  CBoxGrid(const CBoxGrid&) = delete;
  CBoxGrid& operator=(const CBoxGrid&) = delete;

  // The ids (box indexes) whose boxes meet the box, ascending and each once (ids holds nothing
  // else after).
  void QuerySorted(const TIndexBox& box, std::vector<int>& ids) const;

private:
  std::int64_t Cell(double v, double origin) const;
  std::size_t Slot(std::int64_t column, std::int64_t row) const;
  // Whether the box covers no more cells than a box kept in the grid may.
  bool Small(const TIndexBox& box) const;
  const CSpatialIndex& WholeIndex() const;

  const TIndexBox* boxes_;
  std::size_t count_;
  TIndexBox extent_;
  double cell_ = 1.0;
  // The box ids of each slot: slotItems_[slotStart_[s] .. slotStart_[s + 1]).
  std::vector<std::int32_t> slotStart_, slotItems_;
  std::vector<std::int32_t> large_;
  std::unique_ptr<CSpatialIndex> largeIndex_;
  mutable std::unique_ptr<CSpatialIndex> wholeIndex_;
  // The query that last reported each box, so that a box in several cells is reported once.
  mutable std::vector<std::int32_t> seen_;
  mutable std::int32_t query_ = 0;
};

// Whether the kernel's routines on this thread search through spatial indexes (the default) or
// by the plain scans they replaced.
bool SpatialIndexingEnabled();

// Switches the calling thread to the plain scans while it lives (the tests' reference answers).
class CPlainScans {
public:
  CPlainScans();
  ~CPlainScans();
  CPlainScans(const CPlainScans&) = delete;
  CPlainScans& operator=(const CPlainScans&) = delete;

private:
  bool saved_;
};
