/*
 * Implements the job settings pages for process order, summary, packing, machine specifications,
 * shipping address, tooling, payment and order type. A page's constructor builds its widgets,
 * LoadJS fills them from the job, and SaveJS, where the page has one, writes them back. The
 * specifications and tooling pages also show controls that belong to a machine's form: Borrow
 * moves them into the page, and GiveBackBorrowed must return them before the page is hidden or
 * destroyed. The sequence page keeps its pending order in the shared FContext, and the
 * specifications page notes its current machine there.
 */
#include "ordering/ui/js_other_pages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "foundation/common.h"
#include "foundation/exceptions.h"
#include "foundation/internal_error.h"
#include "foundation/message_dialog.h"
#include "foundation/ui/spin_edit.h"
#include "foundation/ui/string_grid.h"
#include "jobs/job.h"
#include "jobs/manufacturing_processes.h"
#include "jobs/part.h"
#include "jobs/vellworks.h"
#include "machines/fabrication_machine.h"
#include "machines/machine_companions.h"
#include "machines/machine_specification.h"
#include "machines/machine_tool.h"
#include "machines/material_records.h"
#include "machines/materials_list.h"
#include "machines/tool_machine.h"
#include "machines/ui/controls_form.h"
#include "machines/ui/radio_group.h"
#include "ordering/payment.h"
#include "ordering/ui/job_settings_dlg.h"
#include "shipping/geo_distance.h"
#include "shipping/shipping_manager.h"

namespace {

QString Q(const AnsiString& text) { return QString::fromStdString(text); }
AnsiString A(const QString& text) { return text.toStdString(); }

// The owner may be null: NewBorrowingArea creates its area that way and lets the scroll area take
// ownership of it.
QWidget* NewPanel(QWidget* owner, const char* name) {
  auto* panel = new QWidget(owner);
  panel->setObjectName(name);
  return panel;
}

// Returns the widget with its own type, so creating, naming and assigning it to a typed member fit
// in one expression.
template <class T>
T* Named(T* widget, const char* name) {
  widget->setObjectName(name);
  return widget;
}

// The content of a page that shows a machine's own controls: a caption above the area that
// holds them. The borrowed controls report their own changes through the machine's form. They
// keep the height they need, their texts wrapped whole: a page shorter than that scrolls instead
// of squeezing them (texts cut after a line, a box's controls drawn over each other).
QWidget* NewBorrowingArea(QWidget* panel, QLabel*& caption, const char* captionName, const char* areaName) {
  // The tooling page relies on this layout: it casts it back to QVBoxLayout and inserts its own
  // panel at index 1, between the caption at 0 and the scroll area.
  auto* layout = new QVBoxLayout(panel);
  caption = Named(new QLabel(panel), captionName);
  layout->addWidget(caption);
  auto* scroll = new QScrollArea(panel);
  scroll->setObjectName(QString(areaName) + "Scroll");
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  // The resizable area follows the width of the viewport, so texts wrap to it and only the height
  // ever needs scrolling.
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  QWidget* area = NewPanel(nullptr, areaName);
  // Borrow adds to the area's layout without testing for one, so the area must get its layout
  // here.
  new QVBoxLayout(area);
  area->setProperty(kOwnChangeHandlerProperty, true);
  scroll->setWidget(area);
  layout->addWidget(scroll, 1);
  return area;
}

// Moves a borrowed control into an area of the page, noting it and its owner for the giving back.
void Borrow(QWidget* control, QWidget* area, QWidget*& borrowed, QWidget*& borrowedParent) {
  // The owner has to be noted before setParent, which makes the page's area the parent. Only one
  // control fits into the pair of variables, so an earlier one must be given back first.
  borrowedParent = control->parentWidget();
  borrowed = control;
  control->setParent(area);
  area->layout()->addWidget(control);
  // Qt hides a widget when its parent changes, so it must be shown again explicitly.
  control->setVisible(true);
}

// Gives the borrowed control, if any, back to its owner.
void GiveBackBorrowed(QWidget*& borrowed, QWidget*& borrowedParent) {
  if (borrowed != nullptr) {
    if (QWidget* area = borrowed->parentWidget(); area != nullptr && area->layout() != nullptr)
      area->layout()->removeWidget(borrowed);
    borrowed->setParent(borrowedParent);
    // The control is appended to its owner's layout, so if that layout holds several widgets it
    // comes back as the last one.
    if (borrowedParent != nullptr && borrowedParent->layout() != nullptr) borrowedParent->layout()->addWidget(borrowed);
  }
  // Clearing both pointers makes a second call harmless. The pages depend on that, because hiding
  // and then destroying a page gives back twice.
  borrowed = nullptr;
  borrowedParent = nullptr;
}

}  // namespace

// ---------------------------------------------------------------- Sequence

TJS_Sequence_Panel::TJS_Sequence_Panel(QWidget* owner, TJobSettingsContext* context, TJobSettingsDlg* dialog)
    : TCustomCommonJS(owner, context, dialog) {
  setObjectName("TJS_Sequence_Panel");
  SequencePanel = NewPanel(this, "SequencePanel");
  auto* layout = new QHBoxLayout(SequencePanel);
  SequenceLB = Named(new QListWidget(SequencePanel), "SequenceLB");
  layout->addWidget(SequenceLB, 1);
  auto* buttons = new QVBoxLayout;
  UpBtn = Named(new QPushButton("Move &up", SequencePanel), "UpBtn");
  DownBtn = Named(new QPushButton("Move &down", SequencePanel), "DownBtn");
  connect(UpBtn, &QPushButton::clicked, this, [this] { MoveSelected(-1); });
  connect(DownBtn, &QPushButton::clicked, this, [this] { MoveSelected(1); });
  buttons->addWidget(UpBtn);
  buttons->addWidget(DownBtn);
  buttons->addStretch();
  layout->addLayout(buttons);
  SetContentPanel(SequencePanel);
}

