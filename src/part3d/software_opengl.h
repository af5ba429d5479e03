// The switch to Mesa's software rendering (llvmpipe) for a driver that cannot draw the program's
// OpenGL views. The switch is a setting ("App Settings"); the start-up turns it into
// LIBGL_ALWAYS_SOFTWARE=1 before the application object exists, so that Mesa loads its software
// driver for every context of the run. Nothing is copied beside the program and no other program
// is started: a folder the program runs from may be writable by others.
#pragma once

#include <vector>

#include "foundation/types.h"

inline constexpr const char* kSoftwareOpenGLSetting = "Software OpenGL";
// Written true once the user completed the OpenGL self-test at a start.
inline constexpr const char* kTestOGLPassedSetting = "TestOGLPassed";
inline constexpr const char* kSoftwareRenderingVariable = "LIBGL_ALWAYS_SOFTWARE";
// Mesa's DRI driver that renders without the graphics card.
inline constexpr const char* kSoftwareDriverFile = "swrast_dri.so";
// Mesa's variable that names the folders of its DRI drivers (":" between them).
inline constexpr const char* kDriverFoldersVariable = "LIBGL_DRIVERS_PATH";

// Whether the setting asks for software rendering; false when it is absent or unreadable.
bool IsSoftwareOpenGLSet();
// Writes the setting; false when the settings cannot be written.
bool WriteSoftwareOpenGLSetting(bool on);

// At start, before the application object exists: sets LIBGL_ALWAYS_SOFTWARE=1 when the setting
// asks for it (an environment that sets the variable itself is left alone).
void ApplySoftwareOpenGLSetting();
// The environment the next instance of the program inherits: with the variable when on; when off,
// without it unless the environment had it before the start-up set it.
void PrepareSoftwareRenderingForRestart(bool on);

// Where Mesa looks for its DRI drivers: the folders of LIBGL_DRIVERS_PATH when it is set, else
// the usual system folders.
std::vector<AnsiString> SoftwareDriverFolders();
// The software driver's path in those folders; empty when none holds it.
AnsiString FindSoftwareDriver();
// The folders, for a message: joined by ":".
AnsiString SoftwareDriverFolderText();
