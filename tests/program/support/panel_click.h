// The editor's click as a user makes it: the pointer moved to the point first, so that the
// panel's hover state (snapping, the cursor's position in the status bar) is that of the click.
#pragma once

#include <QApplication>
#include <QMouseEvent>
#include <QPoint>
#include <QTest>
#include <QWidget>

namespace program_test {

inline void ClickAt(QWidget* panel, const QPoint& at) {
  QTest::mouseMove(panel, at);
  QMouseEvent move(QEvent::MouseMove, QPointF(at), panel->mapToGlobal(QPointF(at)), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
  QApplication::sendEvent(panel, &move);
  QTest::mouseClick(panel, Qt::LeftButton, Qt::NoModifier, at);
}

}  // namespace program_test
