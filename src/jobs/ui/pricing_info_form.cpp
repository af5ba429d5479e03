/*
 * Shows how the price of a job's selected plan comes about: a tree of the breakdown's nodes on the
 * left, the chosen node's grids and other controls on the right. PrepareInfo has a plan chosen,
 * keeps or rebuilds the breakdown the job owns, and fills the tree; from then on a change of the
 * tree's current item rebuilds the right side. A short-cut control can start a machine simulator,
 * whose page stands in place of the grids until another node is shown or the window closes. Tree
 * items point straight at the breakdown's nodes, so they are cleared before the breakdown is
 * replaced. Closing ends the simulator and stores the placement and the splitter's position.
 */
#include "jobs/ui/pricing_info_form.h"

#include "foundation/app_info.h"

#include <QApplication>
#include <QClipboard>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QScrollBar>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QScrollArea>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <vector>

#include "foundation/assertion.h"
#include "foundation/cursor_stack.h"
#include "foundation/help_topics.h"
#include "foundation/message_dialog.h"
#include "foundation/registry_manager.h"
#include "foundation/ui/window_placement.h"
#include "foundation/ui/work_area_fit.h"
#include "editor/editor_control.h"
#include "editor/ui/editor_panel.h"
#include "jobs/job.h"
#include "jobs/manufacturing_plan.h"
#include "jobs/manufacturing_processes.h"
#include "jobs/order_price_calculator.h"
#include "jobs/part.h"
#include "jobs/vellworks.h"
#include "machines/machine_simulator.h"
#include "machines/machine_tool.h"
#include "pricing/info_collection.h"
#include "pricing/ui/info_grid_view.h"
#include "pricing/ui/info_widgets.h"

namespace {

// Each tree item keeps the pointer to its TInfoNode under this role; FillTree writes it,
// SelectedNode and ItemOf read it back.
constexpr int kNodeRole = Qt::UserRole + 1;
// The tree's pictures by the writers' image index: a machine node with a simulator, the schedule.
constexpr int kMachineImage = 7;
constexpr int kScheduleImage = 1;

// fromStdString takes the bytes as UTF-8.
QString ToQ(const AnsiString& text) { return QString::fromStdString(text); }

// Undoes the plan's binding to its machines on every way out.
class TPlanBinding {
public:
  // The result of BindSFRs(true) is kept, because the destructor unbinds only when that call
  // reported true.
  explicit TPlanBinding(CManufacturingPlan& plan) : FPlan(plan), FBound(plan.BindSFRs(true)) {}
  ~TPlanBinding() {
    if (FBound) FPlan.BindSFRs(false);
  }
  // A copy would undo the same binding a second time, so copying is ruled out.
  TPlanBinding(const TPlanBinding&) = delete;
  TPlanBinding& operator=(const TPlanBinding&) = delete;

private:
  CManufacturingPlan& FPlan;
  bool FBound;
};

// The buttons sit at fixed places on a parent without a layout, which would otherwise move them.
// Each is 25 wide, so lefts of 4, 31 and 58 leave gaps of 2 pixels (4 + 25 = 29, the next starts
// at 31).
QToolButton* SpeedButton(QWidget* parent, const char* name, int left, const QIcon& icon, const char* hint) {
  auto* button = new QToolButton(parent);
  button->setObjectName(name);
  button->setAutoRaise(true);
  button->setIcon(icon);
  button->setToolTip(hint);
  button->setStatusTip(hint);
  button->setGeometry(left, 3, 25, 25);
  return button;
}

}  // namespace

