// The laser cutter (type code 5, machine-type ID 8) and the water jet (18, 25): beam cutters
// that add little of their own. Each fixes its identity, price-file names, substitutes and line
// colour; the laser adds the sharp-corner loop to its stock and only pierces the holes the tapper
// threads, the water jet cuts them.
#pragma once

#include <cstdint>

#include "sheet/beam_cutter.h"

class CLaserCutter : public CBeamCutter {
public:
  CLaserCutter(IMachineOwner& owner, std::int32_t mti);

  AnsiString GetSpeedsTableName() override { return "CNCLaserSpeedTable"; }
  AnsiString GetProcessName() override { return "Laser cutting"; }
  void InitAppropriateColumn() override;
  void AddConstants() override;
  // "AngleLoopExpand" (inches) added to both plan sizes.
  void AdjustStockShape(CMaterialShape& result, const CMaterialShape& shape) override;
  bool MakesTappableHoles() override { return false; }
  AnsiString GetSubstituteMachinesText() override { return FAlternativeMachines; }
};

class CWaterJet : public CBeamCutter {
public:
  CWaterJet(IMachineOwner& owner, std::int32_t mti);

  AnsiString GetSpeedsTableName() override { return "WaterjetSpeedsTable"; }
  void InitAppropriateColumn() override;
  AnsiString GetSubstituteMachinesText() override { return FAlternativeMachines; }
};
