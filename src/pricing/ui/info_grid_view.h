// The widget of a breakdown grid: the program's string grid showing the cells of one grid of a
// cost breakdown, drawn by the breakdown's rules (row colours by level, total rows, right-aligned
// numbers, the bars of the Graph column). The breakdown keeps the grid's records; the widget
// only shows them and may be dropped at any time, but must go before the breakdown does.
#pragma once

#include "foundation/ui/string_grid.h"
#include "pricing/info_collection.h"
#include "pricing/info_panels.h"

class CInfoGridView : public CCADStringGrid {
  Q_OBJECT
public:
  CInfoGridView(const CInfoCollection& collection, const CInfoGrid& grid, QWidget* parent = nullptr);

  const CInfoCollection& Collection() const { return FCollection; }
  const CInfoGrid& InfoGrid() const { return FGrid; }

  // Takes the grid's cells again, after the breakdown has written to it.
  void Reload();
  // The node that explains a row, null when none; the hint the writer left for it, empty when
  // none.
  TInfoNode* LinkedNode(int row) const;
  AnsiString RowHint(int row) const;

  void DrawCell(QPainter& painter, int col, int row, const QRect& rect,
                const QStyleOptionViewItem& option, const QModelIndex& index) override;

private:
  // Each column as wide as its widest text; a column without text (marker, graph) keeps its
  // preferred width.
  void FitColumnsToTexts();
  int PreferredWidth(int col) const;

  const CInfoCollection& FCollection;
  const CInfoGrid& FGrid;
};

// Paints a cell as the look says: background, then a bar or the text, then the frame.
void PaintInfoCell(CCADStringGrid& grid, QPainter& painter, const QRect& rect,
                   const TInfoCellLook& look);
