/*
 * Tests the candidates in order and the first match wins; a run marker without an autosave copy
 * falls through to the later choices.
 */
#include "app/start_design.h"

TStartDesign ChooseStartDesign(const TStartFacts& facts) {
  if (facts.DesignFileGiven) return TStartDesign::CommandLine;
  if (facts.RunMarker && facts.AutosaveExists) return TStartDesign::Autosave;
  if (facts.ReadLastEdited && !facts.MostRecentFile.empty() && facts.MostRecentExists) return TStartDesign::LastEdited;
  return TStartDesign::Untitled;
}
