/*
 * Keeps two replaceable searches, the part's outer region and the regions below a height, and
 * forwards calls to whichever is installed. One mutex guards both slots, and it is held only while
 * a slot is swapped or copied.
 */
#include "jobs/machine_facts.h"

#include <mutex>
#include <utility>

namespace {

std::mutex finderLock;

TPartOuterRegionFinder& Finder() {
  static TPartOuterRegionFinder finder;
  return finder;
}

}  // namespace

TPartOuterRegionFinder SetPartOuterRegionFinder(TPartOuterRegionFinder finder) {
  std::lock_guard lock(finderLock);
  // After the swap the parameter holds the previous search, which is returned so that the caller
  // can restore it.
  std::swap(Finder(), finder);
  return finder;
}

CDrawingPrim* FindPartOuterRegion(CMachineDrawingContainer& view, const std::vector<std::uint8_t>& lineTypes) {
  TPartOuterRegionFinder finder;
  {
    // The search runs on a copy after the lock is released: std::mutex is not recursive, so a
    // search that came back to these functions would otherwise deadlock.
    std::lock_guard lock(finderLock);
    finder = Finder();
  }
  return finder ? finder(view, lineTypes) : nullptr;
}

namespace {

TRegionsBelowHeightCollector& Collector() {
  static TRegionsBelowHeightCollector collector;
  return collector;
}

}  // namespace

TRegionsBelowHeightCollector SetRegionsBelowHeightCollector(TRegionsBelowHeightCollector collector) {
  std::lock_guard lock(finderLock);
  std::swap(Collector(), collector);
  return collector;
}

void CollectRegionsBelowHeight(CMachineDrawingContainer& view, CDrawingPrim* reference,
                               const std::vector<std::uint8_t>& lineTypes, double height,
                               std::vector<CDrawingPrim*>& regions, const std::vector<CDrawingPrim*>* candidates) {
  TRegionsBelowHeightCollector collector;
  {
    std::lock_guard lock(finderLock);
    collector = Collector();
  }
  // The candidates go before the result list here, the reverse of this function's own parameter
  // order.
  if (collector) collector(view, reference, lineTypes, height, candidates, regions);
}
