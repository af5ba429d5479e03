#include "foundation/threaded_timer.h"

TTimerThread::TTimerThread(TThreadedTimer* owner) : TThread(true), FOwner(owner) {}

TTimerThread::~TTimerThread() {
  Terminate();
  WaitFor();
}

void TTimerThread::Terminate() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    TThread::Terminate();
  }
  wake_.notify_all();
}

void TTimerThread::Suspend() { suspended_.store(true); }

void TTimerThread::ResumeCounting() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    suspended_.store(false);
  }
  wake_.notify_all();
  Start();
}

bool TTimerThread::WaitStep() {
  std::unique_lock<std::mutex> lock(mutex_);
  wake_.wait(lock, [&] { return Terminated() || !suspended_.load(); });
  if (Terminated()) return false;
  wake_.wait_for(lock, std::chrono::milliseconds(FStep.load()), [&] { return Terminated(); });
  if (Terminated()) return false;
  // Disabled during the step: park at the top of the next one, without counting.
  return true;
}

void TTimerThread::Execute() {
  using Clock = std::chrono::steady_clock;
  // The previous reading survives a suspension, so the first step after re-enabling counts
  // the time spent suspended (the elapsed count was reset to 0 on enabling).
  Clock::time_point previous = Clock::now();
  while (!Terminated()) {
    if (!WaitStep()) break;
    if (suspended_.load()) continue;
    const auto counted = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - previous);
    // Only the whole milliseconds counted are taken off: the fraction carries into the next
    // step, so short steps neither lose time nor, with a step of 0, never reach the interval.
    previous += counted;
    const auto ms = counted.count();
    const std::uint32_t step = static_cast<std::uint32_t>(ms < 0 ? -ms : ms);
    const std::uint32_t elapsed = FElapsed.fetch_add(step) + step;
    if (elapsed >= FInterval.load()) {
      // The time spent in DoTimer counts into the next step: previous was read before it.
      Synchronize([this] { FOwner->DoTimer(); });
      FElapsed.store(0);
    }
  }
}

TThreadedTimer::TThreadedTimer() : FTimerThread(std::make_unique<TTimerThread>(this)) {}

TThreadedTimer::~TThreadedTimer() {
  // A tick that the thread is handing to the main thread now must not reach OnTimer.
  destroying_.store(true);
  FEnabled.store(false);
  FTimerThread->Terminate();
  FTimerThread->WaitFor();  // serves the main-thread queue meanwhile, so a pending tick ends
  FTimerThread.reset();
}

void TThreadedTimer::SetEnabled(bool value) {
  if (value == FEnabled.load()) return;
  FEnabled.store(value);
  if (!value) {
    FTimerThread->Suspend();
  } else if (FTimerThread->FInterval.load() != 0 || AllowZero) {
    FTimerThread->FElapsed.store(0);
    FTimerThread->ResumeCounting();
  }
}

std::uint32_t TThreadedTimer::GetInterval() const { return FTimerThread->FInterval.load(); }

void TThreadedTimer::SetInterval(std::uint32_t ms) {
  if (ms == FTimerThread->FInterval.load()) return;
  const bool wasEnabled = FEnabled.load();
  SetEnabled(false);
  FTimerThread->FInterval.store(ms);
  FTimerThread->FElapsed.store(0);
  SetEnabled(wasEnabled);
}

std::uint32_t TThreadedTimer::GetGranuality() const { return FTimerThread->FStep.load(); }
void TThreadedTimer::SetGranuality(std::uint32_t ms) { FTimerThread->FStep.store(ms); }
std::uint32_t TThreadedTimer::GetElapsed() const { return FTimerThread->FElapsed.load(); }
TThreadPriority TThreadedTimer::GetThreadPriority() const { return FTimerThread->GetPriority(); }
void TThreadedTimer::SetThreadPriority(TThreadPriority p) { FTimerThread->SetPriority(p); }

void TThreadedTimer::DoTimer() {
  if (destroying_.load() || !FEnabled.load() || !OnTimer) return;
  OnTimer(this);
}
