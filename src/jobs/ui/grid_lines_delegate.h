// The grid lines of the plan lists: each cell's right and bottom edge, drawn over the cell as the
// style drew it. A style sheet for them would take over the cells' painting, and a selected row
// then shows neither its highlight nor its texts.
#pragma once

#include <QPainter>
#include <QStyledItemDelegate>

class TGridLinesDelegate : public QStyledItemDelegate {
public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyledItemDelegate::paint(painter, option, index);
    painter->save();
    painter->setPen(option.palette.color(QPalette::Mid));
    painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
    painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
    painter->restore();
  }
};
