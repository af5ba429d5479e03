/*
 * Ties the mill's type code to the machine registry, supplying a factory for new mills and a
 * settings-block skipper.
 */
#include "mill/mill_kinds.h"

#include "jobs/design_blocks.h"
#include "machines/machine_types.h"
#include "mill/mill.h"

void RegisterMillMachineKind() {
  RegisterMachineKind(mtMill, [](IMachineOwner& owner, std::int32_t mti) -> std::unique_ptr<CMachineTool> {
    return NewMachine<CMill>(owner, mti);
  });
}

void RegisterMillBlockReader() { RegisterMachineBlockSkipper(mtMill, SkipMillSettingsBlock); }
