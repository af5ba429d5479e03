// A plain works object for the drawing model: the machines lines ask for by type, and the
// machine of newly drawn lines.
#pragma once

#include <map>

#include "drawing/machine_services.h"
#include "machines/machine_types.h"

class PlainWorks : public CMachineWorks {
public:
  std::uint8_t GetCurrentMachineType() override { return Current; }
  int GetMachineCount() override { return static_cast<int>(Machines.size()); }
  CLineMachine* MachineToolByMTT(std::uint8_t type) override {
    auto it = Machines.find(type);
    return it == Machines.end() ? nullptr : it->second;
  }
  AnsiString VolumeToText(double) override { return AnsiString(); }
  std::uint8_t Current = mtLaserCutter;
  std::map<std::uint8_t, CLineMachine*> Machines;
};

// Installs a works object for the life of the scope.
class ScopedMachineWorks {
public:
  explicit ScopedMachineWorks(CMachineWorks* works) : previous_(GetMachineWorks()) { SetMachineWorks(works); }
  ~ScopedMachineWorks() { SetMachineWorks(previous_); }
  ScopedMachineWorks(const ScopedMachineWorks&) = delete;
  ScopedMachineWorks& operator=(const ScopedMachineWorks&) = delete;

private:
  CMachineWorks* previous_;
};
