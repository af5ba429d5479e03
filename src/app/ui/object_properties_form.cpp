/*
 * Shows the properties of one drawing item in a modal two-column table of captions and values.
 * ShowProperties has FillProperties ask the item for the text of each requested id, pairs each
 * non-empty text with a caption from GetPropertyCaption, then runs the dialog and reduces its
 * result to OK or cancel. The grid subclass keeps the highlight on filled caption cells, and it
 * relies on row 0 being the header and on unused rows holding empty strings.
 */
#include "app/ui/object_properties_form.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>

#include "app/ui/cad_message_form.h"
#include "drawing/drawing_prim.h"
#include "foundation/help_topics.h"

namespace {

// Counts the header, so 15 properties fit before FillProperties has to add rows.
constexpr int kGridRows = 16;

}  // namespace

// An id without a case, such as 7, gives an empty caption; its value still gets a row, but
// CanSelectCell refuses that row. The item matters only for id 16, and may be null.
AnsiString GetPropertyCaption(int id, CDrawingPrim* item) {
  switch (id) {
    case 1: return "Start";
    case 2: return "End";
    case 3: return "Center";
    case 4: return "Length";
    case 5: return "Start angle";
    case 6: return "Included angle";
    case 8: return "Area";
    case 9: return "Radius";
    case 10: return "Base point";
    case 11: return "Text";
    case 12: return "Characters";
    case 13: return "Font";
    case 14: return "Font height";
    case 15: return "Status";
    case 16: {
      if (item == nullptr) return "Perimeter";
      // The approximation tells whether the outline closes.
      item->GetPolygon();
      return item->IsClosedWP() ? "Perimeter" : "Length";
    }
    case 17: return "Angle";
    case 20: return "Lines quantity";
    case 100: return "Volume";
    case 101: return "Machine";
    default: return AnsiString();
  }
}

// ---------------------------------------------------------------- the grid

bool TPropertyGrid::CanSelectCell(int col, int row) const {
  return col == 0 && row >= 1 && !GetCell(col, row).empty();
}

QItemSelectionModel::SelectionFlags TPropertyGrid::selectionCommand(const QModelIndex& index,
                                                                   const QEvent* event) const {
  // The index carries a model row, while CanSelectCell expects a grid row with the header as row
  // 0, hence the conversion. NoUpdate keeps the existing selection; an invalid index is left to
  // the base class.
  if (index.isValid() && !CanSelectCell(index.column(), Model()->GridRowOf(index.row())))
    return QItemSelectionModel::NoUpdate;
  return CCADStringGrid::selectionCommand(index, event);
}

void TPropertyGrid::mousePressEvent(QMouseEvent* event) {
  int col = -1, row = -1;
  // A click on a value or on an empty row leaves the highlight where it is.
  if (CellAt(event->position().toPoint(), col, row) && !CanSelectCell(col, row)) {
    // Returning before the base handler matters because Qt's item views move the current cell on a
    // press even when selectionCommand answers NoUpdate.
    event->accept();
    return;
  }
  CCADStringGrid::mousePressEvent(event);
}

// ---------------------------------------------------------------- the dialog

