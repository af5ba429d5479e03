// Long work on a worker thread while the main thread waits for it responsively.
//
// The program's worker-thread switch decides whether work that is called on the main thread
// (the job's validation, the plan calculation) runs on a worker (TAdvThread) while the main
// thread keeps pumping its events with the active window disabled, or directly on the main
// thread under the hourglass. The switch starts on; the main window and the batch modes turn
// it off, so in normal use the work runs on the main thread. Work called on a worker always
// runs where it is called.
#pragma once

class TThread;

bool WorkerThreadsEnabled();
void SetWorkerThreadsEnabled(bool enabled);
// The main thread with the switch on.
bool ShouldRunOnWorker();

// What the main thread does with its windows while it waits. The GUI installs one that
// disables the active window and serves the event loop; the headless one does nothing.
class WorkerWaitService {
public:
  virtual ~WorkerWaitService();
  virtual void DisableActiveWindow() {}
  virtual void EnableActiveWindow() {}
  // Serves the pending events for a short while.
  virtual void PumpEvents() {}
};

// Installing null puts the headless one back.
WorkerWaitService& GetWorkerWaitService();
void SetWorkerWaitService(WorkerWaitService* service);

// Starts the thread and waits on the main thread until it has ended: the active window is
// disabled, events and the calls workers hand to the main thread are served meanwhile, and the
// window is enabled again however the thread ended. An exception that ended the thread's work
// is thrown again here.
void RunThreadAndWait(TThread& thread);
