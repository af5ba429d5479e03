// Speed of the mill simulator: one animation frame (AnimateSegment of a cutting move and the
// editor's repaint of the face, the tool disc and its trace) must stay under 10 ms so that the
// 40 ms tick holds at 16x; and stepping every segment of a job (NextSegment over all passes and
// faces) must grow linearly with the job (complexity line). The part is a plate with pockets of
// three tools each, drawn and sequenced as the simulator tests do it.
// Runs on an X screen with OpenGL, for example:
//   tools/with-xvfb ./bench_toolpaths_mill_simulator
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>

#include <memory>

#include "editor/editor_control.h"
#include "editor/ui/editor_panel.h"
#include "toolpaths/support/simulator_fixture.h"

namespace {

QApplication& App() {
  static int argc = 1;
  static char name[] = "bench_toolpaths_mill_simulator";
  static char* argv[] = {name, nullptr};
  static QApplication app(argc, argv);
  return app;
}

// The simulator tests' fixture with a plate of n pockets (rows of ten).
class BenchPart : public SimulatorTest<PlainSimPanel> {
public:
  void TestBody() override {}
  using SimulatorTest<PlainSimPanel>::panel;
  using SimulatorTest<PlainSimPanel>::simulator;
  using SimulatorTest<PlainSimPanel>::Start;
  void Pockets(int n) {
    CMachineDrawingContainer& v = *Face(0);
    const int rows = (n + 9) / 10;
    CGroup* plate = v.AddRectangle(true, false, T2DPoint{0, 0}, T2DPoint{310, 30.0 * rows + 10});
    plate->SetLineMachineTool(kMill);
    plate->SetHeight(1, 20);
    OnLine(plate);
    for (int i = 0; i < n; ++i) {
      const double x = 5 + 30.0 * (i % 10), y = 5 + 30.0 * (i / 10);
      CGroup* pocket = v.AddRectangle(true, false, T2DPoint{x, y}, T2DPoint{x + 20, y + 20});
      pocket->SetLineMachineTool(kMill);
      pocket->SetHeight(1, 10);
      PassOperations& ops = OnLine(pocket);
      for (int tool : {1, 2, 3}) {
        auto& zone = Add<HandZone<CVolumeRemovalZone>>(ops, ToolOf(tool, 6, cttEndMill), 20, 10);
        zone.Lines = {{'S', x + 3, y + 3, x + 17, y + 3}, {'A', x + 10, y + 10, 7, -kPi / 2, kPi}, {'C', x + 10, y + 10, 4}};
      }
    }
  }
  void StartIn(C2DEditor* editor) {
    simulator = std::make_unique<CMillSimulator>(mill, machine);
    simulator->Start(&design, editor);
  }
};

void AnimationFrame(benchmark::State& state) {
  App();
  auto panel = std::make_unique<CEditorPanel>();
  panel->DontShowErrorMessageThrowException = true;
  panel->resize(800, 600);
  panel->show();
  QElapsedTimer waited;
  waited.start();
  while (!panel->ContextCreated() && waited.elapsed() < 5000) QApplication::processEvents(QEventLoop::AllEvents, 50);
  if (!panel->ContextCreated()) {
    state.SkipWithError("no OpenGL window (run on an X screen)");
    return;
  }
  BenchPart part;
  part.Pockets(30);
  part.StartIn(&panel->Editor());
  part.panel.SetShowToolpath(true);
  CMillSimulator& simulator = *part.simulator;
  while (simulator.GetCurrentSegment()->Kind != kSegmentXY || simulator.GetCurrentSegment()->Rapid)
    simulator.NextSegment();
  simulator.SetAnimating(true);
  simulator.RefreshPass();
  double t = 0;
  for (auto _ : state) {
    t = t >= 1 ? 0 : t + 0.04;
    simulator.AnimateSegment(t);
    QImage frame = panel->grabFramebuffer();
    benchmark::DoNotOptimize(frame.constBits());
  }
  part.simulator->Stop();
}
BENCHMARK(AnimationFrame)->Unit(benchmark::kMillisecond);

void StepEverySegment(benchmark::State& state) {
  BenchPart part;
  part.Pockets(static_cast<int>(state.range(0)));
  part.Start();
  part.panel.SetShowToolpath(true);
  std::int64_t segments = 0;
  for (auto _ : state) {
    part.simulator->RestartJob();
    segments = 1;
    while (part.simulator->NextSegment()) ++segments;
  }
  state.counters["segments"] = static_cast<double>(segments);
  state.SetComplexityN(segments);
}
BENCHMARK(StepEverySegment)->Arg(10)->Arg(40)->Arg(160)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

}  // namespace
