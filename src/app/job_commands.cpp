/*
 * Carries a one-byte command code from its caller to a body supplied from outside. RunJobCommand
 * and the JobCommandFunc entry both lead to the installed dispatcher's Run, which moves to the
 * main thread, notes the code, asks the price file and hands over to Execute. The installed
 * dispatcher is held as a plain pointer shared by both entries and is not deleted here.
 */
#include "app/job_commands.h"

#include <exception>

#include "app/appearance_manager.h"
#include "app/features_manager.h"
#include "app/price_file_manager.h"
#include "foundation/adv_thread.h"
#include "foundation/assertion.h"
#include "foundation/exceptions.h"
#include "foundation/message_dialog.h"

bool JobSettingsPageOfCommand(std::uint8_t code, std::uint8_t& page) {
  switch (code) {
    case kJobCommandLastSettingsPage: page = kLastJobSettingsPage; return true;
    case kJobCommandSettingsPage0: page = 0; return true;
    case kJobCommandSettingsPage5: page = 5; return true;
    case kJobCommandSettingsPage7: page = 7; return true;
    case kJobCommandSettingsPage9: page = 9; return true;
    default: return false;
  }
}

CJobCommandDispatcher::CJobCommandDispatcher(TJobCommandBodies bodies) : FBodies(std::move(bodies)) {}

bool CJobCommandDispatcher::AskPriceFile(std::uint8_t kind) const {
  if (CheckPriceFile) return CheckPriceFile(kind);
  return AppPriceFileManager != nullptr && AppPriceFileManager->CheckPriceFileForFeature(kind);
}

bool CJobCommandDispatcher::Run(std::uint8_t code, const AnsiString& text) {
  TAdvThread* CurrThread = GetCurrentAdvThread();
  ZASSERT_TEXT(CurrThread != nullptr, "CurrThread");
  // Everything, the history and the price-file question included, happens on the main thread:
  // both touch windows and lists that only the main thread may.
  bool result = false;
  // The lambda refers to result, code and text on the caller's stack, so Synchronize must not
  // return before it has run.
  const auto command = [&] {
    // Noted before the price-file question, so a refused command enters the history too.
    if (ZOVFeaturesManager != nullptr) ZOVFeaturesManager->AddLastOperation(code);
    if (!AskPriceFile(kPriceFileForFeature)) return;
    if (ZOVAppearenceManager != nullptr) ZOVAppearenceManager->SetActiveControlName(text);
    result = Execute(code);
    // Runs whatever Execute returned; the early return above skips it.
    if (Repaint) Repaint();
  };
  if (CurrThread == MainThreadMarker())
    command();
  else
    CurrThread->Synchronize(command);
  return result;
}

bool CJobCommandDispatcher::Execute(std::uint8_t code) {
  const auto run = [](const std::function<bool()>& body) { return body ? body() : false; };
  std::uint8_t page = 0;
  // Settings codes are resolved first: 51 puts 5 into page and goes to ShowJobSettings, while 36
  // leaves page alone and reaches the switch.
  if (JobSettingsPageOfCommand(code, page)) return ShowJobSettings(page);
  switch (code) {
    case kJobCommandChooseMachine: return run(FBodies.ChooseMachine);
    case kJobCommandChooseMaterial: return run(FBodies.ChooseMaterial);
    case kJobCommandPricingMode: return run(FBodies.ChoosePricingMode);
    // Absent, this body counts as success, where run would answer false.
    case kJobCommandCoordinatorInfo: return FBodies.ShowCoordinatorInfo ? FBodies.ShowCoordinatorInfo() : true;
    case kJobCommandAnalyze:
      if (ZOVAppearenceManager != nullptr && ZOVAppearenceManager->SkipExpertErrors) {
        ShowInformation(kSkipExpertErrorsText);
        return false;
      }
      return run(FBodies.AnalyzeDesign);
    case kJobCommandPrice: return run(FBodies.PriceDesign);
    case kJobCommandAddDimensions: return run(FBodies.AddDimensions);
    default: return true;
  }
}

bool CJobCommandDispatcher::ShowJobSettings(std::uint8_t page) {
  // Execute can be called without Run, so the question is put here as well; a settings command
  // that came through Run is asked twice.
  if (!AskPriceFile(kPriceFileForFeature)) return false;
  if (!FBodies.ShowJobSettings) return false;
  try {
    return FBodies.ShowJobSettings(page);
  } catch (const std::exception& e) {
    // A dialog that failed is no Cancel: the user learns why nothing was kept.
    if (!IsSilentException(e)) ShowError(e.what());
    return false;
  }
}

namespace {
CJobCommandDispatcher* InstalledDispatcher = nullptr;
}  // namespace

CJobCommandDispatcher* SetJobCommandDispatcher(CJobCommandDispatcher* dispatcher) {
  CJobCommandDispatcher* previous = InstalledDispatcher;
  InstalledDispatcher = dispatcher;
  // The entry keeps the raw pointer, so a dispatcher must stay alive until another one or null is
  // installed.
  if (dispatcher != nullptr)
    JobCommandFunc = [dispatcher](std::uint8_t id, const AnsiString& text) {
      return dispatcher->Run(id, text) ? 1 : 0;
    };
  else
    JobCommandFunc = nullptr;
  return previous;
}

CJobCommandDispatcher* GetJobCommandDispatcher() { return InstalledDispatcher; }

bool RunJobCommand(std::uint8_t code, const AnsiString& text) {
  return InstalledDispatcher != nullptr && InstalledDispatcher->Run(code, text);
}
