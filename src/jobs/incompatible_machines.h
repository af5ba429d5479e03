// What the incompatible-machines window lists, without the window: the machine errors of a
// validation grouped by message (one row names every machine with the same message), each
// message split into the reason and the suggestion the customer reads, and the numbered
// messages of the warnings and notices lists.
#pragma once

#include <vector>

#include "foundation/types.h"

class CExpertErrorsManager;
class TExpertError;

// One row of the machines list while it is built.
struct TIncompatibleMachinesRecord {
  AnsiString MachineText;
  AnsiString Message;
  TExpertError* Error = nullptr;  // not owned
};

struct TReasonAndSuggestion {
  AnsiString Reason;
  AnsiString Suggestion;
};

// The errors that make a machine incompatible (reported by a machine's check and counted as a
// failed machine), in list order; none without a list.
std::vector<TExpertError*> TakeMachineErrors(const CExpertErrorsManager* errors);
// One record per error (its record's machine text, its message on one line); records with the
// same message are merged into the first, whose machine text names them all, joined by ", ".
// Records with neither machine text nor message are dropped.
std::vector<TIncompatibleMachinesRecord> GroupIncompatibleMachines(const std::vector<TExpertError*>& errors);
// "Error:" and the character after it go; the last sentence before the end is the suggestion,
// what precedes it (after a heading ended by ": ") the reason.
TReasonAndSuggestion SplitReasonAndSuggestion(AnsiString message);
// "%d incompatible machine", with "s" unless the count is 1.
AnsiString IncompatibleMachinesCaption(int count);
// The warnings or notices list: the errors not shown yet, each once (an equal one shown
// earlier in the list is left out).
std::vector<TExpertError*> TakeUnshownDistinctErrors(const CExpertErrorsManager* errors);
