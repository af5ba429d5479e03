#include "jobs/ui/validation_wait_host.h"

#include <QApplication>
#include <QEventLoop>
#include <QPointer>
#include <QWidget>

#include "jobs/job_validation_run.h"

void InstallQtValidationWaitHost() {
  TValidationWaitHost host;
  host.DisableActiveWindow = []() -> std::function<void()> {
    QWidget* active = QApplication::activeWindow();
    if (active == nullptr) return {};
    active->setEnabled(false);
    QPointer<QWidget> window(active);
    return [window] {
      if (window == nullptr) return;
      window->setEnabled(true);
      if (window->isVisible()) {
        window->activateWindow();
        window->setFocus();
      }
    };
  };
  // The worker's last call to the main thread is an event too, so this never waits past its end.
  host.HandleMessage = [] { QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents); };
  SetValidationWaitHost(std::move(host));
}

void RemoveQtValidationWaitHost() { SetValidationWaitHost({}); }
