// The mill as the shop knows it. The kind registers once its expert and price calculator exist;
// until then a run that needs the mill (its program test) registers it itself. Start-up always
// registers the reader of the mill's settings block, so that a design that lists the mill opens
// in a shop without it.
#pragma once

// Registers the mill (type code 0, machine-type ID 1; the fabricators' lathes, ID 24, load as
// mills with their lathe flag).
void RegisterMillMachineKind();
// The part block skips the mill's settings block when the shop has no mill.
void RegisterMillBlockReader();
