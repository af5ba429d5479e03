// The main-thread dispatcher of the GUI: a worker's call is queued and the main thread's event
// loop is woken to run it, while the worker waits for it to finish.
#pragma once

#include <QObject>

#include "foundation/main_thread_dispatcher.h"

class QtMainThreadDispatcher : public QObject, public MainThreadDispatcher {
  Q_OBJECT
public:
  // Create on the main thread: the object's calls are served by that thread's event loop.
  explicit QtMainThreadDispatcher(QObject* parent = nullptr);

protected:
  void WakeMainThread() override;

private:
  Q_INVOKABLE void ServePendingCalls();
};
