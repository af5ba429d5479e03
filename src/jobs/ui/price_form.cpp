/*
 * Lets the customer choose among a job's manufacturing plans and shows the costs or the problem of
 * the selected one. Execute drives it: Refresh calculates, fills the list and preselects a row,
 * AddWarnings adds the notes, and the modal run follows. ShowPlan stores each priced plan in the
 * job as it is looked at, and TStoredPlanKeeper undoes that unless a plan is accepted. A typed
 * quantity makes the rows stale until a timer, or OK, recalculates. Calculation, list filling and
 * the windows opened from here go through a replaceable set of service functions.
 */
#include "jobs/ui/price_form.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <string>

#include "app/appearance_manager.h"
#include "app/docs_manager.h"
#include "app/price_file_manager.h"
#include "app/shell_services.h"
#include "experts/expert_error.h"
#include "foundation/app_info.h"
#include "foundation/cursor_stack.h"
#include "foundation/help_topics.h"
#include "foundation/internal_error.h"
#include "foundation/message_dialog.h"
#include "foundation/number_text.h"
#include "foundation/progress.h"
#include "foundation/registry_manager.h"
#include "foundation/ui/spin_edit.h"
#include "foundation/ui/window_placement.h"
#include "jobs/job.h"
#include "jobs/job_plans.h"
#include "jobs/job_validator.h"
#include "jobs/manufacturing_plan.h"
#include "jobs/multiple_fabs_manager.h"
#include "jobs/part.h"
#include "jobs/ui/choose_mfg_plan_form.h"
#include "jobs/ui/grid_lines_delegate.h"
#include "jobs/ui/incompatible_machines_form.h"
#include "jobs/vellworks.h"

