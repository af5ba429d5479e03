/*
 * Runs a job's validator on the calling thread, or on a worker while the main thread handles
 * events. RunJobValidation takes the worker path only on the main thread, with worker threads
 * allowed and HandleMessage installed. The worker stores its result, raises FDone and then makes
 * an empty Synchronize call, so the waiting loop wakes, sees the flag and joins the thread.
 */
#include "jobs/job_validation_run.h"

#include <cstdio>
#include <utility>

#include "foundation/app_info.h"
#include "foundation/cursor_stack.h"
#include "foundation/exceptions.h"
#include "jobs/job.h"

namespace {

TValidationWaitHost& Host() {
  static TValidationWaitHost host;
  return host;
}

// Enables the window again on every way out of the wait.
class TWindowLock {
public:
  explicit TWindowLock(const TValidationWaitHost& host) {
    if (host.DisableActiveWindow) FRestore = host.DisableActiveWindow();
  }
  ~TWindowLock() {
    if (FRestore) FRestore();
  }
  TWindowLock(const TWindowLock&) = delete;
  TWindowLock& operator=(const TWindowLock&) = delete;

private:
  std::function<void()> FRestore;
};

}  // namespace

TValidationWaitHost SetValidationWaitHost(TValidationWaitHost host) {
  std::swap(Host(), host);
  return host;
}

TValidateThread::TValidateThread(CJob& job, std::uint8_t mode, bool ordering)
    : TAdvThread(true), FJob(job), FMode(mode), FOrdering(ordering) {}

// Joins here rather than leaving it to the base destructor, because Execute writes members that
// are gone by then.
TValidateThread::~TValidateThread() {
  Terminate();
  WaitFor();
}

void TValidateThread::Execute() {
  FErrorFlag = false;
  FErrorMessage.clear();
  try {
    FResult = RunJobValidator(FJob, FMode, FOrdering);
    FValidationFinished = true;
  } catch (const std::exception& e) {
    // The validator reports its own failures; the message is kept for the log only.
    FErrorMessage = e.what();
    FErrorFlag = true;
    FResult = false;
  } catch (...) {
    FErrorMessage = "Unknown exception";
    FErrorFlag = true;
    FResult = false;
  }
  // Must come before Synchronize: woken with the flag still unset, the main thread would go back
  // to waiting.
  FDone = true;
  // Wakes the main thread waiting for events, also after a failure.
  Synchronize([] {});
}

bool RunJobValidator(CJob& job, std::uint8_t mode, bool ordering) {
  IJobValidator* validator = job.GetValidator();
  return validator == nullptr || validator->Validate(mode, ordering);
}

bool RunJobValidation(CJob& job, std::uint8_t mode, bool ordering) {
  THourglassScope hourglass;
  const TValidationWaitHost host = Host();
  if (!WorkerThreadsEnabled.load() || !IsMainThread() || !host.HandleMessage)
    return RunJobValidator(job, mode, ordering);

  // Declared before the thread and so destroyed after it: the window is enabled again once the
  // worker has been joined.
  TWindowLock lock(host);
  TValidateThread thread(job, mode, ordering);
  thread.Start();
  while (!thread.IsDone()) host.HandleMessage();
  thread.WaitFor();
  if (thread.HasError()) std::fprintf(stderr, "Validation stopped: %s\n", thread.GetErrorMessage().c_str());
  return thread.GetResult();
}
