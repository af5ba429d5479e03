// A timer whose steps are counted by a thread of its own and whose ticks reach the main
// thread: OnTimer always runs on the main thread, through the timer thread's Synchronize.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "foundation/adv_thread.h"

class TThreadedTimer;

// The thread that counts the timer's steps. Disabling the timer parks it on a condition
// (the thread class has no suspension of its own).
class TTimerThread : public TThread {
public:
  explicit TTimerThread(TThreadedTimer* owner);
  ~TTimerThread() override;

  void Terminate() override;
  void Suspend();
  void ResumeCounting();
  bool IsSuspended() const { return suspended_.load(); }

  std::atomic<std::uint32_t> FInterval{1000};
  std::atomic<std::uint32_t> FStep{10};
  std::atomic<std::uint32_t> FElapsed{0};

protected:
  void Execute() override;

private:
  // Sleeps for the step, or while suspended; false when the thread is to end.
  bool WaitStep();

  TThreadedTimer* FOwner;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::atomic<bool> suspended_{true};
};

class TThreadedTimer {
public:
  using TNotifyEvent = std::function<void(TThreadedTimer* Sender)>;

  TThreadedTimer();
  ~TThreadedTimer();
  TThreadedTimer(const TThreadedTimer&) = delete;
  TThreadedTimer& operator=(const TThreadedTimer&) = delete;

  bool GetEnabled() const { return FEnabled.load(); }
  void SetEnabled(bool value);
  std::uint32_t GetInterval() const;
  void SetInterval(std::uint32_t ms);
  std::uint32_t GetGranuality() const;
  void SetGranuality(std::uint32_t ms);
  // Milliseconds counted since the last tick or the last enabling.
  std::uint32_t GetElapsed() const;
  TThreadPriority GetThreadPriority() const;
  void SetThreadPriority(TThreadPriority p);

  bool AllowZero = false;
  // Set on the main thread while the timer is disabled or from OnTimer itself.
  TNotifyEvent OnTimer;

  // Runs on the main thread: calls OnTimer while the timer is enabled.
  void DoTimer();

private:
  std::atomic<bool> FEnabled{false};
  std::atomic<bool> destroying_{false};
  std::unique_ptr<TTimerThread> FTimerThread;
};
