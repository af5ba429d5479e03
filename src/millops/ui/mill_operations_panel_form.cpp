/*
 * Shows the machining operations of one parameter set as a tree, with a property grid, timings,
 * tool data and the toolpath in the drawing. MillOperationsUi registers itself as the operations
 * display and forwards its calls to a panel created on first use. ShowOperations takes a set,
 * RebuildTree fills the tree from its zones, and ShowSelectedOperation finds the zone of the
 * current node and refreshes the other parts from it. FParams and FCurrentZone are borrowed
 * pointers, so ReleaseDisplay or DetachDisplay has to run before the set goes away. FToolpathShown
 * records that a toolpath was built for the current zone, and FUpdating silences
 * ShowSelectedOperation while code changes the tree.
 */
#include "millops/ui/mill_operations_panel_form.h"

#include <QCheckBox>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cstdio>

#include "drawing/drawing_prim.h"
#include "drawing/graphic.h"
#include "drawing/group.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/view_editor.h"
#include "foundation/cursor_stack.h"
#include "foundation/number_text.h"
#include "foundation/ui/string_grid.h"
#include "foundation/ui/work_area_fit.h"
#include "foundation/unit_text.h"
#include "foundation/units.h"
#include "mill/cut_tool.h"
#include "mill/ui/cut_tool_pictures.h"
#include "millops/treatment_zone.h"
#include "millops/ui/mill_operations_timing_form.h"

namespace {

// A top node keeps its zone's index in the set under this role, while a child node keeps one of
// the node data codes. The next role, Qt::UserRole + 1, holds the image number.
constexpr int kDataRole = Qt::UserRole;
// The images of the category nodes follow the thirteen operation kinds.
constexpr int kFirstCategoryImage = 13;

// The label starts empty; the caller keeps the returned pointer to set the text later.
QLabel* AddValueRow(QFormLayout* layout, const char* caption, const char* name, QWidget* parent) {
  auto* value = new QLabel(parent);
  value->setObjectName(name);
  layout->addRow(caption, value);
  return value;
}

// Whether the line (an item, or a group through its first item) is in its view's selection.
bool IsLineSelected(CDrawingPrim* line) {
  // An empty group yields null, which passes through the casts below and ends as "not selected".
  if (auto* group = dynamic_cast<CGroup*>(line); group != nullptr)
    line = group->GetItemsCount() > 0 ? group->GetItem(0) : nullptr;
  auto* item = dynamic_cast<CGraphic*>(line);
  // Selection is read from where the item hangs: a selected item has the selection group as its
  // root.
  CDrawingPrim* root = item != nullptr ? CGraphic::GetRootGroupOf(item) : nullptr;
  return root != nullptr && root->GetIdent() == kSelectionGroupIdent;
}

// The formatter takes hours, so 90 seconds goes in as 0.025.
QString Seconds(double seconds) { return QString::fromStdString(FormatDurationHours(seconds / 3600.0)); }

QString Length(double mm) { return QString::fromStdString(FormatLengthInCurrentUnits(mm, true)); }

// An unknown code gives empty text, which leaves the material label blank.
const char* FluteMaterialName(std::int32_t code) {
  switch (code) {
    case 1: return "HSS";
    case 2: return "Ceramics";
    case 3: return "Cemented Carbide";
    default: return "";
  }
}

// The category a child node lists: its data 1, 2, 4 are the categories 0, 1, 2.
int CategoryOfNodeData(int data) {
  switch (data) {
    case kTimingNodeData: return kZoneTimingCategory;
    case kToolingNodeData: return kZoneToolingCategory;
    case kMiscNodeData: return kZoneMiscCategory;
    // Zero is a real category, so "no single category" has to be -1; FillPropertyGrid then applies
    // no category filter.
    default: return -1;
  }
}


}  // namespace