// MachineOrder starts as the identity, such as 0, 1, 2 for three processes, and each entry is a
// position in the part's list at this moment. FNames is indexed by that position, not by the row
// shown, so moving a row changes only MachineOrder.
void TJS_Sequence_Panel::LoadJS() {
  CManufacturingProcessesManager& processes = Job().GetPart()->GetProcesses();
  FContext->MachineOrder.clear();
  FNames.clear();
  for (int i = 0; i < processes.GetUsedProcessesCount(); ++i) {
    TManufacturingProcess* process = processes.GetUsedProcess(i);
    FContext->MachineOrder.push_back(i);
    // A process without a name of its own shows the name of its machine; without a machine either,
    // the row stays blank.
    FNames.push_back(!process->Name.empty() || process->MT == nullptr ? process->Name : process->MT->GetName());
  }
  FillList();
}

// Rebuilds the rows from MachineOrder and FNames. Clearing the list loses the current row, so its
// number is remembered and set again. A position with no entry in FNames makes at() throw.
void TJS_Sequence_Panel::FillList() {
  const int row = SequenceLB->currentRow();
  SequenceLB->clear();
  for (std::int32_t position : FContext->MachineOrder) SequenceLB->addItem(Q(FNames.at(static_cast<std::size_t>(position))));
  SequenceLB->setCurrentRow(row);
}

// Swaps the selected row with its neighbour, step being -1 for up and 1 for down. With three rows,
// row 2 moved up gives other = 1 and turns the order 0, 1, 2 into 0, 2, 1. No selection, or a move
// past either end, changes nothing. The part itself keeps its order until SaveJS.
void TJS_Sequence_Panel::MoveSelected(int step) {
  const int row = SequenceLB->currentRow();
  const int other = row + step;
  std::vector<std::int32_t>& order = FContext->MachineOrder;
  if (row < 0 || other < 0 || other >= static_cast<int>(order.size())) return;
  std::swap(order[static_cast<std::size_t>(row)], order[static_cast<std::size_t>(other)]);
  FillList();
  // FillList put the selection back on the old row number, which now holds the neighbour;
  // selecting the new row lets repeated clicks carry the same process further.
  SequenceLB->setCurrentRow(other);
  SetPageModified(true, true);
}

void TJS_Sequence_Panel::SaveJS() {
  CManufacturingProcessesManager& processes = Job().GetPart()->GetProcesses();
  // The positions refer to the part's current list, so the processes are all collected before
  // ClearUsedProcesses empties it.
  std::vector<TManufacturingProcess*> ordered;
  for (std::int32_t position : FContext->MachineOrder)
    if (position >= 0 && position < processes.GetUsedProcessesCount()) ordered.push_back(processes.GetUsedProcess(position));
  // The part's processes changed behind the page: keep them as they are.
  if (static_cast<int>(ordered.size()) != processes.GetUsedProcessesCount()) return;
  processes.ClearUsedProcesses();
  for (TManufacturingProcess* process : ordered) processes.InsertUsedProcess(process, -1);
  // The list now stands in this order; the positions start again from it.
  for (std::size_t i = 0; i < FContext->MachineOrder.size(); ++i) FContext->MachineOrder[i] = static_cast<std::int32_t>(i);
  // The names must follow, because the positions now count in the new order. With names A, B, C
  // and order 0, 2, 1, the order becomes 0, 1, 2 and the names A, C, B, so the rows on screen read
  // the same as before.
  std::vector<AnsiString> names;
  for (TManufacturingProcess* process : ordered)
    names.push_back(!process->Name.empty() || process->MT == nullptr ? process->Name : process->MT->GetName());
  FNames = names;
}

// ---------------------------------------------------------------- Summary

TJS_Summary_Panel::TJS_Summary_Panel(QWidget* owner, TJobSettingsContext* context, TJobSettingsDlg* dialog)
    : TCustomCommonJS(owner, context, dialog) {
  setObjectName("TJS_Summary_Panel");
  SummaryPanel = NewPanel(this, "SummaryPanel");
  auto* layout = new QVBoxLayout(SummaryPanel);
  SummaryGrid = Named(new CCADStringGrid(SummaryPanel), "SummaryGrid");
  SummaryGrid->ReadOnly = true;
  SummaryGrid->SetColCount(2);
  // The single row is the fixed heading; LoadJS adds the data rows below it and returns to this
  // count before each fill.
  SummaryGrid->SetRowCount(1);
  SummaryGrid->SetFixedRows(1);
  SummaryGrid->SetCell(0, 0, "Item");
  SummaryGrid->SetCell(1, 0, "Value");
  SummaryGrid->SetColWidth(0, 220);
  SummaryGrid->SetColWidth(1, 320);
  layout->addWidget(SummaryGrid);
  SetContentPanel(SummaryPanel);
}

// Rebuilds the whole table. The job's own lines are requested before those of its machines, both
// into the same vector, and shrinking the grid to its heading first keeps rows of an earlier,
// longer summary from staying behind.
void TJS_Summary_Panel::LoadJS() {
  std::vector<TMachineSpecification> lines;
  Job().GetSpecificationLines(lines, spSpecsPanel);
  Job().GetMachineSpecificationLines(lines, spSpecsPanel);
  SummaryGrid->SetRowCount(1);
  for (const TMachineSpecification& line : lines) {
    // Kind 0 is a name with a value and kind 1 a name alone, whose value cell is not filled.
    // Higher kinds are left out before a row is added, so they leave no gap.
    if (line.Kind > 1) continue;
    const int row = SummaryGrid->GetRowCount();
    SummaryGrid->SetRowCount(row + 1);
    SummaryGrid->SetCell(0, row, line.Name);
    if (line.Kind == 0) SummaryGrid->SetCell(1, row, line.Value);
  }
}

