// A perforated laser plate's facts and solid through the program's own path: a stainless steel
// 304 plate 1.5 mm thick with N round holes of 3 mm on a grid of 5 mm (N = 100, 1,000 and 3,000),
// drawn in the running program's Top view as the job's part. Timed: the part's facts as a price
// calculator or an expert asks for them (CPart::ComputeProperties on a changed design: the
// design copied, the sheet machine's regions, the flat figures and the plate's solid from the
// start-up's builder), the solid alone from the builder on the machines' copy, and the 3D
// preview's model from the request the preview window makes. Goals: growth no faster than
// N log N (the complexity lines), a 3,000-hole plate's facts in well under a second.
//
// The program starts as main starts it, so the benchmark runs on an X screen (xvfb-run) with
// settings of its own: a scratch folder unless TESSALINE_CONFIG_DIR and XDG_DATA_HOME are set.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "program_bench_start.h"
#include "app/ui/main_form.h"
#include "editor/editor_control.h"
#include "jobs/job.h"
#include "jobs/part.h"
#include "jobs/part_solids.h"
#include "jobs/vellworks.h"
#include "part3d/preview_model.h"
#include "part3d/support/customer_designs.h"
#include "program/support/ordered_part.h"

namespace {

constexpr double kPitch = 5.0;
constexpr double kHoleRadius = 1.5;
constexpr double kThickness = 1.5;
constexpr std::int32_t kStainless304 = 2;

std::filesystem::path Scratch() {
  static const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("tess-bench-plate-" + std::to_string(::getpid()));
  return folder;
}

// The plate of n holes, as square a grid as n allows, drawn as the job's part.
CPart& DrawPlate(int n) {
  const int columns = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(n))));
  const int rows = (n + columns - 1) / columns;
  customer_designs::TDesign d;
  d.Kind = customer_designs::TKind::Plate;
  d.Thickness = kThickness;
  d.Outlines.push_back(customer_designs::Rect(0, 0, columns * kPitch + 5, rows * kPitch + 5, 0, "plate"));
  for (int k = 0; k < n; ++k)
    d.Outlines.push_back(customer_designs::Circle(5 + kPitch * (k % columns), 5 + kPitch * (k / columns), kHoleRadius, 0,
                                                  "hole"));
  MainForm->NewDesign();
  CCollectionDrawingContainer* design = MainForm->Editor().GetDesign();
  customer_designs::DrawDesign(d, *dynamic_cast<CMachineDrawingContainer*>(design->GetContainer(0)));
  CJob& job = *Vellworks->GetJob();
  program_test::GiveJobCustomerAndMaterial(job, kThickness, kStainless304);
  MainForm->Works()->UpdateUsedMachines();
  return *job.GetPart();
}

void BM_PlateFacts(benchmark::State& state) {
  CPart& part = DrawPlate(static_cast<int>(state.range(0)));
  TPartProperties facts;
  for (auto _ : state) {
    // As after an edit: the kept facts are out of date.
    part.SetAllOutdated(true);
    part.ComputeProperties(nullptr, facts, false, false);
  }
  state.counters["volume"] = facts.Volume;
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_PlateFacts)->Arg(100)->Arg(1000)->Arg(3000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_PlateSolid(benchmark::State& state) {
  CPart& part = DrawPlate(static_cast<int>(state.range(0)));
  // The copy the facts build on: the machines' regions processed.
  std::unique_ptr<CCollectionDrawingContainer> copy(MainForm->Editor().GetDesign()->CreateManufacturingCopy(0, true));
  part.ProcessRegionsForMachines(copy.get(), nullptr);
  IPartSolidBuilder* builder = GetPartSolidBuilder();
  if (builder == nullptr) {
    state.SkipWithError("no solid builder installed");
    return;
  }
  double volume = 0.0;
  for (auto _ : state) {
    std::unique_ptr<IPartSolid> solid = builder->BuildFlatPart(part, *copy);
    state.PauseTiming();
    volume = solid != nullptr ? solid->GetVolume() : 0.0;
    solid.reset();
    state.ResumeTiming();
  }
  state.counters["volume"] = volume;
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_PlateSolid)->Arg(100)->Arg(1000)->Arg(3000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_PlatePreviewModel(benchmark::State& state) {
  CPart& part = DrawPlate(static_cast<int>(state.range(0)));
  CCollectionDrawingContainer& design = *MainForm->Editor().GetDesign();
  std::size_t faces = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<TPreviewModelRequest> request = MakePreviewModelRequest(design, &part, PreviewModelKindOf(part));
    state.ResumeTiming();
    TPreviewModelResult result = BuildPreviewModel(*request);
    state.PauseTiming();
    faces = 0;
    if (result.Model != nullptr)
      for (C3DPrimitive* solid : *result.Model) faces += solid != nullptr ? static_cast<std::size_t>(solid->Faces.GetCount()) : 0;
    result = TPreviewModelResult();
    request.reset();
    state.ResumeTiming();
  }
  state.counters["faces"] = static_cast<double>(faces);
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_PlatePreviewModel)->Arg(100)->Arg(1000)->Arg(3000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace

int main(int argc, char** argv) { return bench_start::RunInProgram(argc, argv, Scratch()); }
