/*
 * Exercises TDataTable on sections of an ini-style store: opening a section as records, moving and
 * searching, reading and writing values, appending, deleting and saving. A test usually fills the
 * store with Load, opens a table on a section and works on the record under the cursor. Changes
 * travel in steps: a pending edit is posted into the table's records, Close or Pack puts the
 * records into the store, and ApplyUpdates writes the store to its file. Tests that provoke an
 * assertion hold a ScopedThrowingAssertions, so that it arrives as EAssertionFailed.
 */
#include "foundation/data_table.h"

#include <gtest/gtest.h>

#include <clocale>
#include <iterator>
#include <string>

#include "foundation/assertion.h"
#include "price_file_fixture.h"

using namespace price_test;

namespace {

struct StoreFixture : EmptyStoreTest {
  void Load(const std::string& text) { store.SetText(text); }
};

// The key letters differ in case, the stated maxima are too low, one column name is empty and two
// records are deleted, so opening has to cope with each of these. In "7=12;Bolt;2.5;x;1" the ident
// is 7 and the code 12.
const char* kTableText =
    "[T]\n"
    "Structure=TCount;Names;Price;;Flag\n"
    "tcount=99\n"
    "maxident=1\n"
    "MaxCode=2\n"
    "7=12;Bolt;2.5;x;1\n"
    "9=4;Nut;-2.9;y;\n"
    "30=Deleted\n"
    "31=Deleted\n"
    "11=10;Washer;0.125;w;0\n";

}  // namespace

using DataTable = StoreFixture;

TEST_F(DataTable, OpensTheSectionAsRecords) {
  Load(kTableText);
  TDataTable t(&store, "T");
  t.Open();
  // The count, special and deleted lines are gone; "30" is the deleted record's ident too.
  EXPECT_EQ(t.GetRecordCount(), 3);
  // The highest ident comes from the lines themselves: 31 belongs to a deleted record, which still
  // counts so that its ident is not given out again. The highest code is 12, from Bolt, not the
  // stated 2.
  EXPECT_EQ(t.GetMaxIdent(), 31);
  EXPECT_EQ(t.GetMaxCode(), 12);
  EXPECT_EQ(t.FCurrentCode, 12);
  EXPECT_EQ(t.GetCurrentIdent(), 7);
  EXPECT_EQ(t.GetField("names"), "Bolt");  // names ignore case
  EXPECT_EQ(t.GetField("NAMES"), "Bolt");
  EXPECT_EQ(t.GetField("Flag"), "x");      // the empty column name is skipped
  EXPECT_EQ(t.GetNameField(), "Bolt");
  EXPECT_DOUBLE_EQ(t.GetFloatField("Price"), 2.5);
  EXPECT_EQ(t.GetIntField("Price"), 2);
  EXPECT_TRUE(t.GetBoolField("Price"));
  EXPECT_EQ(t.GetSBoolField("Price"), "Yes");
  t.Next();
  // Integer reads drop the fraction towards zero: 2.9 below zero gives -2, not -3.
  EXPECT_EQ(t.GetIntField("Price"), -2);
  EXPECT_EQ(t.GetFieldByIndex(0), "4");
  // The record has fewer values than columns: a later column reads its last value.
  EXPECT_EQ(t.GetField("Flag"), "y");
  std::vector<AnsiString> values;
  t.GetAllFieldsValues(values);
  EXPECT_EQ(values, (std::vector<AnsiString>{"4", "Nut", "-2.9", "y", ""}));
  EXPECT_EQ(t.GetCode(2), 10);
}

