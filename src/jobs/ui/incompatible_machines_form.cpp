/*
 * Shows a job's expert errors in a modal grid and keeps each row tied to the error behind it. A
 * Show call sets the title, has FillMachines or FillList collect the errors and write the cells,
 * and then FitAndShow selects the first row and runs the window. FErrors holds what was collected,
 * while FRowErrors runs parallel to the rows below the header, so that a selected row leads back
 * to its error. FFilling mutes the grid's row signal while the code itself changes the grid.
 * Column widths and row heights are worked out at show and resize, when the grid has its real
 * width.
 */
#include "jobs/ui/incompatible_machines_form.h"

#include <QApplication>
#include <QClipboard>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

#include "app/ui/text_markup_panel.h"
#include "experts/expert_error.h"
#include "foundation/registry_manager.h"
#include "foundation/ui/window_placement.h"
#include "jobs/incompatible_machines.h"
#include "jobs/job.h"

namespace {

// The constructor puts this text in as the first content; FillMachines replaces it in mode 0 with
// the variant below, and hides the panel in mode 1.
const char* const kMachinesExplanation =
    "These machines are not compatible with your design. If you can relax your requirements you will likely "
    "reduce the number of incompatible machines which may improve your price/time options.\nThe errors are for "
    "specific machines - it is NOT mandatory that you correct them.";
// The same as the machines layout shows it: a blank before the line break.
const char* const kMachinesExplanationShown =
    "These machines are not compatible with your design. If you can relax your requirements you will likely "
    "reduce the number of incompatible machines which may improve your price/time options. \nThe errors are for "
    "specific machines - it is NOT mandatory that you correct them.";

// Pixel widths of the columns. FitColumnsAndRows applies them to all columns but the last, which
// takes the rest: in the list layout column 0 gets 84 and column 1, being the last there, is
// stretched instead of getting 283.
constexpr int kColumnWidths[] = {84, 283, 323};
// DrawCell insets the text by this much on each side, and FitColumnsAndRows measures with the same
// allowance. If the two differ, rows come out too low for their text.
constexpr int kCellMargin = 2;

QString Q(const AnsiString& text) { return QString::fromStdString(text); }

}  // namespace

// ---------------------------------------------------------------- the grid

void TIncompatibleMachinesGrid::DrawCell(QPainter& painter, int col, int row, const QRect& rect,
                                         const QStyleOptionViewItem& option, const QModelIndex& index) {
  // The header row, and the one blank row of an empty list (WrapRows is false then), keep the base
  // grid's painting.
  if (!WrapRows || row < 1) {
    CCADStringGrid::DrawCell(painter, col, row, rect, option, index);
    return;
  }
  const bool selected = option.state & QStyle::State_Selected;
  painter.save();
  // The base painting is skipped for wrapped rows, so the background has to be filled here, with
  // the highlight colour for a selected row; otherwise the selection would not show.
  painter.fillRect(rect, selected ? palette().highlight() : palette().base());
  painter.setPen(selected ? palette().color(QPalette::HighlightedText) : palette().color(QPalette::Text));
  painter.drawText(rect.adjusted(kCellMargin, kCellMargin, -kCellMargin, -kCellMargin),
                   Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, Q(GetCell(col, row)));
  painter.restore();
}

// ---------------------------------------------------------------- the window

