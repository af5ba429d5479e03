#include "foundation/ui/qt_dispatcher.h"

#include <QMetaObject>

QtMainThreadDispatcher::QtMainThreadDispatcher(QObject* parent) : QObject(parent) {}

void QtMainThreadDispatcher::WakeMainThread() {
  // The queue may already have been served (by a WaitFor on the main thread); then this finds
  // nothing to do.
  QMetaObject::invokeMethod(this, [this] { ProcessPendingCalls(); }, Qt::QueuedConnection);
}
