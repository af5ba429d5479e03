// The profile regions of all six views of a milled block, as validation builds them, with 100
// and 1,000 regions drawn in the four side views: bosses that stand out of the block's faces and
// pockets sunk into them. Each tenfold of regions should cost at most 13 times the time.
#include <benchmark/benchmark.h>

#include <memory>

#include "drawing/collection.h"
#include "drawing/collection_operations.h"
#include "drawing/drawing_classes.h"
#include "drawing/group.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/machine_services.h"
#include "drawing/profile_regions.h"
#include "part3d/profile_regions.h"

namespace {

CGroup* Rect(CCollectionDrawingContainer& design, int view, double x0, double y0, double x1, double y1,
             double height) {
  CGroup* g = design.GetContainer(view)->AddRectangle(true, false, T2DPoint{x0, y0}, T2DPoint{x1, y1});
  g->SetLineMachineTool(mttMill);
  g->SetHeight(1, height);
  return g;
}

// A block 1,000 x 600, 20 thick, with the regions spread evenly over the side views: every other
// one a boss standing out of the face by 2 to 8, the others pockets 3 to 7 deep, each at a
// height of its own.
std::unique_ptr<CCollectionDrawingContainer> MakeBlock(int regions) {
  RegisterDrawingClasses();
  auto design = std::make_unique<CMachineCollectionDrawingContainer>();
  for (int i = 0; i < 6; ++i) design->AddContainer();
  Rect(*design, vTop, 0, 0, 1000, 600, 20);
  const int perView = regions / 4;
  for (int v = vLeft; v <= vBack; ++v) {
    const double length = v <= vRight ? 600 : 1000;
    const double depth = v <= vRight ? 1000 : 600;
    const double step = length / perView;
    for (int k = 0; k < perView; ++k) {
      const double x = k * step;
      const double y0 = 2 + (k * 7 % 13);
      if (k % 2 == 0) Rect(*design, v, x + 0.2 * step, y0, x + 0.8 * step, 22 + k % 5, depth + 2 + k % 7);
      else Rect(*design, v, x + 0.2 * step, y0, x + 0.8 * step, y0 + 3, depth - 3 - k % 5);
    }
  }
  return design;
}

void ProfileRegionsOfAllViews(benchmark::State& state) {
  auto design = MakeBlock(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    for (std::uint8_t v = vTop; v <= vBack; ++v) MakeViewProfileRegions(design.get(), v, true, nullptr);
    RemoveGeneratedViewLines(design.get());
  }
  state.counters["regions"] = static_cast<double>(state.range(0));
}
BENCHMARK(ProfileRegionsOfAllViews)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
