// What the coordinator's pricing-mode window shows and edits, without the window: per priced
// process of the part the machine IDs allowed and disallowed (texts of IDs joined by ", ",
// empty for no restriction), loaded from the pricing-modes manager, described in the list and
// in the details, and joined again for the manager.
#pragma once

#include <vector>

#include "foundation/types.h"

class CJob;
class TPricingModesManager;
struct TManufacturingProcess;

struct TProcessMachines {
  TManufacturingProcess* Process = nullptr;  // the part's, not owned
  AnsiString Allowed;
  AnsiString Disallowed;
};

// The part's processes for pricing, each with the manager's IDs whose single-fab record
// performs that process; IDs that match no record or no process are dropped.
std::vector<TProcessMachines> LoadProcessMachines(CJob& job, const TPricingModesManager& modes);
// The items of an ID text: split at commas, trimmed, upper-cased, empty ones left out.
std::vector<AnsiString> MachineIDItems(const AnsiString& text);
// The list cell: the text, or " All " (allowed) and " None " (disallowed) when it is empty.
AnsiString ShortMachinesText(const AnsiString& text, bool allowed);
// The details: "Allowed all", "None disallowed", or the count, " Allowed: " or " Disallowed: "
// and the text.
AnsiString LongMachinesText(const AnsiString& text, bool allowed);
// Each item that names a single-fab record as "<ID> - <fabricator name> (<fabricator ID>)",
// joined by ", "; items without a record are left out.
AnsiString ExpandMachineIDs(CJob& job, const AnsiString& text);
// The non-empty allowed (or disallowed) texts of all processes joined by ", ".
AnsiString JoinProcessMachines(const std::vector<TProcessMachines>& processes, bool allowed);
