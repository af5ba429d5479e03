// Reads a plan's row of the Price window's list in a picture of the window: the pixels of the
// row's rectangle (in the list's viewport) that stand out from its background (the colour at its
// right end), which are its text, dark on white or light on the highlight.
#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QTreeWidget>
#include <QWidget>

#include <cstdlib>

inline int RowInk(const QImage& picture, QWidget* window, QTreeWidget* list, QRect rect) {
  rect.translate(list->viewport()->mapTo(window, QPoint(0, 0)));
  rect &= picture.rect();
  if (rect.isEmpty()) return 0;
  const int background = qGray(picture.pixel(rect.right() - 3, rect.center().y()));
  int ink = 0;
  for (int y = rect.top(); y <= rect.bottom(); ++y)
    for (int x = rect.left(); x <= rect.right(); ++x)
      if (std::abs(qGray(picture.pixel(x, y)) - background) > 80) ++ink;
  return ink;
}