TAnalyzeAndPriceIncompatibleForm::TAnalyzeAndPriceIncompatibleForm(QWidget* owner, CJob& job)
    : QDialog(owner), FJob(job) {
  setObjectName("AnalyzeAndPriceIncompatibleForm");
  setWindowTitle(kIncompatibleMachinesCaption);
  setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
  resize(705, 392);

  pnMain = new QWidget(this);
  pnMain->setObjectName("pnMain");
  auto* mainLayout = new QVBoxLayout(pnMain);
  mainLayout->setContentsMargins(4, 4, 4, 4);
  DlgCaptionTMP = new TTextMarkupPanel(pnMain);
  DlgCaptionTMP->setObjectName("DlgCaptionTMP");
  DlgCaptionTMP->setFixedHeight(45);
  DlgCaptionTMP->SetLinkColor(QColor(0, 0, 255));
  DlgCaptionTMP->SetHoverColor(QColor(0x33, 0x66, 0xFF));
  mainLayout->addWidget(DlgCaptionTMP);

  // The "no machines" note lies over the grid.
  auto* gridArea = new QWidget(pnMain);
  auto* stack = new QGridLayout(gridArea);
  stack->setContentsMargins(0, 0, 0, 0);
  InCompatibleMachinesSG = new TIncompatibleMachinesGrid(gridArea);
  InCompatibleMachinesSG->setObjectName("InCompatibleMachinesSG");
  InCompatibleMachinesSG->ReadOnly = true;
  InCompatibleMachinesSG->CenterHeaders = true;
  // Its widths are the form's own: the last column always takes what the others leave, and
  // the list layout has other columns than the machines layout.
  InCompatibleMachinesSG->RestoreColumnSizes = false;
  InCompatibleMachinesSG->setSelectionBehavior(QAbstractItemView::SelectRows);
  InCompatibleMachinesSG->setSelectionMode(QAbstractItemView::SingleSelection);
  InCompatibleMachinesSG->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  InCompatibleMachinesSG->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  InCompatibleMachinesSG->setShowGrid(true);
  // Sends the grid's key presses through eventFilter, which picks out the copy keys before the
  // grid sees them.
  InCompatibleMachinesSG->installEventFilter(this);
  pnNoIncompatible = new QLabel("There are no compatible machines", gridArea);
  pnNoIncompatible->setObjectName("pnNoIncompatible");
  pnNoIncompatible->setAlignment(Qt::AlignCenter);
  pnNoIncompatible->setFrameShape(QFrame::Box);
  pnNoIncompatible->setAutoFillBackground(true);
  pnNoIncompatible->setBackgroundRole(QPalette::Base);
  QFont noteFont = pnNoIncompatible->font();
  noteFont.setPixelSize(16);
  pnNoIncompatible->setFont(noteFont);
  pnNoIncompatible->hide();
  // Both widgets go into cell (0, 0) of the layout. The label was created after the grid under the
  // same parent, so it is stacked above it and covers it when visible.
  stack->addWidget(InCompatibleMachinesSG, 0, 0);
  stack->addWidget(pnNoIncompatible, 0, 0);
  mainLayout->addWidget(gridArea, 1);

  pbBottom = new QWidget(this);
  pbBottom->setObjectName("pbBottom");
  auto* bottom = new QHBoxLayout(pbBottom);
  bottom->addStretch(1);
  btClose = new QPushButton("OK", pbBottom);
  btClose->setObjectName("btClose");
  btClose->setDefault(true);
  bottom->addWidget(btClose);
  connect(btClose, &QPushButton::clicked, this, [this] { done(Accepted); });

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(pnMain, 1);
  layout->addWidget(pbBottom);

  // Gives the grid the machines layout from the start; FillMachines and FillList set the columns
  // and rows again for what they show.
  PrepareGrid(3, 2);
  InCompatibleMachinesSG->SetCell(0, 0, "Machine");
  InCompatibleMachinesSG->SetCell(1, 0, "Reason");
  InCompatibleMachinesSG->SetCell(2, 0, "Suggestion");
  for (int col = 0; col < 3; ++col) InCompatibleMachinesSG->SetColWidth(col, kColumnWidths[col]);
  InCompatibleMachinesSG->Loaded();
  DlgCaptionTMP->SetContent(kMachinesExplanation);

  // The signal reports a row of the view, while SelectCell counts grid rows with the header as row
  // 0, hence the conversion through GridRowOf. Changes made during a filling are ignored, because
  // the row errors may still belong to the previous contents.
  connect(InCompatibleMachinesSG->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& current) {
            if (!FFilling && current.isValid()) SelectCell(InCompatibleMachinesSG->Model()->GridRowOf(current.row()));
          });
}

// FPlaced is set by the first show. A form that was filled but never shown therefore does not
// overwrite the stored place with its designed size.
TAnalyzeAndPriceIncompatibleForm::~TAnalyzeAndPriceIncompatibleForm() {
  if (FPlaced) SaveFormPlacement(kDlgPositionsKey, this);
}

// The stored place is restored before the first showing only; a later show of the same window
// keeps the place it has by then.
void TAnalyzeAndPriceIncompatibleForm::showEvent(QShowEvent* event) {
  if (!FPlaced) {
    RestoreFormPlacement(kDlgPositionsKey, this, true);
    FPlaced = true;
  }
  QDialog::showEvent(event);
  // The grid has its width once the window is laid out.
  layout()->activate();
  FitColumnsAndRows();
}

void TAnalyzeAndPriceIncompatibleForm::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  // Before the window is visible the grid's width is not final, and showEvent does the first fit
  // itself.
  if (isVisible()) FitColumnsAndRows();
}

