/*
 * Checks how the recorded grids are read back: totals of their sum column, rows recognised as
 * totals, the look and graph bar of a cell, and the export as plain text. Reading works from the
 * cell texts together with each row's level and summary mark, so money is parsed back from the
 * text it was written as. Column totals feed the bars, which measure a row against the positive
 * amounts; the look then combines colour, alignment, frame and bar for one cell.
 */
#include "pricing/info_panels.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/display_settings_guard.h"
#include "foundation/number_text.h"
#include "support/info_breakdown.h"

namespace {

using Lines = std::vector<AnsiString>;

// A full-tree collection whose grid (qty, parameter, value, amount, graph) is opened at depth 3,
// so that its rows have level 3.
struct FullTreeGrid {
  FullTreeGrid() {
    node = info.AddNode("Step", false, -1);
    info.AddNode("Sub", false, -1);
    info.AddNode("Sub-sub", false, -1);
    grid = info.BeginGrid(4, true, false);
  }
  CInfoCollection info{kInfoModeFullTree};
  TInfoNode* node = nullptr;
  CInfoGrid* grid = nullptr;
};

}  // namespace

TEST(InfoTotals, ValueKindsMerge) {
  struct Case {
    TInfoValueKind running, added, merged;
  } cases[] = {{ivkMoney, ivkMoney, ivkMoney}, {ivkNone, ivkMoney, ivkMoney}, {ivkNone, ivkTime, ivkTime},
               {ivkMoney, ivkTime, ivkNone}, {ivkTime, ivkNone, ivkNone},  {ivkNone, ivkNone, ivkNone}};
  // A running kind of none takes the added kind, while a different kind added later gives none. So
  // order counts: none then time is time, time then none is none.
  for (const Case& c : cases) EXPECT_EQ(MergeValueKind(c.running, c.added), c.merged);
}

TEST(InfoTotals, ColumnTotalsCountTheRowsOfOneLevel) {
  InfoBreakdown b;
  const CInfoGrid& g = *b.cuttingGrid;
  struct Case {
    int level, sign;
    TInfoValueKind filter, kind;
    double value;
  } cases[] = {
      // Detail rows of level 3 and the sub-step's total standing for its level-4 rows.
      {3, kInfoAllValues, ivkAny, ivkMoney, 20.0},
      {3, kInfoPositiveValues, ivkMoney, ivkMoney, 20.0},
      {3, kInfoNegativeValues, ivkMoney, ivkNone, 0.0},
      {3, kInfoAllValues, ivkTime, ivkNone, 0.0},
      // Every row that is not a total: the setup time's row has no cost.
      {-1, kInfoAllValues, ivkAny, ivkMoney, 15.0},
      {2, kInfoAllValues, ivkAny, ivkMoney, 20.0},  // the cutting total
      {4, kInfoAllValues, ivkAny, ivkNone, 0.0},
  };
  // Level n adds the detail rows of level n and the summaries of level n + 1, which stand for
  // their own details, so nothing counts twice. Level 3 is 15 + 5 = 20, level 2 takes the cutting
  // total of 20, and level -1 the details alone, 15.
  for (const Case& c : cases) {
    const TInfoValue total = ColumnTotal(g, c.level, c.sign, c.filter);
    EXPECT_EQ(total.Kind, c.kind) << c.level << " " << c.sign;
    EXPECT_DOUBLE_EQ(total.Value, c.value) << c.level << " " << c.sign;
  }
}

