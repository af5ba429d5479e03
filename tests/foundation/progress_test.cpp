/*
 * Drives CProgressManager and compares its own count with what reaches a window that draws
 * nothing. Work is announced first and adds up to the total; steps then move the position, and the
 * manager passes it to the window when showing and updating are allowed. The flags ShowEnabled,
 * UpdateEnabled and Silenced are tested separately, since they act differently on a hidden and a
 * visible window. The last test replaces the window factory to see which thread the window is
 * called on.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <thread>

#include "foundation/adv_thread.h"
#include "foundation/progress.h"
#include "support/worker.h"

namespace {

// The cast is unchecked, so it holds only for windows derived from HeadlessProgressWindow, as the
// one from the last test's factory is.
HeadlessProgressWindow& WindowOf(const CProgressManager& m) {
  return *static_cast<HeadlessProgressWindow*>(m.Window());
}

TEST(ProgressManager, AnnouncedWorkSetsTheRangeAndTheBarStopsAtItsEnd) {
  CProgressManager progress;
  progress.AddToMax(10);
  progress.AddToMax(5);
  EXPECT_EQ(WindowOf(progress).Minimum, 0);
  EXPECT_EQ(WindowOf(progress).Maximum, 15);
  // The first step brings the window up without a call to Show. The manager keeps the full count
  // of 20 while the bar stops at 10 + 5 = 15.
  progress.StepBy(20);
  EXPECT_EQ(progress.GetPosition(), 20);
  EXPECT_EQ(WindowOf(progress).Position, 15);
  EXPECT_TRUE(progress.IsVisible());
}

TEST(ProgressManager, HugeStepsStopAtTheEndInsteadOfWrapping) {
  CProgressManager progress;
  progress.AddToMax(INT32_MAX);
  progress.AddToMax(10);
  // Adding 10 to the largest 32-bit number would overflow, so the total stays at 2147483647. The
  // position does the same: 2147483646 + 5 also ends there.
  EXPECT_EQ(progress.GetTotal(), INT32_MAX);
  progress.StepBy(INT32_MAX - 1);
  progress.StepBy(5);
  EXPECT_EQ(progress.GetPosition(), INT32_MAX);
  EXPECT_EQ(WindowOf(progress).Position, INT32_MAX);
}

TEST(ProgressManager, ShowWhileVisibleOnlyReplacesTheComment) {
  CProgressManager progress;
  progress.AddToMax(10);
  progress.Show("Computing properties ...");
  ASSERT_TRUE(progress.IsVisible());
  const TDateTime started = progress.GetStartTime();
  EXPECT_GT(started, 40000.0);  // a date after 2009
  progress.StepBy(4);
  progress.Show("Pricing ...");
  EXPECT_EQ(progress.GetStartTime(), started);
  EXPECT_EQ(WindowOf(progress).Position, 4);
  EXPECT_EQ(WindowOf(progress).Comment, "Pricing ...");
  EXPECT_EQ(WindowOf(progress).Log, (std::vector<AnsiString>{"Computing properties ...", "Pricing ..."}));

  progress.Hide();
  EXPECT_FALSE(progress.IsVisible());
  EXPECT_TRUE(WindowOf(progress).Log.empty());
  EXPECT_GE(progress.GetEndTime(), started);
}

TEST(ProgressManager, ShowDisabledActsOnlyWhileVisible) {
  CProgressManager progress;
  progress.AddToMax(10);
  progress.ShowEnabled = false;
  // With the window hidden and not allowed to show, a new position is dropped, not kept for later.
  progress.SetPosition(3);
  progress.Show("hidden");
  EXPECT_FALSE(progress.IsVisible());
  EXPECT_EQ(progress.GetPosition(), 0);

  progress.ShowEnabled = true;
  progress.SetPosition(1);
  progress.ShowEnabled = false;
  progress.SetPosition(6);
  EXPECT_EQ(WindowOf(progress).Position, 6);
}

TEST(ProgressManager, UpdateDisabledKeepsThePositionUntilTheNextUpdate) {
  CProgressManager progress;
  progress.AddToMax(10);
  progress.SetPosition(1);
  progress.UpdateEnabled = false;
  progress.StepBy(2);
  progress.StepBy(3);
  // The manager goes on counting, 1 + 2 + 3 = 6, while the bar stays at 1 until Update passes the
  // position on.
  EXPECT_EQ(progress.GetPosition(), 6);
  EXPECT_EQ(WindowOf(progress).Position, 1);
  progress.UpdateEnabled = true;
  progress.Update();
  EXPECT_EQ(WindowOf(progress).Position, 6);
}

TEST(ProgressManager, ASilencedWindowStaysDownWhateverTheComputationsSwitchOn) {
  CProgressManager progress;
  progress.Silenced = true;
  // A computation's start switches both flags on; the window still does not come up.
  progress.ShowEnabled = true;
  progress.UpdateEnabled = true;
  progress.AddToMax(10);
  progress.Show("Calculating options...");
  progress.StepBy(2);
  progress.Update();
  EXPECT_FALSE(progress.IsVisible());
  EXPECT_EQ(progress.GetPosition(), 0) << "steps of a hidden window count for nothing, as with ShowEnabled off";
  progress.Silenced = false;
  progress.Show("Pricing ...");
  EXPECT_TRUE(progress.IsVisible());
  // Once it is up, silencing it only keeps it from coming up again after a hide.
  progress.Silenced = true;
  progress.StepBy(3);
  EXPECT_EQ(WindowOf(progress).Position, 3);
  progress.Hide();
  progress.Show("again");
  EXPECT_FALSE(progress.IsVisible());
}

// Notes the thread each operation of the window runs on.
class ThreadCheckingWindow : public HeadlessProgressWindow {
public:
  explicit ThreadCheckingWindow(int* offMain) : OffMain(offMain) {}
  void Progress(std::int32_t position) override {
    Check();
    HeadlessProgressWindow::Progress(position);
  }
  void SetComment(const AnsiString& text, std::uint8_t label) override {
    Check();
    HeadlessProgressWindow::SetComment(text, label);
  }
  void Check() {
    // The counter is plain, so it is read only after the worker has ended.
    if (!IsMainThread()) ++*OffMain;
  }
  int* OffMain;
};

TEST(ProgressManager, WorkerDrivesTheWindowOnTheMainThread) {
  int offMain = 0;
  SetProgressWindowFactory([&](int) { return std::make_unique<ThreadCheckingWindow>(&offMain); });
  {
    CProgressManager progress;
    Worker worker([&] {
      progress.AddToMax(3);
      progress.Show("Validating ...");
      for (int i = 0; i < 3; ++i) progress.StepBy(1);
    });
    // The main thread waits here while the worker steps, so the window calls have to be carried
    // out on it during this wait.
    worker.WaitFor();
    EXPECT_EQ(WindowOf(progress).Position, 3);
  }
  SetProgressWindowFactory(nullptr);
  EXPECT_EQ(offMain, 0);
}

}  // namespace
