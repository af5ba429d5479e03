// Puts the foundation's GUI in place: the main-thread dispatcher served by the event loop, the
// message dialog, the screen cursor, the progress window, the wait for a worker, the plain internal-error report and
// the restart. Create it on the main thread after the QApplication and destroy it before; its
// destructor puts the headless services back.
#pragma once

#include <memory>

class QtMainThreadDispatcher;
class QtMessageDialogService;
class QtScreenCursor;
class QtWorkerWait;

class FoundationUi {
public:
  // With installInternalErrorHandler, failed assertions take the internal-error path.
  explicit FoundationUi(bool installInternalErrorHandler = true);
  ~FoundationUi();
  FoundationUi(const FoundationUi&) = delete;
  FoundationUi& operator=(const FoundationUi&) = delete;

  QtMessageDialogService& MessageDialogs() { return *Messages; }

private:
  std::unique_ptr<QtMainThreadDispatcher> Dispatcher;
  std::unique_ptr<QtMessageDialogService> Messages;
  std::unique_ptr<QtScreenCursor> Cursor;
  std::unique_ptr<QtWorkerWait> Wait;
};
