/*
 * Keeps a string grid and the cursor of a table in step, with record r - 1 shown in grid row r
 * below the header row 0. Filling walks the records into the cells, and selecting a cell moves the
 * table's cursor to its record. An accepted edit is written to that record and then read back into
 * the cell, so the cell shows what the table holds. With visible column definitions the cells come
 * through them; without, the table's own fields are used and a grid column is first converted to a
 * field index. The table is borrowed and may be null.
 */
#include "foundation/ui/data_table_grid.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>

#include <algorithm>

#include "foundation/assertion.h"
#include "foundation/message_dialog.h"
#include "foundation/system_helpers.h"

namespace {

QString ToQ(const AnsiString& text) { return QString::fromStdString(text); }

}  // namespace

TDataTableGrid::TDataTableGrid(QWidget* owner)
    : CCADStringGrid(owner), DTColumns(std::make_unique<TDTGridColumns>(this)) {
  // A data-table grid is there to edit its table.
  setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                  QAbstractItemView::AnyKeyPressed);
}

// The table is not the grid's; the column set goes with the grid.
TDataTableGrid::~TDataTableGrid() = default;

TDTGridColumn* TDataTableGrid::VisibleDefinition(int col) const {
  return HasVisibleDefinitions() ? DTColumns->GetVisibleColumn(col) : nullptr;
}

// ------------------------------------------------------------------ column set

void TDataTableGrid::ApplyDTColumns() {
  const int count = DTColumns->GetVisibleCount();
  // With no visible definition the grid keeps its present shape; Loaded then takes the column
  // count from the table.
  if (count == 0) return;
  SetColCount(count);
  // The header row and one row below it; the next fill sets the real number of rows.
  SetRowCount(2);
  for (int c = 0; c < count; ++c) SetCell(c, 0, DTColumns->GetVisibleColumn(c)->Caption);
  if (AutoFitColumnWidths) FitColumnWidths(true);
}

AnsiString TDataTableGrid::WriteColumns() const {
  return DTColumns->GetCount() > 0 ? DTColumns->WriteText() : AnsiString();
}

void TDataTableGrid::ReadColumns(const AnsiString& text) {
  // An EReadError raised by a damaged text passes on to the caller; Loaded catches it and reports
  // it.
  DTColumns->ReadText(text);
  if (AutoFitColumnWidths) FitColumnWidths(true);
}

void TDataTableGrid::Loaded() {
  const QVariant stored = property("DTColumnsView");
  if (stored.isValid() && !stored.toString().isEmpty()) {
    try {
      ReadColumns(stored.toString().toStdString());
    } catch (const EReadError& e) {
      // a damaged column set leaves the grid showing the table's own fields
      ShowError(e.Message());
    }
  }
  // The columns exist before their widths are restored.
  ApplyDTColumns();
  // ApplyDTColumns did nothing in this case, so the columns are made here, before the base class
  // restores their widths.
  if (!HasVisibleDefinitions() && DataTable) SetColCount(DataTable->GetFieldCount());
  CCADStringGrid::Loaded();
}

// ------------------------------------------------------------------ filling

void TDataTableGrid::FillWithDataTableValues(bool writeCaptionRow) {
  ZASSERT(DataTable != NULL);
  // The fill still ends here for a null table if the assertion lets the program go on.
  if (!DataTable) return;
  if (!DataTable->IsActive()) DataTable->Open();
  if (HasVisibleDefinitions()) {
    const int count = DataTable->GetRecordCount();
    const int cols = DTColumns->GetVisibleCount();
    // One row more than there are records, for the header: 5 records give 6 rows, and record k
    // goes to row k + 1. The caption row itself is not written in this branch, whatever
    // writeCaptionRow says; ApplyDTColumns writes it.
    SetRowCount(count + 1);
    // The loop reads through the table's cursor. Rewinding comes after the row count is set,
    // because a change of the current cell would run SelectCell and move that cursor.
    DataTable->First();
    for (int k = 0; k < count; ++k) {
      for (int c = 0; c < cols; ++c)
        SetCell(c, k + 1, DTGridFieldText(*DataTable, *DTColumns->GetVisibleColumn(c)));
      DataTable->Next();
    }
  } else {
    DataTable->FillStringGridWithAllTableValues(*this, writeCaptionRow,
                                                !(RestoreColumnSizes && FColumnsRestored));
  }
  if (DataTable->GetRecordCount() > 0) {
    SetFixedRows(1);
    // The first column that is not fixed, held within the grid: 1 fixed column of 4 gives column
    // 1, 1 fixed of 1 gives column 0. The inner limit keeps the result at 0 when there are no
    // columns.
    const int col = std::min(GetFixedCols(), std::max(0, GetColCount() - 1));
    SetRow(1);
    SetCol(col);
    // Called directly because currentChanged does not fire when this cell was already the current
    // one, and the loop above has moved the table's cursor away from the first record.
    SelectCell(col, 1);
  }
}