// The grid is read-only, so a full reload loses no user input.
void TJS_Summary_Panel::RefreshJS() { LoadJS(); }

// ---------------------------------------------------------------- Packing

TJS_Packing_Panel::TJS_Packing_Panel(QWidget* owner, TJobSettingsContext* context, TJobSettingsDlg* dialog)
    : TCustomCommonJS(owner, context, dialog) {
  setObjectName("TJS_Packing_Panel");
  PackingPanel = NewPanel(this, "PackingPanel");
  auto* layout = new QVBoxLayout(PackingPanel);
  PackingRG = Named(new TRadioGroup(" Packing ", {"Wrap stacks of parts", "Wrap each part individually", "Pack in bulk"},
                                    PackingPanel),
                    "PackingRG");
  layout->addWidget(PackingRG);
  layout->addStretch();
  SetContentPanel(PackingPanel);
}

void TJS_Packing_Panel::LoadJS() {
  const std::uint8_t type = Job().GetPackingType();
  // The item index is the stored packing type itself, so the captions must keep the order of the
  // type values. A stored value above kPackInBulk shows as kWrapStacks, and saving the page then
  // stores that.
  PackingRG->SetItemIndex(type <= kPackInBulk ? type : kWrapStacks);
}

void TJS_Packing_Panel::SaveJS() {
  // With no item selected the index is negative and the job keeps its packing type.
  if (PackingRG->ItemIndex() >= 0) Job().FPackingType = static_cast<std::uint8_t>(PackingRG->ItemIndex());
}

// ---------------------------------------------------------------- Specifications

TJS_Specs_Panel::TJS_Specs_Panel(QWidget* owner, TJobSettingsContext* context, TJobSettingsDlg* dialog)
    : TCustomCommonJS(owner, context, dialog) {
  setObjectName("TJS_Specs_Panel");
  SpecsPanel = NewPanel(this, "SpecsPanel");
  SpecsArea = NewBorrowingArea(SpecsPanel, SpecsCaption, "SpecsCaption", "SpecsArea");
  SetContentPanel(SpecsPanel);
}

// The borrowed controls are children of this page's area, and Qt would delete them with it.
// Returning them here, before the base destructors run, leaves them with their owner.
TJS_Specs_Panel::~TJS_Specs_Panel() { ReleaseMachineSpecs(); }

bool TJS_Specs_Panel::CanHideJS() { return true; }

// The machine type must be set before each showing, since HideJS clears it. The check comes before
// the base call, so a page without a machine throws before the base is asked to show it.
void TJS_Specs_Panel::ShowJS(QWidget* parent) {
  if (FMachineType == kNoSpecsMachineType) throw Exception(kSpecsMachineTypeNotSetText);
  TCustomCommonJS::ShowJS(parent);
}

void TJS_Specs_Panel::HideJS() {
  // The machine's controls never stay on a hidden page (nor die with the dialog).
  ReleaseMachineSpecs();
  TCustomCommonJS::HideJS();
  FMachineType = kNoSpecsMachineType;
}

// Finds the machine by type and borrows its specifications panel. A missing machine, form or panel
// is no error: the page then stays without controls, and with no machine the caption is empty too.
void TJS_Specs_Panel::LoadJS() {
  CMachineTool* machine = Job().GetShop().MachineToolByMTT(FMachineType);
  FContext->SpecsMachine = machine;
  FForm = machine != nullptr ? machine->GetControlsForm() : nullptr;
  SpecsCaption->setText(machine != nullptr ? Q("Specifications: " + machine->GetName()) : QString());
  if (FForm != nullptr) {
    if (auto* specs = static_cast<QWidget*>(FForm->GetSpecificationsPanel())) {
      Borrow(specs, SpecsArea, FBorrowed, FBorrowedParent);
      if (auto* form = dynamic_cast<TControlsForm*>(FForm)) {
        form->LoadSpecs();
        // Reset after LoadSpecs, so that filling the controls does not count as a change by the
        // user.
        form->SpecsChanged = false;
        // The page opens with the keyboard on the machine's first setting.
        form->FocusSpecControls();
      }
    }
  }
  // Resetting makes sense only with a panel on the page, the same condition ResetSpecsToDefault
  // tests. The dialog and its button are both optional here.
  if (FDialog != nullptr && FDialog->ResetSpecsToDefaultBtn != nullptr)
    FDialog->ResetSpecsToDefaultBtn->setEnabled(FBorrowed != nullptr);
}

// The cast yields null for a missing form as well as for one of another class, and in both cases
// nothing is stored.
void TJS_Specs_Panel::SaveJS() {
  if (auto* form = dynamic_cast<TControlsForm*>(FForm)) form->StoreSpecs();
}

// The form can outlive its stay on the page, so its answer counts only while its panel is
// borrowed.
bool TJS_Specs_Panel::SpecsModified() {
  auto* form = dynamic_cast<TControlsForm*>(FForm);
  return form != nullptr && FBorrowed != nullptr && form->SpecsModified();
}

// Returns whether a reset was carried out; false means that no suitable form or no borrowed panel
// was there.
bool TJS_Specs_Panel::ResetSpecsToDefault() {
  auto* form = dynamic_cast<TControlsForm*>(FForm);
  if (form == nullptr || FBorrowed == nullptr) return false;
  form->ResetSpecsToDefaults();
  return true;
}

