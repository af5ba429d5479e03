// "Choose Fabricator": the single-fab records that can perform one manufacturing process, one
// row per record ("Mach ID", "<fabricator ID> - <fabricator name>"), several of which the
// coordinator selects; inactive fabricators are hidden unless "Show inactive fabs" is ticked
// in the list's pop-up menu. The pricing-mode window edits its allowed and disallowed machines
// with it.
#pragma once

#include <QDialog>

#include <vector>

#include "foundation/types.h"

class CJob;
class CSingleFabRecord;
class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QTreeWidget;
struct TManufacturingProcess;

class TChooseFabricatorForm : public QDialog {
  Q_OBJECT
public:
  TChooseFabricatorForm(QWidget* owner, CJob& job, TManufacturingProcess* process);
  ~TChooseFabricatorForm() override;

  // Fills the rows, selecting those whose machine text is one of the preselection's
  // comma-separated items (a whole item: 12 does not select in 112).
  void FillList(const AnsiString& preselection);
  // The machine texts of the selected rows, in row order, joined by ",".
  AnsiString SelectedMachineTexts() const;
  // The record of a row (its data, not its position).
  CSingleFabRecord* RecordOfRow(int row) const;
  const std::vector<CSingleFabRecord*>& ShownRecords() const { return FRecords; }

  void ShowInactiveFabsPIClick();

  QTreeWidget* FabsLV = nullptr;
  QMenu* FabsPM = nullptr;
  QAction* ShowInactiveFabsPI = nullptr;
  QLabel* TipsLbl = nullptr;
  QPushButton* OkBtn = nullptr;
  QPushButton* CancelBtn = nullptr;

protected:
  void showEvent(QShowEvent* event) override;

private:
  CJob& FJob;
  TManufacturingProcess* FProcess;
  std::vector<CSingleFabRecord*> FRecords;  // not owned
  bool FShowInactive = false;
};

// Lets the coordinator choose the machines of the process; true when confirmed, and then the
// text holds the chosen machine texts joined by "," (empty when none is selected). Cancel
// leaves the text as it was.
bool ChooseFabricators(CJob& job, TManufacturingProcess* process, AnsiString& machineTexts, QWidget* owner = nullptr);