TObjectPropertiesForm::TObjectPropertiesForm(QWidget* owner)
    : TToolDialog(owner, "ObjectPropertiesForm", kMiscellaneousHelpFolder, "08 Viewing line properties") {
  setMinimumSize(395, 330);
  resize(395, 330);
  auto* outer = new QHBoxLayout(this);
  outer->setContentsMargins(5, 5, 5, 5);
  auto* gridPanel = new QWidget(this);
  gridPanel->setObjectName("GridPanel");
  auto* gridLayout = new QVBoxLayout(gridPanel);
  gridLayout->setContentsMargins(0, 0, 0, 0);
  PropertyGrid = new TPropertyGrid(gridPanel);
  PropertyGrid->setObjectName("PropertyGrid");
  PropertyGrid->SetColCount(2);
  PropertyGrid->SetRowCount(kGridRows);
  PropertyGrid->SetFixedRows(1);
  PropertyGrid->SetFixedCols(0);
  PropertyGrid->SetColWidth(0, 100);
  PropertyGrid->SetColWidth(1, 180);
  PropertyGrid->SetDefaultRowHeight(16);
  PropertyGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  PropertyGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  PropertyGrid->AutoFitRowHeights = true;
  PropertyGrid->AdjustRowHeightToFont = true;
  PropertyGrid->CenterHeaders = true;
  PropertyGrid->ShowCellHints = true;
  PropertyGrid->ReadOnly = true;
  PropertyGrid->SetCell(0, 0, "Property");
  PropertyGrid->SetCell(1, 0, "Value");
  gridLayout->addWidget(PropertyGrid);
  outer->addWidget(gridPanel, 1);

  auto* buttonsPanel = new QWidget(this);
  buttonsPanel->setObjectName("ButtonsPanel");
  auto* buttons = new QVBoxLayout(buttonsPanel);
  buttons->setContentsMargins(5, 0, 0, 0);
  OKBtn = new QPushButton("OK", buttonsPanel);
  OKBtn->setObjectName("OKBtn");
  OKBtn->setDefault(true);
  connect(OKBtn, &QPushButton::clicked, this, [this] { done(mrOk); });
  HelpBtn = MakeHelpButton("Display help page with information about viewing line properties");
  buttons->addWidget(OKBtn);
  buttons->addWidget(HelpBtn);
  buttons->addStretch(1);
  outer->addWidget(buttonsPanel);
}

void TObjectPropertiesForm::FillProperties(CDrawingPrim* item, const TPropertyIds& ids) {
  // A null item leaves the title and rows as they were, and ShowProperties still opens the dialog.
  if (item == nullptr) return;
  setWindowTitle(QString::fromStdString(item->GetTypeName() + " Properties"));
  // Starts at 1 to keep the header, and blanks old rows so that a shorter list leaves nothing
  // behind from an earlier fill.
  for (int row = 1; row < PropertyGrid->GetRowCount(); ++row) {
    PropertyGrid->SetCell(0, row, "");
    PropertyGrid->SetCell(1, row, "");
  }
  int row = 1;
  for (const std::int32_t id : ids) {
    const AnsiString text = item->GetPropertyText(id, ", ");
    // Skipping without advancing row leaves no gaps: for ids 1, 8, 9 with no text for 8, Start
    // lands in row 1 and Radius in row 2.
    if (text.empty()) continue;
    // The sixteenth shown property has row 16 while the count is 16, so the grid grows to 17.
    if (row >= PropertyGrid->GetRowCount()) PropertyGrid->SetRowCount(row + 1);
    PropertyGrid->SetCell(0, row, GetPropertyCaption(id, item));
    PropertyGrid->SetCell(1, row, text);
    ++row;
  }
}

int TObjectPropertiesForm::ShowProperties(CDrawingPrim* item, const TPropertyIds& ids) {
  FillProperties(item, ids);
  // OK is also the cancel button: Esc closes with OK as well; only the close box cancels.
  const int result = exec();
  return result == mrOk ? mrOk : mrCancel;
}

void TObjectPropertiesForm::resizeEvent(QResizeEvent* event) {
  TToolDialog::resizeEvent(event);
  // The value column fills the grid.
  PropertyGrid->SetColWidth(1, PropertyGrid->viewport()->width() - PropertyGrid->GetColWidth(0) - 1);
}

void TObjectPropertiesForm::keyPressEvent(QKeyEvent* event) {
  // Must come before the base handler, since QDialog turns a plain Esc into reject(), which here
  // ends with mrCancel.
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    done(mrOk);
    return;
  }
  TToolDialog::keyPressEvent(event);
}

// QDialog also calls this when the window is closed, so the close box ends with mrCancel.
void TObjectPropertiesForm::reject() { done(mrCancel); }
