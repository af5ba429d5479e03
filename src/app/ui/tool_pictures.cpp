/*
 * Paints small pictures in code on a transparent square of kSize pixels, with coordinates fixed
 * for 48, so changing kSize alone would not scale them.
 */
#include "app/ui/tool_pictures.h"

#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int kSize = 48;

QPixmap Blank() {
  QPixmap pixmap(kSize, kSize);
  pixmap.fill(Qt::transparent);
  return pixmap;
}

}  // namespace

QPixmap RotationPicture() {
  QPixmap pixmap = Blank();
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(40, 40, 40), 2));
  p.drawLine(QPointF(8, 40), QPointF(44, 40));
  p.setPen(QPen(QColor(200, 30, 30), 2));
  p.drawLine(QPointF(8, 40), QPointF(34, 14));
  p.setPen(QPen(QColor(30, 80, 200), 1.5));
  // The arc's box is centred on the vertex (8, 40) with radius 22. Qt counts angles in sixteenths
  // of a degree, so 45 * 16 reaches the red line.
  p.drawArc(QRectF(-14, 18, 44, 44), 0, 45 * 16);
  const QPointF tip(22.6, 24.4);
  p.drawLine(tip, tip + QPointF(0, 6));
  p.drawLine(tip, tip + QPointF(5, 2));
  return pixmap;
}

QPixmap CornerPicture(bool chamfered) {
  QPixmap pixmap = Blank();
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(160, 160, 160), 1, Qt::DashLine));
  p.drawLine(QPointF(8, 8), QPointF(8, 40));
  p.drawLine(QPointF(8, 40), QPointF(40, 40));
  QPainterPath path(QPointF(8, 8));
  // Both cuts start 16 pixels from the corner (8, 40); the rounded one uses that corner as its
  // control point.
  path.lineTo(QPointF(8, 24));
  if (chamfered) path.lineTo(QPointF(24, 40));
  else path.quadTo(QPointF(8, 40), QPointF(24, 40));
  path.lineTo(QPointF(40, 40));
  p.setPen(QPen(QColor(200, 30, 30), 2));
  p.drawPath(path);
  return pixmap;
}
