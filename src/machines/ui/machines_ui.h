// Puts the machines' panels in place: registers the panel classes the machine kinds name, and
// makes the shared specification controls and installs them. The panels belong to this object
// (the application's share of the program): it frees every panel made through it. Create it
// after the QApplication and destroy it after the shop's machines are gone and before the
// QApplication.
#pragma once

#include <memory>
#include <vector>

#include "machines/ui/controls_form.h"

class TCommonControlsForm;

class MachinesUi {
public:
  MachinesUi();
  ~MachinesUi();
  MachinesUi(const MachinesUi&) = delete;
  MachinesUi& operator=(const MachinesUi&) = delete;

  TCommonControlsForm& CommonControls() { return *CommonControlsForm; }
  // The panels made so far, in the order they were made (freed ones are null).
  const std::vector<QPointer<TControlsForm>>& Panels() const { return FClasses.Panels(); }

private:
  std::unique_ptr<TCommonControlsForm> CommonControlsForm;
  // After the common controls: the panels go before the controls they borrowed.
  TControlsFormClasses FClasses;
};
