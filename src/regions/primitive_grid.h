// A uniform grid over the boxes of region primitives, so that the offset and its loop
// extraction find the primitives near a primitive or a point without testing every pair.
// It answers which boxes overlap; the caller still runs the exact test on each answer.
#pragma once

#include <algorithm>
#include <cstdint>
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
class CEPrimitiveGrid {
public:
  // A grid over the area, with cells sized for `expected` items of about `typicalSize`.
  CEPrimitiveGrid(const TGridBox& area, std::size_t expected, double typicalSize);

  void Insert(int item, const TGridBox& box);
  void Remove(int item);
  bool Contains(int item) const {
    return item >= 0 && static_cast<std::size_t>(item) < Alive.size() && Alive[item];
  }

  // Calls f(item) once for every item in the grid whose box overlaps the box, in no
  // particular order.
  template <class F>
  void Query(const TGridBox& box, F&& f) {
    if (++Stamp == 0) {
      std::fill(Seen.begin(), Seen.end(), 0u);
      Stamp = 1;
    }
    int x0, y0, x1, y1;
    CellRange(box, x0, y0, x1, y1);
    for (int cy = y0; cy <= y1; ++cy) {
      for (int cx = x0; cx <= x1; ++cx) {
        for (int n = Heads[static_cast<std::size_t>(cy) * Columns + cx]; n >= 0; n = Nodes[n].Next) {
          const int item = Nodes[n].Item;
          if (!Alive[item] || Seen[item] == Stamp) continue;
          Seen[item] = Stamp;
          if (Boxes[item].Overlaps(box)) f(item);
        }
      }
    }
  }

  // Every item's box as it was inserted.
  const TGridBox& BoxOf(int item) const { return Boxes[item]; }

private:
  struct TNode {
    int Item;
    int Next;
  };
  void CellRange(const TGridBox& box, int& x0, int& y0, int& x1, int& y1) const;
  int CellX(double x) const;
  int CellY(double y) const;

  double OriginX = 0.0;
  double OriginY = 0.0;
  double CellSize = 1.0;
  int Columns = 1;
  int Rows = 1;
  std::vector<int> Heads;
  std::vector<TNode> Nodes;
  std::vector<TGridBox> Boxes;
  std::vector<char> Alive;
  std::vector<std::uint32_t> Seen;
  std::uint32_t Stamp = 0;
};