TPricingInfoForm::TPricingInfoForm(CJob& job, QWidget* owner)
    : QDialog(owner), FJob(job), FPrinter(std::make_unique<QPrinter>(QPrinter::HighResolution)) {
  setObjectName("PricingInfoForm");
  setWindowTitle(kPricingInfoCaption);
  setWindowFlags(Qt::Window | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
  QFont font = this->font();
  font.setPointSize(8);
  setFont(font);
  resize(652, 476);
  BuildControls();
  FitControlToWorkArea(this);
  // The window sees the keys before its controls do.
  qApp->installEventFilter(this);
}

// The breakdown belongs to the job, which may have replaced it meanwhile. FCollection is therefore
// followed only if the job still holds that very object; otherwise it is merely compared.
TPricingInfoForm::~TPricingInfoForm() {
  qApp->removeEventFilter(this);
  // The breakdown outlives the window: it must not call back into it.
  if (FCollection != nullptr && FCollection == FJob.GetInfoCollection()) FCollection->OnChange = nullptr;
}

// Builds the fixed frame once: the splitter above the status bar, the tree above the hidden
// simulation viewer, the toolbar above the values. The grids and other controls of a node are not
// made here but by ShowSelectedNode. Qt's parent links own the widgets.
void TPricingInfoForm::BuildControls() {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  Splitter1 = new QSplitter(Qt::Horizontal, this);
  Splitter1->setObjectName("Splitter1");
  Splitter1->setHandleWidth(3);
  // Without this a drag could fold a side away to nothing in spite of its least width.
  Splitter1->setChildrenCollapsible(false);
  layout->addWidget(Splitter1, 1);

  // ---- the tree side
  LeftPanel = new QWidget(Splitter1);
  LeftPanel->setObjectName("LeftPanel");
  LeftPanel->setMinimumWidth(kInfoMinSideWidth);
  auto* left = new QVBoxLayout(LeftPanel);
  left->setContentsMargins(0, 0, 0, 0);
  left->setSpacing(0);
  TreeViewPanel = new QWidget(LeftPanel);
  TreeViewPanel->setObjectName("TreeViewPanel");
  auto* treeLayout = new QVBoxLayout(TreeViewPanel);
  treeLayout->setContentsMargins(0, 0, 0, 0);
  TreeView = new QTreeWidget(TreeViewPanel);
  TreeView->setObjectName("TreeView");
  TreeView->setHeaderHidden(true);
  TreeView->setIndentation(19);
  TreeView->setEditTriggers(QAbstractItemView::NoEditTriggers);
  TreeView->setSelectionMode(QAbstractItemView::SingleSelection);
  TreeView->setMinimumWidth(0);
  treeLayout->addWidget(TreeView);
  left->addWidget(TreeViewPanel, 1);
  SimulationViewerPanel = new QFrame(LeftPanel);
  SimulationViewerPanel->setObjectName("SimulationViewerPanel");
  SimulationViewerPanel->setFrameShape(QFrame::Box);
  auto* simulation = new QVBoxLayout(SimulationViewerPanel);
  simulation->setContentsMargins(1, 1, 1, 1);
  SimulationInfoPanel = new QLabel(SimulationViewerPanel);
  SimulationInfoPanel->setObjectName("SimulationInfoPanel");
  SimulationInfoPanel->setFixedHeight(20);
  QFont bold = SimulationInfoPanel->font();
  bold.setBold(true);
  SimulationInfoPanel->setFont(bold);
  SimulationInfoPanel->clear();
  simulation->addWidget(SimulationInfoPanel);
  simulation->addStretch(1);
  SimulationViewerPanel->hide();
  left->addWidget(SimulationViewerPanel, 1);
  // This connection is the one way a node gets shown: FillTree, SelectNode and OneLevelUpBtnClick
  // just set the current item and leave the rest to it.
  connect(TreeView, &QTreeWidget::currentItemChanged, this, [this] { ShowSelectedNode(); });

  // ---- the values side
  RightPanel = new QWidget(Splitter1);
  RightPanel->setObjectName("RightPanel");
  RightPanel->setMinimumWidth(kInfoMinSideWidth);
  auto* right = new QVBoxLayout(RightPanel);
  right->setContentsMargins(0, 0, 0, 0);
  right->setSpacing(0);
  ToolbarPanel = new QFrame(RightPanel);
  ToolbarPanel->setObjectName("ToolbarPanel");
  ToolbarPanel->setFixedHeight(34);
  ToolbarPanel->setFrameStyle(QFrame::Panel | QFrame::Raised);
  ToolbarPanel->setMinimumWidth(0);
  auto* toolbar = new QVBoxLayout(ToolbarPanel);
  toolbar->setContentsMargins(1, 1, 1, 1);
  CaptionPanel = new QLabel(ToolbarPanel);
  CaptionPanel->setObjectName("CaptionPanel");
  CaptionPanel->setAlignment(Qt::AlignCenter);
  CaptionPanel->setFont(bold);
  CaptionPanel->setMinimumWidth(0);
  toolbar->addWidget(CaptionPanel);
  QStyle* look = style();
  OneLevelUpBtn = SpeedButton(CaptionPanel, "OneLevelUpBtn", 4, look->standardIcon(QStyle::SP_FileDialogToParent),
                              "One level up");
  PrintBtn = SpeedButton(CaptionPanel, "PrintBtn", 31,
                         QIcon::fromTheme("document-print", look->standardIcon(QStyle::SP_FileIcon)),
                         "Print selected entry");
  CopyToClipboardBtn = SpeedButton(CaptionPanel, "CopyToClipboardBtn", 58,
                                   look->standardIcon(QStyle::SP_FileDialogDetailedView),
                                   "Copy selected entry to the clipboard");
  CopyAllToClipboardBtn = SpeedButton(CaptionPanel, "CopyAllToClipboardBtn", 140,
                                      look->standardIcon(QStyle::SP_FileDialogListView),
                                      "Copy all entries to the clipboard");
  connect(OneLevelUpBtn, &QToolButton::clicked, this, [this] { OneLevelUpBtnClick(); });
  connect(PrintBtn, &QToolButton::clicked, this, [this] { PrintBtnClick(); });
  connect(CopyToClipboardBtn, &QToolButton::clicked, this, [this] { CopyToClipboardBtnClick(); });
  connect(CopyAllToClipboardBtn, &QToolButton::clicked, this, [this] { CopyAllToClipboardBtnClick(); });
  right->addWidget(ToolbarPanel);

  ValuesPanel = new QWidget(RightPanel);
  ValuesPanel->setObjectName("ValuesPanel");
  auto* values = new QVBoxLayout(ValuesPanel);
  values->setContentsMargins(0, 0, 0, 0);
  values->setSpacing(0);
  GridsSB = new QScrollArea(ValuesPanel);
  GridsSB->setObjectName("GridsSB");
  GridsSB->setWidgetResizable(true);
  GridsSB->setMinimumWidth(0);
  FGridsBox = new QWidget;
  FGridsLayout = new QVBoxLayout(FGridsBox);
  FGridsLayout->setContentsMargins(0, 0, 0, 0);
  FGridsLayout->setSpacing(4);
  // The stretch must stay the layout's last item. It keeps few grids at the top, ShowSelectedNode
  // inserts in front of it, and ClearRight stops when it alone is left.
  FGridsLayout->addStretch(1);
  GridsSB->setWidget(FGridsBox);
  values->addWidget(GridsSB, 1);
  OtherControlsSB = new QScrollArea(ValuesPanel);
  OtherControlsSB->setObjectName("OtherControlsSB");
  OtherControlsSB->setFixedHeight(88);
  OtherControlsSB->setWidgetResizable(true);
  OtherControlsSB->setMinimumWidth(0);
  FOthersBox = new QWidget;
  FOthersLayout = new QVBoxLayout(FOthersBox);
  FOthersLayout->setContentsMargins(4, 4, 4, 4);
  // The same rule as for the grids: this stretch stays last and survives ClearRight.
  FOthersLayout->addStretch(1);
  OtherControlsSB->setWidget(FOthersBox);
  OtherControlsSB->hide();
  values->addWidget(OtherControlsSB);
  TooltipPanel = new QFrame(ValuesPanel);
  TooltipPanel->setObjectName("TooltipPanel");
  TooltipPanel->setFixedHeight(36);
  TooltipPanel->setMinimumWidth(0);
  auto* tooltip = new QVBoxLayout(TooltipPanel);
  tooltip->setContentsMargins(4, 4, 4, 4);
  TooltipMemo = new QPlainTextEdit(TooltipPanel);
  TooltipMemo->setObjectName("TooltipMemo");
  TooltipMemo->setFrameShape(QFrame::NoFrame);
  TooltipMemo->setReadOnly(true);
  TooltipMemo->setFont(bold);
  TooltipMemo->setMinimumWidth(0);
  TooltipMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The read-only memo takes the button colour as its background, so that it looks like part of
  // the panel and not like a field to type in.
  QPalette colours = TooltipMemo->palette();
  colours.setColor(QPalette::Base, colours.color(QPalette::Button));
  TooltipMemo->setPalette(colours);
  TooltipMemo->setPlainText("\n");
  tooltip->addWidget(TooltipMemo);
  values->addWidget(TooltipPanel);
  right->addWidget(ValuesPanel, 1);

  StatusBar = new QStatusBar(this);
  StatusBar->setObjectName("StatusBar");
  StatusBar->setSizeGripEnabled(false);
  auto* first = new QLabel(StatusBar);
  first->setFixedWidth(150);
  auto* second = new QLabel(StatusBar);
  second->setFixedWidth(50);
  StatusBar->addWidget(first);
  StatusBar->addWidget(second);
  layout->addWidget(StatusBar);

  // Width gained when the window grows goes to the values side; the tree keeps its own.
  Splitter1->setStretchFactor(0, 0);
  Splitter1->setStretchFactor(1, 1);
  // With the handle 3 wide this gives 206 + 3 + 443 = 652, the width the constructor sets. The
  // first showEvent replaces these sizes with the stored or halved ones.
  Splitter1->setSizes({206, 652 - 206 - Splitter1->handleWidth()});
  // The handle has already moved when this runs, so a place beyond the limits is put back by
  // setting both sizes again; an allowed place is left alone.
  connect(Splitter1, &QSplitter::splitterMoved, this, [this](int pos, int) {
    const int allowed = Splitter1CanResize(pos);
    if (allowed != pos) {
      const int total = Splitter1->width() - Splitter1->handleWidth();
      Splitter1->setSizes({allowed, std::max(0, total - allowed)});
    }
  });
}

// ---------------------------------------------------------------- preparing

bool TPricingInfoForm::PrepareInfo() {
  const auto& choose = GetOrderPricingServices().ChooseManufacturingPlan;
  // Without an installed chooser, or when it answers false, nothing has been touched yet and the
  // caller learns that there is nothing to show.
  if (!choose || !choose(FJob, true, false)) return false;
  CManufacturingPlan* plan = FJob.GetSelectedMfgPlan();
  if (plan == nullptr && !FJob.IsPriceCalculationAllowed()) {
    // The chooser answers at once when the order options forbid a price: there is nothing to explain.
    ShowExpertNotice(FJob.GetPriceCalculationStatus().Reason);
    return false;
  }
  // From here on a plan must exist: the one expected case without a plan, a price that is not
  // allowed, has returned above.
  ZASSERT_TEXT(plan != nullptr, "MfgPlan != NULL");
  {
    // The plan stays bound to its machines just for this block, so the binding is undone before
    // the tree is filled, and also if building the breakdown throws.
    TPlanBinding binding(*plan);
    CPart& part = *FJob.GetPart();
    FCollection = FJob.GetInfoCollection();
    // One reason is enough to rebuild: no breakdown yet, the part's price information is outdated,
    // another plan is selected than the one recorded for the breakdown, or the debug mode differs
    // from the recorded one. Otherwise the job's breakdown is shown again as it is.
    const bool needed = FCollection == nullptr || part.IsPriceInfoOutdated() ||
                        FJob.GetSelectedMfgPlanIndex() != FJob.FInfoPlanIndex ||
                        DebugMode.load() != FJob.FInfoDebugMode;
    if (needed) {
      // The grids and tree items refer to the old breakdown, so they go before the job lets it go
      // a few lines below.
      ClearRight();
      TreeView->clear();
      // The job prices afresh; the plans stay, the chosen one among them.
      part.MarkPriceForRecalculation();
      // Cleared together with the job's own pointer, so that nothing here follows the old
      // breakdown while the new one is made.
      FCollection = nullptr;
      FJob.SetInfoCollection(nullptr);
      auto collection = std::make_unique<CInfoCollection>(kInfoModeLimitedDepth);
      collection->SetLevelLimit(2);
      // The plain pointer is taken before the move, since the unique_ptr is empty afterwards. The
      // job is the owner from then on.
      FCollection = collection.get();
      THourglassScope hourglass;
      // A part without machines has nothing to price: the job gets the new collection as it
      // stands, and the window still opens.
      if (part.GetMachinesCount() > 0)
        FJob.BuildPricingInfo(std::move(collection));
      else
        FJob.SetInfoCollection(std::move(collection));
    }
  }
  // Set after the build, so the changes made while building do not refill the tree. It is also
  // needed for a kept breakdown, because the destructor of an earlier window took its callback
  // away.
  FCollection->OnChange = [this] { CollectionChanged(); };
  FillTree();
  return true;
}

// The customer's place in the tree is not kept: FillTree starts again at the first top-level
// entry.
void TPricingInfoForm::CollectionChanged() {
  SimulationViewerPanel->hide();
  FillTree();
}

// ---------------------------------------------------------------- the tree and the values

void TPricingInfoForm::FillTree() {
  ClearRight();
  TreeView->clear();
  if (FCollection == nullptr) return;
  // Maps node ids to the items made so far. A node goes under its parent only if the parent came
  // earlier in the collection; otherwise it lands at the top level. With node 1 (parent 0)
  // followed by node 2 (parent 1), no item has id 0, so 1 becomes a top entry and 2 goes under it.
  std::map<std::int32_t, QTreeWidgetItem*> items;
  for (std::int32_t i = 0; i < FCollection->NodeCount(); ++i) {
    TInfoNode* node = FCollection->GetNode(i);
    auto parent = items.find(node->ParentId);
    QTreeWidgetItem* item = parent != items.end() ? new QTreeWidgetItem(parent->second)
                                                  : new QTreeWidgetItem(TreeView);
    item->setText(0, ToQ(node->Caption));
    item->setData(0, kNodeRole, QVariant::fromValue(static_cast<void*>(node)));
    if (node->ImageIndex == kMachineImage)
      item->setIcon(0, style()->standardIcon(QStyle::SP_ComputerIcon));
    else if (node->ImageIndex == kScheduleImage)
      item->setIcon(0, style()->standardIcon(QStyle::SP_FileDialogInfoView));
    items[node->Id] = item;
  }
  // Depth 0 opens the top-level entries, so their children are visible and deeper levels stay
  // folded.
  TreeView->expandToDepth(0);
  // Setting the current item also fills the right side, through the connection made in
  // BuildControls.
  if (TreeView->topLevelItemCount() > 0) TreeView->setCurrentItem(TreeView->topLevelItem(0));
}

TInfoNode* TPricingInfoForm::SelectedNode() const {
  QTreeWidgetItem* item = TreeView->currentItem();
  return item != nullptr ? static_cast<TInfoNode*>(item->data(0, kNodeRole).value<void*>()) : nullptr;
}

// Searches the whole tree, folded branches included; null when no item stands for the node.
QTreeWidgetItem* TPricingInfoForm::ItemOf(const TInfoNode* node) const {
  for (QTreeWidgetItemIterator it(TreeView); *it != nullptr; ++it)
    if ((*it)->data(0, kNodeRole).value<void*>() == node) return *it;
  return nullptr;
}

// A node without an item leaves the selection as it is.
void TPricingInfoForm::SelectNode(const TInfoNode* node) {
  if (QTreeWidgetItem* item = ItemOf(node)) TreeView->setCurrentItem(item);
}

// Read from the layout, so the grids come in the order they are shown. The closing stretch has no
// widget, and the cast of null drops it.
QList<CInfoGridView*> TPricingInfoForm::GridViews() const {
  QList<CInfoGridView*> grids;
  for (int i = 0; i < FGridsLayout->count(); ++i)
    if (auto* grid = qobject_cast<CInfoGridView*>(FGridsLayout->itemAt(i)->widget())) grids.append(grid);
  return grids;
}

void TPricingInfoForm::ClearRight() {
  // The widgets only show the breakdown's records: dropping them loses nothing.
  for (QLayout* box : {static_cast<QLayout*>(FGridsLayout), static_cast<QLayout*>(FOthersLayout)}) {
    // The last item is the stretch, which stays.
    while (box->count() > 1) {
      QLayoutItem* item = box->takeAt(0);
      if (QWidget* widget = item->widget()) delete widget;
      // An entry of the lower box is a row layout, not a widget. Deleting a layout does not delete
      // the widgets in it, so they are deleted one by one; for the row's own stretch widget() is
      // null, and deleting null does nothing.
      if (QLayout* row = item->layout()) {
        while (QLayoutItem* inner = row->takeAt(0)) {
          delete inner->widget();
          delete inner;
        }
      }
      delete item;
    }
  }
  OtherControlsSB->hide();
  CaptionPanel->clear();
  TooltipMemo->setPlainText("\n");
}

void TPricingInfoForm::ShowSelectedNode() {
  // Before the new values are made, because it takes the simulator's page away and brings the
  // grids' box back.
  StopSimulator();
  ClearRight();
  const TInfoNode* node = SelectedNode();
  // Set before the early return, so the button is also disabled when the tree is empty. A parent
  // id of 0 marks a top-level node.
  OneLevelUpBtn->setEnabled(node != nullptr && node->ParentId != 0);
  if (node == nullptr || FCollection == nullptr) return;
  CaptionPanel->setText(ToQ(node->Caption));
  int gridIndex = 0, otherIndex = 0;
  for (std::int32_t i = 0; i < FCollection->ControlCount(); ++i) {
    const TInfoControl& control = *FCollection->GetControl(i);
    // The collection holds the controls of all nodes in one list; those of this node are picked
    // out and shown in their order there.
    if (control.NodeId != node->Id) continue;
    if (control.ControlType == ictGrid) {
      const TInfoWidgets widgets = MakeInfoWidgets(*FCollection, control, FGridsBox);
      auto* grid = qobject_cast<CInfoGridView*>(widgets.Control);
      if (grid == nullptr) continue;
      // Each grid shows all its rows; the box scrolls.
      grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
      // isHidden asks whether the header was hidden on purpose. isVisible would also be false
      // while the window itself is not shown yet, and the header's height would be missing.
      const int header = grid->horizontalHeader()->isHidden() ? 0 : grid->horizontalHeader()->sizeHint().height();
      // The height is fixed to fit everything, with room for a horizontal scroll bar whether it
      // shows or not. With a frame of 1, a header of 24, rows of 100 together and a bar of 16 it
      // is 2 + 24 + 100 + 16 + 2 = 144.
      grid->setFixedHeight(2 * grid->frameWidth() + header + grid->verticalHeader()->length() +
                           grid->horizontalScrollBar()->sizeHint().height() + 2);
      FGridsLayout->insertWidget(gridIndex++, grid);
      connect(grid, &QAbstractItemView::doubleClicked, this,
              [this, grid](const QModelIndex& index) { FollowGridRow(grid, grid->Model()->GridRowOf(index.row())); });
      // GridRowOf turns the view's row into the row number that RowHint and LinkedNode take. When
      // no row is current the last hint stays.
      connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
              [this, grid](const QModelIndex& current) {
                if (current.isValid()) ShowRowHint(grid, grid->Model()->GridRowOf(current.row()));
              });
    } else {
      const TInfoWidgets widgets = MakeInfoWidgets(*FCollection, control, FOthersBox);
      if (widgets.Control == nullptr) continue;
      if (auto* link = qobject_cast<CInfoShortCutLabel*>(widgets.Control))
        connect(link, &CInfoShortCutLabel::Activated, this,
                [this](const TInfoShortCutProp* properties) { RunShortCut(*properties); });
      auto* row = new QHBoxLayout;
      row->addWidget(widgets.Control);
      // Some controls come as a pair; the companion stands to the right in the same row.
      if (widgets.Companion != nullptr) row->addWidget(widgets.Companion);
      row->addStretch(1);
      FOthersLayout->insertLayout(otherIndex++, row);
    }
  }
  // Without controls other than grids the lower box gives its height to the grids.
  OtherControlsSB->setVisible(otherIndex > 0);
}

