#include "foundation/ui/qt_dispatcher.h"

#include <QMetaObject>

QtMainThreadDispatcher::QtMainThreadDispatcher(QObject* parent) : QObject(parent) {}

void QtMainThreadDispatcher::WakeMainThread() {
  // Queued by name, so that the event carrying the call is made and freed by Qt alone: a functor
  // built here on the worker and run on the main thread hands over memory whose ordering goes
  // through Qt's own locks, which a race checker cannot see.
  QMetaObject::invokeMethod(this, "ServePendingCalls", Qt::QueuedConnection);
}

void QtMainThreadDispatcher::ServePendingCalls() {
  // The queue may already have been served (by a WaitFor on the main thread); then this finds
  // nothing to do.
  ProcessPendingCalls();
}
