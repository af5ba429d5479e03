// The arithmetic and texts of the program's string grids, apart from any widget: row heights,
// stretching columns to the grid's width, where a text goes in its cell, and the texts that
// Ctrl+C puts on the clipboard.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/types.h"

// Left offset of cell texts in pixels, and their top offset.
inline constexpr int kGridTextMargin = 2;
inline constexpr int kGridTextTop = 1;
// Width kept free for a vertical scroll bar.
inline constexpr int kGridScrollBarAllowance = 17;
// The longest clipboard text that Ctrl+V takes.
inline constexpr int kGridPasteLimit = 999;

// The row height that fits a font whose character height is fontHeight pixels (either sign).
int GridRowHeightForFont(int fontHeight);

// The default row height that makes a whole number of rows fill a grid gridHeight pixels high.
// A grid lower than one row keeps the row height it has.
int GridFittedRowHeight(int gridHeight, int rowHeight, int gridLineWidth);

// Whether rows of the given heights, with a grid line between each two, are higher than the grid.
bool GridRowsHigherThan(const std::vector<int>& rowHeights, int gridLineWidth, int gridHeight);

// The column widths after stretching them to the grid's width. Columns except the last scale by
// gridWidth / (sum of widths) and only move when they change by more than 2 pixels; the last
// takes what is left after the scroll-bar allowance. rowsFit tells that every row fits without
// a vertical scroll bar; with checkRows false the allowance is always kept. Widths that add up
// to 0 or less are left as they are.
std::vector<int> GridStretchedColumnWidths(const std::vector<int>& widths, int gridWidth,
                                           int gridLineWidth, bool checkRows, bool rowsFit);

enum class TGridTextAlign : std::uint8_t { Left, Right, Center };
// The x of a text in a cell, relative to the cell's left edge.
int GridTextX(TGridTextAlign align, int cellWidth, int textWidth, int xOffset);

// The whole row as Ctrl+C copies it in row-select mode: every cell followed by one blank.
AnsiString GridRowCopyText(const std::vector<AnsiString>& cells);
// What Ctrl+V hands to the cell: the clipboard text cut to the paste limit (at a character
// boundary of UTF-8 text); empty when there is nothing to paste.
AnsiString GridPasteText(const AnsiString& clipboardText);

// The top row that brings the selected row into view, or -1 when it is visible already.
int GridTopRowForSelection(int selectedRow, int visibleRowCount);