// Returns the controls and forgets the machine, both here and in the shared context. Called from
// HideJS and the destructor, it must work when nothing is borrowed. Clearing FLoaded marks the
// page as not loaded, since its controls are gone.
void TJS_Specs_Panel::ReleaseMachineSpecs() {
  GiveBackBorrowed(FBorrowed, FBorrowedParent);
  FForm = nullptr;
  if (FContext != nullptr) FContext->SpecsMachine = nullptr;
  FLoaded = false;
}

// ---------------------------------------------------------------- Address

TJS_Address_Panel::TJS_Address_Panel(QWidget* owner, TJobSettingsContext* context, TJobSettingsDlg* dialog)
    : TCustomCommonJS(owner, context, dialog) {
  setObjectName("TJS_Address_Panel");
  AddressPanel = NewPanel(this, "AddressPanel");
  auto* layout = new QVBoxLayout(AddressPanel);
  auto* group = Named(new QGroupBox(" Ship to ", AddressPanel), "AddressGroup");
  auto* grid = new QGridLayout(group);
  // In the order of the address's fields.
  static const char* const kCaptions[] = {"Country:", "State:",  "City:",          "First name:",    "Last name:",
                                          "Business name:", "E-mail:", "Phone:", "Address line 1:", "Address line 2:",
                                          "ZIP code:"};
  // Catches a field added without a caption, but not a changed order: captions, Fields() and Edits
  // are matched by index alone.
  static_assert(sizeof kCaptions / sizeof kCaptions[0] == TShippingAddress::kFieldCount);
  int row = 0;
  for (const TShippingAddress::TField& field : TShippingAddress::Fields()) {
    QWidget* control = nullptr;
    QLineEdit* edit = nullptr;
    // Row 0 must remain the country field, as only this row gets the combo box. Its inner line
    // edit goes into Edits like the others, so reading and showing an address need no special
    // case.
    if (row == 0) {
      // The country is one of the price file's; a name it does not list may still be typed.
      CountryCombo = Named(new QComboBox(group), "AddressCountry");
      CountryCombo->setEditable(true);
      // Pressing Enter on an unlisted name does not add it, so the list keeps only the names
      // LoadJS put there.
      CountryCombo->setInsertPolicy(QComboBox::NoInsert);
      auto* completer = new QCompleter(CountryCombo->model(), CountryCombo);
      completer->setCaseSensitivity(Qt::CaseInsensitive);
      // Inline completion fills in the rest of a listed name within the edit itself, whatever the
      // case of the letters typed.
      completer->setCompletionMode(QCompleter::InlineCompletion);
      CountryCombo->setCompleter(completer);
      edit = CountryCombo->lineEdit();
      control = CountryCombo;
    } else {
      edit = new QLineEdit(group);
      control = edit;
    }
    edit->setObjectName(QString("AddressEdit_") + field.SettingName);
    grid->addWidget(new QLabel(kCaptions[row], group), row, 0);
    grid->addWidget(control, row, 1);
    Edits.push_back(edit);
    ++row;
  }
  layout->addWidget(group);
  auto* buttons = new QHBoxLayout;
  SaveDefaultButton = Named(new QPushButton("Save as default", AddressPanel), "AddressSaveDefault");
  SaveDefaultButton->setToolTip("Keep this address for the next jobs");
  LoadDefaultButton = Named(new QPushButton("Load default", AddressPanel), "AddressLoadDefault");
  LoadDefaultButton->setToolTip("Fill in the address saved as the default");
  buttons->addWidget(SaveDefaultButton);
  buttons->addWidget(LoadDefaultButton);
  buttons->addStretch();
  layout->addLayout(buttons);
  layout->addStretch();
  // Saves what the edits show now, even if it was never applied to the job; the job itself changes
  // only in SaveJS.
  connect(SaveDefaultButton, &QPushButton::clicked, this, [this] { GetEditedAddress().SaveToRegistry(); });
  connect(LoadDefaultButton, &QPushButton::clicked, this, [this] {
    // A missing default leaves the edits as they are.
    TShippingAddress address = GetEditedAddress();
    address.LoadFromRegistry();
    ShowAddress(address);
  });
  SetContentPanel(AddressPanel);
}

// Each field's Text is a pointer to a member of TShippingAddress, so one loop copies every field.
// Starting from a fresh address means that only the edits decide these values.
TShippingAddress TJS_Address_Panel::GetEditedAddress() const {
  TShippingAddress address;
  const auto& fields = TShippingAddress::Fields();
  for (std::size_t i = 0; i < fields.size(); ++i) address.*(fields[i].Text) = A(Edits[i]->text());
  return address;
}

void TJS_Address_Panel::ShowAddress(const TShippingAddress& address) {
  const auto& fields = TShippingAddress::Fields();
  for (std::size_t i = 0; i < fields.size(); ++i) Edits[i]->setText(Q(address.*(fields[i].Text)));
}

void TJS_Address_Panel::LoadJS() {
  // The job's price file lists the countries, once.
  if (CountryCombo->count() == 0) {
    // Without a shipping manager or a distance calculator the vector stays empty. The combo box
    // then stays empty as well, and the next load tries again.
    std::vector<AnsiString> countries;
    if (CShippingManager* shipping = Job().GetShippingManager())
      if (CGeoDistanceCalculator* geo = shipping->GetGeoCalculator()) geo->GetCountriesList(countries);
    for (const AnsiString& country : countries) CountryCombo->addItem(Q(country));
  }
  // Must follow the filling of the list: Qt selects the first item added to an empty combo box,
  // which puts that country into the edit until the job's address replaces it.
  ShowAddress(Job().GetShippingAddress());
}

void TJS_Address_Panel::SaveJS() { Job().SetShippingAddress(GetEditedAddress()); }

// ---------------------------------------------------------------- Tooling

