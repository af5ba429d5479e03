// The one-level backup of a design file. The old file becomes "<name>.bak" through a hard link
// made before the save and moved into place after it, so the design's name never stands empty,
// and a failed save leaves both the file and its earlier backup as they were.
#pragma once

#include "foundation/types.h"

// The design's path with the extension cut from the file name (never from a folder's name).
AnsiString DesignNameWithoutExtension(const AnsiString& path);
// The backup of a design file: its name without the extension, then ".bak".
AnsiString DesignBackupName(const AnsiString& path);

class TDesignBackup {
public:
  // Keeps the current file (when it exists) under a pending name beside it.
  explicit TDesignBackup(const AnsiString& path);
  // Removes a pending copy that was never committed (a failed save).
  ~TDesignBackup();
  TDesignBackup(const TDesignBackup&) = delete;
  TDesignBackup& operator=(const TDesignBackup&) = delete;
  // The save succeeded: the pending copy replaces the ".bak" file in one rename.
  void Commit();
  bool Prepared() const { return !FPending.empty(); }

private:
  AnsiString FPending;
  AnsiString FBackup;
};
