/*
 * Carries a machine panel from construction to its use in a host. Initialize lets the subclass
 * name its container panels and then hooks the edits lying on them, so that eventFilter can turn
 * Esc into undo. The combo fillers draw on the owner machine, which is set only after Initialize.
 * TPanelLoan moves a container into a host's area and remembers enough to put it back, and
 * TControlsFormClasses registers the factories and tracks the panels they make through pointers
 * that turn null when a panel is freed.
 */
#include "machines/ui/controls_form.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTabWidget>

#include "foundation/assertion.h"
#include "foundation/unit_text.h"
#include "foundation/units.h"
#include "machines/fabrication_machine.h"
#include "machines/machine_properties.h"

namespace {

constexpr const char* kSortedProperty = "tessalineSorted";

// Panels and group boxes: the controls whose children the specifications test looks into.
bool IsPanelControl(QWidget* widget) {
  // The metaobject comparisons match plain QWidget and QFrame exactly; a cast would also accept
  // their subclasses, such as labels and edits.
  return qobject_cast<QGroupBox*>(widget) != nullptr || widget->metaObject() == &QWidget::staticMetaObject ||
         widget->metaObject() == &QFrame::staticMetaObject;
}

// Qt sets the modified flag when the user types and clears it on setText, so filling an edit from
// code is no change.
bool IsModifiedEdit(QWidget* widget) {
  auto* edit = qobject_cast<QLineEdit*>(widget);
  return edit != nullptr && edit->isModified();
}

QList<QWidget*> DirectChildWidgets(QWidget* parent) {
  return parent->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
}

}  // namespace

// ---------------------------------------------------------------- TControlsForm

TControlsForm::TControlsForm(QWidget* parent) : QWidget(parent) {}

TControlsForm::~TControlsForm() = default;

// Virtual calls from the base constructor would not reach the subclass, hence this separate step.
// InitPanels must precede HookEditKeys, which walks the containers it sets.
void TControlsForm::Initialize() {
  FOwnerMachine = nullptr;
  InitPanels();
  HookEditKeys();
  SpecsChanged = false;
}

void TControlsForm::InitPanels() {
  RunMachineControlsPanel = nullptr;
  ToolMachineControlsPanel = nullptr;
  SpecificationsPanel = nullptr;
}

// eventFilter passes a local copy of the key, so changing it here does not alter the event.
void TControlsForm::EditKeyPress(QLineEdit* sender, int& key) {
  if (key == Qt::Key_Escape && sender != nullptr) sender->undo();
}

void TControlsForm::HookEditKeys() {
  for (QWidget* container : {RunMachineControlsPanel, ToolMachineControlsPanel, SpecificationsPanel}) {
    if (container == nullptr) continue;
    for (QWidget* child : DirectChildWidgets(container)) {
      auto* edit = qobject_cast<QLineEdit*>(child);
      if (edit == nullptr || IsHooked(edit)) continue;
      edit->installEventFilter(this);
      HookedEdits.emplace_back(edit);
    }
  }
}

bool TControlsForm::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && IsHooked(watched)) {
    int key = static_cast<QKeyEvent*>(event)->key();
    EditKeyPress(qobject_cast<QLineEdit*>(watched), key);
  }
  // The base answers false, so the edit still receives the key after the undo.
  return QWidget::eventFilter(watched, event);
}

bool TControlsForm::IsHooked(QObject* object) const {
  for (const QPointer<QLineEdit>& edit : HookedEdits)
    if (edit == object) return true;
  return false;
}

bool TControlsForm::SpecsModified() {
  if (SpecificationsPanel != nullptr) {
    for (QWidget* child : DirectChildWidgets(SpecificationsPanel)) {
      if (IsModifiedEdit(child)) return true;
      // Compound controls are not entered, so typing in a spin box's inner edit goes unseen here;
      // such changes count only through SpecsChanged.
      if (!IsPanelControl(child)) continue;
      for (QWidget* grandchild : DirectChildWidgets(child)) {
        if (IsModifiedEdit(grandchild)) return true;
        if (!IsPanelControl(grandchild)) continue;
        for (QWidget* third : DirectChildWidgets(grandchild))
          if (IsModifiedEdit(third)) return true;
      }
    }
  }
  return SpecsChanged;
}

// Each value gives one item, duplicates included, so item i stands for values[i]. Sorting by text
// would break that pairing, putting "10" before "2".
void TControlsForm::FillLengthCombo(QComboBox* combo, const std::vector<double>& values) {
  SetComboSorted(combo, false);
  combo->clear();
  for (double value : values) combo->addItem(QString::fromStdString(FormatLengthSignificant(value, 0)));
}

void TControlsForm::FillAccuracies(QComboBox* combo, std::vector<double>& values, int propertyIndex) {
  values.clear();
  if (auto* machine = dynamic_cast<CFabricationMachine*>(FOwnerMachine))
    machine->GetDistinctPropertyValues(propertyIndex, values);
  FillLengthCombo(combo, values);
}

void TControlsForm::FillAccuracyCombo(QComboBox* combo, std::vector<double>& values) {
  FillAccuracies(combo, values, 11);
}

void TControlsForm::FillRemountAccuracyCombo(QComboBox* combo, std::vector<double>& values) {
  FillAccuracies(combo, values, 12);
}

// Unlike the accuracy fillers, this one requires an owner machine. Items are merged and then
// sorted by text, so an item's index says nothing about its place in finishes.
void TControlsForm::FillEdgeFinishCombo(QComboBox* combo) {
  ZASSERT_TEXT(FOwnerMachine != nullptr, "FOwnerMachine != NULL");
  std::vector<double> finishes;
  finishes.reserve(128);
  FOwnerMachine->GetPropertiesManager().GetValues(34, finishes, false, true);
  combo->clear();
  for (double microinches : finishes) {
    const QString text =
        QString::fromStdString(FormatRoughness(SnapRoughnessMicrons(microinches), ShowUnitsSetting.load()));
    // Fabricators that differ less than a grade give the same item.
    if (combo->findText(text) == -1) combo->addItem(text);
  }
  SetComboSorted(combo, true);
}

