// The CNC router: a plain sheet machine. Everything it does is the sheet base's; it has its own
// identity (type code 21, machine-type ID 27, "Router CNC"), its constants section, its line
// colour, the sheet expert and the sheet price calculator. It is not offered for new lines.
#pragma once

#include <cstdint>

#include "sheet/sheet_machine.h"

class CRouterCNC : public CSheetMachine {
public:
  CRouterCNC(IMachineOwner& owner, std::int32_t mti);
};
