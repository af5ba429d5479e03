/*
 * Shows and edits a table of texts on top of a Qt table view. Callers count grid rows from 0 with
 * the fixed rows included; once there is a fixed row, grid row 0 is shown by the horizontal header
 * and is no row of the view, so GridRowOf and ViewRowOf translate between the two counts. The
 * model holds the texts, and the delegate hands the painting of cells to DrawCell. Header and
 * viewport both report mouse presses and releases to MouseDown and MouseUp, where a click on a
 * column header sorts.
 */
#include "foundation/ui/string_grid.h"

#include <QApplication>
#include <QClipboard>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QToolTip>

#include <algorithm>

#include "foundation/registry_manager.h"
#include "foundation/ui/window_placement.h"

namespace {

QString ToQ(const AnsiString& text) { return QString::fromStdString(text); }
AnsiString ToAnsi(const QString& text) { return text.toStdString(); }
// Cell returns a reference, so a position outside the table needs an empty text that outlives the
// call.
const AnsiString kNoText;

}  // namespace

// ------------------------------------------------------------------ model

CStringGridModel::CStringGridModel(CCADStringGrid* grid) : QAbstractTableModel(grid), Grid(grid) {}

// Counts view rows: five grid rows with one in the header give four. The lower bound covers a
// table that has a header but no rows yet. A valid parent gives 0, because a table's cells have no
// children.
int CStringGridModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid()) return 0;
  return std::max(0, int(Cells.size()) - HeaderRows());
}

int CStringGridModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : Cols;
}

// Takes grid coordinates, not view ones. The reference points into Cells, so don't keep it across
// a change of the row or column count.
const AnsiString& CStringGridModel::Cell(int col, int row) const {
  if (row < 0 || row >= int(Cells.size()) || col < 0 || col >= Cols) return kNoText;
  return Cells[std::size_t(row)][std::size_t(col)];
}

QVariant CStringGridModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  const int row = GridRowOf(index.row());
  const int col = index.column();
  switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
      return ToQ(Cell(col, row));
    case Qt::TextAlignmentRole:
      return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    case Qt::BackgroundRole:
      // Only row 0 moves into the header. With two fixed rows, row 1 stays the first row of the
      // view and is coloured like a button here, as the fixed columns are.
      if (row < FixedRows || col < FixedCols) return Grid->palette().button();
      return {};
    default:
      return {};
  }
}

bool CStringGridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid() || role != Qt::EditRole) return false;
  // Goes through the grid and not straight to SetCell, so that ReadOnly is respected.
  Grid->SetEditText(index.column(), GridRowOf(index.row()), ToAnsi(value.toString()));
  return true;
}

QVariant CStringGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || FixedRows <= 0) return {};
  switch (role) {
    case Qt::DisplayRole:
      return ToQ(Cell(section, 0));
    case Qt::FontRole: {
      QFont font = Grid->font();
      // The sort column is marked by bold type. Views learn of a new FSortColumn only through
      // Restyle, so call it after changing that field.
      font.setBold(section == Grid->FSortColumn);
      return font;
    }
    case Qt::TextAlignmentRole:
      return QVariant::fromValue(Grid->CenterHeaders ? Qt::Alignment(Qt::AlignCenter)
                                                     : Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    default:
      return {};
  }
}

Qt::ItemFlags CStringGridModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  const int row = GridRowOf(index.row());
  if (!Grid->ReadOnly && row >= FixedRows && index.column() >= FixedCols) flags |= Qt::ItemIsEditable;
  return flags;
}

// Positions outside the table are ignored and an unchanged text emits nothing. Row 0 needs the
// header's signal when it is shown there, since it then has no model index.
void CStringGridModel::SetCell(int col, int row, const AnsiString& text) {
  if (row < 0 || row >= int(Cells.size()) || col < 0 || col >= Cols) return;
  AnsiString& cell = Cells[std::size_t(row)][std::size_t(col)];
  if (cell == text) return;
  cell = text;
  if (row < HeaderRows()) {
    emit headerDataChanged(Qt::Horizontal, col, col);
  } else {
    const QModelIndex at = index(ViewRowOf(row), col);
    emit dataChanged(at, at);
  }
}