TEST_F(DataTable, MissingColumnRaisesDataInvalidThroughTheHook) {
  Load(kTableText);
  TDataTable t(&store, "T");
  t.Open();
  AnsiString seen;
  // The hook gets the user's message, while the exception text carries "Internal error 2." in
  // front of it.
  TDataInvalidHandler previous = SetDataInvalidHandler([&](const AnsiString& m) { seen = m; });
  try {
    t.GetField("Weight");
    FAIL() << "no exception";
  } catch (const EDataInvalid& e) {
    EXPECT_STREQ(e.what(),
                 "Internal error 2. Your pricing file is out of date. Please choose Order | "
                 "Update Price File.");
  }
  EXPECT_EQ(seen, kPriceFileOutOfDateText);
  EXPECT_THROW(t.GetFloatField("Weight"), EDataInvalid);
  EXPECT_THROW(t.SetIntField("Weight", 1), EDataInvalid);
  // The handler writes to the local variable seen, so the previous one has to be back before this
  // test ends.
  SetDataInvalidHandler(previous);

  // A missing section opens as an empty table and fails on any stored column.
  TDataTable missing(&store, "NOT_THERE");
  missing.Open();
  EXPECT_EQ(missing.GetRecordCount(), 0);
  EXPECT_FALSE(missing.CodeExists(1));
  EXPECT_THROW(missing.GetField("Names"), EDataInvalid);
}

TEST_F(DataTable, RealsIgnoreTheProcessDecimalSeparator) {
  Load(kTableText);
  TDataTable t(&store, "T");
  t.Open();
  // Copied into a string because a later setlocale call may overwrite the buffer behind the
  // returned pointer. The locale belongs to the whole process and is put back at the end for the
  // tests that follow.
  std::string saved = std::setlocale(LC_NUMERIC, nullptr);
  if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) GTEST_SKIP() << "no de_DE locale";
  EXPECT_DOUBLE_EQ(t.GetFloatField("Price"), 2.5);
  EXPECT_EQ(t.GetFieldByIndex(1), "Bolt");
  std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST_F(DataTable, CursorAndEvents) {
  Load(kTableText);
  TDataTable t(&store, "T");
  int changes = 0;
  t.OnRecordChange = [&](TDataTable*) { ++changes; };
  t.Open();
  EXPECT_TRUE(t.GetBOF());
  t.Last();
  EXPECT_TRUE(t.GetEOF());
  int before = changes;
  t.Next();  // on the last record: no move, no event
  EXPECT_EQ(changes, before);
  EXPECT_EQ(t.GetCurrentRecord(), 2);
  EXPECT_TRUE(t.GotoRecord(0));
  EXPECT_FALSE(t.GotoRecord(3));
  t.MoveBy(10);  // held inside the view
  EXPECT_EQ(t.GetCurrentRecord(), 2);

  // An empty view still announces First and leaves the last values readable.
  t.EmptyTable();
  before = changes;
  t.First();
  EXPECT_EQ(changes, before + 1);
  EXPECT_EQ(t.GetField("Names"), "Washer");
}

TEST_F(DataTable, LookupsByCodeAndByText) {
  Load(
      "[T]\nStructure=TCount;Names\n"
      "1=5;a\n2=8;b\n3=5;duplicate\n4=9;c\n");
  TDataTable t(&store, "T");
  t.Open();
  EXPECT_TRUE(t.SetCurrentCode(5));
  EXPECT_EQ(t.GetField("Names"), "a");  // the lower position wins
  // CodeExists is more than a query: the cursor leaves record 0 and stands on record 3, where code
  // 9 was found.
  EXPECT_TRUE(t.CodeExists(9));
  EXPECT_EQ(t.GetCurrentRecord(), 3);
  EXPECT_EQ(t.GetSeqNumber(8), 1);
  EXPECT_EQ(t.GetName(9), "c");
  EXPECT_EQ(t.GetName(1234), "");
  // A new record makes the cache stale; the rebuild walks to the last record.
  t.Append(3);
  EXPECT_FALSE(t.CodeExists(77));
  EXPECT_EQ(t.GetCurrentRecord(), 4);
  EXPECT_EQ(t.FindRecNInIndex(t.GetCodeFieldName(), 8), 1);
  EXPECT_TRUE(t.FindKey("Names", AnsiString("b")));
  EXPECT_EQ(t.FCurrentCode, 8);
  // A failed search does not return the cursor to where it was: it stood on record 1 and ends on
  // the last record, 4.
  EXPECT_FALSE(t.FindKey("Names", AnsiString("B")));  // letter case counts
  EXPECT_EQ(t.GetCurrentRecord(), 4);
}

