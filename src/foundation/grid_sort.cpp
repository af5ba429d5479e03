/*
 * Sorts grid rows by reducing each to one comparable key and ordering pointers to the keys.
 * SortStringGridByColumn drives it: DetectSortKind picks the kind, MakeSortItem builds a key per
 * row in a CMemBuf, SetSortCompare picks the comparison, QuickSortItems orders the pointers, and
 * the cells are written back from copies. MakeSortItem and SetSortCompare must be given the same
 * kind, because the comparison reads the union member that this kind filled.
 */
#include "foundation/grid_sort.h"

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "foundation/number_text.h"
#include "foundation/system_helpers.h"

// ------------------------------------------------------------------ arena

CMemBuf::CMemBuf(std::int32_t capacity, void* buffer) : FCapacity(capacity < 0 ? 0 : capacity) {
  if (buffer) {
    FBuffer = static_cast<char*>(buffer);
  } else {
    FBuffer = new char[std::size_t(FCapacity) + 1];
    FOwnsBuffer = true;
  }
}

CMemBuf::~CMemBuf() {
  if (FOwnsBuffer) delete[] FBuffer;
}

void* CMemBuf::getMem(std::int32_t size) {
  // Compares with the room left rather than adding to FUsed, so a huge size cannot overflow the
  // sum. What is thrown is a plain text, which a handler for std::exception does not catch.
  if (size < 0 || size > FCapacity - FUsed) throw kMemBufOverflow;
  void* p = FBuffer + FUsed;
  FUsed += size;
  return p;
}

char* CMemBuf::allocString(const char* text) {
  if (!text) return nullptr;
  char* start = FBuffer + FUsed;
  std::int32_t used = FUsed;
  for (const char* p = text;; ++p) {
    if (used >= FCapacity) throw kMemBufStringOverflow;
    FBuffer[used++] = *p;
    if (*p == '\0') break;
  }
  // Taken only once the ending zero is stored, so a text that does not fit uses up nothing. "abc"
  // takes 4 bytes.
  FUsed = used;
  return start;
}

TSortItem* NewSortItem(CMemBuf& arena) {
  constexpr std::int32_t align = alignof(TSortItem);
  // Asks for align - 1 spare bytes to shift into: with an alignment of 8, an address that leaves
  // remainder 5 is moved up by 3.
  auto* raw = static_cast<char*>(arena.getMem(std::int32_t(sizeof(TSortItem)) + align - 1));
  const auto address = reinterpret_cast<std::uintptr_t>(raw);
  const std::uintptr_t padding = (align - address % align) % align;
  return new (raw + padding) TSortItem();
}

// ------------------------------------------------------------------ keys and comparisons

int CompareIntegerKeys(const TSortItem* a, const TSortItem* b) {
  // A plain difference overflows for keys of opposite signs far apart.
  return (a->Key.Int > b->Key.Int) - (a->Key.Int < b->Key.Int);
}

int CompareFloatKeys(const TSortItem* a, const TSortItem* b) {
  if (a->Key.Float < b->Key.Float - 1e-12) return -1;
  if (a->Key.Float > b->Key.Float + 1e-12) return 1;
  return 0;
}

int CompareTextKeys(const TSortItem* a, const TSortItem* b) {
  // Null is the key of an empty cell and comes first. MakeSortItem has upper-cased the texts, so
  // the byte comparison ignores ASCII letter case.
  if (!a->Key.Text) return b->Key.Text ? -1 : 0;
  if (!b->Key.Text) return 1;
  return std::strcmp(a->Key.Text, b->Key.Text);
}

int CompareNoKeys(const TSortItem*, const TSortItem*) { return 0; }

std::uint8_t DetectSortKind(const IStringGrid& grid, std::int32_t column) {
  bool allDigits = true;
  for (int row = grid.GetFixedRows(); row < grid.GetRowCount(); ++row) {
    AnsiString text = grid.GetCell(column, row).substr(0, 511);
    std::size_t first = text.find_first_not_of(' ');
    if (first == AnsiString::npos) continue;
    std::size_t last = text.find_last_not_of(' ');
    for (std::size_t i = first; i <= last; ++i) {
      const char c = text[i];
      if (c >= '0' && c <= '9') continue;
      allDigits = false;
      // One other character settles it for the whole column; a minus sign is one, so -3 makes a
      // text column.
      if (c != '.' && c != ',') return skText;
    }
  }
  // A column with only empty cells counts as integer.
  return allDigits ? skInteger : skFloat;
}

namespace {

// The C library's integer reading, kept within 32 bits: leading blanks, a sign, digits.
std::int32_t IntegerKey(const char* text) {
  errno = 0;
  long long value = std::strtoll(text, nullptr, 10);
  // strtoll itself stops at the 64-bit limits; this narrows further, so 3000000000 becomes
  // 2147483647 and ties with larger numbers.
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return std::int32_t(value);
}

// The leading decimal number of the text, read with the decimal point of the user's locale, the
// one the grid's numbers are shown with: 1,5 is 1.5 under a "," and 1 under a ".", where the
// comma ends the number. Leading blanks and a sign are taken, 0 when no number begins the text.
double FloatKey(const char* text) {
  while (*text == ' ' || (*text >= '\t' && *text <= '\r')) ++text;
  // from_chars takes a minus but no plus sign, so the plus is dropped. It knows only "." as the
  // point, hence the rewriting below: where the point is ",", "2,75" becomes "2.75".
  AnsiString copy(*text == '+' ? text + 1 : text);
  const char point = CurrentNumberSeparators().decimal;
  if (point != '.') {
    for (char& c : copy) {
      if (c == '.') c = '\x01';  // no point here: it ends the number
      else if (c == point) c = '.';
    }
  }
  double value = 0.0;
  const auto [end, ec] = std::from_chars(copy.data(), copy.data() + copy.size(), value);
  return ec == std::errc() ? value : 0.0;
}

}  // namespace

