/*
 * Turns the rows of a breakdown grid into drawing decisions and into plain text lines.
 * InfoGridCellLook first settles whether a row is a total, then its background and weight; for the
 * Graph column it sums the grid with ColumnTotal and scales a bar through InfoBarGeometry, and
 * where no bar results it falls back to aligned text. The text export runs from OutputNode through
 * OutputGrid to OutputLine, which share one running y. NodeText and CopyAllToStrings gather those
 * lines in a CInfoTextLines. No totals are cached, so a changed grid shows in the next call.
 */
#include "pricing/info_panels.h"

#include <algorithm>
#include <cmath>

#include "foundation/assertion.h"
#include "foundation/system_helpers.h"

namespace {

// The position in the array is the level, and InfoLevelColor takes its upper bound from the
// array's size, so the order of the entries matters.
constexpr TInfoColor kLevelColors[] = {{255, 255, 0},   {119, 119, 255}, {187, 187, 255},
                                       {255, 255, 0},   {255, 255, 204}, {255, 255, 255}};
constexpr const char* kTotalRowNames[] = {"TOTAL", "DELIVERY", "ROUND UP", "CALENDAR"};
constexpr const char* kTotalForPhrase = "TOTAL FOR";
// Long enough for every name above and for the nine characters of "TOTAL FOR"; a longer name added
// to the list could never match the cut text.
constexpr std::int32_t kTotalTextLength = 12;

// The column's type in the grid, igcUnknown when the column has none.
TInfoGridColumnType ColumnTypeOf(const TInfoGridProp& prop, std::int32_t col) {
  // If several types point at the same column, the lowest type wins.
  for (std::int32_t t = igcUnknown + 1; t < igcAll; ++t)
    if (prop.ColIndex[std::size_t(t)] == col) return TInfoGridColumnType(t);
  return igcUnknown;
}

bool IsRightAligned(TInfoGridColumnType type) {
  return type == igcValue || type == igcAmount || type == igcTime || type == igcCost;
}

// Texts are UTF-8: lengths and cuts count characters, not bytes.
std::int32_t CharCount(const AnsiString& text) {
  // A UTF-8 continuation byte has the form 10xxxxxx and is not counted, so the two bytes of "é"
  // count as one character.
  std::int32_t n = 0;
  for (unsigned char c : text)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

// Cuts just before the lead byte of character count + 1, so no character is split: for "aéb" and 2
// the cut falls at byte 3 and gives "aé". A text of count characters or fewer comes back whole.
AnsiString FirstChars(const AnsiString& text, std::int32_t count) {
  std::int32_t seen = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      if (seen == count) return text.substr(0, i);
      ++seen;
    }
  }
  return text;
}

}  // namespace

TInfoColor InfoLevelColor(std::int32_t level) {
  if (level < 0 || level >= std::int32_t(std::size(kLevelColors))) return kInfoTotalRowColor;
  return kLevelColors[level];
}

TInfoValueKind MergeValueKind(TInfoValueKind running, TInfoValueKind added) {
  if (running == added) return running;
  return running == ivkNone ? added : ivkNone;
}

TInfoValue ColumnTotal(const CInfoGrid& grid, std::int32_t level, std::int32_t signFilter,
                       TInfoValueKind kindFilter) {
  TInfoValue total;
  const TInfoGridProp& prop = GetGridProp(grid);
  if (prop.Custom) return total;
  const std::int32_t col = prop.SumColumn();
  ZASSERT_TEXT(col != -1, "Col != -1");
  // Row 0 is the header, so the sum starts at row 1.
  for (std::int32_t r = 1; r < grid.GetRowCount(); ++r) {
    const AnsiString& cell = grid.GetCell(col, r);
    if (cell.empty() || cell == "N/A") continue;
    const TGridElemInfo* info = grid.GetRowInfo(r);
    if (info == nullptr) continue;
    // For level 3 this takes detail rows of level 3 and summary rows of level 4. Only the Summary
    // flag decides here, not the cell texts that IsInfoTotalRow also looks at.
    const bool counted = level == -1 ? !info->Summary
                                     : (!info->Summary && info->Level == level) ||
                                           (info->Summary && info->Level == level + 1);
    if (!counted) continue;
    const TInfoValue value = ParseInfoValue(cell);
    // Tested before the filters, so one unreadable counted cell ends the sum whatever its sign.
    // Value then holds only the part summed so far, and callers must check Kind before using it.
    if (value.Kind == ivkNone) {
      total.Kind = ivkNone;
      return total;
    }
    // A value that fails a filter adds nothing and leaves the kind alone too. Zero passes neither
    // sign filter.
    const bool kindPasses = kindFilter == ivkAny || kindFilter == value.Kind;
    const bool signPasses = signFilter == kInfoAllValues ||
                            (signFilter == kInfoPositiveValues && value.Value > 0) ||
                            (signFilter == kInfoNegativeValues && value.Value < 0);
    if (kindPasses && signPasses) {
      total.Kind = MergeValueKind(total.Kind, value.Kind);
      total.Value += value.Value;
    }
  }
  return total;
}

