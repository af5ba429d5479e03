/*
 * Keeps one factory for the whole program behind a mutex and builds constants managers with it on
 * request.
 */
#include "machines/machine_constants.h"

#include <mutex>

namespace {

std::mutex factoryMutex;
TMachineConstantsFactory& Factory() {
  static TMachineConstantsFactory factory;
  return factory;
}

}  // namespace

TMachineConstantsFactory SetMachineConstantsFactory(TMachineConstantsFactory factory) {
  std::lock_guard<std::mutex> lock(factoryMutex);
  TMachineConstantsFactory previous = std::move(Factory());
  Factory() = std::move(factory);
  return previous;
}

std::unique_ptr<IMachineConstants> CreateMachineConstants(const AnsiString& section) {
  // Copied under the lock but called after its release, because a factory that came back here
  // would block on the non-recursive mutex.
  TMachineConstantsFactory factory;
  {
    std::lock_guard<std::mutex> lock(factoryMutex);
    factory = Factory();
  }
  if (!factory) return nullptr;
  return factory(section);
}