// The highest code moves on with every append, also when the given code is lower. From 10 it goes
// to 50, 51, 52 (for the explicit 20) and 53, so a generated code cannot meet one given by hand.
TEST_F(DataTable, GeneratedCodesNeverCollideWithExplicitOnes) {
  Load("[T]\nStructure=TCount;Names\n1=4;a\n2=10;b\n");
  TDataTable t(&store, "T");
  t.Open();
  EXPECT_EQ(t.GenNewCode(), 11);
  t.Append(50);
  EXPECT_EQ(t.FCurrentCode, 50);
  EXPECT_EQ(t.GetMaxCode(), 50);
  t.Append();
  EXPECT_EQ(t.FCurrentCode, 51);
  t.Append(20);  // below the highest: the highest still moves on by one
  t.Append();
  EXPECT_EQ(t.FCurrentCode, 53);
  // The maxima reach the store while the table is still open. Idents 1 and 2 plus four appended
  // records make 6.
  EXPECT_EQ(store.ReadInt("T", "MaxCode", 0), 53);
  EXPECT_EQ(store.ReadInt("T", "MaxIdent", 0), 6);

  TDataTable empty(&store, "E");
  empty.Open();
  EXPECT_EQ(empty.GenNewCode(), 1);
}

TEST_F(DataTable, WritingValues) {
  Load("[T]\nStructure=TCount;Names;Price;Flag\n1=3;a;1.5;0\n");
  TDataTable t(&store, "T");
  t.Open();
  // Line breaks are removed from a value, since a record has to stay on a single line of the
  // section.
  t.SetField("Names", "two\r\nlines");
  EXPECT_EQ(t.GetField("Names"), "twolines");
  EXPECT_EQ(t.GetState(), TDataTable::dsEdit);
  // A ";" would shift the later values: it is refused and nothing changes.
  try {
    t.SetField("Names", "a;b");
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_NE(std::string(e.what()).find("cannot contain \";\""), std::string::npos) << e.what();
  }
  EXPECT_EQ(t.GetField("Price"), "1.5");
  // Setting a whole record applies the same rule to each value, because one extra separator would
  // move "1" and "0" to the wrong columns.
  EXPECT_THROW(t.SetAllFieldsValues({"3", "x;y", "1", "0"}), Exception);

  EXPECT_THROW(t.AddField("x", dtftString, false), Exception);  // refused while open
  EXPECT_FALSE(t.FieldExist("x"));
}

TEST_F(DataTable, SetFieldByIndexConvertsByKind) {
  Load("[T]\nStructure=TCount;Names;Price;Count;Flag\n1=3;a;1.5;4;0\n");
  TDataTable t(&store, "T");
  // The kinds declared here decide how SetFieldByIndex converts a text, so they must be added
  // before Open, which closes the list of fields to changes.
  t.AddField("Price", dtftFloat, "Price", true);
  t.AddField("Count", dtftInt, "Count", true);
  t.AddField("Flag", dtftSBool, "Flag", true);
  t.Open();
  // Visible indexes: 0 code, 1 name, 2 price, 3 count, 4 flag.
  struct Case {
    int index;
    const char* text;
    const char* field;
    const char* stored;
  } cases[] = {
      {2, "-", "Price", "0"},     {2, "2.75", "Price", "2.75"}, {2, "abc", "Price", "0"},
      {3, "letters", "Count", "0"}, {3, "12", "Count", "12"},   {4, "x", "Flag", "1"},
      {4, "Yes", "Flag", "1"},    {4, "1", "Flag", "1"},        {4, "no", "Flag", "0"},
      {4, "", "Flag", "0"},       {1, "Renamed", "Names", "Renamed"},
  };
  // Text that is no number is stored as 0 in numeric fields and raises nothing. In the flag field
  // "x", "Yes" and "1" store 1, while "no" and the empty text store 0.
  for (const Case& c : cases) {
    t.SetFieldByIndex(c.index, c.text);
    EXPECT_EQ(t.GetField(c.field), c.stored) << c.index << " " << c.text;
  }
  // The last flag case stored "0", which reads as "No" through the declared kind. There are five
  // visible fields, so index 5 is the first one refused.
  EXPECT_EQ(t.GetFieldByIndex(4), "No");
  EXPECT_THROW(t.GetFieldByIndex(5), Exception);

  // With the code field hidden, visible index 0 is the name; position 0 is still the code.
  t.SetShowCodeField(false);
  t.SetFieldByIndex(0, "Hidden code");
  EXPECT_EQ(t.GetField("Names"), "Hidden code");
  EXPECT_EQ(t.GetFieldByIndex(0), "3");
}