TEST(InfoTotals, ANonMoneyCellEndsTheTotalAndEmptyOrNACellsAreSkipped) {
  FullTreeGrid t;
  t.info.AddRow("", "A", "", "$4.00", "");
  t.info.AddRow("", "B", "", "N/A", "");
  t.info.AddRow("", "C", "", "", "");
  t.info.AddRow("", "D", "", "$-1.50", "");
  EXPECT_EQ(ColumnTotal(*t.grid, 3, kInfoAllValues, ivkAny).Kind, ivkMoney);
  EXPECT_DOUBLE_EQ(ColumnTotal(*t.grid, 3, kInfoAllValues, ivkAny).Value, 2.5);
  EXPECT_DOUBLE_EQ(ColumnTotal(*t.grid, 3, kInfoNegativeValues, ivkMoney).Value, -1.5);
  // A bare 7 has no kind, so the whole total becomes none although the earlier rows were money.
  t.info.AddRow("", "E", "", "7", "");
  EXPECT_EQ(ColumnTotal(*t.grid, 3, kInfoAllValues, ivkAny).Kind, ivkNone);
  // A custom grid has no total.
  t.info.BeginCustomGrid();
  t.info.AddCellsRow({"$5.00"});
  CInfoGrid* custom = t.info.GetControl(t.info.ControlCount() - 1)->Grid();
  EXPECT_EQ(ColumnTotal(*custom, -1, kInfoAllValues, ivkAny).Kind, ivkNone);
}

TEST(InfoRows, TotalRowsAreNamedInTheFirstTwelveCharacters) {
  struct Case {
    const char* text;
    bool total;
  } cases[] = {
      {"Total", true},           {"total", true},          {"DELIVERY", true},
      {"Round up", true},        {"Calendar", true},       {"Total for part", true},
      {"Subtotal for", true},    {"Total cost", false},    {"Totals", false},
      {"Grand TOTAL FOR", false}, {"Items listed TOTAL FOR", false}, {"", false},
  };
  // Case does not matter and only the first 12 characters count: "Subtotal for" just fits, while
  // "Grand TOTAL FOR" is cut to "Grand TOTAL " and fails. "Total" alone has to be the whole text,
  // so "Totals" fails too.
  for (const Case& c : cases) EXPECT_EQ(IsInfoTotalText(c.text), c.total) << c.text;

  FullTreeGrid t;
  // The word stands in the amount cell, not in the caption, and still makes the row a total by its
  // text.
  t.info.AddRow("", "Cut", "", "Total", "");
  t.info.AddTotalRow("Sum", "$1.00");
  EXPECT_TRUE(IsInfoTotalRow(*t.grid, 1, false));
  // The selected row is a total only by its summary mark.
  EXPECT_FALSE(IsInfoTotalRow(*t.grid, 1, true));
  EXPECT_FALSE(IsInfoTotalRow(*t.grid, 2, false));  // the blank separator
  EXPECT_TRUE(IsInfoTotalRow(*t.grid, 3, true));
}

TEST(InfoLook, DeepestGridsColourRowsByLevel) {
  InfoBreakdown b;
  struct Case {
    int row;
    TInfoColor background;
    bool bold;
  } cases[] = {
      {kPiercesRow, {255, 255, 0}, false},
      {kSetupTimeRow, {255, 255, 204}, false},
      {kSetupTotalRow, {255, 255, 0}, true},  // a level-4 summary takes level 3's colour
      {kHandlingRow, {255, 255, 0}, false},
      {kCuttingTotalRow, {187, 187, 255}, true},
  };
  for (const Case& c : cases) {
    // In the deepest grids a summary takes the colour of the level above it, so Cutting's level-3
    // total gets level 2's, and it is bold without being emphasised. Detail rows take their own
    // level's colour.
    const TInfoCellLook look = InfoGridCellLook(b.info, *b.cuttingGrid, 1, c.row, 0, 100, false);
    EXPECT_EQ(look.Background, c.background) << c.row;
    EXPECT_EQ(look.Bold, c.bold) << c.row;
  }
  // Outside the deepest grids a total row is yellow and keeps its weight unless emphasised.
  const TInfoCellLook total = InfoGridCellLook(b.info, *b.machineGrid, 1, 2, 0, 100, false);
  EXPECT_EQ(total.Background, kInfoTotalRowColor);
  EXPECT_FALSE(total.Bold);
  const TInfoCellLook detail = InfoGridCellLook(b.info, *b.machineGrid, 1, 1, 0, 100, false);
  EXPECT_EQ(detail.Background, kInfoCellColor);
  b.machineGrid->GetRowInfo(1)->Bold = true;
  EXPECT_TRUE(InfoGridCellLook(b.info, *b.machineGrid, 1, 1, 0, 100, false).Bold);

  const TInfoColor levels[] = {{255, 255, 0},   {119, 119, 255}, {187, 187, 255}, {255, 255, 0},
                               {255, 255, 204}, {255, 255, 255}, {255, 255, 0}};
  for (int level = 0; level < 7; ++level) EXPECT_EQ(InfoLevelColor(level), levels[level]) << level;
  EXPECT_EQ(InfoLevelColor(-1), kInfoTotalRowColor);
}

