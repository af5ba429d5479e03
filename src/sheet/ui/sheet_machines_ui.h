// Registers the sheet machines' property panels (the CNC punch, the beam cutters, the fixed-tool
// punch) by their class names for its life; the panels made through it are freed with it. Make
// it after the QApplication and before the shop's machines, free it after them.
#pragma once

#include "machines/ui/controls_form.h"

class SheetMachinesUi {
public:
  SheetMachinesUi();

private:
  TControlsFormClasses FClasses;
};
