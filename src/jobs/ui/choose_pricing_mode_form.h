// "Choose pricing mode": the coordinator picks the automatic, stored-plan or manual pricing
// mode; for the manual mode the part's priced processes are listed with the machines allowed
// and disallowed for each, edited per process with the fabricator chooser. OK writes the mode
// (and for the manual mode the joined lists) into the pricing-modes manager; Cancel leaves the
// manager as it was.
#pragma once

#include <QDialog>

#include <functional>
#include <vector>

#include "jobs/pricing_mode_choice.h"

class CJob;
class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QTreeWidget;
class QWidget;
class TPricingModesManager;
class TRadioGroup;

class TChoosePricingModeForm : public QDialog {
  Q_OBJECT
public:
  TChoosePricingModeForm(QWidget* owner, CJob& job, TPricingModesManager& modes);

  // The whole dialog: true when it ended with OK.
  bool Execute();

  // Handlers, also driven by tests.
  void PMRGClick();
  void AllowMachinesBtnClick();
  void DisableMachinesBtnClick();
  void ResetFabPIClick();
  void RefreshList();
  void RefreshDetails();
  // The per-process texts as the dialog holds them.
  const std::vector<TProcessMachines>& MachinePairs() const { return FPairs; }

  // The chooser that edits a process's machines (the fabricator dialog unless a test replaces it).
  std::function<bool(TManufacturingProcess* process, AnsiString& machineTexts)> ChooseMachines;

  TRadioGroup* PMRG = nullptr;
  QWidget* ManualModePanel = nullptr;
  QTreeWidget* ProcessesLV = nullptr;
  QMenu* ProcessesPM = nullptr;
  QAction* AllowMachinesPI = nullptr;
  QAction* DisallowMachinesPI = nullptr;
  QAction* ResetFabPI = nullptr;
  QPushButton* AllowMachinesBtn = nullptr;
  QPushButton* DisableMachinesBtn = nullptr;
  QLabel* DetailedMachinesInfoLbl = nullptr;
  QPushButton* OkBtn = nullptr;
  QPushButton* CancelBtn = nullptr;

private:
  void LoadMachinePairs();
  void EditMachines(bool allowed);
  // The selected row; -1 when none.
  int SelectedRow() const;

  CJob& FJob;
  TPricingModesManager& FModes;
  std::vector<TProcessMachines> FPairs;
};

// The coordinator's manual pricing mode for the main window: the mode is set to manual and the
// window opened; OK keeps the choice and marks the part's prices outdated (true); anything else
// puts the previous mode back (false). Without a works object it does nothing.
bool ChooseManualPricingMode(QWidget* owner);
// Sets the mode (automatic or stored plan) and marks the part's prices outdated.
void SetPricingModeAndOutdate(std::uint8_t mode);
