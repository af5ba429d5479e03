/*
 * Exercises the layer between a data table and the grid that shows it: the text form of a column
 * set, the parsing of typed cell texts, the CSV export of a grid, and sorting records by what a
 * grid column displays. The column, edit and export tests work on plain objects. The GridTable
 * tests call Load first and then open a TDataTable, since the table takes its records from the
 * store when it opens. Grid cells are addressed column first, then row, and row 0 holds the
 * headings.
 */
#include <gtest/gtest.h>

#include "foundation/data_table_grid.h"
#include "price_file_fixture.h"
#include "support/plain_grid.h"

using namespace price_test;

namespace {

struct GridTable : EmptyStoreTest {
  void Load() {
    // A line such as "2=2;brass;10;1;0" holds the ident, then the code and the column values. The
    // costs 2.5, 10 and 1.25 order differently as numbers and as text, which the sort test relies
    // on.
    store.SetText(
        "[M]\nStructure=MCount;Names;Cost;Qty;Sold\n"
        "1=1;steel;2.5;3;1\n2=2;brass;10;1;0\n3=3;copper;1.25;7;0\n");
  }
  // Counts records instead of testing for the end, because Next on the last record does not move.
  // The cursor is left on the last record.
  std::vector<AnsiString> Names(TDataTable& t) {
    std::vector<AnsiString> names;
    t.First();
    for (int i = 0; i < t.GetRecordCount(); ++i, t.Next()) names.push_back(t.GetField("Names"));
    return names;
  }
};

}  // namespace

TEST(DTGridColumns, StoredTextIsTheComponentStreamList) {
  TDTGridColumns columns;
  columns.Add("Cost", "Cost", "Cost index - must see help", dtftFloat, 0);
  TDTGridColumn* hidden = columns.Add("It's", "Line\r\nbreak", "", dtftSBool, -4);
  hidden->Visible = false;
  // Written by hand from the list encoding: quoted runs, '' for a quote, #n for control bytes.
  const AnsiString expected =
      "(1005 2\n"
      "  'Cost' 'Cost' 'Cost index - must see help' 1 0 True\n"
      "  'It''s' 'Line'#13#10'break' '' 3 -4 False)";
  // After the version and the count, a definition is three texts, the kind as a number (1 for
  // dtftFloat, 3 for dtftSBool), the tag and the visible flag.
  EXPECT_EQ(columns.WriteText(), expected);

  TDTGridColumns read;
  read.ReadText(expected);
  ASSERT_EQ(read.GetCount(), 2);
  EXPECT_EQ(read.GetItem(1)->FieldName, "It's");
  EXPECT_EQ(read.GetItem(1)->UpperFieldName, "IT'S");
  EXPECT_EQ(read.GetItem(1)->Caption, "Line\r\nbreak");
  EXPECT_EQ(read.GetItem(1)->FieldType, dtftSBool);
  EXPECT_EQ(read.GetItem(1)->Tag, -4);
  EXPECT_FALSE(read.GetItem(1)->Visible);
  EXPECT_EQ(read.GetItem(0)->Columns, &read);
  EXPECT_EQ(read.WriteText(), expected);
}

// Version 1004 stops after the kind, so the tag stays 0 and the column visible. Version 1003 has
// no kind either, which leaves dtftString, and 1002 carries just the count.
TEST(DTGridColumns, OlderVersionsKeepTheValuesOfANewDefinition) {
  TDTGridColumns columns;
  columns.ReadText("(1004 1 'Qty' 'Quantity' 'How many' 0)");
  ASSERT_EQ(columns.GetCount(), 1);
  EXPECT_EQ(columns.GetItem(0)->FieldType, dtftInt);
  EXPECT_EQ(columns.GetItem(0)->Tag, 0);
  EXPECT_TRUE(columns.GetItem(0)->Visible);

  columns.ReadText("(1003 1 'Qty' 'Quantity' 'How many')");
  EXPECT_EQ(columns.GetItem(0)->FieldType, dtftString);

  // The two blank definitions replace the one read before, so the count is 2 and not 3.
  columns.ReadText("(1002 2)");
  ASSERT_EQ(columns.GetCount(), 2);
  EXPECT_EQ(columns.GetItem(1)->FieldName, "");
}

TEST(DTGridColumns, DamagedTextIsRefusedAndTheSetKept) {
  const char* damaged[] = {
      "",
      "1005 0)",
      "(1005 -1)",
      "(1005 2 'A' 'A' 'A' 1 0 True)",        // fewer definitions than counted
      "(1005 1 'A 'A' 'A' 1 0 True)",         // quote never closed
      "(1005 1 'A' 'A' 'A' 300 0 True)",      // kind wider than a byte
      "(1005 1 'A' 'A' 'A' 1 0 Maybe)",
      "(1005 1 'A' 'A' 'A' 1 0 True) tail",
      "(1005 99999999999)",
      "(1005 1 'A' #999 'A' 1 0 True)",
      "(1005 20000)",
  };
  // One set goes through the whole loop, so a text that replaced part of it before failing would
  // be noticed at once.
  TDTGridColumns columns;
  columns.Add("Keep", "Keep", "", dtftInt, 0);
  for (const char* text : damaged) {
    EXPECT_THROW(columns.ReadText(text), EReadError) << text;
    ASSERT_EQ(columns.GetCount(), 1) << text;
    EXPECT_EQ(columns.GetItem(0)->FieldName, "Keep");
  }
}