// Builds the widgets once; their contents come with ShowOperations. The connections are made last,
// when the widgets that the handlers touch exist.
TMillOperationsPanelForm::TMillOperationsPanelForm(QWidget* owner) : QWidget(owner) {
  setObjectName("MillOperationsPanelForm");
  setWindowTitle("MillOperationsPanelForm");
  auto* formLayout = new QVBoxLayout(this);
  formLayout->setContentsMargins(0, 0, 0, 0);
  OperationsPanel = new QWidget(this);
  OperationsPanel->setObjectName("OperationsPanel");
  OperationsPanel->setToolTip("CNC Mill Machine operation parameters");
  formLayout->addWidget(OperationsPanel);
  auto* panelLayout = new QVBoxLayout(OperationsPanel);

  NoOperationsLabel = new QLabel("No operation assigned to this region", OperationsPanel);
  NoOperationsLabel->setObjectName("NoOperationsLabel");
  panelLayout->addWidget(NoOperationsLabel);

  OperationsGroup = new QGroupBox(" Mill operations assigned to selected line ", OperationsPanel);
  OperationsGroup->setObjectName("OperationsGroup");
  auto* operationsLayout = new QVBoxLayout(OperationsGroup);
  OperationsTree = new QTreeWidget(OperationsGroup);
  OperationsTree->setObjectName("OperationsTree");
  OperationsTree->setToolTip("Operations assigned to this line");
  OperationsTree->setHeaderHidden(true);
  OperationsTree->setIndentation(5 + 12);
  OperationsTree->setRootIsDecorated(true);
  OperationsTree->setMinimumHeight(120);
  operationsLayout->addWidget(OperationsTree, 2);
  OperationsHelpMemo = new QPlainTextEdit(OperationsGroup);
  OperationsHelpMemo->setObjectName("OperationsHelpMemo");
  OperationsHelpMemo->setToolTip("Selected operation description");
  OperationsHelpMemo->setReadOnly(true);
  OperationsHelpMemo->setMaximumHeight(60);
  operationsLayout->addWidget(OperationsHelpMemo);
  PropertyGrid = new CCADStringGrid(OperationsGroup);
  PropertyGrid->setObjectName("PropertyGrid");
  PropertyGrid->setToolTip("Operation properties");
  PropertyGrid->SetColCount(2);
  PropertyGrid->SetRowCount(1);
  // Row 0 is the heading, so properties start at row 1 and an empty grid still has one row.
  PropertyGrid->SetFixedRows(1);
  PropertyGrid->setMinimumHeight(120);
  operationsLayout->addWidget(PropertyGrid, 2);
  ParametersHelpMemo = new QPlainTextEdit(OperationsGroup);
  ParametersHelpMemo->setObjectName("ParametersHelpMemo");
  ParametersHelpMemo->setToolTip("Operation parameter description");
  ParametersHelpMemo->setReadOnly(true);
  ParametersHelpMemo->setMaximumHeight(60);
  operationsLayout->addWidget(ParametersHelpMemo);
  ToolpathVisibleCheck = new QCheckBox("Show toolpath", OperationsGroup);
  ToolpathVisibleCheck->setObjectName("ToolpathVisibleCheck");
  ToolpathVisibleCheck->setToolTip("Sheck this to see toolpath for selected zone");
  ToolpathVisibleCheck->setChecked(true);
  operationsLayout->addWidget(ToolpathVisibleCheck);
  panelLayout->addWidget(OperationsGroup, 1);

  TimingGroup = new QGroupBox(" Line Timing ", OperationsPanel);
  TimingGroup->setObjectName("TimingGroup");
  auto* timingLayout = new QFormLayout(TimingGroup);
  timingLayout->addRow(new QLabel("Selected line timing", TimingGroup));
  LineWorkTimeLabel = AddValueRow(timingLayout, "Work time:", "LineWorkTimeLabel", TimingGroup);
  LineSlewTimeLabel = AddValueRow(timingLayout, "Slew time:", "LineSlewTimeLabel", TimingGroup);
  timingLayout->addRow(new QLabel("Selected  operation timing", TimingGroup));
  OperationWorkTimeLabel = AddValueRow(timingLayout, "Work Time:", "OperationWorkTimeLabel", TimingGroup);
  OperationSlewTimeLabel = AddValueRow(timingLayout, "Slew Time:", "OperationSlewTimeLabel", TimingGroup);
  TimingBtn = new QPushButton("Detailed Timing...", TimingGroup);
  TimingBtn->setObjectName("TimingBtn");
  TimingBtn->setToolTip("Detailed operation timing");
  timingLayout->addRow(TimingBtn);
  panelLayout->addWidget(TimingGroup);

  ToolGroup = new QGroupBox(" Cutting Tool assigned to selected operation ", OperationsPanel);
  ToolGroup->setObjectName("ToolGroup");
  auto* toolLayout = new QFormLayout(ToolGroup);
  ToolNameLabel = new QLabel(ToolGroup);
  ToolNameLabel->setObjectName("ToolNameLabel");
  toolLayout->addRow(ToolNameLabel);
  ToolDiameterLabel = AddValueRow(toolLayout, "Work diameter (D):", "ToolDiameterLabel", ToolGroup);
  ToolLengthLabel = AddValueRow(toolLayout, "Cutting length (L):", "ToolLengthLabel", ToolGroup);
  ToolAngleLabel = AddValueRow(toolLayout, "Side angle (A):", "ToolAngleLabel", ToolGroup);
  ToolAddDimensionLabel = AddValueRow(toolLayout, "Add. Dimension (R):", "ToolAddDimensionLabel", ToolGroup);
  ToolOverallLengthLabel = AddValueRow(toolLayout, "Overall length (O):", "ToolOverallLengthLabel", ToolGroup);
  ToolShankLabel = AddValueRow(toolLayout, "Shank Diameter(S:", "ToolShankLabel", ToolGroup);
  ToolUpperLabel = AddValueRow(toolLayout, "Upper Diameter(U):", "ToolUpperLabel", ToolGroup);
  ToolSpeedLabel = AddValueRow(toolLayout, "Speed:", "ToolSpeedLabel", ToolGroup);
  ToolFeedLabel = AddValueRow(toolLayout, "Feed:", "ToolFeedLabel", ToolGroup);
  ToolMaterialLabel = AddValueRow(toolLayout, "Material:", "ToolMaterialLabel", ToolGroup);
  ToolFlutesLabel = AddValueRow(toolLayout, "# of Flutes:", "ToolFlutesLabel", ToolGroup);
  const char* const walls = "Creates vertical walls and flat bottom holes";
  const char* const rounding = "Creates rounded edges";
  const char* const angular = "Creates angular walls and often used to chamfer holes";
  imEndMill = NewCutToolPicture(0, "imEndMill", walls, ToolGroup);
  imFaceMill = NewCutToolPicture(1, "imFaceMill", "Cuts and polishes flat surfaces", ToolGroup);
  imGroovingMill = NewCutToolPicture(2, "imGroovingMill", "Creates gooves in side walls", ToolGroup);
  imRoundingMillC = NewCutToolPicture(3, "imRoundingMillC", rounding, ToolGroup);
  imAngularMillL90 = NewCutToolPicture(4, "imAngularMillL90", angular, ToolGroup);
  imDrill = NewCutToolPicture(5, "imDrill", "Creates round holes with conical bottom", ToolGroup);
  imReamer = NewCutToolPicture(6, "imReamer", "", ToolGroup);
  imTap = NewCutToolPicture(7, "imTap", "Creates threads on drilled holes", ToolGroup);
  imRoundingMillX = NewCutToolPicture(9, "imRoundingMillX", rounding, ToolGroup);
  imAngularMillG90 = NewCutToolPicture(10, "imAngularMillG90", angular, ToolGroup);
  // The position in this array is the picture number that ToolPictureIndex returns. The null at 8
  // has to stay, or pictures 9 and 10 would move down by one; loops over the array therefore test
  // for null.
  FToolPictures = {imEndMill, imFaceMill, imGroovingMill, imRoundingMillC, imAngularMillL90, imDrill,
                   imReamer, imTap, nullptr, imRoundingMillX, imAngularMillG90};
  // One picture shows at a time, in the same place.
  auto* pictures = new QHBoxLayout();
  for (QLabel* picture : FToolPictures)
    if (picture != nullptr) pictures->addWidget(picture);
  pictures->addStretch(1);
  toolLayout->addRow(pictures);
  panelLayout->addWidget(ToolGroup);

  ToolpathTimer = new QTimer(this);
  ToolpathTimer->setObjectName("ToolpathTimer");
  ToolMoveTimer = new QTimer(this);
  ToolMoveTimer->setObjectName("ToolMoveTimer");

  // Both signals are needed: a click on the node that is already current does not change the
  // current item, and a move by keyboard is no click. A click on a different node runs the handler
  // twice.
  connect(OperationsTree, &QTreeWidget::itemClicked, this, [this] { OperationsTreeClick(); });
  connect(OperationsTree, &QTreeWidget::currentItemChanged, this, [this] { OperationsTreeClick(); });
  // The current cell is followed instead of clicks, so moving through the grid by keyboard also
  // updates the description. The handler takes the column first, then the row.
  connect(PropertyGrid->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& current) { PropertyGridSelectCell(current.column(), current.row()); });
  connect(TimingBtn, &QPushButton::clicked, this, [this] { TimingBtnClick(); });
  // Unlike toggled, clicked is not emitted by setChecked, so setting the box from code does not
  // run the handler.
  connect(ToolpathVisibleCheck, &QCheckBox::clicked, this, [this] { ToolpathVisibleCheckClick(); });
  // A panel taken off the screen (the dock closed, the panel given back) leaves no toolpath behind;
  // shown again, it draws it again.
  OperationsPanel->installEventFilter(this);
  FitControlToWorkArea(this);
}