void CStringGridModel::SetRowCount(int count) {
  count = std::max(0, count);
  // Both view counts are taken before Cells changes, and the resize lies between the begin and end
  // calls, as Qt requires. With one header row, going from 1 to 4 rows inserts view rows 0 to 2.
  const int oldView = rowCount();
  const int newView = std::max(0, count - HeaderRows());
  if (newView > oldView) beginInsertRows(QModelIndex(), oldView, newView - 1);
  if (newView < oldView) beginRemoveRows(QModelIndex(), newView, oldView - 1);
  Cells.resize(std::size_t(count), std::vector<AnsiString>(std::size_t(Cols)));
  if (newView > oldView) endInsertRows();
  if (newView < oldView) endRemoveRows();
  // Going from 0 to 1 row with a header changes no view row, so this signal is what makes the
  // header read its new texts.
  if (HeaderRows() > 0 && Cols > 0) emit headerDataChanged(Qt::Horizontal, 0, Cols - 1);
}

void CStringGridModel::SetColCount(int count) {
  count = std::max(0, count);
  if (count == Cols) return;
  if (count > Cols) beginInsertColumns(QModelIndex(), Cols, count - 1);
  if (count < Cols) beginRemoveColumns(QModelIndex(), count, Cols - 1);
  // Remembered now, because Cols equals count after the next line and the matching end call could
  // no longer be chosen.
  const bool growing = count > Cols;
  Cols = count;
  // Every row is kept exactly Cols long; Cell and SetCell check the column against Cols alone.
  for (auto& row : Cells) row.resize(std::size_t(Cols));
  if (growing) endInsertColumns();
  else endRemoveColumns();
}

void CStringGridModel::SetFixedRows(int count) {
  count = std::max(0, count);
  if (count == FixedRows) return;
  const bool wasHeader = FixedRows > 0, isHeader = count > 0;
  if (!wasHeader && isHeader && !Cells.empty()) {
    // Row 0 leaves the view and becomes the header.
    beginRemoveRows(QModelIndex(), 0, 0);
    // FixedRows changes between begin and end, because rowCount depends on it: it must give the
    // old count before and the new one after.
    FixedRows = count;
    endRemoveRows();
  } else if (wasHeader && !isHeader && !Cells.empty()) {
    // The reverse case: the header's texts come back as view row 0.
    beginInsertRows(QModelIndex(), 0, 0);
    FixedRows = count;
    endInsertRows();
  } else {
    // Nothing enters or leaves the view here, for example when the count goes from 1 to 2 or the
    // table has no rows.
    FixedRows = count;
  }
  Restyle();
}

void CStringGridModel::SetFixedCols(int count) {
  FixedCols = std::max(0, count);
  Restyle();
}

// Empties the texts but keeps the numbers of rows and columns.
void CStringGridModel::ClearAll() {
  for (auto& row : Cells)
    for (auto& cell : row) cell.clear();
  Restyle();
}

// Announces all cells and headers as changed, so that they are drawn anew. The checks avoid a
// range without cells in an empty table.
void CStringGridModel::Restyle() {
  if (rowCount() > 0 && Cols > 0) emit dataChanged(index(0, 0), index(rowCount() - 1, Cols - 1));
  if (Cols > 0) emit headerDataChanged(Qt::Horizontal, 0, Cols - 1);
}

// ------------------------------------------------------------------ header

CStringGridHeader::CStringGridHeader(CCADStringGrid* grid)
    : QHeaderView(Qt::Horizontal, grid), Grid(grid) {
  // A header click sorts; it does not select the column.
  setSectionsClickable(false);
  setHighlightSections(false);
  setStretchLastSection(false);
  setSectionResizeMode(QHeaderView::Interactive);
  setDefaultSectionSize(64);
  setMinimumSectionSize(1);
}

