// Puts the machines' panels in place: registers the panel classes the machine kinds name, and
// makes the shared specification controls and installs them. The panels belong to this object
// (the application's share of the program): it frees every panel made through it. Create it
// after the QApplication and destroy it after the shop's machines are gone and before the
// QApplication.
#pragma once

#include <QPointer>

#include <memory>
#include <vector>

class TCommonControlsForm;
class TControlsForm;

class MachinesUi {
public:
  MachinesUi();
  ~MachinesUi();
  MachinesUi(const MachinesUi&) = delete;
  MachinesUi& operator=(const MachinesUi&) = delete;

  TCommonControlsForm& CommonControls() { return *CommonControlsForm; }
  // The panels made so far, in the order they were made (freed ones are null).
  const std::vector<QPointer<TControlsForm>>& Panels() const { return PanelsMade; }

private:
  // Keeps the panel until this object goes.
  TControlsForm* Adopt(TControlsForm* panel);

  std::unique_ptr<TCommonControlsForm> CommonControlsForm;
  std::vector<QPointer<TControlsForm>> PanelsMade;
};
