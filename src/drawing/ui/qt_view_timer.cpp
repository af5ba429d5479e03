/*
 * Drives the core view timer from a repeating QTimer: switching and interval changes go to the
 * base class first, then to the QTimer, whose timeout calls Fire.
 */
#include "drawing/ui/qt_view_timer.h"

TQtViewTimer::TQtViewTimer() {
  timer_.setSingleShot(false);
  timer_.setInterval(static_cast<int>(Interval));
  QObject::connect(&timer_, &QTimer::timeout, [this] { Fire(); });
}

void TQtViewTimer::SetEnabled(bool enabled) {
  TViewTimer::SetEnabled(enabled);
  if (enabled) timer_.start();
  else timer_.stop();
}

void TQtViewTimer::SetInterval(std::uint32_t ms) {
  TViewTimer::SetInterval(ms);
  timer_.setInterval(static_cast<int>(ms));
}

void InstallQtViewTimers() {
  SetViewTimerFactory([] { return std::unique_ptr<TViewTimer>(new TQtViewTimer()); });
}
