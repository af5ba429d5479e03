/*
 * Fills the kind registry so that machines can later be made from their type code alone. Each
 * lambda here is a factory that builds its machine when called, passing on the owner and mti it
 * receives.
 */
#include "sheet/sheet_kinds.h"

#include "sheet/beam_cutter.h"
#include "sheet/cnc_punch.h"
#include "sheet/laser_water_jet.h"
#include "sheet/punch_fixed.h"
#include "sheet/router_cnc.h"
#include "sheet/sheet_params.h"
#include "sheet/wire_edm.h"

void RegisterSheetMachineKinds() {
  RegisterSheetParamsClass();
  RegisterLCMParamsClass();
  RegisterCNCPunchKind();
  // The return type is spelled out so that all five lambdas share one signature, returning the
  // base class pointer whichever machine they make.
  RegisterMachineKind(mtRouterCNC, [](IMachineOwner& owner, std::int32_t mti) -> std::unique_ptr<CMachineTool> {
    return NewMachine<CRouterCNC>(owner, mti);
  });
  RegisterMachineKind(mtPunch, [](IMachineOwner& owner, std::int32_t mti) -> std::unique_ptr<CMachineTool> {
    return NewMachine<CPunch>(owner, mti);
  });
  RegisterMachineKind(mtLaserCutter, [](IMachineOwner& owner, std::int32_t mti) -> std::unique_ptr<CMachineTool> {
    return NewMachine<CLaserCutter>(owner, mti);
  });
  RegisterMachineKind(mtWaterJet, [](IMachineOwner& owner, std::int32_t mti) -> std::unique_ptr<CMachineTool> {
    return NewMachine<CWaterJet>(owner, mti);
  });
  RegisterMachineKind(mtWireEDM, [](IMachineOwner& owner, std::int32_t mti) -> std::unique_ptr<CMachineTool> {
    return NewMachine<CWireEDM>(owner, mti);
  });
}
