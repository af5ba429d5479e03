/*
 * Shows one grid of a cost breakdown as a string grid. Reload copies the texts into the widget's
 * own cells and fits the columns to them, while the look of a cell is worked out anew at each
 * paint: DrawCell gets it from InfoGridCellLook and hands it to PaintInfoCell. Texts therefore
 * change only through Reload, but the looks are read from the referenced breakdown whenever the
 * grid is drawn.
 */
#include "pricing/ui/info_grid_view.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPainter>

#include <algorithm>

namespace {

QColor ToQColor(const TInfoColor& c) { return QColor(c.R, c.G, c.B); }

}  // namespace

CInfoGridView::CInfoGridView(const CInfoCollection& collection, const CInfoGrid& grid, QWidget* parent)
    : CCADStringGrid(parent), FCollection(collection), FGrid(grid) {
  // The breakdown's grids: whole rows selected one at a time, columns sized by the user,
  // nothing edited, every cell drawn by the breakdown's rules.
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  ReadOnly = true;
  DefaultDrawing = false;
  CenterHeaders = true;
  ShowCellHints = true;
  AdjustRowHeightToFont = true;
  RestoreColumnSizes = false;
  SetDefaultRowHeight(17);
  Reload();
  // The frame of the current row and the total rows told by their texts follow the current row.
  connect(selectionModel(), &QItemSelectionModel::currentRowChanged, viewport(),
          [this] { viewport()->update(); });
}

void CInfoGridView::Reload() {
  // The header rows are released before the counts change and set again once the cells are filled,
  // so a new row count never meets the header count of the previous contents.
  SetFixedRows(0);
  SetColCount(FGrid.GetColCount());
  SetRowCount(FGrid.GetRowCount());
  for (int r = 0; r < FGrid.GetRowCount(); ++r)
    for (int c = 0; c < FGrid.GetColCount(); ++c) SetCell(c, r, FGrid.GetCell(c, r));
  SetFixedRows(FGrid.GetFixedRows());
  Loaded();
  FitColumnsToTexts();
}

TInfoNode* CInfoGridView::LinkedNode(int row) const { return FGrid.GetLinkedNode(row); }

AnsiString CInfoGridView::RowHint(int row) const {
  const TInfoGridProp& prop = GetGridProp(FGrid);
  // Row 0 is the header and has no hint, so the hints are shifted by one: row 1 reads element 0.
  // With three hints, rows 1 to 3 have one and row 4 gets an empty text.
  if (row < 1 || row > int(prop.ElemToolTips.size())) return AnsiString();
  return prop.ElemToolTips[std::size_t(row - 1)];
}

// A custom grid describes its columns by position. Other grids keep a position and a width for
// each column kind, so the kind placed at this column is searched for, leaving out the igcUnknown
// and igcAll markers. A column found in neither way gets 100.
int CInfoGridView::PreferredWidth(int col) const {
  const TInfoGridProp& prop = GetGridProp(FGrid);
  if (prop.Custom)
    return col < int(prop.Columns.size()) ? prop.Columns[std::size_t(col)].Width : 100;
  for (int t = igcUnknown + 1; t < igcAll; ++t)
    if (prop.ColIndex[std::size_t(t)] == col) return prop.ColWidth[std::size_t(t)];
  return 100;
}

void CInfoGridView::FitColumnsToTexts() {
  QFont bold = font();
  bold.setBold(true);
  const QFontMetrics regular(font()), strong(bold), header(horizontalHeader()->font());
  for (int c = 0; c < GetColCount(); ++c) {
    int widest = 0;
    for (int r = 0; r < GetRowCount(); ++r) {
      const QString text = QString::fromStdString(GetCell(c, r));
      if (text.isEmpty()) continue;
      // Rows drawn bold (totals, emphasised rows) are measured bold.
      const QFontMetrics& metrics = r == 0 ? header : strong;
      // Both widths are taken because a bold font need not be the wider one for every text, and a
      // row can be drawn either way.
      widest = std::max(widest, std::max(metrics.horizontalAdvance(text), regular.horizontalAdvance(text)));
    }
    // A widest text of 80 pixels gives 82 plus four text margins. A width of 0 means that no cell
    // had text, and the preferred width is used.
    SetColWidth(c, widest > 0 ? widest + 4 * kGridTextMargin + 2 : PreferredWidth(c));
  }
}

void CInfoGridView::DrawCell(QPainter& painter, int col, int row, const QRect& rect,
                             const QStyleOptionViewItem&, const QModelIndex&) {
  // Like the class library's grids, a grid always has a current row: the first data row until
  // the user picks another.
  const bool current = row == GetRow();
  // The cell's left edge and width go in because the bar comes back in the painter's own
  // coordinates, ready to fill without a further offset.
  const TInfoCellLook look =
      InfoGridCellLook(FCollection, FGrid, col, row, rect.left(), rect.width(), current);
  PaintInfoCell(*this, painter, rect, look);
}

// Clip, font, pen and brush are all changed here, so the painter's state is saved and restored
// around the cell; otherwise they would carry over into the next cell drawn.
void PaintInfoCell(CCADStringGrid& grid, QPainter& painter, const QRect& rect, const TInfoCellLook& look) {
  painter.save();
  painter.setClipRect(rect);
  const QColor background = ToQColor(look.Background);
  painter.fillRect(rect, background);
  if (look.HasBar) {
    // Bar.Right is exclusive: a bar from 10 to 30 fills 20 pixels, 10 to 29. A cell with a bar
    // shows no text, even when the look has one.
    painter.fillRect(QRect(look.Bar.Left, rect.top(), look.Bar.Right - look.Bar.Left, rect.height()),
                     ToQColor(kInfoBarColor));
  } else if (look.ShowText && !look.Text.empty()) {
    QFont font = grid.font();
    font.setBold(look.Bold);
    painter.setFont(font);
    painter.setPen(ToQColor(kInfoTextColor));
    painter.setBrush(background);
    switch (look.Align) {
      case TGridTextAlign::Right:
        grid.OutStrAdjustRight(painter, rect, look.XOffset, look.YOffset, look.Text);
        break;
      case TGridTextAlign::Center:
        grid.OutStrAdjustCenter(painter, rect, look.XOffset, look.YOffset, look.Text);
        break;
      case TGridTextAlign::Left:
        grid.OutStrAdjustLeft(painter, rect, look.XOffset, look.YOffset, look.Text);
        break;
    }
  }
  if (look.Frame) {
    painter.setPen(ToQColor(kInfoCurrentRowFrameColor));
    painter.setBrush(Qt::NoBrush);
    // A one-pixel pen draws a rectangle's right and bottom lines just outside its width and
    // height, where the clip would cut them off. Taking one pixel from each keeps all four sides
    // visible. The frame comes last so that neither background nor bar covers it.
    painter.drawRect(rect.adjusted(0, 0, -1, -1));
  }
  painter.restore();
}