namespace {

// One set of services for the whole process, empty until SetPriceWindowServices fills it. That is
// why each call in this code first tests whether the function is there.
TPriceWindowServices& Services() {
  static TPriceWindowServices services;
  return services;
}

const char* const kHelpGeneralTopic = "03 Reducing costs";
const char* const kHelpPricingTopic = "13 Pricing";
const char* const kUserSawPriceDiffersText = "Price which user saw (%s) differs from price computed locally.";

QString Q(const AnsiString& text) { return QString::fromStdString(text); }

// The value is passed as a long long, so the format must use %lld. A result longer than 255
// characters is cut off.
AnsiString Printf(const char* format, long long value) {
  char text[256];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

QLabel* NewLabel(const char* name, const char* text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  return label;
}

QWidget* NewPanel(const char* name, QWidget* parent) {
  auto* panel = new QWidget(parent);
  panel->setObjectName(name);
  return panel;
}

// Puts the job's stored plan and the figures the customer has seen back as they were, unless
// the customer accepted a plan: every plan the window shows is stored at once, so leaving the
// window without choosing one would otherwise keep whichever plan was looked at last.
class TStoredPlanKeeper {
public:
  // Copies the stored plan into a plan of its own, because the job's object is overwritten by
  // every priced plan the window shows. If the job's plans are of another class, FPlan stays null
  // and only the seen figures are kept.
  explicit TStoredPlanKeeper(CJob& job) : FJob(job) {
    FSeenDays = job.FSeenDeliveryDays;
    FSeenTotal = job.FSeenTotal;
    if (auto* plans = dynamic_cast<CJobPlans*>(job.GetPlans())) {
      FPlan = std::make_unique<CManufacturingPlan>(job.GetMultipleFabsManager());
      FPlan->Assign(plans->GetStoredPlan());
    }
  }
  // Runs on every way out of Execute, early returns and exceptions included. The plan is copied
  // back into the job's own object, which thus stays the same object.
  ~TStoredPlanKeeper() {
    if (FAccepted) return;
    if (auto* plans = dynamic_cast<CJobPlans*>(FJob.GetPlans()); plans != nullptr && FPlan != nullptr)
      plans->GetStoredPlan().Assign(*FPlan);
    FJob.FSeenDeliveryDays = FSeenDays;
    FJob.FSeenTotal = FSeenTotal;
  }
  TStoredPlanKeeper(const TStoredPlanKeeper&) = delete;
  TStoredPlanKeeper& operator=(const TStoredPlanKeeper&) = delete;
  void Accept() { FAccepted = true; }

private:
  CJob& FJob;
  std::unique_ptr<CManufacturingPlan> FPlan;
  std::int32_t FSeenDays = 0;
  double FSeenTotal = 0.0;
  bool FAccepted = false;
};

// Hides the part's progress window however the scope is left.
struct TProgressHider {
  CJob& Job;
  // The part is looked up when the scope ends, not at its start, and a job without a part has no
  // progress window to hide.
  ~TProgressHider() {
    if (CPart* part = Job.GetPart()) part->GetProgress().Hide();
  }
};

}  // namespace

// Returns the services installed before, so that a caller can put them back afterwards.
TPriceWindowServices SetPriceWindowServices(TPriceWindowServices services) {
  std::swap(Services(), services);
  return services;
}

const TPriceWindowServices& GetPriceWindowServices() { return Services(); }

// ---------------------------------------------------------------- the plan list

TPricePlanList::TPricePlanList(QWidget* parent) : QTreeWidget(parent) {
  setObjectName("PriceOptionsLV");
  setColumnCount(3);
  setHeaderLabels({"Price", "Days", "Machine IDs"});
  setColumnWidth(0, 80);
  setColumnWidth(1, 80);
  setColumnWidth(2, 250);
  setRootIsDecorated(false);
  // Lets the view take one height for all rows, which is also what HeightForRows assumes when it
  // multiplies the first row's height.
  setUniformRowHeights(true);
  setItemsExpandable(false);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  // FitLastColumn sets the last column's width itself; Qt's stretching would work against it.
  header()->setStretchLastSection(false);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  header()->setSectionsMovable(false);
  // The chosen plan stays marked while the quantity is typed.
  QPalette colours = palette();
  colours.setColor(QPalette::Inactive, QPalette::Highlight, colours.color(QPalette::Active, QPalette::Highlight));
  colours.setColor(QPalette::Inactive, QPalette::HighlightedText,
                   colours.color(QPalette::Active, QPalette::HighlightedText));
  setPalette(colours);
  setItemDelegate(new TGridLinesDelegate(this));
}

// A viewport of 400 pixels with two columns of 80 leaves 400 - 80 - 80 = 240 for the machine IDs.
// The floor of 20 keeps the column present when the others have been widened too far.
void TPricePlanList::FitLastColumn() {
  // The viewport's width: the frame and, with more rows than room, the scroll bar left out.
  setColumnWidth(2, std::max(20, viewport()->width() - columnWidth(0) - columnWidth(1)));
}

void TPricePlanList::resizeEvent(QResizeEvent* event) {
  QTreeWidget::resizeEvent(event);
  FitLastColumn();
}

// Measures the first row when there is one. Before that it estimates from the font, which can
// differ from the real height; FitList corrects the list once rows exist.
int TPricePlanList::RowHeight() const {
  if (topLevelItemCount() > 0) return std::max(1, indexRowSizeHint(model()->index(0, 0)));
  return fontMetrics().height() + 4;
}

// With a header of 24, rows of 20 and a frame of 1 pixel, five rows need 24 + 5 * 20 + 2 * 1 = 126
// pixels.
int TPricePlanList::HeightForRows(int rows) const {
  return header()->sizeHint().height() + rows * RowHeight() + 2 * frameWidth();
}

QSize TPricePlanList::sizeHint() const { return {414, HeightForRows(ShownRows)}; }

// The same height as sizeHint, so that a layout can narrow the list but not take rows away from
// it.
QSize TPricePlanList::minimumSizeHint() const { return {120, HeightForRows(ShownRows)}; }

// ---------------------------------------------------------------- the window

TAnalyzeAndPriceForm::TAnalyzeAndPriceForm(QWidget* owner)
    : TToolDialog(owner, kPriceWindowName, kHelpCreatingPartsChapter, kHelpPricingTopic) {
  setWindowTitle(kPriceWindowCaption);
  setWindowFlag(Qt::WindowMaximizeButtonHint, true);
  BuildControls();
  DelayTimer = new QTimer(this);
  DelayTimer->setObjectName("DelayTimer");
  // Single-shot and restarted by each change of the quantity, so the recalculation runs once, when
  // the typing has paused.
  DelayTimer->setSingleShot(true);
  DelayTimer->setInterval(kQuantityRecalcDelayMs);
  connect(DelayTimer, &QTimer::timeout, this, [this] { DelayTimerTimer(); });
  // The designed height: the list shows its rows, everything else its natural height.
  // (The wrapped texts' heights are those of the window's width, not of their own preferred one.)
  UpdateLayout();
  const int designHeight = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(560) : sizeHint().height();
  resize(560, std::max(designHeight, minimumHeight()));
}

TAnalyzeAndPriceForm::~TAnalyzeAndPriceForm() = default;

// Creates the controls in the state they have before a job is known: the incompatibility line, the
// warnings and the cost lines hidden. The signals are connected at the end, so setting up the
// controls does not reach the handlers.
void TAnalyzeAndPriceForm::BuildControls() {
  MainPanel = NewPanel("MainPanel", this);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(MainPanel);
  auto* main = new QVBoxLayout(MainPanel);
  main->setContentsMargins(6, 6, 6, 6);

  // "Design is incompatible with all machines - please click here to see the reasons."
  auto* incompatible = new QHBoxLayout;
  LabelDesignIsIncompWithAllMachines1 = NewLabel(
      "LabelDesignIsIncompWithAllMachines1", "Design is incompatible with all machines - please click", MainPanel);
  LabelDesignIsIncompWithAllMachinesClickHere = NewLabel("LabelDesignIsIncompWithAllMachinesClickHere", "here", MainPanel);
  LabelDesignIsIncompWithAllMachinesClickHere->setCursor(Qt::PointingHandCursor);
  LabelDesignIsIncompWithAllMachinesClickHere->setStyleSheet("color: blue; text-decoration: underline;");
  // A QLabel has no clicked signal for plain text; eventFilter catches the mouse release instead.
  LabelDesignIsIncompWithAllMachinesClickHere->installEventFilter(this);
  LabelDesignIsIncompWithAllMachines2 = NewLabel("LabelDesignIsIncompWithAllMachines2", "to see the reasons.", MainPanel);
  incompatible->addWidget(LabelDesignIsIncompWithAllMachines1);
  incompatible->addWidget(LabelDesignIsIncompWithAllMachinesClickHere);
  incompatible->addWidget(LabelDesignIsIncompWithAllMachines2);
  incompatible->addStretch(1);
  for (QLabel* label : {LabelDesignIsIncompWithAllMachines1, LabelDesignIsIncompWithAllMachinesClickHere,
                        LabelDesignIsIncompWithAllMachines2})
    label->hide();
  main->addLayout(incompatible);

  // The plans and the ways to reduce their cost.
  PriceOptionsPanel = NewPanel("PriceOptionsPanel", MainPanel);
  auto* options = new QHBoxLayout(PriceOptionsPanel);
  options->setContentsMargins(0, 0, 0, 0);
  PanelPriceOptionsLeft = NewPanel("PanelPriceOptionsLeft", PriceOptionsPanel);
  auto* left = new QVBoxLayout(PanelPriceOptionsLeft);
  left->setContentsMargins(0, 0, 0, 0);
  TopPriceOptionsPanel = NewPanel("TopPriceOptionsPanel", PanelPriceOptionsLeft);
  auto* top = new QVBoxLayout(TopPriceOptionsPanel);
  top->setContentsMargins(0, 0, 0, 0);
  Label9 = NewLabel("Label9", "Please, select the desired delivery time estimate and price combination:",
                    TopPriceOptionsPanel);
  Label9->setWordWrap(true);
  Label3 = NewLabel("Label3",
                    "(Days is total estimated days for fabrication and delivery. Time is based on 5 days per week.)",
                    TopPriceOptionsPanel);
  Label3->setWordWrap(true);
  top->addWidget(Label9);
  top->addWidget(Label3);
  PanelPriceOptions = NewPanel("PanelPriceOptions", PanelPriceOptionsLeft);
  auto* listBox = new QVBoxLayout(PanelPriceOptions);
  listBox->setContentsMargins(0, 0, 0, 0);
  PriceOptionsLV = new TPricePlanList(PanelPriceOptions);
  // A first height, estimated from the font while the list is empty. FitList replaces it with that
  // of the actual rows.
  PriceOptionsLV->setFixedHeight(PriceOptionsLV->HeightForRows(kPriceWindowDesignRows));
  listBox->addWidget(PriceOptionsLV);
  PanelHint = NewPanel("PanelHint", PanelPriceOptionsLeft);
  auto* hint = new QVBoxLayout(PanelHint);
  hint->setContentsMargins(2, 0, 2, 0);
  APWarningLabel = NewLabel("APWarningLabel", "", PanelHint);
  APWarningLabel->setStyleSheet("color: maroon;");
  APWarningLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // Takes no room until AddWarning gives the panel the height of its text.
  PanelHint->setFixedHeight(0);
  APWarningLabel->hide();
  hint->addWidget(APWarningLabel);
  left->addWidget(TopPriceOptionsPanel);
  left->addWidget(PanelPriceOptions);
  left->addWidget(PanelHint);
  // The list keeps the height of its rows; the window's spare height stays below the warnings.
  left->addStretch(1);
  options->addWidget(PanelPriceOptionsLeft, 1);

  PanelCostReduction = NewPanel("PanelCostReduction", PriceOptionsPanel);
  auto* reduction = new QVBoxLayout(PanelCostReduction);
  reduction->setContentsMargins(0, 0, 0, 0);
  GBCostReduction = new QGroupBox(" Cost reduction ", PanelCostReduction);
  GBCostReduction->setObjectName("GBCostReduction");
  auto* buttons = new QVBoxLayout(GBCostReduction);
  NoticesBtn = new QPushButton("Specific", GBCostReduction);
  NoticesBtn->setObjectName("NoticesBtn");
  MachinesBtn = new QPushButton("Machines", GBCostReduction);
  MachinesBtn->setObjectName("MachinesBtn");
  BtnHelpCostReduction = new QPushButton("General", GBCostReduction);
  BtnHelpCostReduction->setObjectName("BtnHelpCostReduction");
  for (QPushButton* button : {NoticesBtn, MachinesBtn, BtnHelpCostReduction}) {
    // Keeps Enter for the OK button, which is the dialog's default.
    button->setAutoDefault(false);
    buttons->addWidget(button);
  }
  buttons->addStretch(1);
  reduction->addWidget(GBCostReduction);
  options->addWidget(PanelCostReduction);
  main->addWidget(PriceOptionsPanel, 1);

  // The selected plan: its problem, or its cost lines.
  PriceDetailsPanel = NewPanel("PriceDetailsPanel", MainPanel);
  // The problem of a plan and the cost lines take turns in one place, so that neither moves
  // the list.
  auto* details = new QGridLayout(PriceDetailsPanel);
  details->setContentsMargins(0, 0, 0, 0);
  SummaryMemo = new QPlainTextEdit(PriceDetailsPanel);
  SummaryMemo->setObjectName("SummaryMemo");
  SummaryMemo->setReadOnly(true);
  SummaryMemo->setStyleSheet("QPlainTextEdit { background: palette(button); }");
  details->addWidget(SummaryMemo, 0, 0);

  PricingPanel = NewPanel("PricingPanel", PriceDetailsPanel);
  auto* pricing = new QGridLayout(PricingPanel);
  pricing->setContentsMargins(0, 0, 0, 0);
  pricing->setColumnStretch(1, 1);
  QtyPanel = NewLabel("QtyPanel", "Qty", PricingPanel);
  DescPanel = NewLabel("DescPanel", "Description", PricingPanel);
  PriceEachLabel = NewLabel("PriceEachLabel", "Each", PricingPanel);
  CostPanel = NewLabel("CostPanel", "Amount", PricingPanel);
  for (QLabel* heading : {QtyPanel, DescPanel, PriceEachLabel, CostPanel}) {
    heading->setFrameShape(QFrame::StyledPanel);
    heading->setAlignment(Qt::AlignCenter);
  }
  pricing->addWidget(QtyPanel, 0, 0);
  pricing->addWidget(DescPanel, 0, 1);
  pricing->addWidget(PriceEachLabel, 0, 2);
  pricing->addWidget(CostPanel, 0, 3);

  auto* lines = new QScrollArea(PricingPanel);
  lines->setObjectName("CostLinesBox");
  lines->setWidgetResizable(true);
  lines->setFrameShape(QFrame::NoFrame);
  auto* linesBody = NewPanel("CostLines", lines);
  auto* linesLayout = new QVBoxLayout(linesBody);
  linesLayout->setContentsMargins(0, 0, 0, 0);
  linesLayout->setSpacing(2);

  ToolingCostPanel = NewPanel("ToolingCostPanel", linesBody);
  auto* tooling = new QGridLayout(ToolingCostPanel);
  tooling->setContentsMargins(0, 0, 0, 0);
  ToolLabel = NewLabel("ToolLabel", "Tooling:", ToolingCostPanel);
  ToolCostLabel = NewLabel("ToolCostLabel", "0.00", ToolingCostPanel);
  tooling->addWidget(ToolLabel, 0, 1);
  tooling->addWidget(ToolCostLabel, 0, 3);
  ToolingCostPanel->hide();

  CommonCostPanel = NewPanel("CommonCostPanel", linesBody);
  auto* common = new QGridLayout(CommonCostPanel);
  common->setContentsMargins(0, 0, 0, 0);
  auto* quantity = new QHBoxLayout;
  PartQuantityEdit = new TCSpinEdit1(CommonCostPanel);
  PartQuantityEdit->setObjectName("PartQuantityEdit");
  // Zero is allowed: ShowPlan then puts the whole cost on the tooling line.
  PartQuantityEdit->MinValue = 0;
  PartQuantityEdit->MaxValue = kMaxJobQuantity;
  PartQuantityEdit->setFixedWidth(80);
  LabelMark = NewLabel("LabelMark", "*", CommonCostPanel);
  // Reserves the width of a wide text, so that the columns do not shift when ShowPlan changes the
  // mark.
  LabelMark->setMinimumWidth(LabelMark->fontMetrics().horizontalAdvance("+/- 50000"));
  quantity->addWidget(PartQuantityEdit);
  quantity->addWidget(LabelMark);
  ManufacturingLabel = NewLabel("ManufacturingLabel", "Fabricated parts:", CommonCostPanel);
  EachPartCostLabel = NewLabel("EachPartCostLabel", "0.00", CommonCostPanel);
  ManufacturingCostLabel = NewLabel("ManufacturingCostLabel", "0.00", CommonCostPanel);
  SubTotalCaptionLabel = NewLabel("SubTotalCaptionLabel", "Sub-Total:", CommonCostPanel);
  SubTotalLabel = NewLabel("SubTotalLabel", "0.00", CommonCostPanel);
  TaxCaptionLabel = NewLabel("TaxCaptionLabel", "Tax:", CommonCostPanel);
  TaxLabel = NewLabel("TaxLabel", "0.00", CommonCostPanel);
  ShippingAndHandlingLabel = NewLabel("ShippingAndHandlingLabel", "Shipping:", CommonCostPanel);
  SHCostLabel = NewLabel("SHCostLabel", "0.00", CommonCostPanel);
  common->addLayout(quantity, 0, 0);
  common->addWidget(ManufacturingLabel, 0, 1);
  common->addWidget(EachPartCostLabel, 0, 2);
  common->addWidget(ManufacturingCostLabel, 0, 3);
  common->addWidget(SubTotalCaptionLabel, 1, 1);
  common->addWidget(SubTotalLabel, 1, 3);
  common->addWidget(TaxCaptionLabel, 2, 1);
  common->addWidget(TaxLabel, 2, 3);
  common->addWidget(ShippingAndHandlingLabel, 3, 1);
  common->addWidget(SHCostLabel, 3, 3);
  for (QGridLayout* grid : {tooling, common}) {
    grid->setColumnMinimumWidth(0, 110);
    grid->setColumnStretch(1, 1);
    grid->setColumnMinimumWidth(2, 90);
    grid->setColumnMinimumWidth(3, 90);
  }
  for (QLabel* amount : {ToolCostLabel, EachPartCostLabel, ManufacturingCostLabel, SubTotalLabel, TaxLabel, SHCostLabel})
    amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  linesLayout->addWidget(ToolingCostPanel);
  linesLayout->addWidget(CommonCostPanel);
  lines->setWidget(linesBody);
  // The tooling panel is hidden at this point and so missing from the body's size hint. Its height
  // is added separately, so that the lines still fit without scrolling when it appears.
  lines->setMinimumHeight(linesBody->sizeHint().height() + ToolingCostPanel->sizeHint().height() + 4);
  pricing->addWidget(lines, 1, 0, 1, 4);

  TotalCostPanel = NewPanel("TotalCostPanel", PricingPanel);
  auto* total = new QHBoxLayout(TotalCostPanel);
  total->setContentsMargins(0, 0, 0, 0);
  CosDiscountLabel = NewLabel("CosDiscountLabel", "Total:", TotalCostPanel);
  FinalCostLabel = NewLabel("FinalCostLabel", "0.00", TotalCostPanel);
  QFont bold = FinalCostLabel->font();
  bold.setBold(true);
  CosDiscountLabel->setFont(bold);
  FinalCostLabel->setFont(bold);
  total->addStretch(1);
  total->addWidget(CosDiscountLabel);
  total->addWidget(FinalCostLabel);
  pricing->addWidget(TotalCostPanel, 2, 0, 1, 4);
  details->addWidget(PricingPanel, 0, 0);
  for (QWidget* part : {static_cast<QWidget*>(SummaryMemo), PricingPanel}) {
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Memo and cost lines share one layout cell and hold their space while hidden, so switching
    // between a plan with errors and a priced one does not change the window's layout.
    policy.setRetainSizeWhenHidden(true);
    part->setSizePolicy(policy);
  }
  PricingPanel->hide();
  main->addWidget(PriceDetailsPanel);

  BottomPanel = NewPanel("BottomPanel", MainPanel);
  auto* bottom = new QHBoxLayout(BottomPanel);
  bottom->setContentsMargins(0, 0, 0, 0);
  auto* notes = new QVBoxLayout;
  NeedToUpdateDatFileLabel =
      NewLabel("NeedToUpdateDatFileLabel", "For current pricing please choose Order | Update Price File.", BottomPanel);
  QtyNoteLabel = NewLabel("QtyNoteLabel", "", BottomPanel);
  for (QLabel* note : {NeedToUpdateDatFileLabel, QtyNoteLabel}) {
    QSizePolicy policy = note->sizePolicy();
    // The notes come and go with the quantity and the price file; keeping their space stops the
    // bottom row from jumping.
    policy.setRetainSizeWhenHidden(true);
    note->setSizePolicy(policy);
  }
  QtyNoteLabel->hide();
  notes->addWidget(NeedToUpdateDatFileLabel);
  notes->addWidget(QtyNoteLabel);
  bottom->addLayout(notes, 1);
  OkBtn = new QPushButton("OK", BottomPanel);
  OkBtn->setObjectName("OkBtn");
  OkBtn->setDefault(true);
  HelpBtn = MakeHelpButton("Display help page with information about tooling");
  bottom->addWidget(OkBtn);
  bottom->addWidget(HelpBtn);
  main->addWidget(BottomPanel);

  connect(OkBtn, &QPushButton::clicked, this, [this] { OkBtnClick(); });
  connect(PriceOptionsLV, &QTreeWidget::itemSelectionChanged, this, [this] { OnListSelectionChanged(); });
  connect(PartQuantityEdit, &TCSpinEdit1::OnChange, this, [this] { PartQuantityEditChange(); });
  connect(MachinesBtn, &QPushButton::clicked, this, [this] { MachinesBtnClick(); });
  connect(NoticesBtn, &QPushButton::clicked, this, [this] { NoticesBtnClick(); });
  connect(BtnHelpCostReduction, &QPushButton::clicked, this, [this] { BtnHelpCostReductionClick(); });
}

bool TAnalyzeAndPriceForm::eventFilter(QObject* watched, QEvent* event) {
  // The release on the "here" label acts as a click and is consumed; all other events take the
  // base class's way.
  if (watched == LabelDesignIsIncompWithAllMachinesClickHere && event->type() == QEvent::MouseButtonRelease) {
    MachinesBtnClick();
    return true;
  }
  return TToolDialog::eventFilter(watched, event);
}

void TAnalyzeAndPriceForm::showEvent(QShowEvent* event) {
  TToolDialog::showEvent(event);
  // A size kept from a window of fewer plans (or fewer warnings) would squeeze the list under
  // the warnings and cut its last rows off: the wrapped texts leave the window's least height
  // below what it shows, so the window system does not hold it there itself.
  GrowToContents();
}

void TAnalyzeAndPriceForm::GrowToContents() {
  // A maximized or full-screen window keeps the size the window system gave it.
  if (isMaximized() || isFullScreen() || layout() == nullptr) return;
  UpdateLayout();
  const int needed =
      std::max(minimumHeight(), layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width()) : 0);
  // Only grows: a window of 400 pixels that needs 460 becomes 460 high, one of 500 stays as the
  // customer left it.
  if (height() < needed) resize(width(), needed);
}