void TControlsForm::MoveToSpecificationsPanel(TControlRef control) {
  QWidget* widget = ControlWidget(control);
  if (SpecificationsPanel == nullptr || widget == nullptr) return;
  // A box layout reparents the widget as it appends it. Reparenting hides a widget, hence the show
  // afterwards.
  if (auto* layout = qobject_cast<QBoxLayout*>(SpecificationsPanel->layout()))
    layout->addWidget(widget);
  else
    widget->setParent(SpecificationsPanel);
  widget->show();
}

// ---------------------------------------------------------------- helpers

TControlsFormClasses::~TControlsFormClasses() {
  // The factories hold a pointer to this object, so they are unregistered before any panel is
  // deleted.
  for (auto it = FClasses.rbegin(); it != FClasses.rend(); ++it) UnregisterControlsFormClass(*it);
  for (QPointer<TControlsForm>& panel : FPanels) delete panel.data();
}

void TControlsFormClasses::Add(const AnsiString& className, std::function<TControlsForm*()> make) {
  FClasses.push_back(className);
  RegisterControlsFormClass(className, [this, make = std::move(make)]() -> IMachineControlsForm* {
    TControlsForm* panel = make();
    FPanels.emplace_back(panel);
    return panel;
  });
}

TControlsForm* FindOwningControlsForm(QWidget* control) {
  for (QWidget* widget = control; widget != nullptr; widget = widget->parentWidget())
    if (auto* form = qobject_cast<TControlsForm*>(widget)) return form;
  return nullptr;
}

void SetComboSorted(QComboBox* combo, bool sorted) {
  combo->setProperty(kSortedProperty, sorted);
  // The sort happens once; items added later are not sorted in, and clearing the flag does not
  // restore the earlier order.
  if (sorted) combo->model()->sort(0);
}

bool IsComboSorted(const QComboBox* combo) { return combo->property(kSortedProperty).toBool(); }

// ---------------------------------------------------------------- TPanelLoan

TControlsForm* TPanelLoan::Borrow(QWidget* control, QWidget* hostArea) {
  // Giving back first matters when the same control is borrowed twice: its real home is then
  // recorded, not the host area.
  GiveBack();
  if (control == nullptr || hostArea == nullptr) return nullptr;
  form_ = FindOwningControlsForm(control);
  control_ = control;
  oldParent_ = control->parentWidget();
  // The hidden flag, parent and index are read before the move, which takes the control out of its
  // old layout. isHidden reports the control's own flag, whereas isVisible would also depend on
  // its ancestors.
  wasHidden_ = control->isHidden();
  oldLayoutIndex_ = -1;
  if (oldParent_ != nullptr && oldParent_->layout() != nullptr)
    oldLayoutIndex_ = oldParent_->layout()->indexOf(control);

  // The control fills the host's area.
  QLayout* layout = hostArea->layout();
  if (layout == nullptr) {
    layout = new QVBoxLayout(hostArea);
    layout->setContentsMargins(0, 0, 0, 0);
  }
  layout->addWidget(control);
  control->show();
  return form_;
}

void TPanelLoan::GiveBack() {
  // Also reached when the control was destroyed during the loan, since the guarded pointer is then
  // null.
  if (control_ == nullptr) {
    form_ = nullptr;
    return;
  }
  QWidget* control = control_;
  control_ = nullptr;
  if (oldParent_ != nullptr) {
    // The old layout may have shrunk meanwhile, so the index is capped: a control taken from place
    // 2 returns at 1 if one item is left.
    auto* layout = qobject_cast<QBoxLayout*>(oldParent_->layout());
    if (layout != nullptr && oldLayoutIndex_ >= 0)
      layout->insertWidget(std::min(oldLayoutIndex_, layout->count()), control);
    else if (oldParent_->layout() != nullptr)
      oldParent_->layout()->addWidget(control);
    else
      control->setParent(oldParent_);
  } else {
    control->setParent(nullptr);
  }
  control->setHidden(wasHidden_);
  form_ = nullptr;
}

// A widget holds one layout, so this is called at most once per form.
QTabWidget* TControlsForm::AddPageControl(const char* name) {
  auto* pages = new QTabWidget(this);
  pages->setObjectName(name);
  auto* formLayout = new QVBoxLayout(this);
  formLayout->setContentsMargins(0, 0, 0, 0);
  formLayout->addWidget(pages);
  return pages;
}

QWidget* TControlsForm::AddPanelPage(QTabWidget* pages, const char* caption, const char* pageName,
                                     const char* panelName, QWidget*& page, bool tight) {
  page = new QWidget(pages);
  page->setObjectName(pageName);
  pages->addTab(page, caption);
  auto* pageLayout = new QVBoxLayout(page);
  if (tight) pageLayout->setContentsMargins(0, 0, 0, 0);
  auto* panel = new QWidget(page);
  panel->setObjectName(panelName);
  pageLayout->addWidget(panel);
  return panel;
}

QVBoxLayout* TControlsForm::AddLineMachinePage(QTabWidget*& pages, QWidget*& linePage) {
  pages = AddPageControl("PageControl");
  linePage = new QWidget(pages);
  linePage->setObjectName("TabSheet2");
  pages->addTab(linePage, "Line Machine");
  auto* sheetLayout = new QVBoxLayout(linePage);
  sheetLayout->setContentsMargins(0, 0, 0, 0);
  return sheetLayout;
}
