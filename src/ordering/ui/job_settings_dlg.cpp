/*
 * Shows a job's settings as a tree on the left and one page at a time on the right. Each node
 * carries an integer id: a plain id names a page, while specification and tooling nodes carry a
 * base plus a machine type, so one page serves several nodes. Execute puts the job in the context
 * the pages share, builds the tree and selects a node; the tree's change signal then applies and
 * hides the old page and shows the new one. Because pages are applied when they are left,
 * cancelling drops only what is still unapplied.
 */
#include "ordering/ui/job_settings_dlg.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

#include "app/price_file_manager.h"
#include "app/shell_services.h"
#include "foundation/exceptions.h"
#include "foundation/help_topics.h"
#include "foundation/message_dialog.h"
#include "foundation/registry_manager.h"
#include "foundation/ui/window_placement.h"
#include "jobs/job.h"
#include "jobs/machine_assignment.h"
#include "jobs/part.h"
#include "jobs/vellworks.h"
#include "machines/fabrication_machine.h"
#include "machines/machine_companions.h"
#include "machines/machine_tool.h"
#include "machines/machine_types.h"
#include "ordering/ui/js_finishing_page.h"
#include "ordering/ui/js_general_pages.h"
#include "ordering/ui/js_other_pages.h"

namespace {

QString Q(const AnsiString& text) { return QString::fromStdString(text); }

constexpr int kNodeRole = Qt::UserRole;
constexpr const char* kHelpOrderingChapter = "07 Ordering parts/";

// Indexed by page id, so the order must follow the jsn constants up to jsnSummary. The entries for
// Specifications and Tooling are not shown: BuildTree puts machine nodes in their place.
const char* const kPageCaptions[] = {"General",  "Sequence", "Specifications", "Finishing",     "Tooling", "Address",
                                     "Payment",  "Special",  "Packing",        "Order Options", "Summary"};

int NodeIdOf(const QTreeWidgetItem* item) { return item != nullptr ? item->data(0, kNodeRole).toInt() : jsnNone; }

}  // namespace

