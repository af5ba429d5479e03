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
  std::swap(Finder(), finder);
  return finder;
}

CDrawingPrim* FindPartOuterRegion(CMachineDrawingContainer& view, const std::vector<std::uint8_t>& lineTypes) {
  TPartOuterRegionFinder finder;
  {
    std::lock_guard lock(finderLock);
    finder = Finder();
  }
  return finder ? finder(view, lineTypes) : nullptr;
}