TEST_F(DataTable, WordsForNonFiniteValuesAreNoNumbers) {
  // The number readers of the library take these words; a price, a size or a rate never is one.
  const char* words[] = {"nan", "NaN", "inf", "-INFINITY", "+Inf", "nan(1)", "1e999"};
  std::string text = "[T]\nStructure=TCount;Names;Price\n";
  for (std::size_t i = 0; i < std::size(words); ++i)
    text += std::to_string(i + 1) + "=" + std::to_string(i + 1) + ";w;" + words[i] + "\n";
  // Record i holds word i, so the first loop below can step through words and records together.
  Load(text);
  TDataTable t(&store, "T");
  t.AddField("Price", dtftFloat, "Price", true);
  t.Open();
  for (const char* word : words) {
    SCOPED_TRACE(word);
    EXPECT_THROW(t.GetFloatField("Price"), EConvertError);
    EXPECT_THROW(t.GetIntField("Price"), EConvertError);
    // Reading by index converts according to the declared kind and therefore fails too, whereas
    // GetField returns the stored text without conversion.
    EXPECT_THROW(t.GetFieldByIndex(2), EConvertError);
    t.Next();
  }
  // Typed into a real field they store 0, as any other text that is not a number.
  t.First();
  for (const char* word : words) {
    t.SetFieldByIndex(2, word);
    EXPECT_EQ(t.GetField("Price"), "0") << word;
  }
}

TEST_F(DataTable, OverlongValueIsAClearErrorNotAnAssertion) {
  std::string longValue(600, 'v');
  Load("[T]\nStructure=TCount;Names\n1=3;" + longValue + "\n");
  TDataTable t(&store, "T");
  t.Open();
  // Turns a failed assertion into an exception, so the handlers below can tell it from the
  // ordinary error that is expected here.
  ScopedThrowingAssertions throwing;
  try {
    t.GetField("Names");
    FAIL() << "no exception";
  } catch (const EAssertionFailed&) {
    FAIL() << "an assertion";
  } catch (const Exception& e) {
    EXPECT_NE(std::string(e.what()).find("longer than 512"), std::string::npos) << e.what();
  }
  // The limit includes 512 itself: 513 characters are refused and 512 are stored and read back
  // whole.
  EXPECT_THROW(t.SetField("Names", std::string(513, 'w')), Exception);
  t.SetField("Names", std::string(512, 'w'));
  EXPECT_EQ(t.GetField("Names").size(), 512u);
}

TEST_F(DataTable, CloseWritesTheSectionBack) {
  Load(kTableText);
  {
    TDataTable t(&store, "T");
    t.Open();
    t.SetField("Names", "Big bolt");
    t.Append();
    t.SetField("Names", "New");
    t.Close();
  }
  std::vector<AnsiString> lines;
  // The new record takes ident 32 and code 13, one above the highest 31 and 12. The deleted lines
  // and both maxima are absent, and the count is rewritten from the stated 99 to 4.
  store.ReadSectionLines("T", lines);
  // The edit is posted by Append; the new record has one value per named column.
  EXPECT_EQ(lines, (std::vector<AnsiString>{"7=12;Big bolt;2.5;x;1", "9=4;Nut;-2.9;y;",
                                            "11=10;Washer;0.125;w;0", "32=13;New;;",
                                            "Structure=TCount;Names;Price;;Flag", "TCount=4"}));
}