// Tells whether a press at x would drag a column border instead of clicking the header. With a
// margin of 4, a section of width 64 starting at 100 has its left border zone at 100 to 103 and
// its right one at 161 to 163.
bool CStringGridHeader::IsOnSectionBorder(int x) const {
  const int margin = style()->pixelMetric(QStyle::PM_HeaderGripMargin, nullptr, this);
  const int visual = visualIndexAt(x);
  if (visual < 0) {
    // Past the last section: its right border still takes the press.
    const int end = length() - offset();
    return count() > 0 && x >= end && x <= end + margin;
  }
  const int logical = logicalIndex(visual);
  const int pos = sectionViewportPosition(logical);
  if (x < pos + margin) {
    // The left zone belongs to the section before it. If all earlier sections are hidden, or there
    // are none, no border can be dragged there.
    for (int v = visual - 1; v >= 0; --v)
      if (!isSectionHidden(logicalIndex(v))) return true;
    return false;
  }
  return x > pos + sectionSize(logical) - margin;
}

void CStringGridHeader::mousePressEvent(QMouseEvent* event) {
  const int x = int(event->position().x());
  const int section = logicalIndexAt(x);
  const bool sizing = event->button() == Qt::LeftButton && IsOnSectionBorder(x);
  QHeaderView::mousePressEvent(event);
  // The header stands for grid row 0, so that row is reported. gsColSizing keeps MouseUp from
  // sorting after a border was dragged.
  Grid->MouseDown(event->button(), section, 0, sizing ? gsColSizing : gsNormal);
}

void CStringGridHeader::mouseReleaseEvent(QMouseEvent* event) {
  QHeaderView::mouseReleaseEvent(event);
  Grid->MouseUp(event->button());
}

// ------------------------------------------------------------------ delegate

CStringGridDelegate::CStringGridDelegate(CCADStringGrid* grid) : QStyledItemDelegate(grid), Grid(grid) {}

void CStringGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
  const int row = Grid->Model()->GridRowOf(index.row());
  Grid->DrawCell(*painter, index.column(), row, option.rect, option, index);
}

// ------------------------------------------------------------------ grid

CCADStringGrid::CCADStringGrid(QWidget* owner) : QTableView(owner) {
  FModel = new CStringGridModel(this);
  FHeader = new CStringGridHeader(this);
  setHorizontalHeader(FHeader);
  setModel(FModel);
  setItemDelegate(new CStringGridDelegate(this));
  verticalHeader()->hide();
  verticalHeader()->setMinimumSectionSize(1);
  verticalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  FHeader->hide();
  // As the class library's grid: cells are edited only where the owner asks for it.
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setWordWrap(false);
  // Without tracking, move events come only while a button is held, and UpdateCellHint would not
  // run on plain hovering.
  viewport()->setMouseTracking(true);
  SetDefaultRowHeight(18);
  AdjustRowHeight();
  FitRowHeights();
  if (AutoFitColumnWidths) FitColumnWidths(true);
}

CCADStringGrid::~CCADStringGrid() {
  // The header and model are child objects, deleted only after this body, so the widths can still
  // be read. Without a parent there is no owner name to save them under.
  if (RestoreColumnSizes && parentWidget()) SaveGridColumns(GridSettingsKey(), OwnerName(), this);
}

int CCADStringGrid::GetColCount() const { return FModel->Cols; }
void CCADStringGrid::SetColCount(int count) { FModel->SetColCount(count); }
int CCADStringGrid::GetRowCount() const { return int(FModel->Cells.size()); }

void CCADStringGrid::SetRowCount(int count) { FModel->SetRowCount(count); }

int CCADStringGrid::GetFixedRows() const { return FModel->FixedRows; }

void CCADStringGrid::SetFixedRows(int count) {
  FModel->SetFixedRows(count);
  FHeader->setVisible(count > 0);
}

int CCADStringGrid::GetFixedCols() const { return FModel->FixedCols; }
void CCADStringGrid::SetFixedCols(int count) { FModel->SetFixedCols(count); }
AnsiString CCADStringGrid::GetCell(int col, int row) const { return FModel->Cell(col, row); }
void CCADStringGrid::SetCell(int col, int row, const AnsiString& text) { FModel->SetCell(col, row, text); }
int CCADStringGrid::GetColWidth(int col) const { return columnWidth(col); }
void CCADStringGrid::SetColWidth(int col, int width) { setColumnWidth(col, width); }

