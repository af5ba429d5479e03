/*
 * Measures what lies inside a machine's outermost region, giving up before the size query when
 * that region cannot be found.
 */
#include "drawing/inner_regions_extent.h"

#include "drawing/machine_drawing_container.h"

bool GetInnerRegionsExtent(CMachineDrawingContainer& view, std::uint8_t mtt, double& length, double& width,
                           double angle) {
  {
    const CMachineDrawingContainer::TQueryBatch batch(view);
    if (view.GetOutermostRegion(mtt) == nullptr) return false;
  }
  view.GetInnerRegionsSize(mtt, length, width, angle);
  return true;
}