TJobSettingsDlg::TJobSettingsDlg(QWidget* owner) : QDialog(owner) {
  setObjectName("JobSettingsDlg");
  setWindowTitle("Job settings");
  setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
  resize(750, 572);
  setMinimumSize(745, 550);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  Splitter1 = new QSplitter(Qt::Horizontal, this);
  Splitter1->setObjectName("Splitter1");
  Splitter1->setHandleWidth(3);
  Splitter1->setOpaqueResize(false);
  TreePanel = new QWidget(Splitter1);
  TreePanel->setObjectName("TreePanel");
  auto* treeLayout = new QVBoxLayout(TreePanel);
  treeLayout->setContentsMargins(5, 5, 5, 5);
  TreeView = new QTreeWidget(TreePanel);
  TreeView->setObjectName("TreeView");
  TreeView->setHeaderHidden(true);
  TreeView->setIndentation(19);
  TreeView->setEditTriggers(QAbstractItemView::NoEditTriggers);
  treeLayout->addWidget(TreeView);
  pnMainPanel = new QWidget(Splitter1);
  pnMainPanel->setObjectName("pnMainPanel");
  auto* mainLayout = new QVBoxLayout(pnMainPanel);
  mainLayout->setContentsMargins(1, 1, 1, 1);
  Splitter1->addWidget(TreePanel);
  Splitter1->addWidget(pnMainPanel);
  Splitter1->setStretchFactor(1, 1);
  Splitter1->setSizes({177, 573});
  layout->addWidget(Splitter1, 1);

  ButtonsPanel = new QWidget(this);
  ButtonsPanel->setObjectName("ButtonsPanel");
  ButtonsPanel->setFixedHeight(40);
  auto* buttons = new QHBoxLayout(ButtonsPanel);
  ResetSpecsToDefaultBtn = new QPushButton("Reset selected machine specifications to default", ButtonsPanel);
  ResetSpecsToDefaultBtn->setObjectName("ResetSpecsToDefaultBtn");
  ResetSpecsToDefaultBtn->setVisible(false);
  ResetSpecsToDefaultBtn->setEnabled(false);
  ResetSpecsToDefaultBtn->setAutoDefault(false);
  connect(ResetSpecsToDefaultBtn, &QPushButton::clicked, this, [this] { ResetSpecsToDefaultBtnClick(); });
  buttons->addWidget(ResetSpecsToDefaultBtn);
  buttons->addStretch();
  pnOkCancel = new QWidget(ButtonsPanel);
  pnOkCancel->setObjectName("pnOkCancel");
  auto* okCancel = new QHBoxLayout(pnOkCancel);
  okCancel->setContentsMargins(0, 0, 0, 0);
  OKBtn = new QPushButton("OK", pnOkCancel);
  OKBtn->setObjectName("OKBtn");
  OKBtn->setDefault(true);
  CancelBtn = new QPushButton("Cancel", pnOkCancel);
  CancelBtn->setObjectName("CancelBtn");
  CancelBtn->setAutoDefault(false);
  HelpBtn = new QPushButton("&Help", pnOkCancel);
  HelpBtn->setObjectName("HelpBtn");
  HelpBtn->setAutoDefault(false);
  connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
  connect(HelpBtn, &QPushButton::clicked, this, [this] { HelpBtnClick(); });
  okCancel->addWidget(OKBtn);
  okCancel->addWidget(CancelBtn);
  okCancel->addWidget(HelpBtn);
  buttons->addWidget(pnOkCancel);
  layout->addWidget(ButtonsPanel);

  // The pages, each added to the children right after it is made.
  QWidget* pageOwner = this;
  // Each page gets a pointer to the same FContext, through which it sees the job that Execute sets
  // later. FChildren holds them all for the loops in done and the destructor.
  auto add = [this](TCustomCommonJS* page) { FChildren.AddChild(page); };
  add(FGeneral = new TJS_GeneralInfo_Panel(pageOwner, &FContext, this));
  add(FSequence = new TJS_Sequence_Panel(pageOwner, &FContext, this));
  add(FSummary = new TJS_Summary_Panel(pageOwner, &FContext, this));
  add(FPacking = new TJS_Packing_Panel(pageOwner, &FContext, this));
  add(FSpecs = new TJS_Specs_Panel(pageOwner, &FContext, this));
  add(FAddress = new TJS_Address_Panel(pageOwner, &FContext, this));
  add(FTooling = new TJS_Tooling_Panel(pageOwner, &FContext, this));
  add(FSpecial = new TJS_Special_Panel(pageOwner, &FContext, this));
  add(FFinishing = new TJS_Finishing_Panel(pageOwner, &FContext, this));
  add(FPayment = new TJS_Payment_Panel(pageOwner, &FContext, this));
  add(FOrder = new TJS_Order_Panel(pageOwner, &FContext, this));
  FContext.SpecsMachine = nullptr;
  FContext.Job = nullptr;

  connect(TreeView, &QTreeWidget::currentItemChanged, this,
          [this](QTreeWidgetItem* current, QTreeWidgetItem* previous) { TreeViewCurrentChanged(current, previous); });
}

// With nothing selected the remembered node stays as it was. The pages are deleted here by hand:
// left to the base class as child widgets, they would go only after FContext, which they point to,
// had been destroyed.
TJobSettingsDlg::~TJobSettingsDlg() {
  SaveFormPlacement(kDlgPositionsKey, this);
  const int node = SelectedNodeId();
  if (node != jsnNone) CRegistryManager(kAppSettingsKey, true).WriteInteger(kLastJobSettingsTreeNodeSetting, node);
  if (FCurrentPage != nullptr) FCurrentPage->HideJS();
  FCurrentPage = nullptr;
  for (int i = 0; i < FChildren.Count(); ++i) delete FChildren[i];
  FContext.MachineOrder.clear();
}

// The job must outlive the dialog, which keeps its address, and must be in the context before
// BuildTree reads its machines. A modal call returns whether OK ended it; a modeless one returns
// true at once, whatever the user does later.
bool TJobSettingsDlg::Execute(CJob& job, std::int8_t pageId) {
  FContext.Job = &job;
  FFinishing->SetFinisher(job.GetShop().MachineToolByMTT(mtFinisher));
  BuildTree();
  SelectPage(pageId);
  if (FModeless) {
    setAttribute(Qt::WA_DeleteOnClose);
    show();
    return true;
  }
  return exec() == QDialog::Accepted;
}

