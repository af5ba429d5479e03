// The coordinators' "New user mode": the program's whole settings tree is set aside under a
// key of its own, so that the program starts as on a fresh install, and later put back. Each
// move is one transaction on the settings store (one locked read-modify-write of its file), so
// no other copy of the program ever sees half a tree. The window asks for a move and the
// program entry makes it once the window is gone, so that nothing the closing window writes
// (preferences, the run marker) lands in the tree after it moved.
#pragma once

#include "foundation/types.h"

inline constexpr const char* kSetAsideSettingsKey = "\\Software\\Quenby Works\\Tessalinesave";
inline constexpr const char* kSetAsideQuestion =
    "All settings will be set to default and application will be closed. Proceed?";
inline constexpr const char* kRestoreSettingsQuestion =
    "All settings will be restored and application will be closed. Proceed?";

// Whether settings were set aside.
bool SetAsideSettingsExist();
// The settings tree (the application's root key with every key below it) replaces the set-aside
// tree; afterwards there are no settings. False when the store cannot be written.
bool SetAsideSettings();
// The set-aside tree replaces the settings tree and is gone afterwards; nothing changes (false)
// when there is no set-aside tree or the store cannot be written.
bool RestoreSetAsideSettings();

enum class TSettingsMove : std::uint8_t { None, SetAside, Restore };
// The move the program entry makes after the main window is gone.
void RequestSettingsMove(TSettingsMove move);
TSettingsMove RequestedSettingsMove();
// Makes the requested move (if any) and forgets the request; whether a move was made.
bool RunRequestedSettingsMove();