bool IsInfoTotalText(const AnsiString& text) {
  // The names must equal the whole cut text, so "Total cost" is no total. The phrase may stand
  // anywhere within the 12 characters: "Subtotal for A" is cut to "SUBTOTAL FOR" and matches.
  const AnsiString head = UpperCaseAscii(FirstChars(text, kTotalTextLength));
  for (const char* name : kTotalRowNames)
    if (head == name) return true;
  return head.find(kTotalForPhrase) != AnsiString::npos;
}

bool IsInfoTotalRow(const CInfoGrid& grid, std::int32_t row, bool currentRow) {
  const TGridElemInfo* info = grid.GetRowInfo(row);
  if (info != nullptr && info->Summary) return true;
  // The flag test above comes first, so a current row that is a summary still counts as a total;
  // only the test by text is skipped for it.
  if (currentRow) return false;
  for (std::int32_t c = grid.GetColCount() - 1; c >= 0; --c)
    if (IsInfoTotalText(grid.GetCell(c, row))) return true;
  return false;
}

TInfoBar InfoBarGeometry(std::int32_t cellLeft, std::int32_t cellWidth, double ratio, double value) {
  TInfoBar bar;
  // The right part takes the odd pixel. With cellLeft 100 and cellWidth 101 the bar starts at 150;
  // ratio 1 adds 51 and ends at 201, the cell's right edge, while ratio -0.5 truncates to -25 and
  // gives 125 to 150 after the swap.
  const std::int32_t half = cellWidth / 2;
  bar.Left = cellLeft + half;
  // Clamped so that an absurd ratio cannot overflow; the painter clips to the cell anyway.
  const double extent = std::clamp(std::trunc(ratio * double(cellWidth - half)), -1e9, 1e9);
  bar.Right = bar.Left + std::int32_t(extent);
  // The side comes from the value's own sign, not from the ratio: a tiny negative value against a
  // negative reference has a positive ratio and still shows its pixel on the left. A value of 0
  // keeps an empty bar.
  if (bar.Left == bar.Right) {
    if (value > 0) ++bar.Right;
    else if (value < 0) --bar.Left;
  }
  // A bar of a negative ratio reaches left from the middle.
  if (bar.Right < bar.Left) std::swap(bar.Left, bar.Right);
  return bar;
}

TInfoCellLook InfoGridCellLook(const CInfoCollection& collection, const CInfoGrid& grid,
                               std::int32_t col, std::int32_t row, std::int32_t cellLeft,
                               std::int32_t cellWidth, bool currentRow) {
  TInfoCellLook look;
  look.Text = grid.GetCell(col, row);
  // The header leaves before the row info is asked for, so the assertion below applies to data
  // rows only.
  if (row == 0) {
    look.Align = TGridTextAlign::Center;
    look.YOffset = 1;
    return look;
  }
  const TInfoGridProp& prop = GetGridProp(grid);
  const TGridElemInfo* info = grid.GetRowInfo(row);
  ZASSERT_TEXT(info != nullptr, "ElemInfo != NULL");

  const bool total = IsInfoTotalRow(grid, row, currentRow);
  look.Bold = info->Bold;
  if (prop.Deepest) {
    // A total sits one level below the rows it sums, so a total of level 4 gets the colour of
    // level 3. A total of level 0 becomes -1, which InfoLevelColor answers with the total-row
    // yellow.
    const std::int32_t level = total ? info->Level - 1 : info->Level;
    if (total) look.Bold = true;
    look.Background = InfoLevelColor(level);
  } else if (total) {
    look.Background = kInfoTotalRowColor;
  }
  look.Frame = currentRow;

  const TInfoGridColumnType type = ColumnTypeOf(prop, col);
  if (type == igcGraph) {
    // In limited-depth mode the bars go to level 3 details and level 4 totals, the levels that the
    // ColumnTotal calls below add up. In other modes every row that is not a total may have one.
    const bool qualifies = collection.Mode() == kInfoModeLimitedDepth
                               ? (info->Level == 3 && !total) || (total && info->Level == 4)
                               : !total;
    if (qualifies) {
      const TInfoValue positive = ColumnTotal(grid, 3, kInfoPositiveValues, ivkMoney);
      const TInfoValue negative = ColumnTotal(grid, 3, kInfoNegativeValues, ivkMoney);
      // The larger total by size is the scale, and a tie goes to the positive one. With +300 and
      // -500 the reference is -500: an item of -250 has ratio 0.5 and reaches right, one of +100
      // has ratio -0.2 and reaches left.
      const TInfoValue reference =
          std::fabs(negative.Value) > positive.Value ? negative : positive;
      const TInfoValue own = ParseInfoValue(grid.GetCell(prop.SumColumn(), row));
      // Requiring money or time rejects two kinds of none that would otherwise compare equal, and
      // the zero test guards the division. A row that fails here is drawn as text.
      if (own.Kind == reference.Kind && (own.Kind == ivkMoney || own.Kind == ivkTime) &&
          reference.Value != 0.0) {
        look.ShowText = false;
        look.HasBar = true;
        look.Bar = InfoBarGeometry(cellLeft, cellWidth, own.Value / reference.Value, own.Value);
        return look;
      }
    }
  }
  look.Align = IsRightAligned(type) ? TGridTextAlign::Right : TGridTextAlign::Left;
  return look;
}

