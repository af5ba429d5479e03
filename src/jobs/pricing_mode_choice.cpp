/*
 * Turns the pricing-modes manager's two flat lists of machine IDs into a pair of texts per priced
 * process, and such texts into display strings or one joined text. An ID reaches a process only
 * through its single-fab record, so the job's part and its multiple-fabs manager supply the link.
 * Between the functions the IDs travel as comma-joined text, which is split again wherever single
 * items are needed. No state is kept between calls.
 */
#include "jobs/pricing_mode_choice.h"

#include "foundation/common.h"
#include "foundation/delimited_strings.h"
#include "jobs/job.h"
#include "jobs/manufacturing_processes.h"
#include "jobs/multiple_fabs_manager.h"
#include "jobs/part.h"
#include "pricing/pricing_modes.h"

namespace {

void AppendItem(AnsiString& text, const AnsiString& item) {
  if (!text.empty()) text += ", ";
  text += item;
}

// The IDs whose record's machine performs the process, joined by ", ".
AnsiString IDsOfProcess(CMultipleFabsManager& records, const std::vector<AnsiString>& ids,
                        TManufacturingProcess* process) {
  AnsiString text;
  for (const AnsiString& id : ids) {
    CSingleFabRecord* record = records.FindSFRByMachineText(id);
    if (record == nullptr) continue;
    // The lenient lookup gives null for a finisher record without an offer, where the strict one
    // would fail a check.
    TManufacturingProcess* performed = record->FindManufacturingProcessIfAny();
    if (performed != nullptr && performed->MT != nullptr && SameManufacturingProcess(performed, process))
      AppendItem(text, id);
  }
  return text;
}

}  // namespace

std::vector<TProcessMachines> LoadProcessMachines(CJob& job, const TPricingModesManager& modes) {
  std::vector<TProcessMachines> result;
  CPart* part = job.GetPart();
  CMultipleFabsManager* records = job.GetMultipleFabsManager();
  // No part means no entries, while a missing records manager still gives one entry per process
  // with both texts empty.
  if (part == nullptr) return result;
  std::vector<TManufacturingProcess*> processes;
  part->GetProcesses().GetProcessesForPricing(processes);
  std::vector<AnsiString> allowed, disallowed;
  modes.GetMachineIDsToUse(allowed);
  modes.GetDisallowedMachines(disallowed);
  for (TManufacturingProcess* process : processes) {
    TProcessMachines entry;
    entry.Process = process;
    if (records != nullptr) {
      entry.Allowed = IDsOfProcess(*records, allowed, process);
      entry.Disallowed = IDsOfProcess(*records, disallowed, process);
    }
    result.push_back(std::move(entry));
  }
  return result;
}

std::vector<AnsiString> MachineIDItems(const AnsiString& text) {
  TStringVector items;
  SplitToUpperItems(text, items, ",");
  return items;
}

AnsiString ShortMachinesText(const AnsiString& text, bool allowed) {
  if (!text.empty()) return text;
  return allowed ? " All " : " None ";
}

AnsiString LongMachinesText(const AnsiString& text, bool allowed) {
  if (text.empty()) return allowed ? "Allowed all" : "None disallowed";
  // The count is that of the split items: "12, 15" allowed becomes "2 Allowed: 12, 15".
  return std::to_string(MachineIDItems(text).size()) + (allowed ? " Allowed: " : " Disallowed: ") + text;
}

AnsiString ExpandMachineIDs(CJob& job, const AnsiString& text) {
  AnsiString expanded;
  CMultipleFabsManager* records = job.GetMultipleFabsManager();
  if (records == nullptr) return expanded;
  for (const AnsiString& id : MachineIDItems(text)) {
    CSingleFabRecord* record = records->FindSFRByMachineText(id);
    if (record == nullptr) continue;
    AppendItem(expanded, id + " - " + record->GetFabricatorName() + " (" + std::to_string(record->GetFabID()) + ")");
  }
  return expanded;
}

AnsiString JoinProcessMachines(const std::vector<TProcessMachines>& processes, bool allowed) {
  AnsiString joined;
  for (const TProcessMachines& entry : processes) {
    const AnsiString& text = allowed ? entry.Allowed : entry.Disallowed;
    // Skipping empty texts keeps stray separators out: "12", "" and "15, 16" give "12, 15, 16". An
    // ID found in two entries is listed twice.
    if (!text.empty()) AppendItem(joined, text);
  }
  return joined;
}