void TPricingInfoForm::FollowGridRow(CInfoGridView* grid, int row) {
  // A row without a linked node does nothing.
  if (TInfoNode* linked = grid->LinkedNode(row)) SelectNode(linked);
}

void TPricingInfoForm::ShowRowHint(CInfoGridView* grid, int row) {
  const AnsiString hint = grid->RowHint(row);
  // An empty hint shows the same blank text that ClearRight sets.
  TooltipMemo->setPlainText(hint.empty() ? QString("\n") : ToQ(hint));
}

// ---------------------------------------------------------------- buttons

void TPricingInfoForm::OneLevelUpBtnClick() {
  QTreeWidgetItem* item = TreeView->currentItem();
  if (item == nullptr || item->parent() == nullptr) return;
  TreeView->setCurrentItem(item->parent());
}

void TPricingInfoForm::PrintBtnClick() {
  const TInfoNode* node = SelectedNode();
  if (node == nullptr || FCollection == nullptr) return;
  if (!PrintInfoNode(*FCollection, *node, *FPrinter)) ShowError("The printer could not start printing.");
}

void TPricingInfoForm::CopyToClipboardBtnClick() {
  const TInfoNode* node = SelectedNode();
  if (node == nullptr || FCollection == nullptr) return;
  CopyInfoNodeToClipboard(*FCollection, *node);
}

