// Which design the main window shows when it first appears.
#include <gtest/gtest.h>

#include "app/start_design.h"

// Runs a table of start situations through ChooseStartDesign and compares the chosen design row by
// row. Neighbouring rows mostly differ in a single fact, so a failing row, named by its What text,
// points at the rule that broke: clearing only the run marker turns Autosave into LastEdited.
TEST(StartDesign, CommandLineThenCrashRecoveryThenLastEditedThenUntitled) {
  struct Case {
    const char* What;
    TStartFacts Facts;
    TStartDesign Expected;
  };
  // Four flags stand side by side and the compiler accepts them in any order, so a new row must
  // keep this one.
  const auto facts = [](bool given, bool run, bool autosave, bool readLast, const char* recent, bool exists) {
    TStartFacts f;
    f.DesignFileGiven = given;
    f.RunMarker = run;
    f.AutosaveExists = autosave;
    f.ReadLastEdited = readLast;
    f.MostRecentFile = recent;
    f.MostRecentExists = exists;
    return f;
  };
  const Case cases[] = {
      {"the command line wins over everything", facts(true, true, true, true, "/d/a.zov", true),
       TStartDesign::CommandLine},
      {"a run that did not end in order", facts(false, true, true, true, "/d/a.zov", true), TStartDesign::Autosave},
      {"orderly end: the copy is not used", facts(false, false, true, true, "/d/a.zov", true),
       TStartDesign::LastEdited},
      {"crash without a copy", facts(false, true, false, true, "/d/a.zov", true), TStartDesign::LastEdited},
      {"last file gone", facts(false, true, false, true, "/d/a.zov", false), TStartDesign::Untitled},
      {"no recent file", facts(false, false, false, true, "", false), TStartDesign::Untitled},
      {"the user does not want it", facts(false, false, false, false, "/d/a.zov", true), TStartDesign::Untitled},
  };
  for (const Case& c : cases) EXPECT_EQ(ChooseStartDesign(c.Facts), c.Expected) << c.What;
}