// If a toolpath is still shown, Forget calls into the set, so the set has to be alive at this
// point.
TMillOperationsPanelForm::~TMillOperationsPanelForm() { Forget(); }

bool TMillOperationsPanelForm::eventFilter(QObject* watched, QEvent* event) {
  // Hiding drops the toolpath but keeps FCurrentZone, which is what lets the Show branch below
  // build the same zone's toolpath again.
  if (watched == OperationsPanel && event->type() == QEvent::Hide && FParams != nullptr && FToolpathShown) {
    FParams->DiscardToolpaths();
    FToolpathShown = false;
  }
  // Back on the screen, the panel draws the toolpath of its operation again.
  if (watched == OperationsPanel && event->type() == QEvent::Show && FCurrentZone != nullptr && !FToolpathShown &&
      ToolpathVisibleCheck->isChecked())
    UpdateToolpathDisplay();
  return QWidget::eventFilter(watched, event);
}

// The set is borrowed, not copied. The returned pointer is a QWidget* turned into void*, so a
// caller has to cast it back to QWidget* and to no other type.
void* TMillOperationsPanelForm::ShowOperations(CMillOperationParams& params) {
  // The former set's toolpaths have to go before its pointer is overwritten, because later
  // discards reach only the current set. When the same set is shown again, ShowSelectedOperation
  // discards them at the end of RebuildTree.
  if (FParams != nullptr && FParams != &params) FParams->DiscardToolpaths();
  FParams = &params;
  FCurrentZone = nullptr;
  FToolpathShown = false;
  for (QLabel* picture : FToolPictures)
    if (picture != nullptr) picture->hide();
  OperationsGroup->show();
  TimingGroup->show();
  ToolGroup->show();
  RebuildTree();
  return OperationsPanel;
}

