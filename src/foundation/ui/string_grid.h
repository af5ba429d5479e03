// CCADStringGrid: the program's grid of texts. A table view over a model of its own that keeps
// the cells of every row; row 0 is drawn as the header when the grid has fixed rows. It fits
// its rows to the font and its columns to its width or texts, shows the whole text of a narrow
// cell as a hint, sorts by a click on a header cell, copies and pastes with Ctrl+C and Ctrl+V
// and keeps its column widths in the settings store between runs.
#pragma once

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QStyledItemDelegate>
#include <QTableView>

#include <cstdint>
#include <functional>
#include <vector>

#include "foundation/grid_sort.h"
#include "foundation/string_grid.h"
#include "foundation/types.h"

class CCADStringGrid;

// The cells of a grid, every row (fixed rows included), as the view shows them.
class CStringGridModel : public QAbstractTableModel {
  Q_OBJECT
public:
  explicit CStringGridModel(CCADStringGrid* grid);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  // Rows of the grid before the first row of the view: 1 when row 0 is the header.
  int HeaderRows() const { return FixedRows > 0 ? 1 : 0; }
  int ViewRowOf(int gridRow) const { return gridRow - HeaderRows(); }
  int GridRowOf(int viewRow) const { return viewRow + HeaderRows(); }

  const AnsiString& Cell(int col, int row) const;
  void SetCell(int col, int row, const AnsiString& text);
  void SetRowCount(int count);
  void SetColCount(int count);
  void SetFixedRows(int count);
  void SetFixedCols(int count);
  void ClearAll();
  // Tells the view that how the header or fixed cells look has changed.
  void Restyle();

  std::vector<std::vector<AnsiString>> Cells;  // [row][column]
  int Cols = 0;
  int FixedRows = 0;
  int FixedCols = 0;

private:
  CCADStringGrid* Grid;
};

// The header of a grid: row 0 when the grid has fixed rows. Passes presses and releases to the
// grid's mouse handling, telling whether a press starts a column resize.
class CStringGridHeader : public QHeaderView {
  Q_OBJECT
public:
  explicit CStringGridHeader(CCADStringGrid* grid);

protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  bool IsOnSectionBorder(int x) const;
  CCADStringGrid* Grid;
};

class CStringGridDelegate : public QStyledItemDelegate {
  Q_OBJECT
public:
  explicit CStringGridDelegate(CCADStringGrid* grid);
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;

private:
  CCADStringGrid* Grid;
};

// The interaction state of a grid at a button press.
enum TGridState : std::uint8_t {
  gsNormal = 0,
  gsSelecting = 1,
  gsRowSizing = 2,
  gsColSizing = 3,
  gsRowMoving = 4,
  gsColMoving = 5
};

class CCADStringGrid : public QTableView, public ISortableStringGrid {
  Q_OBJECT
public:
  explicit CCADStringGrid(QWidget* owner = nullptr);
  // Keeps the column widths when RestoreColumnSizes is set and the grid has an owner.
  ~CCADStringGrid() override;

  // The cells as tables and owners fill them (grid rows count the header row 0).
  int GetColCount() const override;
  void SetColCount(int count) override;
  int GetRowCount() const override;
  void SetRowCount(int count) override;
  int GetFixedRows() const override;
  void SetFixedRows(int count) override;
  int GetFixedCols() const;
  void SetFixedCols(int count);
  AnsiString GetCell(int col, int row) const override;
  void SetCell(int col, int row, const AnsiString& text) override;
  int GetColWidth(int col) const override;
  void SetColWidth(int col, int width) override;
  int GetRow() const override;
  void SetRow(int row) override;
  int GetCol() const;
  void SetCol(int col);
  int GetWidth() const override;
  int GetDefaultRowHeight() const;
  void SetDefaultRowHeight(int height);
  int GridLineWidth() const;
  // The cells of one row.
  std::vector<AnsiString> GetRowCells(int row) const;
  // The text of a whole row as the class library's rows give it: each cell and a line break.
  AnsiString GetRowText(int row) const;

  // To be called once the owner has set the grid's properties and name: restores the column
  // widths, then fits rows and columns.
  virtual void Loaded();

  void FitColumnWidths(bool checkRows);
  void FitColumnWidths(const std::vector<int>& widths, bool checkRows);
  void FitRowHeights();
  void AdjustRowHeight();
  virtual void AdjustColumnToText();
  virtual void AdjustAllColumnsToText();
  void MakeSelectedRowVisible();
  void ClearCells();
  bool IsScrollBar() const;

  void OutStrAdjustLeft(QPainter& painter, const QRect& rect, int x, int y, const AnsiString& text);
  void OutStrAdjustRight(QPainter& painter, const QRect& rect, int x, int y, const AnsiString& text);
  void OutStrAdjustCenter(QPainter& painter, const QRect& rect, int x, int y, const AnsiString& text);

  // A typed or pasted text for a cell. A read-only grid keeps its cells.
  virtual void SetEditText(int col, int row, const AnsiString& text);
  // Draws one cell of the view (not the header).
  virtual void DrawCell(QPainter& painter, int col, int row, const QRect& rect,
                        const QStyleOptionViewItem& option, const QModelIndex& index);

  // The header's name of the key the column widths are kept under: the base key and
  // "\Grid Settings".
  static AnsiString GridSettingsKey();
  // The name the widths are kept under: the name of the grid's form.
  AnsiString OwnerName() const;

  // Ctrl+C and Ctrl+V.
  void CopyToClipboard();
  void PasteFromClipboard();

  CStringGridModel* Model() const { return FModel; }
  CStringGridHeader* Header() const { return FHeader; }

  // Properties the owner sets.
  bool AutoFitColumnWidths = false;
  bool AutoFitRowHeights = false;
  bool AdjustRowHeightToFont = false;
  bool RestoreColumnSizes = false;
  bool ShowCellHints = false;
  bool CenterHeaders = false;
  bool ReadOnly = false;
  bool SortByClick = false;
  // Off: every cell is drawn only by OnDrawCell.
  bool DefaultDrawing = true;
  std::function<void(QPainter& painter, int col, int row, const QRect& rect)> OnDrawCell;

  // State.
  int FLastHintCol = -1;
  int FLastHintRow = -1;
  bool FColumnsRestored = false;
  bool FSortedByClick = false;
  int FMouseDownCol = -1;
  int FMouseDownRow = -1;
  int FSortColumn = -1;
  int FTextMargin = kGridTextMargin;
  std::uint8_t FMouseDownState = gsNormal;

  // The mouse handling of the class library's grid, fed by the view and by the header.
  virtual void MouseDown(Qt::MouseButton button, int col, int row, TGridState state);
  virtual void MouseUp(Qt::MouseButton button);

protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  // Shows or cancels the hint of the cell under the mouse.
  void UpdateCellHint(const QPoint& viewportPos);
  // The grid cell under a point of the viewport; false when there is none.
  bool CellAt(const QPoint& viewportPos, int& col, int& row) const;
  // The height the rows have to fill: the view and its header.
  int GridClientHeight() const;
  int MeasureText(const AnsiString& text, bool bold) const;

private:
  void OutStr(QPainter& painter, const QRect& rect, int x, int y, const AnsiString& text);
  CStringGridModel* FModel;
  CStringGridHeader* FHeader;
  bool FHadOwner = false;
};