// Returns whether some plan is free of errors, not whether the customer chose one: closing the
// window without OK still gives true when such a plan exists. The choice itself is left in the job
// by SelectMfgPlan.
bool TAnalyzeAndPriceForm::Execute(CJob& job) {
  FJob = &job;
  RestoreGridColumns(kGridSettingsKey, this, PriceOptionsLV);
  const TPriceWindowServices& services = Services();
  NeedToUpdateDatFileLabel->setVisible(services.PriceFileUpdateDue && services.PriceFileUpdateDue());
  FQuantityModified = false;
  // Has to exist before Refresh, because preselecting a priced row already overwrites the job's
  // stored plan.
  TStoredPlanKeeper keeper(job);
  bool incompatibleWithAll = false;
  bool result = false;
  {
    // The hourglass and the progress window go however these steps end.
    THourglassScope hourglass;
    // Scoped with the hourglass so that both are gone before the window, or the list of
    // incompatible machines, opens below.
    TProgressHider progress{job};
    Refresh(true);
    // Comes after Refresh, since warnings meant for priced jobs ask whether the calculation
    // produced a plan without errors.
    AddWarnings();
    // An error of the last validation that the customer has seen already was the answer.
    if (job.FLastErrors != nullptr && job.FLastErrors->HasErrors() && job.FLastErrors->HasShownError()) return false;
    // Without an error list the count is 0, which reads "0 Machines" on a disabled button; 1 has
    // its own singular text.
    const int machineErrors = job.FLastErrors != nullptr ? job.FLastErrors->CountFailedMachines() : 0;
    MachinesBtn->setText(machineErrors == 1 ? QString("1 Machine") : QString("%1 Machines").arg(machineErrors));
    MachinesBtn->setEnabled(machineErrors >= 1);
    incompatibleWithAll = PriceOptionsLV->topLevelItemCount() == 0;
    if (incompatibleWithAll) {
      LabelDesignIsIncompWithAllMachines1->show();
      LabelDesignIsIncompWithAllMachinesClickHere->show();
      LabelDesignIsIncompWithAllMachines2->show();
      PriceOptionsPanel->hide();
      PriceDetailsPanel->hide();
      PanelPriceOptionsLeft->hide();
    } else {
      LabelDesignIsIncompWithAllMachines1->hide();
    }
    result = AnyPlanWithoutErrors();
    PanelCostReduction->setVisible(result);
    // Without the group beside it, the list's texts are wider and a short list no longer
    // stands beside the group's buttons: the window is as tall as what it shows.
    if (!result) {
      UpdateLayout();
      if (layout() != nullptr && layout()->hasHeightForWidth())
        resize(width(), std::max(minimumHeight(), layout()->totalHeightForWidth(width())));
    }
  }
  if (incompatibleWithAll) {
    // This window is not shown when there are no plans, so the machines window gets this window's
    // parent as its owner.
    if (services.ShowIncompatibleMachines) services.ShowIncompatibleMachines(job, 1, parentWidget());
  } else if (exec() == QDialog::Accepted) {
    QTreeWidgetItem* row = PriceOptionsLV->currentItem();
    // In Qt an item can be current without being selected, and only a selected row counts as a
    // choice.
    if (row != nullptr && row->isSelected()) {
      // Null while the rows are stale. Then nothing is accepted, and the keeper puts the former
      // plan back.
      CManufacturingPlan* plan = PlanOfRow(PriceOptionsLV->indexOfTopLevelItem(row));
      IJobPlans* plans = job.GetPlans();
      if (plan != nullptr && !plan->HasErrors() && plans != nullptr) {
        // SelectMfgPlan wants the index among the job's best plans. It is found by comparing
        // pointers, so the row's position in the list need not match it.
        for (std::int32_t i = 0; i < plans->GetBestPlansCount(); ++i)
          if (plans->GetBestPlan(i) == plan) {
            // The plan becomes the job's choice first; Accept then tells the keeper to leave the
            // stored plan and seen figures as they are now.
            job.SelectMfgPlan(i);
            keeper.Accept();
            break;
          }
      }
    }
  }
  SaveGridColumns(kGridSettingsKey, this, PriceOptionsLV);
  return result;
}

