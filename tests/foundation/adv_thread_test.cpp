/*
 * Runs worker threads and checks two things: that code can find the thread object it runs in, and
 * that a worker can have a call run on the main thread. Most tests put a lambda in a LambdaWorker,
 * start it and wait; results go into captured locals that are read once the thread has been waited
 * for. While a worker's call is pending, the main thread has to serve it, inside WaitFor or by
 * pumping the dispatcher, or both would wait for each other.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include "foundation/adv_thread.h"
#include "foundation/assertion.h"
#include "foundation/main_thread_dispatcher.h"
#include "foundation/support/plain_thread.h"

using thread_test::PlainThread;

namespace {

// A worker whose body is given by the test.
class LambdaWorker : public TAdvThread {
public:
  explicit LambdaWorker(std::function<void(LambdaWorker&)> body) : TAdvThread(true), Body(std::move(body)) {}
  // The wait belongs here and not in a base destructor: Body is destroyed before the base part, so
  // a thread still in Execute would call a dead function.
  ~LambdaWorker() override {
    Terminate();
    WaitFor();
  }
  std::function<void(LambdaWorker&)> Body;

protected:
  void Execute() override { Body(*this); }
};

TEST(AdvThread, EachThreadFindsWhereItRuns) {
  EXPECT_EQ(GetCurrentAdvThread(), MainThreadMarker());

  TAdvThread* seenByWorker = nullptr;
  LambdaWorker worker([&](LambdaWorker&) { seenByWorker = GetCurrentAdvThread(); });
  worker.Start();
  worker.WaitFor();
  EXPECT_EQ(seenByWorker, &worker);

  // Starts as non-null, so the null expected below can only come from the plain thread's own
  // assignment.
  TAdvThread* seenByPlain = MainThreadMarker();
  PlainThread plain([&] { seenByPlain = GetCurrentAdvThread(); });
  plain.Start();
  plain.WaitFor();
  EXPECT_EQ(seenByPlain, nullptr);
}

TEST(AdvThread, DestroyedWorkerLeavesTheRegistry) {
  const std::int32_t before = RegisteredAdvThreadCount();
  {
    LambdaWorker worker([](LambdaWorker&) {});
    // A worker counts from construction, before Start. Leaving the block destroys it, which must
    // take it off the count again.
    EXPECT_EQ(RegisteredAdvThreadCount(), before + 1);
    worker.Start();
  }
  EXPECT_EQ(RegisteredAdvThreadCount(), before);
}

TEST(AdvThread, RegistryHoldsUnderConcurrentUse) {
  constexpr int kThreads = 8, kWorkersEach = 40;
  std::atomic<int> wrong{0};
  std::vector<std::thread> spawners;
  for (int t = 0; t < kThreads; ++t) {
    spawners.emplace_back([&] {
      for (int i = 0; i < kWorkersEach; ++i) {
        // In all 320 workers come and go, and each looks itself up 20 times while other threads
        // add and remove entries.
        auto worker = std::make_unique<LambdaWorker>([&](LambdaWorker& self) {
          for (int k = 0; k < 20; ++k)
            if (GetCurrentAdvThread() != &self) ++wrong;
        });
        worker->Start();
        if (GetCurrentAdvThread() != nullptr) ++wrong;  // the spawner itself is not registered
        worker.reset();
      }
    });
  }
  for (auto& s : spawners) s.join();
  EXPECT_EQ(wrong.load(), 0);
  // An absolute zero, not a difference, so it also needs the workers of earlier tests to be gone.
  EXPECT_EQ(RegisteredAdvThreadCount(), 0);
}

TEST(AdvThread, WorkerGetsItsAnswerFromTheMainThread) {
  std::thread::id ranOn;
  int answer = 0;
  LambdaWorker worker([&](LambdaWorker&) {
    int value = 0;
    RunOnMainThread([&] {
      ranOn = std::this_thread::get_id();
      value = 42;
    });
    answer = value;  // only after the main thread has run the call
  });
  worker.Start();
  worker.WaitFor();  // serves the worker's call meanwhile
  EXPECT_EQ(ranOn, std::this_thread::get_id());
  EXPECT_EQ(answer, 42);
}

TEST(AdvThread, ExceptionOfTheMainThreadCallReachesTheWorker) {
  std::string caught;
  LambdaWorker worker([&](LambdaWorker& self) {
    try {
      self.Synchronize([] { throw std::runtime_error("from main"); });
    } catch (const std::runtime_error& e) {
      caught = e.what();
    }
  });
  worker.Start();
  worker.WaitFor();
  EXPECT_EQ(caught, "from main");
}

TEST(AdvThread, MainThreadCallFromAnUnregisteredThreadFailsCurrThread) {
  // Makes the failed assertion throw instead of ending the process. It is installed on the main
  // thread but has to act on the plain thread too.
  ScopedThrowingAssertions guard;
  std::string text;
  PlainThread plain([&] {
    try {
      RunOnMainThread([] {});
    } catch (const EAssertionFailed& e) {
      text = e.what();
    }
  });
  plain.Start();
  plain.WaitFor();
  EXPECT_EQ(text.rfind("Assertion failed: CurrThread, file src/foundation/adv_thread.cpp, line ", 0), 0u) << text;
}

TEST(AdvThread, PumpedDispatcherServesCallsInOrder) {
  std::vector<int> order;
  std::atomic<int> done{0};
  LambdaWorker a([&](LambdaWorker& self) {
    self.Synchronize([&] { order.push_back(1); });
    self.Synchronize([&] { order.push_back(2); });
    ++done;
  });
  a.Start();
  // The worker blocks in its first Synchronize until this loop runs the call. The bounded wait
  // lets the loop look at done again when no further call comes.
  while (done.load() == 0) {
    GetMainThreadDispatcher().WaitForPendingCall(20);
    GetMainThreadDispatcher().ProcessPendingCalls();
  }
  a.WaitFor();
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

}  // namespace
