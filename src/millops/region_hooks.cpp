/*
 * Adapts the mill's region searches to the signatures of the job model's hooks: view references
 * become pointers, and a returned list is appended to the caller's. The lambdas capture nothing,
 * so an installed hook keeps no view and each call works on its arguments alone.
 */
#include "millops/region_hooks.h"

#include "drawing/machine_drawing_container.h"
#include "jobs/machine_facts.h"
#include "millops/part_outline.h"
#include "millops/regions_by_height.h"

void InstallMillRegionHooks() {
  SetPartOuterRegionFinder([](CMachineDrawingContainer& view, const std::vector<std::uint8_t>& lineTypes) {
    return FindPartOuterRegion(&view, lineTypes);
  });
  SetRegionsBelowHeightCollector([](CMachineDrawingContainer& view, CDrawingPrim* reference,
                                    const std::vector<std::uint8_t>& lineTypes, double height,
                                    const std::vector<CDrawingPrim*>* candidates, std::vector<CDrawingPrim*>& regions) {
    // A null candidates pointer searches the whole view, while an empty list yields no regions.
    const TRegionList below =
        candidates != nullptr ? CollectRegionsBelowHeightAmong(&view, reference, false, height, lineTypes, *candidates)
                              : CollectRegionsBelowHeight(&view, reference, false, height, lineTypes);
    regions.insert(regions.end(), below.begin(), below.end());
  });
}

void RemoveMillRegionHooks() {
  SetPartOuterRegionFinder(nullptr);
  SetRegionsBelowHeightCollector(nullptr);
}
