// The injection molding's price calculators. The run is priced entirely by the fabrication
// template's steps (run time, material, surcharges; no setup job, which the run turns off), the
// mold entirely by the tool template's (volume and weight, perimeter time), and only when it is
// to be made.
#pragma once

#include "pricing/fabrication_price_calculator.h"
#include "pricing/tool_price_calculator.h"

class CInjectionMoldRunPriceCalc : public CFabricationPriceCalculator {
public:
  using CFabricationPriceCalculator::CFabricationPriceCalculator;
};

class CInjectionMoldToolPriceCalc : public CToolFabricationPriceCalculator {
public:
  using CToolFabricationPriceCalculator::CToolFabricationPriceCalculator;
};
