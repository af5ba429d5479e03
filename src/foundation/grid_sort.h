// Sorting the rows of a string grid by one column: the kind of the column is read from its
// texts, one key is built per row, the keys are sorted as pointers and the rows are written
// back in the new order. Keys and row texts live in one arena for the length of a sort.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/data_table_view.h"

// Thrown (as a plain text) when an arena has no room left.
inline constexpr const char* kMemBufOverflow = "CMemBuf::getMem - memory overflow";
inline constexpr const char* kMemBufStringOverflow = "CMemBuf::allocString";

// A fixed-size arena: memory is handed out in order and never returned until the arena dies.
class CMemBuf {
public:
  // Without an outside buffer the arena allocates and owns its bytes; an outside buffer is used
  // in place and left to its owner.
  explicit CMemBuf(std::int32_t capacity, void* buffer = nullptr);
  ~CMemBuf();
  CMemBuf(const CMemBuf&) = delete;
  CMemBuf& operator=(const CMemBuf&) = delete;

  void* getMem(std::int32_t size);
  // A copy of the zero-terminated text in the arena; null for null.
  char* allocString(const char* text);

  std::int32_t Capacity() const { return FCapacity; }
  std::int32_t Used() const { return FUsed; }

private:
  std::int32_t FCapacity = 0;
  std::int32_t FUsed = 0;
  char* FBuffer = nullptr;
  bool FOwnsBuffer = false;
};

// The sort kinds share their codes with the table field kinds: 0 integer, 1 float, 2 text,
// 3 yes/no. Any other kind leaves the order as it is.
enum TSortKind : std::uint8_t { skInteger = 0, skFloat = 1, skText = 2, skYesNo = 3 };

struct TSortItem {
  union {
    std::int32_t Int;
    double Float;
    const char* Text;
  } Key;
  const char* RowText = nullptr;
  std::int32_t SourceRow = 0;
};

using TSortCompare = int (*)(const TSortItem* a, const TSortItem* b);

// A new item from the arena, placed on its natural alignment: the arena hands out bytes right
// behind the row texts, which end anywhere.
TSortItem* NewSortItem(CMemBuf& arena);

struct TSortContext {
  std::uint8_t Kind = skText;
  TSortItem** Items = nullptr;
  TSortCompare Compare = nullptr;
};

int CompareIntegerKeys(const TSortItem* a, const TSortItem* b);
int CompareFloatKeys(const TSortItem* a, const TSortItem* b);
int CompareTextKeys(const TSortItem* a, const TSortItem* b);
int CompareNoKeys(const TSortItem* a, const TSortItem* b);

// 0 when every non-fixed cell holds only digits (blanks at the ends aside), 1 when only digits,
// '.' and ',' occur, 2 otherwise. Empty cells change nothing.
std::uint8_t DetectSortKind(const IStringGrid& grid, std::int32_t column);
// Fills the item's key from the cell text (null: a missing cell) by the kind.
void MakeSortItem(TSortItem& item, const char* rowText, const char* cellText, std::int32_t row,
                  std::uint8_t kind, CMemBuf& arena);
void SetSortCompare(TSortContext& context, std::uint8_t kind, TSortItem** items);
// Sorts items lo..hi (inclusive) by the context's comparison; only the pointers move.
void QuickSortItems(TSortContext& context, std::int32_t lo, std::int32_t hi);

// A grid that can also move its current row; the sort selects the row that moved.
class ISortableStringGrid : public IStringGrid {
public:
  virtual void SetRow(int row) = 0;
};

// Sorts the grid's non-fixed rows, ascending, by the column. Any failure (an arena too small
// for the rows, any exception) leaves the grid as it was.
void SortStringGridByColumn(ISortableStringGrid& grid, std::int32_t column);
