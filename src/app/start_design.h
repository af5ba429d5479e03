// Which design the main window shows when it first appears: the design named on the command
// line; else, after a run that did not end in order ("RUN" still true) and left its autosave
// copy, that copy; else, when the user wants it, the design edited last, if it is still there;
// else the new "Untitled" design.
#pragma once

#include "foundation/types.h"

struct TStartFacts {
  bool DesignFileGiven = false;
  // The settings value "RUN": true while a run goes on; a missing or unreadable one is false.
  bool RunMarker = false;
  bool AutosaveExists = false;
  // The preference "ReadLastEditedStarting".
  bool ReadLastEdited = false;
  // The most recent file of the recent-files list (empty when none) and whether it exists.
  AnsiString MostRecentFile;
  bool MostRecentExists = false;
};

enum class TStartDesign { CommandLine, Autosave, LastEdited, Untitled };

TStartDesign ChooseStartDesign(const TStartFacts& facts);