// Recalculates if asked, refills the list and shows a plan. When the job may not be priced, the
// reason goes into the memo and the list is left untouched.
bool TAnalyzeAndPriceForm::Refresh(bool recalculate) {
  CJob& job = *FJob;
  const TPriceNonCalcInfo status = job.GetPriceCalculationStatus();
  if (!status.Allowed) {
    SetMemoText(status.Reason);
    SummaryMemo->show();
    return true;
  }
  const TPriceWindowServices& services = Services();
  // The list must be refilled right after this, because its rows refer to plans of the calculation
  // before.
  if (recalculate && services.RunPlanCalculation) services.RunPlanCalculation(job);
  FillList();
  FitList();
  // A plan preselected by the window marks the shop modified only in a run for the parent program;
  // a row picked by the customer does so in any run.
  ShowPlan(RowToPreselect(), IsRunFromPzovo());
  std::int32_t pieces = 0;
  // With 4 pieces in the part, a quantity of 1 gives "Set of 4 fabricated parts" and a quantity of
  // 3 gives "Sets of 4 fabricated parts": the number is the pieces in one set, not the total.
  if (job.GetPart() != nullptr && job.GetPart()->HasSeveralPieces(pieces))
    ManufacturingLabel->setText(
        Q(Printf(job.GetQuantity() == 1 ? "Set of %lld fabricated parts" : "Sets of %lld fabricated parts", pieces)));
  else
    ManufacturingLabel->setText("Fabricated parts");
  return true;
}