// ---------------------------------------------------------------- text export

void CInfoTextLines::OutputText(const AnsiString& text, std::int32_t, std::int32_t) {
  Lines.push_back(text);
}

void CInfoCollection::OutputLine(IInfoTextOutput& output, const AnsiString& text, std::int32_t& y) const {
  // The step of 60 is applied after the output, so y is the place of the next line.
  output.OutputText(text, 10, y);
  y += 60;
}

void CInfoCollection::OutputGrid(IInfoTextOutput& output, const CInfoGrid& grid, std::int32_t& y) const {
  const std::int32_t cols = grid.GetColCount();
  std::vector<std::int32_t> widths(std::size_t(cols), 0);
  for (std::int32_t c = 0; c < cols; ++c)
    for (std::int32_t r = 0; r < grid.GetRowCount(); ++r) {
      const std::int32_t n = CharCount(grid.GetCell(c, r));
      // Cells over the limit do not widen their column. With lengths 8, 12 and 50 the width is 12;
      // the long cell is cut to 35 and pushes the rest of its own row to the right.
      if (n <= kInfoExportCellLimit && n > widths[std::size_t(c)]) widths[std::size_t(c)] = n;
    }
  for (std::int32_t r = 0; r < grid.GetRowCount(); ++r) {
    AnsiString line;
    for (std::int32_t c = 0; c < cols; ++c) {
      AnsiString cell = grid.GetCell(c, r);
      const std::int32_t n = CharCount(cell);
      // Padding is counted in characters, as the widths are; counting bytes would misalign columns
      // with accented letters.
      if (n < widths[std::size_t(c)]) cell.append(std::size_t(widths[std::size_t(c)] - n), ' ');
      line += "   " + FirstChars(cell, kInfoExportCellLimit);
    }
    OutputLine(output, line, y);
  }
}

void CInfoCollection::OutputNode(const TInfoNode& node, IInfoTextOutput& output) const {
  output.BeginOutput();
  // The caption goes out at 10, an empty line at 70 and the first grid row at 130. Further grids
  // of the node follow without a gap, since y runs on.
  std::int32_t y = 10;
  OutputLine(output, node.Caption, y);
  OutputLine(output, "", y);
  for (TInfoControl* control : FControls) {
    // Controls other than grids, such as static texts, are left out of the export.
    if (control->NodeId != node.Id || control->ControlType != ictGrid) continue;
    if (const CInfoGrid* grid = control->Grid()) OutputGrid(output, *grid, y);
  }
  output.EndOutput();
}

AnsiString CInfoCollection::NodeText(const TInfoNode& node) const {
  CInfoTextLines lines;
  OutputNode(node, lines);
  AnsiString text;
  // The last line gets a line break too.
  for (const AnsiString& line : lines.Lines) text += line + "\n";
  return text;
}

void CInfoCollection::CopyAllToStrings(std::vector<AnsiString>* list) const {
  ZASSERT_TEXT(list != nullptr, "_SL != NULL");
  list->clear();
  // Built directly: the user's clipboard is left as it was.
  for (TInfoNode* node : FNodes) {
    // OutputText only appends, so each node needs a fresh collector; a shared one would repeat the
    // earlier nodes' lines.
    CInfoTextLines lines;
    OutputNode(*node, lines);
    list->insert(list->end(), lines.Lines.begin(), lines.Lines.end());
  }
}
