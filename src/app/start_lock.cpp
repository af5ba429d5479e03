/*
 * Serialises start-up between processes with a polled flock on a file; the constructor waits, and
 * Release or the destructor lets the next one in.
 */
#include "app/start_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

CStartLock::CStartLock(const AnsiString& path, int timeoutMs) {
  FFile = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (FFile < 0) return;
  const auto start = std::chrono::steady_clock::now();
  const auto waited = [&start] {
    return static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
  };
  for (;;) {
    // Non-blocking, because a blocking flock could not honour the timeout.
    if (::flock(FFile, LOCK_EX | LOCK_NB) == 0) {
      FAcquired = true;
      break;
    }
    // Only a held lock or an interrupting signal is worth another try.
    if (errno != EWOULDBLOCK && errno != EINTR) break;
    // Checked after the attempt, so a timeout of 0 still tries once.
    if (waited() >= timeoutMs) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  FWaitedMs = waited();
}

CStartLock::~CStartLock() {
  Release();
  if (FFile >= 0) ::close(FFile);
}

void CStartLock::Release() {
  if (!FAcquired) return;
  ::flock(FFile, LOCK_UN);
  FAcquired = false;
}
