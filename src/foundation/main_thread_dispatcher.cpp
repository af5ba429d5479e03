/*
 * Carries calls from worker threads to the main thread and brings completion or an exception back.
 * RunAndWait queues a shared record and sleeps; ProcessPendingCalls takes records out, runs them
 * and marks them done. One mutex guards both the queue and the results, with one condition
 * variable for each direction.
 */
#include "foundation/main_thread_dispatcher.h"

#include <atomic>
#include <chrono>

#include "foundation/adv_thread.h"

MainThreadDispatcher::~MainThreadDispatcher() = default;

void MainThreadDispatcher::RunAndWait(const std::function<void()>& call) {
  // Queued from the main thread, the call would wait on a queue that this same blocked thread has
  // to serve.
  if (IsMainThread()) {
    call();
    return;
  }
  auto pending = std::make_shared<PendingCall>();
  pending->call = call;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.push_back(pending);
  }
  queued_.notify_all();
  WakeMainThread();
  std::unique_lock<std::mutex> lock(mutex_);
  // Each finished call wakes all waiting workers, so each one checks the done flag of its own
  // record.
  finished_.wait(lock, [&] { return pending->done; });
  if (pending->error) std::rethrow_exception(pending->error);
}

std::size_t MainThreadDispatcher::ProcessPendingCalls() {
  std::size_t count = 0;
  for (;;) {
    std::shared_ptr<PendingCall> pending;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (queue_.empty()) break;
      pending = queue_.front();
      queue_.pop_front();
    }
    std::exception_ptr error;
    try {
      // The mutex is free while the call runs, so workers can queue more meanwhile; the loop runs
      // those too before it returns.
      pending->call();
    } catch (...) {
      error = std::current_exception();  // handed back to the waiting worker
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      pending->error = std::move(error);
      pending->done = true;
      // Let go of the call under the lock, before the worker can wake: the worker then holds the
      // last reference, so the exception it catches is never freed by this thread under it.
      pending.reset();
    }
    finished_.notify_all();
    ++count;
  }
  return count;
}

bool MainThreadDispatcher::WaitForPendingCall(int timeoutMs) {
  std::unique_lock<std::mutex> lock(mutex_);
  // Testing the queue itself catches a call queued before the wait began; the call stays queued
  // for ProcessPendingCalls.
  return queued_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return !queue_.empty(); });
}

std::size_t MainThreadDispatcher::PendingCallCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return queue_.size();
}

namespace {
MainThreadDispatcher& PlainDispatcher() {
  static MainThreadDispatcher plain;
  return plain;
}
std::atomic<MainThreadDispatcher*>& Installed() {
  static std::atomic<MainThreadDispatcher*> installed{nullptr};
  return installed;
}
}  // namespace

MainThreadDispatcher& GetMainThreadDispatcher() {
  MainThreadDispatcher* d = Installed().load();
  return d ? *d : PlainDispatcher();
}

void SetMainThreadDispatcher(MainThreadDispatcher* dispatcher) { Installed().store(dispatcher); }
