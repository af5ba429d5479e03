// A uniform grid over the boxes of region primitives, so that the offset and its loop
// extraction find the primitives near a primitive or a point without testing every pair.
// It answers which boxes overlap; the caller still runs the exact test on each answer.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "regions/ce_primitives.h"

struct TGridBox {
  double MinX = 0.0;
  double MinY = 0.0;
  double MaxX = 0.0;
  double MaxY = 0.0;

  bool Overlaps(const TGridBox& o) const {
    return MinX <= o.MaxX && o.MinX <= MaxX && MinY <= o.MaxY && o.MinY <= MaxY;
  }
  // The union with another box.
  void Add(const TGridBox& o);
  // A box that holds nothing; Add makes it the other box.
  static TGridBox Empty();
};

// The primitive's box grown by the margin. An arc's box also allows for the 0.0001 rad by which
// its point test reaches past its ends, which on a large radius is more than the margin.
TGridBox PrimitiveBox(const CEPrimitive& p, double margin);

// Items are small dense integers that the caller chooses (an index into its own tables). An
// item's box may only shrink while it is in the grid (a piece cut in two keeps its old box,
// which still covers it); queries then return a few more items, never fewer.
//
// The cells are about as large as a typical item. Where a table of all cells stays within a few
// cells per item (a little larger cells allowed), the cells are that table; otherwise they are
// kept in a hash table, so that an outline of many short pieces across a wide plate gets small
// cells without a table for the whole box. Each cell lists its items with their boxes.
class CEPrimitiveGrid {
public:
  // A grid for about `expected` items of about `typicalSize` in the area.
  CEPrimitiveGrid(const TGridBox& area, std::size_t expected, double typicalSize);
  ~CEPrimitiveGrid();
  CEPrimitiveGrid(const CEPrimitiveGrid&) = delete;
  CEPrimitiveGrid& operator=(const CEPrimitiveGrid&) = delete;
  // A grid holding the primitives, each by its index in the list, with boxes grown by the
  // margin; its cells suit the list's median primitive (or `minSize`, when larger), with room
  // for `more` items besides.
  static std::unique_ptr<CEPrimitiveGrid> Of(const std::vector<const CEPrimitive*>& primitives, double margin,
                                             std::size_t more = 0, double minSize = 0.0);

  void Insert(int item, const TGridBox& box);
  void Remove(int item);
  bool Contains(int item) const {
    return item >= 0 && static_cast<std::size_t>(item) < Alive.size() && Alive[item];
  }
  // The box an item in the grid was inserted with.
  const TGridBox& BoxOf(int item) const { return Boxes[item]; }

  // Calls f(item) once for every item in the grid whose box overlaps the box, in no
  // particular order.
  template <class F>
  void Query(const TGridBox& box, F&& f) {
    Visit(box, [&](int item) {
      f(item);
      return false;
    });
  }
  // Whether pred(item) holds for some item in the grid whose box overlaps the box; stops at
  // the first.
  template <class P>
  bool Any(const TGridBox& box, P&& pred) {
    return Visit(box, pred);
  }

private:
  // Calls f(item) for the items that Query names until it returns true; whether it did.
  template <class F>
  bool Visit(const TGridBox& box, F&& f) {
    if (++Stamp == 0) {
      std::fill(Seen.begin(), Seen.end(), 0u);
      Stamp = 1;
    }
    std::int64_t x0, y0, x1, y1;
    CellRange(box, x0, y0, x1, y1);
    for (std::int64_t cy = y0; cy <= y1; ++cy) {
      for (std::int64_t cx = x0; cx <= x1; ++cx) {
        for (int n = Head(cx, cy); n >= 0;) {
          const TNode& node = Nodes[n];
          n = node.Next;
          if (!node.Box.Overlaps(box)) continue;
          const int item = node.Item;
          if (!Alive[item] || Seen[item] == Stamp) continue;
          Seen[item] = Stamp;
          if (f(item)) return true;
        }
      }
    }
    return false;
  }

  // One item in one cell, with the item's box, so that a query tests the boxes of a cell in
  // one pass over its nodes.
  struct TNode {
    TGridBox Box;
    int Item;
    int Next;
  };
  struct TSlot {
    std::uint64_t Key;
    int First;  // -1: empty slot
  };
  void CellRange(const TGridBox& box, std::int64_t& x0, std::int64_t& y0, std::int64_t& x1, std::int64_t& y1) const {
    x0 = Cell(box.MinX, OriginX, LastColumn);
    x1 = Cell(box.MaxX, OriginX, LastColumn);
    y0 = Cell(box.MinY, OriginY, LastRow);
    y1 = Cell(box.MaxY, OriginY, LastRow);
  }
  std::int64_t Cell(double v, double origin, std::int64_t last) const {
    const double c = (v - origin) * InverseCellSize;
    // Boxes beyond the area fall into the border cells: clamping keeps overlapping boxes in
    // overlapping cell ranges. (Truncation is the floor for the positive values left.)
    if (!(c > 0)) return 0;
    return c >= static_cast<double>(last) ? last : static_cast<std::int64_t>(c);
  }
  static std::uint64_t Key(std::int64_t cx, std::int64_t cy) {
    return (static_cast<std::uint64_t>(cx) << 32) ^ static_cast<std::uint64_t>(cy);
  }
  // Fibonacci hashing: the top bits of the product, where every bit of the key has a say.
  std::size_t Hash(std::uint64_t key) const { return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> Shift); }
  int Head(std::int64_t cx, std::int64_t cy) const {
    if (!DenseHeads.empty()) return DenseHeads[static_cast<std::size_t>(cy * Columns + cx)];
    const std::uint64_t key = Key(cx, cy);
    for (std::size_t i = Hash(key) & Mask;; i = (i + 1) & Mask) {
      const TSlot& slot = Slots[i];
      if (slot.First < 0) return -1;
      if (slot.Key == key) return slot.First;
    }
  }
  int& HeadForInsert(std::int64_t cx, std::int64_t cy);
  // The tables of grids gone, kept by each thread for the next ones (an offset makes a few
  // large grids at a time; fresh memory for them costs more than filling used memory).
  struct TSpareTables;
  static std::vector<TSpareTables>& SpareTables();
  void Grow();

  double OriginX = 0.0;
  double OriginY = 0.0;
  double CellSize = 1.0;
  double InverseCellSize = 1.0;
  std::int64_t LastColumn = 0;
  std::int64_t LastRow = 0;
  std::vector<TSlot> Slots;
  // The first node of every cell, row by row, where the cells fit a table; else empty.
  std::vector<int> DenseHeads;
  std::int64_t Columns = 0;
  std::size_t Mask = 0;
  int Shift = 58;
  std::size_t Used = 0;
  std::vector<TNode> Nodes;
  std::vector<TGridBox> Boxes;
  std::vector<char> Alive;
  std::vector<std::uint32_t> Seen;
  std::uint32_t Stamp = 0;
};
