// Damaged files from outside: the price file (encrypted and as ini text, with its data tables),
// the settings file and the stored grid-column text. Each valid input is cut short, overwritten
// byte by byte and given absurd numbers; every variant must either be read or be refused with
// our own exception, never crash. Run in the sanitizer build this also proves that no variant
// reads out of bounds, leaks or hits undefined behaviour. Fixed seeds: every run is the same.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "foundation/assertion.h"
#include "foundation/data_table.h"
#include "foundation/data_table_grid.h"
#include "foundation/registry.h"
#include "price_file_fixture.h"

using namespace price_test;

namespace {

// Cuts at a stride, single bytes overwritten (printable and not), and decimal numbers in the
// text replaced by ones no field could hold.
std::vector<std::string> TextMutations(const std::string& good, std::uint32_t seed, int cuts, int flips,
                                       int numbers) {
  std::vector<std::string> out;
  std::mt19937 rng(seed);
  const std::size_t stride = std::max<std::size_t>(1, good.size() / static_cast<std::size_t>(cuts));
  for (std::size_t n = 0; n < good.size(); n += stride) out.push_back(good.substr(0, n));
  const char special[] = {'\0', '\r', '\n', '=', ';', '[', ']', '\'', '#', '(', ')', '%', '"', ':', '-', '\x80', '\xff'};
  for (int i = 0; i < flips; ++i) {
    std::string s = good;
    const int changes = 1 + static_cast<int>(rng() % 3);
    for (int k = 0; k < changes; ++k) {
      const std::size_t at = rng() % s.size();
      s[at] = (rng() % 2) != 0 ? special[rng() % sizeof special] : static_cast<char>(rng());
    }
    out.push_back(std::move(s));
  }
  const char* huge[] = {"2147483647", "2147483648", "-2147483649", "99999999999999999999", "-1", "-0",
                        "1e308", "1e999", "nan", "-inf", "0x7fffffff", ""};
  std::vector<std::size_t> digits;
  for (std::size_t i = 0; i < good.size(); ++i)
    if (good[i] >= '0' && good[i] <= '9' && (i == 0 || !(good[i - 1] >= '0' && good[i - 1] <= '9')))
      digits.push_back(i);
  for (int i = 0; digits.size() > 0 && i < numbers; ++i) {
    std::string s = good;
    const std::size_t at = digits[rng() % digits.size()];
    std::size_t end = at;
    while (end < s.size() && ((s[end] >= '0' && s[end] <= '9') || s[end] == '.')) ++end;
    s.replace(at, end - at, huge[rng() % std::size(huge)]);
    out.push_back(std::move(s));
  }
  return out;
}

// Runs one read; our exceptions are an answer, anything else (a failed check, a library
// exception) is a fault of the reader.
template <typename F>
bool ReadsOrRefuses(const F& read, const std::string& what) {
  try {
    read();
    return true;
  } catch (const EAssertionFailed& e) {
    ADD_FAILURE() << what << ": failed check " << e.Message();
  } catch (const Exception&) {
  } catch (const std::exception& e) {
    ADD_FAILURE() << what << ": foreign exception " << e.what();
  }
  return false;
}

// Opens every table of the store, reads every field of every record through each reader and
// appends a record (the store is never written to its file).
void ReadAllTables(TCryptIniFile& store) {
  std::vector<AnsiString> sections;
  const AnsiString text = store.GetText();
  std::size_t pos = 0;
  while ((pos = text.find('[', pos)) != AnsiString::npos) {
    const std::size_t end = text.find(']', pos);
    if (end == AnsiString::npos) break;
    sections.push_back(text.substr(pos + 1, end - pos - 1));
    pos = end;
  }
  for (const AnsiString& name : sections) {
    if (!store.HasValue(name, "Structure")) continue;
    ReadsOrRefuses(
        [&] {
          TDataTable table(&store, name);
          table.Open();
          std::vector<AnsiString> values;
          table.First();
          for (int r = 0; r < table.GetRecordCount() && r < 1000; ++r, table.Next()) {
            table.GetAllFieldsValues(values);
            for (int f = 0; f < table.GetFieldCount(); ++f) {
              const AnsiString field = table.GetFieldDef(f)->Name;
              ReadsOrRefuses([&] { table.GetIntField(field); }, "int field");
              ReadsOrRefuses([&] { table.GetFloatField(field); }, "float field");
              ReadsOrRefuses([&] { table.GetBoolField(field); }, "bool field");
            }
            table.GetCode(r);
          }
          // A new record takes the next ident and code after the highest ones the file claims.
          ReadsOrRefuses(
              [&] {
                table.Append();
                table.Post();
              },
              "append");
          if (table.GetFieldCount() > 0) {
            const AnsiString first = table.GetFieldDef(0)->Name;
            ReadsOrRefuses([&] { table.FindKey(first, 1); }, "find key");
          }
          table.Close();
        },
        "table " + name);
  }
}

class CorruptInput : public ::testing::Test {
protected:
  void SetUp() override {
    previousHandler = SetDataInvalidHandler([](const AnsiString&) {});
  }
  void TearDown() override { SetDataInvalidHandler(previousHandler); }
  ScopedThrowingAssertions asserts;
  TDataInvalidHandler previousHandler;
};

}  // namespace