// Reads the record at the table's cursor and writes it into the grid's current row without
// checking that they belong together. The caller must have placed the cursor, as InsertRecord does
// by selecting the new row.
void TDataTableGrid::FillCurrentRowWithDataTableValues() {
  if (!DataTable) return;
  if (HasVisibleDefinitions()) {
    const int row = GetRow();
    for (int c = 0; c < DTColumns->GetVisibleCount(); ++c)
      SetCell(c, row, DTGridFieldText(*DataTable, *DTColumns->GetVisibleColumn(c)));
  } else {
    DataTable->FillStringGridRowWithAllFieldsValues(*this);
  }
}

void TDataTableGrid::FillDataTableField(const AnsiString& fieldName) {
  const AnsiString upper = UpperCaseAscii(fieldName);
  // Counts only the visible definitions before the match, since hidden ones have no grid column.
  // With A visible, B hidden and C visible, C goes to column 1.
  int visibleIndex = 0;
  for (std::int32_t i = 0; i < DTColumns->GetCount(); ++i) {
    TDTGridColumn* column = DTColumns->GetItem(i);
    if (column->UpperFieldName == upper) {
      if (column->Visible && DataTable) SetCell(visibleIndex, GetRow(), DataTable->GetField(column->FieldName));
      // The first definition with this name ends the search, even a hidden one, which writes
      // nothing.
      return;
    }
    if (column->Visible) ++visibleIndex;
  }
}

// ------------------------------------------------------------------ selection and tooltips

AnsiString TDataTableGrid::GetToolTip(int col) const {
  if (HasVisibleDefinitions()) {
    const TDTGridColumn* column = DTColumns->GetVisibleColumn(col);
    // A column outside the visible definitions has no tooltip.
    if (!column) return AnsiString();
    return ShowFieldCaptionInTooltips ? column->Caption + " : " + column->ToolTip : column->ToolTip;
  }
  if (!DataTable || col < 0 || col >= DataTable->GetVisibleFieldsCount()) return AnsiString();
  const AnsiString tip = DataTable->GetToolTipForField(col);
  return ShowFieldCaptionInTooltips ? DataTable->GetCaptionForField(col) + " : " + tip : tip;
}

void TDataTableGrid::ShowToolTip(int col) {
  if (!ToolTipMemo) return;
  const QString tip = ToQ(GetToolTip(col));
  // Mouse moves call this again and again; setting the same text each time would reset the memo's
  // cursor and scroll position.
  if (ToolTipMemo->toPlainText() != tip) ToolTipMemo->setPlainText(tip);
}

bool TDataTableGrid::SelectCell(int col, int row) {
  ShowToolTip(col);
  if (DataTable) {
    try {
      // Row 1 is record 0. A failure is reported, but the cell stays selected.
      DataTable->GotoRecord(row - 1);
    } catch (const Exception& e) {
      ShowError(e.Message());
    }
    if (SelectedCellEdit) SelectedCellEdit->setText(ToQ(GetCell(col, row)));
  }
  return true;
}

void TDataTableGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  CCADStringGrid::currentChanged(current, previous);
  // Selections by mouse, keyboard and code all arrive here. Qt counts the model's rows, while
  // SelectCell expects a grid row with the header counted, so the row is converted first.
  if (current.isValid()) SelectCell(current.column(), Model()->GridRowOf(current.row()));
}

void TDataTableGrid::mouseMoveEvent(QMouseEvent* event) {
  CCADStringGrid::mouseMoveEvent(event);
  FMouseLeaveTracked = true;
  int col = -1, row = -1;
  if (ToolTipMemo && CellAt(event->position().toPoint(), col, row)) ShowToolTip(col);
}

void TDataTableGrid::leaveEvent(QEvent* event) {
  CCADStringGrid::leaveEvent(event);
  MyMouseLeave();
}

void TDataTableGrid::MyMouseLeave() {
  FMouseLeaveTracked = false;
  if (ToolTipMemo && GetCol() >= 0) ShowToolTip(GetCol());
}

// ------------------------------------------------------------------ editing

AnsiString TDataTableGrid::StoredText(int col, int row) {
  try {
    // Moves the table's cursor to the record of the row as a side effect. A row without a record
    // gives back the cell's own text.
    if (!DataTable || !DataTable->GotoRecord(row - 1)) return GetCell(col, row);
    if (TDTGridColumn* column = VisibleDefinition(col)) return DTGridFieldText(*DataTable, *column);
    // The conversion changes its argument in place, so the lambda works on a copy of the column
    // number and returns the field index.
    return DataTable->GetFieldByIndex([&] {
      std::int32_t index = col;
      DataTable->AdjustFieldIndexForInvisibleFields(index);
      return index;
    }());
  } catch (const Exception&) {
    // a record that cannot be read keeps what the cell shows
    return GetCell(col, row);
  }
}

