// One copy of the program builds its main window at a time: the lock waits for its holder at
// most as long as it is told, and a holder that dies lets the others go at once.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "app/start_lock.h"

namespace {

std::string LockPath() {
  const char* base = std::getenv("TEST_TMPDIR");
  const std::string folder = std::string(base != nullptr ? base : "/tmp/") + "start-lock";
  ::mkdir(folder.c_str(), 0700);
  return folder + "/MainFormCreateEvent";
}

// A copy in another process that takes the lock and holds it until it is killed; the pipe says
// when it has it.
pid_t HolderProcess(const std::string& path) {
  int ready[2];
  if (::pipe(ready) != 0) return -1;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(ready[0]);
    CStartLock lock(path, 0);
    const char c = lock.Acquired() ? '1' : '0';
    [[maybe_unused]] const ssize_t n = ::write(ready[1], &c, 1);
    for (;;) ::pause();
  }
  ::close(ready[1]);
  char c = 0;
  [[maybe_unused]] const ssize_t n = ::read(ready[0], &c, 1);
  ::close(ready[0]);
  return c == '1' ? pid : -1;
}

}  // namespace

TEST(StartLock, ASecondCopyWaitsAtMostItsTimeout) {
  const std::string path = LockPath();
  CStartLock first(path, kStartLockTimeoutMs);
  ASSERT_TRUE(first.Acquired());
  {
    CStartLock second(path, 300);
    EXPECT_FALSE(second.Acquired());
    EXPECT_GE(second.WaitedMs(), 300);
    EXPECT_LT(second.WaitedMs(), 3000);
  }
  first.Release();
  CStartLock third(path, 300);
  EXPECT_TRUE(third.Acquired());
  EXPECT_LT(third.WaitedMs(), 300);
}

TEST(StartLock, AHolderThatDiesReleasesTheLock) {
  const std::string path = LockPath();
  const pid_t holder = HolderProcess(path);
  ASSERT_GT(holder, 0);
  {
    CStartLock blocked(path, 200);
    EXPECT_FALSE(blocked.Acquired());
  }
  ::kill(holder, SIGKILL);
  int status = 0;
  ::waitpid(holder, &status, 0);
  CStartLock after(path, kStartLockTimeoutMs);
  EXPECT_TRUE(after.Acquired());
  EXPECT_LT(after.WaitedMs(), 1000);
}

TEST(StartLock, ALockFileThatCannotBeOpenedIsNoReasonToWait) {
  CStartLock lock("/nonexistent-folder/MainFormCreateEvent", kStartLockTimeoutMs);
  EXPECT_FALSE(lock.Acquired());
  EXPECT_EQ(lock.WaitedMs(), 0);
}
