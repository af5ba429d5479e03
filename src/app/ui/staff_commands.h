// What the main window offers the maker's own staff beside the customer's commands: the
// reserved-command prompt (Shift+F8), the review of a design (Ctrl+K or Coor | Review...), a
// screenshot of the window (Ctrl+L) and the Coor menu's Update application, Debug mode, Skip
// expert errors and New user mode. The keys are taken by an event filter on the application,
// before any control or shortcut of any window sees them; while a review runs, every key is
// the review's.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <vector>

#include "app/review_walk.h"
#include "foundation/types.h"

class QAction;
class QKeyEvent;
class TMainForm;

inline constexpr const char* kReservedCommandCaption = "Tessaline";
inline constexpr const char* kReservedCommandPrompt = "Reserved command:";
inline constexpr const char* kLastReservedCommandOption = "Last executed reserved command";
inline constexpr const char* kScreenshotFileName = "screenshot.jpg";
inline constexpr int kScreenshotJpegQuality = 65;
// The page of the job settings the review opens: the summary.
inline constexpr std::uint8_t kReviewJobSettingsPage = 10;
inline constexpr const char* kSkipExpertErrorsHint =
    "Allows to skip expert errors so Coor can process orders in special situations";

class TStaffCommands : public QObject {
  Q_OBJECT
public:
  // Adds its items to the window's Coor menu and watches the application's keys.
  explicit TStaffCommands(TMainForm& window);
  ~TStaffCommands() override;

  // Reads the clock in milliseconds (a steady clock by default; tests drive their own).
  static std::function<std::int64_t()> Clock;

  // The prompt: asks for a command (pre-filled with the last one in debug mode) and runs it.
  void ReservedCommand();
  // Runs a reserved command as typed (compared in upper case); false when it is none.
  bool RunReservedCommand(const AnsiString& text);
  // Shows Tools | Dimension and remembers it shown.
  void EnableDimensioning();
  // The window's area of the screen as "screenshot.jpg" in the user's data folder; false when
  // it could not be written (or one is being taken).
  bool TakeScreenshot();
  bool ScreenshotRunning() const { return FScreenshotBusy > 0; }
  // How many screenshots were written in this run.
  int ScreenshotsTaken() const { return FScreenshotsTaken; }
  // The review as Ctrl+K starts it on the main window.
  void StartReview();
  const CReviewWalk& Review() const { return FWalk; }
  // The windows the current review step opened (still open).
  std::vector<QWidget*> ReviewWindows() const;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void AddMenuItems();
  bool ReviewKey(QKeyEvent* key);
  void PerformReviewStep(int step);
  // Closes what the review opened (without that closing asking to end the review) and the
  // active window when it is not the main window.
  void CloseReviewWindows();
  void EndReview();
  void NewUserMode();

  TMainForm& FWindow;
  CReviewWalk FWalk;
  std::vector<QPointer<QWidget>> FReviewWindows;
  bool FClosingByReview = false;
  int FScreenshotBusy = 0;
  int FScreenshotsTaken = 0;
  QAction* FNewUserItem = nullptr;
};

// The path of "screenshot.jpg" in the user's data folder.
AnsiString ScreenshotPath();