// Gives a grid row. Without a current cell it is the first row below the fixed ones, which in a
// table without such rows is no existing row; callers have to check the range, as SetCol does.
int CCADStringGrid::GetRow() const {
  const QModelIndex current = currentIndex();
  return current.isValid() ? FModel->GridRowOf(current.row()) : FModel->FixedRows;
}

void CCADStringGrid::SetRow(int row) {
  // The row in the header has no model index and cannot become current.
  if (row < FModel->HeaderRows() || row >= GetRowCount() || GetColCount() == 0) return;
  // The current column is kept; without one, the first column that is not fixed is taken, or the
  // last column when all are fixed.
  int col = currentIndex().isValid() ? currentIndex().column() : std::min(FModel->FixedCols, GetColCount() - 1);
  setCurrentIndex(FModel->index(FModel->ViewRowOf(row), col));
}

int CCADStringGrid::GetCol() const {
  const QModelIndex current = currentIndex();
  return current.isValid() ? current.column() : FModel->FixedCols;
}

void CCADStringGrid::SetCol(int col) {
  if (col < 0 || col >= GetColCount()) return;
  const int row = GetRow();
  if (row < FModel->HeaderRows() || row >= GetRowCount()) return;
  setCurrentIndex(FModel->index(FModel->ViewRowOf(row), col));
}

int CCADStringGrid::GetWidth() const { return width(); }
int CCADStringGrid::GetDefaultRowHeight() const { return verticalHeader()->defaultSectionSize(); }

void CCADStringGrid::SetDefaultRowHeight(int height) {
  verticalHeader()->setDefaultSectionSize(std::max(1, height));
}

int CCADStringGrid::GridLineWidth() const { return showGrid() ? 1 : 0; }

std::vector<AnsiString> CCADStringGrid::GetRowCells(int row) const {
  std::vector<AnsiString> cells;
  for (int c = 0; c < GetColCount(); ++c) cells.push_back(GetCell(c, row));
  return cells;
}

// Each cell is followed by a line feed, the last one included: cells "a" and "b" give "a\nb\n".
AnsiString CCADStringGrid::GetRowText(int row) const {
  AnsiString text;
  for (const AnsiString& cell : GetRowCells(row)) text += cell + "\n";
  return text;
}

AnsiString CCADStringGrid::GridSettingsKey() {
  return (RegistryBaseKey.empty() ? AnsiString(kApplicationRootKey) : RegistryBaseKey) +
         "\\Grid Settings";
}

AnsiString CCADStringGrid::OwnerName() const {
  return parentWidget() ? ToAnsi(window()->objectName()) : AnsiString();
}

void CCADStringGrid::Loaded() {
  // Widths are restored once, so a second call does not undo what has been changed since. This
  // comes before the fitting, which starts from the current widths.
  if (RestoreColumnSizes && !FColumnsRestored) {
    RestoreGridColumns(GridSettingsKey(), OwnerName(), this);
    FColumnsRestored = true;
  }
  AdjustRowHeight();
  FitRowHeights();
  if (AutoFitColumnWidths) FitColumnWidths(true);
}

// ----- fitting

int CCADStringGrid::GridClientHeight() const {
  // The header's height is added because it holds row 0, which callers count as a row. isHidden is
  // used as it gives the right answer even before the window is shown, when isVisible would still
  // be false.
  return viewport()->height() + (FHeader->isHidden() ? 0 : FHeader->height());
}

void CCADStringGrid::AdjustRowHeight() {
  FTextMargin = kGridTextMargin;
  SetDefaultRowHeight(GridRowHeightForFont(QFontInfo(font()).pixelSize()));
}

void CCADStringGrid::FitRowHeights() {
  if (!AutoFitRowHeights) return;
  SetDefaultRowHeight(GridFittedRowHeight(GridClientHeight(), GetDefaultRowHeight(), GridLineWidth()));
}

