// How a breakdown grid looks, apart from any widget: the column totals and how value kinds
// merge, which rows are totals, the colour, weight and alignment of every cell and the bars of
// the Graph column that compare each item with the column's total. pricing/ui paints what these
// decide.
#pragma once

#include <cstdint>

#include "foundation/string_grid.h"
#include "foundation/types.h"
#include "pricing/info_collection.h"

struct TInfoColor {
  std::uint8_t R = 255;
  std::uint8_t G = 255;
  std::uint8_t B = 255;
  friend bool operator==(const TInfoColor&, const TInfoColor&) = default;
};

inline constexpr TInfoColor kInfoCellColor{255, 255, 255};
inline constexpr TInfoColor kInfoTotalRowColor{255, 255, 0};
inline constexpr TInfoColor kInfoCurrentRowFrameColor{153, 153, 238};
inline constexpr TInfoColor kInfoBarColor{128, 0, 0};
inline constexpr TInfoColor kInfoTextColor{0, 0, 0};

// The background of a row of the given level in a deepest grid: levels 0 to 5 have their own
// colours, any other level the total-row yellow.
TInfoColor InfoLevelColor(std::int32_t level);

// Equal kinds stay; a running kind of none takes the new kind; any other difference is none.
TInfoValueKind MergeValueKind(TInfoValueKind running, TInfoValueKind added);

// Sign filters of ColumnTotal.
inline constexpr std::int32_t kInfoAllValues = 0;
inline constexpr std::int32_t kInfoPositiveValues = 1;
inline constexpr std::int32_t kInfoNegativeValues = 2;

// The total of the grid's sum column over the rows of one level: level -1 counts every row
// that is not a total; any other level counts detail rows of that level and total rows one
// level deeper (a sub-step's total stands for its rows). Empty and "N/A" cells are skipped; a
// cell that is neither money nor time makes the total's kind none. A custom grid has no total.
TInfoValue ColumnTotal(const CInfoGrid& grid, std::int32_t level, std::int32_t signFilter,
                       TInfoValueKind kindFilter);

// Whether a cell text names a total: its first 12 characters, upper-cased, are "TOTAL",
// "DELIVERY", "ROUND UP" or "CALENDAR", or contain "TOTAL FOR".
bool IsInfoTotalText(const AnsiString& text);
// Whether a data row is drawn as a total: a summary row, or, unless it is the grid's current
// row, a row with a cell that names a total.
bool IsInfoTotalRow(const CInfoGrid& grid, std::int32_t row, bool currentRow);

// A horizontal bar from Left to Right (Right not included) in the pixels of a cell.
struct TInfoBar {
  std::int32_t Left = 0;
  std::int32_t Right = 0;
};
// The bar of a value that is ratio times the reference, in a cell from cellLeft, cellWidth
// wide: it starts at the cell's middle and the reference fills the right half; a value that
// rounds to no width still shows one pixel, right of the middle when positive and left of it
// when negative. A negative ratio reaches left of the middle.
TInfoBar InfoBarGeometry(std::int32_t cellLeft, std::int32_t cellWidth, double ratio, double value);

// Everything that decides how one cell is drawn.
struct TInfoCellLook {
  TInfoColor Background = kInfoCellColor;
  bool Bold = false;
  // The text and where it goes; no text when the cell shows a bar.
  bool ShowText = true;
  AnsiString Text;
  TGridTextAlign Align = TGridTextAlign::Left;
  std::int32_t XOffset = 2;
  std::int32_t YOffset = 2;
  bool HasBar = false;
  TInfoBar Bar;
  // A one-pixel frame in the current-row colour.
  bool Frame = false;
};

// The look of a cell of a breakdown grid. currentRow tells that the row is the grid's current
// (selected) row. A grid that the collection did not make is an internal error.
TInfoCellLook InfoGridCellLook(const CInfoCollection& collection, const CInfoGrid& grid,
                               std::int32_t col, std::int32_t row, std::int32_t cellLeft,
                               std::int32_t cellWidth, bool currentRow);

// The longest cell text that the text export keeps, in characters.
inline constexpr std::int32_t kInfoExportCellLimit = 35;

// A text output that keeps the lines.
class CInfoTextLines : public IInfoTextOutput {
public:
  void OutputText(const AnsiString& text, std::int32_t x, std::int32_t y) override;
  std::vector<AnsiString> Lines;
};
