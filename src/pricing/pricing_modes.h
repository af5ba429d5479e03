// The pricing mode: which fabricator machines may compete when manufacturing plans are
// computed and validated. One program-wide manager holds the mode and the two lists of machine
// IDs (to use, disallowed) and removes the single-fab records the mode rejects. A record is
// judged by its machine text only (the decimal ID of its fabricator machine, "F<fab>-<process>"
// for a finishing offer, or a special owner's negative ID), so any record type with
// GetMachineText() can be filtered.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/types.h"

enum TPricingMode : std::uint8_t {
  pmAutomatic = 0,  // every fabricator machine competes; no filtering
  pmPzovo = 1,      // the plan stored in the design is priced unchanged; no filtering
  pmManual = 2,     // the coordinator's machines to use and disallowed machines
  pmCustom = 3,     // the machine IDs to use (set by program code), and leftover disallowed ones
};

class TPricingModesManager {
public:
  TPricingMode GetMode() const { return FMode; }
  // Every mode is accepted; the callers of the stored-plan and manual modes rely on them.
  void SetMode(TPricingMode mode);

  // Store the text as given and rebuild the list from it: the items between commas, trimmed of
  // blanks and control characters, upper-cased, empty ones left out, in order.
  void SetMachineIDsToUse(const AnsiString& text);
  void SetDisallowedMachines(const AnsiString& text);
  // The texts as last given; the plan calculation saves and restores the machine IDs' text.
  const AnsiString& GetMachineIDsText() const { return FMachineIDsText; }
  const AnsiString& GetDisallowedMachinesText() const { return FDisallowedMachinesText; }
  // Empty the caller's list and append copies of the parsed items.
  void GetMachineIDsToUse(std::vector<AnsiString>& ids) const;
  void GetDisallowedMachines(std::vector<AnsiString>& ids) const;

  // Modes 0 and 1 allow everything. Modes 2 and 3 reject a machine text that is not among the
  // machine IDs to use (when there are any) or that is among the disallowed ones. Comparisons
  // are exact.
  bool IsMachineTextAllowed(const AnsiString& machineText) const;

  template <typename Record>
  bool IsSingleFabRecordAllowed(Record* record) const {
    return IsMachineTextAllowed(record->GetMachineText());
  }

  // Moves the rejected records into `rejected` (emptied first), walking from the last record to
  // the first, so that `rejected` ends in reverse order; the others keep their order. When the
  // mode would reject every record, nothing is moved: a process keeps its candidates.
  template <typename Record>
  void SplitSingleFabRecords(std::vector<Record*>& records, std::vector<Record*>& rejected) const {
    rejected.clear();
    bool anyAllowed = false;
    for (Record* record : records)
      if (IsSingleFabRecordAllowed(record)) {
        anyAllowed = true;
        break;
      }
    if (!anyAllowed) return;
    for (std::size_t i = records.size(); i-- > 0;) {
      if (IsSingleFabRecordAllowed(records[i])) continue;
      rejected.push_back(records[i]);
      records.erase(records.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }

  // SplitSingleFabRecords with the rejected records dropped from the vector; the records
  // themselves belong to the caller and are not deleted.
  template <typename Record>
  void FilterSingleFabRecords(std::vector<Record*>& records) const {
    std::vector<Record*> rejected;
    SplitSingleFabRecords(records, rejected);
  }

private:
  TPricingMode FMode = pmAutomatic;
  AnsiString FMachineIDsText;
  std::vector<AnsiString> FMachineIDs;
  AnsiString FDisallowedMachinesText;
  std::vector<AnsiString> FDisallowedMachines;
};

// The program's pricing modes, made in mode 0 at the start of every run, before any window.
extern TPricingModesManager* AppPricingModesManager;
// A second one is an internal error ("AppPricingModesManager == NULL").
void CreateAppPricingModesManager();
// Frees the manager and clears the global; without one it is an internal error.
void FreeAppPricingModesManager();
// The current mode; without a manager it is an internal error.
TPricingMode GetPricingMode();
