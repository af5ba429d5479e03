/*
 * Routes help requests to one installed handler through a single global pointer, which this code
 * never deletes; without a handler the show and close calls do nothing.
 */
#include "foundation/help_topics.h"

namespace {
IHelpTopics* installedHelp = nullptr;
}

IHelpTopics* GetHelpTopics() { return installedHelp; }

IHelpTopics* SetHelpTopics(IHelpTopics* help) {
  IHelpTopics* before = installedHelp;
  installedHelp = help;
  return before;
}

void ShowHelpTopic(const AnsiString& folder, const AnsiString& name) {
  if (installedHelp != nullptr) installedHelp->ShowTopic(folder + name + ".htm");
}

void CloseAllHelp() {
  if (installedHelp != nullptr) installedHelp->CloseAll();
}

void ShowHelpContents() {
  if (installedHelp != nullptr) installedHelp->ShowContents();
}
