// Worker threads and the registry that tells code where it runs.
//
// TThread is the program's thread class: Execute runs on a thread of its own, Synchronize runs
// a call on the main thread while the thread waits. TAdvThread, the base of every worker, also
// keeps itself in a program-wide registry for its whole life, so that code which may run on
// either side can ask GetCurrentAdvThread() where it is and, on a worker, reach the main thread
// through that worker's Synchronize (RunOnMainThread does both).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

#include "foundation/lists.h"

enum class TThreadPriority { tpIdle, tpLowest, tpLower, tpNormal, tpHigher, tpHighest, tpTimeCritical };

// A thread is made suspended and runs from Start(). A thread that should run at once calls
// Start() at the end of its most derived constructor: starting earlier would let Execute run
// on an object that is not built yet.
class TThread {
public:
  // The flag is kept for the callers that pass it; the thread always waits for Start().
  explicit TThread(bool createSuspended = true);
  // Terminates the thread and waits for it. A subclass whose Execute uses the subclass's own
  // members must stop the thread in its own destructor (Terminate(); WaitFor();), since those
  // members are gone by the time this destructor runs.
  virtual ~TThread();
  TThread(const TThread&) = delete;
  TThread& operator=(const TThread&) = delete;

  // Starts a thread that was created suspended; nothing when it already runs or ran.
  void Start();
  void Resume() { Start(); }

  // Asks Execute to stop; Execute tests Terminated() and returns.
  virtual void Terminate();
  bool Terminated() const { return terminated_.load(); }

  // Waits until Execute has returned. On the main thread, calls that workers hand to the main
  // thread are run meanwhile, so a worker waiting in Synchronize can finish.
  void WaitFor();
  bool Finished() const { return finished_.load(); }
  bool Started() const { return started_.load(); }

  // The operating system's id of the thread while it runs (a default id before and after).
  std::thread::id ThreadID() const { return id_.load(); }

  // Runs the call on the main thread and waits for it; exceptions travel back to the caller.
  void Synchronize(const std::function<void()>& call);

  // Kept for the callers that set it; threads of an ordinary user all run at normal priority.
  TThreadPriority GetPriority() const { return priority_.load(); }
  void SetPriority(TThreadPriority p) { priority_.store(p); }

  // The exception that ended Execute, if any; the owner decides what to do with it.
  std::exception_ptr FatalException() const;

protected:
  virtual void Execute() = 0;

private:
  void Run();

  std::thread thread_;
  std::mutex mutex_;  // guards thread_ joining and fatal_
  std::condition_variable finishedCv_;
  std::atomic<std::thread::id> id_{};
  std::atomic<bool> started_{false};
  std::atomic<bool> terminated_{false};
  std::atomic<bool> finished_{false};
  std::atomic<TThreadPriority> priority_{TThreadPriority::tpNormal};
  std::exception_ptr fatal_;
};

// The base of every worker thread: registered from construction to destruction.
class TAdvThread : public TThread {
public:
  explicit TAdvThread(bool createSuspended = true);
  ~TAdvThread() override;
};

using TAdvThreadList = TListT<TAdvThread>;

// What GetCurrentAdvThread() returns on the main thread (all bits set).
inline TAdvThread* MainThreadMarker() { return reinterpret_cast<TAdvThread*>(~std::uintptr_t{0}); }

// MainThreadMarker() on the main thread; the first registered worker whose ThreadID is the
// caller's on a worker; null on a thread that is not registered. Never fails.
TAdvThread* GetCurrentAdvThread();

bool IsMainThread();
std::thread::id MainThreadId();

// Runs the call on the main thread, from wherever the caller runs: directly on the main
// thread, through the worker's Synchronize on a worker. On an unregistered thread this is the
// fatal assertion "CurrThread".
void RunOnMainThread(const std::function<void()>& call);

// The number of registered workers (for diagnostics and tests).
std::int32_t RegisteredAdvThreadCount();
