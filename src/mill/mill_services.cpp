/*
 * Keeps the four replaceable factories from which the mill gets its sequence, operation assigner,
 * simulator and expert, and answers small questions about region zones and fixtures. Each factory
 * sits in its own slot, and one mutex guards them all. Setters go through Replace and readers
 * through Copy, so no slot is touched without the lock. The Make functions call the copied factory
 * and give null when the slot is empty.
 */
#include "mill/mill_services.h"

#include <cmath>
#include <mutex>

#include "drawing/machine_params.h"
#include "machines/machine_simulator.h"

namespace {

// The factories are installed at start-up and read by any thread that makes a mill.
std::mutex& FactoriesLock() {
  // Function-local statics are built on first call, so a factory can be installed from another
  // file's static initialiser whatever order the files are initialised in.
  static std::mutex lock;
  return lock;
}
TMillSequenceFactory& SequenceFactory() {
  static TMillSequenceFactory factory;
  return factory;
}
TOperationAssignerFactory& AssignerFactory() {
  static TOperationAssignerFactory factory;
  return factory;
}
TExpertFactory& ExpertFactory() {
  static TExpertFactory factory;
  return factory;
}
TMillSimulatorFactory& SimulatorFactory() {
  static TMillSimulatorFactory factory;
  return factory;
}

template <class Factory>
Factory Replace(Factory& slot, Factory factory) {
  const std::lock_guard<std::mutex> hold(FactoriesLock());
  Factory previous = std::move(slot);
  slot = std::move(factory);
  return previous;
}

// The lock is released before the caller runs the copy, so a factory may itself install or fetch
// factories without deadlocking on this non-recursive mutex.
template <class Factory>
Factory Copy(const Factory& slot) {
  const std::lock_guard<std::mutex> hold(FactoriesLock());
  return slot;
}

}  // namespace

IMillRegionOperations* MillOperationsOf(CMachineParams* params) {
  if (params == nullptr) return nullptr;
  // The cast also turns a null pointer into null, so absent operation parameters need no check of
  // their own.
  return dynamic_cast<IMillRegionOperations*>(params->GetOperationParams());
}

AnsiString FixtureClassDescription(std::uint8_t fixtureClass) {
  static const char* const kDescriptions[kFixtureClassCount] = {
      "Hold side walls with mill vise", "Hold using through holes", "Hold top surface with downward-force clamps",
      "Hold using side-wall clamps or jaws", "Hold using custom made fixture", "Hold using magnetic table"};
  return fixtureClass < kFixtureClassCount ? AnsiString(kDescriptions[fixtureClass]) : AnsiString();
}

AnsiString TFixtureType::GetText() const {
  return FixtureClassDescription(Class) + ". " + (DualStation ? "Dual" : "Single") + " station.";
}

bool SameFixture(const TFixtureType& first, const TFixtureType& second) {
  constexpr double kSizeTolerance = 0.0001;
  const auto near = [](double a, double b) { return std::fabs(a - b) <= kSizeTolerance; };
  if (first.Class != second.Class || first.Class == 4) return false;
  const bool sameFace = near(first.SizeX, second.SizeX) && near(first.SizeY, second.SizeY);
  // Argument order matters here: a first of 100 x 50 x 20 matches a second of 50 x 20, but with
  // the two swapped 20 is compared with 100 and the test fails.
  const bool turnedOver = near(first.SizeY, second.SizeX) && near(first.SizeZ, second.SizeY);
  if (!sameFace && !turnedOver) return false;
  return first.Class != 2 || near(first.SizeZ, second.SizeZ);
}

TMillSequenceFactory SetMillSequenceFactory(TMillSequenceFactory factory) {
  return Replace(SequenceFactory(), std::move(factory));
}

std::unique_ptr<IMillOperationSequence> MakeMillSequence(CCollectionDrawingContainer& design, CMill& mill) {
  const TMillSequenceFactory factory = Copy(SequenceFactory());
  return factory ? factory(design, mill) : nullptr;
}

TOperationAssignerFactory SetMillOperationAssignerFactory(TOperationAssignerFactory factory) {
  return Replace(AssignerFactory(), std::move(factory));
}

TOperationAssignerFactory MillOperationAssignerFactory() { return Copy(AssignerFactory()); }

TMillSimulatorFactory SetMillSimulatorFactory(TMillSimulatorFactory factory) {
  return Replace(SimulatorFactory(), std::move(factory));
}

std::unique_ptr<CMachineSimulator> MakeMillSimulator(CMill& mill) {
  const TMillSimulatorFactory factory = Copy(SimulatorFactory());
  return factory ? factory(mill) : nullptr;
}

TExpertFactory SetMillExpertFactory(TExpertFactory factory) { return Replace(ExpertFactory(), std::move(factory)); }

TExpertFactory MillExpertFactory() { return Copy(ExpertFactory()); }