void TDataTableGrid::SetEditText(int col, int row, const AnsiString& text) {
  // An editor closed without a change ends here, so the table is not written.
  if (ReadOnly || GetCell(col, row) == text) return;
  // The cell takes the typed text first. The refusals below that report an error must therefore
  // put the stored text back.
  CCADStringGrid::SetEditText(col, row, text);
  if (!DataTable || DataTable->ReadOnly) return;
  if (DTTableRefusesChanges(*DataTable)) {
    // The price file is read-only once it has been checked: a changed value could never be
    // written back, and a table left modified would trip the store when it is closed.
    SetCell(col, row, StoredText(col, row));
    ShowError(kTableReadOnlyText);
    return;
  }
  try {
    if (!DataTable->GotoRecord(row - 1)) return;
    TDTGridColumn* column = VisibleDefinition(col);
    std::uint8_t kind = dtftString;
    if (column) {
      kind = column->FieldType;
    } else {
      std::int32_t index = col;
      DataTable->AdjustFieldIndexForInvisibleFields(index);
      // Checked before GetFieldDef, since a grid column need not have a field behind it.
      if (index < 0 || index >= DataTable->GetFieldCount()) return;
      kind = DataTable->GetFieldDef(index)->FieldType;
    }
    // The code column shows the record's code; it is not a field to write.
    if (column && column->FieldName == kDTCodeFieldName) {
      SetCell(col, row, StoredText(col, row));
      return;
    }
    // The text is checked against the field's kind before anything is written, so an invalid entry
    // leaves the record as it was.
    const TDTGridEditValue value = ReadDTGridEdit(kind, text);
    if (!value.Valid) {
      // The table keeps its value and the cell shows it again.
      SetCell(col, row, StoredText(col, row));
      ShowError(value.ErrorText);
      return;
    }
    if (column) {
      WriteDTGridEdit(*DataTable, *column, value);
    } else {
      std::int32_t index = col;
      DataTable->AdjustFieldIndexForInvisibleFields(index);
      // The table's own fields have no column definition; a temporary one lets numbers go through
      // the same writer as defined columns.
      TDTGridColumn field;
      field.SetFieldName(DataTable->GetFieldDef(index)->Name);
      field.FieldType = kind;
      if (kind == dtftInt || kind == dtftFloat)
        WriteDTGridEdit(*DataTable, field, value);
      else
        DataTable->SetFieldByIndex(col, text);
    }
    // Read back from the table, so the cell shows the value as stored rather than as typed.
    SetCell(col, row, StoredText(col, row));
  } catch (const Exception& e) {
    SetCell(col, row, StoredText(col, row));
    ShowError(e.Message());
  }
}

// ------------------------------------------------------------------ keys

void TDataTableGrid::CloseEditor() {
  if (state() != QAbstractItemView::EditingState) return;
  if (QWidget* editor = indexWidget(currentIndex())) {
    // Committing comes first, because closing the editor alone would drop the typed text.
    commitData(editor);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
  }
}

void TDataTableGrid::InsertRecord() {
  if (!DataTable) return;
  if (!DataTable->ReadOnly && InsertAddsRecord) {
    if (DTTableRefusesChanges(*DataTable)) {
      // The price file is read-only once it has been checked; a new record could not be kept.
      ShowError(kTableReadOnlyText);
      return;
    }
    try {
      // An open edit is finished before the append: committing it moves the cursor to the edited
      // record, which must not happen once the new record is current.
      CloseEditor();
      DataTable->Append(-1);
      SetRowCount(GetRowCount() + 1);
      // The new row is selectable only below the header row.
      if (GetRowCount() > 1 && GetFixedRows() == 0) SetFixedRows(1);
      const int col = std::min(GetFixedCols(), std::max(0, GetColCount() - 1));
      // Selecting the new row runs SelectCell, which puts the table's cursor on its record for the
      // fill below. With 4 records the grid grows from 5 rows to 6, and the new row 5 is record 4.
      SetRow(GetRowCount() - 1);
      SetCol(col);
      FillCurrentRowWithDataTableValues();
      setFocus();
    } catch (const Exception&) {
      // a table that cannot take a record (closed, no code) adds nothing; the grid stays usable
    }
  }
  // Also reached when no record was added.
  if (GetRowCount() > 1 && GetFixedRows() == 0) SetFixedRows(1);
}