TJS_Tooling_Panel::TJS_Tooling_Panel(QWidget* owner, TJobSettingsContext* context, TJobSettingsDlg* dialog)
    : TCustomCommonJS(owner, context, dialog) {
  setObjectName("TJS_Tooling_Panel");
  ToolingPanel = NewPanel(this, "ToolingPanel");
  ToolingArea = NewBorrowingArea(ToolingPanel, ToolingCaption, "ToolingCaption", "ToolingArea");

  ToolSettingsPanel = NewPanel(ToolingPanel, "ToolSettingsPanel");
  auto* settings = new QVBoxLayout(ToolSettingsPanel);
  settings->setContentsMargins(0, 0, 0, 0);
  // The item index is compared directly with toManufacture and toReuse, so the two captions must
  // stand at the positions equal to those constants.
  OriginRG = Named(new TRadioGroup(" Tool origin ",
                                   {Q(ToolOriginText(toManufacture)), Q(ToolOriginText(toReuse))}, ToolSettingsPanel),
                   "OriginRG");
  settings->addWidget(OriginRG);

  auto* made = Named(new QGroupBox(" Tool to be made ", ToolSettingsPanel), "MadeToolGroup");
  auto* madeGrid = new QGridLayout(made);
  ToolMaterialCombo = Named(new QComboBox(made), "ToolMaterialCombo");
  NoToolMaterialLabel = Named(new QLabel("The price file offers no material for this tool.", made), "NoToolMaterialLabel");
  NoToolMaterialLabel->setVisible(false);
  ToolQuantitySE = Named(new TCSpinEdit1(made), "ToolQuantitySE");
  ToolQuantitySE->MinValue = 1;
  ToolQuantitySE->MaxValue = 999;
  ToolQuantitySE->SetValue(1);
  ToolQuantitySE->SetFDelayInterval(100);
  madeGrid->addWidget(new QLabel("Tool material:", made), 0, 0);
  madeGrid->addWidget(ToolMaterialCombo, 0, 1);
  madeGrid->addWidget(NoToolMaterialLabel, 1, 1);
  madeGrid->addWidget(new QLabel("Quantity of tools:", made), 2, 0);
  madeGrid->addWidget(ToolQuantitySE, 2, 1, Qt::AlignLeft);
  madeGrid->setColumnStretch(1, 1);
  settings->addWidget(made);

  auto* reused = Named(new QGroupBox(" Tool from a prior job ", ToolSettingsPanel), "ReusedToolGroup");
  auto* reusedGrid = new QGridLayout(reused);
  ToolIDEdit = Named(new QLineEdit(reused), "ToolIDEdit");
  ToolIDEdit->setToolTip("The identification of the prior job's tool");
  AdjustToolingCB = Named(new QCheckBox("Adjust the tooling of the prior job", reused), "AdjustToolingCB");
  reusedGrid->addWidget(new QLabel("Tool ID:", reused), 0, 0);
  reusedGrid->addWidget(ToolIDEdit, 0, 1);
  reusedGrid->addWidget(AdjustToolingCB, 1, 1);
  reusedGrid->setColumnStretch(1, 1);
  settings->addWidget(reused);

  StorageRG = Named(new TRadioGroup(" After the job ", {Q(ToolStorageText(0)), Q(ToolStorageText(1))}, ToolSettingsPanel),
                    "StorageRG");
  settings->addWidget(StorageRG);
  // Between the caption and the machine's own tool controls.
  static_cast<QVBoxLayout*>(ToolingPanel->layout())->insertWidget(1, ToolSettingsPanel);

  // Only switches which controls can be used; the tool takes over the new origin in SaveJS.
  connect(OriginRG, &TRadioGroup::Clicked, this, [this] { EnableByOrigin(); });
  // The spin edit is an edit box of its own class: the base attaches nothing to it.
  ToolQuantitySE->setProperty(kOwnChangeHandlerProperty, true);
  connect(ToolQuantitySE, &TCSpinEdit1::OnChange, this, [this] { SetPageModified(true, true); });
  SetContentPanel(ToolingPanel);
}

TJS_Tooling_Panel::~TJS_Tooling_Panel() { GiveBack(); }

// Notes the name and type of each run-and-tool machine of the part. LoadJS takes its caption from
// this list, so the list must be rebuilt after the part's machines change, or the caption will be
// missing or out of date.
void TJS_Tooling_Panel::BuildToolSettings() {
  FToolSettings.clear();
  CPart& part = *Job().GetPart();
  for (int i = 0; i < part.GetRunAndToolMachinesCount(); ++i) {
    CFabricationMachine* machine = part.GetRunAndToolMachine(i);
    FToolSettings.push_back({machine->GetName(), static_cast<std::uint8_t>(machine->GetMTT())});
  }
}

// Looks the tool up anew at each call instead of keeping a pointer, so LoadJS and SaveJS work on
// the machine the shop has at that moment. Null means no job, no type set, a machine that is not a
// run-and-tool one, or a tool part of another class.
CToolFabricationMachine* TJS_Tooling_Panel::ShownTool() const {
  if (FContext == nullptr || FContext->Job == nullptr || FMachineType == kNoSpecsMachineType) return nullptr;
  auto* composite = dynamic_cast<CRunAndToolFabricationMachine*>(Job().GetShop().MachineToolByMTT(FMachineType));
  return composite != nullptr ? dynamic_cast<CToolFabricationMachine*>(composite->ToolMachine()) : nullptr;
}

void TJS_Tooling_Panel::GiveBack() { GiveBackBorrowed(FBorrowed, FBorrowedParent); }

// The controls leave before the base hides the page, so none remain on a hidden page.
void TJS_Tooling_Panel::HideJS() {
  GiveBack();
  TCustomCommonJS::HideJS();
}