// Sets the grid's size and blanks the rows below the header, so that no text of an earlier filling
// remains. The header cells are left to the caller.
void TAnalyzeAndPriceIncompatibleForm::PrepareGrid(int columns, int rows) {
  CCADStringGrid* grid = InCompatibleMachinesSG;
  grid->SetFixedRows(1);
  grid->SetColCount(columns);
  // At least the header and one row below it: with no errors the callers pass 0 + 1 = 1, and the
  // grid still gets 2 rows, the second one blank.
  grid->SetRowCount(std::max(rows, 2));
  grid->SetDefaultRowHeight(16);
  for (int row = 1; row < grid->GetRowCount(); ++row)
    for (int col = 0; col < columns; ++col) grid->SetCell(col, row, AnsiString());
}

// Collects the job's machine errors and writes one row per group. Rows and errors can differ in
// number: if five errors share one message, the grid has one row while the caption is given the
// count 5.
void TAnalyzeAndPriceIncompatibleForm::FillMachines(int mode) {
  FFilling = true;
  if (mode == 0) {
    setWindowTitle(kIncompatibleMachinesCaption);
    DlgCaptionTMP->SetContent(kMachinesExplanationShown);
    DlgCaptionTMP->show();
  } else {
    setWindowTitle(kAllMachinesIncompatibleCaption);
    DlgCaptionTMP->hide();
  }
  FErrors = TakeMachineErrors(FJob.FLastErrors);
  const std::vector<TIncompatibleMachinesRecord> records = GroupIncompatibleMachines(FErrors);
  CCADStringGrid* grid = InCompatibleMachinesSG;
  PrepareGrid(3, static_cast<int>(records.size()) + 1);
  grid->SetCell(0, 0, "Machine");
  grid->SetCell(1, 0, "Reason");
  grid->SetCell(2, 0, "Suggestion");
  FRowErrors.clear();
  int row = 1;
  for (const TIncompatibleMachinesRecord& record : records) {
    grid->SetCell(0, row, record.MachineText);
    const TReasonAndSuggestion parts = SplitReasonAndSuggestion(record.Message);
    grid->SetCell(1, row, parts.Reason);
    grid->SetCell(2, row, parts.Suggestion);
    // Pushed once for each row written, so that grid row n belongs to FRowErrors[n - 1];
    // SelectCell relies on this.
    FRowErrors.push_back(record.Error);
    ++row;
  }
  InCompatibleMachinesSG->WrapRows = !FErrors.empty();
  pnNoIncompatible->setVisible(FErrors.empty());
  // Mode 1 set a title containing "All", which stays. In mode 0 the plain caption gives way to the
  // one with the number of errors.
  if (!windowTitle().contains("All"))
    setWindowTitle(Q(IncompatibleMachinesCaption(static_cast<int>(FErrors.size()))));
  FFilling = false;
}

// Writes the numbered layout: the row number in column 0 and the message in column 1. Nothing is
// grouped here, so FRowErrors is simply a copy of FErrors. The title is the caller's to set.
void TAnalyzeAndPriceIncompatibleForm::FillList(const CExpertErrorsManager* errors) {
  FFilling = true;
  FErrors = TakeUnshownDistinctErrors(errors);
  CCADStringGrid* grid = InCompatibleMachinesSG;
  PrepareGrid(2, static_cast<int>(FErrors.size()) + 1);
  FRowErrors = FErrors;
  for (std::size_t i = 0; i < FErrors.size(); ++i) {
    const int row = static_cast<int>(i) + 1;
    grid->SetCell(0, row, std::to_string(row));
    grid->SetCell(1, row, FErrors[i]->FMessage);
  }
  InCompatibleMachinesSG->WrapRows = !FErrors.empty();
  // The note speaks of machines, so the list layout hides it even when the list is empty.
  pnNoIncompatible->hide();
  grid->SetCell(0, 0, "#");
  grid->SetCell(1, 0, AnsiString());
  FFilling = false;
}

