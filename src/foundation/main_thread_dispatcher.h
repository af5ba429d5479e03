// How code on a worker thread reaches the main thread.
//
// A worker hands a call to the dispatcher and waits until the main thread has run it; the
// main thread runs the queued calls when it serves its queue. The GUI serves the queue from its
// event loop (foundation/ui installs that dispatcher); headless programs and tests serve it by
// calling ProcessPendingCalls on the main thread themselves. A main thread that waits for a
// worker to end serves the queue while it waits, so a worker waiting on the main thread is
// never left hanging.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>

class MainThreadDispatcher {
public:
  MainThreadDispatcher() = default;
  virtual ~MainThreadDispatcher();
  MainThreadDispatcher(const MainThreadDispatcher&) = delete;
  MainThreadDispatcher& operator=(const MainThreadDispatcher&) = delete;

  // Runs the call on the main thread and returns when it has run. An exception thrown by the
  // call is thrown again here, on the calling thread. Called on the main thread, it runs the
  // call directly.
  void RunAndWait(const std::function<void()>& call);

  // Runs every call queued so far, in the order they came. Main thread only.
  // Returns the number of calls run.
  std::size_t ProcessPendingCalls();

  // Waits until a call is queued or the timeout passes; true when calls are pending.
  bool WaitForPendingCall(int timeoutMs);

  std::size_t PendingCallCount() const;

protected:
  // Tells the main thread that a call is waiting (the GUI posts an event to its loop).
  // Called with no lock held, on the worker.
  virtual void WakeMainThread() {}

private:
  struct PendingCall {
    std::function<void()> call;
    bool done = false;
    std::exception_ptr error;
  };
  mutable std::mutex mutex_;
  std::condition_variable queued_;
  std::condition_variable finished_;
  std::deque<std::shared_ptr<PendingCall>> queue_;
};

// The dispatcher in use. Until one is installed, a plain one that the main thread serves by
// hand (ProcessPendingCalls) is in use. Installing null puts that plain one back.
MainThreadDispatcher& GetMainThreadDispatcher();
void SetMainThreadDispatcher(MainThreadDispatcher* dispatcher);
