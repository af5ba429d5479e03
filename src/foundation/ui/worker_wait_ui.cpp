#include "foundation/ui/worker_wait_ui.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>

void QtWorkerWait::DisableActiveWindow() {
  QWidget* window = QApplication::activeWindow();
  // A window the program disabled itself stays so afterwards.
  if (window == nullptr || !window->isEnabled()) return;
  window->setEnabled(false);
  FDisabled = window;
}

void QtWorkerWait::EnableActiveWindow() {
  if (FDisabled != nullptr) {
    FDisabled->setEnabled(true);
    // The user goes on where the wait began.
    if (FDisabled->isVisible()) {
      FDisabled->activateWindow();
      FDisabled->setFocus();
    }
  }
  FDisabled = nullptr;
}

void QtWorkerWait::PumpEvents() { QCoreApplication::processEvents(QEventLoop::AllEvents, 10); }
