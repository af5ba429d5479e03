// Progress of long computations: a small window with a comment line, a log of comments and a
// bar, driven by a CProgressManager. The computations mostly run on workers; every change of
// the window runs on the main thread while the worker waits.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "foundation/types.h"

// The window as the manager drives it. Main thread only.
class ProgressWindow {
public:
  virtual ~ProgressWindow();
  // The bar's range; the weight belongs to a two-stage display this program does not build.
  virtual void SetRange(std::int32_t minimum, std::int32_t maximum, double weight) = 0;
  // Label 0 shows the text; every comment is also added to the log.
  virtual void SetComment(const AnsiString& text, std::uint8_t label) = 0;
  // Moves the bar (clamped into its range), then shows the window when it is hidden.
  virtual void Progress(std::int32_t position) = 0;
  virtual void ShowIfHidden() = 0;
  virtual void Hide() = 0;
  virtual void ClearLog() = 0;
  virtual bool IsVisible() const = 0;
};

// The window of a program without a display: it keeps what it would show.
class HeadlessProgressWindow : public ProgressWindow {
public:
  void SetRange(std::int32_t minimum, std::int32_t maximum, double weight) override;
  void SetComment(const AnsiString& text, std::uint8_t label) override;
  void Progress(std::int32_t position) override;
  void ShowIfHidden() override { Visible = true; }
  void Hide() override { Visible = false; }
  void ClearLog() override { Log.clear(); }
  bool IsVisible() const override { return Visible; }

  std::int32_t Minimum = 0;
  std::int32_t Maximum = 100;
  std::int32_t Position = 0;
  AnsiString Comment = "Please wait...";
  std::vector<AnsiString> Log;
  bool Visible = false;
};

// Makes the window for a manager (mode 0: the single-bar window). Called on the main thread.
using ProgressWindowFactory = std::function<std::unique_ptr<ProgressWindow>(int mode)>;
// Installing an empty factory puts back the headless window.
void SetProgressWindowFactory(ProgressWindowFactory factory);

class CProgressManager {
public:
  explicit CProgressManager(int mode = 0);
  ~CProgressManager();
  CProgressManager(const CProgressManager&) = delete;
  CProgressManager& operator=(const CProgressManager&) = delete;

  bool IsVisible() const;
  void Reset();
  void AddToMax(std::int32_t amount);
  void SetRange(std::int32_t minimum, std::int32_t maximum, double weight);
  void Show(const AnsiString& comment);
  void SetPosition(std::int32_t position);
  void StepBy(std::int32_t amount);
  void Update();
  void Hide();

  std::int32_t GetTotal() const { return Total; }
  std::int32_t GetPosition() const { return Position; }
  TDateTime GetStartTime() const { return StartTime[0]; }
  TDateTime GetEndTime() const { return EndTime; }

  // When false, Show and SetPosition act only while the window is visible.
  bool ShowEnabled = true;
  // When false, positions are kept but the bar does not move.
  bool UpdateEnabled = true;
  // While true the window does not come up, whatever the computations ask (they switch the two
  // flags above on again as they start): a caller that shows a progress of its own over a run
  // of them keeps theirs out of sight.
  bool Silenced = false;

  // The window, for code on the main thread that needs it (tests, the shell).
  ProgressWindow* Window() const { return Form.get(); }

private:
  std::unique_ptr<ProgressWindow> Form;
  std::int32_t Total = 0;
  std::int32_t Position = 0;
  TDateTime StartTime[2] = {0, 0};
  TDateTime EndTime = 0;
};

// The current local date and time as days since 1899-12-30.
TDateTime ProgressNow();
