/*
 * Lets the user choose a part's raw material, stock thickness, grain direction and tolerance.
 * Execute loads the given values, fills the raw material grid, runs the dialog and writes the
 * results back only after OK. Selecting a material rebuilds the thickness grid, and selecting a
 * thickness updates the size text and the tolerance controls. FChoice holds the lists and the
 * rules, while grid cells carry indexes into those lists so that sorting cannot break the link.
 * FFilling mutes the grids' signals during a rebuild, after which the handler is called directly.
 * RunMaterialCommand carries the result into the current part.
 */
#include "jobs/ui/choose_part_material_form.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "foundation/common.h"
#include "foundation/cursor_stack.h"
#include "foundation/help_topics.h"
#include "foundation/message_dialog.h"
#include "foundation/registry_manager.h"
#include "foundation/ui/window_placement.h"
#include "foundation/unit_text.h"
#include "foundation/units.h"
#include "jobs/job.h"
#include "jobs/part.h"
#include "jobs/ui/request_material_form.h"
#include "jobs/vellworks.h"
#include "machines/material_records.h"

namespace {

QString Q(const AnsiString& text) { return QString::fromStdString(text); }

constexpr const char* kMaterialPropertiesSite = "https://www.matweb.com/";
// Holds a position in FChoice.Rows or FChoice.Thicknesses, depending on the grid; -1 marks the
// blank first entry.
constexpr int kMaterialIndexRole = Qt::UserRole + 1;  // the row's entry of the choice's lists

// Restores the cursor on every way out.
struct THourglass {
  THourglass() { PushHourglass(); }
  ~THourglass() { PopCursor(); }
};

// Leaves out the editable flag, so the cell can be selected but not typed into.
QTableWidgetItem* Cell(const QString& text, int index) {
  auto* item = new QTableWidgetItem(text);
  item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
  item->setData(kMaterialIndexRole, index);
  return item;
}

}  // namespace

