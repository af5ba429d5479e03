// "Price": the job's manufacturing plans with their price, days and machines, and the cost lines
// of the selected plan for a quantity the customer may change in the window (the plans are
// calculated again two seconds after the last keystroke). It offers the ways to reduce the cost
// (the incompatible machines, the plan's notices, a help page) and opens "All machines are
// incompatible" instead of itself when no plan exists. OK on a plan without errors makes it the
// job's selected plan; any other way out leaves the job's stored plan and the figures the
// customer has seen as they were when the window opened.
#pragma once

#include <QTreeWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "app/ui/tool_dialog.h"
#include "foundation/types.h"
#include "jobs/plan_list.h"

class CExpertErrorsManager;
class CJob;
class CManufacturingPlan;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTimer;
class TCSpinEdit1;

inline constexpr const char* kPriceWindowName = "AnalyzeAndPriceForm";
inline constexpr const char* kPriceWindowCaption = "Price";
inline constexpr const char* kInvalidQuantityText = "Error: Invalid quantity entered.\nPlease enter a proper value.";
inline constexpr const char* kIntlDutyWarningText =
    "Intl customers may be charged duty and other import fees by relevant agencies.";
inline constexpr const char* kMachineOverrideWarningText =
    "Warning: Not all machines are considered due to override in Job | Settings | Order Options.";
// The rows the list shows at most; more scroll.
inline constexpr int kPriceWindowMaxRows = 10;
// The rows the designed list shows before the first refresh.
inline constexpr int kPriceWindowDesignRows = 4;
// The recalculation after a quantity change waits this long after the last keystroke.
inline constexpr int kQuantityRecalcDelayMs = 2000;

// What the window asks of the plan run and of the windows it opens. Installed at start-up;
// tests install plain ones. An empty member does nothing (no calculation, no rows, no window).
struct TPriceWindowServices {
  // Calculates the job's best plans (on a worker while the window waits).
  std::function<void(CJob&)> RunPlanCalculation;
  // Fills the list with a row per best plan of the job, error plans included, in their order.
  std::function<void(CJob&, IPlanListView&)> FillPlanList;
  // Whether some best plan is free of errors.
  std::function<bool(CJob&)> HasPlanWithoutErrors;
  // The incompatible-machines window: mode 0 the machines' errors, 1 "All machines are
  // incompatible".
  std::function<void(CJob&, int mode, QWidget* owner)> ShowIncompatibleMachines;
  // The notices of a plan, in the incompatible-machines window.
  std::function<void(CJob&, const CExpertErrorsManager& notices, QWidget* owner)> ShowPlanNotices;
  // The price file's update check is due (the hint to update it shows).
  std::function<bool()> PriceFileUpdateDue;
};
// Returns the services replaced.
TPriceWindowServices SetPriceWindowServices(TPriceWindowServices services);
const TPriceWindowServices& GetPriceWindowServices();

// The list of plans: a report-style list whose designed height shows a number of rows.
class TPricePlanList : public QTreeWidget {
  Q_OBJECT
public:
  explicit TPricePlanList(QWidget* parent);
  // The height of one row (the first row's; a text row's without rows).
  int RowHeight() const;
  // The list's height for the rows: the header, the rows and the frame.
  int HeightForRows(int rows) const;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  // The last column takes the rest of the width (also whenever the list is resized).
  void FitLastColumn();
  int ShownRows = kPriceWindowDesignRows;

protected:
  void resizeEvent(QResizeEvent* event) override;
};

class TAnalyzeAndPriceForm : public TToolDialog {
  Q_OBJECT
public:
  explicit TAnalyzeAndPriceForm(QWidget* owner = nullptr);
  ~TAnalyzeAndPriceForm() override;

  // The whole life of the window on the job: the plans calculated and listed, the window shown
  // modally (or "All machines are incompatible" instead when no plan exists). True when some
  // plan is free of errors.
  bool Execute(CJob& job);

  // ---- the steps, public for the tests that drive a shown window
  bool Refresh(bool recalculate);
  void ShowPlan(int index, bool markModified);
  void AddWarnings();
  void AddWarning(const AnsiString& text, bool onlyWhenPriced);
  // Copies of the job validator's notices and of the plan's own.
  std::unique_ptr<CExpertErrorsManager> GetPlanNotices(CManufacturingPlan* plan);
  void PartQuantityEditChange();
  void DelayTimerTimer();
  void OkBtnClick();
  void MachinesBtnClick();
  void NoticesBtnClick();
  void BtnHelpCostReductionClick();
  // The plan of a row; null outside the rows.
  CManufacturingPlan* PlanOfRow(int row) const;
  bool QuantityModified() const { return FQuantityModified; }