void CCADStringGrid::FitColumnWidths(bool checkRows) {
  std::vector<int> widths;
  for (int c = 0; c < GetColCount(); ++c) widths.push_back(columnWidth(c));
  // Counts all grid rows at the default height, in 64 bits so that a long table does not overflow.
  // Ten rows of 18 pixels with a 1-pixel line need 190 and fit into 200.
  const bool rowsFit =
      (long long)(GetDefaultRowHeight() + GridLineWidth()) * GetRowCount() <= GridClientHeight();
  const std::vector<int> fitted =
      GridStretchedColumnWidths(widths, width(), GridLineWidth(), checkRows, rowsFit);
  for (int c = 0; c < int(fitted.size()); ++c)
    if (fitted[std::size_t(c)] != widths[std::size_t(c)]) setColumnWidth(c, fitted[std::size_t(c)]);
}

void CCADStringGrid::FitColumnWidths(const std::vector<int>& widths, bool checkRows) {
  // Widths beyond the last column are ignored, and columns without an entry keep their width. The
  // other overload then fits the result.
  for (int c = 0; c < GetColCount() && c < int(widths.size()); ++c) setColumnWidth(c, widths[std::size_t(c)]);
  FitColumnWidths(checkRows);
}

int CCADStringGrid::MeasureText(const AnsiString& text, bool bold) const {
  if (text.empty()) return 0;
  QFont measured = font();
  measured.setBold(bold);
  return QFontMetrics(measured).horizontalAdvance(ToQ(text));
}

// Works on the current column, with row 0 measured like the others, and adds 10 pixels of room to
// the widest text.
void CCADStringGrid::AdjustColumnToText() {
  const int col = GetCol();
  if (col < 0 || col >= GetColCount()) return;
  int widest = 0;
  for (int r = 0; r < GetRowCount(); ++r) widest = std::max(widest, MeasureText(GetCell(col, r), false));
  setColumnWidth(col, widest + 10);
}

void CCADStringGrid::AdjustAllColumnsToText() {
  for (int c = 0; c < GetColCount(); ++c) {
    int widest = 0;
    for (int r = 0; r < GetRowCount(); ++r) widest = std::max(widest, MeasureText(GetCell(c, r), false));
    // One long text cannot take over the grid: in a grid 400 wide, a text of 300 gives a column of
    // 200 + 10 = 210.
    setColumnWidth(c, std::min(widest, width() / 2) + 10);
  }
}

// Works the answer out from the row heights instead of asking the scroll bar. The header goes
// first because it takes the place of row 0.
bool CCADStringGrid::IsScrollBar() const {
  std::vector<int> heights;
  if (!FHeader->isHidden() && GetRowCount() > 0) heights.push_back(FHeader->height());
  for (int r = 0; r < FModel->rowCount(); ++r) heights.push_back(rowHeight(r));
  return GridRowsHigherThan(heights, GridLineWidth(), GridClientHeight());
}

void CCADStringGrid::MakeSelectedRowVisible() {
  const int pitch = GetDefaultRowHeight() + GridLineWidth();
  // Counts whole rows only: a viewport of 200 with a pitch of 19 shows 10.
  const int visible = pitch > 0 ? viewport()->height() / pitch : 0;
  const int row = GetRow();
  const int top = GridTopRowForSelection(row, visible);
  // A negative row means that there is nothing to scroll.
  if (top < 0) return;
  const int viewRow = FModel->ViewRowOf(std::min(top, GetRowCount() - 1));
  // A target row that lies in the header has no view row and is skipped.
  if (viewRow >= 0 && viewRow < FModel->rowCount())
    scrollTo(FModel->index(viewRow, 0), QAbstractItemView::PositionAtTop);
}

void CCADStringGrid::ClearCells() {
  // Reset before ClearAll, whose Restyle makes the header read FSortColumn again.
  FSortColumn = -1;
  FModel->ClearAll();
}

// ----- drawing

void CCADStringGrid::OutStr(QPainter& painter, const QRect& rect, int x, int y, const AnsiString& text) {
  painter.save();
  painter.setClipRect(rect);
  // The painter's brush decides the background; without one, whatever was drawn before shows
  // through behind the text.
  if (painter.brush().style() != Qt::NoBrush) painter.fillRect(rect, painter.brush());
  const QFontMetrics metrics(painter.font());
  // drawText expects the baseline, so the ascent is added to make y the top of the text.
  painter.drawText(rect.left() + x, rect.top() + y + metrics.ascent(), ToQ(text));
  painter.restore();
}

