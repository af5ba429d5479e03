/*
 * Tests the internal error report window, the restart of the program and the path from a failed
 * assertion in a worker thread to the end of the process. The window is modal, so a timer set up
 * beforehand reads and closes it from inside its event loop. The last test runs in a child
 * process, because there the program really exits.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstdio>

#include "foundation/adv_thread.h"
#include "foundation/assertion.h"
#include "foundation/internal_error.h"
#include "foundation/ui/foundation_ui.h"
#include "foundation/ui/internal_error_window.h"
#include "ui/support/qt_application.h"

namespace {

const bool kFoundationUi = UseFoundationUi();

// Reads the report window when it shows, then closes it.
void WhenReportShows(std::function<void(TInternalErrorWindow*)> act) {
  // Polls every 5 ms until the window is up. The timer stops before the action so that it acts
  // once, and is freed with deleteLater because its own signal is still running.
  auto* timer = new QTimer;
  timer->setInterval(5);
  QObject::connect(timer, &QTimer::timeout, [timer, act] {
    auto* w = qobject_cast<TInternalErrorWindow*>(QApplication::activeModalWidget());
    if (!w || !w->isVisible()) return;
    timer->stop();
    timer->deleteLater();
    act(w);
    w->reject();
  });
  timer->start();
}

TEST(InternalErrorWindow, PlainReportShowsTheWholeText) {
  const QString text = "Assertion failed: CurrThread, file src/foundation/progress.cpp, line 55";
  QString title, shown, caption;
  WhenReportShows([&](TInternalErrorWindow* w) {
    caption = w->windowTitle();
    title = w->findChild<QLabel*>("TitleLabel")->text();
    shown = w->TextMemo->toPlainText();
  });
  ShowPlainInternalErrorReport("Assertion error", text);
  EXPECT_EQ(caption, "Internal error");
  EXPECT_EQ(title, "Assertion error");
  EXPECT_EQ(shown, text);
}

TEST(InternalErrorWindow, RestartPassesTheArgumentsAndMarksTheNewInstance) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString out = dir.filePath("child.txt");
  // With sh -c, the first argument after the script becomes $0 and the next $1. The file name has
  // a space to show that it arrives as one argument.
  const QString script = QString("printf '%s|%s|%s' \"$%1\" \"$0\" \"$1\" > '%2'").arg(kRestartMarkerVariable, out);
  ASSERT_TRUE(StartProgramAfterInternalError("/bin/sh", {"-c", script, "my design.zov", "/X=1"}));
  // The started program runs on its own, so its output is awaited for up to ten seconds.
  ASSERT_TRUE(QTest::qWaitFor([&] { return QFile(out).size() > 0; }, 10000));
  QFile f(out);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(QString::fromUtf8(f.readAll()), "1|my design.zov|/X=1");
}

class FailingWorker : public TAdvThread {
public:
  FailingWorker() { Start(); }
  ~FailingWorker() override {
    // The thread must have ended before the object it runs on is gone.
    Terminate();
    WaitFor();
  }

protected:
  void Execute() override {
    const int tables = 0;
    ZASSERT(tables > 0);
  }
};

TEST(InternalErrorWindowDeathTest, WorkerFailureShowsTheReportAndEndsTheProgram) {
  // The threadsafe style runs the test binary anew for the child instead of continuing from a bare
  // fork.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        InstallInternalErrorHandler();
        SetRestartHook([] { std::fprintf(stderr, "restart requested\n"); });
        WhenReportShows([](TInternalErrorWindow* w) {
          std::fprintf(stderr, "report shown on %s: %s\n", IsMainThread() ? "main" : "worker",
                       w->TextMemo->toPlainText().toStdString().c_str());
        });
        FailingWorker worker;
        (void)QTest::qWaitFor([&] { return worker.Finished(); }, 20000);
        std::fprintf(stderr, "worker returned\n");
        std::_Exit(0);
      },
      testing::ExitedWithCode(kInternalErrorExitCode),
      "report shown on main: Assertion failed: tables > 0, file tests/foundation/ui/internal_error_window_test.cpp, "
      "line [0-9]+.*restart requested");
}

}  // namespace