// A tool to be made needs a material and a quantity, a reused one its ID and the adjustment
// choice. No selection counts as to be made. The material box also needs at least one entry, so
// this must run after the box is filled.
void TJS_Tooling_Panel::EnableByOrigin() {
  const bool made = OriginRG->ItemIndex() != toReuse;
  ToolMaterialCombo->setEnabled(made && ToolMaterialCombo->count() > 0);
  ToolQuantitySE->setEnabled(made);
  ToolIDEdit->setEnabled(!made);
  AdjustToolingCB->setEnabled(!made);
}

void TJS_Tooling_Panel::LoadJS() {
  // A second load without a hide in between would otherwise make Borrow note this page's area as
  // the owner, and the real owner would be lost.
  GiveBack();
  ToolingCaption->clear();
  for (const TToolSettings& entry : FToolSettings)
    if (entry.MachineType == FMachineType) ToolingCaption->setText(Q(entry.Caption));
  CToolFabricationMachine* tool = ShownTool();
  ToolSettingsPanel->setVisible(tool != nullptr);
  if (tool != nullptr) {
    // The materials the price file marks as fit for this tool, in its order; a stored material
    // that is not among them is shown as none chosen.
    ToolMaterialCombo->clear();
    int chosen = -1;
    CMaterialsList& materials = Job().GetPart()->GetMaterialsList();
    for (std::int32_t i = 0; i < materials.GetRawMaterialsCount(); ++i) {
      TRawMaterial* material = materials.GetRawMaterial(i);
      if (material == nullptr || !tool->IsRawMaterialAppropriate(material)) continue;
      // The count before adding is the index the new item will get. If the first material is
      // offered, the second is skipped as unfit and the third has the stored code, the count is 1
      // and so is its index.
      if (material->Code == tool->FToolMaterialCode) chosen = ToolMaterialCombo->count();
      ToolMaterialCombo->addItem(Q(material->Name), material->Code);
    }
    // Qt has already selected the first item added, so -1 must be set explicitly to show that no
    // material is chosen.
    ToolMaterialCombo->setCurrentIndex(chosen);
    NoToolMaterialLabel->setVisible(ToolMaterialCombo->count() == 0);
    OriginRG->SetItemIndex(tool->GetToolOrigin() == toReuse ? toReuse : toManufacture);
    // Change notices are held back while the stored value is put in; otherwise OnChange would mark
    // the page as modified merely by loading it.
    ToolQuantitySE->SetSkipChange(true);
    // Keeps the number within the limits of the box: a stored 0 shows as 1, and 1500 as 999.
    ToolQuantitySE->SetValue(std::clamp(tool->FToolQuantity, ToolQuantitySE->MinValue, ToolQuantitySE->MaxValue));
    ToolQuantitySE->SetSkipChange(false);
    ToolIDEdit->setText(Q(tool->FToolID));
    AdjustToolingCB->setChecked(tool->FAdjustTooling);
    StorageRG->SetItemIndex(tool->FToolStorage == 1 ? 1 : 0);
    EnableByOrigin();
  }
  CMachineTool* machine = Job().GetShop().MachineToolByMTT(FMachineType);
  // The machine's own tool controls are borrowed whether or not a tool was found above, so a
  // machine without tool settings can still show its panel.
  if (IMachineControlsForm* form = machine != nullptr ? machine->GetControlsForm() : nullptr) {
    if (auto* panel = static_cast<QWidget*>(form->GetToolMachineControlsPanel()))
      Borrow(panel, ToolingArea, FBorrowed, FBorrowedParent);
  }
  // Loaded again at every showing: the machine may have changed meanwhile.
  FLoaded = false;
}

// Writes both groups of settings whichever origin is chosen, disabled ones included, so a tool ID
// typed earlier survives a switch to a tool to be made. The part is marked outdated in every case,
// even when no tool is shown.
void TJS_Tooling_Panel::SaveJS() {
  if (CToolFabricationMachine* tool = ShownTool()) {
    tool->SetToolOrigin(OriginRG->ItemIndex() == toReuse ? toReuse : toManufacture);
    tool->FToolStorage = StorageRG->ItemIndex() == 1 ? 1 : 0;
    tool->FToolID = A(ToolIDEdit->text());
    tool->FAdjustTooling = AdjustToolingCB->isChecked();
    tool->FToolQuantity = ToolQuantitySE->CheckValue(ToolQuantitySE->GetValue());
    // No chosen material gives an invalid QVariant, which is stored as -1. Without the test
    // toInt() would turn it into 0.
    const QVariant code = ToolMaterialCombo->currentData();
    tool->SetMaterialCode(code.isValid() ? code.toInt() : -1);
  }
  // The machine's own tool controls write into it themselves; a change marks the part.
  Job().GetPart()->SetAllOutdated(true);
}

// ---------------------------------------------------------------- Payment

