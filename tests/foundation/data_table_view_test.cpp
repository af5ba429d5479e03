/*
 * Exercises what a table shows as opposed to what it stores: filtered views, views tied to a
 * master table, sorts, exports, grid filling, and changes of structure. A filter needs an open
 * table and either an event handler or a master link, and it is switched on with SetFiltered.
 * Cursor and record count then refer to the view, while FTableRecords still holds the whole
 * section, so posts and conversions must find the right stored record. Sorting changes the order
 * in memory and does not mark the table as modified.
 */
#include <gtest/gtest.h>

#include "foundation/data_table.h"
#include "price_file_fixture.h"
#include "support/plain_grid.h"

using namespace price_test;

namespace {

struct DataTableViews : EmptyStoreTest {
  // Codes 1..6, "Kind" A/B, "Size" as text.
  void LoadParts() {
    // Record 4 has a lower-case "b" and record 3 an empty size, to show that comparisons respect
    // case and that an empty number counts as 0.
    store.SetText(
        "[P]\nStructure=PCount;Names;Kind;Size\n"
        "1=1;one;A;9\n2=2;two;B;10\n3=3;three;A;\n4=4;four;b;2\n5=5;five;B;1\n6=6;six;A;10\n");
  }
  // Moves the cursor through the view and leaves it on the last record, so tests go to a record
  // again before they depend on the position.
  std::vector<std::int32_t> Codes(TDataTable& t) {
    std::vector<std::int32_t> codes;
    t.First();
    for (std::int32_t i = 0; i < t.GetRecordCount(); ++i) {
      codes.push_back(t.FCurrentCode);
      t.Next();
    }
    return codes;
  }
};

}  // namespace

TEST_F(DataTableViews, FilterByEvent) {
  LoadParts();
  TDataTable t(&store, "P");
  t.OnFilterRecord = [](TDataTable* table) { return table->FCurrentCode % 2 == 0; };
  t.Open();
  EXPECT_THROW(TDataTable(&store, "P").SetFiltered(true), Exception);  // closed
  t.SetFiltered(true);
  EXPECT_EQ(t.GetRecordCount(), 3);
  EXPECT_EQ(Codes(t), (std::vector<std::int32_t>{2, 4, 6}));
  t.Append(8);
  EXPECT_EQ(t.GetRecordCount(), 4);
  EXPECT_EQ(t.GetCurrentRecord(), 3);
  EXPECT_EQ(t.FCurrentCode, 8);
  t.SetField("Names", "eight");
  // The new record takes ident 7, one above the highest, and keeps empty values for the two
  // columns that were not set.
  t.GotoRecord(1);  // posts the new record
  EXPECT_EQ(t.FTableRecords.back(), "7=8;eight;;");

  // Switching off keeps the cursor's number, which now counts all records.
  t.SetFiltered(false);
  EXPECT_EQ(t.GetCurrentRecord(), 1);
  EXPECT_EQ(t.FCurrentCode, 4);  // still the record shown before
  t.Next();
  EXPECT_EQ(t.FCurrentCode, 3);
}

TEST_F(DataTableViews, SortWhileFilteredPostsToTheRightRecord) {
  LoadParts();
  TDataTable t(&store, "P");
  t.OnFilterRecord = [](TDataTable* table) { return table->GetField("Kind") == "A"; };
  t.Open();
  t.SetFiltered(true);
  // In text order "six" comes before "three", so the view holds codes 1, 6, 3 and its second
  // record is 6.
  t.Sort("Names");  // one, six, three among the A records
  EXPECT_EQ(Codes(t), (std::vector<std::int32_t>{1, 6, 3}));
  t.First();
  t.Next();
  t.SetField("Size", "99");
  t.Post();
  // The whole table is shown again to check that the edit reached code 6 and that its neighbour,
  // code 5, kept its size.
  t.SetFiltered(false);
  ASSERT_TRUE(t.SetCurrentCode(6));
  EXPECT_EQ(t.GetField("Size"), "99");
  ASSERT_TRUE(t.SetCurrentCode(5));
  EXPECT_EQ(t.GetField("Size"), "1");
}