void MakeSortItem(TSortItem& item, const char* rowText, const char* cellText, std::int32_t row,
                  std::uint8_t kind, CMemBuf& arena) {
  item.RowText = rowText;
  item.SourceRow = row;
  item.Key.Float = 0.0;
  const bool empty = !cellText || !*cellText;
  switch (kind) {
    case skInteger:
      item.Key.Int = empty ? 0 : IntegerKey(cellText);
      break;
    case skFloat:
      item.Key.Float = empty ? 0.0 : FloatKey(cellText);
      break;
    case skText: {
      if (empty) {
        item.Key.Text = nullptr;
        break;
      }
      char* key = arena.allocString(cellText);
      for (char* p = key; *p; ++p) *p = UpperCaseAscii(*p);
      item.Key.Text = key;
      break;
    }
    case skYesNo: {
      const char c = empty ? '\0' : UpperCaseAscii(cellText[0]);
      // Only the first character decides, so "yes" and "X" give 1 but " yes" gives 0.
      item.Key.Int = (c == '1' || c == 'Y' || c == 'X') ? 1 : 0;
      break;
    }
    default:
      break;
  }
}

void SetSortCompare(TSortContext& context, std::uint8_t kind, TSortItem** items) {
  context.Kind = kind;
  context.Items = items;
  switch (kind) {
    case skInteger:
    case skYesNo:
      context.Compare = CompareIntegerKeys;
      break;
    case skFloat:
      context.Compare = CompareFloatKeys;
      break;
    case skText:
      context.Compare = CompareTextKeys;
      break;
    default:
      context.Compare = CompareNoKeys;
      break;
  }
}

void QuickSortItems(TSortContext& context, std::int32_t lo, std::int32_t hi) {
  TSortItem** items = context.Items;
  for (;;) {
    if (lo >= hi) return;
    // A copy of the item, so the pivot stays fixed while pointers are swapped. Keys 3 1 2 take 1
    // as pivot: 3 and 1 change places, then the next round of the outer loop sorts the part 3 2.
    const TSortItem pivot = *items[(lo + hi) / 2];
    std::int32_t i = lo, j = hi;
    do {
      while (context.Compare(items[i], &pivot) < 0) ++i;
      while (context.Compare(items[j], &pivot) > 0) --j;
      if (i <= j) {
        // Equal keys are not swapped, but both indices still move on, so runs of equal keys cannot
        // stall the scan. Rows with equal keys may still change their relative order.
        if (i < j && context.Compare(items[i], items[j]) != 0) std::swap(items[i], items[j]);
        ++i;
        --j;
      }
    } while (i < j);
    // Recurse into the smaller part, loop on the larger, so the stack stays shallow.
    if (j - lo < hi - i) {
      if (lo < j) QuickSortItems(context, lo, j);
      lo = i;
    } else {
      if (i < hi) QuickSortItems(context, i, hi);
      hi = j;
    }
  }
}

// ------------------------------------------------------------------ string grids

void SortStringGridByColumn(ISortableStringGrid& grid, std::int32_t column) {
  try {
    const int rowCount = grid.GetRowCount();
    const int colCount = grid.GetColCount();
    const int fixed = grid.GetFixedRows();
    if (column < 0 || column >= colCount || rowCount <= fixed) return;
    const std::uint8_t kind = DetectSortKind(grid, column);

    // An estimate of the room needed, not a bound: 10 rows of 3 columns get 10 * (12 + 1020) =
    // 10320 bytes. Texts that need more overflow the arena, which ends the sort before any cell is
    // written.
    const long long capacity = (long long)rowCount * ((long long)colCount * 4 + 1020);
    if (capacity > INT32_MAX) return;
    CMemBuf arena{std::int32_t(capacity)};
    // Taken first, while the arena is at its start and so aligned for pointers; later pieces can
    // begin anywhere. Entries below fixed stay unset, which is why the sort starts at fixed.
    auto** items = static_cast<TSortItem**>(arena.getMem(
        std::int32_t(sizeof(TSortItem*)) * (rowCount + 1)));
    std::vector<std::vector<AnsiString>> rows(static_cast<std::size_t>(rowCount));
    for (int r = fixed; r < rowCount; ++r) {
      AnsiString rowText;
      auto& cells = rows[std::size_t(r)];
      for (int c = 0; c < colCount; ++c) {
        cells.push_back(grid.GetCell(c, r));
        rowText += cells.back();
        rowText += '\n';
      }
      const char* savedRow = arena.allocString(rowText.c_str());
      TSortItem* item = NewSortItem(arena);
      MakeSortItem(*item, savedRow, cells[std::size_t(column)].c_str(), r, kind, arena);
      items[r] = item;
    }
    TSortContext context;
    SetSortCompare(context, kind, items);
    QuickSortItems(context, fixed, rowCount - 1);

    // Rows are written back from their own cells, so a cell holding a line break survives.
    for (int r = fixed; r < rowCount; ++r) {
      const auto& cells = rows[std::size_t(items[r]->SourceRow)];
      for (int c = 0; c < colCount; ++c) grid.SetCell(c, r, cells[std::size_t(c)]);
    }
    // Moves the selection with its row: if row 2 was current and now stands at 5, row 5 is
    // selected. A current row among the fixed ones is left alone.
    const int current = grid.GetRow();
    if (current >= fixed && current < rowCount) {
      for (int r = fixed; r < rowCount; ++r)
        if (items[r]->SourceRow == current) {
          grid.SetRow(r);
          break;
        }
    }
  } catch (...) {
    // a sort that cannot run leaves the grid as it was; the rows are written only at the end
  }
}