void TJobSettingsDlg::BuildTree() {
  // Clearing and filling the tree can change its current item; with signals on, that would apply
  // and switch pages half way through.
  const QSignalBlocker block(TreeView);
  TreeView->clear();
  CPart& part = *FContext.Job->GetPart();
  auto addNode = [this](const QString& caption, int id) {
    auto* item = new QTreeWidgetItem(TreeView, {caption});
    item->setData(0, kNodeRole, id);
  };
  for (int i = 0; i <= jsnSummary; ++i) {
    if (i == jsnSpecs) {
      for (int m = 0; m < part.GetFabricationMachinesCount(); ++m) {
        CFabricationMachine* machine = part.GetFabricationMachine(m);
        IMachineControlsForm* form = machine->GetControlsForm();
        if (form == nullptr || form->GetSpecificationsPanel() == nullptr) continue;
        addNode(Q("Specifications: " + machine->GetName()), jsnSpecsBase + static_cast<int>(machine->GetMTT()));
      }
    } else if (i == jsnTooling) {
      FTooling->BuildToolSettings();
      for (const TToolSettings& entry : FTooling->ToolSettings())
        addNode(Q(entry.Caption), jsnToolingBase + entry.MachineType);
    } else {
      addNode(kPageCaptions[i], i);
    }
  }
  TreeView->expandAll();
  // With no current item, selecting any node afterwards, the first one too, counts as a change and
  // so shows its page.
  TreeView->setCurrentItem(nullptr);
}

// jsnNone asks for the node remembered from the last time. If this job's tree has no such node,
// SelectNode finds nothing and no page is shown.
void TJobSettingsDlg::SelectPage(int pageId) {
  if (pageId == jsnNone) {
    CRegistryManager settings(kAppSettingsKey, false);
    if (settings.FOpened && settings.ValueExists(kLastJobSettingsTreeNodeSetting))
      pageId = settings.ReadIntegerDef(kLastJobSettingsTreeNodeSetting, jsnNone);
  }
  if (pageId == jsnNone) return;
  SelectNode(pageId);
}

// Setting the current item runs TreeViewCurrentChanged before it returns. True means only that the
// node exists: if the current page refuses to be left, the tree is already back on the old node.
bool TJobSettingsDlg::SelectNode(int nodeId) {
  for (int i = TreeView->topLevelItemCount() - 1; i >= 0; --i) {
    QTreeWidgetItem* item = TreeView->topLevelItem(i);
    if (NodeIdOf(item) == nodeId) {
      TreeView->setCurrentItem(item);
      return true;
    }
  }
  return false;
}

int TJobSettingsDlg::SelectedNodeId() const { return NodeIdOf(TreeView->currentItem()); }

std::vector<int> TJobSettingsDlg::NodeIds() const {
  std::vector<int> ids;
  for (int i = 0; i < TreeView->topLevelItemCount(); ++i) ids.push_back(NodeIdOf(TreeView->topLevelItem(i)));
  return ids;
}

// The tooling ids lie above the specification ids, so the higher base is tested first; the other
// way round jsnToolingBase + 3 would be taken for a specifications node.
TCustomCommonJS* TJobSettingsDlg::PageOfNode(int nodeId) const {
  if (nodeId >= jsnToolingBase) return FTooling;
  if (nodeId >= jsnSpecsBase) return FSpecs;
  switch (nodeId) {
    case jsnGeneral: return FGeneral;
    case jsnSequence: return FSequence;
    case jsnSpecs: return FSpecs;
    case jsnFinishing: return FFinishing;
    case jsnTooling: return FTooling;
    case jsnAddress: return FAddress;
    case jsnPayment: return FPayment;
    case jsnSpecial: return FSpecial;
    case jsnPacking: return FPacking;
    case jsnOrder: return FOrder;
    case jsnSummary: return FSummary;
    default: return nullptr;
  }
}

// One specifications page serves all machines, so its edits are marked and applied for the machine
// being left, and released, before TreeViewChange names the next machine.
void TJobSettingsDlg::ApplyPageOfNode(int nodeId) {
  if (nodeId >= jsnSpecsBase && nodeId < jsnToolingBase) {
    if (FSpecs->SpecsModified()) FSpecs->SetPageModified(true, true);
    FSpecs->ApplyJS();
    FSpecs->ReleaseMachineSpecs();
    return;
  }
  if (TCustomCommonJS* page = PageOfNode(nodeId)) page->ApplyJS();
}

