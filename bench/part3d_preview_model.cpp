// The 3D preview's whole rebuild of the sample designs, as its worker runs it after the poll
// made the request (the design copy, taken on the main thread, is timed too): the milled plate
// (120 x 80 x 10, four pockets, a chamfered outline and a boss) and the block with four tapped
// holes as machined models, the laser-cut perforated plate of 100 holes as a flat sheet model,
// and the bracket (120 x 160 with two 30 mm flanges) as a folded sheet model. Goal: each under 100 ms.
// Making the design is not timed.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>

#include <cfloat>
#include <cstdlib>
#include <filesystem>

#include <memory>

#include "drawing/circular.h"
#include "drawing/collection.h"
#include "forming/bender.h"
#include "machines/comment_machine.h"
#include "machines/machine_types.h"
#include "mill/mill_params.h"
#include "model3d/design_copy.h"
#include "part3d/preview_model.h"
#include "editor/ui/opengl_panel.h"
#include "part3d/ui/render_viewer_form.h"
#include "support/bent_design.h"
#include "support/machined_design.h"

namespace {

using bent_design::BentDesign;
using machined_design::Design;

// A laser-cut plate of 100 holes: the sheet model, as the preview builds it for a laser part.
void PerforatedPlate(BentDesign& d) {
  const int columns = 10, rows = 10;
  d.Rect(0, 0, (columns - 1) * 10.0 + 20, (rows - 1) * 10.0 + 20);
  for (int k = 0; k < columns * rows; ++k) {
    CCircle* hole = d.Top().AddCircleForMachine(mtLaserCutter, true, 10 + 10.0 * (k % columns), 10 + 10.0 * (k / columns), 3);
    hole->MachineType = mtLaserCutter;
  }
}

void Bracket(BentDesign& d) {
  d.Rect(0, 0, 120, 160);
  d.Bend(0, 30, 120, 30, 90);
  d.Bend(0, 130, 120, 130, 90);
}

void RegisterLineClasses() {
  RegisterMillParamsClass();
  RegisterBenderParamsClass();
  RegisterCommentParamsClass();
}

void Machined(benchmark::State& state, void (*draw)(Design&), bool tapped) {
  RegisterLineClasses();
  int solids = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto design = std::make_unique<Design>();
    draw(*design);
    state.ResumeTiming();
    auto request = MakePreviewModelRequest(design->collection, nullptr, kPreviewMachinedModel);
    request->HasPart = true;
    request->UsesTapping = tapped;
    request->FlattenDeep = true;
    request->MainMachineType = mtMill;
    TPreviewModelResult result = BuildPreviewModel(*request);
    solids = result.Model != nullptr ? result.Model->GetCount() : 0;
    benchmark::DoNotOptimize(result);
  }
  if (solids == 0) state.SkipWithError("no model was built");
}

void BM_PreviewMilledPlate(benchmark::State& state) { Machined(state, machined_design::SampleMilledPlate, false); }
void BM_PreviewTappedBlock(benchmark::State& state) { Machined(state, machined_design::SampleTappedBlock, true); }

void Sheet(benchmark::State& state, void (*draw)(BentDesign&), bool bent) {
  RegisterLineClasses();
  bool built = false;
  for (auto _ : state) {
    state.PauseTiming();
    auto design = std::make_unique<BentDesign>();
    draw(*design);
    state.ResumeTiming();
    auto request = std::make_unique<TPreviewModelRequest>();
    request->Kind = kPreviewSheetModel;
    request->HasPart = true;
    request->Copy.reset(CContainersConverter().Convert(&design->collection, true));
    CDrawingContainer* top = request->Copy->GetContainer(0);
    for (int i = 0; i < top->GetGraphObjCount(); ++i)
      if (top->GetGraphObj(i)->MachineType == mtBending) request->BendLines.push_back(top->GetGraphObj(i));
    TPreviewModelResult result = BuildPreviewModel(*request);
    built = result.Model != nullptr && result.Model->GetCount() > 0 && result.FlatLayout != bent;
    benchmark::DoNotOptimize(result);
  }
  if (!built) state.SkipWithError(bent ? "the part was not folded" : "no model was built");
}

void BM_PreviewPerforatedPlate(benchmark::State& state) { Sheet(state, PerforatedPlate, false); }
void BM_PreviewBracket(benchmark::State& state) { Sheet(state, Bracket, true); }

// The display list of the largest sample model (the perforated plate's 100 holes cut by the
// machined builder, smoothed and triangulated), compiled in the preview window's context on the
// X screen. Goal: under 20 ms.
void BM_PreviewDisplayList(benchmark::State& state) {
  RegisterLineClasses();
  // The window keeps its placement in the settings: a scratch folder's, not the user's.
  static const std::string settings = std::filesystem::temp_directory_path().string() + "/tess-bench-preview";
  setenv("TESSALINE_CONFIG_DIR", settings.c_str(), 0);
  static int argc = 1;
  static char name[] = "bench_part3d_preview_model";
  static char* argv[] = {name, nullptr};
  static QApplication* app = QApplication::instance() != nullptr ? nullptr : new QApplication(argc, argv);
  static_cast<void>(app);
  Design design;
  {
    using namespace machined_design;
    design.Rect(Top, 0, 0, 110, 110, 10);
    for (int k = 0; k < 100; ++k) design.Circle(Top, 10 + 10.0 * (k % 10), 10 + 10.0 * (k / 10), 3, 0);
  }
  auto request = MakePreviewModelRequest(design.collection, nullptr, kPreviewMachinedModel);
  TPreviewModelResult result = BuildPreviewModel(*request);
  TRenderViewerForm form(nullptr, DBL_MAX, nullptr, nullptr, nullptr, nullptr, nullptr);
  form.resize(400, 300);
  form.show();
  QElapsedTimer waited;
  waited.start();
  while (form.Panel()->context() == nullptr && waited.elapsed() < 10000) QApplication::processEvents();
  int faces = result.Model != nullptr && result.Model->GetCount() > 0 ? (*result.Model)[0]->Faces.GetCount() : 0;
  form.RebuildFinished(result);
  if (faces == 0 || !form.CompileDisplayListNow()) {
    state.SkipWithError("no model or no OpenGL context");
    return;
  }
  for (auto _ : state) form.CompileDisplayListNow();
  state.counters["faces"] = faces;
}

BENCHMARK(BM_PreviewDisplayList)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PreviewMilledPlate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PreviewTappedBlock)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PreviewPerforatedPlate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PreviewBracket)->Unit(benchmark::kMillisecond);

}  // namespace
