/*
 * Carries the progress of a computation to a window that the manager drives on the main thread.
 * CProgressManager keeps the counters and the flags that hold the display back; Show and
 * SetPosition both end in Update, which passes the position to the window's Progress, the step
 * that also brings up a hidden window. The window comes from the installed factory or, without
 * one, is the headless one that records what it is told.
 */
#include "foundation/progress.h"

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <mutex>

#include "foundation/adv_thread.h"
#include "foundation/dates.h"

ProgressWindow::~ProgressWindow() = default;

void HeadlessProgressWindow::SetRange(std::int32_t minimum, std::int32_t maximum, double) {
  Minimum = minimum;
  Maximum = maximum;
  Position = minimum;
}

void HeadlessProgressWindow::SetComment(const AnsiString& text, std::uint8_t label) {
  if (label == 0) Comment = text;
  Log.push_back(text);
}

void HeadlessProgressWindow::Progress(std::int32_t position) {
  // std::clamp needs a low bound that is not above the high one, so a range such as 0..-5 is
  // treated as 0..0 and the position becomes 0.
  Position = std::clamp(position, Minimum, std::max(Minimum, Maximum));
  ShowIfHidden();
}

namespace {
std::mutex& FactoryMutex() {
  static std::mutex m;
  return m;
}
ProgressWindowFactory& Factory() {
  static ProgressWindowFactory f;
  return f;
}
std::unique_ptr<ProgressWindow> MakeWindow(int mode) {
  ProgressWindowFactory f;
  {
    std::lock_guard<std::mutex> lock(FactoryMutex());
    // The factory is copied under the lock and called after its release, so a factory that itself
    // installs another does not deadlock.
    f = Factory();
  }
  if (f) return f(mode);
  return std::make_unique<HeadlessProgressWindow>();
}
}  // namespace

void SetProgressWindowFactory(ProgressWindowFactory factory) {
  std::lock_guard<std::mutex> lock(FactoryMutex());
  Factory() = std::move(factory);
}

TDateTime ProgressNow() {
  const std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  const std::int64_t days = DayNumberOfCivilDate(local.tm_year + 1900, unsigned(local.tm_mon + 1),
                                                 unsigned(local.tm_mday));
  // The time of day becomes a fraction of 86400 seconds: 18:00:00 adds 64800 / 86400 = 0.75.
  return static_cast<double>(days) + (local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec) / 86400.0;
}

CProgressManager::CProgressManager(int mode) {
  RunOnMainThread([&] { Form = MakeWindow(mode); });
  Reset();
}

CProgressManager::~CProgressManager() {
  if (IsVisible()) Hide();
  RunOnMainThread([&] { Form.reset(); });
}

bool CProgressManager::IsVisible() const {
  bool visible = false;
  RunOnMainThread([&] { visible = Form->IsVisible(); });
  return visible;
}

void CProgressManager::Reset() {
  Total = 0;
  Position = 0;
  RunOnMainThread([&] { Form->ClearLog(); });
}

namespace {
// Counters stop at the ends of their range instead of wrapping round to the other end.
std::int32_t SaturatingAdd(std::int32_t a, std::int32_t b) {
  const std::int64_t sum = static_cast<std::int64_t>(a) + b;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(sum, INT32_MIN, INT32_MAX));
}
}  // namespace

void CProgressManager::AddToMax(std::int32_t amount) {
  Total = SaturatingAdd(Total, amount);
  const std::int32_t total = Total;
  RunOnMainThread([&] { Form->SetRange(0, total, 1.0); });
}

void CProgressManager::SetRange(std::int32_t minimum, std::int32_t maximum, double weight) {
  RunOnMainThread([&] { Form->SetRange(minimum, maximum, weight); });
}

void CProgressManager::Show(const AnsiString& comment) {
  const bool visible = IsVisible();
  if ((!ShowEnabled || Silenced) && !visible) return;
  // Stamped only while the window is still hidden, so a new comment in a running display keeps its
  // start time.
  if (!visible) StartTime[0] = StartTime[1] = ProgressNow();
  RunOnMainThread([&] { Form->SetComment(comment, 0); });
  Update();
}

void CProgressManager::SetPosition(std::int32_t position) {
  // A refused position is not stored either, so StepBy calls made while silenced and hidden do not
  // add up.
  if ((!ShowEnabled || Silenced) && !IsVisible()) return;
  Position = position;
  Update();
}

void CProgressManager::StepBy(std::int32_t amount) { SetPosition(SaturatingAdd(Position, amount)); }

void CProgressManager::Update() {
  if (!UpdateEnabled || (Silenced && !IsVisible())) return;
  const std::int32_t position = Position;
  RunOnMainThread([&] { Form->Progress(position); });
}

void CProgressManager::Hide() {
  RunOnMainThread([&] {
    if (!Form->IsVisible()) return;
    EndTime = ProgressNow();
    Form->Hide();
    Form->ClearLog();
  });
}
