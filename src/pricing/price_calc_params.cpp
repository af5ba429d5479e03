/*
 * Invalidates a calculator's cached results through their flags; just MachineInteger and
 * TimeComponent are wiped.
 */
#include "pricing/price_calc_params.h"

CBasicPriceCalcParams::CBasicPriceCalcParams(CPriceCalculator* owner) : Owner(owner) { Reset(); }

void CBasicPriceCalcParams::Reset() {
  InUse = false;
  RunTimeValid = false;
  MachineFlags = {};
  MachineInteger = 0;
  CostValid = false;
  TimeComponent = TTimeComponent();
}
