/*
 * Builds the four factories for the experts and price calculators of the run and the mold and
 * installs them as one set, replacing whatever was installed before.
 */
#include "forming/injection_mold_expert.h"

#include <memory>

#include "drawing/drawing_prim.h"
#include "forming/injection_mold.h"
#include "forming/injection_mold_price_calc.h"

void InstallInjectionMoldCompanions() {
  TInjectionMoldCompanions companions;
  companions.RunExpert = [](CMachineTool& machine) -> std::unique_ptr<IMachineExpert> {
    return std::make_unique<CInjectionMoldExpert>(machine);
  };
  companions.ToolExpert = [](CMachineTool& machine) -> std::unique_ptr<IMachineExpert> {
    return std::make_unique<CInjectionMoldToolExpert>(machine);
  };
  companions.RunPriceCalculator = [](CMachineTool& machine) -> std::unique_ptr<IMachinePriceCalculator> {
    return std::make_unique<CInjectionMoldRunPriceCalc>(machine);
  };
  companions.ToolPriceCalculator = [](CMachineTool& machine) -> std::unique_ptr<IMachinePriceCalculator> {
    return std::make_unique<CInjectionMoldToolPriceCalc>(machine);
  };
  SetInjectionMoldCompanions(std::move(companions));
}

// An empty set leaves each factory unset, so a machine asking for its expert or price calculator
// afterwards gets null.
void RemoveInjectionMoldCompanions() { SetInjectionMoldCompanions({}); }