void TAnalyzeAndPriceForm::FillList() {
  // The window's own filling is no choice of the customer's, also when it fails half-way.
  struct TSuppress {
    bool& Flag;
    ~TSuppress() { Flag = false; }
  } suppress{FSuppressListChange};
  FSuppressListChange = true;
  PriceOptionsLV->clear();
  // From here on the rows come from the current plans, so PlanOfRow may answer again.
  FRowsStale = false;
  TQtPlanListView view(PriceOptionsLV);
  if (Services().FillPlanList) Services().FillPlanList(*FJob, view);
  // Drops whatever selection the filling left behind; RowToPreselect decides which row is shown.
  PriceOptionsLV->clearSelection();
  PriceOptionsLV->setCurrentItem(nullptr);
  // Ends the disabling that ForgetRowPlans did when the quantity changed.
  PriceOptionsLV->setEnabled(true);
}

void TAnalyzeAndPriceForm::FitList() {
  const int rows = PriceOptionsLV->topLevelItemCount();
  // An empty list keeps its height; Execute hides its panel when there are no plans at all.
  if (rows == 0) return;
  PriceOptionsLV->FitLastColumn();
  // Beyond the maximum the list stops growing and scrolls instead.
  const int shown = std::min(rows, kPriceWindowMaxRows);
  // The rows' height as the list measures them now: the designed rows were measured on the
  // font before any row existed.
  const int change = PriceOptionsLV->HeightForRows(shown) - PriceOptionsLV->minimumHeight();
  PriceOptionsLV->ShownRows = shown;
  PriceOptionsLV->setFixedHeight(PriceOptionsLV->HeightForRows(shown));
  // The window's least size follows the list's before the window changes by the rows (a grown
  // least size may have grown the window already).
  const int before = height();
  // Activating the layout can already resize the window. That is why the new height is reckoned
  // from the one noted before this call and not from the current one, which would count the change
  // twice.
  UpdateLayout();
  if (change != 0) resize(width(), before + change);
}

