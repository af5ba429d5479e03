#include "app/mill2d_preparation.h"

#include <vector>

#include "drawing/group.h"
#include "drawing/kernel/cut_order.h"
#include "drawing/kernel/tool_trajectory.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/machine_services.h"

namespace {

// The outermost region around a region of the view (itself when nothing encloses it).
CDrawingPrim* OutermostRegionOf(CMachineDrawingContainer& view, CDrawingPrim* region, int regionCount) {
  CDrawingPrim* r = region;
  // Nesting never runs deeper than the regions there are.
  for (int guard = 0; guard <= regionCount; ++guard) {
    CDrawingPrim* outer = view.GetOuterRegionOf(r);
    if (outer == nullptr || outer == r) break;
    r = outer;
  }
  return r;
}

// Builds a path of the cutter's radius along the region, on a copy of its lines; true when
// the builder made one.
bool BuildPath(CDrawingPrim* region, double radius, bool inside) {
  CInstrumentTrajectoryBuilder builder(region, radius, inside, mttExport, false);
  return builder.FTrajectories != nullptr && builder.FTrajectories->GetCount() > 0;
}

}  // namespace

TMill2DPaths PrepareMill2DPaths(CMachineDrawingContainer& view, double diameter) {
  TMill2DPaths result;
  if (!(diameter > 0.0)) return result;
  view.RemoveLinesOfMachine(mttExport);

  std::vector<CDrawingPrim*> regions;
  const int count = view.GetRegionCount(mttMill);
  for (int i = 0; i < count; ++i)
    if (CDrawingPrim* region = view.GetRegion(mttMill, i)) regions.push_back(region);
  CDrawingPrim* outer = nullptr;
  for (std::size_t i = 0; i < regions.size(); ++i) {
    CDrawingPrim* top = OutermostRegionOf(view, regions[i], count);
    if (i == 0) {
      outer = top;
    } else if (top != outer) {
      outer = nullptr;
      break;
    }
  }

  const double radius = diameter / 2.0;
  for (CDrawingPrim* region : regions)
    if (region != outer && BuildPath(region, radius, true)) ++result.InsidePaths;
  if (outer != nullptr) result.OutsidePath = BuildPath(outer, radius, false);

  CCEMachineOptimizer optimizer;
  optimizer.Optimize(&view, mttExport);
  view.ftmpGroup->Clear();
  return result;
}
