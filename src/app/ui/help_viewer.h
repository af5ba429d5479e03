// The help pages open in the user's browser through the desktop's opener (xdg-open, ShellOpen).
#pragma once

#include <memory>

#include "app/docs_manager.h"

// Opens a page as a file URL with ShellOpen.
bool OpenHelpPage(const AnsiString& path);
// The program's help manager on the desktop's browser.
std::unique_ptr<CDocsManager> MakeDesktopHelpManager();