TEST(InfoLook, NumbersAlignRightCaptionsCentreAndTheCurrentRowIsFramed) {
  InfoBreakdown b;
  const TGridTextAlign expected[] = {TGridTextAlign::Left,  TGridTextAlign::Left,  TGridTextAlign::Left,
                                     TGridTextAlign::Right, TGridTextAlign::Right, TGridTextAlign::Right};
  // Alignment follows the column, not the text: quantity, parameter and unit stand left, value,
  // time and cost right, blank cells included.
  for (int col = 0; col < 6; ++col) {
    const TInfoCellLook look = InfoGridCellLook(b.info, *b.cuttingGrid, col, kSetupTimeRow, 0, 100, false);
    EXPECT_EQ(look.Align, expected[col]) << col;
    EXPECT_EQ(look.XOffset, 2);
    EXPECT_EQ(look.YOffset, 2);
    EXPECT_FALSE(look.Frame);
  }
  EXPECT_TRUE(InfoGridCellLook(b.info, *b.cuttingGrid, 1, kSetupTimeRow, 0, 100, true).Frame);
  // The heading ignores the selection: it is centred and has no frame although the flag is set.
  const TInfoCellLook caption = InfoGridCellLook(b.info, *b.cuttingGrid, 4, 0, 0, 100, true);
  EXPECT_EQ(caption.Align, TGridTextAlign::Center);
  EXPECT_EQ(caption.Text, "Time");
  EXPECT_EQ(caption.YOffset, 1);
  EXPECT_FALSE(caption.Frame);
}

TEST(InfoBars, BarsStartInTheMiddleAndTheReferenceFillsTheRightHalf) {
  struct Case {
    int left, width;
    double ratio, value;
    int barLeft, barRight;
  } cases[] = {
      {100, 100, 1.0, 20.0, 150, 200},
      {100, 100, 0.5, 10.0, 150, 175},   // the third quarter
      {100, 101, 1.0, 20.0, 150, 201},   // an odd width: the half rounds down
      {100, 100, 0.001, 0.02, 150, 151}, // a tiny value still shows one pixel
      {100, 100, -0.001, -0.02, 149, 150},
      {100, 100, -0.5, -10.0, 125, 150}, // a negative value reaches left
      {100, 100, 0.0, 0.0, 150, 150},
  };
  // The middle is left + width / 2 in whole pixels, and the bar covers its ratio of the right
  // part: 0.5 * 50 = 25 gives 150 to 175. At width 101 the right part has 51 pixels, so a full bar
  // still ends at the edge, 201. The sign picks the side.
  for (const Case& c : cases) {
    const TInfoBar bar = InfoBarGeometry(c.left, c.width, c.ratio, c.value);
    EXPECT_EQ(bar.Left, c.barLeft) << c.ratio;
    EXPECT_EQ(bar.Right, c.barRight) << c.ratio;
  }
}

