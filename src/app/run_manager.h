// The command line of a run: the parent order-processing program's batch verbs and options
// (filling RunFromPzovoSettings), the design the main window opens at its first show, the two
// verbs that run at once without a window, and the program's temporary files at the start and
// the end of the run.
//
// This build is the user version: a run that carries the parent's window handle ("/H=0X") is
// refused after the order id has gone back to the parent. The handle only selects the channel
// the texts go through (foundation/parent_program.h).
#pragma once

#include <cstdint>
#include <vector>

#include "app/shell_services.h"
#include "foundation/types.h"

inline constexpr const char* kWrongVersionMessage =
    "Path in preferences points to the user version of Tessaline.\nPlease redirect to coor version.";
inline constexpr const char* kOrderIdToParentText = "ID of order which data is about to transfer: ";
inline constexpr const char* kBatchFinishedText = "ZOV finished data transmission";
// The immediate verbs without the batch modes in this build.
inline constexpr const char* kBatchModesMissingMessage =
    "This batch mode is not available: this build of Tessaline has no batch modes.";

// Exit codes of a run that ends at once.
inline constexpr int kRunExitDone = 0;
inline constexpr int kRunExitBadOption = 2;     // a value after "FAB:", "OT:" or "ORDERID:" is no integer
inline constexpr int kRunExitBatchFailed = 3;   // the batch routine failed
inline constexpr int kRunExitNoBatchModes = 4;  // the verbs have no batch routines in this build

// The verbs that run without a shown window: filled by the batch modes' subsystem, which runs
// the job's validation on the calling thread itself. Each throws Exception with the user's
// text on failure.
class IPzovoBatchRoutines {
public:
  virtual ~IPzovoBatchRoutines() = default;
  virtual void GenerateFabInfo(const AnsiString& design, std::int32_t fabricatorId, std::uint8_t orderType) = 0;
  virtual void RemoveUserCommentLinesFromDrawing(const AnsiString& design, std::int32_t fabricatorId,
                                                 std::uint8_t orderType) = 0;
  // The pricing history of every design of the folder ("GENERATEFABINFOTEXTFILES", run mode 3):
  // false when a design failed (the folder's "Errors.log" says which and why).
  virtual bool GeneratePricingHistory(const AnsiString& folder) = 0;
  // The pricing regression report of the history folder into the file (run mode 5, once the
  // main window shows).
  virtual void SaveRegressionReport(const AnsiString& history, const AnsiString& reportFile) = 0;
};
// The routines in use (null: none); returns those it replaces.
IPzovoBatchRoutines* SetPzovoBatchRoutines(IPzovoBatchRoutines* routines);

// In a run for the pricing history report ("GENERATEPRICINGHISTORYREPORT" with a history and a
// report file, neither empty), builds the report; the main window calls it at its first show.
// Failures are shown. Without the batch modes that is said instead.
void RunPricingHistoryReport(const TShellRunSettings& settings);

// Whether the run is a batch verb that never shows a window (generating fabricator
// information or its text files, removing the user's comment lines), with its second parameter.
bool IsWindowlessBatchRun(const std::vector<AnsiString>& parameters);

// The parameters joined, each followed by a blank; a parameter that is not a valid file name is
// upper-cased, any other kept as typed.
AnsiString JoinCommandLine(const std::vector<AnsiString>& parameters);

class CRunManager : public IRunManager {
public:
  // 1 when the program must end at once (ExitCode says how), 0 for a normal start. Fills the
  // settings and the parent program's settings either way. Messages go through the message
  // dialogs.
  int ParseCommandLine(const std::vector<AnsiString>& arguments, TShellRunSettings& settings) override;
  int ExitCode() const override { return FExitCode; }
  // Deletes the run's temporary files.
  void Finish() override;
  // Runs the verb that ParseCommandLine left for the hidden main window, then tells the parent
  // the data transmission has finished.
  int RunBatch() override;

  // The verbs that need no shown window run only once the program's hidden main window stands
  // (ParseCommandLine then answers 0 with BatchWithHiddenWindow set); otherwise at once.
  bool DeferBatch = false;

  // Fills RunFromPzovoSettings from the parameters; throws EConvertError for a value that is no
  // integer.
  static void ParseOptions(const std::vector<AnsiString>& parameters);
  // Reads "/H=0X" (once a run): the handle selects the parent's channel and the order id goes
  // to it. False when the run carries the handle.
  bool CheckParentWindow();

  AnsiString CommandLine;
  bool HasParentWindow = false;
  bool ParentChecked = false;

private:
  // A batch verb's run: refused without the batch routines, left to the hidden window when
  // deferred, else run at once. ParseCommandLine's answer: 1 the run is over, 0 go on.
  int StartBatch(TShellRunSettings& settings);
  int RunBatchNow();

  int FExitCode = kRunExitDone;
  std::vector<AnsiString> FParameters;
};
