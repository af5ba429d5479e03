// Price-file texts that read soundly but could not be written back whole (found by fuzzing,
// tests/fuzz): such a table is refused when it opens, with a text that says why, or written back
// whole; never half, and a refused write changes nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/assertion.h"
#include "foundation/data_table.h"
#include "price_file_fixture.h"

using namespace price_test;

namespace {

struct WriteBack : EmptyStoreTest {
  void SetUp() override {
    previous = SetDataInvalidHandler([this](const AnsiString& message) { offered.push_back(message); });
  }
  void TearDown() override {
    SetDataInvalidHandler(previous);
    EmptyStoreTest::TearDown();
  }

  // Opens the table, appends a record named "New" and closes it (the write-back).
  void AppendOne(const AnsiString& table) {
    TDataTable t(&store, table);
    t.Open();
    t.Append();
    t.SetField("Names", "New");
    t.Close();
  }

  std::vector<AnsiString> Records(const AnsiString& text, const AnsiString& table) {
    TCryptIniFile reread(dir.File("other.dat"), false, SampleKeys());
    reread.SetText(text);
    TDataTable t(&reread, table);
    t.Open();
    return t.FTableRecords;
  }

  std::vector<AnsiString> offered;
  TDataInvalidHandler previous;
};

}  // namespace

// The record number is the record's identity in the file; two records of one number would
// both show, and the write-back would keep one.
TEST_F(WriteBack, TwoRecordsOfOneNumberAreRefusedOnOpen) {
  struct Case {
    const char* name;
    const char* records;
    const char* number;
  } cases[] = {
      {"same text", "5=1;One\n5=2;Two\n", "5"},
      {"same number written differently", "7=1;One\n007=2;Two\n", "7"},
      {"far apart", "1=1;A\n2=2;B\n3=3;C\n-4=4;D\n2=5;E\n", "2"},
  };
  for (const Case& c : cases) {
    store.SetText(std::string("[T]\nStructure=TCount;Names\n") + c.records);
    const AnsiString before = store.GetText();
    offered.clear();
    TDataTable t(&store, "T");
    try {
      t.Open();
      ADD_FAILURE() << c.name << ": opened";
    } catch (const EDataInvalid& e) {
      const std::string expected = std::string("Your pricing file is damaged: table \"T\" holds two records numbered ") +
                                   c.number + ". Please choose Order | Update Price File.";
      EXPECT_EQ(e.Message(), expected) << c.name;
      EXPECT_EQ(offered, std::vector<AnsiString>{expected}) << c.name;
    }
    EXPECT_FALSE(t.FActive) << c.name;
    EXPECT_EQ(store.GetText(), before) << c.name;
  }
  // A deleted line does not count: it is dropped on load and never written back.
  store.SetText("[T]\nStructure=TCount;Names\n5=Deleted\n5=1;One\n");
  TDataTable t(&store, "T");
  t.Open();
  EXPECT_EQ(t.GetRecordCount(), 1);
}

// A repeated section header (any letter case) is never reached by a read; the write-back goes
// to the section that was read, in its place, and leaves the repeated one alone.
TEST_F(WriteBack, RepeatedSectionIsWrittenWhereItWasRead) {
  store.SetText("[T]\nStructure=TCount;Names\n1=1;First\n[Other]\nk=v\n[t]\nStructure=TCount;Names\n9=9;Hidden\n");
  AppendOne("T");
  EXPECT_EQ(store.ReadSections(), (std::vector<AnsiString>{"T", "Other", "t"}));
  EXPECT_EQ(Records(store.GetText(), "T"), (std::vector<AnsiString>{"1=1;First", "2=2;New"}));
  EXPECT_NE(store.GetText().find("[t]\r\nStructure=TCount;Names\r\n9=9;Hidden\r\n"), std::string::npos);
}

// "[T]x]" names the section "T]x", and that header reads back the same: the table is written
// back whole.
TEST_F(WriteBack, SectionNameWithABracketIsWrittenBackWhole) {
  store.SetText("[T]x]\nStructure=T]xCount;Names\nMaxIdent=3\n1=1;One\n3=2;Two\n");
  AppendOne("T]x");
  EXPECT_EQ(Records(store.GetText(), "T]x"), (std::vector<AnsiString>{"1=1;One", "3=2;Two", "4=3;New"}));
}

// A table name with "=" cannot name its count line: the write-back is refused before the section
// changes, so no record, MaxIdent or MaxCode is lost.
TEST_F(WriteBack, UnwritableTableNameRefusesTheWholeWrite) {
  store.SetText("[T=x]\nStructure=T=xCount;Names\nMaxIdent=2\nMaxCode=2\n1=1;One\n2=2;Two\n");
  TDataTable t(&store, "T=x");
  t.Open();
  t.SetField("Names", "Changed");
  t.Post();
  const AnsiString before = store.GetText();
  EXPECT_THROW(t.Close(), Exception);
  EXPECT_EQ(store.GetText(), before);
  EXPECT_THROW(t.Pack(), Exception);
  EXPECT_EQ(store.GetText(), before);
}

// The store's own section write checks every line first.
TEST_F(WriteBack, SectionWriteRefusesBeforeAnyChange) {
  store.SetText("[S]\na=1\nb=2\n");
  const AnsiString before = store.GetText();
  struct Case {
    const char* name;
    std::vector<AnsiString> lines;
  } cases[] = {
      {"one ident twice", {"x=1", "y=2", "X=3"}},
      {"a comment ident", {"x=1", ";y=2"}},
      {"a line that reads as a header", {"x=1", "[y=2]"}},
      {"a line break in a value", {"x=1", "y=2\r\nz=3"}},
  };
  for (const Case& c : cases) {
    EXPECT_THROW(store.WriteSection("S", c.lines), Exception) << c.name;
    EXPECT_EQ(store.GetText(), before) << c.name;
  }
  store.WriteSection("S", {"x=1", "y=[2]"});
  std::vector<AnsiString> lines;
  store.ReadSectionLines("S", lines);
  EXPECT_EQ(lines, (std::vector<AnsiString>{"x=1", "y=[2]"}));
}
