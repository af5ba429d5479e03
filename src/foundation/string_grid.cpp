/*
 * Computes layout numbers and clipboard texts for a string grid from plain values, without keeping
 * state or touching a widget. Callers pass in the measured sizes and apply the results themselves.
 * The functions don't call one another, but the answer of the row-height check is what the column
 * stretching expects as its rowsFit, inverted.
 */
#include "foundation/string_grid.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

int GridRowHeightForFont(int fontHeight) { return std::abs(fontHeight) + 2 * kGridTextMargin + 1; }

int GridFittedRowHeight(int gridHeight, int rowHeight, int gridLineWidth) {
  const int pitch = rowHeight + gridLineWidth;
  // A grid lower than one row (or a row of no height) has no whole row to share out.
  if (pitch <= 0 || gridHeight < pitch) return rowHeight;
  return gridHeight / (gridHeight / pitch) - gridLineWidth;
}

bool GridRowsHigherThan(const std::vector<int>& rowHeights, int gridLineWidth, int gridHeight) {
  long long sum = 0;
  for (int h : rowHeights) sum += h;
  // Lines lie between rows, so n rows have n - 1 of them; an empty list must skip this because
  // size() - 1 would wrap around.
  if (!rowHeights.empty()) sum += (long long)gridLineWidth * (long long)(rowHeights.size() - 1);
  return sum > gridHeight;
}

std::vector<int> GridStretchedColumnWidths(const std::vector<int>& widths, int gridWidth,
                                           int gridLineWidth, bool checkRows, bool rowsFit) {
  std::vector<int> result = widths;
  if (result.empty()) return result;
  const int allowance = (checkRows && rowsFit) ? 0 : kGridScrollBarAllowance;
  long long sum = 0;
  for (int w : result) sum += w;
  // Nothing to scale by: the columns keep their widths.
  if (sum <= 0) return result;
  long long others = 0;
  for (std::size_t i = 0; i + 1 < result.size(); ++i) {
    const int w = int(std::trunc(double(result[i]) * double(gridWidth) / double(sum)));
    // A change of 2 pixels or less is dropped, and others then adds up the width really kept.
    if (std::abs(w - result[i]) > 2) result[i] = w;
    others += result[i];
  }
  const long long last = (long long)gridWidth - allowance - others - 3 -
                         (long long)result.size() * gridLineWidth;
  if (last > 0) result.back() = int(last);
  return result;
}

int GridTextX(TGridTextAlign align, int cellWidth, int textWidth, int xOffset) {
  switch (align) {
    case TGridTextAlign::Right:
      return std::max(xOffset, cellWidth - textWidth - 2);
    case TGridTextAlign::Center:
      return std::max(xOffset, (cellWidth - textWidth) / 2);
    case TGridTextAlign::Left:
    default:
      return xOffset;
  }
}

AnsiString GridRowCopyText(const std::vector<AnsiString>& cells) {
  AnsiString text;
  for (const AnsiString& cell : cells) {
    text += cell;
    text += ' ';
  }
  return text;
}

AnsiString GridPasteText(const AnsiString& clipboardText) {
  if (clipboardText.size() <= std::size_t(kGridPasteLimit)) return clipboardText;
  // The byte at end is the first one dropped; while it is a continuation byte, the cut moves back
  // to the start of that character.
  std::size_t end = std::size_t(kGridPasteLimit);
  // Do not cut a multi-byte character in two.
  while (end > 0 && (static_cast<unsigned char>(clipboardText[end]) & 0xC0) == 0x80) --end;
  return clipboardText.substr(0, end);
}

int GridTopRowForSelection(int selectedRow, int visibleRowCount) {
  if (visibleRowCount >= selectedRow) return -1;
  // Puts the selection near the middle: row 15 with 10 visible rows gives top row 10.
  return selectedRow - visibleRowCount / 2;
}
