/*
 * Decides from the command line whether a run opens normally, does a batch job or ends at once.
 * ParseCommandLine resets the shared RunFromPzovoSettings, fills it through ParseOptions, checks
 * for a parent window and hands batch verbs to StartBatch. That either runs the job through the
 * installed routines or leaves it for a later RunBatch call. Both ways use the parameters and
 * settings stored during parsing, and FExitCode keeps the outcome.
 */
#include "app/run_manager.h"

#include <charconv>
#include <mutex>

#include "foundation/exceptions.h"
#include "foundation/message_dialog.h"
#include "foundation/parent_program.h"
#include "foundation/system_helpers.h"

namespace {

// Guards the pointer only. Callers use the routines after the lock is released, so the object must
// outlive any call in progress; nothing here owns or deletes it.
std::mutex routinesMutex;
IPzovoBatchRoutines* installedRoutines = nullptr;

IPzovoBatchRoutines* BatchRoutines() {
  std::lock_guard<std::mutex> lock(routinesMutex);
  return installedRoutines;
}

bool StartsWith(const AnsiString& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// An integer as the class library converts one: decimal with a sign, or hexadecimal after "$"
// or "0X"; anything else is a conversion error naming the text.
std::int32_t StrToInt(const AnsiString& text) {
  const char* first = text.data();
  const char* last = first + text.size();
  bool negative = false;
  if (first != last && (*first == '-' || *first == '+')) negative = *first++ == '-';
  int base = 10;
  if (first != last && *first == '$') {
    base = 16;
    // The length test leaves a bare "0X" to the decimal branch, where parsing stops at the X and
    // the text is rejected.
    ++first;
  } else if (last - first > 2 && first[0] == '0' && (first[1] == 'X' || first[1] == 'x')) {
    base = 16;
    first += 2;
  }
  // Parsed in 64 bits so that values beyond 32 bits can be seen and refused rather than wrapped.
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(first, last, value, base);
  // Requiring end == last rejects trailing text such as "12A". Hexadecimal may use all 32 bits, so
  // "$FFFFFFFF" passes and the final cast makes it -1.
  if (first == last || error != std::errc() || end != last || value > 0xFFFFFFFFLL)
    throw EConvertError("'" + text + "' is not a valid integer value");
  // Decimal input must fit the signed range: 2147483648 is accepted only with a minus sign.
  if (base == 10 && value > 0x7FFFFFFFLL + (negative ? 1 : 0))
    throw EConvertError("'" + text + "' is not a valid integer value");
  return static_cast<std::int32_t>(negative ? -value : value);
}

// The temporary files go at the start and the end of a run; a temporary folder that cannot be
// used (another user's, say) only keeps them, the run goes on.
void DeleteRunTempFiles() {
  try {
    DeleteTempFiles();
  } catch (const Exception&) {
  }
}

// The extension may stand anywhere in the text, not just at its end, and in any case.
bool NamesDesign(const AnsiString& parameter) {
  const AnsiString upper = UpperCaseAscii(parameter);
  return upper.find(".ZOV") != AnsiString::npos || upper.find(".ENC") != AnsiString::npos;
}

}  // namespace

IPzovoBatchRoutines* SetPzovoBatchRoutines(IPzovoBatchRoutines* routines) {
  std::lock_guard<std::mutex> lock(routinesMutex);
  // After the swap the parameter holds the previous pointer, which the caller gets back and can
  // reinstall later.
  std::swap(installedRoutines, routines);
  return routines;
}

void RunPricingHistoryReport(const TShellRunSettings& settings) {
  const std::vector<AnsiString>& p = settings.Parameters;
  // The size is tested before p[1] and p[2] are read. The mode comes from ParseCommandLine, which
  // must have run before.
  if (RunFromPzovoSettings.RunMode != prmGeneratePricingHistoryReport || p.size() < 3 || p[1].empty() || p[2].empty())
    return;
  IPzovoBatchRoutines* routines = BatchRoutines();
  if (routines == nullptr) {
    ShowError(kBatchModesMissingMessage);
    return;
  }
  try {
    routines->SaveRegressionReport(p[1], p[2]);
  } catch (const Exception& e) {
    ShowError(e.Message());
  }
}

AnsiString JoinCommandLine(const std::vector<AnsiString>& parameters) {
  AnsiString line;
  for (const AnsiString& p : parameters) line += (IsValidFileName(p) ? p : UpperCaseAscii(p)) + " ";
  return line;
}

void CRunManager::ParseOptions(const std::vector<AnsiString>& parameters) {
  TRunFromPzovoSettings& run = RunFromPzovoSettings;
  // Only the two verbs that run without a window are recognised here; ParseCommandLine sets the
  // mode for the others from its own table.
  run.RunMode = prmNone;
  if (!parameters.empty()) {
    const AnsiString verb = UpperCaseAscii(parameters[0]);
    if (verb == "GENERATEFABINFO") run.RunMode = prmGenerateFabInfo;
    if (verb == "REMOVEUSERCOMMENTLINESFROMDRAWING") run.RunMode = prmRemoveUserCommentLines;
  }
  // Each parameter is tested, whatever its position, and a repeated option overwrites the earlier
  // value. The substr offset is the prefix length: "FAB:12" leaves "12". Text that matches no
  // prefix is ignored.
  for (const AnsiString& parameter : parameters) {
    const AnsiString upper = UpperCaseAscii(parameter);
    if (StartsWith(upper, "FAB:"))
      run.FabricatorId = StrToInt(upper.substr(4));
    else if (StartsWith(upper, "OT:"))
      run.OrderType = static_cast<std::uint8_t>(StrToInt(upper.substr(3)));
    else if (StartsWith(upper, "ORDERID:"))
      run.OrderId = StrToInt(upper.substr(8));
    else if (StartsWith(upper, "FABINFONEED:"))
      run.FabInfoNeeded = upper.substr(12) == "YES";
  }
}

bool CRunManager::CheckParentWindow() {
  // Only the first call does the check; later calls answer true whatever the first one found.
  if (ParentChecked) return true;
  ParentChecked = true;
  PzovoWindowHandle = 0;
  if (CommandLine.find("/H=0X") == AnsiString::npos) return true;
  HasParentWindow = true;
  // The option's own parameter, one to eight hexadecimal digits; anything else is no handle,
  // so that nothing is sent.
  for (const AnsiString& parameter : FParameters) {
    TPzovoWindowHandle handle = 0;
    if (StartsWith(parameter, "/H=0X") && ParsePzovoWindowHandle(parameter, handle)) {
      PzovoWindowHandle = handle;
      break;
    }
  }
  // The order id must already be parsed, which is why ParseOptions runs before this check.
  try {
    SendTextToPzovo(PzovoWindowHandle, kOrderIdToParentText + std::to_string(RunFromPzovoSettings.OrderId));
  } catch (const Exception& e) {
    // The run is refused anyway; the operator still learns why the parent heard nothing.
    ShowError(e.Message());
  }
  return false;
}

int CRunManager::ParseCommandLine(const std::vector<AnsiString>& arguments, TShellRunSettings& settings) {
  DeleteRunTempFiles();
  FParameters = arguments;
  CommandLine = JoinCommandLine(arguments);
  settings = TShellRunSettings();
  settings.Parameters = arguments;
  // ParseOptions writes only the options it finds, so values from an earlier parse have to be
  // cleared first.
  RunFromPzovoSettings.Clear();
  try {
    ParseOptions(arguments);
  } catch (const Exception& e) {
    ShowError(e.Message());
    FExitCode = kRunExitBadOption;
    return 1;
  }
  const std::uint8_t mode = RunFromPzovoSettings.RunMode;
  // Without a second parameter these verbs have nothing to work on, and the run continues as a
  // normal start.
  if (arguments.size() >= 2 && (mode == prmGenerateFabInfo || mode == prmRemoveUserCommentLines)) {
    if (!CheckParentWindow()) {
      settings.ParentWindowGiven = true;
      ShowInformation(kWrongVersionMessage);
      FExitCode = kRunExitDone;
      return 1;
    }
    return StartBatch(settings);
  }
  bool verb = false;
  if (arguments.size() >= 2) {
    const AnsiString first = UpperCaseAscii(arguments[0]);
    struct TVerb {
      const char* Name;
      std::uint8_t Mode;
      bool Open;
      bool Design;
    };
    // Open marks a design for the main window to open; Design says that the second parameter goes
    // into DesignFileName. The report verb has neither, since its parameters are a history and a
    // report file.
    static constexpr TVerb kVerbs[] = {
        {"GETSTOREDORDERCOSTVALUE", prmGetStoredOrderCostValue, true, true},
        {"GENERATEFABINFOTEXTFILES", prmGenerateFabInfoTextFiles, false, true},
        {"GENERATETHUMB", prmGenerateThumb, true, true},
        {"GENERATEPRICINGHISTORYREPORT", prmGeneratePricingHistoryReport, false, false},
    };
    for (const TVerb& v : kVerbs)
      if (first == v.Name) {
        verb = true;
        RunFromPzovoSettings.RunMode = v.Mode;
        settings.DesignFileGiven = v.Open;
        if (v.Design) settings.DesignFileName = arguments[1];
        break;
      }
  }
  // There is no break, so with several design names the last one wins.
  if (!verb)
    for (const AnsiString& parameter : arguments)
      if (NamesDesign(parameter)) {
        settings.DesignFileGiven = true;
        settings.DesignFileName = parameter;
      }
  if (!CheckParentWindow()) {
    settings.ParentWindowGiven = true;
    ShowInformation(kWrongVersionMessage);
    FExitCode = kRunExitDone;
    return 1;
  }
  // The text files of a folder need no parent: the history they make is what the pricing
  // report compares a later build with.
  if (verb && RunFromPzovoSettings.RunMode == prmGenerateFabInfoTextFiles) {
    // The table put the folder into DesignFileName. It is cleared so that it is not taken for a
    // design; the batch reads the folder from FParameters[1].
    settings.DesignFileGiven = false;
    settings.DesignFileName.clear();
    return StartBatch(settings);
  }
  return 0;
}

int CRunManager::StartBatch(TShellRunSettings& settings) {
  // Tested before deferring, so a run without routines ends here with its own exit code instead of
  // waiting for the hidden window.
  if (BatchRoutines() == nullptr) {
    ShowError(kBatchModesMissingMessage);
    FExitCode = kRunExitNoBatchModes;
    return 1;
  }
  if (DeferBatch) {
    settings.BatchWithHiddenWindow = true;
    return 0;
  }
  FExitCode = RunBatchNow();
  return 1;
}

int CRunManager::RunBatch() {
  FExitCode = RunBatchNow();
  return FExitCode;
}

int CRunManager::RunBatchNow() {
  IPzovoBatchRoutines* routines = BatchRoutines();
  const TRunFromPzovoSettings& run = RunFromPzovoSettings;
  // Checked again because RunBatch can be called directly, without passing through StartBatch.
  if (routines == nullptr || FParameters.size() < 2) return kRunExitNoBatchModes;
  int code = kRunExitDone;
  try {
    if (run.RunMode == prmGenerateFabInfo)
      routines->GenerateFabInfo(FParameters[1], run.FabricatorId, run.OrderType);
    else if (run.RunMode == prmRemoveUserCommentLines)
      routines->RemoveUserCommentLinesFromDrawing(FParameters[1], run.FabricatorId, run.OrderType);
    else if (run.RunMode == prmGenerateFabInfoTextFiles && !routines->GeneratePricingHistory(FParameters[1]))
      code = kRunExitBatchFailed;
  } catch (const Exception& e) {
    code = kRunExitBatchFailed;
    ShowError(e.Message());
  }
  // The finishing text is sent even after a failed routine, so the parent hears of the end either
  // way. A failure to send is shown but leaves the exit code unchanged. The text files mode
  // involves no parent and skips this.
  if (run.RunMode != prmGenerateFabInfoTextFiles) {
    try {
      SendTextToPzovo(PzovoWindowHandle, kBatchFinishedText);
    } catch (const Exception& e) {
      ShowError(e.Message());
    }
  }
  return code;
}

bool IsWindowlessBatchRun(const std::vector<AnsiString>& parameters) {
  if (parameters.size() < 2) return false;
  // Works from the raw parameters, so it can be asked before ParseCommandLine. A new windowless
  // verb has to be added here as well as in the parsing.
  const AnsiString verb = UpperCaseAscii(parameters[0]);
  return verb == "GENERATEFABINFO" || verb == "REMOVEUSERCOMMENTLINESFROMDRAWING" || verb == "GENERATEFABINFOTEXTFILES";
}

void CRunManager::Finish() { DeleteRunTempFiles(); }