// The graph column of the limited mode shows the level-3 items and the sub-steps' totals,
// measured against the sum of both; in any locale the money texts read back.
TEST(InfoBars, TheGraphColumnComparesEachItemWithTheColumnsTotal) {
  for (const char* locale : kTestLocales) {
    ScopedProcessLocale scoped(locale);
    CInfoCollection info(kInfoModeLimitedDepth);
    info.SetLevelLimit(2);
    info.AddNode("Job", false, -1);
    info.AddNode("Machine", false, -1);
    info.AddNode("Step", false, -1);
    CInfoGrid* grid = info.BeginGrid(4, true, true);
    // The amounts are written under the loop's locale, so reading them back must accept a decimal
    // comma as well.
    info.AddRow("", "Half", "", FormatMoney(10, 2), "");
    info.AddRow("", "Tiny", "", FormatMoney(0.001, 3), "");
    info.AddRow("", "Credit", "", FormatMoney(-2, 2), "");
    info.AddReservedNode("Sub-step");
    info.AddRow("", "Inner", "", FormatMoney(3, 2), "");
    info.AddTotalRow("Total", FormatMoney(9.99, 2));
    info.FillReservedAmount(FormatMoney(9.99, 2));
    info.CloseNode();
    info.AddTotalRow("Total", FormatMoney(17.99, 2));
    struct Case {
      int row;
      bool bar;
      int left, right;
    } cases[] = {
        // The reference: 10 + 0.001 + 9.99 (the credit is not positive).
        {1, true, 50, 75},  // 10 of 19.991
        {2, true, 50, 51},
        {3, true, 45, 50},  // -2 of 19.991
        {4, false, 0, 0},   // a sub-step's detail row
        {5, true, 50, 74},  // the sub-step's total: 9.99 of 19.991
        {6, false, 0, 0},   // the step's own total
    };
    // Half of the 100 pixels is 50 and lengths are cut to whole pixels: 10 / 19.991 * 50 = 25.01
    // gives 25, while 9.99 / 19.991 * 50 = 24.99 gives 24.
    for (const Case& c : cases) {
      const TInfoCellLook look = InfoGridCellLook(info, *grid, 6, c.row, 0, 100, false);
      EXPECT_EQ(look.HasBar, c.bar) << locale << " row " << c.row;
      EXPECT_EQ(look.ShowText, !c.bar);
      if (c.bar) {
        EXPECT_EQ(look.Bar.Left, c.left) << locale << " row " << c.row;
        EXPECT_EQ(look.Bar.Right, c.right) << locale << " row " << c.row;
      }
    }
  }
}

TEST(InfoBars, APlainNumberInTheSumColumnDrawsNoBars) {
  CInfoCollection info(kInfoModeLimitedDepth);
  info.SetLevelLimit(2);
  info.AddNode("Job", false, -1);
  info.AddNode("Machine", false, -1);
  info.AddNode("Step", false, -1);
  CInfoGrid* grid = info.BeginGrid(4, true, true);
  info.AddRow("", "Priced", "", "$10.00", "");
  info.AddRow("", "Count", "", "12", "");
  // Row 1 is priced, but the bare 12 in row 2 leaves the column without a money total, so there is
  // nothing to measure against and the cell falls back to text.
  EXPECT_FALSE(InfoGridCellLook(info, *grid, 6, 1, 0, 100, false).HasBar);
  EXPECT_TRUE(InfoGridCellLook(info, *grid, 6, 1, 0, 100, false).ShowText);
}

TEST(InfoBars, TheFullTreeBarsEveryRowButTotals) {
  FullTreeGrid t;
  const CInfoGrid& g = *t.grid;
  ASSERT_EQ(GetGridProp(g).ColIndex[igcGraph], 4);
  t.info.AddRow("", "A", "", "$6.00", "");
  t.info.AddRow("", "B", "", "$2.00", "");
  t.info.AddTotalRow("Total", "$8.00");
  EXPECT_TRUE(InfoGridCellLook(t.info, g, 4, 1, 0, 80, false).HasBar);
  // The reference is 6 + 2 = 8 without the total row, so from the middle at 40 the bars are 6 / 8
  // * 40 = 30 and 2 / 8 * 40 = 10 pixels long.
  EXPECT_EQ(InfoGridCellLook(t.info, g, 4, 1, 0, 80, false).Bar.Right, 40 + 30);
  EXPECT_EQ(InfoGridCellLook(t.info, g, 4, 2, 0, 80, false).Bar.Right, 40 + 10);
  EXPECT_FALSE(InfoGridCellLook(t.info, g, 4, 3, 0, 80, false).HasBar);  // the blank separator
  EXPECT_FALSE(InfoGridCellLook(t.info, g, 4, 4, 0, 80, false).HasBar);
}

