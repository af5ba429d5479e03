// One copy of the program at a time builds its main window: a copy that starts while another is
// building waits, at most ten minutes, until that one is done. The guard is an exclusive lock on
// a file of the user's data folder ("MainFormCreateEvent"); the system releases it when its
// holder ends, so a copy that dies while building never keeps the others waiting.
#pragma once

#include "foundation/types.h"

inline constexpr int kStartLockTimeoutMs = 600000;

class CStartLock {
public:
  // Waits for the lock at most timeoutMs milliseconds; after that the copy goes on without it
  // (Acquired false). A lock file that cannot be opened is no reason to wait.
  CStartLock(const AnsiString& path, int timeoutMs);
  // Releases the lock.
  ~CStartLock();
  CStartLock(const CStartLock&) = delete;
  CStartLock& operator=(const CStartLock&) = delete;

  // Lets the next copy build its window.
  void Release();
  bool Acquired() const { return FAcquired; }
  // How long the constructor waited.
  int WaitedMs() const { return FWaitedMs; }

private:
  int FFile = -1;
  bool FAcquired = false;
  int FWaitedMs = 0;
};
