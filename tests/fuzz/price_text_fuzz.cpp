// The decrypted text of the price file and the data tables over it. Every section is opened
// as a table, every value read through each typed reader, a record appended as the data-table
// grid does, and the table written back. A table may refuse to open or to write back, but a
// refusal changes nothing; a write-back writes the whole table (every record read and the new
// one) and leaves every other section as it was.
#include <algorithm>
#include <string>
#include <vector>

#include "foundation/crypt_ini.h"
#include "foundation/data_table.h"
#include "foundation/system_helpers.h"
#include "fuzz_support.h"

namespace {

constexpr int kMaxTables = 8;
constexpr int kMaxRecords = 64;
constexpr int kMaxFields = 16;

// A store over a file that does not exist: it starts empty and is never written to disk.
std::unique_ptr<TCryptIniFile> NewStore() {
  auto store = std::make_unique<TCryptIniFile>("/nonexistent/tess-fuzz/zov.dat", false, TPriceKeyFiles{});
  return store;
}

void ReadEverything(TDataTable& table) {
  std::vector<AnsiString> values;
  table.First();
  for (int r = 0; r < table.GetRecordCount() && r < kMaxRecords; ++r, table.Next()) {
    fuzz::ReadsOrRefuses([&] { table.GetAllFieldsValues(values); }, "all values");
    for (int f = 0; f < table.GetFieldCount() && f < kMaxFields; ++f) {
      const AnsiString name = table.GetFieldDef(f)->Name;
      fuzz::ReadsOrRefuses([&] { table.GetField(name); }, "text field");
      fuzz::ReadsOrRefuses([&] { table.GetIntField(name); }, "int field");
      fuzz::ReadsOrRefuses([&] { table.GetFloatField(name); }, "float field");
      fuzz::ReadsOrRefuses([&] { table.GetBoolField(name); }, "bool field");
      fuzz::ReadsOrRefuses([&] { table.GetFieldByIndex(f); }, "field by index");
    }
  }
  fuzz::ReadsOrRefuses([&] { table.CodeExists(1); }, "code lookup");
  fuzz::ReadsOrRefuses([&] { table.FindKey(table.FNameFieldName, AnsiString("x")); }, "text lookup");
  for (int i = 0; i < table.GetRecordCount() && i < kMaxRecords; ++i)
    fuzz::ReadsOrRefuses([&] { table.GetCode(i); }, "code");
}

std::vector<AnsiString> SectionLines(const TCryptIniFile& store, const AnsiString& name) {
  std::vector<AnsiString> lines;
  store.ReadSectionLines(name, lines);
  return lines;
}

void OneTable(TCryptIniFile& store, const AnsiString& name) {
  const AnsiString before = store.GetText();
  TDataTable table(&store, name);
  if (!fuzz::ReadsOrRefuses([&] { table.Open(); }, "table open")) {
    FUZZ_CHECK(store.GetText() == before, "a table refused on open changed the price file");
    return;
  }
  ReadEverything(table);
  fuzz::ReadsOrRefuses(
      [&] {
        table.Append();
        table.SetField(table.FNameFieldName, "fuzz");
        table.Post();
      },
      "append");
  const std::vector<AnsiString> expected = table.FTableRecords;
  const bool writes = table.IsModified();
  const AnsiString beforeWrite = store.GetText();
  if (!fuzz::ReadsOrRefuses([&] { table.Close(); }, "write-back")) {
    FUZZ_CHECK(store.GetText() == beforeWrite, "a refused write-back changed the price file");
    return;
  }
  if (!writes) return;
  // The written text, read again, holds the whole table and every other section unchanged.
  auto written = NewStore();
  fuzz::MustWork([&] { written->SetText(store.GetText()); }, "written text");
  TDataTable again(written.get(), name);
  fuzz::MustWork([&] { again.Open(); }, "table reopened");
  FUZZ_CHECK(again.FTableRecords == expected, "records lost or changed by the write-back of " + name);
  auto original = NewStore();
  fuzz::MustWork([&] { original->SetText(beforeWrite); }, "text before the write-back");
  for (const AnsiString& other : original->ReadSections())
    if (!SameTextAscii(other, name))
      FUZZ_CHECK(SectionLines(*written, other) == SectionLines(*original, other),
                 "the write-back of " + name + " changed section " + other);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::Setup();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto store = NewStore();
  const AnsiString text(reinterpret_cast<const char*>(data), size);
  if (!fuzz::ReadsOrRefuses([&] { store->SetText(text); }, "price text")) return 0;
  std::vector<AnsiString> names = store->ReadSections();
  if (names.size() > kMaxTables) names.resize(kMaxTables);
  for (const AnsiString& name : names) OneTable(*store, name);
  store->DiscardChanges();
  return 0;
}