void TPricingInfoForm::CopyAllToClipboardBtnClick() {
  // The whole breakdown is copied whatever entry is selected; the test for a selection only stops
  // the copy when the tree has none.
  if (SelectedNode() == nullptr || FCollection == nullptr) return;
  std::vector<AnsiString> lines;
  FCollection->CopyAllToStrings(&lines);
  // The list's text: every line ended by a carriage return and a line feed.
  QString text;
  // The last line is ended too: "a" and "b" give "a", CR LF, "b", CR LF.
  for (const AnsiString& line : lines) text += ToQ(line) + "\r\n";
  QGuiApplication::clipboard()->setText(text);
}

// Keeps both sides at their least width. The left limit is applied last, so it wins in a window
// too narrow for both. Were the least width 100, a window of 652 would allow 100 to 552: 600
// becomes 552 and 40 becomes 100.
int TPricingInfoForm::Splitter1CanResize(int proposedLeftWidth) const {
  const int most = width() - kInfoMinSideWidth;
  return std::max(kInfoMinSideWidth, std::min(proposedLeftWidth, most));
}

// ---------------------------------------------------------------- showing and closing

int TPricingInfoForm::InitialContentWidth(int windowWidth) {
  int width = -1;
  bool stored = false;
  CRegistryManager settings(kAppSettingsKey, false);
  if (settings.FOpened && settings.ValueExists(kInfoContentWidthValue)) {
    try {
      width = settings.ReadInteger(kInfoContentWidthValue);
      stored = true;
    } catch (const ERegistryException&) {
      // A value that is no whole number reads as a real, cut toward zero; one that is neither
      // counts as none.
      try {
        const double real = std::trunc(settings.ReadFloat(kInfoContentWidthValue));
        // Tested before the cast, since converting a real outside int's range, or one that is not
        // a number, is undefined in C++.
        if (std::isfinite(real) && real >= std::numeric_limits<int>::min() && real <= std::numeric_limits<int>::max()) {
          width = static_cast<int>(real);
          stored = true;
        }
      } catch (const ERegistryException&) {
      }
    }
  }
  // With no usable value, or one wider than the window, the tree side gets half: a stored 900 in a
  // window of 652 gives 326. The least width is applied after this, so it also lifts a stored
  // value that is too small or negative.
  if (!stored || width > windowWidth) width = windowWidth / 2;
  return std::max(width, kInfoMinSideWidth);
}

void TPricingInfoForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Qt sends a show event again whenever the window is shown anew. The placement is restored once
  // per opening; done() clears the flag for the next one.
  if (FShown) return;
  FShown = true;
  FClosed = false;
  // Must come before the splitter is set, because the tree side's width is judged against the
  // restored window width.
  RestoreFormPlacement(kDlgPositionsKey, this, true);
  TreeViewPanel->resize(TreeViewPanel->width(), 220);
  // Makes the layout work at once, so that the splitter's width read below is the real one.
  layout()->activate();
  const int left = InitialContentWidth(width());
  const int total = Splitter1->width() > 0 ? Splitter1->width() - Splitter1->handleWidth() : width();
  Splitter1->setSizes({left, std::max(0, total - left)});
}

void TPricingInfoForm::FormClose() {
  // Saving and tidying happen once per opening; showEvent clears the flag again.
  if (FClosed) return;
  FClosed = true;
  StopSimulator();
  ClearRight();
  SaveFormPlacement(kDlgPositionsKey, this);
  CRegistryManager settings(kAppSettingsKey, true);
  // The tree side's width is what InitialContentWidth reads at the next opening.
  if (settings.FOpened) settings.WriteInteger(kInfoContentWidthValue, LeftPanel->width());
  CloseAllHelp();
}