TEST_F(CorruptInput, PriceIniTextAndItsTables) {
  const std::string good = ReadFile(SampleFolder() + "/zov.ini");
  ASSERT_FALSE(good.empty());
  TempFolder dir;
  int read = 0;
  for (const std::string& text : TextMutations(good, 4242u, 300, 500, 300)) {
    TCryptIniFile store(dir.File("zov.dat"), false, SampleKeys());
    if (ReadsOrRefuses([&] { store.SetText(text); }, "ini text")) {
      ++read;
      ReadAllTables(store);
    }
    store.DiscardChanges();
  }
  EXPECT_GT(read, 0);
}

// The encrypted price file itself: cut or damaged, it is refused, never half read.
TEST_F(CorruptInput, EncryptedPriceFile) {
  const std::string good = ReadFile(SampleFolder() + "/zov.dat");
  ASSERT_FALSE(good.empty());
  TempFolder dir;
  const std::string path = dir.File("zov.dat");
  for (const std::string& bytes : TextMutations(good, 17u, 40, 60, 0)) {
    WriteFile(path, bytes);
    std::unique_ptr<TCryptIniFile> store;
    ReadsOrRefuses([&] { store = std::make_unique<TCryptIniFile>(path, false, SampleKeys()); }, "price file");
    if (store) store->DiscardChanges();
    store.reset();
    std::unique_ptr<TCryptIniFile> opened;
    ReadsOrRefuses([&] { OpenCryptIniFile(opened, path); }, "open price file");
    if (opened) opened->DiscardChanges();
  }
}

TEST_F(CorruptInput, SettingsFile) {
  RegistryTree tree;
  for (const char* key : {"", "Software", "Software\\Quenby Works", "Software\\Quenby Works\\Tessaline"}) tree[key];
  auto& values = tree["Software\\Quenby Works\\Tessaline\\App Settings"];
  values["Count"] = TRegValue::FromInteger(-3);
  values["Grid Step"] = TRegValue::FromReal(5.08);
  values["Paper Color"] = TRegValue::FromBinary("\xff\x00\x10\x7f", 4);
  values["Odd \"name\" 100%"] = TRegValue::FromString("a\tb\\c[d]\n\x7f");
  tree["Software\\Quenby Works\\Tessaline\\Recent"]["File1"] = TRegValue::FromString("/home/x/part.drw");
  const std::string good = FormatRegistryText(tree);
  ASSERT_EQ(ParseRegistryText(good), tree);

  TempFolder dir;
  const auto variants = TextMutations(good, 99u, 200, 600, 300);
  for (std::size_t i = 0; i < variants.size(); ++i) {
    RegistryTree parsed;
    if (!ReadsOrRefuses([&] { parsed = ParseRegistryText(variants[i]); }, "settings text")) continue;
    // Whatever was read writes out as a file that reads back the same.
    EXPECT_EQ(ParseRegistryText(FormatRegistryText(parsed)), parsed) << i;
  }
  // Through the store, as the program reads it: damaged files cost values, not the program.
  for (std::size_t i = 0; i < variants.size(); i += 25) {
    WriteFile(dir.File("settings.txt"), variants[i]);
    CSettingsStore store(dir.Path());
    ReadsOrRefuses(
        [&] {
          TRegValue v;
          store.GetValue("\\Software\\Quenby Works\\Tessaline\\App Settings", "Count", v);
          store.SubKeyNames("\\Software");
          store.SetValue("\\Software\\Quenby Works", "Written", TRegValue::FromInteger(1));
        },
        "settings store");
  }
}

TEST_F(CorruptInput, StoredGridColumns) {
  TDTGridColumns columns;
  columns.Add("Cost", "Cost", "Cost index - must see help", dtftFloat, 0);
  columns.Add("It's", "Line\r\nbreak", "", dtftSBool, -4)->Visible = false;
  columns.Add("Qty", "Quantity", "How many", dtftInt, 7);
  const std::string good = columns.WriteText();
  const std::string before = good;
  for (const std::string& text : TextMutations(good, 5u, 200, 600, 300)) {
    TDTGridColumns read;
    read.ReadText(good);
    try {
      read.ReadText(text);
      // What was read writes out as a text that reads back.
      TDTGridColumns again;
      again.ReadText(read.WriteText());
      EXPECT_EQ(again.WriteText(), read.WriteText());
    } catch (const EReadError&) {
      EXPECT_EQ(read.WriteText(), before) << "a refused text changed the columns";
    } catch (const std::exception& e) {
      ADD_FAILURE() << "foreign exception " << e.what() << " for " << text;
    }
  }
}

// A file that claims the highest record number there is leaves no number for a new record:
// the append is refused instead of wrapping round.
TEST_F(CorruptInput, TableClaimingTheHighestNumbersRefusesNewRecords) {
  TempFolder dir;
  for (const char* claim : {"MaxCode=2147483647\n", "MaxIdent=2147483647\n", "2147483647=5;Top\n"}) {
    TCryptIniFile store(dir.File("zov.dat"), false, SampleKeys());
    store.SetText(std::string("[T]\nStructure=TCount;Names\nTCount=1\n1=1;One\n") + claim);
    TDataTable table(&store, "T");
    table.Open();
    const int before = table.GetRecordCount();
    EXPECT_THROW(table.Append(), Exception) << claim;
    EXPECT_EQ(table.GetRecordCount(), before) << claim;
    store.DiscardChanges();
  }
}
