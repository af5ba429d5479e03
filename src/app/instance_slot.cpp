/*
 * Claims the lowest free numbered lock file and builds file names from its number.
 */
#include "app/instance_slot.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <string>

CInstanceSlot::CInstanceSlot(const AnsiString& lockPrefix) {
  for (int i = 0; i < kInstanceSlotCount; ++i) {
    const AnsiString path = lockPrefix + std::to_string(i) + ".lock";
    // O_CLOEXEC keeps programs started from this copy from inheriting the descriptor, through
    // which the lock would outlive the copy.
    const int file = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (file < 0) continue;
    if (::flock(file, LOCK_EX | LOCK_NB) == 0) {
      FFile = file;
      FIndex = i;
      return;
    }
    ::close(file);
  }
}

CInstanceSlot::~CInstanceSlot() {
  if (FFile < 0) return;
  ::flock(FFile, LOCK_UN);
  ::close(FFile);
}

AnsiString CInstanceSlot::Name(const AnsiString& base) const {
  return FIndex == 0 ? base : base + std::to_string(FIndex);
}