// A null argument releases whatever set is shown. A request for a set other than the shown one is
// ignored, so a set that was already replaced cannot empty the panel of its successor.
void TMillOperationsPanelForm::ReleaseDisplay(CMillOperationParams* params) {
  if (FParams == nullptr || (params != nullptr && params != FParams)) return;
  // The pointers are dropped before the widgets are emptied, so a cell change set off by the
  // clearing finds no zone and cannot reach into the released set.
  Forget();
  // The former value is put back instead of false, so a release that arrives while the flag is
  // already raised does not lower it too early.
  const bool updating = FUpdating;
  FUpdating = true;
  OperationsTree->clear();
  FUpdating = updating;
  PropertyGrid->SetRowCount(1);
  OperationsHelpMemo->clear();
  ParametersHelpMemo->clear();
}

// Hands the toolpaths to the caller's list in place of deleting them, then releases the display.
// Without a set the list is left as it was.
void TMillOperationsPanelForm::DetachDisplay(std::vector<TDetachedToolpath>& toolpaths) {
  if (FParams == nullptr) return;
  FParams->DetachToolpaths(toolpaths);
  // This has to come before ReleaseDisplay: with the flag lowered, Forget skips DiscardToolpaths
  // and leaves the detached toolpaths alone.
  FToolpathShown = false;
  ReleaseDisplay(FParams);
}

void TMillOperationsPanelForm::Forget() {
  if (FParams != nullptr && FToolpathShown) {
    // The destructor calls Forget, and an exception leaving a destructor would end the program.
    // Swallowing it also lets the pointers below be cleared when discarding fails.
    try {
      FParams->DiscardToolpaths();
    } catch (...) {
      // The set is going anyway; a toolpath that could not be deleted stays hidden in its view.
    }
  }
  FParams = nullptr;
  FCurrentZone = nullptr;
  FToolpathShown = false;
}

