// The help pages open in the user's browser through the desktop's URL handler (xdg-open).
#pragma once

#include <memory>

#include "app/docs_manager.h"

// Opens a page as a file URL with QDesktopServices.
bool OpenHelpPage(const AnsiString& path);
// The program's help manager on the desktop's browser.
std::unique_ptr<CDocsManager> MakeDesktopHelpManager();
