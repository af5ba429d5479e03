/*
 * Drives a data table grid against a small three-record price table and checks what passes between
 * cells, table, message dialogs and column definitions. The fixture fills the store from text,
 * opens the table on it, shapes the grid by a five-column set and loads the rows. Edits go in
 * through the grid's model, keys or header clicks, and results are read back from both the cells
 * and the table. Grid rows count the caption row, so grid row 1 is table record 0 and model row 0.
 * Reading a field needs the table moved to its record first.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "../price_file_fixture.h"
#include "common/recording_dialogs.h"
#include "foundation/assertion.h"
#include "foundation/message_dialog.h"
#include "foundation/ui/column_editor.h"
#include "foundation/ui/data_table_grid.h"

using namespace price_test;

namespace {

struct TableGrid : EmptyStoreTest {
  // ApplyDTColumns shapes the grid from the definitions and FillWithDataTableValues then loads the
  // records, so the definitions and the table must be in place before both. The window is exposed
  // first, which gives the later header clicks and cell positions a real layout.
  void SetUp() override {
    SetMessageDialogService(&dialogs);
    store.SetText(
        "[M]\nStructure=MCount;Names;Cost;Qty;Sold\n"
        "1=1;steel;2.5;3;1\n2=2;brass;10;1;0\n3=3;copper;1.25;7;0\n");
    table.AddField("Cost", dtftFloat, "Cost", "Cost index", true);
    table.AddField("Qty", dtftInt, "Qty", "How many", true);
    table.AddField("Sold", dtftSBool, "Sold", "Sold out", true);
    table.Open();
    grid.DTColumns->Add("_CODE_", "ID", "The code", dtftInt, 0);
    grid.DTColumns->Add("Names", "Name", "What it is", dtftString, 0);
    // The last argument is the tag. Cost is the one column here with tag 1, which the column
    // fitting test relies on.
    grid.DTColumns->Add("Cost", "Cost", "Cost index - must see help", dtftFloat, 1);
    grid.DTColumns->Add("Qty", "Qty", "How many", dtftInt, 0);
    grid.DTColumns->Add("Sold", "Sold", "Sold out", dtftSBool, 0);
    grid.DataTable = &table;
    grid.ApplyDTColumns();
    grid.resize(500, 300);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    grid.FillWithDataTableValues(true);
  }
  void TearDown() override {
    // The service pointer refers to a member of this fixture, so it is cleared before that member
    // is destroyed.
    SetMessageDialogService(nullptr);
    EmptyStoreTest::TearDown();
  }
  // Writes a text as a closing in-place editor does.
  void Type(int col, int row, const char* text) {
    // The grid addresses a cell as column, row with captions as row 0, the model as row, column
    // without them; ViewRowOf converts, so grid row 1 becomes model row 0.
    grid.Model()->setData(grid.Model()->index(grid.Model()->ViewRowOf(row), col), QString(text),
                          Qt::EditRole);
  }
  // Starts at row 1 to leave out the caption.
  std::vector<AnsiString> Column(int c) const {
    std::vector<AnsiString> out;
    for (int r = 1; r < grid.GetRowCount(); ++r) out.push_back(grid.GetCell(c, r));
    return out;
  }
  // Reads the names in the table's own order by walking its cursor, so the table's current record
  // moves; the grid's cells are not consulted.
  std::vector<AnsiString> TableNames() {
    std::vector<AnsiString> names;
    table.First();
    for (int i = 0; i < table.GetRecordCount(); ++i, table.Next()) names.push_back(table.GetField("Names"));
    return names;
  }
  // Clicks ten pixels inside the section's left edge at mid height. The event goes to the viewport
  // because sectionViewportPosition is measured there.
  void ClickHeader(int section) {
    QHeaderView* header = grid.Header();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(section) + 10, header->height() / 2));
  }

  // Members are destroyed in reverse order: the grid goes before the table it points to, and the
  // table before the store held by the base class.
  RecordingDialogs dialogs;
  TDataTable table{&store, "M"};
  TDataTableGrid grid;
};

}  // namespace

// Three records give four rows, since the captions take fixed row 0. The stored 1 and 0 of Sold
// appear as Yes and No.
TEST_F(TableGrid, ShowsOneRecordPerRowUnderTheCaptions) {
  EXPECT_EQ(grid.GetColCount(), 5);
  EXPECT_EQ(grid.GetRowCount(), 4);
  EXPECT_EQ(grid.GetFixedRows(), 1);
  EXPECT_EQ(grid.GetCell(2, 0), "Cost");
  EXPECT_EQ(grid.GetRowCells(1), (std::vector<AnsiString>{"1", "steel", "2.5", "3", "Yes"}));
  EXPECT_EQ(grid.GetRowCells(3), (std::vector<AnsiString>{"3", "copper", "1.25", "7", "No"}));
  EXPECT_EQ(grid.GetRow(), 1);
  EXPECT_EQ(table.GetCurrentRecord(), 0);
}

// Selecting a cell drives three things at once: the table's current record, the help text in the
// memo and the text in the cell edit.
TEST_F(TableGrid, SelectingARowMovesTheTableAndExplainsTheColumn) {
  QPlainTextEdit memo;
  QLineEdit cellEdit;
  grid.ToolTipMemo = &memo;
  grid.SelectedCellEdit = &cellEdit;
  grid.ShowFieldCaptionInTooltips = true;
  grid.SetRow(3);
  grid.SetCol(2);
  // Grid row 3 less the caption row is record 2, copper.
  EXPECT_EQ(table.GetCurrentRecord(), 2);
  EXPECT_EQ(table.GetField("Names"), "copper");
  EXPECT_EQ(memo.toPlainText(), "Cost : Cost index - must see help");
  EXPECT_EQ(cellEdit.text(), "1.25");

  // Hovering over model column 3 replaces the help of the selected column with that of Qty,
  // without changing the selection; leaving the grid brings the Cost help back.
  QTest::mouseMove(grid.viewport(), grid.visualRect(grid.Model()->index(0, 3)).center());
  EXPECT_EQ(memo.toPlainText(), "Qty : How many");
  grid.MyMouseLeave();
  EXPECT_EQ(memo.toPlainText(), "Cost : Cost index - must see help");
}

// Each typed text is converted by its column's type before it is stored. A length with a unit is
// kept in inches, so 12mm becomes 12 / 25.4 = 0.47244094488189; an empty number is stored as 0,
// and "n" as 0, shown as No.
TEST_F(TableGrid, TypedValuesReachTheTableByKind) {
  struct Case {
    int col;
    const char* typed;
    const char* field;
    const char* stored;  // the table's text
    const char* shown;   // the cell afterwards
  } cases[] = {
      {2, "12mm", "Cost", "0.47244094488189", "0.47244094488189"},
      {2, "3.75", "Cost", "3.75", "3.75"},
      {2, "", "Cost", "0", "0"},
      {3, "42", "Qty", "42", "42"},
      {4, "n", "Sold", "0", "No"},
      {1, "iron", "Names", "iron", "iron"},
  };
  for (const Case& c : cases) {
    Type(c.col, 1, c.typed);
    // Fields are read from the current record, so the table is put on the edited one first.
    table.GotoRecord(0);
    EXPECT_EQ(table.GetField(c.field), c.stored) << c.typed;
    EXPECT_EQ(grid.GetCell(c.col, 1), c.shown) << c.typed;
  }
  table.GotoRecord(0);
  // The cases run in order on the same row, so the empty text typed last into Cost has replaced
  // 3.75.
  EXPECT_DOUBLE_EQ(table.GetFloatField("Cost"), 0.0);
  EXPECT_TRUE(dialogs.Messages.empty());

  // Through the in-place editor.
  const QModelIndex at = grid.Model()->index(1, 3);
  grid.setCurrentIndex(at);
  grid.edit(at);
  // indexWidget returns the editor opened for this cell, or null if none was opened, which the
  // assertion below catches.
  auto* editor = qobject_cast<QLineEdit*>(grid.indexWidget(at));
  ASSERT_NE(editor, nullptr);
  editor->setText("17");
  QTest::keyClick(editor, Qt::Key_Return);
  QApplication::processEvents();  // the delegate commits on a queued call
  // Model row 1 is record 1, whose Qty was 1 before the edit.
  table.GotoRecord(1);
  EXPECT_EQ(table.GetIntField("Qty"), 17);
}

// A text that doesn't convert gives exactly one error message, leaves the table alone and puts the
// stored value back in the cell. A comma is no decimal separator here, and "12 m" fails although
// "12mm" is accepted.
TEST_F(TableGrid, InvalidNumberIsRefusedOnceAndTheCellShowsTheStoredValue) {
  struct Case {
    int col;
    const char* typed;
    const char* message;
    const char* shown;
  } cases[] = {
      {2, "12,5", "\"12,5\" is not a valid floating point value.", "2.5"},
      {2, "12 m", "\"12 m\" is not a valid floating point value.", "2.5"},
      {3, "1a", "\"1a\" is not a valid integer value.", "3"},
  };
  for (const Case& c : cases) {
    // The recorder keeps adding messages, so it is emptied for each case to make the count of one
    // meaningful.
    dialogs.Messages.clear();
    Type(c.col, 1, c.typed);
    // Fatal on purpose: the checks below index the first message and need it to exist.
    ASSERT_EQ(dialogs.Messages.size(), 1u) << c.typed;
    EXPECT_EQ(dialogs.Messages[0].first, mkError);
    EXPECT_EQ(dialogs.Messages[0].second, c.message);
    EXPECT_EQ(grid.GetCell(c.col, 1), c.shown);
    table.GotoRecord(0);
    EXPECT_EQ(table.GetField(c.col == 2 ? "Cost" : "Qty"), c.shown);
  }
}

TEST_F(TableGrid, CodeColumnAndReadOnlyGridsKeepTheirValues) {
  ScopedThrowingAssertions assertions;
  // Column 0 shows the record's code and refuses typing, so both the cell and the table's code
  // stay 2.
  Type(0, 2, "77");
  EXPECT_EQ(grid.GetCell(0, 2), "2");
  table.GotoRecord(1);
  EXPECT_EQ(table.FCurrentCode, 2);

  // With the grid itself read-only, the text doesn't even reach the cell.
  grid.ReadOnly = true;
  Type(1, 2, "gold");
  EXPECT_EQ(grid.GetCell(1, 2), "brass");

  grid.ReadOnly = false;
  table.ReadOnly = true;  // the cell takes the text, the table does not
  Type(1, 2, "gold");
  table.GotoRecord(1);
  EXPECT_EQ(table.GetField("Names"), "brass");
}

// Insert appends a record after the last one and gives it code 4, following codes 1 to 3. The new
// row becomes current at column 0, and the table moves along with it, so typing can start at once.
TEST_F(TableGrid, InsertAppendsARecordAndSelectsIt) {
  grid.setFocus();
  QTest::keyClick(&grid, Qt::Key_Insert);
  EXPECT_EQ(table.GetRecordCount(), 4);
  EXPECT_EQ(grid.GetRowCount(), 5);
  EXPECT_EQ(grid.GetRow(), 4);
  EXPECT_EQ(grid.GetCol(), 0);
  EXPECT_EQ(grid.GetCell(0, 4), "4");
  EXPECT_EQ(table.GetCurrentRecord(), 3);
  Type(1, 4, "zinc");
  table.GotoRecord(3);
  EXPECT_EQ(table.GetField("Names"), "zinc");

  // Nothing is added to a read-only table or when Insert adds nothing.
  table.ReadOnly = true;
  QTest::keyClick(&grid, Qt::Key_Insert);
  // Made writable again so that the next key press tests InsertAddsRecord alone.
  table.ReadOnly = false;
  grid.InsertAddsRecord = false;
  QTest::keyClick(&grid, Qt::Key_Insert);
  // Still the four records from the first key press; both later presses added nothing and raised
  // no message.
  EXPECT_EQ(table.GetRecordCount(), 4);
  EXPECT_TRUE(dialogs.Messages.empty());
}

TEST_F(TableGrid, InsertOverTheReadOnlyPriceFileIsRefusedWithAMessage) {
  ScopedThrowingAssertions assertions;
  // Here the store is locked rather than the table. A read-only table ignores Insert silently,
  // whereas this case has to tell the user.
  store.FReadOnly = true;
  grid.setFocus();
  QTest::keyClick(&grid, Qt::Key_Insert);
  ASSERT_EQ(dialogs.Messages.size(), 1u);
  EXPECT_EQ(dialogs.Messages[0].second, "Can't perform this operation on a read-only table.");
  EXPECT_EQ(table.GetRecordCount(), 3);
  EXPECT_EQ(grid.GetRowCount(), 4);
  // The refused insert has not used up a code.
  EXPECT_EQ(table.GetMaxCode(), 3);

  grid.SetRow(2);
  QTest::keyClick(&grid, Qt::Key_Delete);
  // The earlier message is still in the list, so this is one more. The refusal comes before the
  // confirmation, and no question is asked.
  EXPECT_EQ(dialogs.Messages.size(), 2u);
  EXPECT_TRUE(dialogs.Questions.empty());
  EXPECT_EQ(table.GetRecordCount(), 3);
}

// Row 2 is brass, with 10, 1 and No. Each column type is tried, as every one must be refused with
// a single message and leave the record unmodified.
TEST_F(TableGrid, TypingOverTheReadOnlyPriceFileIsRefusedAndClosingStaysQuiet) {
  ScopedThrowingAssertions assertions;
  store.FReadOnly = true;
  struct Case {
    int col;
    const char* typed;
    const char* shown;
  } cases[] = {{1, "gold", "brass"}, {2, "7.5", "10"}, {3, "9", "1"}, {4, "Yes", "No"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    dialogs.Messages.clear();
    Type(c.col, 2, c.typed);
    ASSERT_EQ(dialogs.Messages.size(), 1u);
    EXPECT_EQ(dialogs.Messages[0].first, mkError);
    EXPECT_EQ(dialogs.Messages[0].second, "Can't perform this operation on a read-only table.");
    EXPECT_EQ(grid.GetCell(c.col, 2), c.shown);  // the cell shows the table's value again
  }
  // Pasting goes the same way.
  dialogs.Messages.clear();
  grid.SetEditText(1, 3, "pasted");
  EXPECT_EQ(dialogs.Messages.size(), 1u);
  EXPECT_EQ(grid.GetCell(1, 3), "copper");

  // If a refused edit still marked the table as modified, closing would try to save it into the
  // locked store.
  EXPECT_FALSE(table.IsModified());
  table.GotoRecord(1);
  EXPECT_EQ(table.GetField("Names"), "brass");
  // Nothing to write back: closing never reaches the store's read-only check.
  EXPECT_NO_THROW(table.Close());
  EXPECT_FALSE(store.IsModified());
}

TEST_F(TableGrid, TypingOverTheReadOnlyPriceFileIsRefusedWithoutAColumnSetToo) {
  ScopedThrowingAssertions assertions;
  grid.DTColumns->Clear();
  // Clearing empties the definitions only; the refill reshapes the grid by the table's own fields.
  grid.FillWithDataTableValues(true);
  store.FReadOnly = true;
  // Taken after the refill, because the cell must be compared with what this column layout shows.
  const AnsiString before = grid.GetCell(1, 1);
  Type(1, 1, "gold");
  ASSERT_EQ(dialogs.Messages.size(), 1u);
  EXPECT_EQ(grid.GetCell(1, 1), before);
  EXPECT_FALSE(table.IsModified());
  EXPECT_NO_THROW(table.Close());
}

// Answering no keeps the record. Answering yes removes brass, so copper moves up into row 2, which
// stays selected and is the table's current record.
TEST_F(TableGrid, DeleteAsksAndTheRowBelowBecomesCurrent) {
  grid.setFocus();
  grid.SetRow(2);
  dialogs.Answer = false;
  QTest::keyClick(&grid, Qt::Key_Delete);
  ASSERT_EQ(dialogs.Questions.size(), 1u);
  EXPECT_EQ(dialogs.Questions[0], "Delete Record ?");
  EXPECT_EQ(table.GetRecordCount(), 3);

  dialogs.Answer = true;
  QTest::keyClick(&grid, Qt::Key_Delete);
  EXPECT_EQ(table.GetRecordCount(), 2);
  EXPECT_EQ(grid.GetRowCount(), 3);
  EXPECT_EQ(Column(1), (std::vector<AnsiString>{"steel", "copper"}));
  EXPECT_EQ(grid.GetRow(), 2);
  EXPECT_EQ(table.GetField("Names"), "copper");

  // Not while the in-place editor is open.
  const QModelIndex at = grid.Model()->index(0, 1);
  grid.setCurrentIndex(at);
  grid.edit(at);
  // Drops the two earlier questions, so the list shows whether this key press asked again.
  dialogs.Questions.clear();
  QTest::keyClick(&grid, Qt::Key_Delete);
  EXPECT_TRUE(dialogs.Questions.empty());
}

TEST_F(TableGrid, HeaderClickSortsTheTableUnlessFiltered) {
  grid.SortByClick = true;
  grid.SetRow(1);  // steel
  // Cost sorts as a number: 1.25, 2.5, 10. Compared as text, 10 would come before 2.5.
  ClickHeader(2);
  EXPECT_EQ(TableNames(), (std::vector<AnsiString>{"copper", "steel", "brass"}));
  EXPECT_EQ(Column(2), (std::vector<AnsiString>{"1.25", "2.5", "10"}));
  EXPECT_EQ(grid.FSortColumn, 2);
  // The selection follows its record, so steel is still selected although it moved from row 1 to
  // row 2.
  EXPECT_EQ(grid.GetCell(1, grid.GetRow()), "steel");

  ClickHeader(4);  // "No" before "Yes"
  EXPECT_EQ(Column(4).back(), "Yes");
  EXPECT_EQ(grid.FSortColumn, 4);

  // The filter lets every record through, so the refusal to sort comes from filtering being on and
  // not from hidden records. The remembered sort column stays 4.
  table.OnFilterRecord = [](TDataTable*) { return true; };
  table.SetFiltered(true);
  const auto before = TableNames();
  ClickHeader(1);
  EXPECT_EQ(TableNames(), before);
  EXPECT_EQ(grid.FSortColumn, 4);
}

TEST_F(TableGrid, ExportWritesTheRowsAsSemicolonText) {
  const std::string path = dir.File("grid.csv");
  ASSERT_TRUE(grid.ExportToCSVFile(path));
  // Each line ends with a semicolon before the newline. The first caption is quoted and the others
  // are bare; a text file starting with a bare ID can be taken for the SYLK format by spreadsheet
  // programs.
  EXPECT_EQ(ReadFile(path),
            "\"ID\";Name;Cost;Qty;Sold;\n1;steel;2.5;3;Yes;\n2;brass;10;1;No;\n3;copper;1.25;7;No;\n");
  // The folder doesn't exist, so the export returns false and reports it with one message.
  EXPECT_FALSE(grid.ExportToCSVFile(dir.File("missing/grid.csv")));
  EXPECT_EQ(dialogs.Messages.size(), 1u);
}

TEST_F(TableGrid, FieldRefreshAndBoldColumnFitting) {
  table.GotoRecord(0);
  table.SetField("Names", "iron");
  grid.SetRow(1);
  // SetField changed the table behind the grid's back, and this refresh brings the value into the
  // cell. The field name matches regardless of case, and an unknown name is ignored.
  grid.FillDataTableField("names");
  EXPECT_EQ(grid.GetCell(1, 1), "iron");
  grid.FillDataTableField("nothing");

  // The same text goes into both columns, so a difference in width can only come from the way they
  // are measured.
  grid.SetCell(2, 1, "wide wide wide");
  grid.SetCell(1, 1, "wide wide wide");
  grid.AdjustAllColumnsToText();
  EXPECT_GT(grid.GetColWidth(2), grid.GetColWidth(1));  // tagged column measured bold
}

TEST_F(TableGrid, GridWithoutColumnSetUsesTheTablesFields) {
  TDataTableGrid plain;
  plain.DataTable = &table;
  plain.FillWithDataTableValues(true);
  EXPECT_EQ(plain.GetCell(1, 1), "steel");
  ASSERT_EQ(plain.GetColCount(), 5);
  // Visible fields: code, name, cost, qty, sold.
  plain.Model()->setData(plain.Model()->index(0, 2), QString("abc"), Qt::EditRole);
  // The number check works from the table's field type here, since this grid has no definitions of
  // its own.
  EXPECT_EQ(dialogs.Messages.size(), 1u);
  EXPECT_EQ(plain.GetCell(2, 1), "2.5");
  plain.Model()->setData(plain.Model()->index(0, 2), QString("4.5"), Qt::EditRole);
  table.GotoRecord(0);
  EXPECT_EQ(table.GetField("Cost"), "4.5");
  // This is the help given to the table's field, shorter than the one in the fixture's column set.
  EXPECT_EQ(plain.GetToolTip(2), "Cost index");
}

// The property text holds a count and then six values for each column: field, caption, help, type,
// tag and visibility. Loaded reads it, so the property has to be set beforehand.
TEST_F(TableGrid, StoredColumnSetIsReadWhenLoaded) {
  TDataTableGrid loaded;
  loaded.setProperty("DTColumnsView", "(1005 2 'Names' 'Material' '' 2 0 True 'Qty' 'Count' '' 0 0 True)");
  loaded.DataTable = &table;
  loaded.Loaded();
  EXPECT_EQ(loaded.GetColCount(), 2);
  EXPECT_EQ(loaded.GetCell(1, 0), "Count");
  loaded.FillWithDataTableValues(true);
  EXPECT_EQ(loaded.GetRowCells(3), (std::vector<AnsiString>{"copper", "7"}));
  // Writing gives the same values back, with each definition on its own indented line.
  EXPECT_EQ(loaded.WriteColumns(), "(1005 2\n  'Names' 'Material' '' 2 0 True\n  'Qty' 'Count' '' 0 0 True)");

  TDataTableGrid damaged;
  // Announces three columns but ends after one string. The set stays empty instead of half filled,
  // and one message is shown.
  damaged.setProperty("DTColumnsView", "(1005 3 'x')");
  damaged.Loaded();
  EXPECT_EQ(damaged.DTColumns->GetCount(), 0);
  EXPECT_EQ(dialogs.Messages.size(), 1u);
}

TEST_F(TableGrid, ColumnEditorEditsACopyOfTheSet) {
  TDTGridColumnEditorForm form;
  EXPECT_EQ(form.windowTitle(), "Edit grid columns");
  // The form works on its own copy, so nothing below reaches the grid until the dialog is
  // accepted.
  form.LoadColumns(*grid.DTColumns);
  ASSERT_EQ(form.ListBox->count(), 5);
  EXPECT_EQ(form.ListBox->item(2)->text(), "2 - Cost");

  // Remove, Replace and the arrows do nothing without a selection.
  form.RemoveBtn->click();
  form.UpBtn->click();
  EXPECT_EQ(form.Columns.GetCount(), 5);

  // Add builds a definition from the edit fields, appends it and selects it. Type index 1 is
  // float, and a tag that isn't a number becomes 0.
  form.FieldNameEdit->setText("Weight");
  form.CaptionEdit->setText("Weight");
  form.FieldTypeCB->setCurrentIndex(1);
  form.TagEdit->setText("not a number");
  form.AddBtn->click();
  ASSERT_EQ(form.Columns.GetCount(), 6);
  EXPECT_EQ(form.ListBox->currentRow(), 5);
  EXPECT_EQ(form.Columns.GetItem(5)->FieldType, dtftFloat);
  EXPECT_EQ(form.Columns.GetItem(5)->Tag, 0);

  form.UpBtn->click();
  // The list texts are renumbered after the move, and the selection stays on the moved column.
  EXPECT_EQ(form.ListBox->item(4)->text(), "4 - Weight");
  EXPECT_EQ(form.ListBox->currentRow(), 4);
  // Selecting an entry loads it into the edit fields, so Replace after changing just the check box
  // keeps its type.
  form.ListBox->setCurrentRow(0);
  EXPECT_EQ(form.FieldNameEdit->text(), "_CODE_");
  form.VisibleCB->setChecked(false);
  form.ReplaceBtn->click();
  EXPECT_FALSE(form.Columns.GetItem(0)->Visible);
  EXPECT_EQ(form.Columns.GetItem(0)->FieldType, dtftInt);
  // Weight moved up to 4, so the last entry is Sold. After the removal the selection returns to
  // the first entry.
  form.ListBox->setCurrentRow(5);
  form.RemoveBtn->click();
  EXPECT_EQ(form.ListBox->currentRow(), 0);
  EXPECT_EQ(grid.DTColumns->GetCount(), 5);  // the grid's own set is untouched

  // Closed with OK, the grid takes the edited set and shapes itself for it.
  QTimer::singleShot(0, [] {
    // Runs inside the dialog's own event loop: the call below blocks until the dialog closes, so
    // the clicks must be queued before it.
    auto* dialog = qobject_cast<TDTGridColumnEditorForm*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    dialog->ListBox->setCurrentRow(0);
    dialog->RemoveBtn->click();
    dialog->OkBtn->click();
  });
  ASSERT_TRUE(EditDataTableGridColumns(&grid));
  EXPECT_EQ(grid.DTColumns->GetCount(), 4);
  EXPECT_EQ(grid.GetColCount(), 4);
  // With the code column removed, Name becomes the first caption.
  EXPECT_EQ(grid.GetCell(0, 0), "Name");

  QTimer::singleShot(0, [] {
    auto* dialog = qobject_cast<TDTGridColumnEditorForm*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    dialog->RemoveBtn->click();
    dialog->CancelBtn->click();
  });
  // Cancel returns false and leaves the four definitions as they were.
  EXPECT_FALSE(EditDataTableGridColumns(&grid));
  EXPECT_EQ(grid.DTColumns->GetCount(), 4);
}

// A column set whose definitions are all hidden is no column set: the grid shows, writes and
// explains the table's own fields.
TEST_F(TableGrid, OnlyHiddenDefinitionsActLikeNoColumnSet) {
  TDataTableGrid hidden;
  hidden.DTColumns->Add("Qty", "Qty", "Hidden tip", dtftInt, 0)->Visible = false;
  hidden.DataTable = &table;
  // A count of 1 is set so that ApplyDTColumns doing nothing can be told from it shaping the grid
  // to the five fields.
  hidden.SetColCount(1);
  hidden.ApplyDTColumns();  // nothing to shape
  EXPECT_EQ(hidden.GetColCount(), 1);
  hidden.FillWithDataTableValues(true);
  ASSERT_EQ(hidden.GetColCount(), 5);
  EXPECT_EQ(hidden.GetCell(1, 2), "brass");
  // The table's own help wins over the "Hidden tip" of the invisible definition.
  EXPECT_EQ(hidden.GetToolTip(3), "How many");
  hidden.Model()->setData(hidden.Model()->index(1, 3), QString("9"), Qt::EditRole);
  table.GotoRecord(1);
  EXPECT_EQ(table.GetIntField("Qty"), 9);
}
