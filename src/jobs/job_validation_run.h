// The job's validation off the main thread: on the main thread, with worker threads allowed and
// a window host installed, the validator runs on a worker thread while the main thread keeps
// handling events with the active window disabled, so the windows stay painted but user input
// cannot reach the job. Anywhere else (a worker such as the plan calculation, batch runs,
// programs without windows) the validator runs directly on the calling thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

#include "foundation/adv_thread.h"
#include "foundation/types.h"

class CJob;

// What the waiting main thread needs of the windows. The GUI installs it (jobs/ui); without
// one nothing would keep the windows alive, so the validation runs directly.
struct TValidationWaitHost {
  // Disables the active window, if any, and returns what enables (and focuses) it again.
  std::function<std::function<void()>()> DisableActiveWindow;
  // Handles pending events, waiting until at least one arrives.
  std::function<void()> HandleMessage;
};
// Returns the host replaced.
TValidationWaitHost SetValidationWaitHost(TValidationWaitHost host);

// The worker of one validation.
class TValidateThread : public TAdvThread {
public:
  TValidateThread(CJob& job, std::uint8_t mode, bool ordering);
  ~TValidateThread() override;

  bool GetResult() const { return FResult; }
  bool HasError() const { return FErrorFlag; }
  const AnsiString& GetErrorMessage() const { return FErrorMessage; }
  // Set when the validator returned (not after an exception).
  bool IsValidationFinished() const { return FValidationFinished; }
  // Set before the thread's last call to the main thread, whatever the outcome: the waiting
  // main thread wakes on that call and finds it set.
  bool IsDone() const { return FDone.load(); }

protected:
  void Execute() override;

private:
  CJob& FJob;
  std::uint8_t FMode;
  bool FOrdering;
  bool FResult = false;
  AnsiString FErrorMessage;
  bool FErrorFlag = false;
  bool FValidationFinished = false;
  std::atomic<bool> FDone{false};
};

// CJob::Validate's work, under the hourglass (popped on every way out). An exception that
// leaves the validator on the worker is kept by the thread and gives false.
bool RunJobValidation(CJob& job, std::uint8_t mode, bool ordering);
// The validator directly on the calling thread; true without a validator.
bool RunJobValidator(CJob& job, std::uint8_t mode, bool ordering);