void TDataTableGrid::DeleteRecord() {
  if (!DataTable || DataTable->ReadOnly) return;
  if (state() == QAbstractItemView::EditingState) return;
  const int row = GetRow();
  // Row 0 is the header and has no record; a negative row means nothing is selected.
  if (row <= 0 || row >= GetRowCount()) return;
  if (DTTableRefusesChanges(*DataTable)) {
    ShowError(kTableReadOnlyText);
    return;
  }
  if (!ShowConfirmation(kDTDeleteRecordText)) return;
  try {
    // The cursor is placed again just before deleting, so that the record of the selected row is
    // the one removed.
    DataTable->SetCurrentRecord(row - 1);
    DataTable->Delete();
    // The rows below move up by one and the last is dropped, which saves a full refill. Deleting
    // row 2 of 5 copies rows 3 and 4 into 2 and 3 and leaves 4 rows.
    for (int r = row; r + 1 < GetRowCount(); ++r)
      for (int c = 0; c < GetColCount(); ++c) SetCell(c, r, GetCell(c, r + 1));
    SetRowCount(GetRowCount() - 1);
    setFocus();
    // The selection may keep its row number while another record has moved into that row. No
    // selection change need be reported then, so the cursor is set by hand.
    DataTable->SetCurrentRecord(GetRow() - 1);
  } catch (const Exception&) {
    // a record that cannot be deleted stays; the grid shows the table as it is
  }
}

void TDataTableGrid::keyPressEvent(QKeyEvent* event) {
  // Only the bare keys act on records; combinations such as Shift+Insert go to the base class, as
  // do all keys without a table.
  if (DataTable && event->modifiers() == Qt::NoModifier) {
    if (event->key() == Qt::Key_Insert) {
      InsertRecord();
      event->accept();
      return;
    }
    if (event->key() == Qt::Key_Delete) {
      DeleteRecord();
      event->accept();
      return;
    }
  }
  CCADStringGrid::keyPressEvent(event);
}

// ------------------------------------------------------------------ sorting and fitting

void TDataTableGrid::MouseUp(Qt::MouseButton button) {
  // Sorts only when the button was pressed on a column of the header row and was not dragging a
  // column border.
  if (SortByClick && button == Qt::LeftButton && GetFixedRows() > 0 &&
      FMouseDownState != gsColSizing && FMouseDownRow == 0 && FMouseDownCol >= 0 &&
      FMouseDownCol < GetColCount()) {
    if (!DataTable || !DataTable->GetFiltered()) {
      FSortedByClick = true;
      SortDataTableGridByColumn(*this, FMouseDownCol);
    } else {
      // The keys come from the cells, which show only the filtered records.
      FMouseDownCol = -1;
    }
  }
  CCADStringGrid::MouseUp(button);
}

void TDataTableGrid::AdjustAllColumnsToText() {
  for (int c = 0; c < GetColCount(); ++c) {
    const TDTGridColumn* column = VisibleDefinition(c);
    // Columns with a nonzero tag are measured in bold.
    const bool bold = column && column->Tag != 0;
    int widest = 0;
    for (int r = 0; r < GetRowCount(); ++r) widest = std::max(widest, MeasureText(GetCell(c, r), bold));
    // The text may take at most half the grid's width, plus 10 pixels. In a grid 600 wide, text of
    // 80 gives 90 and text of 420 gives 310.
    setColumnWidth(c, std::min(widest, width() / 2) + 10);
  }
}

bool TDataTableGrid::ExportToCSVFile(const AnsiString& path) {
  try {
    ExportStringGridToCSVFile(*this, path);
    return true;
  } catch (const Exception& e) {
    ShowError(e.Message());
    return false;
  }
}

void SortDataTableGridByColumn(TDataTableGrid& grid, int column) {
  TDataTable* table = grid.DataTable;
  if (!table) {
    SortStringGridByColumn(grid, column);
    return;
  }
  if (table->GetFiltered()) return;
  // A grid filled without a column set has no kinds: read it from the cells as a string grid does.
  const TDTGridColumn* definition =
      grid.DTColumns->GetVisibleCount() > 0 ? grid.DTColumns->GetVisibleColumn(column) : nullptr;
  const std::uint8_t kind = definition ? definition->FieldType : DetectSortKind(grid, column);
  int newRow = -1;
  // When the sort reports false the grid is left as it is, without a refill.
  if (!SortDataTableRecordsByGridColumn(*table, grid, column, kind, grid.GetRow(), newRow)) return;
  try {
    grid.FillWithDataTableValues(true);
  } catch (const Exception&) {
    // the records are sorted; a grid that cannot show them keeps its old rows
    return;
  }
  // The refill selects the first record, so the row handed back by the sort is selected only now;
  // -1 leaves the refill's selection.
  if (newRow >= 0) grid.SetRow(newRow);
}
