// Speed of snapping: gathering the crossings of 2,000 lines (the copy the worker takes and the
// worker's pass over every pair, and a whole request through the editor), and one snap search at a
// pointer pixel among 10,000 lines with every kind of target on, as each mouse move of a drawing
// runs it. No window is needed: the editor draws into a plain surface.
#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>
#include <random>

#include "drawing/circular.h"
#include "drawing/drawing_classes.h"
#include "drawing/drawing_container.h"
#include "drawing/straight.h"
#include "editor/editor_control.h"
#include "editor/intersect_cache.h"

namespace {

class TBenchSurface : public CEditorSurface {
public:
  int GetClientWidth() override { return 800; }
  int GetClientHeight() override { return 600; }
  double GetPixelsPerInch() override { return 96.0; }
  bool IsShowing() override { return true; }
  void RequestPaint() override {}
  void PaintNow() override {}
  bool MakeCurrent() override { return false; }
  void DoneCurrent() override {}
  CEditorPainter* GetPainter() override { return nullptr; }
  void SwapBuffers() override {}
  void SetCursor(int) override {}
  void CaptureMouse() override {}
  void ReleaseMouseCapture() override {}
  bool HasFocus() override { return true; }
  void SetFocus() override {}
  unsigned GetDoubleClickTime() override { return 500; }
  void ShowZoomBand(int, int, int, int) override {}
  void HideZoomBand() override {}
  void ShowDragFrame(const int[4], const int[4]) override {}
  void HideDragFrame() override {}
  void ScrollPicture(int, int, std::int32_t) override {}
  bool ConfirmOkCancel(const AnsiString&, const AnsiString&) override { return true; }
};

class TBenchEditor : public C2DEditor {
public:
  using C2DEditor::C2DEditor;
  using C2DEditor::FIntersectCacheStale;
};

// Lines of 2 to 40 mm in every direction over a square of the given side, a tenth of them
// circles and arcs, so that each line crosses a few others.
void Fill(CDrawingContainer& view, int count, double side) {
  std::mt19937 random(7);
  std::uniform_real_distribution<double> place(0.0, side), length(2.0, 40.0), turn(0.0, 6.283185307179586);
  for (int i = 0; i < count; ++i) {
    const double x = place(random), y = place(random), a = turn(random), l = length(random);
    if (i % 20 == 0) view.AddCircle(true, T2DPoint{x, y}, l / 2);
    else if (i % 20 == 1) view.AddArc(true, T2DPoint{x, y}, l / 2, a, 2.0);
    else view.AddStraight(true, T2DPoint{x, y}, T2DPoint{x + l * std::cos(a), y + l * std::sin(a)});
  }
}

struct TEditorFixture {
  TEditorFixture(int lines, double side) : editor(surface) {
    RegisterDrawingClasses();
    Fill(*editor.GetCurrDrawingContainer(), lines, side);
    editor.ZoomToFitScreen();
    editor.DrawingViewChange();
  }
  TBenchSurface surface;
  TBenchEditor editor;
};

void GatherCrossingsOf2000Lines(benchmark::State& state) {
  TEditorFixture f(2000, 400.0);
  TIntersectPointCache cache;
  const std::atomic<bool> never{false};
  for (auto _ : state) {
    auto lines = CopyLinesForIntersections(*f.editor.GetCurrDrawingContainer(), nullptr);
    GatherIntersectPoints(lines, cache, never);
    benchmark::DoNotOptimize(cache.Size);
  }
  state.counters["crossings"] = cache.Size;
}
BENCHMARK(GatherCrossingsOf2000Lines)->Unit(benchmark::kMillisecond);

void RebuildRequestOver2000Lines(benchmark::State& state) {
  TEditorFixture f(2000, 400.0);
  for (auto _ : state) {
    f.editor.FIntersectCacheStale = true;
    f.editor.ReBuildIntersectPointCache(false);
    f.editor.WaitForIntersectPointRebuild();
  }
  state.counters["crossings"] = f.editor.GetFCurrentIntersectPointCacheSize();
}
BENCHMARK(RebuildRequestOver2000Lines)->Unit(benchmark::kMillisecond);

void SnapSearchAmong10000Lines(benchmark::State& state) {
  TEditorFixture f(10000, 1000.0);
  f.editor.SetSnapOptions(kSnapToGrid | kSnapToObjects);
  f.editor.SetCurrentEditorMode(edStraight);
  f.editor.ReBuildIntersectPointCache(true);
  f.editor.WaitForIntersectPointRebuild();
  int i = 0;
  for (auto _ : state) {
    // Pixels spread over the window, as a pointer crosses it.
    const int x = (i * 37) % 800, y = (i * 53) % 600;
    ++i;
    double sx = 0, sy = 0;
    f.editor.retnearestsnappoint(x, y, sx, sy);
    benchmark::DoNotOptimize(sx);
  }
  state.counters["crossings"] = f.editor.GetFCurrentIntersectPointCacheSize();
}
BENCHMARK(SnapSearchAmong10000Lines)->Unit(benchmark::kMicrosecond);

}  // namespace
