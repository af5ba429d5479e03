// The GUI's wait for a worker: the active window is disabled (so the user cannot start a
// second job while the first runs) and the event loop is served in short slices; afterwards the
// window is enabled again and, when it shows, gets the focus back.
#pragma once

#include <QPointer>
#include <QWidget>

#include "foundation/worker_wait.h"

class QtWorkerWait : public WorkerWaitService {
public:
  void DisableActiveWindow() override;
  void EnableActiveWindow() override;
  void PumpEvents() override;

private:
  QPointer<QWidget> FDisabled;
};
