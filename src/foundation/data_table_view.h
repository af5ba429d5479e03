// What the views, orderings and presentation of a data table need besides the table itself:
// the change-log settings, the grid a table fills, and the sort state that comparators read.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "foundation/types.h"

class TDataTable;

// Change-log settings of a table; the log is written through the store's LogChange.
struct TDTLogInfo {
  bool Enabled = false;
  AnsiString LogName;
  std::function<AnsiString(TDataTable*)> RecordTextFunc;
  std::function<AnsiString(const AnsiString& fieldName)> FieldTextFunc;
};

// The cells of a string grid as a table fills them. The grid widget implements it; tests use a
// plain one.
class IStringGrid {
public:
  virtual ~IStringGrid() = default;
  virtual int GetColCount() const = 0;
  virtual void SetColCount(int count) = 0;
  virtual int GetRowCount() const = 0;
  virtual void SetRowCount(int count) = 0;
  virtual int GetFixedRows() const = 0;
  virtual void SetFixedRows(int count) = 0;
  virtual AnsiString GetCell(int col, int row) const = 0;
  virtual void SetCell(int col, int row, const AnsiString& text) = 0;
  virtual int GetColWidth(int col) const = 0;
  virtual void SetColWidth(int col, int width) = 0;
  // The current row and the grid's client width in pixels.
  virtual int GetRow() const = 0;
  virtual int GetWidth() const = 0;
};

// A caller's comparison of two record lines, given as positions in the list of lines:
// negative, zero or positive.
using TDTCompareFunc =
    std::function<int(const std::vector<AnsiString>& lines, std::int32_t a, std::int32_t b)>;

// Sort state shared by all tables: the column the comparators read and the table being sorted.
// One sort runs at a time in the whole process; a comparator must not start another.
extern std::int32_t SortFieldIndex;
extern TDataTable* SortedTable;
