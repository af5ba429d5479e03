// The job commands: what acts on the job as a whole rather than on the drawing (the machine of
// the selected lines, the material, the job settings at a page, the pricing mode, the analysis,
// the price, the dimensions). Menus, keys and expert corrections reach them by a one-byte code
// through one dispatcher, which runs every command on the main thread: a worker's call waits in
// its Synchronize until the command, with every window it shows, has finished. The bodies that
// need the windows and the job come from above (ordering/ui/main_window_jobs.h); an empty body
// refuses its command.
#pragma once

#include <cstdint>
#include <functional>

#include "foundation/types.h"

// The command codes.
inline constexpr std::uint8_t kJobCommandChooseMachine = 36;
inline constexpr std::uint8_t kJobCommandChooseMaterial = 48;
inline constexpr std::uint8_t kJobCommandLastSettingsPage = 49;
inline constexpr std::uint8_t kJobCommandSettingsPage0 = 50;
inline constexpr std::uint8_t kJobCommandSettingsPage5 = 51;
inline constexpr std::uint8_t kJobCommandSettingsPage7 = 52;
inline constexpr std::uint8_t kJobCommandSettingsPage9 = 53;
inline constexpr std::uint8_t kJobCommandPricingMode = 54;
inline constexpr std::uint8_t kJobCommandCoordinatorInfo = 55;
inline constexpr std::uint8_t kJobCommandAnalyze = 56;
inline constexpr std::uint8_t kJobCommandPrice = 58;
inline constexpr std::uint8_t kJobCommandAddDimensions = 59;
// The history ids of the Order menu's two commands.
inline constexpr std::uint8_t kPlaceOrderFeature = 60;
inline constexpr std::uint8_t kUpdatePriceFileFeature = 61;

// The job settings' page code of the page last shown (the settings value below).
inline constexpr std::uint8_t kLastJobSettingsPage = 255;
inline constexpr const char* kLastJobSettingsNodeSetting = "LastJobSettingsTreeNode";

inline constexpr const char* kSkipExpertErrorsText = "To use this feature please uncheck Coor | Skip expert errors";

// The page code a job-settings command opens (49: 255, 50 to 53: 0, 5, 7, 9); false for any
// other code.
bool JobSettingsPageOfCommand(std::uint8_t code, std::uint8_t& page);

// The command bodies, each true on success or acceptance. They run on the main thread.
struct TJobCommandBodies {
  std::function<bool()> ChooseMachine;
  std::function<bool()> ChooseMaterial;
  // The job-settings dialog at the page code; true when it closed with OK. It may throw: the
  // dispatcher shows the failure.
  std::function<bool(std::uint8_t page)> ShowJobSettings;
  std::function<bool()> ChoosePricingMode;
  // The job validator's analysis (the dispatcher refuses it while expert errors are skipped).
  std::function<bool()> AnalyzeDesign;
  std::function<bool()> PriceDesign;
  std::function<bool()> AddDimensions;
  // The coordinators' pricing information on the job; without it their Info command does nothing.
  std::function<bool()> ShowCoordinatorInfo;
};

class CJobCommandDispatcher {
public:
  explicit CJobCommandDispatcher(TJobCommandBodies bodies);
  CJobCommandDispatcher(const CJobCommandDispatcher&) = delete;
  CJobCommandDispatcher& operator=(const CJobCommandDispatcher&) = delete;

  // The one way into the commands, from the main thread or a registered worker (an unregistered
  // thread is the fatal "CurrThread"). On the main thread: the code goes into the features
  // history, the price file is asked whether a feature may run (kind 1; false when not), the
  // text becomes the control the job settings focus next, the body runs, the editor repaints.
  // Each call keeps its own code and result, so a command run from inside another (a correction
  // during an analysis) leaves the outer one's intact.
  bool Run(std::uint8_t code, const AnsiString& text);
  // The body of the code on the calling thread, without the history and the price-file check;
  // 55 and codes outside the table do nothing and succeed.
  bool Execute(std::uint8_t code);

  // Whether a command that needs the price file may run (kind 1 here, 2 for ordering). Empty:
  // the program's price-file manager (refused without one).
  std::function<bool(std::uint8_t kind)> CheckPriceFile;
  // After every command that passed the price-file check. Empty: nothing.
  std::function<void()> Repaint;

  bool AskPriceFile(std::uint8_t kind) const;

private:
  bool ShowJobSettings(std::uint8_t page);
  TJobCommandBodies FBodies;
};

// The program's dispatcher behind the job-command entry (JobCommandFunc of
// app/appearance_manager.h): installed by the start-up once the main window stands, removed
// (null) before it goes. Returns the one it replaces.
CJobCommandDispatcher* SetJobCommandDispatcher(CJobCommandDispatcher* dispatcher);
CJobCommandDispatcher* GetJobCommandDispatcher();
// Runs a command through the installed dispatcher; false without one.
bool RunJobCommand(std::uint8_t code, const AnsiString& text);
