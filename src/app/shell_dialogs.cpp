/*
 * Holds one process-wide record of dialog callbacks; replacing it hands back the old one, so a
 * caller can reinstate it.
 */
#include "app/shell_dialogs.h"

namespace {
TShellDialogs gDialogs;
}

TShellDialogs SetShellDialogs(const TShellDialogs& dialogs) {
  TShellDialogs previous = gDialogs;
  gDialogs = dialogs;
  return previous;
}

const TShellDialogs& ShellDialogs() { return gDialogs; }
