// A grid of texts kept in a map, with a current row, for the tests of the grid routines.
#pragma once

#include <map>
#include <utility>

#include "foundation/grid_sort.h"

class PlainGrid : public ISortableStringGrid {
public:
  int cols = 0, rows = 0, fixed = 0, row = 0, width = 400;
  std::map<std::pair<int, int>, AnsiString> cells;
  std::map<int, int> widths;  // columns whose width was set; the others are 64 wide
  int GetColCount() const override { return cols; }
  void SetColCount(int c) override { cols = c; }
  int GetRowCount() const override { return rows; }
  void SetRowCount(int r) override { rows = r; }
  int GetFixedRows() const override { return fixed; }
  void SetFixedRows(int f) override { fixed = f; }
  AnsiString GetCell(int c, int r) const override {
    auto it = cells.find({c, r});
    return it == cells.end() ? AnsiString() : it->second;
  }
  void SetCell(int c, int r, const AnsiString& t) override { cells[{c, r}] = t; }
  int GetColWidth(int c) const override {
    auto it = widths.find(c);
    return it == widths.end() ? 64 : it->second;
  }
  void SetColWidth(int c, int w) override { widths[c] = w; }
  int GetRow() const override { return row; }
  void SetRow(int r) override { row = r; }
  int GetWidth() const override { return width; }
};
