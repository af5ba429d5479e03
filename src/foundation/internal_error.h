// The internal-error path: what a failed assertion does in the running program.
//
// The report is shown on the main thread (a worker that failed waits there), the user may save
// an unsaved design, a fresh instance of the program is started and this one ends at once with
// a non-zero exit code. The pieces that belong to other parts of the program are hooks:
// the report window (the ordering wizard's internal-error page; until that is installed, a
// plain window from foundation/ui or standard error), whether the design has unsaved changes
// and saving it, whether a parent program started us, and starting the new instance.
#pragma once

#include <functional>
#include <vector>

#include "foundation/types.h"

// The exit code of a process ended by an internal error. Never 0: whoever started us must
// not take a crash for success.
inline constexpr int kInternalErrorExitCode = 3;

// Set in the environment of an instance started after an internal error.
inline constexpr const char* kRestartMarkerVariable = "TESSALINE_RESTARTED_AFTER_INTERNAL_ERROR";

inline constexpr const char* kAssertionReportTitle = "Assertion error";
inline constexpr const char* kSaveDesignQuestion =
    "Would you like to save your design? Choosing No will close Tessaline without saving the design.";

using InternalErrorReportHook = std::function<void(const AnsiString& title, const AnsiString& text)>;
// Starts a new instance of the program with its arguments and kRestartMarkerVariable set.
using RestartHook = std::function<void()>;

// Each returns the hook it replaces. An empty hook means: no report (text to standard error),
// no unsaved design, the default command-line test for a parent program, no restart.
InternalErrorReportHook SetInternalErrorReportHook(InternalErrorReportHook hook);
// Shows a report through the installed hook (standard error without one), on the main thread;
// the program goes on afterwards. For failures that are reported but not fatal.
void ShowInternalErrorReport(const AnsiString& title, const AnsiString& text);
void SetDesignSaveHooks(std::function<bool()> isModified, std::function<bool()> saveDesign);
// The two halves apart: the job model knows whether the design changed, the shell where it is
// saved. Each returns the hook it replaces.
std::function<bool()> SetDesignModifiedTest(std::function<bool()> isModified);
std::function<bool()> SetDesignSaveHook(std::function<bool()> saveDesign);
std::function<bool()> SetRunFromParentHook(std::function<bool()> hook);
RestartHook SetRestartHook(RestartHook hook);

// When the design has unsaved changes and can be saved, asks kSaveDesignQuestion and saves it
// on Yes (through the installed hooks); nothing when no design is open, nothing changed or
// nothing could save it.
void OfferDesignSave();

// The program's command line (without the program path), for the default parent test.
void SetProgramArguments(std::vector<AnsiString> arguments);
// True when an argument begins with "/H=": the parent order-processing program started us
// and handed us its window.
bool IsStartedByParentProgram(const std::vector<AnsiString>& arguments);
// True when the parent's window handle is set (foundation/parent_program.h); else the installed
// hook's answer, else the default test on the program's arguments.
bool IsRunFromPzovo();
// The arguments a restarted instance gets: the same, less the parent program's window
// ("/H=..."), which belongs to the instance that ended; the new one runs on its own.
std::vector<AnsiString> ArgumentsForRestart(const std::vector<AnsiString>& arguments);

// The shell calls this once the program is up. Until then an instance that was itself started
// after an internal error does not restart again, so a failure at start-up cannot loop.
void MarkStartupFinished();
bool IsStartupFinished();
bool IsRestartAfterInternalError();
// Whether an internal error now would start a new instance.
bool ShouldRestartAfterInternalError();

// Makes AssertionFailed take the internal-error path.
void InstallInternalErrorHandler();

// The assertion handler of the running program (what InstallInternalErrorHandler installs).
[[noreturn]] void InternalErrorHandler(const AnsiString& text);

// Carries the assertion text to the main thread, where its report runs.
class TDummyAssertionClass {
public:
  explicit TDummyAssertionClass(const AnsiString& text) : Text(text) {}
  // The report, the save offer and, unless a parent program started us, the end.
  void ShowReport();
  const AnsiString& GetText() const { return Text; }

private:
  AnsiString Text;
};

// Starts the new instance when it should, then ends the process with kInternalErrorExitCode,
// without the normal shut-down.
[[noreturn]] void EndAfterInternalError(const AnsiString& text);