// QDialog turns the closing of a shown window into reject(), which ends here, so Escape and the
// close box both pass through. FormClose runs first, while the window still has its shown size and
// place.
void TPricingInfoForm::done(int result) {
  FormClose();
  FShown = false;
  QDialog::done(result);
}

bool TPricingInfoForm::HandleKey(QObject* receiver, QKeyEvent* event) {
  // The Enter key of the number pad carries KeypadModifier, so that one is let through;
  // combinations with Ctrl, Alt or Shift are left to the controls.
  if (event->modifiers() != Qt::NoModifier && event->modifiers() != Qt::KeypadModifier) return false;
  switch (event->key()) {
    case Qt::Key_Escape:
      close();
      return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // Enter follows the row's link only when a grid has the key; elsewhere false lets the key go
      // on to its control.
      if (auto* grid = qobject_cast<CInfoGridView*>(receiver)) {
        FollowGridRow(grid, grid->GetRow());
        return true;
      }
      return false;
    case Qt::Key_Backspace:
      // Backspace is used up even on a top-level entry, where there is no level to go to.
      if (OneLevelUpBtn->isEnabled()) OneLevelUpBtnClick();
      return true;
    case Qt::Key_F1:
      ShowHelpContents();
      return true;
    default:
      return false;
  }
}