void TAnalyzeAndPriceForm::UpdateLayout() {
  // A hidden window's panels pass their new sizes up only as posted layout requests, so its
  // least size would still be that of the designed rows (and of panels hidden since) when the
  // rows change it. Each panel, innermost first, is asked anew.
  QList<QWidget*> inner = findChildren<QWidget*>();
  // findChildren lists a parent before its children. Reversed, the inner layouts are renewed
  // first, and the outer ones then ask for sizes that are up to date.
  std::reverse(inner.begin(), inner.end());
  for (QWidget* widget : inner) {
    if (widget->layout() != nullptr) widget->layout()->invalidate();
    widget->updateGeometry();
  }
  if (layout() != nullptr) {
    layout()->invalidate();
    // Calculates the layout at once instead of waiting for the posted request, so that callers can
    // read the new sizes on their next line.
    layout()->activate();
  }
}

int TAnalyzeAndPriceForm::RowToPreselect() {
  // After a quantity change the job's selected index refers to plans that no longer exist, so the
  // search starts afresh.
  int index = FQuantityModified ? -1 : FJob->GetSelectedMfgPlanIndex();
  // An index beyond the rows counts as none. With no choice made, rows of error, good, good give
  // 1, rows that all have errors give 0, and an empty list gives -1.
  const int rows = PriceOptionsLV->topLevelItemCount();
  if (index >= rows) index = -1;
  // With no plan chosen the window opens on the first plan that can be made; a plan's problem
  // shown first, when other fabricators can make the part, reads as if none could (a channel
  // one press brake cannot bend while another can). The first plan with errors is preselected,
  // and its problem shown at once, only when no plan is free of them.
  const auto firstRow = [&](bool withErrors) {
    for (int i = 0; i < rows; ++i)
      if (CManufacturingPlan* plan = PlanOfRow(i); plan != nullptr && plan->HasErrors() == withErrors) return i;
    return -1;
  };
  if (index == -1) index = firstRow(false);
  if (index == -1) index = firstRow(true);
  // Reached when no row has a plan behind it; the first row is still selected.
  if (index == -1 && rows > 0) index = 0;
  return index;
}

CManufacturingPlan* TAnalyzeAndPriceForm::PlanOfRow(int row) const {
  // While the rows are stale, the plans they refer to have been freed, so the row must not be
  // followed to its plan.
  if (FRowsStale || row < 0) return nullptr;
  return TQtPlanListView::PlanOfItem(PriceOptionsLV->topLevelItem(row));
}

void TAnalyzeAndPriceForm::SelectRow(int index) {
  QTreeWidgetItem* item = PriceOptionsLV->topLevelItem(index);
  const QList<QTreeWidgetItem*> selected = PriceOptionsLV->selectedItems();
  // A row that is already the single selected one is left alone, as is an index with no row.
  if (item == nullptr || (selected.size() == 1 && selected.front() == item)) return;
  // Keeps OnListSelectionChanged from calling ShowPlan, which is what called this method in the
  // first place.
  FSuppressListChange = true;
  PriceOptionsLV->setCurrentItem(item);
  item->setSelected(true);
  FSuppressListChange = false;
}