// Gives each zone a top node with the children Timing, Tooling and Misc, then selects the first
// zone.
void TMillOperationsPanelForm::RebuildTree() {
  if (FParams == nullptr) return;
  // Cells are addressed by column, then row: (1, 0) is the heading of the second column.
  PropertyGrid->SetCell(0, 0, "Property");
  PropertyGrid->SetCell(1, 0, "Value");
  // Clearing the tree and setting its current item both emit change signals. With the flag raised,
  // ShowSelectedOperation returns at once for them, and the single call at the end does the work
  // on a finished tree.
  FUpdating = true;
  OperationsTree->clear();
  const int count = FParams->GetZoneCount();
  for (int i = 0; i < count; ++i) {
    CBaseTreatmentZone* zone = FParams->GetZoneAt(i);
    if (zone == nullptr) continue;
    auto* node = new QTreeWidgetItem(OperationsTree, QStringList(QString::fromStdString(zone->GetName())));
    // This is the index in the set, not the position in the tree. If zone 1 is null and skipped,
    // the second top node carries 2.
    node->setData(0, kDataRole, i);
    node->setData(0, Qt::UserRole + 1, static_cast<int>(zone->GetOperationKind()));
    const struct {
      const char* Text;
      int Data;
    } children[] = {{"Timing", kTimingNodeData}, {"Tooling", kToolingNodeData}, {"Misc", kMiscNodeData}};
    // Counts up through the children: Timing gets 13, Tooling 14 and Misc 15.
    int image = kFirstCategoryImage;
    for (const auto& child : children) {
      auto* item = new QTreeWidgetItem(node, QStringList(child.Text));
      item->setData(0, kDataRole, child.Data);
      item->setData(0, Qt::UserRole + 1, image++);
    }
    node->setExpanded(true);
  }
  if (OperationsTree->topLevelItemCount() > 0) OperationsTree->setCurrentItem(OperationsTree->topLevelItem(0));
  FUpdating = false;
  // This also runs for an empty tree, where it blanks the tool labels and the operation times left
  // from an earlier set.
  ShowSelectedOperation();
}

// Makes the zone of the current tree node the current zone and refreshes the toolpath,
// description, grid and labels from it, in that order. Without a set or a node it only refreshes
// the labels.
void TMillOperationsPanelForm::ShowSelectedOperation() {
  if (FUpdating) return;
  // The toolpaths are dropped on each run, even if the new node belongs to the same zone. Lowering
  // FToolpathShown with them makes UpdateToolpathDisplay build again instead of showing a toolpath
  // that is gone.
  if (FParams != nullptr) FParams->DiscardToolpaths();
  FCurrentZone = nullptr;
  FToolpathShown = false;
  QTreeWidgetItem* selected = OperationsTree->currentItem();
  if (FParams == nullptr || OperationsTree->topLevelItemCount() == 0 || selected == nullptr) {
    FillTimingLabels();
    FillToolLabels();
    return;
  }
  NoOperationsLabel->hide();
  OperationsGroup->show();
  TimingGroup->show();
  // Only top nodes carry a zone index. A Tooling child holds 2 under the same role, which would be
  // taken for the third zone, so the climb to the top comes first.
  QTreeWidgetItem* top = selected;
  while (top->parent() != nullptr) top = top->parent();
  FCurrentZone = FParams->GetZoneAt(top->data(0, kDataRole).toInt());
  if (FCurrentZone == nullptr) return;
  UpdateToolpathDisplay();
  OperationsHelpMemo->setPlainText(QString::fromStdString(FCurrentZone->GetDescription()));
  FillPropertyGrid(selected);
  FillTimingLabels();
  FillToolLabels();
}

// A top node lists the properties of all categories, a child node only those of its own.
// Properties marked kZoneNoCategory are left out in both cases.
void TMillOperationsPanelForm::FillPropertyGrid(QTreeWidgetItem* node) {
  // The row map is emptied before the grid shrinks, so a cell change caused by the shrinking finds
  // no property to describe.
  FRowProperties.clear();
  PropertyGrid->SetRowCount(1);
  ParametersHelpMemo->clear();
  if (FCurrentZone == nullptr) return;
  const int category = node->parent() != nullptr ? CategoryOfNodeData(node->data(0, kDataRole).toInt()) : -1;
  for (int i = 0; i < FCurrentZone->GetPropertyCount(); ++i) {
    if (FCurrentZone->GetPropertyCategory(i) == kZoneNoCategory) continue;
    if (category >= 0 && FCurrentZone->GetPropertyCategory(i) != category) continue;
    // Maps grid rows to property numbers. If properties 0 and 2 belong to timing and 1 to tooling,
    // the Timing node gives {0, 2}, so grid row 2 shows property 2.
    FRowProperties.push_back(i);
  }
  PropertyGrid->SetRowCount(static_cast<int>(FRowProperties.size()) + 1);
  for (std::size_t row = 0; row < FRowProperties.size(); ++row) {
    const int property = FRowProperties[row];
    PropertyGrid->SetCell(0, static_cast<int>(row) + 1, FCurrentZone->GetPropertyName(property));
    PropertyGrid->SetCell(1, static_cast<int>(row) + 1, FCurrentZone->GetPropertyValue(property));
  }
}

