// What a price calculator keeps between its steps: the parameter cache that the fabricator
// machines of one process share, the inspected objects of the inspection step and the extra
// job setup times per kind of primitive.
#pragma once

#include <array>
#include <cstdint>

#include "foundation/types.h"
#include "pricing/cost_components.h"

class CPriceCalculator;

// The results of one process that do not depend on the fabricator, kept while the fabricator
// machines of that process are priced one after another. The cached numbers stay after Reset;
// their validity flags say whether they may be used.
class CBasicPriceCalcParams {
public:
  explicit CBasicPriceCalcParams(CPriceCalculator* owner);
  virtual ~CBasicPriceCalcParams() = default;

  virtual void Activate() { InUse = true; }
  void Reset();

  CPriceCalculator* Owner;
  bool InUse = false;
  bool RunTimeValid = false;
  double RunTime = 0.0;  // hours per part
  // The extra record of the run time: run time first, tool-change time per part second.
  std::array<double, 3> RunTimeExtra{};
  // For the calculators of the machine kinds (the fabrication calculator marks its uncut area
  // and volume valid with the first flag and keeps them in the two values).
  std::array<bool, 2> MachineFlags{};
  std::array<double, 2> MachineValues{};
  std::int32_t MachineInteger = 0;
  TMfgCost Cost{0};
  // Whether Cost holds a result of this cache run.
  bool CostValid = false;
  TTimeComponent TimeComponent;
};

// One kind of object the inspection step inspects.
struct TInspectedObject {
  AnsiString Caption;  // shown after "Inspect "
  AnsiString Unit;
  AnsiString Note;
  double Count = 0.0;
  double HoursEach = 0.0;
};

// One row of extra job setup time: how many primitives, hours for each.
struct TPrimJobSetupTimeInfo {
  std::int32_t Count = 0;
  double Time = 0.0;
  AnsiString Caption;
};
