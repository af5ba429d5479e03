// Speed of one off-screen paint of a large design: 10,000 lines and 200 TrueType texts in a
// 1024 x 768 picture, by a panel on screen (its own context keeps the texts' glyph lists) and
// by a hidden one (a private context each time, the glyphs traced again).
// Runs on an X screen with OpenGL, for example:
//   tools/with-xvfb ./bench_editor_offscreen
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>

#include <cfloat>
#include <memory>

#include "drawing/drawing_classes.h"
#include "drawing/drawing_container.h"
#include "drawing/outline_font.h"
#include "drawing/straight.h"
#include "editor/ui/editor_panel.h"

namespace {

QApplication& App() {
  static int argc = 1;
  static char name[] = "bench_editor_offscreen";
  static char* argv[] = {name, nullptr};
  static QApplication app(argc, argv);
  return app;
}

void FillDesign(CDrawingContainer& view) {
  for (int i = 0; i < 10000; ++i) {
    const double x = (i % 100) * 4.0, y = (i / 100) * 3.0;
    view.AddStraight(true, T2DPoint{x, y}, T2DPoint{x + 3.5, y + (i % 7) * 0.3});
  }
  for (int i = 0; i < 200; ++i)
    view.AddTTFText(false, false, T2DPoint{(i % 20) * 20.0, (i / 20) * 30.0}, 4.0, 0.0, "Text 42", "DejaVu Sans", true);
}

void Paint(benchmark::State& state, bool shown) {
  App();
  RegisterDrawingClasses();
  InitOutlineFonts();
  auto panel = std::make_unique<CEditorPanel>();
  panel->DontShowErrorMessageThrowException = true;
  if (shown) {
    panel->resize(400, 300);
    panel->show();
    QElapsedTimer waited;
    waited.start();
    while (!panel->ContextCreated() && waited.elapsed() < 5000) QApplication::processEvents(QEventLoop::AllEvents, 50);
    if (!panel->ContextCreated()) {
      state.SkipWithError("no OpenGL window (run on an X screen)");
      return;
    }
  }
  FillDesign(*panel->Editor().GetCurrDrawingContainer());
  try {
    for (auto _ : state) {
      QImage picture = panel->RenderToBitmap(1024, 768, DBL_MAX, 0, 0, 0);
      benchmark::DoNotOptimize(picture.constBits());
    }
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
  }
}

void OffscreenPaintShownPanel(benchmark::State& state) { Paint(state, true); }
void OffscreenPaintHiddenPanel(benchmark::State& state) { Paint(state, false); }

BENCHMARK(OffscreenPaintShownPanel)->Unit(benchmark::kMillisecond);
BENCHMARK(OffscreenPaintHiddenPanel)->Unit(benchmark::kMillisecond);

}  // namespace
