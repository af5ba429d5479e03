/*
 * Runs a timer whose own thread counts the time while its ticks are delivered on the main thread
 * through the dispatcher's queue. The test body is that main thread, so a tick arrives only while
 * the test serves the queue, which the tests do by pumping until a condition holds. Expected times
 * are mostly lower bounds, since a loaded machine can delay a tick; the upper bounds are set wide
 * of the expected value. The last test leaves the queue unserved on purpose and destroys the timer
 * in that state.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "foundation/adv_thread.h"
#include "foundation/main_thread_dispatcher.h"
#include "foundation/threaded_timer.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Serves the main-thread queue until the condition holds or the time is up.
template <typename Pred>
bool PumpUntil(Pred done, milliseconds limit) {
  // The condition is tested before the clock, so one that already holds gives true even when the
  // time is up. The limit is looked at between calls only: a callback that blocks is not
  // interrupted, which is why the deadlock test has a watchdog as well.
  const auto end = Clock::now() + limit;
  while (!done()) {
    if (Clock::now() > end) return false;
    GetMainThreadDispatcher().WaitForPendingCall(5);
    GetMainThreadDispatcher().ProcessPendingCalls();
  }
  return true;
}

// Ends the test program when a step hangs, instead of waiting for the test runner's limit.
class Watchdog {
public:
  explicit Watchdog(milliseconds limit)
      : thread_([this, limit] {
          const auto end = Clock::now() + limit;
          while (!cancelled_.load()) {
            if (Clock::now() > end) {
              std::fprintf(stderr, "deadlock: watchdog fired\n");
              std::abort();
            }
            std::this_thread::sleep_for(milliseconds(5));
          }
        }) {}
  // The flag must be set before the join, or the join would wait until the thread reaches its
  // limit and aborts the program.
  ~Watchdog() {
    cancelled_.store(true);
    thread_.join();
  }

private:
  // Must stay declared before the thread: members are initialised in this order, and the thread
  // reads the flag as soon as it starts.
  std::atomic<bool> cancelled_{false};
  std::thread thread_;
};

TEST(ThreadedTimer, StartsDisabledWithItsDefaults) {
  TThreadedTimer timer;
  EXPECT_FALSE(timer.GetEnabled());
  EXPECT_FALSE(timer.AllowZero);
  EXPECT_EQ(timer.GetInterval(), 1000u);
  EXPECT_EQ(timer.GetGranuality(), 10u);
  EXPECT_EQ(timer.GetElapsed(), 0u);
  EXPECT_EQ(timer.GetThreadPriority(), TThreadPriority::tpNormal);
}

TEST(ThreadedTimer, TicksOnTheMainThreadAfterTheInterval) {
  TThreadedTimer timer;
  timer.SetInterval(100);
  int ticks = 0;
  std::thread::id tickThread;
  Clock::time_point firstTick;
  timer.OnTimer = [&](TThreadedTimer* sender) {
    EXPECT_EQ(sender, &timer);
    // Only the first tick is timed; the second one merely shows that the timer repeats.
    if (ticks++ == 0) firstTick = Clock::now();
    tickThread = std::this_thread::get_id();
  };
  const auto enabledAt = Clock::now();
  timer.SetEnabled(true);
  ASSERT_TRUE(PumpUntil([&] { return ticks >= 2; }, milliseconds(5000)));
  timer.SetEnabled(false);
  EXPECT_EQ(tickThread, std::this_thread::get_id());
  EXPECT_GE(firstTick - enabledAt, milliseconds(100));
}

TEST(ThreadedTimer, ZeroIntervalRunsOnlyWhenAllowed) {
  TThreadedTimer timer;
  int ticks = 0;
  timer.OnTimer = [&](TThreadedTimer*) { ++ticks; };
  timer.SetInterval(0);
  timer.SetEnabled(true);
  // A zero interval does not turn the timer off: it still reports itself enabled, but no tick
  // comes.
  EXPECT_TRUE(timer.GetEnabled());
  EXPECT_FALSE(PumpUntil([&] { return ticks > 0; }, milliseconds(150)));

  timer.SetEnabled(false);
  timer.AllowZero = true;
  timer.SetEnabled(true);
  EXPECT_TRUE(PumpUntil([&] { return ticks > 0; }, milliseconds(5000)));
  timer.SetEnabled(false);
}

TEST(ThreadedTimer, SettingTheSameIntervalKeepsTheElapsedCount) {
  TThreadedTimer timer;
  timer.SetEnabled(true);  // interval 1000: no tick within this test
  std::this_thread::sleep_for(milliseconds(120));
  const std::uint32_t before = timer.GetElapsed();
  ASSERT_GT(before, 0u);
  timer.SetInterval(1000);
  EXPECT_GE(timer.GetElapsed(), before);
  // A different interval starts the count again, so the elapsed time drops below the value read
  // after the 120 ms sleep.
  timer.SetInterval(2000);
  EXPECT_LT(timer.GetElapsed(), before);
  timer.SetEnabled(false);
}

TEST(ThreadedTimer, DisablingFromOnTimerStopsTheTicks) {
  TThreadedTimer timer;
  timer.SetInterval(20);
  int ticks = 0;
  timer.OnTimer = [&](TThreadedTimer* sender) {
    ++ticks;
    sender->SetEnabled(false);
  };
  timer.SetEnabled(true);
  ASSERT_TRUE(PumpUntil([&] { return ticks > 0; }, milliseconds(5000)));
  // The condition can't hold, so this is a plain wait of 150 ms that keeps serving the queue. That
  // is room for about seven more ticks of 20 ms, had the timer gone on.
  PumpUntil([] { return false; }, milliseconds(150));
  EXPECT_EQ(ticks, 1);
}

TEST(ThreadedTimer, ReenablingAfterALongPauseTicksAtTheFirstStep) {
  TThreadedTimer timer;
  timer.SetInterval(300);
  int ticks = 0;
  timer.OnTimer = [&](TThreadedTimer*) { ++ticks; };
  timer.SetEnabled(true);
  ASSERT_TRUE(PumpUntil([&] { return ticks == 1; }, milliseconds(5000)));
  timer.SetEnabled(false);
  // The pause of 500 ms is longer than the 300 ms interval. A count starting afresh on enabling
  // would need at least 300 ms and fail the 200 ms bound below.
  std::this_thread::sleep_for(milliseconds(500));
  const auto enabledAt = Clock::now();
  timer.SetEnabled(true);
  ASSERT_TRUE(PumpUntil([&] { return ticks == 2; }, milliseconds(5000)));
  // The first step measures the paused time too, which is more than the interval.
  EXPECT_LT(Clock::now() - enabledAt, milliseconds(200));
  timer.SetEnabled(false);
}

TEST(ThreadedTimer, StepsShorterThanAMillisecondStillAddUpToATick) {
  TThreadedTimer timer;
  timer.SetGranuality(0);
  timer.SetInterval(50);
  int ticks = 0;
  Clock::time_point tickAt;
  timer.OnTimer = [&](TThreadedTimer*) {
    if (ticks++ == 0) tickAt = Clock::now();
  };
  const auto enabledAt = Clock::now();
  timer.SetEnabled(true);
  ASSERT_TRUE(PumpUntil([&] { return ticks > 0; }, milliseconds(5000)));
  timer.SetEnabled(false);
  EXPECT_GE(tickAt - enabledAt, milliseconds(50));
  // Dropping the fractions of each step would stretch the interval many times over.
  EXPECT_LT(tickAt - enabledAt, milliseconds(500));
}

TEST(ThreadedTimer, DestroyingWhileTheTickWaitsOnTheMainThreadDoesNotDeadlock) {
  // Declared before the timer, so it is destroyed after it and still watches if the timer is
  // destroyed on leaving the test early.
  Watchdog watchdog(milliseconds(10000));
  int ticks = 0;
  auto timer = std::make_unique<TThreadedTimer>();
  timer->SetInterval(10);
  timer->OnTimer = [&](TThreadedTimer*) { ++ticks; };
  timer->SetEnabled(true);
  // Nobody serves the queue: the timer thread now waits for the main thread.
  ASSERT_TRUE(GetMainThreadDispatcher().WaitForPendingCall(5000));
  // Destroyed on the main thread, the very thread the tick is waiting for, so the destructor has
  // to let the pending call finish.
  timer.reset();
  EXPECT_EQ(ticks, 0);  // the pending tick was served, but no longer reached OnTimer
  EXPECT_EQ(GetMainThreadDispatcher().PendingCallCount(), 0u);
}

}  // namespace