// The line's times are sums over the zones of the set, while the operation's times come from the
// current zone alone.
void TMillOperationsPanelForm::FillTimingLabels() {
  double lineWork = 0.0, lineSlew = 0.0;
  if (FParams != nullptr)
    for (int i = 0; i < FParams->GetZoneCount(); ++i)
      if (CBaseTreatmentZone* zone = FParams->GetZoneAt(i)) {
        lineWork += zone->GetWorkingTime();
        lineSlew += zone->GetSlewTime();
      }
  // Without a set the labels are blank; a set with no zones shows a formatted zero instead.
  LineWorkTimeLabel->setText(FParams != nullptr ? Seconds(lineWork) : QString());
  LineSlewTimeLabel->setText(FParams != nullptr ? Seconds(lineSlew) : QString());
  OperationWorkTimeLabel->setText(FCurrentZone != nullptr ? Seconds(FCurrentZone->GetWorkingTime()) : QString());
  OperationSlewTimeLabel->setText(FCurrentZone != nullptr ? Seconds(FCurrentZone->GetSlewTime()) : QString());
  TimingBtn->setEnabled(FCurrentZone != nullptr);
}

void TMillOperationsPanelForm::FillToolLabels() {
  const bool tool = FCurrentZone != nullptr && FCurrentZone->HasTool();
  // Clearing comes first, so the early return for a zone without a tool leaves no values of the
  // former tool behind.
  for (QLabel* label : {ToolNameLabel, ToolDiameterLabel, ToolLengthLabel, ToolAngleLabel, ToolAddDimensionLabel,
                        ToolOverallLengthLabel, ToolShankLabel, ToolUpperLabel, ToolSpeedLabel, ToolFeedLabel,
                        ToolMaterialLabel, ToolFlutesLabel})
    label->clear();
  // With no tool the number is -1, which matches no array position, so the loop below hides all
  // the pictures.
  const int picture = tool ? ToolPictureIndex(FCurrentZone->Tool) : -1;
  for (int i = 0; i < kToolPictureCount; ++i)
    if (FToolPictures[static_cast<std::size_t>(i)] != nullptr) FToolPictures[static_cast<std::size_t>(i)]->setVisible(i == picture);
  if (!tool) return;
  const ctCutToolParams& t = FCurrentZone->Tool;
  ToolNameLabel->setText(QString::fromStdString(t.Name));
  ToolDiameterLabel->setText(Length(t.Diameter));
  ToolLengthLabel->setText(Length(t.Length));
  ToolAngleLabel->setText(QString::number(t.Angle, 'f', 1) + QString::fromUtf8("°"));
  ToolAddDimensionLabel->setText(Length(t.AddDimension));
  ToolOverallLengthLabel->setText(Length(t.OverallLength));
  ToolShankLabel->setText(Length(t.ShankDiameter));
  ToolUpperLabel->setText(Length(t.UpperToolDiameter));
  double feed = 0.0, speed = 0.0;
  // The arguments are filled feed first, then speed, against the order in the method's name. The
  // feed is in inches per minute: 10 is shown as 10.00 in/min when CurrentLengthUnit is 1,
  // otherwise as 254.0 mm/min.
  FCurrentZone->GetSpeedAndFeed(feed, speed);
  ToolSpeedLabel->setText(QString::number(speed, 'f', 0) + " rpm");
  // In the unit the user works in, as the tool's sizes beside it.
  ToolFeedLabel->setText(CurrentLengthUnit == 1 ? QString::number(feed, 'f', 2) + " in/min"
                                                : QString::number(InchToMm(feed), 'f', 1) + " mm/min");
  ToolMaterialLabel->setText(FluteMaterialName(t.FluteMaterialCode));
  ToolFlutesLabel->setText(QString::number(t.QuantityOfEdges));
}

