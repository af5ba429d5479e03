// The user's own data folder: what the program keeps between its runs apart from the settings,
// one folder per user that nobody else may enter ($XDG_DATA_HOME/tessaline, else
// ~/.local/share/tessaline). It holds the autosave copy of the design, the exception log, the
// design copy of a troubleshooting report, the dated order copies, the orders kept for sending
// later, the lock that lets one copy of the program build its main window at a time and the note
// a crash leaves for the next start.
#pragma once

#include "foundation/types.h"

inline constexpr const char* kAutosaveFileName = "autosave";
inline constexpr const char* kExceptLogFileName = "Except.txt";
inline constexpr const char* kTroubleshootingDesignFileName = "TmpDrawing.zov";
inline constexpr const char* kOrdersFolderName = "Orders";
inline constexpr const char* kOfflineOrdersFolderName = "Offline_Orders";
inline constexpr const char* kStartLockFileName = "MainFormCreateEvent";
inline constexpr const char* kCrashNoteFileName = "Crash.txt";

// The folder, with a trailing '/': created (with its parents) on first use, owner-only (0700).
// A folder that is not a real folder of this user (a planted one, a link) is refused: throws
// Exception, as does a folder that cannot be made.
AnsiString UserDataFolder();
// A file of the folder (the folder is made when needed).
AnsiString UserDataFile(const AnsiString& name);
// A folder inside it, made owner-only when missing; with a trailing '/'.
AnsiString UserDataSubfolder(const AnsiString& name);
