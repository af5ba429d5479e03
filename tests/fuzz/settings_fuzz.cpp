// The settings file ("settings.txt" of the settings folder), damaged or written by hand. A
// damaged line costs that value and never the file: whatever is read writes out as a text that
// reads back the same, every value answers the typed reads, and a change through the store
// writes back every value that was read.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/registry.h"
#include "fuzz_support.h"

namespace {

constexpr const char* kAppSettings = "Software\\Quenby Works\\Tessaline\\App Settings";

void ReadEveryValue(TRegistry& reg, const RegistryTree& tree) {
  for (const auto& [key, values] : tree) {
    if (!reg.OpenKeyReadOnly("\\" + key)) continue;
    std::vector<AnsiString> names;
    reg.GetKeyNames(names);
    reg.GetValueNames(names);
    for (const AnsiString& name : names) {
      fuzz::ReadsOrRefuses([&] { reg.ReadString(name); }, "string value");
      fuzz::ReadsOrRefuses([&] { reg.ReadInteger(name); }, "integer value");
      fuzz::ReadsOrRefuses([&] { reg.ReadFloat(name); }, "real value");
      fuzz::ReadsOrRefuses([&] { reg.ReadBinary(name); }, "binary value");
      fuzz::ReadsOrRefuses(
          [&] {
            std::uint8_t buffer[8];
            reg.ReadBinaryData(name, buffer, sizeof buffer);
          },
          "binary buffer");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::Setup();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const AnsiString text(reinterpret_cast<const char*>(data), size);
  RegistryTree tree;
  if (!fuzz::ReadsOrRefuses([&] { tree = ParseRegistryText(text); }, "settings text")) return 0;
  RegistryTree again;
  fuzz::MustWork([&] { again = ParseRegistryText(FormatRegistryText(tree)); }, "settings written");
  FUZZ_CHECK(again == tree, "settings read back different");

  // Through the store, as the program reads it.
  const AnsiString folder = SettingsFolder();
  std::filesystem::create_directories(folder);
  {
    std::ofstream out(folder + "/settings.txt", std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
  }
  auto store = std::make_shared<CSettingsStore>(folder);
  TRegistry reg(store);
  ReadEveryValue(reg, tree);
  fuzz::MustWork(
      [&] {
        TRegistry writer(store);
        writer.OpenKey(AnsiString("\\") + kAppSettings, true);
        writer.WriteInteger("Fuzz", 1);
      },
      "settings change");
  RegistryTree expected = tree;
  for (const char* key : {"Software", "Software\\Quenby Works", "Software\\Quenby Works\\Tessaline"}) expected[key];
  expected[kAppSettings]["Fuzz"] = TRegValue::FromInteger(1);
  FUZZ_CHECK(store->Snapshot() == expected, "a change through the store lost or changed values");
  return 0;
}
