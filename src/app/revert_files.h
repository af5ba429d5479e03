// The two files a design can be reverted to: the design file as last saved and the backup copy
// that saving leaves beside it. Their extensions are matched in either case, so "part.zov" and
// "PART.ZOV" are both found for the path "part".
#pragma once

#include <ctime>

#include "foundation/types.h"

struct TRevertFiles {
  AnsiString Design;  // the design file found (or base + ".zov" when there is none)
  AnsiString Backup;  // the backup found (or base + ".bak")
  bool DesignExists = false;
  bool BackupExists = false;
};

// The files of a design path without its extension; an empty path has neither.
TRevertFiles FindRevertFiles(const AnsiString& pathWithoutExtension);

// The file's last change as the date and the time joined by two blanks; empty when the file
// cannot be read.
AnsiString FileDateText(const AnsiString& path);
// The file's size as "<n> bytes"; false when the file cannot be read.
bool FileSizeText(const AnsiString& path, AnsiString& text);
// A moment as the locale's date and time, joined by one blank.
AnsiString DateTimeText(std::time_t moment);

// Makes the backup the design: the backup is renamed over the design file in one step, so the
// design file is either the old one or the backup, never missing, and no backup remains. False
// with the system's reason when that fails; the design file is then untouched.
bool RevertToBackup(const TRevertFiles& files, AnsiString& error);
