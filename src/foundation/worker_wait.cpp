/*
 * While a worker runs, RunThreadAndWait has the main thread alternate between calls handed over by
 * workers and window events, through one wait service fetched at the start and kept to the end.
 */
#include "foundation/worker_wait.h"

#include <atomic>
#include <exception>

#include "foundation/adv_thread.h"
#include "foundation/main_thread_dispatcher.h"

namespace {

std::atomic<bool> workersEnabled{true};

WorkerWaitService headlessWait;
std::atomic<WorkerWaitService*> installedWait{nullptr};

}  // namespace

WorkerWaitService::~WorkerWaitService() = default;

bool WorkerThreadsEnabled() { return workersEnabled.load(); }

void SetWorkerThreadsEnabled(bool enabled) { workersEnabled.store(enabled); }

bool ShouldRunOnWorker() { return WorkerThreadsEnabled() && IsMainThread(); }

WorkerWaitService& GetWorkerWaitService() {
  WorkerWaitService* service = installedWait.load();
  return service != nullptr ? *service : headlessWait;
}

// Only the pointer is stored and nothing here deletes it, so the service must outlive its
// installation and a wait already using it.
void SetWorkerWaitService(WorkerWaitService* service) { installedWait.store(service); }

void RunThreadAndWait(TThread& thread) {
  WorkerWaitService& wait = GetWorkerWaitService();
  wait.DisableActiveWindow();
  // A destructor, so that the window is enabled also when a served call throws or the failure is
  // rethrown below.
  struct TEnableAgain {
    WorkerWaitService& Wait;
    ~TEnableAgain() { Wait.EnableActiveWindow(); }
  } enableAgain{wait};
  thread.Start();
  MainThreadDispatcher& dispatcher = GetMainThreadDispatcher();
  while (!thread.Finished()) {
    dispatcher.ProcessPendingCalls();
    wait.PumpEvents();
    dispatcher.WaitForPendingCall(5);
  }
  thread.WaitFor();
  if (std::exception_ptr failure = thread.FatalException()) std::rethrow_exception(failure);
}