  // The controls, named as the window's parts.
  QWidget* MainPanel = nullptr;
  QLabel* LabelDesignIsIncompWithAllMachines1 = nullptr;
  QLabel* LabelDesignIsIncompWithAllMachinesClickHere = nullptr;
  QLabel* LabelDesignIsIncompWithAllMachines2 = nullptr;
  QWidget* PriceOptionsPanel = nullptr;
  QWidget* PanelPriceOptionsLeft = nullptr;
  QWidget* TopPriceOptionsPanel = nullptr;
  QLabel* Label9 = nullptr;
  QLabel* Label3 = nullptr;
  QWidget* PanelHint = nullptr;
  QLabel* APWarningLabel = nullptr;
  QWidget* PanelPriceOptions = nullptr;
  TPricePlanList* PriceOptionsLV = nullptr;
  QWidget* PanelCostReduction = nullptr;
  QGroupBox* GBCostReduction = nullptr;
  QPushButton* NoticesBtn = nullptr;
  QPushButton* MachinesBtn = nullptr;
  QPushButton* BtnHelpCostReduction = nullptr;
  QWidget* PriceDetailsPanel = nullptr;
  QPlainTextEdit* SummaryMemo = nullptr;
  QWidget* PricingPanel = nullptr;
  QLabel* QtyPanel = nullptr;
  QLabel* DescPanel = nullptr;
  QLabel* PriceEachLabel = nullptr;
  QLabel* CostPanel = nullptr;
  QWidget* TotalCostPanel = nullptr;
  QLabel* CosDiscountLabel = nullptr;
  QLabel* FinalCostLabel = nullptr;
  QWidget* ToolingCostPanel = nullptr;
  QLabel* ToolLabel = nullptr;
  QLabel* ToolCostLabel = nullptr;
  QWidget* CommonCostPanel = nullptr;
  TCSpinEdit1* PartQuantityEdit = nullptr;
  QLabel* LabelMark = nullptr;
  QLabel* ManufacturingLabel = nullptr;
  QLabel* EachPartCostLabel = nullptr;
  QLabel* ManufacturingCostLabel = nullptr;
  QLabel* SubTotalCaptionLabel = nullptr;
  QLabel* SubTotalLabel = nullptr;
  QLabel* TaxCaptionLabel = nullptr;
  QLabel* TaxLabel = nullptr;
  QLabel* ShippingAndHandlingLabel = nullptr;
  QLabel* SHCostLabel = nullptr;
  QWidget* BottomPanel = nullptr;
  QLabel* NeedToUpdateDatFileLabel = nullptr;
  QLabel* QtyNoteLabel = nullptr;
  QPushButton* OkBtn = nullptr;
  QPushButton* HelpBtn = nullptr;
  QTimer* DelayTimer = nullptr;

protected:
  // The "here" link runs the Machines button.
  bool eventFilter(QObject* watched, QEvent* event) override;
  // After the kept place and size are taken: never shorter than what the window shows.
  void showEvent(QShowEvent* event) override;

private:
  void BuildControls();
  void FillList();
  // The last column takes the rest of the list's width; the window grows or shrinks so that
  // the list shows up to ten rows.
  void FitList();
  // Brings the window's least size up to what its controls ask now, also before it is shown.
  void UpdateLayout();
  // The window's height grows to what its layout asks at its width (rows, wrapped warnings).
  void GrowToContents();
  int RowToPreselect();
  void SelectRow(int index);
  void SetMemoText(const AnsiString& text);
  bool AnyPlanWithoutErrors();
  void OnListSelectionChanged();
  void ForgetRowPlans();

  CJob* FJob = nullptr;
  bool FUpdating = false;
  bool FSuppressListChange = false;
  bool FQuantityModified = false;
  bool FSawPriceWarned = false;
  // A new quantity freed the plans the rows stand for; the recalculation fills the rows anew.
  bool FRowsStale = false;
};

// The Price command's window: made, run on the job and freed. Its result is Execute's.
bool ShowPriceWindow(CJob& job, QWidget* owner = nullptr);

// The program's services of the window: the job's plan calculation, its best plans as rows, the
// incompatible-machines and notices windows. The start-up installs them; removing empties them.
void InstallPriceWindowServices();
void RemovePriceWindowServices();