bool TPricingInfoForm::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    auto* widget = qobject_cast<QWidget*>(watched);
    // The filter sits on the application and sees the keys of all its windows. isAncestorOf
    // accepts only widgets within this same window, so a dialog opened on top keeps its own keys.
    // Returning true stops the key before its control gets it.
    if (widget != nullptr && (widget == this || isAncestorOf(widget)) && HandleKey(watched, static_cast<QKeyEvent*>(event)))
      return true;
  }
  return QDialog::eventFilter(watched, event);
}

// ---------------------------------------------------------------- the simulation viewer

namespace {

// The simulator's status line is the viewer's caption.
class TLabelStatus : public IStatusTextControl {
public:
  explicit TLabelStatus(QLabel* label) : FLabel(label) {}
  void SetText(const AnsiString& text) override { FLabel->setText(ToQ(text)); }

private:
  QLabel* FLabel;
};

// The simulator of a machine type, as the part's breakdown lists it: the machine of the first
// process priced for the type that has one (a composite's tool half, listed first, holds the
// simulator: the fixed punch's tool, the vacuum mold's), else the shop's machine of the type.
CMachineSimulator* SimulatorOfType(CPart* part, std::uint8_t machineType) {
  // A matching process whose machine yields no simulator does not end the search; the next match
  // is tried, and the shop's machine comes last.
  if (part != nullptr) {
    std::vector<TManufacturingProcess*> processes;
    part->GetProcesses().GetProcessesForPricing(processes);
    for (TManufacturingProcess* process : processes)
      if (process != nullptr && process->MT != nullptr && process->MT->GetMTT() == machineType)
        if (CMachineSimulator* simulator = process->MT->CreateSimulator()) return simulator;
  }
  CMachineTool* machine = Vellworks != nullptr ? Vellworks->MachineToolByMTT(machineType) : nullptr;
  return machine != nullptr ? machine->CreateSimulator() : nullptr;
}

}  // namespace

