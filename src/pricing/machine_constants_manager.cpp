/*
 * Gives a machine's section its own manager, which borrows the general manager's store if there is
 * one.
 */
#include "pricing/machine_constants_manager.h"

std::unique_ptr<IMachineConstants> MakeMachineConstants(const AnsiString& section) {
  TCryptIniFile* store = AppGeneralConstants != nullptr ? AppGeneralConstants->GetStore() : nullptr;
  return std::make_unique<CMachineConstantsManager>(store, section);
}
