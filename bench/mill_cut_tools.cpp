// Speed of the cutting-tool catalogue's answers that a milled part's pricing asks for every
// machining operation and every fabricator's mill: a tool by its code, the spindle speed and feed
// of a cut, and a tap search on the kept tap lists (beside one that builds them again).
#include <benchmark/benchmark.h>

#include <string>

#include "foundation/crypt_ini.h"
#include "mill/cut_tool_library.h"

namespace {

// A catalogue of 300 tools of every kind (a tap every ninth) over a store that is never written,
// with cutting data for eight material groups.
struct Catalogue {
  Catalogue() {
    std::string text =
        "[CUTTING_TOOLS_TABLE]\nStructure=CUTTING_TOOLS_TABLECount;Names;ShortName;SystemAbbreviation;CutsZ;CutsXY;"
        "Length;OverallLength;Diameter;UpperToolDiameter;ShankDiameter;Angle;AddDimension;MountType;OrderSurcharge;"
        "FluteMaterialCode;ToolType;QuantityOfEdges;ToolSubType;LifeDuration;Price;AddDimension2;TechField1\n";
    for (int i = 1; i <= 300; ++i) {
      const int type = i % 9;
      const double diameter = 0.0625 * (1 + i % 16);
      const std::string sub = type == 7 ? "M" : type == 3 ? "C" : "";
      text += std::to_string(i) + "=" + std::to_string(i) + ";Tool " + std::to_string(i) + ";T" + std::to_string(i) +
              ";;1;1;0.75;2.5;" + std::to_string(diameter) + ";" + std::to_string(diameter) + ";0.5;90;" +
              (type == 7 ? "0.03937008" : "0.0625") + ";S;0;3;" + std::to_string(type) + ";4;" + sub +
              ";2;20;" + std::to_string(diameter * 0.8) + ";\n";
    }
    text += "[MILL_FPM_SPEEDS]\nStructure=MILL_FPM_SPEEDSCount;Names;MaterialGroup;ToolType;FluteMaterialCode;MinFPM;"
            "MaxFPM\n";
    int row = 0;
    for (int group = 1; group <= 8; ++group)
      for (int category = 0; category <= 2; ++category)
        for (int flute = 1; flute <= 3; ++flute) {
          ++row;
          text += std::to_string(row) + "=" + std::to_string(row) + ";Speeds;" + std::to_string(group) + ";" +
                  std::to_string(category) + ";" + std::to_string(flute) + ";200;400\n";
        }
    text += "[MILL_CHIP_LOAD]\nStructure=MILL_CHIP_LOADCount;Names;FaceMilling;StraddleMilling;SlotMilling;"
            "SlabLightDutyMilling;SlabHeavyDutyMilling;EndMillingOverHalfDiam;EndMillingUnderHalfDiam;Sawing;"
            "ThreadMilling\n1=1;Loads;0.006;0.004;0.002;0.003;0.0025;0.002;0.003;0.0015;0.002\n";
    store.SetText(text);
    store.DiscardChanges();
    library = std::make_unique<CCutToolLibrary>(store);
  }
  ~Catalogue() { store.DiscardChanges(); }
  TCryptIniFile store{"/nonexistent/tessaline-bench/zov.dat", false, TPriceKeyFiles()};
  std::unique_ptr<CCutToolLibrary> library;
};

Catalogue& Shared() {
  static Catalogue catalogue;
  return catalogue;
}

void ToolByCode(benchmark::State& state) {
  CCutToolLibrary& library = *Shared().library;
  std::int32_t code = 0;
  for (auto _ : state) {
    code = code % 300 + 1;
    benchmark::DoNotOptimize(library.GetToolParams(code));
  }
}
BENCHMARK(ToolByCode);

void SpeedAndFeedOfACut(benchmark::State& state) {
  CCutToolLibrary& library = *Shared().library;
  double feed = 0, speed = 0, power = 0;
  for (auto _ : state) {
    library.CalcSpeedFeed(5, 8000, 400, 1.6, 280, 1, 0.2, 0.25, true, feed, speed, &power);
    benchmark::DoNotOptimize(feed);
  }
}
BENCHMARK(SpeedAndFeedOfACut);

// The same prefilter every time: the lists are kept.
void TapSearchOnKeptLists(benchmark::State& state) {
  CCutToolLibrary& library = *Shared().library;
  for (auto _ : state) {
    CTapInfo tap;
    tap.Thread.ThreadType = kThreadMetric;
    tap.Thread.NominalDiameter = 25.4;
    benchmark::DoNotOptimize(library.FindTapInfo(tap, kTapFieldDiameter, 0, kTapAllFields));
  }
}
BENCHMARK(TapSearchOnKeptLists);

// Prefilters that alternate: every search builds the lists from the tools table again.
void TapSearchRebuildingTheLists(benchmark::State& state) {
  CCutToolLibrary& library = *Shared().library;
  double value = 0;
  for (auto _ : state) {
    CTapInfo tap;
    tap.Thread.ThreadType = kThreadMetric;
    value = value == 0 ? 20.32 : 0;
    benchmark::DoNotOptimize(library.FindTapInfo(tap, 0, value, kTapFieldDrillDiameter));
  }
}
BENCHMARK(TapSearchRebuildingTheLists);

}  // namespace