TEST(DTGridColumns, VisibleDefinitionsAndListOperations) {
  TDTGridColumns columns;
  columns.Add("A", "a", "", dtftInt, 0);
  columns.Add("B", "b", "", dtftInt, 0)->Visible = false;
  columns.Add("C", "c", "", dtftInt, 0);
  EXPECT_EQ(columns.GetVisibleCount(), 2);
  // Visible indexes skip hidden columns: B is hidden, so index 1 is C, although C is at list
  // position 2. An index out of range gives null instead of an exception.
  EXPECT_EQ(columns.GetVisibleColumn(1)->FieldName, "C");
  EXPECT_EQ(columns.GetVisibleColumn(2), nullptr);
  EXPECT_EQ(columns.GetVisibleColumn(-1), nullptr);

  columns.Exchange(0, 2);
  EXPECT_EQ(columns.GetItem(0)->FieldName, "C");
  // The list reports a bad index by throwing a plain const char*, which a handler for Exception
  // would not catch.
  try {
    columns.Exchange(0, 3);
    FAIL() << "no failure";
  } catch (const char* text) {
    EXPECT_STREQ(text, "TVoidList - index overflow");
  }
  EXPECT_THROW(columns.Delete(5), const char*);
  columns.Delete(1);
  EXPECT_EQ(columns.GetCount(), 2);
  columns.Clear();
  EXPECT_EQ(columns.GetCount(), 0);

  TDTGridColumn c;
  // SetFieldName puts the kind back to dtftString, so code that needs another kind must assign it
  // after the name.
  c.FieldType = dtftFloat;
  c.SetFieldName("cost");
  EXPECT_EQ(c.UpperFieldName, "COST");
  EXPECT_EQ(c.FieldType, dtftString);
}

TEST(DTGridEdit, TypedTextsByKind) {
  struct Case {
    std::uint8_t kind;
    const char* text;
    bool valid;
    double value;
    const char* error;
  } cases[] = {
      {dtftFloat, "12mm", true, 0.47244094488188976, ""},
      {dtftFloat, "2.5", true, 2.5, ""},
      {dtftFloat, " 3 ", true, 3.0, ""},
      {dtftFloat, "", true, 0.0, ""},
      {dtftFloat, "-", true, 0.0, ""},
      {dtftFloat, "12,5", false, 0.0, "\"12,5\" is not a valid floating point value."},
      {dtftFloat, "12 m", false, 0.0, "\"12 m\" is not a valid floating point value."},
      {dtftFloat, "abc", false, 0.0, "\"abc\" is not a valid floating point value."},
      {dtftFloat, "1e999", false, 0.0, "\"1e999\" is not a valid floating point value."},
      {dtftInt, "42", true, 42, ""},
      {dtftInt, "-7", true, -7, ""},
      {dtftInt, "", true, 0, ""},
      {dtftInt, "1a", false, 0, "\"1a\" is not a valid integer value."},
      {dtftInt, "99999999999", false, 0, "\"99999999999\" is not a valid integer value."},
      {dtftInt, "1.5", false, 0, "\"1.5\" is not a valid integer value."},
  };
  // A length typed in millimetres becomes inches: 12 x 0.03937007874015748 = 0.4724. An empty text
  // and, for reals, a lone "-" count as 0, while a refused text gives 0 together with the message.
  for (const Case& c : cases) {
    const TDTGridEditValue v = ReadDTGridEdit(c.kind, c.text);
    EXPECT_EQ(v.Valid, c.valid) << c.text;
    EXPECT_EQ(v.ErrorText, c.error) << c.text;
    if (c.kind == dtftFloat) {
      EXPECT_DOUBLE_EQ(v.Float, c.value) << c.text;
    } else {
      EXPECT_EQ(v.Int, int(c.value)) << c.text;
    }
  }
  EXPECT_EQ(ReadDTGridEdit(dtftString, "a;b").Text, "a;b");
  EXPECT_TRUE(ReadDTGridEdit(dtftSBool, "whatever").Valid);
}

TEST(DTGridExport, EveryCellEndsWithASemicolonAndOnlyIDIsQuoted) {
  PlainGrid g;
  g.cols = 3;
  g.rows = 2;
  g.SetCell(0, 0, "ID");
  g.SetCell(1, 0, "IDs");
  g.SetCell(2, 0, "Name");
  g.SetCell(0, 1, "1");
  g.SetCell(2, 1, "a \"quoted\" text");
  // The cell at column 1, row 1 was not set, yet it still yields its semicolon. Quotes inside a
  // text are copied without doubling.
  EXPECT_EQ(DTGridExportText(g), "\"ID\";IDs;Name;\n1;;a \"quoted\" text;\n");

  TempFolder dir;
  const std::string path = dir.File("out.csv");
  WriteFile(path, "old content that is longer than the new one");
  ExportStringGridToCSVFile(g, path);
  EXPECT_EQ(ReadFile(path), "\"ID\";IDs;Name;\n1;;a \"quoted\" text;\n");
  EXPECT_THROW(ExportStringGridToCSVFile(g, dir.File("no/such/folder.csv")), EFOpenError);
}

