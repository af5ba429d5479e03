// "Incompatible machines": the expert errors of a job in a grid, one row each, the selected
// row's error shown with its lines in the editor. The machines layout lists the machine errors
// grouped by message with their reason and suggestion (the Price window's "Machines" button and
// "here" link, and "All machines are incompatible" when no plan exists); the list layout numbers
// the messages ("Warnings" after an analysis, "Notices" of a plan). Each opening makes a window,
// fills one layout, shows it modally and frees it.
#pragma once

#include <QDialog>

#include <vector>

#include "foundation/types.h"
#include "foundation/ui/string_grid.h"

class CExpertErrorsManager;
class CJob;
class QLabel;
class QPushButton;
class TExpertError;
class TTextMarkupPanel;

inline constexpr const char* kIncompatibleMachinesCaption = "Incompatible machines";
inline constexpr const char* kAllMachinesIncompatibleCaption = "All machines are incompatible";

// The grid's rows draw their texts word-wrapped inside a 2-pixel margin.
class TIncompatibleMachinesGrid : public CCADStringGrid {
  Q_OBJECT
public:
  using CCADStringGrid::CCADStringGrid;
  void DrawCell(QPainter& painter, int col, int row, const QRect& rect, const QStyleOptionViewItem& option,
                const QModelIndex& index) override;
  bool WrapRows = false;
};

class TAnalyzeAndPriceIncompatibleForm : public QDialog {
  Q_OBJECT
public:
  TAnalyzeAndPriceIncompatibleForm(QWidget* owner, CJob& job);
  ~TAnalyzeAndPriceIncompatibleForm() override;

  // Mode 0: the job's machine errors under the explanation; mode 1: "All machines are
  // incompatible" without it. Shown modally; true.
  bool ShowMachines(int mode);
  // "Warnings": the job's errors not shown yet, numbered. Shown modally; true.
  bool ShowJobWarnings();
  // "Notices": the list's errors not shown yet, numbered. Shown modally; true.
  bool ShowNotices(const CExpertErrorsManager& notices);

  // The fillings alone, without showing.
  void FillMachines(int mode);
  void FillList(const CExpertErrorsManager* errors);
  // Ctrl+C and Ctrl+Insert: the current row's cells joined by "\r\n".
  void CopyCurrentRow();
  // The errors behind the rows, in row order.
  const std::vector<TExpertError*>& ShownErrors() const { return FErrors; }

  QWidget* pnMain = nullptr;
  TTextMarkupPanel* DlgCaptionTMP = nullptr;
  TIncompatibleMachinesGrid* InCompatibleMachinesSG = nullptr;
  QLabel* pnNoIncompatible = nullptr;
  QWidget* pbBottom = nullptr;
  QPushButton* btClose = nullptr;

protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void PrepareGrid(int columns, int rows);
  // The current row's error is shown, then the window shows modally.
  bool FitAndShow();
  // The last column takes the grid's width, rows grow to their wrapped texts (at every show
  // and resize).
  void FitColumnsAndRows();
  void SelectCell(int row);

  CJob& FJob;
  std::vector<TExpertError*> FErrors;  // not owned
  // The error attached to each row below the header (a grouped row keeps its first error).
  std::vector<TExpertError*> FRowErrors;
  bool FPlaced = false;
  bool FFilling = false;
};

// The entries of the windows that open it (each makes the window, shows it and frees it).
bool ShowIncompatibleMachines(CJob& job, int mode, QWidget* owner = nullptr);
bool ShowJobWarnings(CJob& job, QWidget* owner = nullptr);
bool ShowPlanNotices(CJob& job, const CExpertErrorsManager& notices, QWidget* owner = nullptr);
