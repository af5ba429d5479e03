#include "foundation/internal_error.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <strings.h>

#include "foundation/adv_thread.h"
#include "foundation/assertion.h"
#include "foundation/message_dialog.h"
#include "foundation/parent_program.h"

namespace {
struct Hooks {
  std::mutex mutex;
  InternalErrorReportHook report;
  std::function<bool()> isModified;
  std::function<bool()> saveDesign;
  std::function<bool()> runFromParent;
  RestartHook restart;
  std::vector<AnsiString> arguments;
};
Hooks& TheHooks() {
  static Hooks hooks;
  return hooks;
}
std::atomic<bool>& StartupFinished() {
  static std::atomic<bool> finished{false};
  return finished;
}
template <typename T>
T Read(T Hooks::*member) {
  std::lock_guard<std::mutex> lock(TheHooks().mutex);
  return TheHooks().*member;
}
}  // namespace

InternalErrorReportHook SetInternalErrorReportHook(InternalErrorReportHook hook) {
  std::lock_guard<std::mutex> lock(TheHooks().mutex);
  std::swap(TheHooks().report, hook);
  return hook;
}

void ShowInternalErrorReport(const AnsiString& title, const AnsiString& text) {
  RunOnMainThread([&] {
    if (auto report = Read(&Hooks::report)) report(title, text);
    else std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
  });
}

void SetDesignSaveHooks(std::function<bool()> isModified, std::function<bool()> saveDesign) {
  std::lock_guard<std::mutex> lock(TheHooks().mutex);
  TheHooks().isModified = std::move(isModified);
  TheHooks().saveDesign = std::move(saveDesign);
}

std::function<bool()> SetDesignModifiedTest(std::function<bool()> isModified) {
  std::lock_guard<std::mutex> lock(TheHooks().mutex);
  std::swap(TheHooks().isModified, isModified);
  return isModified;
}

std::function<bool()> SetDesignSaveHook(std::function<bool()> saveDesign) {
  std::lock_guard<std::mutex> lock(TheHooks().mutex);
  std::swap(TheHooks().saveDesign, saveDesign);
  return saveDesign;
}

std::function<bool()> SetRunFromParentHook(std::function<bool()> hook) {
  std::lock_guard<std::mutex> lock(TheHooks().mutex);
  std::swap(TheHooks().runFromParent, hook);
  return hook;
}

RestartHook SetRestartHook(RestartHook hook) {
  std::lock_guard<std::mutex> lock(TheHooks().mutex);
  std::swap(TheHooks().restart, hook);
  return hook;
}

void SetProgramArguments(std::vector<AnsiString> arguments) {
  std::lock_guard<std::mutex> lock(TheHooks().mutex);
  TheHooks().arguments = std::move(arguments);
}

namespace {
bool IsParentWindowArgument(const AnsiString& a) { return a.size() >= 3 && strncasecmp(a.c_str(), "/H=", 3) == 0; }
}  // namespace

bool IsStartedByParentProgram(const std::vector<AnsiString>& arguments) {
  for (const AnsiString& a : arguments)
    if (IsParentWindowArgument(a)) return true;
  return false;
}

std::vector<AnsiString> ArgumentsForRestart(const std::vector<AnsiString>& arguments) {
  std::vector<AnsiString> kept;
  for (const AnsiString& a : arguments)
    if (!IsParentWindowArgument(a)) kept.push_back(a);
  return kept;
}

bool IsRunFromPzovo() {
  if (PzovoWindowHandle.load() != 0) return true;
  if (auto hook = Read(&Hooks::runFromParent)) return hook();
  return IsStartedByParentProgram(Read(&Hooks::arguments));
}

void MarkStartupFinished() { StartupFinished().store(true); }
bool IsStartupFinished() { return StartupFinished().load(); }

bool IsRestartAfterInternalError() {
  const char* v = std::getenv(kRestartMarkerVariable);
  return v && *v;
}

bool ShouldRestartAfterInternalError() {
  // A parent program that started us keeps control of its child: no instance behind its back.
  if (IsRunFromPzovo()) return false;
  // An instance restarted after an error that fails again before it is up gets no third try.
  if (!IsStartupFinished() && IsRestartAfterInternalError()) return false;
  return true;
}

void EndAfterInternalError(const AnsiString& text) {
  std::fprintf(stderr, "%s\n", text.c_str());
  std::fflush(stderr);
  if (ShouldRestartAfterInternalError()) {
    if (auto restart = Read(&Hooks::restart)) restart();
  }
  std::fflush(stdout);
  std::fflush(stderr);
  // At once, without the normal shut-down: the next instance's crash recovery takes over.
  std::_Exit(kInternalErrorExitCode);
}

void TDummyAssertionClass::ShowReport() {
  // An exception from the report travels on to the code that failed the assertion.
  if (auto report = Read(&Hooks::report))
    report(kAssertionReportTitle, Text);
  else
    std::fprintf(stderr, "%s: %s\n", kAssertionReportTitle, Text.c_str());

  OfferDesignSave();
  if (!IsRunFromPzovo()) EndAfterInternalError(Text);
}

void OfferDesignSave() {
  auto isModified = Read(&Hooks::isModified);
  auto save = Read(&Hooks::saveDesign);
  // A question whose Yes could save nothing would only deceive.
  if (isModified && save && isModified()) {
    if (ShowConfirmation(kSaveDesignQuestion)) save();
  }
}

void InternalErrorHandler(const AnsiString& text) {
  // A check that fails inside the report itself goes straight to the end, instead of
  // reporting again and again.
  static thread_local bool reporting = false;
  if (reporting) EndAfterInternalError(text);
  TAdvThread* CurrThread = GetCurrentAdvThread();
  if (CurrThread) {
    TDummyAssertionClass carrier(text);
    auto show = [&carrier] {
      reporting = true;
      try {
        carrier.ShowReport();
      } catch (...) {
        reporting = false;
        throw;
      }
      reporting = false;
    };
    if (CurrThread == MainThreadMarker())
      show();
    else
      CurrThread->Synchronize(show);
  }
  // An unregistered thread cannot reach the main thread: it ends without a report.
  EndAfterInternalError(text);
}

void InstallInternalErrorHandler() {
  SetAssertionHandler([](const AnsiString& text) { InternalErrorHandler(text); });
}