// Binds references to the job's part, so the job must have one; ChoosePartMaterial checks that
// before it creates the form.
TChoosePartMaterialForm::TChoosePartMaterialForm(QWidget* owner, CJob& job)
    : QDialog(owner), FJob(job), FPart(*job.GetPart()), FChoice(*job.GetPart()) {
  setObjectName("ChoosePartMaterialForm");
  setWindowTitle("Choose Part Material");
  setMinimumSize(590, 400);
  resize(900, 560);
  auto* layout = new QVBoxLayout(this);
  PartSizeInfoPanel = new QLabel(this);
  PartSizeInfoPanel->setObjectName("PartSizeInfoPanel");
  PartSizeInfoPanel->setWordWrap(true);
  layout->addWidget(PartSizeInfoPanel);
  auto* linkRow = new QHBoxLayout;
  linkRow->addWidget(new QLabel("For more data see", this));
  auto* link = new QLabel(QString("<a href=\"%1\">%1</a>").arg(kMaterialPropertiesSite), this);
  link->setObjectName("Label5");
  link->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
  // QLabel does not open links by itself unless told to, so the activated target is handed to
  // ShellOpen.
  connect(link, &QLabel::linkActivated, this, [](const QString& target) { ShellOpen(target.toStdString()); });
  linkRow->addWidget(link);
  linkRow->addStretch(1);
  layout->addLayout(linkRow);

  auto* splitter = new QSplitter(this);
  splitter->setObjectName("GridsSplitter");
  auto* rawPanel = new QWidget(splitter);
  auto* rawLayout = new QVBoxLayout(rawPanel);
  rawLayout->setContentsMargins(0, 0, 0, 0);
  auto* rawLabel = new QLabel("Type of raw material:", rawPanel);
  rawLabel->setObjectName("Label7");
  rawLayout->addWidget(rawLabel);
  RawMaterialsSG = new QTableWidget(rawPanel);
  RawMaterialsSG->setObjectName("RawMaterialsSG");
  RawMaterialsSG->setColumnCount(kMaterialColumnCount);
  // One width per column, in the order of kMaterialColumns. They are lower limits only, as Execute
  // widens a column whose header or values need more.
  static constexpr int kWidths[kMaterialColumnCount] = {198, 66, 64, 69, 90, 87, 117, 92, 103, 106, 117, 118, 127,
                                                       164, 149, 181, 203, 64, 64, 64, 88, 84, 90, 106, 64};
  for (int c = 0; c < kMaterialColumnCount; ++c) {
    auto* header = new QTableWidgetItem(kMaterialColumns[c].Header);
    header->setToolTip(kMaterialColumns[c].Hint);
    RawMaterialsSG->setHorizontalHeaderItem(c, header);
    RawMaterialsSG->setColumnWidth(c, kWidths[c]);
  }
  RawMaterialsSG->setSelectionBehavior(QAbstractItemView::SelectRows);
  RawMaterialsSG->setSelectionMode(QAbstractItemView::SingleSelection);
  RawMaterialsSG->verticalHeader()->hide();
  // A cell is one line cut at its column's edge: a wrapped cost ("5." over "400000") reads as two.
  RawMaterialsSG->setWordWrap(false);
  RawMaterialsSG->setSortingEnabled(true);
  rawLayout->addWidget(RawMaterialsSG);
  SpecMaterialPanel = new QLabel(rawPanel);
  SpecMaterialPanel->setObjectName("SpecMaterialPanel");
  SpecMaterialPanel->setAlignment(Qt::AlignCenter);
  SpecMaterialPanel->setWordWrap(true);
  // Shares its place with the raw material grid; ShowSpecialMaterial shows one and hides the
  // other.
  SpecMaterialPanel->hide();
  rawLayout->addWidget(SpecMaterialPanel);
  ShapedMatPanel = new QWidget(splitter);
  ShapedMatPanel->setObjectName("ShapedMatPanel");
  ShapedMatPanel->setMinimumWidth(30);
  auto* shapedLayout = new QVBoxLayout(ShapedMatPanel);
  shapedLayout->setContentsMargins(0, 0, 0, 0);
  shapedLayout->addWidget(new QLabel("Thickness:", ShapedMatPanel));
  shapedLayout->addWidget(new QLabel("Bold items might lower cost and delivery time.", ShapedMatPanel));
  ShapedMaterialsSG = new QTableWidget(ShapedMatPanel);
  ShapedMaterialsSG->setObjectName("ShapedMaterialsSG");
  ShapedMaterialsSG->setColumnCount(1);
  ShapedMaterialsSG->setColumnWidth(0, 97);
  ShapedMaterialsSG->setSelectionBehavior(QAbstractItemView::SelectRows);
  ShapedMaterialsSG->setSelectionMode(QAbstractItemView::SingleSelection);
  ShapedMaterialsSG->verticalHeader()->hide();
  ShapedMaterialsSG->verticalHeader()->setDefaultSectionSize(16);
  ShapedMaterialsSG->setSortingEnabled(true);
  shapedLayout->addWidget(ShapedMaterialsSG);
  splitter->setStretchFactor(0, 3);
  splitter->setStretchFactor(1, 1);
  layout->addWidget(splitter, 1);

  auto* bottom = new QHBoxLayout;
  auto* left = new QVBoxLayout;
  RawMaterialName = new QLabel(this);
  RawMaterialName->setObjectName("RawMaterialName");
  QFont bold = RawMaterialName->font();
  bold.setBold(true);
  RawMaterialName->setFont(bold);
  left->addWidget(RawMaterialName);
  lbSpringTemper = new QLabel(this);
  lbSpringTemper->setObjectName("lbSpringTemper");
  lbSpringTemper->hide();
  left->addWidget(lbSpringTemper);
  auto* toleranceRow = new QHBoxLayout;
  ToleranceLabel = new QLabel("Tolerance:", this);
  ToleranceLabel->setObjectName("ToleranceLabel");
  ToleranceCombo = new QComboBox(this);
  ToleranceCombo->setObjectName("ToleranceCombo");
  toleranceRow->addWidget(ToleranceLabel);
  toleranceRow->addWidget(ToleranceCombo);
  toleranceRow->addStretch(1);
  left->addLayout(toleranceRow);
  left->addWidget(new QLabel("Please select similar material before requesting special.", this));
  SuggestBtn = new QPushButton("Request special material...", this);
  SuggestBtn->setObjectName("SuggestBtn");
  SuggestBtn->setToolTip("Request a special material not shown");
  left->addWidget(SuggestBtn);
  bottom->addLayout(left, 1);
  MaterialGrainGB = new QGroupBox(" Material grain ", this);
  MaterialGrainGB->setObjectName("MaterialGrainGB");
  auto* grain = new QVBoxLayout(MaterialGrainGB);
  grain->addWidget(new QLabel("With respect to Top View run grain", MaterialGrainGB));
  HorizontallyRB = new QRadioButton("Horizontally", MaterialGrainGB);
  HorizontallyRB->setObjectName("HorizontallyRB");
  VerticallyRB = new QRadioButton("Vertically", MaterialGrainGB);
  VerticallyRB->setObjectName("VerticallyRB");
  grain->addWidget(HorizontallyRB);
  grain->addWidget(VerticallyRB);
  MaterialGrainGB->hide();
  bottom->addWidget(MaterialGrainGB);
  auto* buttons = new QVBoxLayout;
  OKBtn = new QPushButton("OK", this);
  OKBtn->setObjectName("OKBtn");
  OKBtn->setDefault(true);
  auto* cancel = new QPushButton("Cancel", this);
  cancel->setObjectName("CancelBtn");
  auto* help = new QPushButton("&Help", this);
  help->setObjectName("HelpBtn");
  help->setToolTip("Display help page with information about choosing materials");
  buttons->addWidget(OKBtn);
  buttons->addWidget(cancel);
  buttons->addWidget(help);
  bottom->addLayout(buttons);
  layout->addLayout(bottom);

  connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(help, &QPushButton::clicked, this, [] { ShowHelpTopic("03 Creating parts/", "05 Material"); });
  connect(SuggestBtn, &QPushButton::clicked, this, [this] { SuggestBtnClick(); });
  // Moving sideways within a row also changes the current cell. Without the row comparison that
  // would rebuild the thickness grid and throw away the thickness already chosen.
  connect(RawMaterialsSG, &QTableWidget::currentCellChanged, this, [this](int row, int, int previous, int) {
    if (!FFilling && row != previous) RawMaterialRowChanged(row, true);
  });
  // No row comparison is needed here, as the handler only refreshes texts and visibility and can
  // run again without loss.
  connect(ShapedMaterialsSG, &QTableWidget::currentCellChanged, this, [this](int row, int, int, int) {
    if (!FFilling) ShapedMaterialsSelectCell(row);
  });
  // Takes the same way as OK, so the closing check in done applies to a double-click as well.
  connect(ShapedMaterialsSG, &QTableWidget::cellDoubleClicked, this, [this] { accept(); });
  RestoreFormPlacement(kDlgPositionsKey, this, true);
}