void CCADStringGrid::OutStrAdjustLeft(QPainter& painter, const QRect& rect, int x, int y,
                                      const AnsiString& text) {
  OutStr(painter, rect, GridTextX(TGridTextAlign::Left, rect.width(), 0, x), y, text);
}

void CCADStringGrid::OutStrAdjustRight(QPainter& painter, const QRect& rect, int x, int y,
                                       const AnsiString& text) {
  const int w = QFontMetrics(painter.font()).horizontalAdvance(ToQ(text));
  OutStr(painter, rect, GridTextX(TGridTextAlign::Right, rect.width(), w, x), y, text);
}

void CCADStringGrid::OutStrAdjustCenter(QPainter& painter, const QRect& rect, int x, int y,
                                        const AnsiString& text) {
  const int w = QFontMetrics(painter.font()).horizontalAdvance(ToQ(text));
  OutStr(painter, rect, GridTextX(TGridTextAlign::Center, rect.width(), w, x), y, text);
}

// There are three ways to draw. Without DefaultDrawing, a fixed cell gets a frame and OnDrawCell
// does the rest. A fixed cell otherwise calls OnDrawCell first and writes its text afterwards,
// while an ordinary cell gets Qt's drawing first and OnDrawCell paints over it.
void CCADStringGrid::DrawCell(QPainter& painter, int col, int row, const QRect& rect,
                              const QStyleOptionViewItem& option, const QModelIndex& index) {
  const bool fixed = row < FModel->FixedRows || col < FModel->FixedCols;
  if (!DefaultDrawing) {
    QRect r = rect;
    if (fixed) {
      // A raised frame inside the cell.
      r.adjust(0, 0, -1, -1);
      painter.save();
      painter.setPen(palette().color(QPalette::Light));
      painter.drawLine(r.bottomLeft(), r.topLeft());
      painter.drawLine(r.topLeft(), r.topRight());
      painter.setPen(palette().color(QPalette::Dark));
      painter.drawLine(r.topRight(), r.bottomRight());
      painter.drawLine(r.bottomRight(), r.bottomLeft());
      painter.restore();
      painter.setPen(Qt::black);
      painter.setBrush(palette().button());
      r.adjust(1, 1, 0, 0);
    }
    QFont plain = font();
    painter.setFont(plain);
    if (OnDrawCell) OnDrawCell(painter, col, row, r);
    return;
  }
  if (fixed) {
    QFont cellFont = font();
    cellFont.setBold(row == 0 && col == FSortColumn);
    painter.setFont(cellFont);
    painter.setBrush(palette().button());
    painter.setPen(palette().color(QPalette::ButtonText));
    if (OnDrawCell) OnDrawCell(painter, col, row, rect);
    // Asked again because OnDrawCell may have switched DefaultDrawing off during the call. A font,
    // pen or brush that it set also applies to the text below.
    if (DefaultDrawing) {
      const AnsiString text = GetCell(col, row);
      if (CenterHeaders && FModel->FixedRows > 0 && row == 0)
        OutStrAdjustCenter(painter, rect, FTextMargin, kGridTextTop, text);
      else
        OutStrAdjustLeft(painter, rect, FTextMargin, kGridTextTop, text);
    }
    return;
  }
  // The call names the base class on purpose: CStringGridDelegate::paint would come back to
  // DrawCell and recurse without end.
  static_cast<CStringGridDelegate*>(itemDelegate())->QStyledItemDelegate::paint(&painter, option, index);
  if (OnDrawCell) OnDrawCell(painter, col, row, rect);
}

// ----- editing

void CCADStringGrid::SetEditText(int col, int row, const AnsiString& text) {
  // Guards the user's ways in, the cell editor and pasting. SetCell does not look at ReadOnly, so
  // code can still fill a read-only grid.
  if (ReadOnly) return;
  SetCell(col, row, text);
}

