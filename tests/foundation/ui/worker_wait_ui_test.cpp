// The GUI's wait for a worker: the active window is disabled while the worker runs, events are
// served meanwhile, and the window is usable again however the worker ended.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <thread>

#include "foundation/adv_thread.h"
#include "foundation/worker_wait.h"
#include "ui/support/qt_application.h"

namespace {

const bool kFoundationUi = UseFoundationUi();

// A worker that waits for Start.
class BodyThread : public TAdvThread {
public:
  explicit BodyThread(std::function<void()> body) : Body(std::move(body)) {}
  ~BodyThread() override {
    Terminate();
    WaitFor();
  }
  std::function<void()> Body;

protected:
  void Execute() override { Body(); }
};

class WorkerWaitUi : public ::testing::Test {
protected:
  void SetUp() override {
    Window.resize(200, 100);
    Window.show();
    QApplication::setActiveWindow(&Window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Window));
  }
  QWidget Window;
};

TEST_F(WorkerWaitUi, TheActiveWindowIsDisabledWhileEventsAreServed) {
  std::atomic<bool> timerFired{false};
  QTimer::singleShot(0, [&timerFired] { timerFired = true; });
  bool enabledDuring = true;
  BodyThread worker([&] {
    RunOnMainThread([&] { enabledDuring = Window.isEnabled(); });
    // The timer fires only when the waiting main thread serves its event loop.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!timerFired && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  });
  RunThreadAndWait(worker);
  EXPECT_FALSE(enabledDuring);
  EXPECT_TRUE(timerFired);
  EXPECT_TRUE(Window.isEnabled());
}

TEST_F(WorkerWaitUi, AFailingWorkerLeavesTheWindowUsable) {
  BodyThread worker([] { throw std::runtime_error("broken"); });
  EXPECT_THROW(RunThreadAndWait(worker), std::runtime_error);
  EXPECT_TRUE(Window.isEnabled());
  // A window the program had disabled itself stays disabled.
  Window.setEnabled(false);
  BodyThread quiet([] {});
  RunThreadAndWait(quiet);
  EXPECT_FALSE(Window.isEnabled());
}

}  // namespace
