/*
 * Keeps the run's shared state: the slots, the run settings and the help manager pointer. The
 * slots and settings are function-local statics, built on first use, so start-up order does not
 * matter. Callers get references to the live objects, not snapshots.
 */
#include "app/shell_services.h"

#include "foundation/internal_error.h"
#include "foundation/system_helpers.h"

IHelpManager* AppHelpManager = nullptr;

namespace {

TShellSlots& Slots() {
  static TShellSlots installed;
  return installed;
}

bool IsParentProgramOption(const AnsiString& argument) {
  static const char* const kPrefixes[] = {"/H=", "FAB:", "OT:", "ORDERID:", "FABINFONEED:"};
  // Upper-casing first makes the match ignore case: "fab:12" counts as an option and is not taken
  // for a design file.
  const AnsiString upper = UpperCaseAscii(argument);
  for (const char* prefix : kPrefixes)
    if (upper.rfind(prefix, 0) == 0) return true;
  return false;
}

}  // namespace

TShellRunSettings PlainRunSettings(const std::vector<AnsiString>& arguments) {
  TShellRunSettings settings;
  settings.Parameters = arguments;
  settings.ParentWindowGiven = IsStartedByParentProgram(arguments);
  if (!arguments.empty() && !arguments[0].empty() && !IsParentProgramOption(arguments[0])) {
    settings.DesignFileGiven = true;
    settings.DesignFileName = arguments[0];
  }
  return settings;
}

TShellRunSettings& AppRunSettings() {
  static TShellRunSettings settings;
  return settings;
}

void ShowHelpIndex() {
  if (AppHelpManager != nullptr) AppHelpManager->ShowIndex();
}


TShellSlots SetShellSlots(TShellSlots replacement) {
  // After the swap the parameter holds the former slots, which are returned.
  std::swap(Slots(), replacement);
  return replacement;
}

const TShellSlots& ShellSlots() { return Slots(); }