TEST_F(DataTable, ReadOnlyStoreRefusesTableWrites) {
  Load(kTableText);
  store.FReadOnly = true;
  TDataTable t(&store, "T");
  t.Open();
  EXPECT_EQ(t.GetField("Names"), "Bolt");
  ScopedThrowingAssertions throwing;
  // A read-only store still allows opening and reading; the append is what trips the assertion.
  EXPECT_THROW(t.Append(), EAssertionFailed);
  store.FReadOnly = false;
}

TEST_F(DataTable, FieldDefinitions) {
  Load(kTableText);
  TDataTable t(&store, "T");
  // A computed field: the function receives the value of TCount, here code 12, and its result "24"
  // becomes the field's text. Nothing is stored for it in the record.
  t.AddDefField("Twice", "Price", "", "TCount",
                TDTIntFunc([](std::int32_t code) { return std::to_string(code * 2); }));
  // Field names are compared without regard to case, so "twice" is a duplicate of "Twice".
  EXPECT_THROW(t.AddField("twice", dtftInt, true), Exception);
  t.Open();
  EXPECT_EQ(t.GetFieldIndex(t.GetCodeFieldName()), 0);
  EXPECT_EQ(t.GetFieldIndex("Names"), 1);
  EXPECT_EQ(t.GetField("Twice"), "24");
  // Index 2 is the computed field, because Price is a stored column that was not declared as a
  // field of this table.
  EXPECT_EQ(t.GetFieldByIndex(2), "24");
  EXPECT_EQ(t.GetCaptionForField(0), "ID");
  EXPECT_EQ(t.GetToolTipForField("Names"), "Name");
  EXPECT_THROW(t.RemoveDefField("Twice"), Exception);
  ScopedThrowingAssertions throwing;
  EXPECT_THROW(t.GetCaptionForField(-1), EAssertionFailed);
  EXPECT_THROW(t.GetCaptionForField("nope"), EAssertionFailed);
  // With three records position 3 is the first invalid one. This check has to come last, since
  // LastAssertionText reports the latest failure.
  EXPECT_THROW(t.GetCode(3), EAssertionFailed);
  EXPECT_NE(LastAssertionText().find("Index >= 0 && Index < FRecordCount"), std::string::npos);
}

TEST(DataTableSample, TablesOpenFromTheSamplePriceFile) {
  TCryptIniFile store(SampleFolder() + "/zov.dat", false, SampleKeys());
  // The sample is shared, so the store is made read-only before a table is opened on it.
  store.FReadOnly = true;
  TDataTable raw(&store, "RAW_MATERIALS_TABLE");
  // Tells the table which column GetNameField reads, as this section keeps its names in "MatName"
  // and not in "Names".
  raw.FNameFieldName = "MatName";
  raw.Open();
  // As many records as the sample's plain text declares (the sample grows with every table).
  const std::string plain = ReadFile(SampleFolder() + "/zov.ini");
  // The leading line break ties the key to the start of a line. stoi then reads the digits after
  // "=" and stops at the end of that line.
  const std::string countKey = "\nRAW_MATERIALS_TABLECount=";
  const std::size_t at = plain.find(countKey);
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(raw.GetRecordCount(), std::stoi(plain.substr(at + countKey.size())));
  EXPECT_GE(raw.GetRecordCount(), 9);
  ASSERT_TRUE(raw.SetCurrentCode(2));
  EXPECT_EQ(raw.GetNameField(), "Stainless steel 304");
  EXPECT_DOUBLE_EQ(raw.GetFloatField("Density"), 0.289);
  EXPECT_EQ(raw.GetIntField("GroupCode"), 2);
  raw.Close();
  EXPECT_FALSE(store.IsModified());
}

