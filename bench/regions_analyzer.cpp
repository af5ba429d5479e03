// The analyzer's queries on a plate with 200 holes (a grid of 20 x 10 holes of radius 3 at a pitch
// of 8, webs of 2): whether a circle fits (3 fits at once beside the plate's edge; 6 fits nowhere,
// so every pair of grown holes is searched), the distance between two holes and between every pair
// as the job expert asks, and the sharp corners of all 201 regions. A circle query converts and
// grows each region once, however many pairs it looks at. Besides: the contouring tool and the
// corners under 90 degrees of a saw-tooth of 320 corners.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "drawing/circular.h"
#include "drawing/drawing_classes.h"
#include "drawing/group.h"
#include "drawing/machine_drawing_container.h"
#include "regions/region_analyzer.h"

namespace {

constexpr std::uint8_t kLaser = 3;
constexpr double kPi = 3.141592653589793;

CGroup* Polygon(CMachineDrawingContainer& view, const std::vector<T2DPoint>& points) {
  std::vector<CGraphic*> lines;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const T2DPoint& a = points[i];
    const T2DPoint& b = points[(i + 1) % points.size()];
    lines.push_back(view.AddStraightForMachine(kLaser, true, a.x, a.y, b.x, b.y));
  }
  CGroup* group = view.NewGroupFromItems(lines.data(), static_cast<int>(lines.size()));
  group->SetLineMachineTool(kLaser);
  return group;
}

class HolePlate {
public:
  HolePlate() {
    RegisterDrawingClasses();
    Polygon(view, {{0, 0}, {162, 0}, {162, 82}, {0, 82}});
    for (int j = 0; j < 10; ++j)
      for (int i = 0; i < 20; ++i) holes.push_back(view.AddCircleForMachine(kLaser, true, 5 + 8 * i, 5 + 8 * j, 3));
  }
  CMachineDrawingContainer view{nullptr};
  std::vector<CCircle*> holes;
};

HolePlate& Plate() {
  static HolePlate plate;
  return plate;
}

void BM_NoCircleFits(benchmark::State& state) {
  HolePlate& plate = Plate();
  const double diameter = static_cast<double>(state.range(0));
  const bool expected = diameter > 5;
  for (auto _ : state) {
    C2DAnalyzer analyzer;
    const bool none = analyzer.NoCircleFitsInRegion(diameter, &plate.view, kLaser);
    if (none != expected) state.SkipWithError("unexpected answer");
    benchmark::DoNotOptimize(none);
  }
}
BENCHMARK(BM_NoCircleFits)->Arg(3)->Arg(6)->Unit(benchmark::kMillisecond);

void BM_HoleDistance(benchmark::State& state) {
  HolePlate& plate = Plate();
  for (auto _ : state) {
    C2DAnalyzer analyzer;
    TPointPair pair;
    benchmark::DoNotOptimize(analyzer.GetMinDistanceBetweenRegions(plate.holes[0], plate.holes[21], &pair));
  }
}
BENCHMARK(BM_HoleDistance)->Unit(benchmark::kMicrosecond);

// Every pair of the 200 holes, as the "too close" check of the job asks them.
void BM_AllHoleDistances(benchmark::State& state) {
  HolePlate& plate = Plate();
  for (auto _ : state) {
    C2DAnalyzer analyzer;
    float smallest = 1e30f;
    for (std::size_t i = 0; i < plate.holes.size(); ++i)
      for (std::size_t j = i + 1; j < plate.holes.size(); ++j)
        smallest = std::min(smallest, analyzer.GetMinDistanceBetweenRegions(plate.holes[i], plate.holes[j], nullptr));
    if (std::fabs(smallest - 2.0f) > 1e-4f) state.SkipWithError("unexpected distance");
  }
}
BENCHMARK(BM_AllHoleDistances)->Unit(benchmark::kMillisecond);

void BM_CountSharpCorners(benchmark::State& state) {
  HolePlate& plate = Plate();
  for (auto _ : state) {
    C2DAnalyzer analyzer;
    const int corners = analyzer.CountSharpCorners(&plate.view, kLaser);
    if (corners != 4) state.SkipWithError("unexpected count");
  }
}
BENCHMARK(BM_CountSharpCorners)->Unit(benchmark::kMillisecond);

// Teeth of depth 2 round a circle of radius 50, their edges shorter than the conversion
// tolerance: every joint a corner.
class SawTooth {
public:
  SawTooth() {
    RegisterDrawingClasses();
    std::vector<T2DPoint> points;
    for (int i = 0; i < 320; ++i) {
      const double r = i % 2 ? 48 : 50, a = kPi * i / 160;
      points.push_back({r * std::cos(a), r * std::sin(a)});
    }
    outline = Polygon(view, points);
  }
  CMachineDrawingContainer view{nullptr};
  CGroup* outline = nullptr;
};

SawTooth& Saw() {
  static SawTooth saw;
  return saw;
}

void BM_ContouringDiameter(benchmark::State& state) {
  for (auto _ : state) {
    C2DAnalyzer analyzer;
    benchmark::DoNotOptimize(analyzer.GetMinContouringDiameter(Saw().outline, false));
  }
}
BENCHMARK(BM_ContouringDiameter)->Unit(benchmark::kMillisecond);

void BM_SharpCornerUnder90(benchmark::State& state) {
  for (auto _ : state) {
    C2DAnalyzer analyzer;
    benchmark::DoNotOptimize(analyzer.HasSharpCornerUnder90(Saw().outline, true));
  }
}
BENCHMARK(BM_SharpCornerUnder90)->Unit(benchmark::kMillisecond);

}  // namespace
