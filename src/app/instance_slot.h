// Each running copy of the program holds one numbered slot: an exclusive lock on a file of the
// user's data folder, released by the system when the copy ends in any way. The slot names the
// copy's autosave file and its "RUN" marker, so a second copy never writes, deletes or recovers
// the first one's; slot 0 keeps the plain names, so a lone copy finds what the last one left.
#pragma once

#include "foundation/types.h"

inline constexpr int kInstanceSlotCount = 16;

class CInstanceSlot {
public:
  // Takes the lowest free slot among "<lockPrefix><n>.lock"; when none can be locked (all taken,
  // or no folder) the copy works in the last one.
  explicit CInstanceSlot(const AnsiString& lockPrefix);
  ~CInstanceSlot();
  CInstanceSlot(const CInstanceSlot&) = delete;
  CInstanceSlot& operator=(const CInstanceSlot&) = delete;

  int Index() const { return FIndex; }
  bool Locked() const { return FFile >= 0; }
  // The base name with the slot's number appended, except for slot 0.
  AnsiString Name(const AnsiString& base) const;

private:
  int FFile = -1;
  int FIndex = kInstanceSlotCount - 1;
};