TEST_F(DataTableViews, MasterAndDetail) {
  store.SetText(
      "[K]\nStructure=KCount;Names\n1=1;A\n2=2;B\n3=3;b\n"
      "[P]\nStructure=PCount;Names;Kind\n1=10;x;A\n2=11;y;B\n3=12;z;b\n4=13;w;B\n");
  TDataTable master(&store, "K");
  auto detail = std::make_unique<TDataTable>(&store, "P");
  detail->Open();
  detail->OnRecordChangeInMasterTable = [](TDataTable* d) { d->First(); };
  // The link has two directions: the detail knows its master and the two columns to compare, and
  // AddLinkedTable lets the master announce its moves. Without a filter event, the view is formed
  // from the equal values of Names and Kind.
  detail->MasterTable = &master;
  detail->MasterField = "Names";
  detail->DetailField = "Kind";
  master.AddLinkedTable(detail.get());
  master.Open();
  detail->SetFiltered(true);
  master.SetCurrentCode(2);
  EXPECT_EQ(Codes(*detail), (std::vector<std::int32_t>{11, 13}));  // "b" is not "B"
  master.SetCurrentCode(3);
  EXPECT_EQ(Codes(*detail), (std::vector<std::int32_t>{12}));

  // A destroyed detail leaves its master's list; the master goes on working.
  EXPECT_EQ(master.GetLinkedTablesCount(), 1);
  detail.reset();
  EXPECT_EQ(master.GetLinkedTablesCount(), 0);
  // These moves notify the linked tables, so a pointer left behind in the list would be used after
  // its table was destroyed.
  master.First();
  master.Next();

  // A destroyed master lets go of its details.
  auto master2 = std::make_unique<TDataTable>(&store, "K");
  TDataTable detail2(&store, "P");
  detail2.MasterTable = master2.get();
  master2->AddLinkedTable(&detail2);
  master2.reset();
  EXPECT_EQ(detail2.MasterTable, nullptr);
}

TEST_F(DataTableViews, Sorts) {
  LoadParts();
  TDataTable t(&store, "P");
  t.Open();
  ASSERT_FALSE(t.IsModified());
  t.Sort("Size");  // as text: "" < "1" < "10" < "10" < "2" < "9"
  EXPECT_EQ(Codes(t).front(), 3);
  EXPECT_EQ(Codes(t).back(), 1);
  t.IntSort("Size");  // as numbers, empty is 0
  EXPECT_EQ(Codes(t), (std::vector<std::int32_t>{3, 5, 4, 1, 2, 6}));
  // Kind decides first and Names breaks ties: A gives one, six, three, then B gives five, two, and
  // "b" follows because capitals sort first.
  t.Sort("Kind", "Names");
  EXPECT_EQ(Codes(t), (std::vector<std::int32_t>{1, 6, 3, 5, 2, 4}));
  // A listed value brings its first match to the front: "B" takes code 5 and "b" takes 4. "X"
  // matches nothing, and the second "B" brings no further record, so code 2 stays behind 1, 6 and
  // 3.
  t.Sort("Kind", std::vector<AnsiString>{"B", "X", "b", "B"});
  EXPECT_EQ(Codes(t), (std::vector<std::int32_t>{5, 4, 1, 6, 3, 2}));
  // The comparison receives the lines and two positions in them; negating its result gives
  // descending order.
  t.Sort([](const std::vector<AnsiString>& lines, std::int32_t a, std::int32_t b) {
    return -lines[std::size_t(a)].compare(lines[std::size_t(b)]);
  });
  EXPECT_EQ(Codes(t), (std::vector<std::int32_t>{6, 5, 4, 3, 2, 1}));
  EXPECT_FALSE(t.IsModified());  // closing writes nothing
  EXPECT_EQ(SortedTable, &t);

  // An exception from the comparison passes through to the caller and leaves the previous order in
  // place.
  EXPECT_THROW(t.Sort([](const std::vector<AnsiString>&, std::int32_t, std::int32_t) -> int {
                 throw Exception("stop");
               }),
               Exception);
  EXPECT_FALSE(t.IsModified());
  EXPECT_EQ(Codes(t), (std::vector<std::int32_t>{6, 5, 4, 3, 2, 1}));
}

TEST_F(DataTableViews, ExportWritesEveryRecordAndNothingElse) {
  LoadParts();
  TDataTable t(&store, "P");
  t.Open();
  std::string path = dir.File("out.csv");
  WriteFile(path, "old content that must go");
  t.ExportToCSVFile(path);
  EXPECT_EQ(ReadFile(path), "1;one;A;9\n2;two;B;10\n3;three;A;\n4;four;b;2\n5;five;B;1\n6;six;A;10\n");

  // Replacing the store's text does not disturb the other table, whose records were loaded at
  // Open. A single record checks that the line is complete without neighbours.
  store.SetText("[O]\nStructure=OCount;Names\n1=1;only\n");
  TDataTable one(&store, "O");
  one.Open();
  one.ExportToCSVFile(path);
  EXPECT_EQ(ReadFile(path), "1;only\n");
  EXPECT_THROW(one.ExportToCSVFile(dir.File("no/such/folder.csv")), Exception);
}