TEST_F(GridTable, FieldTextsByKind) {
  Load();
  TDataTable t(&store, "M");
  t.AddField("Cost", dtftFloat, "Cost", true);
  t.AddField("Qty", dtftInt, "Qty", true);
  t.AddField("Sold", dtftSBool, "Sold", true);
  t.Open();
  TDTGridColumns columns;
  struct Case {
    const char* field;
    std::uint8_t kind;
    const char* text;
  } cases[] = {{"_CODE_", dtftInt, "1"}, {"Cost", dtftFloat, "2.5"}, {"Qty", dtftInt, "3"},
               {"Sold", dtftSBool, "Yes"}, {"Names", dtftString, "steel"}, {"Qty", 255, "3"}};
  // "_CODE_" reads the record's code and not a stored column. Kind 255 matches none of the kinds
  // used above and gives the stored text.
  for (const Case& c : cases) {
    TDTGridColumn column;
    column.SetFieldName(c.field);
    column.FieldType = c.kind;
    EXPECT_EQ(DTGridFieldText(t, column), c.text) << c.field;
  }
  // Writing reads back the same way.
  TDTGridColumn cost;
  cost.SetFieldName("Cost");
  cost.FieldType = dtftFloat;
  WriteDTGridEdit(t, cost, ReadDTGridEdit(dtftFloat, "12mm"));
  EXPECT_DOUBLE_EQ(t.GetFloatField("Cost"), 12 * 0.03937007874015748);
}

TEST_F(GridTable, RecordsSortByTheKeysOfAGridColumn) {
  Load();
  TDataTable t(&store, "M");
  t.AddField("Cost", dtftFloat, "Cost", true);
  t.Open();
  PlainGrid g;
  g.cols = 1;
  g.fixed = 1;
  g.rows = 4;
  g.SetCell(0, 1, "2.5");
  g.SetCell(0, 2, "10");
  g.SetCell(0, 3, "1.25");
  int newRow = -1;
  // Grid row i + 1 supplies the key of record i, so the rows must match the table's current order.
  // The keys 2.5, 10 and 1.25 give copper, steel, brass.
  ASSERT_TRUE(SortDataTableRecordsByGridColumn(t, g, 0, dtftFloat, 1, newRow));
  EXPECT_EQ(Names(t), (std::vector<AnsiString>{"copper", "steel", "brass"}));
  EXPECT_EQ(newRow, 2);  // steel moved from row 1 to row 2
  EXPECT_FALSE(t.IsModified());

  // As text, "10" comes before "2.5".
  g.SetCell(0, 1, "1.25");
  g.SetCell(0, 2, "2.5");
  g.SetCell(0, 3, "10");
  // Text order is "1.25", "10", "2.5", because "." sorts before "0". Row 0 is the heading and has
  // no record to follow, hence newRow is -1.
  ASSERT_TRUE(SortDataTableRecordsByGridColumn(t, g, 0, dtftString, 0, newRow));
  EXPECT_EQ(Names(t), (std::vector<AnsiString>{"copper", "brass", "steel"}));
  EXPECT_EQ(newRow, -1);

  t.OnFilterRecord = [](TDataTable*) { return true; };
  t.SetFiltered(true);
  EXPECT_FALSE(SortDataTableRecordsByGridColumn(t, g, 0, dtftString, 1, newRow));
}

TEST_F(GridTable, PendingEditStaysWithItsRecordAcrossASort) {
  Load();
  TDataTable t(&store, "M");
  t.Open();
  t.GotoRecord(0);
  t.SetField("Names", "iron");  // not posted yet
  PlainGrid g;
  g.cols = 1;
  g.fixed = 1;
  g.rows = 4;
  g.SetCell(0, 1, "c");
  g.SetCell(0, 2, "b");
  g.SetCell(0, 3, "a");
  int newRow = -1;
  // The keys c, b, a reverse the records while "iron" is still pending on the first. It must end
  // up in last place; posting it by the old cursor position after the sort would overwrite copper.
  ASSERT_TRUE(SortDataTableRecordsByGridColumn(t, g, 0, dtftString, 1, newRow));
  EXPECT_EQ(Names(t), (std::vector<AnsiString>{"copper", "brass", "iron"}));
}

TEST_F(GridTable, ReadOnlyStoreRefusesNewRecords) {
  Load();
  TDataTable t(&store, "M");
  t.Open();
  EXPECT_FALSE(DTTableRefusesChanges(t));
  store.FReadOnly = true;
  EXPECT_TRUE(DTTableRefusesChanges(t));
  // The store is made writable again so that the table's own flag alone causes the next refusal.
  store.FReadOnly = false;
  t.ReadOnly = true;
  EXPECT_TRUE(DTTableRefusesChanges(t));
}
