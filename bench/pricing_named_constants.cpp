// Speed of a named-constant lookup: every price step reads several, on the price-calculation
// thread, for every fabricator machine of every process.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "pricing/named_constants.h"

namespace {

// A store over a file that is never there, filled with every general constant.
struct GeneralSection {
  GeneralSection() {
    CGeneralDizuConstantsManager names(nullptr, "General");
    AnsiString text = "[General]\n";
    for (std::int32_t i = 0; i < names.GetCount(); ++i)
      text += names.GetConst(i)->Name + "=" + names.GetConst(i)->DefaultValue + "\n";
    store.SetText(text);
    store.DiscardChanges();
  }
  ~GeneralSection() { store.DiscardChanges(); }
  TCryptIniFile store{"/nonexistent/tessaline-bench/zov.dat", false, TPriceKeyFiles()};
};

void RealConstFromThePriceFile(benchmark::State& state) {
  static GeneralSection section;
  CGeneralDizuConstantsManager constants(&section.store, "General");
  for (auto _ : state) benchmark::DoNotOptimize(constants.GetRealConst("CorrugatedBoxDashedLineThicknessFactor"));
}
BENCHMARK(RealConstFromThePriceFile);

void RealConstDefault(benchmark::State& state) {
  CGeneralDizuConstantsManager constants(nullptr, "General");
  for (auto _ : state) benchmark::DoNotOptimize(constants.GetRealConst("corrugatedboxdashedlinethicknessfactor"));
}
BENCHMARK(RealConstDefault);

}  // namespace
