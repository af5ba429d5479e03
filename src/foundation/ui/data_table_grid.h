// TDataTableGrid: a string grid bound to a table of the price file. It shows the table's records
// one per row under a header row, moves the table's cursor with the selected row, writes typed
// values back into the table, appends a record on Insert and deletes one on Delete, explains the
// column under the mouse in a memo and sorts the table's records by a header click. Which
// fields it shows is its column set; without one it shows every visible field of the table.
#pragma once

#include <memory>

#include "foundation/data_table.h"
#include "foundation/data_table_grid.h"
#include "foundation/ui/string_grid.h"

class QLineEdit;
class QPlainTextEdit;

class TDataTableGrid : public CCADStringGrid {
  Q_OBJECT
public:
  explicit TDataTableGrid(QWidget* owner = nullptr);
  ~TDataTableGrid() override;

  // Shapes the grid for the column set: its columns and the caption row.
  void ApplyDTColumns();
  void FillWithDataTableValues(bool writeCaptionRow);
  void FillCurrentRowWithDataTableValues();
  AnsiString GetToolTip(int col) const;
  // Moves the table's cursor to the record of the row. Always allows the selection.
  bool SelectCell(int col, int row);
  void SetEditText(int col, int row, const AnsiString& text) override;
  void AdjustAllColumnsToText() override;
  // Writes every row, fixed rows included, as semicolon-separated text; a file that cannot be
  // written is reported to the user and gives false.
  bool ExportToCSVFile(const AnsiString& path);
  // Writes the table's current value of the field into the current row.
  void FillDataTableField(const AnsiString& fieldName);
  // Reads the column set from the grid's "DTColumnsView" property when it has one, shapes the
  // grid and restores its column widths.
  void Loaded() override;

  // The "DTColumnsView" text: written only when the set is not empty.
  AnsiString WriteColumns() const;
  void ReadColumns(const AnsiString& text);

  // The Insert and Delete keys.
  void InsertRecord();
  void DeleteRecord();

  void MouseUp(Qt::MouseButton button) override;
  // The mouse has left the grid: the memo explains the current column again.
  void MyMouseLeave();

  bool ShowFieldCaptionInTooltips = false;
  bool FMouseLeaveTracked = false;
  TDataTable* DataTable = nullptr;
  QPlainTextEdit* ToolTipMemo = nullptr;
  QLineEdit* SelectedCellEdit = nullptr;
  const std::unique_ptr<TDTGridColumns> DTColumns;
  int FSizingOffset = 0;
  int FSizingPos = 0;
  int FSizingIndex = -1;
  bool InsertAddsRecord = true;

protected:
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

private:
  // The column's definition when the grid has visible definitions, else null.
  TDTGridColumn* VisibleDefinition(int col) const;
  bool HasVisibleDefinitions() const { return DTColumns->GetVisibleCount() > 0; }
  // The text the table holds for the cell, or the cell's text when it cannot be read.
  AnsiString StoredText(int col, int row);
  void ShowToolTip(int col);
  void CloseEditor();
};

// Sorts the grid's table by the column (without a table, the grid's rows); a filtered table is
// not sorted.
void SortDataTableGridByColumn(TDataTableGrid& grid, int column);
