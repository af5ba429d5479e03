#include "sheet/router_cnc.h"

#include <memory>

#include "sheet/sheet_expert.h"
#include "sheet/sheet_price_calc.h"

CRouterCNC::CRouterCNC(IMachineOwner& owner, std::int32_t mti) : CSheetMachine(owner, mti) {
  FMTT = mtRouterCNC;
  FConstantsSection = "CNCRouter";
  FExpertClass = [](CMachineTool& machine) { return std::make_unique<CSheetExpert>(machine); };
  FPriceCalculatorClass = [](CMachineTool& machine) { return std::make_unique<CSheetPriceCalc>(machine); };
  // The router's lines are made by design tools of the maker, never chosen in Line | Machine.
  VisibleInUI = false;
  RegisterColor(FName);
}
