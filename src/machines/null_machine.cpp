/*
 * Keeps one process-wide expert factory behind a mutex and gives each null machine a copy of it at
 * construction, so a factory installed later does not reach machines that already exist.
 */
#include "machines/null_machine.h"

#include <mutex>

namespace {

std::mutex expertMutex;
TExpertFactory& AllAllowingExpert() {
  static TExpertFactory factory;
  return factory;
}

}  // namespace

TExpertFactory SetAllAllowingExpertFactory(TExpertFactory factory) {
  std::lock_guard<std::mutex> lock(expertMutex);
  // The old factory is moved out before the new one replaces it, so the caller can reinstall it
  // later.
  TExpertFactory previous = std::move(AllAllowingExpert());
  AllAllowingExpert() = std::move(factory);
  return previous;
}

TExpertFactory AllAllowingExpertFactory() {
  std::lock_guard<std::mutex> lock(expertMutex);
  return AllAllowingExpert();
}

CNullMachine::CNullMachine(IMachineOwner& owner, std::int32_t mti) : CRunFabricationMachine(owner, mti) {
  FName = "Null";
  {
    std::lock_guard<std::mutex> lock(expertMutex);
    FExpertClass = AllAllowingExpert();
  }
  FPriceStockSawing = false;
}

void CNullMachine::InitAppropriateColumn() { FAppropriateColumn.clear(); }