// Runs after OK and Cancel alike, so the pane width and the placement are remembered in both
// cases. Execute reads the width back; the registry manager may be null and is then skipped.
TChoosePartMaterialForm::~TChoosePartMaterialForm() {
  if (GlobalRegistryManager != nullptr)
    GlobalRegistryManager->WriteInteger("Part Material Shaped Width", ShapedMatPanel->width());
  SaveFormPlacement(kDlgPositionsKey, this);
}

// Null stands for no row, the blank row or an index outside the current list, so callers need only
// the one test.
TRawMaterial* TChoosePartMaterialForm::GetRawMaterialOfRow(int row) const {
  QTableWidgetItem* item = row >= 0 ? RawMaterialsSG->item(row, 0) : nullptr;
  if (item == nullptr) return nullptr;
  // Rows keep their own entry through sorting, also when two materials share a name.
  const int index = item->data(kMaterialIndexRole).toInt();
  if (index < 0 || index >= static_cast<int>(FChoice.Rows.size())) return nullptr;
  return FChoice.Rows[static_cast<std::size_t>(index)].Material;
}

// -1 is the code for no material and is also what Execute hands back in that case.
std::int32_t TChoosePartMaterialForm::GetSelectedMaterialCode() const {
  TRawMaterial* material = GetRawMaterialOfRow(RawMaterialsSG->currentRow());
  return material != nullptr ? material->Code : -1;
}

