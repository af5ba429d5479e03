// A program test that hangs shows where before CTest's deadline ends the whole run: when one test
// runs past its limit, the threads' stacks go to the error output (gdb when it is there, else
// what /proc tells of each thread) and the run aborts, naming the test. The limit is
// TESS_TEST_HANG_SECONDS (240 by default), far above what any program test takes on a loaded
// machine.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

namespace {

int HangSeconds() {
  const char* text = std::getenv("TESS_TEST_HANG_SECONDS");
  const int seconds = text != nullptr ? std::atoi(text) : 0;
  return seconds > 0 ? seconds : 240;
}

std::string FirstLine(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  return line;
}

void PrintStacks() {
  const std::string pid = std::to_string(::getpid());
  if (::access("/usr/bin/gdb", X_OK) == 0) {
    const pid_t child = ::fork();
    if (child == 0) {
      ::dup2(2, 1);
      ::execl("/usr/bin/gdb", "gdb", "-p", pid.c_str(), "-batch", "-nx", "-ex", "thread apply all bt 40",
              static_cast<char*>(nullptr));
      ::_exit(127);
    }
    int status = 0;
    if (child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0) return;
  }
  std::error_code error;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
    std::fprintf(stderr, "thread %s (%s) waits in %s\n", task.path().filename().c_str(),
                 FirstLine(task.path() / "comm").c_str(), FirstLine(task.path() / "wchan").c_str());
  }
}

// The watch lives as long as the process (its thread is never joined), so it is never freed.
class Watch {
 public:
  Watch() : FLimit(HangSeconds()) { std::thread([this] { Run(); }).detach(); }

  void Start(std::string test) {
    std::lock_guard<std::mutex> lock(FMutex);
    FTest = std::move(test);
    FDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(FLimit);
    FRunning = true;
    FChanged.notify_all();
  }
  void Stop() {
    std::lock_guard<std::mutex> lock(FMutex);
    FRunning = false;
    FChanged.notify_all();
  }

 private:
  void Run() {
    std::unique_lock<std::mutex> lock(FMutex);
    for (;;) {
      if (!FRunning) {
        FChanged.wait(lock);
        continue;
      }
      const auto deadline = FDeadline;
      if (FChanged.wait_until(lock, deadline) == std::cv_status::timeout && FRunning && FDeadline == deadline) {
        std::fprintf(stderr, "\n%s still runs after %d s; the threads' stacks:\n", FTest.c_str(), FLimit);
        std::fflush(stderr);
        PrintStacks();
        std::fflush(stderr);
        std::abort();
      }
    }
  }

  const int FLimit;
  std::mutex FMutex;
  std::condition_variable FChanged;
  std::string FTest;
  std::chrono::steady_clock::time_point FDeadline;
  bool FRunning = false;
};

class HangWatchdog : public ::testing::EmptyTestEventListener {
 public:
  void OnTestStart(const ::testing::TestInfo& test) override {
    FWatch.Start(std::string(test.test_suite_name()) + "." + test.name());
  }
  void OnTestEnd(const ::testing::TestInfo&) override { FWatch.Stop(); }

 private:
  Watch& FWatch = *new Watch;
};

// gtest's listeners take ownership; installed before main so that every test is watched.
const bool installed = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new HangWatchdog);
  return true;
}();

}  // namespace