TJS_Payment_Panel::TJS_Payment_Panel(QWidget* owner, TJobSettingsContext* context, TJobSettingsDlg* dialog)
    : TCustomCommonJS(owner, context, dialog) {
  setObjectName("TJS_Payment_Panel");
  PaymentPanel = NewPanel(this, "PaymentPanel");
  auto* layout = new QVBoxLayout(PaymentPanel);
  // The item index is stored as the payment type, so the order of these captions must match the
  // type values.
  MethodRG = Named(new TRadioGroup(" Payment method ",
                                   {"Credit card", "Purchase order", "Check", "Credit card by phone"}, PaymentPanel),
                   "MethodRG");
  layout->addWidget(MethodRG);
  auto* card = Named(new QGroupBox(" Credit card ", PaymentPanel), "CardGroup");
  auto* grid = new QGridLayout(card);
  CardTypeCombo = Named(new QComboBox(card), "CardTypeCombo");
  CardTypeCombo->addItems({"Visa", "MasterCard", "Discover", "American Express"});
  HolderEdit = Named(new QLineEdit(card), "HolderEdit");
  NumberEdit = Named(new QLineEdit(card), "NumberEdit");
  ExpMonthCombo = Named(new QComboBox(card), "ExpMonthCombo");
  // Months are shown with two digits, 3 as 03. Loading and saving use the position, index plus
  // one, and not this text.
  for (int m = 1; m <= 12; ++m) ExpMonthCombo->addItem(QString("%1").arg(m, 2, 10, QChar('0')));
  ExpYearCombo = Named(new QComboBox(card), "ExpYearCombo");
  // The years from this year on, by the clock the expiry check reads.
  const int year = static_cast<int>(TodaysDate().year());
  for (int y = year; y <= year + 10; ++y) ExpYearCombo->addItem(QString::number(y));
  // No expiry is preset: a guessed month would be this year's January, already past for most of
  // the year, and the check refuses the current month as expired as well.
  ExpMonthCombo->setCurrentIndex(-1);
  // Qt selects the first item added to an empty combo box, so leaving out these two calls would
  // preset the first month and this year.
  ExpYearCombo->setCurrentIndex(-1);
  RememberCB = Named(new QCheckBox("Remember credit card information", card), "RememberCB");
  grid->addWidget(new QLabel("Card type:", card), 0, 0);
  grid->addWidget(CardTypeCombo, 0, 1);
  grid->addWidget(new QLabel("Name on card:", card), 1, 0);
  grid->addWidget(HolderEdit, 1, 1);
  grid->addWidget(new QLabel("Card number:", card), 2, 0);
  grid->addWidget(NumberEdit, 2, 1);
  grid->addWidget(new QLabel("Expires:", card), 3, 0);
  auto* expiry = new QHBoxLayout;
  expiry->addWidget(ExpMonthCombo);
  expiry->addWidget(ExpYearCombo);
  grid->addLayout(expiry, 3, 1);
  grid->addWidget(RememberCB, 4, 1);
  layout->addWidget(card);
  auto* other = Named(new QGroupBox(" Purchase order or check ", PaymentPanel), "OtherGroup");
  auto* otherGrid = new QGridLayout(other);
  PONumberEdit = Named(new QLineEdit(other), "PONumberEdit");
  CheckNoEdit = Named(new QLineEdit(other), "CheckNoEdit");
  otherGrid->addWidget(new QLabel("Purchase order #:", other), 0, 0);
  otherGrid->addWidget(PONumberEdit, 0, 1);
  otherGrid->addWidget(new QLabel("Check #:", other), 1, 0);
  otherGrid->addWidget(CheckNoEdit, 1, 1);
  layout->addWidget(other);
  layout->addStretch();
  SetContentPanel(PaymentPanel);
}

// Leaves the widgets untouched when IsRunFromPzovo() holds or when the job's payment manager is
// missing or of another class; SaveJS returns under the same conditions.
void TJS_Payment_Panel::LoadJS() {
  if (IsRunFromPzovo()) return;
  auto* manager = dynamic_cast<CPaymentManager*>(Job().GetPaymentManager());
  if (manager == nullptr) return;
  const TOrderPayment& payment = manager->GetJobPayment();
  MethodRG->SetItemIndex(payment.Type);
  // A card type beyond the list falls back to the first entry, and saving the page then stores 0.
  CardTypeCombo->setCurrentIndex(payment.CCType < CardTypeCombo->count() ? payment.CCType : 0);
  HolderEdit->setText(Q(payment.CCHolder));
  NumberEdit->setText(Q(payment.CCNumber));
  // An expiry not given shows empty, and stays 0 (not given) when the page is applied.
  ExpMonthCombo->setCurrentIndex(payment.ExpMonth >= 1 && payment.ExpMonth <= 12 ? payment.ExpMonth - 1 : -1);
  if (payment.ExpYear > 0) {
    const QString year = QString::number(payment.ExpYear);
    // A stored year outside the eleven listed, such as one already past, is added at the top so it
    // can be shown as it is. The search beforehand keeps a second load from adding it twice.
    if (ExpYearCombo->findText(year) < 0) ExpYearCombo->insertItem(0, year);
    ExpYearCombo->setCurrentIndex(ExpYearCombo->findText(year));
  } else {
    ExpYearCombo->setCurrentIndex(-1);
  }
  PONumberEdit->setText(Q(payment.PONumber));
  CheckNoEdit->setText(Q(payment.CheckNo));
  RememberCB->setChecked(payment.RememberCCInfo);
}

// Changes the manager's own payment record in place through the reference, then passes it to
// SavePayment once all fields are set.
void TJS_Payment_Panel::SaveJS() {
  if (IsRunFromPzovo()) return;
  auto* manager = dynamic_cast<CPaymentManager*>(Job().GetPaymentManager());
  if (manager == nullptr) return;
  TOrderPayment& payment = manager->GetJobPayment();
  if (MethodRG->ItemIndex() >= 0) payment.Type = static_cast<std::uint8_t>(MethodRG->ItemIndex());
  // No selection has index -1, which would become 255 in the unsigned byte; the lower bound makes
  // it 0.
  payment.CCType = static_cast<std::uint8_t>(std::max(0, CardTypeCombo->currentIndex()));
  payment.CCHolder = A(HolderEdit->text());
  payment.CCNumber = A(NumberEdit->text());
  payment.ExpMonth = ExpMonthCombo->currentIndex() + 1;  // 0: none chosen
  // The year is read from the text, not the position, because LoadJS may have put an extra year at
  // the top.
  payment.ExpYear = ExpYearCombo->currentIndex() >= 0 ? ExpYearCombo->currentText().toInt() : 0;
  payment.PONumber = A(PONumberEdit->text());
  payment.CheckNo = A(CheckNoEdit->text());
  payment.RememberCCInfo = RememberCB->isChecked();
  manager->SavePayment(payment);
}

