// Speed of finding what lies under the mouse in a large design of 10,000 lines: one pick at a
// pixel through the graphics library's selection mode (a panel on screen), and a crossing
// rubber band over a quarter of the window.
// Runs on an X screen with OpenGL, for example:
//   tools/with-xvfb ./bench_editor_selection
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>

#include <memory>

#include "drawing/drawing_classes.h"
#include "drawing/drawing_container.h"
#include "drawing/group.h"
#include "drawing/straight.h"
#include "editor/ui/editor_panel.h"

namespace {

QApplication& App() {
  static int argc = 1;
  static char name[] = "bench_editor_selection";
  static char* argv[] = {name, nullptr};
  static QApplication app(argc, argv);
  return app;
}

// 10,000 short lines in a grid of 100 x 100 cells of 4 x 3 mm, fitted into a shown panel.
std::unique_ptr<CEditorPanel> Panel(benchmark::State& state) {
  App();
  RegisterDrawingClasses();
  auto panel = std::make_unique<CEditorPanel>();
  panel->resize(800, 600);
  panel->show();
  QElapsedTimer waited;
  waited.start();
  while (!panel->ContextCreated() && waited.elapsed() < 5000) QApplication::processEvents(QEventLoop::AllEvents, 50);
  if (!panel->ContextCreated()) {
    state.SkipWithError("no OpenGL window (run on an X screen)");
    return nullptr;
  }
  CDrawingContainer& view = *panel->Editor().GetCurrDrawingContainer();
  for (int i = 0; i < 10000; ++i) {
    const double x = (i % 100) * 4.0, y = (i / 100) * 3.0;
    view.AddStraight(true, T2DPoint{x, y}, T2DPoint{x + 3.5, y + (i % 7) * 0.3});
  }
  panel->Editor().ZoomToFitScreen();
  panel->Editor().DrawingViewChange();
  return panel;
}

void PickAtAPixel(benchmark::State& state) {
  std::unique_ptr<CEditorPanel> panel = Panel(state);
  if (!panel) return;
  C2DEditor& editor = panel->Editor();
  const int w = editor.GetClientWidth(), h = editor.GetClientHeight();
  int i = 0;
  for (auto _ : state) {
    // Pixels spread over the window, four pixels wide as a click tries first.
    const int picked = editor.DoSelect((i * 37) % w, (i * 53) % h, 4);
    benchmark::DoNotOptimize(picked);
    ++i;
  }
}

void CrossingBand(benchmark::State& state) {
  std::unique_ptr<CEditorPanel> panel = Panel(state);
  if (!panel) return;
  C2DEditor& editor = panel->Editor();
  for (auto _ : state) {
    editor.SelectRegionCrossing(100.0, 75.0, 300.0, 225.0, true, false);
    benchmark::DoNotOptimize(editor.GetSelectionGroup()->GetObjCount());
  }
  state.counters["selected"] = editor.GetSelectionGroup()->GetObjCount();
}

BENCHMARK(PickAtAPixel)->Unit(benchmark::kMillisecond);
BENCHMARK(CrossingBand)->Unit(benchmark::kMillisecond);

}  // namespace