// nodeId is the node being left, whose page is on show. The page is applied first and asked
// afterwards, so CanHideJS judges the state after the apply. With no page on show, leaving is
// allowed.
bool TJobSettingsDlg::CanLeave(int nodeId) {
  if (FCurrentPage == nullptr) return true;
  ApplyPageOfNode(nodeId);
  return FCurrentPage->CanHideJS();
}

bool TJobSettingsDlg::CanLeaveCurrentPage() { return CanLeave(SelectedNodeId()); }

void TJobSettingsDlg::TreeViewCurrentChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous) {
  // Setting the item back below emits the signal again, now with the refused node as previous.
  // Without this flag that inner call would apply the refused node's page and, refused once more,
  // go round again.
  if (FReverting) return;
  if (!CanLeave(NodeIdOf(previous))) {
    // The page keeps the dialog on it; it told the user why.
    FReverting = true;
    TreeView->setCurrentItem(previous);
    FReverting = false;
    return;
  }
  TreeViewChange(current);
}

// The old page is hidden even when it is also the new one, as when moving between two machines'
// specifications. A null node or an unknown id leaves the main panel empty and FCurrentPage null.
void TJobSettingsDlg::TreeViewChange(QTreeWidgetItem* node) {
  if (FCurrentPage != nullptr) FCurrentPage->HideJS();
  FCurrentPage = nullptr;
  ResetSpecsToDefaultBtn->setVisible(false);
  if (node == nullptr) return;
  const int id = NodeIdOf(node);
  TCustomCommonJS* page = nullptr;
  if (id >= jsnToolingBase) {
    // The type is set before ShowJS so that the page comes up for the right machine: id
    // jsnToolingBase + 5 gives type 5.
    FTooling->SetMachineToolType(static_cast<std::uint8_t>(id - jsnToolingBase));
    page = FTooling;
  } else if (id >= jsnSpecsBase) {
    FSpecs->SetMachineToolType(static_cast<std::uint8_t>(id - jsnSpecsBase));
    ResetSpecsToDefaultBtn->setVisible(true);
    page = FSpecs;
  } else {
    page = PageOfNode(id);
  }
  if (page == nullptr) return;
  page->ShowJS(pnMainPanel);
  FCurrentPage = page;
}

// OK, Cancel, Escape and the close box all end here through accept or reject. When the current
// page refuses, returning without QDialog::done keeps the dialog open.
void TJobSettingsDlg::done(int result) {
  if (result == QDialog::Accepted) {
    if (!CanLeaveCurrentPage()) return;
  } else {
    // Pages left earlier were applied at that moment and cancelling cannot take them back, so one
    // of them ever modified is enough for the note. The current page does not count.
    bool others = false;
    for (int i = 0; i < FChildren.Count(); ++i)
      if (FChildren[i] != FCurrentPage && FChildren[i]->IsEverModified()) others = true;
    if (others) ShowWarning(kChangesAlreadySavedNote);
  }
  // Whatever a page still holds unapplied (the General page's decorative boxes) goes now.
  if (FContext.Job != nullptr)
    for (int i = 0; i < FChildren.Count(); ++i) FChildren[i]->DiscardJS();
  CRegistryManager(kAppSettingsKey, true).WriteInteger(kJobSettingSplitterPositionSetting, TreePanel->width());
  QDialog::done(result);
  // The members can still be read after QDialog::done, since Qt frees a delete-on-close widget
  // through deleteLater, once control is back in the event loop.
  if (OnClose) {
    // Once only: a modeless dialog may be told to close again while it goes.
    const std::function<void()> closed = std::move(OnClose);
    OnClose = nullptr;
    closed();
  }
}

void TJobSettingsDlg::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Escape:
      // Escape cancels: it never applies the page it leaves.
      reject();
      return;
    case Qt::Key_F1:
      HelpBtnClick();
      return;
    default:
      QDialog::keyPressEvent(event);
  }
}

