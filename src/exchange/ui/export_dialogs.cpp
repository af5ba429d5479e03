// The export file dialog with its options.
#include "exchange/ui/export_dialogs.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// Both arrays run parallel to kLineKinds (14, 10, 6): the constructor takes caption, name and box
// by the same index, so a new kind needs an entry in all of them at the same place.
constexpr const char* kLineKindCaptions[] = {"Comment lines", "Tapper lines", "Bender lines"};
constexpr const char* kLineKindNames[] = {"CommentLinesCB", "TapperLinesCB", "BenderLinesCB"};

QCheckBox* Box(QWidget* parent, QVBoxLayout* column, const char* name, const char* caption) {
  auto* box = new QCheckBox(caption, parent);
  box->setObjectName(name);
  column->addWidget(box);
  return box;
}

}  // namespace

CExportDialog::CExportDialog(QWidget* owner) : CAdvSaveDialog(owner) {
  setObjectName("ExportIntoDXFDialog");
  Filter = kDxfExportFilter;
  DefaultExt = "*.dxf";
  Title = "Export";
  OKText = "&Export";

  OptionsGroup = new QGroupBox("Options", this);
  OptionsGroup->setObjectName("OptionsGroup");
  auto* options = new QVBoxLayout(OptionsGroup);
  ReferenceSquareCB = Box(OptionsGroup, options, "ReferenceSquareCB", "Include reference square");
  AllViewsCB = Box(OptionsGroup, options, "AllViewsCB", "Export all views");
  SelectionCB = Box(OptionsGroup, options, "SelectionCB", "Export selection only");
  BendAnglesCB = Box(OptionsGroup, options, "BendAnglesCB", "Show bend angles");
  TapSizesCB = Box(OptionsGroup, options, "TapSizesCB", "Show tap sizes");

  LinesGroup = new QGroupBox("Export lines of", this);
  LinesGroup->setObjectName("LinesGroup");
  auto* lines = new QVBoxLayout(LinesGroup);
  for (std::size_t i = 0; i < kLineKinds.size(); ++i)
    MachineLinesCB[i] = Box(LinesGroup, lines, kLineKindNames[i], kLineKindCaptions[i]);

  NoteLabel = new QLabel(kExportNoteText, this);
  NoteLabel->setObjectName("NoteLabel");

  // Qt's own file dialog lays its parts out on a grid: the options go under them.
  if (auto* grid = qobject_cast<QGridLayout*>(layout())) {
    // Taken before anything is added. In a grid of 4 rows and 3 columns the groups go into row 4,
    // over columns 0 to 1 and column 2, and the note into row 5 across all three. With only 2
    // columns, LinesGroup opens a third, which the note's columnCount then includes.
    const int row = grid->rowCount();
    grid->addWidget(OptionsGroup, row, 0, 1, 2);
    grid->addWidget(LinesGroup, row, 2, 1, grid->columnCount() > 2 ? grid->columnCount() - 2 : 1);
    grid->addWidget(NoteLabel, row + 1, 0, 1, grid->columnCount());
  }
  // Only this box changes what the others may do, so it alone is connected.
  connect(AllViewsCB, &QCheckBox::toggled, this, [this] { UpdateBoxes(); });
  // Nothing is known of the design yet, so the line, bend and tap boxes start disabled until the
  // setters report lines.
  UpdateBoxes();
}

// A kind without a box gives -1; the setters then store nothing for it and GetExportMachineLines
// answers false.
int CExportDialog::KindIndex(std::uint8_t kind) const {
  for (std::size_t i = 0; i < kLineKinds.size(); ++i)
    if (kLineKinds[i] == kind) return static_cast<int>(i);
  return -1;
}

void CExportDialog::UpdateBoxes() {
  // The every-view box is settled first because the line boxes below depend on it. Unticking it
  // fires toggled and runs this method once more from inside; that inner pass finds the box
  // already unticked and goes no deeper.
  AllViewsCB->setEnabled(FAllViewsAllowed);
  if (!FAllViewsAllowed) AllViewsCB->setChecked(false);
  const bool allViews = GetExportAllViews();
  for (std::size_t i = 0; i < kLineKinds.size(); ++i) {
    // Bender lines in another view only: FEnabledKind[2] is false and FDesignHas[2] true, so the
    // box opens when every view is ticked and closes again, losing its tick, when that is taken
    // back.
    const bool enabled = FEnabledKind[i] || (allViews && FDesignHas[i]);
    MachineLinesCB[i]->setEnabled(enabled);
    if (!enabled) MachineLinesCB[i]->setChecked(false);
  }
  // The notes go beside bend lines and tapped holes of the design.
  BendAnglesCB->setEnabled(FDesignHas[KindIndex(6)]);
  if (!BendAnglesCB->isEnabled()) BendAnglesCB->setChecked(false);
  TapSizesCB->setEnabled(FDesignHas[KindIndex(10)]);
  if (!TapSizesCB->isEnabled()) TapSizesCB->setChecked(false);
}

bool CExportDialog::GetIncludeReferenceSquare() const { return ReferenceSquareCB->isChecked(); }
bool CExportDialog::GetExportAllViews() const { return AllViewsCB->isEnabled() && AllViewsCB->isChecked(); }

void CExportDialog::SetEnableExportAllViews(bool enable) {
  FAllViewsAllowed = enable;
  UpdateBoxes();
}

bool CExportDialog::GetExportSelection() const { return SelectionCB->isEnabled() && SelectionCB->isChecked(); }

void CExportDialog::SetEnableExportSelection(bool enable) {
  SelectionCB->setEnabled(enable);
  if (!enable) SelectionCB->setChecked(false);
}

bool CExportDialog::GetShowBendAngles() const { return BendAnglesCB->isEnabled() && BendAnglesCB->isChecked(); }
bool CExportDialog::GetShowTapSizes() const { return TapSizesCB->isEnabled() && TapSizesCB->isChecked(); }

bool CExportDialog::GetExportMachineLines(std::uint8_t kind) const {
  const int i = KindIndex(kind);
  return i >= 0 && MachineLinesCB[i]->isEnabled() && MachineLinesCB[i]->isChecked();
}

void CExportDialog::SetEnableMachineLinesExport(std::uint8_t kind, bool enable) {
  if (const int i = KindIndex(kind); i >= 0) FEnabledKind[i] = enable;
  UpdateBoxes();
}

void CExportDialog::SetDesignHasMachine(std::uint8_t kind, bool has) {
  if (const int i = KindIndex(kind); i >= 0) FDesignHas[i] = has;
  UpdateBoxes();
}

void CExportDialog::SetDesignHasMachineInTheCurView(std::uint8_t kind, bool has) {
  if (const int i = KindIndex(kind); i >= 0) {
    FViewHas[i] = has;
    // The text is chosen once, from FDesignHas as it stands now; call SetDesignHasMachine first,
    // since it does not renew the tooltip.
    MachineLinesCB[i]->setToolTip(has || !FDesignHas[i] ? QString()
                                                        : QString("Only other views have these lines: tick "
                                                                  "\"Export all views\" to export them."));
  }
  UpdateBoxes();
}

// Hiding leaves ticks and enabled states alone, so the getters still answer for hidden boxes.
// SelectionCB is not in the list and stays visible inside OptionsGroup.
void CExportDialog::ShowDxfOptions(bool show) {
  for (QCheckBox* box : {ReferenceSquareCB, AllViewsCB, BendAnglesCB, TapSizesCB}) box->setVisible(show);
  LinesGroup->setVisible(show);
  NoteLabel->setVisible(show);
}
