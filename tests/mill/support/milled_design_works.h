// Works of one machine, a mill whose new lines carry the real mill line parameters, for tests
// of the builders and copies that read mill lines without the whole mill machine.
#pragma once

#include "drawing/machine_services.h"
#include "mill/mill_params.h"

class MilledDesignMill : public CLineMachine {
public:
  AnsiString GetDisplayName() override { return "Mill"; }
  CMachineParams* CreateDefaultLineParams() override { return new CMillParams; }
  bool IsFabricationMachine() override { return true; }
  TColorRef GetColor() override { return 0x00FF0000; }
  AnsiString GetLineDescription(CMachineDrawingPrim*) override { return ""; }
  CLineMachine* GetToolMachine() override { return nullptr; }
  bool WorksInDepth() override { return true; }
};

class MilledDesignWorks : public CMachineWorks {
public:
  std::uint8_t GetCurrentMachineType() override { return mttMill; }
  int GetMachineCount() override { return 1; }
  CLineMachine* MachineToolByMTT(std::uint8_t type) override { return type == mttMill ? &Mill : nullptr; }
  AnsiString VolumeToText(double) override { return ""; }
  MilledDesignMill Mill;
};