// Selects the row and shows its plan: an error goes to the memo and the editor, a priced plan into
// the cost lines and the job's stored plan. An index without a plan hides both panels and ends
// there.
void TAnalyzeAndPriceForm::ShowPlan(int index, bool markModified) {
  CJob& job = *FJob;
  TProgressHider progress{job};
  if (index >= 0) SelectRow(index);
  CManufacturingPlan* plan = PlanOfRow(index);
  SummaryMemo->setVisible(plan != nullptr && plan->HasErrors());
  PricingPanel->setVisible(plan != nullptr && !plan->HasErrors());
  if (plan == nullptr) return;
  if (plan->HasErrors()) {
    SetMemoText(plan->GetErrorMessage());
    if (TExpertError* error = plan->GetExpertError(); error != nullptr && error->Error) {
      error->Show(true);
      // Shown with its plan, not as the answer of a validation: it shows again with the plan.
      error->FShown = false;
    }
  } else {
    if (markModified) job.GetShop().MarkModified();
    THourglassScope hourglass;
    // Writing the quantity below triggers the edit's change signal. The flag makes
    // PartQuantityEditChange ignore it, since otherwise showing a plan would start a
    // recalculation. The struct clears the flag on every way out of this branch.
    FUpdating = true;
    struct TUpdatingOff {
      bool& Flag;
      ~TUpdatingOff() { Flag = false; }
    } updatingOff{FUpdating};
    // While the customer is in the field the text is theirs; overwriting it would disturb the
    // typing.
    if (!PartQuantityEdit->hasFocus()) {
      const int delay = PartQuantityEdit->GetFDelayInterval();
      PartQuantityEdit->SetFDelayInterval(0);
      PartQuantityEdit->setText(QString::number(job.GetQuantity()));
      PartQuantityEdit->SetFDelayInterval(delay);
    }
    // Takes effect at once, although the customer may only be looking; TStoredPlanKeeper in
    // Execute reverses it if no plan is accepted.
    job.SetStoredPlan(plan);
    const TOrderCost cost = plan->OrderCost;
    double tooling = cost.ToolingCost;
    // The parts line covers more than the parts' cost: 100 for parts, 20 overhead and an
    // adjustment of 5 give 115, which for 10 pieces is 11.50 each.
    double parts = cost.PartsCost + cost.OverheadCost - cost.PriceAdjust;
    const double shipping = cost.ShipToCustomerCost;
    const double tax = cost.Tax;
    const double total = cost.GrandTotal;
    const double extra = job.FExtraCost;
    ToolingCostPanel->setVisible(job.HasToolsToMake());
    const std::int32_t quantity = job.GetQuantity();
    double each = 0.0;
    if (quantity != 0) {
      each = parts / quantity;
    } else {
      // Nothing to make but tooling: the parts' share goes to the tooling line.
      tooling += parts;
      parts = 0.0;
    }
    ToolCostLabel->setText(Q(FormatPlanMoney(tooling)));
    ManufacturingCostLabel->setText(Q(FormatPlanMoney(parts)));
    // The job's extra cost appears in this sum without a line of its own: 30 tooling, 115 parts
    // and 10 extra make 155. The final total is the plan's own figure and is not added up here.
    SubTotalLabel->setText(Q(FormatPlanMoney(tooling + parts + extra)));
    TaxLabel->setText(Q(FormatPlanMoney(tax)));
    SHCostLabel->setText(Q(FormatPlanMoney(shipping)));
    FinalCostLabel->setText(Q(FormatPlanMoney(total)));
    EachPartCostLabel->setText(Q(FormatPlanMoney(each)));
    // From 10 pieces on the shipped quantity may vary, and both the mark and the note are shown.
    const bool ranged = quantity > 9;
    QtyNoteLabel->setVisible(ranged);
    LabelMark->setVisible(ranged);
    std::int32_t low = 0, high = 0;
    QuantityRange(quantity, low, high);
    // If the range for 100 pieces is 95 to 105, the mark reads "+/- 5" and the note names both
    // ends. The figure is taken from the upper end.
    LabelMark->setText(QString("+/- %1").arg(high - quantity));
    QtyNoteLabel->setText(QString("Quantity shipped will be between %1 and %2").arg(low).arg(high));
    // Run for the parent program: the customer saw a price there; a different one here is said.
    if (IsRunFromPzovo() && !FSawPriceWarned && std::fabs(total - job.FSeenTotal) > 1e-10) {
      // Warnings are appended and stay, so the flag lets this one through once per window, however
      // many plans with another total are looked at later.
      FSawPriceWarned = true;
      char text[256];
      std::snprintf(text, sizeof text, kUserSawPriceDiffersText, FormatMoney(job.FSeenTotal, 2).c_str());
      AddWarning(text, true);
    }
  }
  const std::unique_ptr<CExpertErrorsManager> notices = GetPlanNotices(plan);
  // The notices are gathered here for the count alone and freed at the end; NoticesBtnClick
  // collects them again for its window.
  const int count = notices->GetCount();
  NoticesBtn->setText(QString("%1 Specific").arg(count));
  NoticesBtn->setEnabled(count > 0);
}

// The caller owns the result. It is never null: without a plan it is an empty list, so the count
// can be taken without a check.
std::unique_ptr<CExpertErrorsManager> TAnalyzeAndPriceForm::GetPlanNotices(CManufacturingPlan* plan) {
  auto notices = std::make_unique<CExpertErrorsManager>();
  if (plan != nullptr) plan->CollectMessages(notices.get());
  return notices;
}

void TAnalyzeAndPriceForm::SetMemoText(const AnsiString& text) {
  // One line per piece before a "\n", then the rest when there is one.
  if (text.find('\n') == AnsiString::npos) {
    SummaryMemo->setPlainText(Q(text));
    return;
  }
  // "a\nb" gives two lines and "a\n\nb" keeps the empty line between them, while a break at the
  // very end adds no empty line.
  SummaryMemo->clear();
  std::size_t start = 0;
  for (std::size_t end = text.find('\n'); end != AnsiString::npos; end = text.find('\n', start)) {
    SummaryMemo->appendPlainText(Q(text.substr(start, end - start)));
    start = end + 1;
  }
  if (start < text.size()) SummaryMemo->appendPlainText(Q(text.substr(start)));
}

bool TAnalyzeAndPriceForm::AnyPlanWithoutErrors() {
  const TPriceWindowServices& services = Services();
  // Without this service no plan counts as free of errors, so the warnings for priced jobs and the
  // cost reduction group stay away.
  if (services.HasPlanWithoutErrors) return services.HasPlanWithoutErrors(*FJob);
  return false;
}

void TAnalyzeAndPriceForm::AddWarnings() {
  CJob& job = *FJob;
  TJobSettingsInfo& settings = job.GetJobSettingsInfo();
  // The job's own country text: an empty one is no "U.S.A." here, although the tax treats it so.
  if (job.GetCustomerInfo(ciCountry) != kDefaultCountry) AddWarning(kIntlDutyWarningText, true);
  if (settings.UsesMachineIDs() && !settings.MachineIDs.empty()) AddWarning(kMachineOverrideWarningText, false);
  if (settings.OrderType == otCancelInProgress) AddWarning(kPriceNotCalculatedText, false);
  if (ZOVAppearenceManager != nullptr && ZOVAppearenceManager->SkipExpertErrors) {
    CJobValidator* validator = GetJobValidator(job);
    // A job without a validator has skipped nothing and shows 0.
    AddWarning(Printf("%lld errors skipped", validator != nullptr ? validator->GetSkippedErrors().GetCount() : 0), false);
  }
  if (IsRunFromPzovo())
    AddWarning("User saw: " + FormatMoney(job.FSeenTotal, 2) + ", " + FormatDays(job.FSeenDeliveryDays, false) + " days",
               false);
}

