// The Qt dialogs of the shell's Print, Print Preview, Print Setup and Preferences commands as
// entries of TShellDialogs; start-up installs them.
#pragma once

#include "app/shell_dialogs.h"

// The record with the print and preferences entries filled; the caller adds the others.
TShellDialogs MakeShellDialogs();
