// Filling a dialog's fields as a user types, and checking its picture for text.
#pragma once

#include <QImage>
#include <QLineEdit>
#include <QString>
#include <QTest>
#include <QWidget>

namespace program_test {

// Replaces the field's text by typing.
inline void Type(QLineEdit* edit, const QString& text) {
  edit->setFocus();
  edit->selectAll();
  QTest::keyClicks(edit, text);
}

// Whether the control's area of the window's picture holds dark text on a light ground.
inline bool HoldsText(const QImage& shot, QWidget* window, QWidget* control) {
  const QRect area(control->mapTo(window, QPoint(0, 0)), control->size());
  int dark = 0, light = 0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) {
      if (!shot.valid(x, y)) continue;
      const int grey = qGray(shot.pixel(x, y));
      if (grey < 96) ++dark;
      if (grey > 200) ++light;
    }
  return dark > 5 && light > 5;
}

}  // namespace program_test