void TPricingInfoForm::RunShortCut(const TInfoShortCutProp& link) {
  // The link's tag carries the machine type. Any other command does nothing.
  if (link.Command == "RunSimulator") RunSimulator(static_cast<std::uint8_t>(link.Tag));
}

bool TPricingInfoForm::RunSimulator(std::uint8_t machineType) {
  // Ends a running simulation first, so a start that fails below leaves the entry's values in
  // view.
  StopSimulator();
  CPart* part = FJob.GetPart();
  CMachineSimulator* simulator = SimulatorOfType(part, machineType);
  CCollectionDrawingContainer* copy = part != nullptr ? part->GetManufacturingDrawing() : nullptr;
  if (simulator == nullptr || copy == nullptr) return false;
  THourglassScope hourglass;
  // The viewer and its status line are made at the first simulation and kept for later ones.
  if (FSimulationViewer == nullptr) {
    FSimulationViewer = new CEditorPanel(SimulationViewerPanel);
    FSimulationViewer->setObjectName("SimulationViewer");
    auto* layout = static_cast<QVBoxLayout*>(SimulationViewerPanel->layout());
    // In place of the stretch below the caption.
    delete layout->takeAt(1);
    layout->addWidget(FSimulationViewer, 1);
    FSimulationStatus = std::make_unique<TLabelStatus>(SimulationInfoPanel);
  }
  SimulationViewerPanel->show();
  // Recorded before Start, because StopSimulator does nothing without it and could not undo a
  // start that brings no page.
  FSimulator = simulator;
  simulator->SetStatusControl(FSimulationStatus.get());
  // The simulation replays the plan the window explains: bound while the simulator starts and
  // shows its facts, its fabricator machines are the ones the simulator runs on and names (and
  // the NC code view it opens offers first).
  std::optional<TPlanBinding> binding;
  if (CManufacturingPlan* plan = FJob.GetSelectedMfgPlan()) binding.emplace(*plan);
  simulator->Start(copy, &FSimulationViewer->Editor());
  auto* page = static_cast<QWidget*>(simulator->TakeControlPanel());
  // The binding ends here and not at the end of the function, so the plan is already unbound when
  // the page is placed or the simulator is stopped.
  binding.reset();
  if (page == nullptr) {
    StopSimulator();
    return false;
  }
  // The simulator's page takes the place of the entry's values.
  GridsSB->hide();
  OtherControlsSB->hide();
  FSimulatorPage = page;
  page->setParent(ValuesPanel);
  // Index 0 with stretch 1 puts the page where the hidden grids' box was, above the hint panel.
  static_cast<QVBoxLayout*>(ValuesPanel->layout())->insertWidget(0, page, 1);
  page->show();
  return true;
}

void TPricingInfoForm::StopSimulator() {
  // ShowSelectedNode calls this for every change of entry, mostly with no simulator running.
  if (FSimulator == nullptr) return;
  CMachineSimulator* simulator = FSimulator;
  // Cleared before anything else, so that a call coming back here during Stop returns at once.
  FSimulator = nullptr;
  // The page is taken out only while it still sits in this window; if it has been given another
  // parent, it is left there.
  if (FSimulatorPage != nullptr && FSimulatorPage->parentWidget() == ValuesPanel) {
    ValuesPanel->layout()->removeWidget(FSimulatorPage);
    FSimulatorPage->hide();
    FSimulatorPage->setParent(nullptr);
  }
  FSimulatorPage = nullptr;
  // The reset gives the page back to its window and takes the simulation's lines away.
  simulator->Stop();
  SimulationInfoPanel->clear();
  SimulationViewerPanel->hide();
  GridsSB->show();
}
