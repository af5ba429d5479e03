#include "sheet/sheet_kinds.h"

#include "sheet/punch_fixed.h"
#include "sheet/router_cnc.h"
#include "sheet/sheet_params.h"

void RegisterSheetMachineKinds() {
  RegisterSheetParamsClass();
  RegisterMachineKind(mtRouterCNC, [](IMachineOwner& owner, std::int32_t mti) -> std::unique_ptr<CMachineTool> {
    return NewMachine<CRouterCNC>(owner, mti);
  });
  RegisterMachineKind(mtPunch, [](IMachineOwner& owner, std::int32_t mti) -> std::unique_ptr<CMachineTool> {
    return NewMachine<CPunch>(owner, mti);
  });
}
