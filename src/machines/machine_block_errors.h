// What a machine's settings block of the design file may raise besides a read error.
#pragma once

#include "foundation/exceptions.h"

// Thrown by a machine's LoadFromStream that meets a settings block of a newer version than it
// reads: the part block answers 3, a design made by a newer version of the program.
class ENewerMachineBlock : public Exception {
public:
  using Exception::Exception;
};