void TJobSettingsDlg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Show events come again, for example when the window is hidden and shown; a second restore
  // would undo the user's moving and resizing.
  if (FPlacementRestored) return;
  FPlacementRestored = true;
  RestoreFormPlacement(kDlgPositionsKey, this, true);
  if (const QScreen* screen = this->screen()) {
    const QRect area = screen->availableGeometry();
    if (area.width() < width() || area.height() < height()) {
      // A screen smaller than the form: everything scaled down by the width, in Arial.
      const double ratio = static_cast<double>(area.width()) / width();
      QFont arial("Arial");
      arial.setPointSizeF(std::max(6.0, font().pointSizeF() * ratio));
      setFont(arial);
      setMinimumSize(0, 0);
      resize(area.width(), std::min(area.height(), static_cast<int>(height() * ratio)));
    }
    // The form stays inside the work area.
    QRect frame = frameGeometry();
    // The inner max keeps the upper bound from falling below the lower one, as std::clamp
    // requires. With an area from 0 to 1919 and a frame 760 wide, a restored left of 1500 becomes
    // 1159.
    frame.moveLeft(std::clamp(frame.left(), area.left(), std::max(area.left(), area.right() - frame.width())));
    frame.moveTop(std::clamp(frame.top(), area.top(), std::max(area.top(), area.bottom() - frame.height())));
    move(frame.topLeft());
  }
  CRegistryManager settings(kAppSettingsKey, false);
  if (settings.FOpened && settings.ValueExists(kJobSettingSplitterPositionSetting)) {
    const int width = settings.ReadIntegerDef(kJobSettingSplitterPositionSetting, 177);
    // A stored width of 0 or less, or one that fills the dialog, is ignored. A stored 200 in a
    // dialog 750 wide gives 200 and 550.
    if (width > 0 && width < this->width()) Splitter1->setSizes({width, this->width() - width});
  }
}

// A specifications or tooling node opens the topic of its machine, looked up by the type in the
// id; if the shop has no such machine, nothing opens, not even the contents.
void TJobSettingsDlg::HelpBtnClick() {
  const int id = SelectedNodeId();
  if (id >= jsnSpecsBase) {
    const int type = id >= jsnToolingBase ? id - jsnToolingBase : id - jsnSpecsBase;
    if (FContext.Job == nullptr) return;
    CVellworks& works = FContext.Job->GetShop();
    if (CMachineTool* machine = works.MachineToolByMTT(static_cast<std::uint8_t>(type)))
      ShowMachineHelpTopic(works, machine->GetName());
    return;
  }
  switch (id) {
    case jsnSequence: ShowHelpTopic(kHelpAppendixChapter, "5 Miscellaneous"); break;
    case jsnFinishing: ShowHelpTopic(kHelpCreatingPartsChapter, "06 Finishing"); break;
    case jsnAddress:
    case jsnPayment: ShowHelpTopic(kHelpOrderingChapter, "02 Shipping"); break;
    case jsnOrder: ShowHelpTopic(kHelpOrderingChapter, "03 Order Options"); break;
    // The other pages, and no page at all, open the contents.
    default: ShowHelpContents(); break;
  }
}

// Marking the page gets the reset values applied like typed ones when the page is left; a reset
// that did not happen leaves the page unmarked.
void TJobSettingsDlg::ResetSpecsToDefaultBtnClick() {
  if (FSpecs->ResetSpecsToDefault()) FSpecs->SetPageModified(true, true);
}

// ---------------------------------------------------------------- the command

bool ShowJobSettings(std::int8_t pageId) {
  // Without a price-file manager the check is skipped. The caller gets false alike for a refused
  // check, no job, an exception already shown, and Cancel.
  if (CPriceFileManager* priceFile = AppPriceFileManager; priceFile != nullptr && !priceFile->CheckPriceFileForFeature(1))
    return false;
  if (Vellworks == nullptr || Vellworks->GetJob() == nullptr) return false;
  try {
    TJobSettingsDlg dialog(QApplication::activeWindow());
    return dialog.Execute(*Vellworks->GetJob(), pageId);
  } catch (const std::exception& e) {
    ShowError(e.what());
    return false;
  }
}

bool ShowJobSettingsForReview(std::uint8_t page, std::function<void()> onClosed) {
  if (Vellworks == nullptr || Vellworks->GetJob() == nullptr) return false;
  try {
    auto dialog = std::make_unique<TJobSettingsDlg>(nullptr);
    // FModeless must be set before Execute, which reads it to choose show over exec. True means
    // the dialog is open, not that it was accepted; onClosed runs when it ends, by OK or Cancel.
    dialog->FModeless = true;
    dialog->OnClose = std::move(onClosed);
    dialog->Execute(*Vellworks->GetJob(), static_cast<std::int8_t>(page));
    dialog.release();  // shown: it frees itself when closed
    return true;
  } catch (const std::exception& e) {
    ShowError(e.what());
    return false;
  }
}