// With no current row the row number is -1, for which QTableWidget returns no item. The blank row
// stores -1 itself, so both cases look the same to CloseCheck.
int TChoosePartMaterialForm::SelectedThicknessIndex() const {
  QTableWidgetItem* item = ShapedMaterialsSG->item(ShapedMaterialsSG->currentRow(), 0);
  return item != nullptr ? item->data(kMaterialIndexRole).toInt() : -1;
}

// 0 means no thickness, whether there is no row, the blank row or a stale index.
double TChoosePartMaterialForm::GetThicknessOfRow(int row) const {
  QTableWidgetItem* item = row >= 0 ? ShapedMaterialsSG->item(row, 0) : nullptr;
  if (item == nullptr) return 0;
  // The thickness of the entry the row shows, whatever order a header click gave the rows.
  const int index = item->data(kMaterialIndexRole).toInt();
  if (index < 0 || index >= static_cast<int>(FChoice.Thicknesses.size())) return 0;
  return FChoice.Thicknesses[static_cast<std::size_t>(index)].Thickness;
}

void TChoosePartMaterialForm::FillToleranceCombo(double tolerance) {
  ToleranceCombo->clear();
  // The combo box entries and FTolerances run in parallel: Execute turns the combo's index
  // straight into a value, so neither may be reordered alone.
  FTolerances = CPartMaterialChoice::Tolerances();
  for (double t : FTolerances) {
    char buf[64];
    // Six decimals and a percent sign: 0.5 is shown as "0.500000 %".
    std::snprintf(buf, sizeof buf, "%f %%", t);
    ToleranceCombo->addItem(buf);
  }
  ToleranceCombo->setCurrentIndex(CPartMaterialChoice::PreselectTolerance(FTolerances, tolerance));
}

// Rebuilds the grid with a blank row 0 and material i of FChoice.Rows in row i + 1, then selects
// the material with the given code. Sorting stays off on return and is switched on by Execute.
void TChoosePartMaterialForm::FillRawMaterialsGrid(std::int32_t code) {
  FFilling = true;
  // With sorting on, setting a cell in the sort column could move its row at once, and the
  // remaining cells of that material would land in another row.
  RawMaterialsSG->setSortingEnabled(false);
  RawMaterialsSG->setEnabled(false);
  const int found = FChoice.FillMaterials(code);
  RawMaterialsSG->setRowCount(static_cast<int>(FChoice.Rows.size()) + 1);
  const QColor grey = palette().color(QPalette::Disabled, QPalette::Text);
  for (int c = 0; c < kMaterialColumnCount; ++c) {
    QTableWidgetItem* empty = Cell("", -1);
    // The blank row gets the index -1 in each cell and so means that no material is chosen.
    empty->setForeground(grey);
    RawMaterialsSG->setItem(0, c, empty);
  }
  // Notes which columns hold a real value for at least one material; the others are hidden below.
  // Column 0 is exempt and stays visible.
  bool filled[kMaterialColumnCount] = {};
  for (std::size_t i = 0; i < FChoice.Rows.size(); ++i) {
    const TMaterialChoiceRow& row = FChoice.Rows[i];
    for (int c = 0; c < kMaterialColumnCount; ++c) {
      const AnsiString text = CPartMaterialChoice::PropertyText(*row.Material, c);
      if (!text.empty() && text != kUnknownPropertyText) filled[c] = true;
      QTableWidgetItem* item = Cell(Q(text), static_cast<int>(i));
      // An incompatible material is only greyed and can still be selected; whether it may be
      // accepted is asked of CloseCheck on OK.
      if (!row.Compatible) item->setForeground(grey);
      RawMaterialsSG->setItem(static_cast<int>(i) + 1, c, item);
    }
  }
  // A property the price file gives for no material is not offered as a column of blanks or n/a.
  for (int c = 1; c < kMaterialColumnCount; ++c) RawMaterialsSG->setColumnHidden(c, !filled[c]);
  RawMaterialsSG->setEnabled(true);
  // Shifts the list position past the blank row: position 4 is row 5, and a negative result
  // selects row 0.
  const int selected = found >= 0 ? found + 1 : 0;
  RawMaterialsSG->setCurrentCell(selected, 0);
  FFilling = false;
  // The signal of setCurrentCell was ignored because of FFilling, so the handler is called here.
  // It comes after the flag is cleared because FillThicknessGrid sets and clears the same flag,
  // which would end the muting of a fill still in progress.
  RawMaterialRowChanged(selected, true);
}

