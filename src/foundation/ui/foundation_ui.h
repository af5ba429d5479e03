// Puts the foundation's GUI in place: the main-thread dispatcher served by the event loop, the
// message dialog, the screen cursor, the progress window, the wait for a worker, the plain internal-error report,
// the restart and the desktop's opener of pages (which tells when no browser could be started). Create it on the main thread after the QApplication and destroy it before; its
// destructor puts the headless services back.
#pragma once

#include <memory>

#include "foundation/common.h"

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
  TShellOpenHandler PreviousShellOpen;
};

// Hands the target to the desktop's opener and watches it for a while without holding up the
// window: when it cannot start, or gives up (no web browser), the user is told and the target
// named. FoundationUi installs it as ShellOpen's way to the desktop.
void OpenOnDesktop(const AnsiString& target);
