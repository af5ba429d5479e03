/*
 * Connects the foundation's replaceable services and hooks to their Qt versions for as long as a
 * FoundationUi object lives. The constructor creates the services and registers plain pointers to
 * them; the destructor withdraws those pointers before the objects go. Opening a target on the
 * desktop is watched by a timer, so the caller does not wait.
 */
#include "foundation/ui/foundation_ui.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <memory>

#include "foundation/internal_error.h"
#include "foundation/message_dialog.h"
#include "foundation/worker_wait.h"
#include "foundation/ui/error_form.h"
#include "foundation/ui/internal_error_window.h"
#include "foundation/ui/progress_form.h"
#include "foundation/ui/qt_dispatcher.h"
#include "foundation/ui/screen_cursor.h"
#include "foundation/ui/worker_wait_ui.h"

namespace {
// An opener that fails, fails at once or within a moment; one that still runs after this has
// handed the target on (or runs the browser itself).
constexpr int kOpenerWatchMs = 10000;
constexpr int kOpenerPollMs = 100;
}  // namespace

void OpenOnDesktop(const AnsiString& target) {
  const TOpenerWatch watch = StartDesktopOpener(target);
  if (watch->load() == TOpenerState::Failed) {
    ShowError(NoOpenerMessage(target));
    return;
  }
  // The application object is the parent, so a timer still polling at the end of the program is
  // deleted with it.
  auto* timer = new QTimer(QCoreApplication::instance());
  auto since = std::make_shared<QElapsedTimer>();
  since->start();
  QObject::connect(timer, &QTimer::timeout, timer, [timer, watch, target, since] {
    const TOpenerState state = watch->load();
    // Polling goes on only while the opener runs and time is left; one still running after 10
    // seconds is dropped without a message.
    if (state == TOpenerState::Running && since->elapsed() < kOpenerWatchMs) return;
    // Stopped before the message, since the timer could fire again in an event loop run by a
    // dialog.
    timer->stop();
    timer->deleteLater();
    if (state == TOpenerState::Failed) ShowError(NoOpenerMessage(target));
  });
  timer->start(kOpenerPollMs);
}

FoundationUi::FoundationUi(bool installInternalErrorHandler)
    : Dispatcher(std::make_unique<QtMainThreadDispatcher>()),
      Messages(std::make_unique<QtMessageDialogService>()),
      Cursor(std::make_unique<QtScreenCursor>()),
      Wait(std::make_unique<QtWorkerWait>()) {
  SetMainThreadDispatcher(Dispatcher.get());
  SetMessageDialogService(Messages.get());
  SetScreenCursorService(Cursor.get());
  SetWorkerWaitService(Wait.get());
  SetProgressWindowFactory(MakeProgressForm);

  std::vector<AnsiString> arguments;
  const QStringList args = QCoreApplication::arguments();
  // Starts at 1 because entry 0 is the program's own name.
  for (qsizetype i = 1; i < args.size(); ++i) arguments.push_back(args[i].toStdString());
  SetProgramArguments(std::move(arguments));
  // The plain report serves until the ordering wizard installs its report page.
  InternalErrorReportHook previous = SetInternalErrorReportHook([](const AnsiString& title, const AnsiString& text) {
    ShowPlainInternalErrorReport(QString::fromStdString(title), QString::fromStdString(text));
  });
  // Setting the hook hands back the earlier one. If there was one it returns to its place, so the
  // plain report only fills an empty slot.
  if (previous) SetInternalErrorReportHook(std::move(previous));
  SetRestartHook([] { RestartThisProgram(); });
  PreviousShellOpen = SetShellOpenHandler(OpenOnDesktop);
  if (installInternalErrorHandler) InstallInternalErrorHandler();
}

FoundationUi::~FoundationUi() {
  // The registered pointers are cleared here because the members, and the services they own, are
  // destroyed only after this body.
  SetShellOpenHandler(std::move(PreviousShellOpen));
  SetProgressWindowFactory(nullptr);
  SetWorkerWaitService(nullptr);
  SetScreenCursorService(nullptr);
  SetMessageDialogService(nullptr);
  SetMainThreadDispatcher(nullptr);
}