// Brings the drawing in line with the current zone and the check box: builds or shows the toolpath
// when the box is ticked, discards the toolpaths when it is not, then selects the line in its
// view.
void TMillOperationsPanelForm::UpdateToolpathDisplay() {
  CDrawingPrim* line = FCurrentZone != nullptr ? FCurrentZone->GetGroup() : nullptr;
  // The view is null if the line's direct parent is not a machine drawing container; then no
  // toolpath is built and nothing is selected.
  auto* view = line != nullptr ? dynamic_cast<CMachineDrawingContainer*>(line->GetParent()) : nullptr;
  if (FCurrentZone != nullptr) {
    if (ToolpathVisibleCheck->isChecked()) {
      ToolpathTimer->stop();
      ToolMoveTimer->stop();
      // Building happens once per selected zone; later calls only show the result. The flag is
      // raised after BuildToolpath returns, so a build that throws does not count as shown.
      if (!FToolpathShown && view != nullptr) {
        const THourglassScope hourglass;
        FCurrentZone->BuildToolpath(view);
        FToolpathShown = true;
      }
      FCurrentZone->ShowToolpath();
    } else if (FParams != nullptr) {
      FParams->DiscardToolpaths();
      FToolpathShown = false;
    }
  }
  if (view != nullptr && line != nullptr) {
    // The line stays selected in its view while its operations are looked at.
    view->GetOutermostSelectable(line);
    // A line already in the selection group is not selected a second time.
    if (!IsLineSelected(line)) view->SelectItem(line);
    if (CViewEditor* editor = view->GetEditor()) editor->Invalidate();
  }
}

void TMillOperationsPanelForm::PropertyGridSelectCell(int /*column*/, int row) {
  if (FCurrentZone == nullptr || OperationsTree->currentItem() == nullptr) return;
  // Row 1 is property position 0. The heading gives -1, and an invalid index, whose row is -1,
  // gives -2; the range check below turns both away.
  const int index = row - 1;
  if (index < 0 || index >= static_cast<int>(FRowProperties.size())) return;
  ParametersHelpMemo->setPlainText(
      QString::fromStdString(FCurrentZone->GetPropertyDescription(FRowProperties[static_cast<std::size_t>(index)])));
}

void TMillOperationsPanelForm::TimingBtnClick() {
  // The dialog is made on first use and kept for later clicks. It has to be filled before exec,
  // which returns only when the dialog is closed.
  if (MillOperationsTimingForm == nullptr) MillOperationsTimingForm = new TMillOperationsTimingForm(this);
  MillOperationsTimingForm->ShowZoneTiming(FCurrentZone);
  MillOperationsTimingForm->exec();
}

void TMillOperationsPanelForm::ToolpathVisibleCheckClick() {
  if (!ToolpathVisibleCheck->isChecked() && FParams != nullptr) {
    FParams->DiscardToolpaths();
    FToolpathShown = false;
  }
  // Runs for both states of the box: ticking it builds the toolpath, and after unticking the view
  // still has to be repainted without it.
  UpdateToolpathDisplay();
}

// ---------------------------------------------------------------- MillOperationsUi

MillOperationsUi::MillOperationsUi() { FPrevious = SetMillOperationsDisplay(this); }

MillOperationsUi::~MillOperationsUi() {
  // The display that was registered before comes back first, so no call is routed here while the
  // panel is being deleted. With several such objects, they have to be destroyed in the reverse
  // order of their creation for this to restore the right one.
  SetMillOperationsDisplay(FPrevious);
  delete FPanel.data();
}

void* MillOperationsUi::ShowOperations(CMillOperationParams& params) {
  // The panel is made without an owner, so the destructor deletes it. Later calls reuse it with
  // whatever set they bring.
  if (FPanel == nullptr) FPanel = new TMillOperationsPanelForm();
  return FPanel->ShowOperations(params);
}

void MillOperationsUi::ReleaseDisplay(CMillOperationParams* params) {
  // Without a panel no set was ever shown here, so there is nothing to release and no reason to
  // create one.
  if (FPanel != nullptr) FPanel->ReleaseDisplay(params);
}

void MillOperationsUi::DetachDisplay(std::vector<TDetachedToolpath>& toolpaths) {
  // Without a panel the caller's list stays unchanged.
  if (FPanel != nullptr) FPanel->DetachDisplay(toolpaths);
}
