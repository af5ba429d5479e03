/*
 * Turns validation errors into rows and texts a window can show: errors are picked from a list,
 * grouped into one row per message, and a message is cut into reason and suggestion. The functions
 * keep no state between calls, and the error pointers they hand out are borrowed, not copies.
 */
#include "jobs/incompatible_machines.h"

#include <cstdio>

#include "experts/expert_error.h"
#include "experts/expert_services.h"

std::vector<TExpertError*> TakeMachineErrors(const CExpertErrorsManager* errors) {
  std::vector<TExpertError*> taken;
  if (errors == nullptr) return taken;
  for (int i = 0; i < errors->GetCount(); ++i) {
    TExpertError* error = errors->GetItem(i);
    if (error->IsCountedAsFailedMachine()) taken.push_back(error);
  }
  return taken;
}

std::vector<TIncompatibleMachinesRecord> GroupIncompatibleMachines(const std::vector<TExpertError*>& errors) {
  std::vector<TIncompatibleMachinesRecord> records;
  records.reserve(errors.size());
  for (TExpertError* error : errors) {
    TIncompatibleMachinesRecord record;
    record.MachineText = error->SFR != nullptr ? error->SFR->GetMachineText() : AnsiString();
    record.Message = error->GetSingleLineMessage();
    record.Error = error;
    records.push_back(std::move(record));
  }
  std::vector<bool> merged(records.size(), false);
  std::vector<TIncompatibleMachinesRecord> grouped;
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (merged[i]) continue;
    // Starts from the first record with this message, so the row keeps that record's error and
    // place in the order. Messages A, B, A from machines X, Y, Z give the rows "X, Z" and "Y".
    TIncompatibleMachinesRecord record = records[i];
    for (std::size_t j = i + 1; j < records.size(); ++j) {
      if (merged[j] || records[j].Message != record.Message) continue;
      record.MachineText += ", " + records[j].MachineText;
      merged[j] = true;
    }
    if (!record.MachineText.empty() || !record.Message.empty()) grouped.push_back(std::move(record));
  }
  return grouped;
}

TReasonAndSuggestion SplitReasonAndSuggestion(AnsiString message) {
  const std::size_t marker = message.find("Error:");
  if (marker != AnsiString::npos) message.erase(marker, 7);
  // Positions below are 0-based: the search starts at the third-last character.
  const auto length = static_cast<std::ptrdiff_t>(message.size());
  std::ptrdiff_t p = -1;
  // Starting at length - 3 keeps i + 1 in range and leaves the suggestion at least one character,
  // so a period that ends the message is passed over. In "Hole too small. Make it larger." the
  // search stops at 14, end becomes 16 and the suggestion is "Make it larger."
  for (std::ptrdiff_t i = length - 3; i >= 0; --i) {
    const char c = message[static_cast<std::size_t>(i)];
    if ((c == '.' && message[static_cast<std::size_t>(i) + 1] == ' ') || c == '\n' || c == '\r') {
      p = i;
      break;
    }
  }
  TReasonAndSuggestion parts;
  if (p < 0) {
    parts.Reason = message;
    return parts;
  }
  const auto end = static_cast<std::size_t>(p) + 2;  // the reason keeps the period and its blank
  parts.Suggestion = message.substr(end);
  const std::size_t colon = message.rfind(':', end - 1);
  // With the colon at end - 1 the length below would be negative and wrap to a huge unsigned
  // count.
  if (colon != AnsiString::npos && colon + 2 <= end)
    parts.Reason = message.substr(colon + 2, end - (colon + 2));
  else
    parts.Reason = message.substr(0, end);
  return parts;
}

AnsiString IncompatibleMachinesCaption(int count) {
  char text[64];
  std::snprintf(text, sizeof text, "%d incompatible machine", count);
  return AnsiString(text) + (count == 1 ? "" : "s");
}

std::vector<TExpertError*> TakeUnshownDistinctErrors(const CExpertErrorsManager* errors) {
  std::vector<TExpertError*> taken;
  if (errors == nullptr) return taken;
  for (int i = 0; i < errors->GetCount(); ++i) {
    TExpertError* error = errors->GetItem(i);
    // FShown is only read here; taking an error does not mark it as shown.
    if (error->FShown) continue;
    bool same = false;
    for (TExpertError* earlier : taken)
      if (error->IsSameAs(*earlier)) {
        same = true;
        break;
      }
    if (!same) taken.push_back(error);
  }
  return taken;
}