TEST(InfoExport, ANodeIsItsCaptionAnEmptyLineAndItsGridsInColumns) {
  CInfoCollection info(kInfoModeFullTree);
  TInfoNode* node = info.AddNode("Bending, $12.00", false, -1);
  info.BeginGrid(2, false, false);
  info.AddParameterRow("Weight", "2 lb", "");
  // The caption has 40 characters and is cut to 35 in the text. It does not widen its column
  // either: Weight is padded to the 9 characters of the heading Parameter.
  info.AddParameterRow("A caption of exactly forty characters ..", "$1.00", "");
  info.AddStaticText("Not exported", "", false);
  info.BeginGrid(4, false, false);
  info.AddRow("3", "Bends", "$4.00", "$12.00", "");
  // The first node is still open, so this one is its child, yet the parent's text must not take in
  // the child's grid.
  TInfoNode* other = info.AddNode("Other", false, -1);
  info.BeginGrid(2, false, false);
  info.AddParameterRow("Elsewhere", "1", "");

  const AnsiString expected =
      "Bending, $12.00\n"
      "\n"
      "   Parameter   Value\n"
      "   Weight      2 lb \n"
      "   A caption of exactly forty characte   $1.00\n"
      "   Qty   Parameter   Value   Amount\n"
      "   3     Bends       $4.00   $12.00\n";
  EXPECT_EQ(info.NodeText(*node), expected);

  // The old entry must be gone afterwards: the list is replaced, not extended. Nodes follow in the
  // order they were made, with no line between them.
  std::vector<AnsiString> all{"stale"};
  info.CopyAllToStrings(&all);
  const Lines whole{"Bending, $12.00",
                    "",
                    "   Parameter   Value",
                    "   Weight      2 lb ",
                    "   A caption of exactly forty characte   $1.00",
                    "   Qty   Parameter   Value   Amount",
                    "   3     Bends       $4.00   $12.00",
                    "Other",
                    "",
                    "   Parameter   Value",
                    "   Elsewhere   1    "};
  EXPECT_EQ(all, whole);
  EXPECT_EQ(info.NodeText(*other), "Other\n\n   Parameter   Value\n   Elsewhere   1    \n");
}

TEST(InfoExport, ColumnsCountCharactersNotBytes) {
  CInfoCollection info(kInfoModeFullTree);
  TInfoNode* node = info.AddNode("Tolerances", false, -1);
  info.BeginGrid(2, false, false);
  info.AddParameterRow("Ø hole", "±0.1 mm", "");
  info.AddParameterRow(AnsiString(20, 'x') + "µµµµµµµµµµµµµµµµµµµµ", "1", "");
  const std::string text = info.NodeText(*node);
  // In UTF-8 the sign Ø takes two bytes. Counted in characters, "Ø hole" has 6 and gets 3 blanks
  // to reach the heading's 9, plus the gap of 3.
  EXPECT_NE(text.find("\n   Ø hole      ±0.1 mm\n"), std::string::npos) << text;
  // The cut at 35 characters keeps 20 x and 15 µ and does not split a sign; the 1 is padded to the
  // 7 characters of "±0.1 mm".
  EXPECT_NE(text.find("\n   " + AnsiString(20, 'x') + "µµµµµµµµµµµµµµµ   1      \n"), std::string::npos) << text;
}
