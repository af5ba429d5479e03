/*
 * Registers a factory lambda for each of the two kinds, so that a machine is made from its owner
 * and mti alone, and then the comment parameters' class.
 */
#include "machines/pseudo_machines.h"

#include "machines/comment_machine.h"
#include "machines/export_machine.h"

void RegisterPseudoMachineKinds() {
  RegisterMachineKind(mtComment, [](IMachineOwner& owner, std::int32_t mti) -> std::unique_ptr<CMachineTool> {
    return NewMachine<CCommentMachine>(owner, mti);
  });
  RegisterMachineKind(mtExport, [](IMachineOwner& owner, std::int32_t mti) -> std::unique_ptr<CMachineTool> {
    return NewMachine<CExportMachine>(owner, mti);
  });
  RegisterCommentParamsClass();
}