TEST_F(DataTable, RecordTextValuesByColumn) {
  // The table is not opened, as these functions work purely on the text they are given.
  TDataTable t(&store, "T");
  struct GetCase {
    const char* text;
    std::int32_t column;
    const char* value;
  } gets[] = {
      {"12;x;y", 0, "12"}, {"12;x;y", 1, "x"},  {"12;x;y", 2, "y"},
      {"12;x", 2, "x"},     // beyond the last separator: the last value
      {"whole", 3, "whole"},  // no separator: the whole text for every column
      {"a;b;c", -1, "a"},   // no column: up to the first separator
      {";;", 1, ""},       {"", 0, ""},
  };
  for (const GetCase& c : gets)
    EXPECT_EQ(t.DTGetFieldValueFromCSVString(c.text, c.column), c.value) << c.text << " " << c.column;

  struct SetCase {
    const char* text;
    std::int32_t column;
    const char* value;
    bool stored;
    const char* result;
  } sets[] = {
      {"1;a;b", 1, "z", true, "1;z;b"},     {"1;a;b", 2, "z", true, "1;a;z"},
      {"1;a;b", 0, "9", true, "9;a;b"},     {"1;a;b", 3, "z", false, "1;a;b"},
      {"1;a;b", -1, "z", false, "1;a;b"},   {"only", 0, "z", false, "only"},
      {"1;;", 1, "x\r\ny", true, "1;xy;"},  {"1;a", 1, "", true, "1;"},
  };
  // Writing is stricter than reading: a column past the end or a text without any separator is
  // refused and left unchanged, where a read would return the last value or the whole text.
  for (const SetCase& c : sets) {
    AnsiString text = c.text;
    EXPECT_EQ(TDataTable::DTSetFieldValueToCSVString(text, c.value, c.column), c.stored)
        << c.text << " " << c.column;
    EXPECT_EQ(text, c.result) << c.text << " " << c.column;
  }

  // "abc" and its terminator fill the four bytes exactly. "abcd" would need five and trips the
  // assertion instead of being cut short.
  char buffer[4];
  t.DTGetFieldValueFromCSVString("1;abc;d", 1, buffer, sizeof(buffer));
  EXPECT_STREQ(buffer, "abc");
  ScopedThrowingAssertions throwing;
  EXPECT_THROW(t.DTGetFieldValueFromCSVString("1;abcd;d", 1, buffer, sizeof(buffer)),
               EAssertionFailed);
}

TEST_F(DataTable, DeleteRemovesTheCurrentRecord) {
  Load(kTableText);
  TDataTable t(&store, "T");
  int before = 0, after = 0;
  t.OnBeforeDelete = [&](TDataTable*) { ++before; };
  t.OnAfterDelete = [&](TDataTable*) { ++after; };
  t.Open();
  ASSERT_TRUE(t.SetCurrentCode(4));
  // Deleting record 1 of three leaves the cursor on record 0, which is Bolt with code 12.
  t.Delete();
  EXPECT_EQ(t.GetRecordCount(), 2);
  EXPECT_EQ(t.GetCurrentRecord(), 0);
  EXPECT_EQ(t.FCurrentCode, 12);
  EXPECT_FALSE(t.CodeExists(4));  // the cache was rebuilt without it
  EXPECT_TRUE(t.IsModified());
  EXPECT_EQ(before, 1);
  EXPECT_EQ(after, 1);
  t.Delete();
  t.Delete();
  EXPECT_TRUE(t.IsEmpty());
  t.Delete();  // nothing left: the events still fire
  // One delete by code, two that empty the table and one on the empty table make four pairs of
  // events, so a handler cannot assume that there is a current record.
  EXPECT_EQ(before, 4);
  EXPECT_EQ(after, 4);
  t.Close();
  std::vector<AnsiString> lines;
  store.ReadSectionLines("T", lines);
  EXPECT_EQ(lines, (std::vector<AnsiString>{"Structure=TCount;Names;Price;;Flag", "TCount=0"}));
}

