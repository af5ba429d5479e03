#include "foundation/adv_thread.h"

#include <chrono>

#include "foundation/assertion.h"
#include "foundation/main_thread_dispatcher.h"

namespace {

std::thread::id& MainId() {
  static std::thread::id id = std::this_thread::get_id();
  return id;
}
// Taken while the program initialises, on the main thread, before any worker exists.
[[maybe_unused]] const std::thread::id kMainIdTaken = MainId();

std::mutex& RegistryMutex() {
  static std::mutex m;
  return m;
}
TAdvThreadList& Registry() {
  static TAdvThreadList list(false, true);
  return list;
}

}  // namespace

std::thread::id MainThreadId() { return MainId(); }

bool IsMainThread() { return std::this_thread::get_id() == MainId(); }

TThread::TThread(bool) {}

TThread::~TThread() {
  Terminate();
  WaitFor();
}

void TThread::Start() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (started_.exchange(true)) return;
  thread_ = std::thread([this] { Run(); });
  id_.store(thread_.get_id());  // under the lock: Run clears it only after this
}

void TThread::Run() {
  id_.store(std::this_thread::get_id());
  try {
    Execute();
  } catch (...) {
    std::lock_guard<std::mutex> lock(mutex_);
    fatal_ = std::current_exception();  // kept for the owner, as FatalException()
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The system reuses the ids of ended threads: an ended worker must not be found for a new
    // thread that got its id.
    id_.store(std::thread::id());
    finished_.store(true);
  }
  finishedCv_.notify_all();
}

void TThread::Terminate() { terminated_.store(true); }

void TThread::WaitFor() {
  if (!started_.load()) return;
  if (std::this_thread::get_id() == id_.load()) return;  // a thread cannot wait for itself
  const bool onMain = IsMainThread();
  {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!finished_.load()) {
      if (onMain) {
        lock.unlock();
        GetMainThreadDispatcher().ProcessPendingCalls();
        lock.lock();
        finishedCv_.wait_for(lock, std::chrono::milliseconds(2), [&] { return finished_.load(); });
      } else {
        finishedCv_.wait(lock, [&] { return finished_.load(); });
      }
    }
    if (thread_.joinable()) thread_.join();
  }
}

void TThread::Synchronize(const std::function<void()>& call) { GetMainThreadDispatcher().RunAndWait(call); }

std::exception_ptr TThread::FatalException() const {
  std::lock_guard<std::mutex> lock(const_cast<std::mutex&>(mutex_));
  return fatal_;
}

TAdvThread::TAdvThread(bool) : TThread(true) {
  std::lock_guard<std::mutex> lock(RegistryMutex());
  Registry().Add(this);
}

TAdvThread::~TAdvThread() {
  // Stop first, so that the thread finds itself in the registry for as long as it runs.
  Terminate();
  WaitFor();
  std::lock_guard<std::mutex> lock(RegistryMutex());
  const std::int32_t i = Registry().IndexOf(this);
  if (i >= 0) Registry().Delete(i);
}

TAdvThread* GetCurrentAdvThread() {
  const std::thread::id self = std::this_thread::get_id();
  if (self == MainId()) return MainThreadMarker();
  std::lock_guard<std::mutex> lock(RegistryMutex());
  TAdvThreadList& list = Registry();
  for (std::int32_t i = 0; i < list.GetCount(); ++i) {
    TAdvThread* t = list[i];
    if (t->ThreadID() == self) return t;
  }
  return nullptr;
}

void RunOnMainThread(const std::function<void()>& call) {
  TAdvThread* CurrThread = GetCurrentAdvThread();
  ZASSERT(CurrThread);
  if (CurrThread == MainThreadMarker())
    call();
  else
    CurrThread->Synchronize(call);
}

std::int32_t RegisteredAdvThreadCount() {
  std::lock_guard<std::mutex> lock(RegistryMutex());
  return Registry().GetCount();
}