// Appends a line to the hint and grows the panel and the window by the height it adds. With
// onlyWhenPriced the text is dropped when no plan is free of errors, because there is no price it
// could refer to.
void TAnalyzeAndPriceForm::AddWarning(const AnsiString& text, bool onlyWhenPriced) {
  if (onlyWhenPriced && !AnyPlanWithoutErrors()) return;
  APWarningLabel->setWordWrap(false);
  const int before = PanelHint->height();
  QString all = APWarningLabel->text();
  if (!all.isEmpty()) all += "\n";
  all += Q(text);
  APWarningLabel->setText(all);
  // The panel's width as the window lays it out (it may not have been shown yet).
  UpdateLayout();
  // Reckoned from the window's width, since the panel's own may not be laid out yet. A window of
  // 560 beside a group of 110 leaves 560 - 110 - 24 = 426, and the text wraps at 422.
  const int panelWidth = width() - PanelCostReduction->sizeHint().width() - 24;
  const int wrapWidth = std::max(40, panelWidth - 4);
  const int needed =
      APWarningLabel->fontMetrics().boundingRect(QRect(0, 0, wrapWidth, 100000), Qt::TextWordWrap, all).height() + 4;
  // The panel grows and does not shrink. The first warning, needing 20 pixels, raises it from 0 to
  // 20 and the window by 20; a second one making it 36 adds 16 more, so the list keeps its room.
  if (needed > before) {
    PanelHint->setFixedHeight(needed);
    resize(width(), height() + needed - before);
  }
  APWarningLabel->setWordWrap(true);
  APWarningLabel->show();
}

void TAnalyzeAndPriceForm::PartQuantityEditChange() {
  // Changes made before the window is shown, or by ShowPlan itself, are not the customer's.
  if (!isVisible() || FUpdating) return;
  const QString text = PartQuantityEdit->text();
  // An empty field is a step on the way to a new number, so the last quantity stands and no error
  // is shown.
  if (text.isEmpty()) return;
  try {
    const std::int32_t value = PartQuantityEdit->GetValue();
    if (value > kMaxJobQuantity) {
      PartQuantityEdit->setText(QString::number(kMaxJobQuantity));
      PartQuantityEdit->setCursorPosition(PartQuantityEdit->text().size());
    }
    FJob->SetQuantity(value);
    // A new quantity frees the job's plans: the rows stand for none until the recalculation.
    ForgetRowPlans();
    // Each change starts the wait again: typing "125" quickly leads to one recalculation instead
    // of three.
    DelayTimer->stop();
    DelayTimer->start();
    // Stays set until the next Execute, so that RowToPreselect no longer uses the plan chosen for
    // the old quantity.
    FQuantityModified = true;
  } catch (const std::exception&) {
    // Whatever went wrong with the text, the customer types it again.
    ShowError(kInvalidQuantityText);
    PartQuantityEdit->selectAll();
  }
}

// Makes PlanOfRow answer null and blocks clicks on the old rows. FillList lifts both when the new
// plans are in.
void TAnalyzeAndPriceForm::ForgetRowPlans() {
  FRowsStale = true;
  PriceOptionsLV->setEnabled(false);
}

void TAnalyzeAndPriceForm::OkBtnClick() {
  // OK right after typing a quantity takes the plans of that quantity.
  if (DelayTimer->isActive()) DelayTimerTimer();
  // Follows the recalculation, because Execute reads the selected row once the window has closed;
  // after a new quantity that is the row Refresh preselected.
  accept();
}

void TAnalyzeAndPriceForm::DelayTimerTimer() {
  // OK can call this before the timer fires; stopping it prevents a second recalculation of the
  // same quantity.
  DelayTimer->stop();
  Refresh(true);
}

void TAnalyzeAndPriceForm::OnListSelectionChanged() {
  if (FSuppressListChange) return;
  const QList<QTreeWidgetItem*> selected = PriceOptionsLV->selectedItems();
  // An emptied selection or a row without a plan leaves the details of the last plan on view.
  if (selected.size() != 1 || PlanOfRow(PriceOptionsLV->indexOfTopLevelItem(selected.front())) == nullptr) return;
  ShowPlan(PriceOptionsLV->indexOfTopLevelItem(selected.front()), true);
}

void TAnalyzeAndPriceForm::MachinesBtnClick() {
  // The machines window opens over this one: hiding a window that runs modally would end its
  // run, and the customer would lose the Price window to the machines' list.
  const TPriceWindowServices& services = Services();
  if (services.ShowIncompatibleMachines) services.ShowIncompatibleMachines(*FJob, 0, this);
}

void TAnalyzeAndPriceForm::NoticesBtnClick() {
  QTreeWidgetItem* row = PriceOptionsLV->currentItem();
  if (row == nullptr || !row->isSelected()) return;
  // Held here until the method ends, so the list outlives the modal window that reads it.
  const std::unique_ptr<CExpertErrorsManager> notices =
      GetPlanNotices(PlanOfRow(PriceOptionsLV->indexOfTopLevelItem(row)));
  if (Services().ShowPlanNotices) Services().ShowPlanNotices(*FJob, *notices, this);
}

void TAnalyzeAndPriceForm::BtnHelpCostReductionClick() { ShowHelpTopic(kHelpTipsChapter, kHelpGeneralTopic); }

bool ShowPriceWindow(CJob& job, QWidget* owner) {
  TAnalyzeAndPriceForm form(owner);
  return form.Execute(job);
}

// Connects the window to the job's fabs manager, the price file manager and the windows for
// machines and notices. To be called before the window is used: without these services its list
// stays empty.
void InstallPriceWindowServices() {
  TPriceWindowServices services;
  services.RunPlanCalculation = [](CJob& job) { job.GetMultipleFabsManager()->RunPlanCalculation(true); };
  services.FillPlanList = [](CJob& job, IPlanListView& view) {
    job.GetMultipleFabsManager()->FillPlanList(view, -1, false, true);
  };
  services.HasPlanWithoutErrors = [](CJob& job) { return job.GetMultipleFabsManager()->HasPlanWithoutErrors(); };
  // Without a price file manager no update is due, and the note about current pricing stays
  // hidden.
  services.PriceFileUpdateDue = [] { return AppPriceFileManager != nullptr && AppPriceFileManager->IsUpdateCheckDue(); };
  services.ShowIncompatibleMachines = [](CJob& job, int mode, QWidget* owner) {
    ShowIncompatibleMachines(job, mode, owner);
  };
  services.ShowPlanNotices = [](CJob& job, const CExpertErrorsManager& notices, QWidget* owner) {
    ShowPlanNotices(job, notices, owner);
  };
  SetPriceWindowServices(std::move(services));
}

// Installs an empty set, after which the window skips the calls instead of failing on them.
void RemovePriceWindowServices() { SetPriceWindowServices({}); }
