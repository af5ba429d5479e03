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
  const AnsiString upper = UpperCaseAscii(argument);
  for (const char* prefix : kPrefixes)
    if (upper.rfind(prefix, 0) == 0) return true;
  return false;
}

}  // namespace

TRunFromPzovoSettings PlainRunSettings(const std::vector<AnsiString>& arguments) {
  TRunFromPzovoSettings settings;
  settings.Parameters = arguments;
  settings.ParentWindowGiven = IsStartedByParentProgram(arguments);
  if (!arguments.empty() && !arguments[0].empty() && !IsParentProgramOption(arguments[0])) {
    settings.DesignFileGiven = true;
    settings.DesignFileName = arguments[0];
  }
  return settings;
}

TRunFromPzovoSettings& AppRunSettings() {
  static TRunFromPzovoSettings settings;
  return settings;
}

void ShowHelpContents() {
  if (AppHelpManager != nullptr) AppHelpManager->ShowContents();
}

void ShowHelpIndex() {
  if (AppHelpManager != nullptr) AppHelpManager->ShowIndex();
}

void ShowHelpTopic(const AnsiString& chapter, const AnsiString& name) {
  if (AppHelpManager != nullptr) AppHelpManager->ShowTopic(chapter, name);
}

void CloseHelpWindows() {
  if (AppHelpManager != nullptr) AppHelpManager->CloseAll();
}

TShellSlots SetShellSlots(TShellSlots replacement) {
  std::swap(Slots(), replacement);
  return replacement;
}

const TShellSlots& ShellSlots() { return Slots(); }
