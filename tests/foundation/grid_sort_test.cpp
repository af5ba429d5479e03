/*
 * Checks sorting a string grid by one column, from whole grids down to the parts the sort is built
 * of. A whole-grid sort detects the kind of the column from its texts, makes a key for each row
 * and moves complete rows, leaving the header in place. The later tests call the key makers, the
 * comparisons, the quicksort and the CMemBuf arena directly. The last group covers pure arithmetic
 * for row heights, column widths, text positions and clipboard texts, which needs no grid object.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <random>

#include "display_settings_guard.h"
#include "foundation/grid_sort.h"
#include "foundation/string_grid.h"
#include "support/plain_grid.h"

namespace {

// The shared grid with the key column and a tag column filled in.
class SortGrid : public PlainGrid {
public:
  // Two columns: the key column and a tag that shows where each row went; row 0 is a header.
  static SortGrid WithKeys(const std::vector<AnsiString>& keys) {
    SortGrid g;
    g.cols = 2;
    g.fixed = 1;
    g.rows = int(keys.size()) + 1;
    g.SetCell(0, 0, "Key");
    g.SetCell(1, 0, "Tag");
    for (std::size_t i = 0; i < keys.size(); ++i) {
      g.SetCell(0, int(i) + 1, keys[i]);
      // The tag holds the row's starting place, counted from 1, so a test can tell afterwards
      // where a row came from.
      g.SetCell(1, int(i) + 1, "r" + std::to_string(i + 1));
    }
    return g;
  }
  std::vector<AnsiString> Column(int c) const {
    std::vector<AnsiString> out;
    // Starting at the first row that is not fixed leaves the header out of the result.
    for (int r = fixed; r < rows; ++r) out.push_back(GetCell(c, r));
    return out;
  }
};

using Texts = std::vector<AnsiString>;

}  // namespace

// Digits, surrounding blanks and empty cells keep a column integer, and a point or a comma makes
// it float. Another character makes the whole column text, even the minus of "-5" or the e of
// "1e5".
TEST(GridSort, KindOfAColumnComesFromItsTexts) {
  struct Case {
    Texts cells;
    std::uint8_t kind;
  } cases[] = {
      {{"10", "9", "100"}, skInteger},  {{"1.5", "1,25", "10"}, skFloat},
      {{"-5", "10"}, skText},           {{"", "", ""}, skInteger},
      {{"  12 ", "3"}, skInteger},      {{"1e5", "2"}, skText},
      {{"abc", "1.5"}, skText},         {{"", "2.0", ""}, skFloat},
  };
  for (const Case& c : cases) {
    SortGrid g = SortGrid::WithKeys(c.cells);
    g.SetCell(0, 0, "header text is never examined");
    EXPECT_EQ(DetectSortKind(g, 0), c.kind) << c.cells[0];
  }
}

TEST(GridSort, RowsMoveTogetherByTheKindOfTheColumn) {
  struct Case {
    Texts keys;
    Texts sorted;
  } cases[] = {
      {{"10", "9", "100"}, {"9", "10", "100"}},              // integers, not texts
      {{"1.5", "1,25", "10"}, {"1,25", "1.5", "10"}},        // 1,25 reads as 1
      {{"10", "-5", "b"}, {"-5", "10", "b"}},                // text: '-' is below the digits
      {{"pear", "", "Apple"}, {"", "Apple", "pear"}},        // empty text first, case ignored
  };
  for (const Case& c : cases) {
    SortGrid g = SortGrid::WithKeys(c.keys);
    SortStringGridByColumn(g, 0);
    EXPECT_EQ(g.Column(0), c.sorted);
    EXPECT_EQ(g.GetCell(0, 0), "Key");
    // Each tag still sits beside its own key.
    for (int r = 1; r < g.rows; ++r) {
      // The tag "r3" gives 3, and keys count from 0, so its key must be keys[2].
      const int source = std::stoi(g.GetCell(1, r).substr(1));
      EXPECT_EQ(g.GetCell(0, r), c.keys[std::size_t(source - 1)]);
    }
  }
}

// Grids show reals with the user's decimal point, so they are ordered by it.
TEST(GridSort, FloatColumnsReadTheDecimalPointOfTheUsersLocale) {
  {
    // The inner block ends this locale before the plain one below is set. Where the system lacks
    // German the constructor throws and the test fails; it is not skipped.
    ScopedProcessLocale german("de_DE.UTF-8");
    SortGrid g = SortGrid::WithKeys({"2,5", "10", "1,5", " 1,25", "3"});
    ASSERT_EQ(DetectSortKind(g, 0), skFloat);
    SortStringGridByColumn(g, 0);
    // The blank before 1,25 is still there: sorting reads a number from the text but moves the
    // text unchanged.
    EXPECT_EQ(g.Column(0), (Texts{" 1,25", "1,5", "2,5", "3", "10"}));
    // There a point is no decimal point: 1.75 reads as 1, before 1,5.
    SortGrid dots = SortGrid::WithKeys({"1,5", "1.75"});
    SortStringGridByColumn(dots, 0);
    EXPECT_EQ(dots.Column(0), (Texts{"1.75", "1,5"}));
  }
  ScopedProcessLocale plain("C");
  SortGrid g = SortGrid::WithKeys({"2.5", "10", "1,75", "1.5"});
  SortStringGridByColumn(g, 0);
  EXPECT_EQ(g.Column(0), (Texts{"1,75", "1.5", "2.5", "10"}));  // 1,75 reads as 1
}

TEST(GridSort, EqualKeysAndEmptyColumnsKeepOrMixRowsButLoseNone) {
  SortGrid empty = SortGrid::WithKeys({"", "", ""});
  SortStringGridByColumn(empty, 0);
  // With nothing to tell the rows apart they must stay in their old order.
  EXPECT_EQ(empty.Column(1), (Texts{"r1", "r2", "r3"}));

  SortGrid letters = SortGrid::WithKeys({"b", "B", "a"});
  SortStringGridByColumn(letters, 0);
  EXPECT_EQ(letters.GetCell(0, 1), "a");
  // "b" and "B" have equal keys and the sort promises no order between them, so the two are sorted
  // here before comparing.
  Texts rest{letters.GetCell(0, 2), letters.GetCell(0, 3)};
  std::sort(rest.begin(), rest.end());
  EXPECT_EQ(rest, (Texts{"B", "b"}));
}

TEST(GridSort, CurrentRowFollowsItsRecord) {
  SortGrid g = SortGrid::WithKeys({"30", "10", "20"});
  g.row = 1;  // "30"
  SortStringGridByColumn(g, 0);
  // "30" is the largest key and moves from row 1 to row 3; the current row has to go with it.
  EXPECT_EQ(g.row, 3);
  EXPECT_EQ(g.GetCell(0, g.row), "30");

  SortGrid header = SortGrid::WithKeys({"2", "1"});
  header.row = 0;  // a fixed row is not followed
  SortStringGridByColumn(header, 0);
  EXPECT_EQ(header.row, 0);
}

TEST(GridSort, CellWithLineBreakSurvivesTheSort) {
  SortGrid g = SortGrid::WithKeys({"2", "1"});
  // This row has key "2" and moves to row 2, so its text is really carried and not just left in
  // place.
  g.SetCell(1, 1, "two\nlines");
  SortStringGridByColumn(g, 0);
  EXPECT_EQ(g.GetCell(1, 2), "two\nlines");
  EXPECT_EQ(g.GetCell(1, 1), "r2");
}

TEST(GridSort, RowLongerThanTheArenaLeavesTheGridAsItWas) {
  SortGrid g = SortGrid::WithKeys({"2", "1"});
  g.SetCell(1, 1, AnsiString(4000, 'x'));
  const auto before = g.cells;
  // The keys 2 and 1 would normally swap. An unchanged grid therefore shows that the sort gave up
  // before writing a row, and that no exception came out of it.
  SortStringGridByColumn(g, 0);
  EXPECT_EQ(g.cells, before);
}

TEST(GridSort, HugeIntegerKeysCompareWithoutOverflow) {
  TSortItem lo{}, hi{};
  lo.Key.Int = INT32_MIN;
  hi.Key.Int = INT32_MAX;
  // Subtracting these two keys would overflow a 32-bit int and could give the wrong sign.
  EXPECT_LT(CompareIntegerKeys(&lo, &hi), 0);
  EXPECT_GT(CompareIntegerKeys(&hi, &lo), 0);
  EXPECT_EQ(CompareIntegerKeys(&hi, &hi), 0);

  // Digits beyond 32 bits are the largest key, not a wrapped one.
  SortGrid g = SortGrid::WithKeys({"99999999999", "2147483647", "5", "0"});
  SortStringGridByColumn(g, 0);
  // The lower two rows are not checked: 99999999999 is cut to 2147483647, so it ties with the real
  // 2147483647 and either may come first.
  EXPECT_EQ(g.GetCell(0, 1), "0");
  EXPECT_EQ(g.GetCell(0, 2), "5");
}

TEST(GridSort, KeysByKind) {
  CMemBuf arena(256);
  TSortItem a{}, b{};
  MakeSortItem(a, nullptr, "1.0", 1, skFloat, arena);
  MakeSortItem(b, nullptr, "1.0000000000001", 2, skFloat, arena);
  // Float keys that differ by 0.0000000000001 count as equal, while a difference of 0.001 below
  // still orders them.
  EXPECT_EQ(CompareFloatKeys(&a, &b), 0);
  MakeSortItem(b, nullptr, "1.001", 2, skFloat, arena);
  EXPECT_LT(CompareFloatKeys(&a, &b), 0);

  struct YesNo {
    const char* text;
    int key;
  } yesNo[] = {{"Yes", 1}, {"y", 1}, {"X", 1}, {"1", 1}, {"No", 0}, {"", 0}, {nullptr, 0}, {"0", 0}};
  for (const YesNo& c : yesNo) {
    MakeSortItem(a, nullptr, c.text, 1, skYesNo, arena);
    EXPECT_EQ(a.Key.Int, c.key) << (c.text ? c.text : "null");
  }

  MakeSortItem(a, nullptr, "mIxEd 1", 1, skText, arena);
  // The key is an upper-case copy of the text, which is what makes text sorting ignore case.
  EXPECT_STREQ(a.Key.Text, "MIXED 1");
  MakeSortItem(b, nullptr, nullptr, 2, skText, arena);
  // A null text gets a null key, and the comparison has to accept it on either side; it sorts
  // below a real text.
  EXPECT_EQ(b.Key.Text, nullptr);
  EXPECT_GT(CompareTextKeys(&a, &b), 0);
  EXPECT_EQ(CompareTextKeys(&b, &b), 0);

  MakeSortItem(a, nullptr, "  -12abc", 1, skInteger, arena);
  // Leading blanks are skipped and reading stops at the first character that is no digit.
  EXPECT_EQ(a.Key.Int, -12);
  EXPECT_EQ(CompareNoKeys(&a, &b), 0);
}

TEST(GridSort, QuickSortOrdersManyKeysIncludingTheExtremes) {
  // The fixed seed gives the same keys on each run, so a failure can be repeated.
  std::mt19937 rng(7);
  std::uniform_int_distribution<std::int32_t> any(INT32_MIN, INT32_MAX);
  std::vector<TSortItem> items(1000);
  // Every tenth key is drawn from the whole 32-bit range and the others lie in 0 to 16, so long
  // runs of equal keys are sorted as well.
  for (std::size_t i = 0; i < items.size(); ++i) items[i].Key.Int = i % 10 == 0 ? any(rng) : int(i % 17);
  items[3].Key.Int = INT32_MIN;
  items[4].Key.Int = INT32_MAX;
  std::vector<TSortItem*> pointers;
  // The sort moves these pointers and not the items, so the vector of items must not grow from
  // here on.
  for (auto& item : items) pointers.push_back(&item);
  TSortContext context;
  SetSortCompare(context, skInteger, pointers.data());
  // The upper bound is the last index itself, not one past it.
  QuickSortItems(context, 0, std::int32_t(pointers.size()) - 1);
  for (std::size_t i = 1; i < pointers.size(); ++i)
    ASSERT_LE(pointers[i - 1]->Key.Int, pointers[i]->Key.Int) << i;

  // A kind without keys leaves the order alone.
  std::vector<TSortItem*> same = pointers;
  // Reversed order is what a sort by these keys would certainly change, so finding it intact
  // proves that nothing was compared.
  std::reverse(same.begin(), same.end());
  const std::vector<TSortItem*> reversed = same;
  SetSortCompare(context, 200, same.data());
  QuickSortItems(context, 0, std::int32_t(same.size()) - 1);
  EXPECT_EQ(same, reversed);
}

TEST(GridSort, ArenaHandsOutItsBytesOnceAndFailsAsText) {
  CMemBuf arena(16);
  EXPECT_NE(arena.getMem(10), nullptr);
  EXPECT_EQ(arena.Used(), 10);
  try {
    // 10 bytes are taken and 7 more would make 17 of 16. The error is thrown as a plain character
    // pointer, so a handler for Exception would not catch it.
    arena.getMem(7);
    FAIL() << "no overflow";
  } catch (const char* text) {
    EXPECT_STREQ(text, "CMemBuf::getMem - memory overflow");
  }
  EXPECT_EQ(arena.allocString(nullptr), nullptr);
  // The refused request took nothing, and neither did the null string, so 6 bytes are still free:
  // five letters and the closing zero.
  EXPECT_STREQ(arena.allocString("abcde"), "abcde");  // 6 bytes: exactly full
  try {
    arena.allocString("z");
    FAIL() << "no overflow";
  } catch (const char* text) {
    EXPECT_STREQ(text, "CMemBuf::allocString");
  }

  char outside[8];
  CMemBuf borrowed(8, outside);
  // An arena over the caller's own memory hands out addresses inside it: the first 4 bytes start
  // at outside[0], and the string follows at outside[4].
  EXPECT_EQ(borrowed.getMem(4), static_cast<void*>(outside));
  EXPECT_EQ(std::strcmp(borrowed.allocString("abc"), "abc"), 0);
  EXPECT_EQ(outside[4], 'a');
}

// ------------------------------------------------------------------ grid arithmetic

TEST(StringGridArithmetic, RowHeights) {
  // Font heights may be negative; the sign makes no difference to the row height.
  EXPECT_EQ(GridRowHeightForFont(-11), 16);
  EXPECT_EQ(GridRowHeightForFont(11), 16);
  // A row takes 16 pixels and a line of 1, so 100 / 17 gives 5 rows; 100 / 5 is 20, less the line
  // is 19.
  EXPECT_EQ(GridFittedRowHeight(100, 16, 1), 19);  // 5 rows of 20 pixels
  EXPECT_EQ(GridFittedRowHeight(10, 16, 1), 16);   // lower than one row: kept
  EXPECT_EQ(GridFittedRowHeight(0, 16, 1), 16);
  EXPECT_EQ(GridFittedRowHeight(50, 0, 0), 0);     // rows of no height: kept
  // Three rows of 16 with two lines between them come to 50, which is not higher than 50 but is
  // higher than 49.
  EXPECT_FALSE(GridRowsHigherThan({16, 16, 16}, 1, 50));
  EXPECT_TRUE(GridRowsHigherThan({16, 16, 16}, 1, 49));
  EXPECT_FALSE(GridRowsHigherThan({}, 1, 0));
}

// A column gets its share of the grid width, 400 * 100 / 300 = 133 here, and the last one takes
// what is left.
TEST(StringGridArithmetic, ColumnsStretchToTheGridWidth) {
  // Rows fit: no scroll-bar allowance; the last column takes 400 - 266 - 3 - 3 lines.
  EXPECT_EQ(GridStretchedColumnWidths({100, 100, 100}, 400, 1, true, true),
            (std::vector<int>{133, 133, 128}));
  // The last column is 17 pixels narrower than above, 111 instead of 128; clearing either flag is
  // enough for that.
  EXPECT_EQ(GridStretchedColumnWidths({100, 100, 100}, 400, 1, false, true),
            (std::vector<int>{133, 133, 111}));
  EXPECT_EQ(GridStretchedColumnWidths({100, 100, 100}, 400, 1, true, false),
            (std::vector<int>{133, 133, 111}));
  // Changes of two pixels or less are not applied.
  EXPECT_EQ(GridStretchedColumnWidths({100, 100}, 203, 1, true, true),
            (std::vector<int>{100, 98}));
  // Widths that add up to nothing stay as they are.
  EXPECT_EQ(GridStretchedColumnWidths({0, 0, 0}, 400, 1, true, true), (std::vector<int>{0, 0, 0}));
  // A last column with no room left keeps its width.
  EXPECT_EQ(GridStretchedColumnWidths({10, 10}, 10, 1, true, true), (std::vector<int>{5, 10}));
  EXPECT_TRUE(GridStretchedColumnWidths({}, 400, 1, true, true).empty());
}

TEST(StringGridArithmetic, TextPositionsAndClipboardTexts) {
  EXPECT_EQ(GridTextX(TGridTextAlign::Left, 100, 40, 2), 2);
  // 100 - 40 - 2 leaves 58. A text too wide for its cell would start at -12 and is put at the
  // margin instead, so its beginning stays visible.
  EXPECT_EQ(GridTextX(TGridTextAlign::Right, 100, 40, 2), 58);
  EXPECT_EQ(GridTextX(TGridTextAlign::Right, 30, 40, 2), 2);
  EXPECT_EQ(GridTextX(TGridTextAlign::Center, 100, 41, 2), 29);
  EXPECT_EQ(GridTextX(TGridTextAlign::Center, 30, 40, 2), 2);

  // A space follows each cell, the last one too, so the empty cell shows up as two spaces in a
  // row.
  EXPECT_EQ(GridRowCopyText({"a", "", "c"}), "a  c ");
  EXPECT_EQ(GridRowCopyText({}), "");
  EXPECT_EQ(GridPasteText("abc"), "abc");
  EXPECT_EQ(GridPasteText(AnsiString(1500, 'x')).size(), 999u);
  // A two-byte character across the limit is left out whole.
  AnsiString text = AnsiString(998, 'x') + "\xc3\xa9" + "tail";
  // The two-byte character fills bytes 999 and 1000. Cutting at 999 would leave half of it, so the
  // text ends at 998.
  EXPECT_EQ(GridPasteText(text), AnsiString(998, 'x'));

  EXPECT_EQ(GridTopRowForSelection(5, 10), -1);
  // The result is 30 - 10 / 2 = 25; the smaller selection above gives -1, which is no row.
  EXPECT_EQ(GridTopRowForSelection(30, 10), 25);
}