void CCADStringGrid::CopyToClipboard() {
  const int row = GetRow();
  // Copies the whole row when the grid selects by rows, otherwise the current cell alone.
  const AnsiString text = selectionBehavior() == QAbstractItemView::SelectRows
                              ? GridRowCopyText(GetRowCells(row))
                              : GetCell(GetCol(), row);
  QGuiApplication::clipboard()->setText(ToQ(text));
}

void CCADStringGrid::PasteFromClipboard() {
  const AnsiString text = GridPasteText(ToAnsi(QGuiApplication::clipboard()->text()));
  // An empty result leaves the cell as it is, so pasting cannot clear it.
  if (!text.empty()) SetEditText(GetCol(), GetRow(), text);
}

void CCADStringGrid::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::Copy)) {
    CopyToClipboard();
    event->accept();
    return;
  }
  if (event->matches(QKeySequence::Paste)) {
    PasteFromClipboard();
    event->accept();
    return;
  }
  QTableView::keyPressEvent(event);
}

// ----- mouse

bool CCADStringGrid::CellAt(const QPoint& viewportPos, int& col, int& row) const {
  const QModelIndex at = indexAt(viewportPos);
  // col and row are left untouched on failure, so callers set them to -1 first.
  if (!at.isValid()) return false;
  col = at.column();
  row = FModel->GridRowOf(at.row());
  return true;
}

// Only remembers where the press was; MouseUp acts on it.
void CCADStringGrid::MouseDown(Qt::MouseButton, int col, int row, TGridState state) {
  FMouseDownState = state;
  FSortedByClick = false;
  FMouseDownCol = col;
  FMouseDownRow = row;
}

// The column comes from the press, not from where the button is released. Sorting needs a left
// click on fixed row 0 that did not drag a column border.
void CCADStringGrid::MouseUp(Qt::MouseButton button) {
  if (SortByClick && !FSortedByClick && FModel->FixedRows > 0 && FMouseDownRow == 0 &&
      button == Qt::LeftButton && FMouseDownCol >= 0 && FMouseDownCol < GetColCount() &&
      FMouseDownState != gsColSizing) {
    SortStringGridByColumn(*this, FMouseDownCol);
    FSortedByClick = true;
  }
  // Sorting the same column again skips this, since its header is already bold.
  if (FSortedByClick && FMouseDownCol >= 0 && FMouseDownCol != FSortColumn) {
    FSortColumn = FMouseDownCol;
    FModel->Restyle();
    viewport()->update();
  }
  // Forgets the press, so a release without a new press does not sort again.
  FMouseDownCol = -1;
  FMouseDownRow = -1;
}

void CCADStringGrid::mousePressEvent(QMouseEvent* event) {
  QTableView::mousePressEvent(event);
  int col = -1, row = -1;
  CellAt(event->position().toPoint(), col, row);
  MouseDown(event->button(), col, row, gsNormal);
}

void CCADStringGrid::mouseReleaseEvent(QMouseEvent* event) {
  QTableView::mouseReleaseEvent(event);
  MouseUp(event->button());
}

void CCADStringGrid::mouseMoveEvent(QMouseEvent* event) {
  QTableView::mouseMoveEvent(event);
  UpdateCellHint(event->position().toPoint());
}

void CCADStringGrid::UpdateCellHint(const QPoint& viewportPos) {
  if (!ShowCellHints) return;
  int col = -1, row = -1;
  if (!CellAt(viewportPos, col, row) || row < FModel->FixedRows) {
    QToolTip::hideText();
    return;
  }
  if (col == FLastHintCol && row == FLastHintRow) return;
  const AnsiString text = GetCell(col, row);
  // A hint is shown only for a text that does not fit. A column of 64 with 1-pixel lines leaves
  // 62, so a text of 80 gets one and a text of 62 does not.
  if (columnWidth(col) - 2 * GridLineWidth() >= MeasureText(text, false)) {
    QToolTip::hideText();
    return;
  }
  QToolTip::showText(viewport()->mapToGlobal(viewportPos), ToQ(text), viewport());
  FLastHintCol = col;
  FLastHintRow = row;
}