// Lists the thicknesses for a material code below a blank row, with entry i in row i + 1. The code
// -1 stands for no material.
void TChoosePartMaterialForm::FillThicknessGrid(std::int32_t code, double thickness) {
  THourglass hourglass;
  FFilling = true;
  ShapedMaterialsSG->setSortingEnabled(false);
  ShapedMaterialsSG->setEnabled(false);
  FChoice.FillThicknesses(code);
  ShapedMaterialsSG->setRowCount(static_cast<int>(FChoice.Thicknesses.size()) + 1);
  ShapedMaterialsSG->setItem(0, 0, Cell("", -1));
  // The blank row stays selected unless one of the entries equals the wanted thickness.
  int selected = 0;
  const QColor grey = palette().color(QPalette::Disabled, QPalette::Text);
  for (std::size_t i = 0; i < FChoice.Thicknesses.size(); ++i) {
    const TThicknessChoice& choice = FChoice.Thicknesses[i];
    QTableWidgetItem* item = Cell(Q(FormatLengthInCurrentUnits(choice.Thickness, false)), static_cast<int>(i));
    QFont font = item->font();
    // Bold marks a suitable thickness and grey an unsuitable one; both can be selected.
    font.setBold(choice.Suitable);
    item->setFont(font);
    if (!choice.Suitable) item->setForeground(grey);
    ShapedMaterialsSG->setItem(static_cast<int>(i) + 1, 0, item);
    // Compares exactly, so a thickness that came from the same list is found again, while one that
    // differs in the last digit leaves the blank row selected.
    if (choice.Thickness == thickness) selected = static_cast<int>(i) + 1;
  }
  ShapedMaterialsSG->setEnabled(true);
  ShapedMaterialsSG->setCurrentCell(selected, 0);
  FShownCode = code;
  FFilling = false;
  // Called by hand since the selection above was muted; it brings the size text and tolerance
  // controls in line with the new row.
  ShapedMaterialsSelectCell(selected);
}

// Shows the details of the material in the row, or clears them for the blank row. With refill it
// also rebuilds the thickness grid, which replaces the thickness selected there.
void TChoosePartMaterialForm::RawMaterialRowChanged(int row, bool refill) {
  TRawMaterial* material = GetRawMaterialOfRow(row);
  if (material != nullptr) {
    RawMaterialName->setText(Q(material->Name));
    MaterialGrainGB->setVisible(material->HasGrain != 0);
    SuggestBtn->setEnabled(true);
    lbSpringTemper->setText(material->SpringTemper.empty() ? QString() : Q("Spring temper: " + material->SpringTemper));
    lbSpringTemper->setVisible(!material->SpringTemper.empty());
  } else {
    RawMaterialName->clear();
    // A special request starts from a similar material, so the button needs one to be selected.
    SuggestBtn->setEnabled(false);
    lbSpringTemper->clear();
    lbSpringTemper->hide();
  }
  if (refill) {
    // Uses the thickness Execute was given, so changing the material selects that thickness again
    // whenever the new material offers it.
    FillThicknessGrid(material != nullptr ? material->Code : -1, FInputThickness);
    // Two rows are the blank one and at least one real thickness; with fewer there is nothing to
    // choose and the pane is hidden. The grid must be filled first for the count to be right.
    ShapedMatPanel->setVisible(FChoice.ShapedStockApplies() && ShapedMaterialsSG->rowCount() >= 2);
  }
}

void TChoosePartMaterialForm::ShapedMaterialsSelectCell(int row) {
  const double x = GetThicknessOfRow(row);
  // The 0 of the blank row is turned into kUndefinedThickness, so the text treats it as not set
  // instead of as a thickness of zero.
  PartSizeInfoPanel->setText(Q(FChoice.PartSizeText(std::fabs(x) > 1e-10 ? x : kUndefinedThickness)));
  const bool tolerance = FChoice.IsToleranceApplicable(x);
  // This visibility is more than display: Execute returns a tolerance of 0 when the combo box is
  // hidden.
  ToleranceCombo->setVisible(tolerance);
  ToleranceLabel->setVisible(tolerance);
}