// ---------------------------------------------------------------- Order Options

TJS_Order_Panel::TJS_Order_Panel(QWidget* owner, TJobSettingsContext* context, TJobSettingsDlg* dialog)
    : TCustomCommonJS(owner, context, dialog) {
  setObjectName("TJS_Order_Panel");
  OrderPanel = NewPanel(this, "OrderPanel");
  auto* layout = new QVBoxLayout(OrderPanel);
  OrderTypeRG = Named(new TRadioGroup(" Order type ",
                                      {"Standard order", "Prototype order", "Consistent order", "Change order in progress",
                                       "Cancel order in progress"},
                                      OrderPanel),
                      "OrderTypeRG");
  layout->addWidget(OrderTypeRG);
  auto* details = NewPanel(OrderPanel, "OrderDetailsPanel");
  auto* grid = new QGridLayout(details);
  OriginalOrderEdit = Named(new QLineEdit(details), "OriginalOrderEdit");
  MachineIDsEdit = Named(new QLineEdit(details), "MachineIDsEdit");
  RecommendedCB = Named(new QCheckBox("Change recommended by staff", details), "RecommendedCB");
  ChangesSummaryMemo = Named(new QPlainTextEdit(details), "ChangesSummaryMemo");
  grid->addWidget(new QLabel("Original order #:", details), 0, 0);
  grid->addWidget(OriginalOrderEdit, 0, 1);
  grid->addWidget(new QLabel("Machine IDs separated by commas:", details), 1, 0);
  grid->addWidget(MachineIDsEdit, 1, 1);
  grid->addWidget(RecommendedCB, 2, 1);
  grid->addWidget(new QLabel("Summary of changes:", details), 3, 0, Qt::AlignTop);
  grid->addWidget(ChangesSummaryMemo, 3, 1);
  layout->addWidget(details, 1);
  SetContentPanel(OrderPanel);
}

void TJS_Order_Panel::LoadJS() {
  const TJobSettingsInfo& info = Job().GetJobSettingsInfo();
  // An order type beyond the known ones shows as no selection, and SaveJS leaves the type alone in
  // that case, so opening and applying the page keeps it.
  OrderTypeRG->SetItemIndex(info.OrderType <= otCancelInProgress ? info.OrderType : -1);
  // An ID of 0 stands for no order and shows as an empty box; ParseOrderNumber turns the empty
  // text back into 0.
  OriginalOrderEdit->setText(info.OrderID != 0 ? QString::number(info.OrderID) : QString());
  MachineIDsEdit->setText(Q(info.MachineIDs));
  RecommendedCB->setChecked(info.ChangeRecommendedByStaff);
  ChangesSummaryMemo->setPlainText(Q(info.ChangesSummary));
}

namespace {

// Accepts an empty text as 0 or a whole decimal number that fits 32 bits. On failure the number is
// left untouched, so a caller can keep its old value.
bool ParseOrderNumber(const AnsiString& text, std::int32_t& number) {
  if (text.empty()) {
    number = 0;
    return true;
  }
  // strtol sets errno on overflow but never clears it, so an old error would otherwise reject a
  // good number.
  errno = 0;
  char* end = nullptr;
  const long value = std::strtol(text.c_str(), &end, 10);
  // Requires at least one digit and nothing after the number: 1234 passes, 12a stops at the letter
  // and fails. Where long has 64 bits, 99999999999 raises no error in strtol, and only the range
  // test refuses it.
  if (errno != 0 || end == text.c_str() || *end != '\0' || value < INT32_MIN || value > INT32_MAX) return false;
  number = static_cast<std::int32_t>(value);
  return true;
}

}  // namespace

// Checks the number only if the type on screen refers to an earlier order. That type is not in the
// job yet, so a temporary TOrderOptions answers the question. On a bad number it warns, puts the
// keyboard into the box and returns false.
bool TJS_Order_Panel::CanHideJS() {
  TOrderOptions options;
  // No selection is treated as type 0, since -1 would become 255 in the unsigned byte.
  options.OrderType = static_cast<std::uint8_t>(std::max(0, OrderTypeRG->ItemIndex()));
  if (!options.RefersToOriginalOrder()) return true;
  std::int32_t number = 0;
  const AnsiString text = A(OriginalOrderEdit->text().trimmed());
  if (ParseOrderNumber(text, number)) return true;
  ShowWarning(FormatMessageText(kInvalidOriginalOrderText, text));
  OriginalOrderEdit->setFocus();
  return false;
}

void TJS_Order_Panel::SaveJS() {
  TJobSettingsInfo& info = Job().GetJobSettingsInfo();
  // The new type goes in first, because the tests below ask info which of the remaining fields
  // apply.
  if (OrderTypeRG->ItemIndex() >= 0) info.OrderType = static_cast<std::uint8_t>(OrderTypeRG->ItemIndex());
  if (info.RefersToOriginalOrder()) {
    std::int32_t number = 0;
    // An unreadable number keeps the one stored; the page refuses to be left with it.
    if (ParseOrderNumber(A(OriginalOrderEdit->text().trimmed()), number)) info.OrderID = number;
  }
  // For a type that does not use machine IDs the stored ones stay as they were, whatever the box
  // contains.
  if (info.UsesMachineIDs()) info.MachineIDs = A(MachineIDsEdit->text());
  info.ChangeRecommendedByStaff = RecommendedCB->isChecked();
  info.ChangesSummary = A(ChangesSummaryMemo->toPlainText());
}
