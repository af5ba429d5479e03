// The pictures of the numeric-coordinates panel, drawn at 16 x 16 pixels.
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <cmath>

#include "editor/ui/numeric_coordinates_form.h"

namespace {

// Draw places its shapes with literal coordinates for a 16-pixel square, so a new size here alone
// would change the canvas but not the pictures on it.
constexpr int kSize = 16;

QPen Pen(const QColor& colour, double width = 1.2) {
  QPen pen(colour, width);
  pen.setCapStyle(Qt::RoundCap);
  pen.setJoinStyle(Qt::RoundJoin);
  return pen;
}

// Leaves the painter with neither pen nor brush: later outlines stay unfilled, but a caller must
// set a pen before it draws more lines. Draw therefore puts the dot last in each case that has
// one.
void Dot(QPainter& p, double x, double y, const QColor& colour) {
  p.setPen(Qt::NoPen);
  p.setBrush(colour);
  p.drawEllipse(QPointF(x, y), 2.2, 2.2);
  p.setBrush(Qt::NoBrush);
}

void Arrow(QPainter& p, QPointF from, QPointF to) {
  p.drawLine(from, to);
  const QPointF d = to - from;
  const double len = std::hypot(d.x(), d.y());
  // Equal end points give no direction; stopping here avoids a division by zero.
  if (len <= 0) return;
  // u points along the shaft and n across it; each barb runs 3 back and 2 aside. From (8, 8) to
  // (15, 8), u is (1, 0) and n is (0, 1), so the barbs end at (12, 10) and (12, 6).
  const QPointF u = d / len, n(-u.y(), u.x());
  p.drawLine(to, to - 3 * u + 2 * n);
  p.drawLine(to, to - 3 * u - 2 * n);
}

void Letter(QPainter& p, const QRectF& box, const QString& text, int pixelSize, const QColor& colour) {
  QFont font("Liberation Sans");
  // A size in pixels keeps the letter fitted to its box whatever the screen's resolution.
  font.setPixelSize(pixelSize);
  font.setBold(true);
  p.setFont(font);
  p.setPen(colour);
  p.drawText(box, Qt::AlignCenter, text);
}

QIcon Draw(int role) {
  QPixmap pixmap(kSize, kSize);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor ink(40, 40, 40), mark(200, 30, 30), blue(30, 80, 200);
  p.setPen(Pen(ink));
  switch (role) {
    case niStartPoint:
      p.drawLine(QPointF(3, 12), QPointF(13, 4));
      Dot(p, 3, 12, mark);
      break;
    case niEndPoint:
      p.drawLine(QPointF(3, 12), QPointF(13, 4));
      Dot(p, 13, 4, mark);
      break;
    case niLength:
      p.setPen(Pen(blue));
      Arrow(p, QPointF(8, 8), QPointF(15, 8));
      Arrow(p, QPointF(8, 8), QPointF(1, 8));
      break;
    case niAngle:
      p.drawLine(QPointF(2, 13), QPointF(14, 13));
      p.drawLine(QPointF(2, 13), QPointF(12, 3));
      p.setPen(Pen(mark));
      // drawArc counts in sixteenths of a degree, counter-clockwise from three o'clock. The box is
      // centred on the vertex (2, 13) with radius 7, and 45 * 16 ends the arc on the slanted line.
      p.drawArc(QRectF(-5, 6, 14, 14), 0, 45 * 16);
      break;
    case niCentre:
      p.drawEllipse(QRectF(2, 2, 12, 12));
      p.setPen(Pen(mark));
      p.drawLine(QPointF(6, 8), QPointF(10, 8));
      p.drawLine(QPointF(8, 6), QPointF(8, 10));
      break;
    case niRadius:
      p.drawEllipse(QRectF(2, 2, 12, 12));
      p.setPen(Pen(mark));
      p.drawLine(QPointF(8, 8), QPointF(14, 8));
      Dot(p, 8, 8, mark);
      break;
    case niDiameter:
      p.drawEllipse(QRectF(2, 2, 12, 12));
      p.setPen(Pen(mark));
      p.drawLine(QPointF(2, 8), QPointF(14, 8));
      break;
    case niIncludedAngle:
      p.drawArc(QRectF(2, 2, 12, 12), 0, 240 * 16);
      p.setPen(Pen(mark));
      p.drawLine(QPointF(8, 8), QPointF(14, 8));
      // Meets the end of the 240 degree arc: with centre (8, 8) and radius 6, x is 8 + 6 * cos 240
      // = 5 and y is 8 - 6 * sin 240, about 13.2.
      p.drawLine(QPointF(8, 8), QPointF(5, 13.2));
      break;
    case niTextStart:
      Letter(p, QRectF(2, 0, 14, 14), "A", 12, ink);
      Dot(p, 3, 13, mark);
      break;
    case niTextHeight:
      Letter(p, QRectF(4, 1, 12, 14), "A", 12, ink);
      p.setPen(Pen(blue));
      Arrow(p, QPointF(3, 8), QPointF(3, 1));
      Arrow(p, QPointF(3, 8), QPointF(3, 15));
      break;
    case niText: Letter(p, QRectF(0, 0, 16, 16), "T", 14, ink); break;
    case niFont: Letter(p, QRectF(0, 0, 16, 16), "F", 14, blue); break;
    case niGroupLength:
      p.drawRect(QRectF(2, 5, 12, 9));
      p.setPen(Pen(blue));
      Arrow(p, QPointF(8, 2.5), QPointF(15, 2.5));
      Arrow(p, QPointF(8, 2.5), QPointF(1, 2.5));
      break;
    case niGroupWidth:
      p.drawRect(QRectF(5, 2, 9, 12));
      p.setPen(Pen(blue));
      Arrow(p, QPointF(2.5, 8), QPointF(2.5, 15));
      Arrow(p, QPointF(2.5, 8), QPointF(2.5, 1));
      break;
    case niSplineP1:
    case niSplineP2:
    case niSplineP3:
    case niSplineP4: {
      QPainterPath curve(QPointF(2, 13));
      curve.cubicTo(QPointF(4, 2), QPointF(12, 14), QPointF(14, 3));
      p.drawPath(curve);
      // These repeat the end and control points of the curve above, so both must change together.
      const QPointF points[4] = {{2, 13}, {4, 2}, {12, 14}, {14, 3}};
      // The roles do not follow the point order (niSplineP4 is 14, niSplineP2 is 16), so the index
      // cannot be had by subtracting niSplineP1.
      const int which = role == niSplineP1 ? 0 : role == niSplineP2 ? 1 : role == niSplineP3 ? 2 : 3;
      Dot(p, points[which].x(), points[which].y(), mark);
      break;
    }
    case niGroupPosition:
    case niGroupPositionMirrored:
      p.setPen(Pen(ink, 1.0));
      p.drawRect(QRectF(2.5, 2.5, 11, 11));
      // y grows downwards, so 13.5 is the bottom edge; only the side differs between the two
      // roles.
      Dot(p, role == niGroupPosition ? 2.5 : 13.5, 13.5, mark);
      break;
    case niHelp:
      p.setPen(Qt::NoPen);
      p.setBrush(blue);
      p.drawEllipse(QRectF(1, 1, 14, 14));
      Letter(p, QRectF(1, 1, 14, 14), "?", 11, Qt::white);
      break;
    case niDivider:
      p.setPen(Pen(QColor(128, 128, 128), 1.0));
      p.drawLine(QPointF(8, 1), QPointF(8, 15));
      break;
    default: break;
  }
  p.end();
  QIcon icon;
  // Label buttons are disabled; they still show their picture in colour.
  icon.addPixmap(pixmap, QIcon::Normal);
  icon.addPixmap(pixmap, QIcon::Disabled);
  return icon;
}

}  // namespace

const std::vector<QIcon>& NumericsImageList() {
  // Drawn at the first call, which must come after the application object exists because pixmaps
  // need it. Filling in ascending order from 0 makes each role the index of its own icon.
  static const std::vector<QIcon> icons = [] {
    std::vector<QIcon> list;
    for (int role = 0; role < niIconCount; ++role) list.push_back(Draw(role));
    return list;
  }();
  return icons;
}