void TChoosePartMaterialForm::ShowSpecialMaterial(bool show) {
  RawMaterialsSG->setVisible(!show);
  SpecMaterialPanel->setVisible(show);
  if (!show) return;
  const AnsiString stored = FJob.GetRequestMaterialInfo().Description;
  AnsiString description;
  // Drops a carriage return only when a line feed follows, so "a\r\nb" becomes "a\nb" while a lone
  // one is kept.
  for (std::size_t i = 0; i < stored.size(); ++i)
    if (!(stored[i] == '\r' && i + 1 < stored.size() && stored[i + 1] == '\n')) description += stored[i];
  SpecMaterialPanel->setText(Q("\n\n\nSpecial material requested: \n\n" + description));
}

void TChoosePartMaterialForm::SuggestBtnClick() {
  // Column 0 holds the material's name, which is passed on as the similar material; without a
  // current row the name is empty.
  QTableWidgetItem* name = RawMaterialsSG->item(RawMaterialsSG->currentRow(), 0);
  TRequestMaterialForm request(this);
  request.RequestMaterial(FJob, name != nullptr ? name->text().toStdString() : AnsiString());
  // Follows the request stored in the job rather than how the request dialog ended, so a withdrawn
  // request brings the grid back.
  ShowSpecialMaterial(FJob.GetRequestMaterialInfo().UseInDesign);
}

// The arguments are both input and output: they preselect the controls and are overwritten only
// when the dialog is accepted.
bool TChoosePartMaterialForm::Execute(std::int32_t& materialCode, double& thickness, std::uint8_t& grainVertical,
                                      double& tolerance) {
  // Must be set before the grids are filled, because RawMaterialRowChanged reads it to select the
  // thickness.
  FInputThickness = thickness;
  FShownCode = -1;
  {
    // The block ends before exec, so the hourglass is gone by the time the user can work in the
    // dialog.
    THourglass hourglass;
    FillToleranceCombo(tolerance);
    (grainVertical == 0 ? HorizontallyRB : VerticallyRB)->setChecked(true);
    // Resets the shape chooser of each machine that has one before the thickness lists are built.
    // Machines and choosers may be null.
    for (int i = 0; i < FPart.GetFabricationMachinesCount(); ++i)
      if (CFabricationMachine* machine = FPart.GetFabricationMachine(i))
        if (CShapeChooser* chooser = machine->GetShapeChooser()) chooser->Reset();
    ShapedMatPanel->setVisible(FChoice.ShapedStockApplies());
    ShapedMaterialsSG->setHorizontalHeaderItem(0, new QTableWidgetItem(CurrentLengthUnit.load() == 1 ? "Inch" : "mm"));
    ShapedMaterialsSG->horizontalHeaderItem(0)->setToolTip("Height (thickness) of rectangle");
    FillRawMaterialsGrid(materialCode);
    // The given code was not found, so the blank row is selected and the thickness grid is emptied
    // to match.
    if (GetSelectedMaterialCode() != materialCode) FillThicknessGrid(-1, 0);
    // Switching sorting on sorts at once by the header's sort column. From here a row number no
    // longer tells the list position, and the index stored in the cell has to be used.
    RawMaterialsSG->setSortingEnabled(true);
    ShapedMaterialsSG->setSortingEnabled(true);
    // A header is read whole, its sort mark beside it, and so is every value: a column is never
    // narrower than either.
    QHeaderView* headers = RawMaterialsSG->horizontalHeader();
    // The dialog has not been shown yet, so style and font are applied now; otherwise the widths
    // below could be measured with the wrong ones.
    ensurePolished();
    headers->ensurePolished();
    for (int c = 0; c < kMaterialColumnCount; ++c) {
      // resizeColumnToContents overwrites the width, so the preset is kept aside first. A preset
      // of 66, contents of 80 and a header of 72 give 80.
      const int preset = RawMaterialsSG->columnWidth(c);
      RawMaterialsSG->resizeColumnToContents(c);
      RawMaterialsSG->setColumnWidth(c, std::max({preset, RawMaterialsSG->columnWidth(c), headers->sectionSizeHint(c)}));
    }
    RawMaterialsSG->setFocus();
  }
  // The value is missing until a dialog has been closed once; the layout's own division then
  // stays.
  if (GlobalRegistryManager != nullptr && GlobalRegistryManager->ValueExists("Part Material Shaped Width"))
    ShapedMatPanel->resize(GlobalRegistryManager->ReadInteger("Part Material Shaped Width"), ShapedMatPanel->height());
  // A request in force is shown, or withdrawn when no material is selected.
  TRequestMaterialInfo request = FJob.GetRequestMaterialInfo();
  // The request is a copy, so withdrawing it takes effect only when it is written back to the job.
  if (request.UseInDesign) {
    if (GetSelectedMaterialCode() == -1) {
      request.UseInDesign = false;
      FJob.SetRequestMaterialInfo(request);
    } else {
      ShowSpecialMaterial(true);
    }
  }
  if (exec() != QDialog::Accepted) return false;
  // Selections can still be read after closing, since the widgets live as long as the form. A
  // blank row gives the code -1 and the thickness 0.
  materialCode = GetSelectedMaterialCode();
  thickness = GetThicknessOfRow(ShapedMaterialsSG->currentRow());
  grainVertical = VerticallyRB->isChecked() ? 1 : 0;
  // isHidden tells whether the box itself was hidden. isVisible would not do here, as it is false
  // for every child once the dialog has closed. Without a valid index the tolerance keeps the
  // value passed in.
  if (ToleranceCombo->isHidden())
    tolerance = 0;
  else if (ToleranceCombo->currentIndex() >= 0 && ToleranceCombo->currentIndex() < static_cast<int>(FTolerances.size()))
    tolerance = FTolerances[static_cast<std::size_t>(ToleranceCombo->currentIndex())];
  return true;
}