TEST_F(DataTable, DeleteWhileFilteredKeepsTheOtherRecords) {
  Load("[T]\nStructure=TCount;Names\n1=1;a\n2=2;b\n3=3;c\n4=4;d\n");
  TDataTable t(&store, "T");
  t.OnFilterRecord = [](TDataTable* table) { return table->FCurrentCode != 1; };
  t.Open();
  t.SetFiltered(true);
  ASSERT_TRUE(t.GotoRecord(1));  // code 3, line 2
  ASSERT_EQ(t.FCurrentCode, 3);
  t.Delete();
  EXPECT_EQ(t.GetRecordCount(), 2);
  EXPECT_EQ(t.FTableRecords, (std::vector<AnsiString>{"1=1;a", "2=2;b", "4=4;d"}));
  t.Last();
  EXPECT_EQ(t.FCurrentCode, 4);
}

TEST_F(DataTable, PackRewritesTheSection) {
  Load(kTableText + std::string("[Other]\nkeep=1\n"));
  TDataTable t(&store, "T");
  t.Open();
  t.Append(40);
  // Writes the section while the table is open, including the record just appended. The order
  // differs from that of Close: structure, highest ident and count come before the records.
  t.Pack();
  std::vector<AnsiString> lines;
  store.ReadSectionLines("T", lines);
  // MaxCode is not written; the next load finds it again from the records.
  EXPECT_EQ(lines, (std::vector<AnsiString>{"Structure=TCount;Names;Price;;Flag", "MaxIdent=32",
                                            "TCount=4", "7=12;Bolt;2.5;x;1", "9=4;Nut;-2.9;y;",
                                            "11=10;Washer;0.125;w;0", "32=40;;;"}));
  EXPECT_EQ(store.ReadStr("Other", "keep", ""), "1");
  TDataTable again(&store, "T");
  again.Open();
  EXPECT_EQ(again.GetMaxCode(), 40);
  EXPECT_EQ(again.GetRecordCount(), 4);
}

TEST_F(DataTable, ApplyUpdatesWritesTheStoreToItsFile) {
  Load(kTableText);
  TDataTable t(&store, "T");
  t.Open();
  t.SetField("Names", "Hex bolt");
  // Close brings the edit into the store, and ApplyUpdates then writes the store to disk. In the
  // opposite order the file would lack the edit.
  t.Close();
  t.ApplyUpdates();
  EXPECT_FALSE(store.IsModified());
  // A second store with the same keys reads the file afresh, so the value cannot come from memory.
  TCryptIniFile reread(dir.File("zov.dat"), false, SampleKeys());
  TDataTable r(&reread, "T");
  r.Open();
  EXPECT_EQ(r.GetNameField(), "Hex bolt");
}

TEST_F(DataTable, ChangeLogSeesEveryFieldWrite) {
  Load(kTableText);
  TDataTable t(&store, "T");
  t.Open();
  std::vector<AnsiString> fields;
  int records = 0;
  TDTLogInfo info;
  info.LogName = "changes";
  info.FieldTextFunc = [&](const AnsiString& name) {
    fields.push_back(name);
    return name;
  };
  info.RecordTextFunc = [&](TDataTable*) {
    ++records;
    return AnsiString("record");
  };
  t.LogAllChanges(info);
  // Each logged write calls both functions once, the first with the field's name. Three writes, of
  // which the integer one is skipped, give two calls.
  t.SetField("Names", "x");
  t.SetFloatField("Price", 3.5);
  t.SetIntField("Flag", 0);  // integer writes are not logged
  EXPECT_EQ(fields, (std::vector<AnsiString>{"Names", "Price"}));
  EXPECT_EQ(records, 2);
  EXPECT_EQ(t.GetField("Price"), "3.5");
}