// Works in an order that matters: the last column gets its width first, because the texts wrap at
// that width; then the rows get their heights; then the last column is fitted again in case the
// new heights brought a scroll bar.
void TAnalyzeAndPriceIncompatibleForm::FitColumnsAndRows() {
  CCADStringGrid* grid = InCompatibleMachinesSG;
  const int columns = grid->GetColCount();
  for (int col = 0; col + 1 < columns; ++col) grid->SetColWidth(col, kColumnWidths[col]);
  auto fitLast = [&] {
    int others = 0;
    for (int col = 0; col + 1 < columns; ++col) others += grid->GetColWidth(col);
    // A grid 697 pixels wide with columns of 84 and 283 leaves 697 - 367 - 4 = 326 for the last
    // one, less the scroll bar's extent and 1 when there is a bar. The floor of 20 keeps the
    // column from vanishing in a narrow window.
    int last = grid->width() - others - 4;
    if (grid->IsScrollBar()) last -= grid->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 1;
    grid->SetColWidth(columns - 1, std::max(last, 20));
  };
  fitLast();
  const QFontMetrics metrics(grid->font());
  for (int row = 1; row < grid->GetRowCount(); ++row) {
    const int viewRow = grid->Model()->ViewRowOf(row);
    int height = grid->GetDefaultRowHeight();
    for (int col = 0; col < std::min(columns, 3); ++col) {
      // Measures the text at the width DrawCell will give it: 4 is the margin on both sides, and
      // the height of 100000 leaves room for any number of lines. The lower bound of 1 keeps the
      // rectangle valid for a very narrow column.
      const QRect wrapped = metrics.boundingRect(QRect(0, 0, std::max(grid->GetColWidth(col) - 4, 1), 100000),
                                                 Qt::TextWordWrap, Q(grid->GetCell(col, row)));
      // The tallest cell decides the row: wrapped texts of 14 and 42 pixels give max(16, 18, 46) =
      // 46.
      height = std::max(height, wrapped.height() + 2 * kCellMargin);
    }
    grid->setRowHeight(viewRow, height);
  }
  // Taller rows may have brought the scroll bar.
  fitLast();
}

bool TAnalyzeAndPriceIncompatibleForm::FitAndShow() {
  InCompatibleMachinesSG->setFocus();
  if (InCompatibleMachinesSG->GetRowCount() > 1 && !FRowErrors.empty()) {
    // Selecting row 1 would otherwise fire the row signal and show the error through SelectCell as
    // well as by the direct call below.
    FFilling = true;
    InCompatibleMachinesSG->SetRow(1);
    FFilling = false;
    FRowErrors.front()->Show(false);
  }
  // Blocks until the window is closed. The way it was closed is not passed on: the result is true
  // in any case.
  exec();
  return true;
}

void TAnalyzeAndPriceIncompatibleForm::SelectCell(int row) {
  // Row 0 is the header, and the blank row of an empty list is row 1 with no error behind it; both
  // end here.
  if (row < 1 || row > static_cast<int>(FRowErrors.size())) return;
  TExpertError* error = FRowErrors[static_cast<std::size_t>(row - 1)];
  if (error == nullptr) return;
  error->Show(false);
  // Shown here, it still belongs in later lists.
  error->FShown = false;
}

bool TAnalyzeAndPriceIncompatibleForm::ShowMachines(int mode) {
  FillMachines(mode);
  return FitAndShow();
}

bool TAnalyzeAndPriceIncompatibleForm::ShowJobWarnings() {
  setWindowTitle("Warnings");
  DlgCaptionTMP->ClearText();
  DlgCaptionTMP->hide();
  FillList(FJob.FLastErrors);
  return FitAndShow();
}

bool TAnalyzeAndPriceIncompatibleForm::ShowNotices(const CExpertErrorsManager& notices) {
  setWindowTitle("Notices");
  DlgCaptionTMP->ClearText();
  DlgCaptionTMP->hide();
  FillList(&notices);
  return FitAndShow();
}

void TAnalyzeAndPriceIncompatibleForm::CopyCurrentRow() {
  CCADStringGrid* grid = InCompatibleMachinesSG;
  const int row = grid->GetRow();
  if (row < 0 || row >= grid->GetRowCount()) return;
  QStringList cells;
  for (int col = 0; col < grid->GetColCount(); ++col) cells << Q(grid->GetCell(col, row));
  QApplication::clipboard()->setText(cells.join("\r\n"));
}

// Handles the copy keys while the grid has the focus. Returning true consumes the key press, so
// the grid's own key handling does not run as well; other keys and other widgets go on to QDialog.
bool TAnalyzeAndPriceIncompatibleForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == InCompatibleMachinesSG && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    const bool control = key->modifiers() & Qt::ControlModifier;
    if (control && (key->key() == Qt::Key_C || key->key() == Qt::Key_Insert)) {
      CopyCurrentRow();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

// ---------------------------------------------------------------- entries

bool ShowIncompatibleMachines(CJob& job, int mode, QWidget* owner) {
  // The form lives on the stack, so it is destroyed, and its place saved, as soon as the modal run
  // has returned.
  TAnalyzeAndPriceIncompatibleForm form(owner, job);
  return form.ShowMachines(mode);
}

bool ShowJobWarnings(CJob& job, QWidget* owner) {
  TAnalyzeAndPriceIncompatibleForm form(owner, job);
  return form.ShowJobWarnings();
}

bool ShowPlanNotices(CJob& job, const CExpertErrorsManager& notices, QWidget* owner) {
  TAnalyzeAndPriceIncompatibleForm form(owner, job);
  return form.ShowNotices(notices);
}
