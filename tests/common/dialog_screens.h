// What the screen tests of modal dialogs share: running steps inside the dialog's own event
// loop, and reading a screenshot for text in a control's area.
#pragma once

#include <QApplication>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QTimer>
#include <QWidget>

#include <functional>

// Runs the steps once the dialog's own event loop runs.
inline void WhileOpen(std::function<void()> steps) { QTimer::singleShot(0, qApp, std::move(steps)); }

// Whether the control's area in a picture of the window holds text (dark pixels on light).
inline bool ShowsText(const QImage& shot, QWidget* window, QWidget* control) {
  if (shot.isNull() || !control->isVisible()) return false;
  const QRect area(control->mapTo(window, QPoint(0, 0)), control->size());
  int dark = 0, light = 0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) {
      const QPoint p(x * shot.width() / window->width(), y * shot.height() / window->height());
      if (!shot.valid(p)) continue;
      const int grey = qGray(shot.pixel(p));
      if (grey < 96) ++dark;
      if (grey > 200) ++light;
    }
  return dark > 5 && light > 5;
}
