#include "mill/ui/cut_tool_pictures.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include "mill/cut_tool.h"

int ToolPictureIndex(const ctCutToolParams& tool) {
  if (tool.Code < 0) return -1;
  switch (tool.ToolType) {
    case cttEndMill: return 0;
    case cttFaceMill: return 1;
    case cttGroovingMill: return 2;
    case cttRoundingMill: return tool.ToolSubType == 'V' ? 9 : 3;
    case cttAngularMill: return tool.Angle > 90.0 ? 10 : 4;
    case cttDrill:
    case cttCenteringDrill: return 5;
    case cttReamer: return 6;
    case cttTap: return 7;
    default: return -1;
  }
}

QPixmap CutToolPicture(int place) {
  QPixmap picture(48, 64);
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(Qt::black, 1.2));
  painter.setBrush(QColor(200, 200, 205));
  painter.drawRect(QRectF(18, 2, 12, 24));  // the shank
  QPainterPath body;
  switch (place) {
    case 0:  // end mill: straight sides, flat bottom
      body.addRect(16, 26, 16, 32);
      break;
    case 1:  // face mill: a wide short cutter
      body.addRect(6, 40, 36, 14);
      body.addRect(18, 26, 12, 14);
      break;
    case 2:  // grooving mill: a thin disk on a neck
      body.addRect(21, 26, 6, 24);
      body.addRect(8, 50, 32, 6);
      break;
    case 3:  // rounding mill C: concave corners
      body.moveTo(14, 26);
      body.lineTo(34, 26);
      body.lineTo(34, 44);
      body.quadTo(34, 58, 44, 58);
      body.lineTo(4, 58);
      body.quadTo(14, 58, 14, 44);
      body.closeSubpath();
      break;
    case 9:  // rounding mill X: convex corners
      body.addRoundedRect(12, 26, 24, 32, 10, 10);
      break;
    case 4:  // angular mill L90: narrowing towards the tip
      body.moveTo(8, 34);
      body.lineTo(40, 34);
      body.lineTo(26, 58);
      body.lineTo(22, 58);
      body.closeSubpath();
      body.addRect(18, 26, 12, 8);
      break;
    case 10:  // angular mill G90: widening towards the tip
      body.moveTo(20, 34);
      body.lineTo(28, 34);
      body.lineTo(42, 58);
      body.lineTo(6, 58);
      body.closeSubpath();
      body.addRect(18, 26, 12, 8);
      break;
    case 5:  // drill: a conical point
      body.moveTo(17, 26);
      body.lineTo(31, 26);
      body.lineTo(31, 52);
      body.lineTo(24, 62);
      body.lineTo(17, 52);
      body.closeSubpath();
      break;
    case 6:  // reamer: straight flutes, a small lead chamfer
      body.moveTo(17, 26);
      body.lineTo(31, 26);
      body.lineTo(31, 56);
      body.lineTo(28, 59);
      body.lineTo(20, 59);
      body.lineTo(17, 56);
      body.closeSubpath();
      break;
    case 7:  // tap: a threaded body
      body.moveTo(17, 26);
      for (int y = 26; y < 56; y += 4) {
        body.lineTo(17, y + 2);
        body.lineTo(15, y + 4);
      }
      body.lineTo(33, 58);
      for (int y = 56; y > 26; y -= 4) {
        body.lineTo(33, y - 2);
        body.lineTo(31, y - 4);
      }
      body.closeSubpath();
      break;
    default:
      break;
  }
  painter.drawPath(body);
  // The flutes of the tools that have them.
  if (place == 0 || place == 5 || place == 6) {
    painter.setPen(QPen(QColor(90, 90, 100), 1));
    for (int y = 30; y < 52; y += 6) painter.drawLine(QPointF(17, y), QPointF(31, y + 4));
  }
  return picture;
}

QLabel* NewCutToolPicture(int place, const char* name, const char* hint, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setObjectName(name);
  label->setToolTip(hint);
  label->setPixmap(CutToolPicture(place));
  label->setFixedSize(48, 64);
  label->hide();
  return label;
}
