// "Select machine and parameters to fabricate current line": the machines that may make the
// first selected line on the right, the chosen machine's line-settings panel (borrowed from its
// panel form and given back on every close) on the left; OK gives the machine and its settings
// to the selected lines it accepts.
#pragma once

#include <memory>

#include "app/ui/tool_dialog.h"
#include "jobs/machine_assignment.h"
#include "machines/ui/controls_form.h"

class CGroup;
class CMachineDrawingPrim;
class CMachineParams;
class CMachineTool;
class CVellworks;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QScrollArea;

inline constexpr const char* kPunchToolingNoteText = "Set tooling specifications in Job | Settings | Punch Fixed Tool";

class TChooseMachineToolForm : public TToolDialog {
  Q_OBJECT
public:
  TChooseMachineToolForm(QWidget* owner, CVellworks& works);
  ~TChooseMachineToolForm() override;

  // Shows the dialog for the selection; true when machines were assigned.
  bool ChooseMachine(CGroup* selection);

  // The list's entry was chosen.
  void AllMachinesLBClick();
  void MoreInfoBtnClick();
  std::uint8_t ChosenMachineType() const { return FMachineType; }

  QWidget* MainControlsPanel = nullptr;
  QWidget* DefaultTextPanel = nullptr;
  // Holds the borrowed line-settings panel; scrolls when the screen is too low for it.
  QScrollArea* PanelScrollArea = nullptr;
  QLabel* Label1 = nullptr;
  QLabel* SheetMachinesLabel = nullptr;
  QLabel* lbMachineSpecialsNote = nullptr;
  QGroupBox* AllMachinesGB = nullptr;
  QWidget* MachinesListBoxPanel = nullptr;
  QListWidget* AllMachinesLB = nullptr;
  QPushButton* MoreInfoBtn = nullptr;
  QLabel* Label2 = nullptr;
  QPushButton* OKBtn = nullptr;
  QPushButton* CancelBtn = nullptr;
  QPushButton* HelpBtn = nullptr;

protected:
  void showEvent(QShowEvent* event) override;
  void done(int result) override;

private:
  void FormActivate();
  // Sizes the dialog to its panel within the screen's work area and moves it onto that area.
  void FitToScreen();
  void ShowMachine(CMachineTool* machine);
  void RestorePanel();

  CVellworks& FWorks;
  CMachineChoice FChoice;
  std::uint8_t FMachineType = kNoMachineChosen;
  CMachineTool* FShownMachine = nullptr;
  CMachineDrawingPrim* FLine = nullptr;
  CGroup* FSelection = nullptr;
  std::unique_ptr<CMachineParams> FParams;
  TPanelLoan FPanel;
  QWidget* FPanelHost = nullptr;
};