// OK, Enter and a double-click on a thickness all end here. A warning from CloseCheck is shown and
// the dialog stays open with its selections; Cancel closes without the check.
void TChoosePartMaterialForm::done(int result) {
  if (result == QDialog::Accepted) {
    CloseAllHelp();
    const AnsiString warning =
        FChoice.CloseCheck(GetRawMaterialOfRow(RawMaterialsSG->currentRow()), SelectedThicknessIndex());
    if (!warning.empty()) {
      ShowWarning(warning);
      return;
    }
  }
  QDialog::done(result);
}

void TChoosePartMaterialForm::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_F1) {
    ShowHelpTopic("03 Creating parts/", "05 Material");
    return;
  }
  QDialog::keyPressEvent(event);
}

bool ChoosePartMaterial(QWidget* owner, std::int32_t& materialCode, double& thickness, std::uint8_t& grainVertical,
                        double& tolerance) {
  // The program object, its job and the part may each be absent; the function then returns false
  // and leaves the arguments as they were.
  CJob* job = Vellworks != nullptr ? Vellworks->GetJob() : nullptr;
  if (job == nullptr || job->GetPart() == nullptr) return false;
  TChoosePartMaterialForm form(owner, *job);
  if (!form.Execute(materialCode, thickness, grainVertical, tolerance)) return false;
  // The material may change the machines' processes and the part's colour: an open 3D preview
  // builds its model again.
  job->GetPart()->Set3DOutdated(true);
  return true;
}

// Works on local copies, so Cancel leaves the part untouched. After OK all four values are stored
// together, the code is passed on to the machines as well, and the document is marked as modified.
bool RunMaterialCommand(QWidget* owner) {
  CJob* job = Vellworks != nullptr ? Vellworks->GetJob() : nullptr;
  if (job == nullptr || job->GetPart() == nullptr) return false;
  CPart& part = *job->GetPart();
  std::int32_t code = part.FRawMaterialCode;
  double thickness = part.GetThickness();
  // The dialog takes the grain as a number where 0 is horizontal and 1 vertical, so the part's
  // flag is converted here and back again below.
  std::uint8_t grain = part.FGrainVertical ? 1 : 0;
  double tolerance = part.FTolerance;
  if (!ChoosePartMaterial(owner, code, thickness, grain, tolerance)) return false;
  part.FRawMaterialCode = code;
  part.SetThickness(thickness);
  part.FGrainVertical = grain != 0;
  part.FTolerance = tolerance;
  part.SetMachineMaterialCode(code);
  Vellworks->SetModified(true);
  return true;
}
