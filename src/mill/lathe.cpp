/*
 * Builds a machine kind that adds only its names, expert, form and field list to the base class,
 * and registers a factory for it under its type code.
 */
#include "mill/lathe.h"

#include "machines/machine_types.h"
#include "machines/null_machine.h"
#include "mill/mill.h"

CLathe::CLathe(IMachineOwner& owner, std::int32_t mti) : CRunFabricationMachine(owner, mti) {
  FMTT = mtLathe;
  FName = "Lathe";
  FExpertClass = AllAllowingExpertFactory();
  FControlsFormClass = ControlsFormClass(kLatheControlsFormClass);
}

void CLathe::InitAppropriateColumn() { FAppropriateColumn.clear(); }

void CLathe::GetTechFields(std::vector<TTechFieldDef>& fields) {
  CRunFabricationMachine::GetTechFields(fields);
  AppendMillCapabilityFields(fields);
}

void RegisterLatheMachineKind() {
  RegisterMachineKind(mtLathe, [](IMachineOwner& owner, std::int32_t mti) -> std::unique_ptr<CMachineTool> {
    // Each call makes a new machine, which the caller owns.
    return NewMachine<CLathe>(owner, mti);
  });
}
