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

#include "geometry/box_grid.h"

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
  // A query of a finite box reports the boxes that are not finite and those that meet it, their
  // sides compared as the doubles they are: a grid may answer a few such queries by a scan.
  static constexpr bool kReportsMeetingBoxes = true;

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
  // Visits the ids by the distance of their boxes from the box (0 where they meet), nearest
  // first and among equal distances by ascending id, until visit returns false; entries whose
  // boxes are not finite come first, at 0. A best-first walk of the packed tree: only the nodes
  // nearer than the last entry visited are opened, so a search that stops after a few entries
  // costs a few nodes whatever the size of the index, and it allocates nothing once the thread
  // has walked once. An index changed by Insert or Remove since it was packed orders all its
  // entries instead.
  void VisitByDistance(const TIndexBox& box, const std::function<bool(int id, double distance)>& visit) const;
  // An id whose box lies nearest the point (box distance; 0 inside), or -1 when the index holds
  // no finite box.
  int Nearest(double x, double y) const;
  // The same among the ids that accept lets through.
  int Nearest(double x, double y, const std::function<bool(int)>& accept) const;

private:
  struct TTree;
  std::unique_ptr<TTree> tree_;
};

// The plane's box grid (see box_grid.h): the edges of outlines, the reach of tool paths.
struct TPlaneBoxAxes {
  static constexpr int kCount = 2;
  static double Lo(const TIndexBox& b, int axis) { return axis == 0 ? b.MinX : b.MinY; }
  static double Hi(const TIndexBox& b, int axis) { return axis == 0 ? b.MaxX : b.MaxY; }
  static void SetLo(TIndexBox& b, int axis, double v) { (axis == 0 ? b.MinX : b.MinY) = v; }
  static void SetHi(TIndexBox& b, int axis, double v) { (axis == 0 ? b.MaxX : b.MaxY) = v; }
};
using CBoxGrid = TBoxGrid<TIndexBox, CSpatialIndex, TPlaneBoxAxes>;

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