TEST_F(DataTableViews, GridFilling) {
  LoadParts();
  TDataTable t(&store, "P");
  t.AddField("Kind", dtftString, "Kind", true);
  t.AddField("Size", dtftInt, "Size", false);
  t.Open();
  PlainGrid grid;
  grid.width = 500;
  t.FillStringGridWithAllTableValues(grid, true, true);
  // Size is declared as not visible, so code, name and Kind remain. Six records and the heading
  // make seven rows.
  EXPECT_EQ(grid.cols, 3);
  EXPECT_EQ(grid.rows, 7);
  EXPECT_EQ(grid.fixed, 1);
  EXPECT_EQ(grid.GetCell(0, 0), "ID");
  EXPECT_EQ(grid.GetCell(1, 0), "Name");
  EXPECT_EQ(grid.GetCell(2, 6), "A");
  EXPECT_EQ(grid.GetCell(1, 2), "two");
  // Code column: max(7 x 2, 8 x 1) = 14; strings 100 each; the name column takes the rest.
  EXPECT_EQ(grid.widths[0], 14);
  EXPECT_EQ(grid.widths[2], 100);
  EXPECT_EQ(grid.widths[1], 100 + 500 - 214 - 24);

  t.SetCurrentCode(4);
  // The row filled is the grid's selected one, whichever record the cursor is on: code 4 replaces
  // "one" in row 1. A caller has to keep the two in step.
  grid.row = 1;
  t.FillStringGridRowWithAllFieldsValues(grid);
  EXPECT_EQ(grid.GetCell(1, 1), "four");
}

TEST_F(DataTableViews, RestructureKeepsValuesAndAppendsNewColumns) {
  LoadParts();
  TDataTable t(&store, "P");
  t.AddField("PCount", dtftInt, true);
  t.AddField("Names", dtftString, true);
  t.AddField("Size", dtftString, true);
  t.AddField("Colour", dtftString, true);
  t.Open();
  // Values follow their column by name. Kind is not declared and is dropped, Size moves up to its
  // place, and Colour starts empty: "1=1;one;A;9" becomes "1=1;one;9;".
  t.Restructure();
  EXPECT_EQ(store.ReadStr("P", "Structure", ""), "PCount;Names;Size;Colour");
  EXPECT_EQ(t.FTableRecords.front(), "1=1;one;9;");
  EXPECT_EQ(t.FTableRecords.back(), "6=6;six;10;");
}

TEST_F(DataTableViews, CreateStructureWritesTheDefinedFields) {
  LoadParts();
  TDataTable t(&store, "P");
  t.AddField("Kind", dtftString, true);
  t.AddDefField("Label", [](TDataTable*) { return AnsiString("label"); });
  t.Open();
  // The computed field Label is written into the structure as well, and Size, which was not
  // declared, disappears from it.
  t.CreateStructure();
  EXPECT_EQ(store.ReadStr("P", "Structure", ""), "PCount;Names;Kind;Label");
  EXPECT_TRUE(t.DTStructureFieldExist("Label"));
  EXPECT_FALSE(t.DTStructureFieldExist("Size"));
  EXPECT_TRUE(t.IsModified());
}

TEST_F(DataTableViews, RefreshRebuildsTheFilteredView) {
  LoadParts();
  TDataTable t(&store, "P");
  AnsiString kind = "A";
  t.OnFilterRecord = [&](TDataTable* table) { return table->GetField("Kind") == kind; };
  t.Open();
  t.SetFiltered(true);
  EXPECT_EQ(Codes(t), (std::vector<std::int32_t>{1, 3, 6}));
  // The filter sees the new value through its reference, but the view is rebuilt by Refresh.
  kind = "B";
  t.Refresh();
  EXPECT_EQ(Codes(t), (std::vector<std::int32_t>{2, 5}));
  t.First();
  EXPECT_EQ(t.FCurrentCode, 2);
  // Reopening reloads from the store and filters again.
  t.Reopen();
  EXPECT_EQ(Codes(t), (std::vector<std::int32_t>{2, 5}));
}

TEST_F(DataTableViews, RestructureWhileFilteredConvertsEveryRecordOnce) {
  LoadParts();
  TDataTable t(&store, "P");
  t.AddField("PCount", dtftInt, true);
  t.AddField("Names", dtftString, true);
  t.AddField("Colour", dtftString, true);
  t.OnFilterRecord = [](TDataTable* table) { return table->FCurrentCode <= 2; };
  t.Open();
  t.SetFiltered(true);
  // The filter limits the view and not the conversion: codes 3 to 6 are outside the view and must
  // still get the new layout, or their values would no longer match the columns.
  t.Restructure();
  EXPECT_EQ(t.FTableRecords, (std::vector<AnsiString>{"1=1;one;", "2=2;two;", "3=3;three;",
                                                      "4=4;four;", "5=5;five;", "6=6;six;"}));
  EXPECT_EQ(t.GetRecordCount(), 2);
  EXPECT_EQ(t.FCurrentCode, 1);
}
