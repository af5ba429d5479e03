/*
 * Tests a string grid that is addressed by column and row but displayed through a Qt model and
 * header. With one fixed row, grid row 0 feeds the header and the model's rows begin at grid row
 * 1, so a test that mixes both kinds of index must allow for the shift. The fixture fills and
 * shows a small grid, and the tests then size, sort, copy, paste and paint it with simulated
 * input. The last test builds its own forms to carry column widths through the settings.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QPainter>
#include <QTest>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "foundation/registry_manager.h"
#include "foundation/ui/string_grid.h"
#include "support/private_settings.h"

namespace {

// A grid with a header row and three rows of (name, count, price).
struct GridTest : ::testing::Test {
  void SetUp() override {
    grid.resize(400, 300);
    grid.SetColCount(3);
    grid.SetRowCount(4);
    const char* cells[4][3] = {
        {"Name", "Count", "Price"}, {"pear", "10", "1.5"}, {"apple", "9", "0.25"}, {"fig", "100", "3"}};
    // The array is indexed by row first, while SetCell takes the column first.
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 3; ++c) grid.SetCell(c, r, cells[r][c]);
    // From here on row 0 is the header, so grid row r is model row r - 1.
    grid.SetFixedRows(1);
    for (int c = 0; c < 3; ++c) grid.SetColWidth(c, 100);
    grid.show();
    // Later tests need real viewport sizes and header positions. A failure here keeps the test
    // body from running.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
  }
  // Reads a column from row 1 down, leaving out the header, so the result shows the order of the
  // records.
  std::vector<AnsiString> Column(int c) const {
    std::vector<AnsiString> out;
    for (int r = 1; r < grid.GetRowCount(); ++r) out.push_back(grid.GetCell(c, r));
    return out;
  }
  // The point is relative to the header's viewport, the widget that receives the clicks; dx counts
  // from the left edge of the section.
  QPoint HeaderPoint(int section, int dx) const {
    QHeaderView* header = grid.Header();
    const int x = header->sectionViewportPosition(section) + dx;
    return QPoint(x, header->height() / 2);
  }
  // With the fixture's 100 pixel columns, 50 is the middle of the section, well away from the
  // borders where a press would start a resize.
  void ClickHeader(int section, Qt::MouseButton button = Qt::LeftButton) {
    QTest::mouseClick(grid.Header()->viewport(), button, {}, HeaderPoint(section, 50));
  }
  bool HeaderBold(int section) const {
    return grid.Model()->headerData(section, Qt::Horizontal, Qt::FontRole).value<QFont>().bold();
  }
  CCADStringGrid grid;
};

}  // namespace

TEST_F(GridTest, CellsOfTheHeaderRowAndTheRows) {
  EXPECT_EQ(grid.Model()->rowCount(), 3);
  EXPECT_EQ(grid.Model()->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), "Count");
  EXPECT_EQ(grid.Model()->data(grid.Model()->index(0, 0), Qt::DisplayRole).toString(), "pear");
  EXPECT_TRUE(grid.Header()->isVisibleTo(&grid));
  // Without fixed rows, row 0 is an ordinary row again.
  grid.SetFixedRows(0);
  EXPECT_EQ(grid.Model()->rowCount(), 4);
  EXPECT_EQ(grid.Model()->data(grid.Model()->index(0, 0), Qt::DisplayRole).toString(), "Name");
  EXPECT_FALSE(grid.Header()->isVisibleTo(&grid));
  grid.ClearCells();
  EXPECT_EQ(grid.GetCell(0, 0), "");
}

TEST_F(GridTest, ColumnsStretchToTheGridWidth) {
  // Each row takes its height plus one pixel for the line. The rows must fit the viewport for the
  // widths below to hold.
  const int rowsHeight = (grid.GetDefaultRowHeight() + 1) * grid.GetRowCount();
  ASSERT_LE(rowsHeight, grid.viewport()->height());
  grid.FitColumnWidths(true);
  EXPECT_EQ(grid.GetColWidth(0), 133);
  EXPECT_EQ(grid.GetColWidth(1), 133);
  // Equal columns get 400 / 3 = 133 each, and the last one takes what is left: 400 - 266 - 6 =
  // 128.
  EXPECT_EQ(grid.GetColWidth(2), 400 - 266 - 3 - 3);
  // Passing false leaves the last column 17 pixels less, 111 instead of 128.
  grid.FitColumnWidths({100, 100, 100}, false);
  EXPECT_EQ(grid.GetColWidth(2), 400 - 17 - 266 - 3 - 3);
  // Widths that add up to nothing are left alone rather than divided by.
  grid.FitColumnWidths({0, 0, 0}, true);
  EXPECT_EQ(grid.GetColWidth(0), 0);
}

TEST_F(GridTest, RowHeightsFollowTheFontAndFillTheGrid) {
  const int font = QFontInfo(grid.font()).pixelSize();
  EXPECT_EQ(grid.GetDefaultRowHeight(), font + 5);
  grid.AutoFitRowHeights = true;
  grid.SetFixedRows(0);
  grid.FitRowHeights();
  const int pitch = grid.GetDefaultRowHeight() + 1;
  EXPECT_EQ(grid.GetDefaultRowHeight(), GridFittedRowHeight(grid.viewport()->height(), font + 5, 1));
  // The pixels left over must be fewer than the visible rows, or each row could still grow by one.
  // For example, a height of 300 with a pitch of 18 gives 16 rows and 12 spare pixels.
  EXPECT_LT(grid.viewport()->height() % pitch, grid.viewport()->height() / pitch);

  // A grid lower than one row keeps its row height instead of dividing by zero.
  grid.resize(400, 8);
  // Lets the new size settle before the row height and the scroll bar are read.
  QApplication::processEvents();
  const int before = grid.GetDefaultRowHeight();
  grid.FitRowHeights();
  EXPECT_EQ(grid.GetDefaultRowHeight(), before);
  EXPECT_TRUE(grid.IsScrollBar());
  grid.resize(400, 300);
  QApplication::processEvents();
  EXPECT_FALSE(grid.IsScrollBar());
}

TEST_F(GridTest, ColumnsFitTheirTexts) {
  const QFontMetrics metrics(grid.font());
  grid.SetCell(0, 2, "a much longer name of fruit");
  // AdjustColumnToText works on the current column, so it has to be chosen first; column 1 keeping
  // its 100 pixels proves the others are untouched.
  grid.SetCol(0);
  grid.AdjustColumnToText();  // the current column only, header included
  EXPECT_EQ(grid.GetColWidth(0), metrics.horizontalAdvance("a much longer name of fruit") + 10);
  EXPECT_EQ(grid.GetColWidth(1), 100);

  grid.SetCell(2, 3, QString(200, 'w').toStdString());  // wider than half the grid
  grid.AdjustAllColumnsToText();
  // "Count" is wider than any number below it, so the header decides this width. The long text in
  // column 2 is capped at half the grid, giving 400 / 2 + 10 = 210.
  EXPECT_EQ(grid.GetColWidth(1), metrics.horizontalAdvance("Count") + 10);
  EXPECT_EQ(grid.GetColWidth(2), grid.width() / 2 + 10);
}

TEST_F(GridTest, HeaderClickSortsByTheKindOfTheColumn) {
  grid.SortByClick = true;
  ClickHeader(1);
  // Counts sort as numbers; as text the order would be 10, 100, 9. The names checked next show
  // that whole rows move together.
  EXPECT_EQ(Column(1), (std::vector<AnsiString>{"9", "10", "100"}));
  EXPECT_EQ(Column(0), (std::vector<AnsiString>{"apple", "pear", "fig"}));
  EXPECT_EQ(grid.FSortColumn, 1);
  EXPECT_TRUE(HeaderBold(1));

  // The rows already stand in price order after the sort by count, so what changes here is the
  // sort column and the bold header that marks it.
  ClickHeader(2);
  EXPECT_EQ(Column(2), (std::vector<AnsiString>{"0.25", "1.5", "3"}));
  EXPECT_EQ(grid.FSortColumn, 2);
  EXPECT_FALSE(HeaderBold(1));
  EXPECT_TRUE(HeaderBold(2));

  ClickHeader(0);
  EXPECT_EQ(Column(0), (std::vector<AnsiString>{"apple", "fig", "pear"}));
  // The column remembered at the mouse press is reset to -1 once the click is done.
  EXPECT_EQ(grid.FMouseDownCol, -1);
}

TEST_F(GridTest, ClicksThatDoNotSort) {
  const std::vector<AnsiString> before = Column(0);
  // No sorting asked for.
  ClickHeader(0);
  EXPECT_EQ(grid.FSortColumn, -1);
  grid.SortByClick = true;
  // A right click.
  ClickHeader(0, Qt::RightButton);
  // A press on a column border starts a resize.
  QTest::mouseClick(grid.Header()->viewport(), Qt::LeftButton, {}, HeaderPoint(0, 99));
  EXPECT_EQ(Column(0), before);
  EXPECT_EQ(grid.FSortColumn, -1);
  // Without fixed rows row 0 is a body row, and a click on it does not sort.
  grid.SetFixedRows(0);
  // Model row 0 is now grid row 0, so this clicks the cell holding "Count", which must stay in
  // place although SortByClick is on.
  const QRect cell = grid.visualRect(grid.Model()->index(0, 1));
  QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cell.center());
  EXPECT_EQ(grid.GetCell(1, 0), "Count");
  EXPECT_EQ(grid.FSortColumn, -1);
}

TEST_F(GridTest, SortKeepsTheSelectedRowOnItsRecord) {
  grid.SortByClick = true;
  grid.SetRow(3);  // fig
  grid.SetCol(0);
  ClickHeader(0);
  // Sorting by name gives apple, fig, pear, so fig moves from row 3 to row 2 and the selection has
  // to follow it.
  EXPECT_EQ(grid.GetRow(), 2);
  EXPECT_EQ(grid.GetCell(0, grid.GetRow()), "fig");
}

TEST_F(GridTest, CopyPutsTheCellOrTheRowOnTheClipboard) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  grid.setFocus();
  grid.SetRow(2);
  grid.SetCol(1);
  QTest::keyClick(&grid, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(clipboard->text(), "9");

  grid.SetCell(1, 2, "");
  // The old text tells a copy of an empty cell, which must clear the clipboard, from no copy at
  // all.
  clipboard->setText("old");
  QTest::keyClick(&grid, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(clipboard->text(), "");

  grid.setSelectionBehavior(QAbstractItemView::SelectRows);
  QTest::keyClick(&grid, Qt::Key_C, Qt::ControlModifier);
  // In a row copy each cell is followed by a space, so the empty count leaves two spaces after
  // "apple" and the text ends with one.
  EXPECT_EQ(clipboard->text(), "apple  0.25 ");
}

TEST_F(GridTest, PasteWritesTheCellUnlessReadOnly) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  grid.setFocus();
  grid.SetRow(1);
  grid.SetCol(0);
  clipboard->setText(QString(1200, 'z'));
  QTest::keyClick(&grid, Qt::Key_V, Qt::ControlModifier);
  // A pasted text is cut to 999 characters; the remaining 201 of the 1200 are dropped.
  EXPECT_EQ(grid.GetCell(0, 1), AnsiString(999, 'z'));

  // Pasting empty text must leave the cell as it was.
  clipboard->setText("");
  QTest::keyClick(&grid, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(grid.GetCell(0, 1), AnsiString(999, 'z'));

  grid.ReadOnly = true;
  clipboard->setText("quince");
  QTest::keyClick(&grid, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(grid.GetCell(0, 1), AnsiString(999, 'z'));
  EXPECT_FALSE(grid.Model()->flags(grid.Model()->index(0, 0)) & Qt::ItemIsEditable);
}

TEST_F(GridTest, NarrowCellShowsItsWholeTextAsAHint) {
  grid.ShowCellHints = true;
  grid.SetCell(0, 1, "a text much wider than its column of thirty pixels");
  grid.SetColWidth(0, 30);
  const QPoint narrow = grid.visualRect(grid.Model()->index(0, 0)).center();
  const QPoint fits = grid.visualRect(grid.Model()->index(0, 1)).center();
  // The cell that fits comes first, while the hint fields still hold -1. The narrow cell is model
  // row 0, yet the hint records it as grid row 1.
  QTest::mouseMove(grid.viewport(), fits);
  EXPECT_EQ(grid.FLastHintCol, -1);
  QTest::mouseMove(grid.viewport(), narrow);
  EXPECT_EQ(grid.FLastHintCol, 0);
  EXPECT_EQ(grid.FLastHintRow, 1);
}

TEST_F(GridTest, OwnerDrawingReceivesEveryCell) {
  int calls = 0;
  grid.OnDrawCell = [&](QPainter&, int, int, const QRect&) { ++calls; };
  grid.DefaultDrawing = false;
  grid.CenterHeaders = true;
  // Rendering the widget to a pixmap forces a paint. The 9 calls are three body rows of three
  // columns; the header does not go through OnDrawCell.
  grid.grab();
  EXPECT_EQ(calls, 9);
  EXPECT_EQ(grid.Model()->headerData(0, Qt::Horizontal, Qt::TextAlignmentRole).value<Qt::Alignment>(),
            Qt::Alignment(Qt::AlignCenter));
}

TEST(GridColumnWidths, KeptInTheSettingsAcrossARestart) {
  // Declared first so that it outlives both forms, whose grids use the settings.
  PrivateSettingsFolder settings("grid");
  {
    QWidget form;
    form.setObjectName("PriceForm");
    auto* grid = new CCADStringGrid(&form);
    grid->setObjectName("PartsGrid");
    grid->RestoreColumnSizes = true;
    grid->SetColCount(3);
    // Loaded comes after the object names, the flag and the column count, since the restore
    // depends on them.
    grid->Loaded();
    grid->SetColWidth(0, 50);
    grid->SetColWidth(1, 70);
    grid->SetColWidth(2, 90);
  }  // the form takes its grid with it; the grid keeps its widths
  TRegistry reg;
  // The form's name picks the key, and the grid's name with a column index from 0 picks the value,
  // so WidthCol1 is the second column's 70.
  AnsiString key = kGridSettingsKey;
  key.append("\\PriceForm");
  ASSERT_TRUE(reg.OpenKey(key, false));
  EXPECT_EQ(reg.ReadInteger("PartsGrid_WidthCol1"), 70);

  // The next run: a new settings store on the same file, a new form.
  QWidget form;
  form.setObjectName("PriceForm");
  auto* grid = new CCADStringGrid(&form);
  grid->setObjectName("PartsGrid");
  grid->RestoreColumnSizes = true;
  grid->SetColCount(3);
  grid->Loaded();
  EXPECT_TRUE(grid->FColumnsRestored);
  EXPECT_EQ(grid->GetColWidth(0), 50);
  EXPECT_EQ(grid->GetColWidth(1), 70);
  EXPECT_EQ(grid->GetColWidth(2), 90);

  // A grid that does not keep its widths reads nothing.
  auto* plain = new CCADStringGrid(&form);
  plain->setObjectName("PartsGrid");
  plain->SetColCount(3);
  plain->Loaded();
  // The name matches the stored entries, so a width of 64 instead of 50 shows that they were not
  // applied.
  EXPECT_EQ(plain->GetColWidth(0), 64);
}
