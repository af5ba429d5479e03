// The job-command dispatcher: every code goes into the history and past the price file before
// its body; the job-settings codes and their pages; what succeeds without a body; the analysis
// refused while expert errors are skipped; a failing job-settings dialog is said, not taken for
// Cancel; workers reach the main thread, unregistered threads fail; a command run from inside
// another keeps its own code and result.
#include "app/job_commands.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

#include "app/appearance_manager.h"
#include "app/features_manager.h"
#include "common/recording_dialogs.h"
#include "drawing/machine_drawing_container.h"
#include "editor/support/editor_fixture.h"
#include "foundation/adv_thread.h"
#include "foundation/assertion.h"
#include "foundation/exceptions.h"

namespace {

// A worker the dispatcher recognises, because it derives from TAdvThread. It does nothing until
// Start is called.
class LambdaWorker : public TAdvThread {
public:
  explicit LambdaWorker(std::function<void()> body) : TAdvThread(true), Body(std::move(body)) {}
  // Waits here and not just in the base class, because Execute uses Body, which is destroyed as
  // soon as this destructor ends.
  ~LambdaWorker() override {
    Terminate();
    WaitFor();
  }
  std::function<void()> Body;

protected:
  void Execute() override { Body(); }
};

// The same shape on plain TThread, which the dispatcher does not accept as a known thread.
class PlainThread : public TThread {
public:
  explicit PlainThread(std::function<void()> body) : TThread(true), Body(std::move(body)) {}
  ~PlainThread() override {
    Terminate();
    WaitFor();
  }
  std::function<void()> Body;

protected:
  void Execute() override { Body(); }
};

// Every callback of the dispatcher writes into one list, Calls, so a test can compare the whole
// sequence of steps.
class JobCommands : public EditorTest {
protected:
  void SetUp() override {
    EditorTest::SetUp();
    SetMessageDialogService(&dialogs);
    CreateAppearenceManager(editor.get(), dynamic_cast<CMachineCollectionDrawingContainer*>(editor->GetDesign()),
                            nullptr, nullptr, nullptr);
    CreateFeaturesManager();
    // The bodies capture this fixture, so the dispatcher must not outlive it; TearDown drops it
    // explicitly.
    dispatcher = std::make_unique<CJobCommandDispatcher>(Bodies());
    dispatcher->CheckPriceFile = [this](std::uint8_t kind) {
      // Notes the history size at the moment of the question: "after 1" means that the command was
      // already recorded when the price file was checked.
      Calls.push_back("price file " + std::to_string(kind) + " after " + std::to_string(History().size()));
      return PriceFileValid;
    };
    dispatcher->Repaint = [this] { Calls.push_back("repaint"); };
  }
  void TearDown() override {
    // The global holds a plain pointer, so it is cleared before the dispatcher it may point to is
    // destroyed.
    SetJobCommandDispatcher(nullptr);
    dispatcher.reset();
    DestroyFeaturesManager();
    DestroyAppearenceManager();
    SetMessageDialogService(nullptr);
    EditorTest::TearDown();
  }
  // Each body notes its name and the thread it ran on, and answers Result.
  TJobCommandBodies Bodies() {
    TJobCommandBodies b;
    // Makes a body that carries its own name, so the bodies share this code and stay
    // distinguishable in Calls.
    const auto body = [this](const char* name) {
      return [this, name] {
        Calls.push_back(name);
        OnMainThread = IsMainThread();
        if (Inside) Inside();
        // Read after Inside has run, so a nested command can change the answer of the outer one
        // unless the test sets it back.
        return Result;
      };
    };
    b.ChooseMachine = body("machine");
    b.ChooseMaterial = body("material");
    b.ChoosePricingMode = body("pricing mode");
    b.AnalyzeDesign = body("analyze");
    b.PriceDesign = body("price");
    b.AddDimensions = body("dimensions");
    b.ShowJobSettings = [this](std::uint8_t page) {
      Calls.push_back("settings " + std::to_string(page));
      // The focus name is copied while the dialog would be open, which shows that it was set
      // before the settings were called.
      Control = ZOVAppearenceManager->ActiveControlName;
      if (SettingsFail) throw Exception(SettingsFail);
      return Result;
    };
    return b;
  }
  // Looks the manager up on each call, because a test may replace it.
  const std::vector<std::uint8_t>& History() { return ZOVFeaturesManager->GetLastOperations(); }

  RecordingDialogs dialogs;
  ScopedThrowingAssertions assertions;
  std::unique_ptr<CJobCommandDispatcher> dispatcher;
  std::vector<std::string> Calls;
  std::function<void()> Inside;
  const char* SettingsFail = nullptr;
  AnsiString Control;
  bool PriceFileValid = true;
  bool Result = true;
  bool OnMainThread = false;
};

TEST_F(JobCommands, EveryCodeIsRecordedAndAsksThePriceFileBeforeItsBody) {
  struct Case {
    std::uint8_t Code;
    std::vector<std::string> Calls;
  } cases[] = {
      {36, {"price file 1 after 1", "machine", "repaint"}},
      {48, {"price file 1 after 1", "material", "repaint"}},
      // The settings ask the price file once more themselves.
      {49, {"price file 1 after 1", "price file 1 after 1", "settings 255", "repaint"}},
      {50, {"price file 1 after 1", "price file 1 after 1", "settings 0", "repaint"}},
      {51, {"price file 1 after 1", "price file 1 after 1", "settings 5", "repaint"}},
      {52, {"price file 1 after 1", "price file 1 after 1", "settings 7", "repaint"}},
      {53, {"price file 1 after 1", "price file 1 after 1", "settings 9", "repaint"}},
      {54, {"price file 1 after 1", "pricing mode", "repaint"}},
      {55, {"price file 1 after 1", "repaint"}},
      {56, {"price file 1 after 1", "analyze", "repaint"}},
      {57, {"price file 1 after 1", "repaint"}},
      {58, {"price file 1 after 1", "price", "repaint"}},
      {59, {"price file 1 after 1", "dimensions", "repaint"}},
      {200, {"price file 1 after 1", "repaint"}},
  };
  for (const Case& c : cases) {
    // A new manager starts with an empty history, so each case can expect "after 1" and exactly
    // one recorded code.
    DestroyFeaturesManager();
    CreateFeaturesManager();
    Calls.clear();
    // With false from every body, a true result can only come from a command that has none: 55, 57
    // and 200.
    Result = false;
    const bool expected = c.Code == 55 || c.Code == 57 || c.Code == 200 ? true : false;
    EXPECT_EQ(dispatcher->Run(c.Code, "FirstNameEdit"), expected) << int(c.Code);
    EXPECT_EQ(Calls, c.Calls) << int(c.Code);
    EXPECT_EQ(History(), std::vector<std::uint8_t>{c.Code}) << int(c.Code);
  }
  EXPECT_TRUE(dialogs.Messages.empty());
}

// Codes 55 and 57 are included because they normally succeed without a body; a refused price file
// fails them as well.
TEST_F(JobCommands, ARefusedPriceFileStopsEveryCommandBeforeAnythingIsShown) {
  PriceFileValid = false;
  for (std::uint8_t code : {36, 49, 55, 57, 58}) {
    Calls.clear();
    EXPECT_FALSE(dispatcher->Run(code, "EmailEdit")) << int(code);
    // Code 49 would normally ask twice. One call shows that the first refusal ends the command,
    // without settings and without a repaint.
    ASSERT_EQ(Calls.size(), 1u) << int(code);
    EXPECT_EQ(Calls[0].rfind("price file 1", 0), 0u);
  }
  // The history is written before the price file is asked, so refused commands appear in it too.
  EXPECT_EQ(History(), (std::vector<std::uint8_t>{36, 49, 55, 57, 58}));
  // The text was not handed on either.
  EXPECT_EQ(ZOVAppearenceManager->ActiveControlName, "");
}

TEST_F(JobCommands, TheTextIsTheControlTheJobSettingsFocus) {
  EXPECT_TRUE(dispatcher->Run(53, "OriginalOrdernoEdit"));
  EXPECT_EQ(Control, "OriginalOrdernoEdit");
}

TEST_F(JobCommands, ACommandWithoutBodyIsRefused) {
  // Repaint is left unset as well, so this also covers a dispatcher without a repaint callback.
  CJobCommandDispatcher bare{TJobCommandBodies()};
  bare.CheckPriceFile = [](std::uint8_t) { return true; };
  for (std::uint8_t code : {36, 48, 49, 54, 56, 58, 59}) EXPECT_FALSE(bare.Run(code, "")) << int(code);
  EXPECT_TRUE(bare.Run(55, ""));
  EXPECT_TRUE(dialogs.Messages.empty());
}

TEST_F(JobCommands, AnalyzeIsRefusedWhileExpertErrorsAreSkipped) {
  ZOVAppearenceManager->SkipExpertErrors = true;
  EXPECT_FALSE(dispatcher->Run(56, ""));
  // The price file is still asked and noted, so only the analysis itself is counted.
  EXPECT_EQ(std::count(Calls.begin(), Calls.end(), "analyze"), 0);
  ASSERT_EQ(dialogs.Messages.size(), 1u);
  EXPECT_EQ(dialogs.Messages[0].first, mkInformation);
  EXPECT_EQ(dialogs.Messages[0].second, "To use this feature please uncheck Coor | Skip expert errors");
  ZOVAppearenceManager->SkipExpertErrors = false;
  EXPECT_TRUE(dispatcher->Run(56, ""));
}

TEST_F(JobCommands, AFailingJobSettingsDialogIsShownAndAnswersFalse) {
  SettingsFail = "Error: The address page could not be read.";
  EXPECT_FALSE(dispatcher->Run(49, ""));
  ASSERT_EQ(dialogs.Messages.size(), 1u);
  EXPECT_EQ(dialogs.Messages[0].first, mkError);
  EXPECT_EQ(dialogs.Messages[0].second, "Error: The address page could not be read.");
  // One that has told the user already says nothing more.
  SettingsFail = kSilentExceptionText;
  EXPECT_FALSE(dispatcher->Run(50, ""));
  // Still the one message from the first failure; the silent text added none.
  EXPECT_EQ(dialogs.Messages.size(), 1u);
}

TEST_F(JobCommands, AWorkersCommandRunsOnTheMainThreadAndReturnsItsResult) {
  // CallJobCommand takes no dispatcher and finds it through this global registration.
  SetJobCommandDispatcher(dispatcher.get());
  for (bool answer : {true, false}) {
    Result = answer;
    OnMainThread = false;
    // Starts at -1 so that a call that never returned is not mistaken for the answers 0 or 1.
    std::atomic<int> got{-1};
    bool workerWasMain = true;
    // The body uses the locals above by reference. The worker is declared after them and so is
    // destroyed, and waited for, before they go.
    LambdaWorker worker([&] {
      workerWasMain = IsMainThread();
      got = CallJobCommand(58, "");
    });
    worker.Start();
    worker.WaitFor();  // serves the worker's call meanwhile
    EXPECT_FALSE(workerWasMain);
    EXPECT_TRUE(OnMainThread);
    EXPECT_EQ(got, answer ? 1 : 0);
  }
  EXPECT_EQ(History(), (std::vector<std::uint8_t>{58, 58}));
}

TEST_F(JobCommands, AnUnregisteredThreadFailsCurrThread) {
  std::string text;
  // Calls the dispatcher directly and catches the exception inside the thread body, then hands
  // only its text to the test.
  PlainThread plain([&] {
    try {
      dispatcher->Run(58, "");
    } catch (const EAssertionFailed& e) {
      text = e.what();
    }
  });
  plain.Start();
  plain.WaitFor();
  // Compares the beginning only, up to the line number, which shifts whenever the source is
  // edited.
  EXPECT_EQ(text.rfind("Assertion failed: CurrThread, file src/app/job_commands.cpp, line ", 0), 0u) << text;
  // The thread is checked before the price file is asked.
  EXPECT_TRUE(Calls.empty());
}

TEST_F(JobCommands, ACommandFromInsideAnotherKeepsItsOwnCodeAndResult) {
  // A correction during the analysis opens the settings, which the user cancels; the analysis
  // itself succeeds.
  bool inner = true;
  Inside = [&] {
    Inside = nullptr;
    Result = false;
    inner = dispatcher->Run(53, "OrderTypeCombo");
    // Set back because the analysis body reads Result after this returns; left at false, the outer
    // command would fail too.
    Result = true;
  };
  EXPECT_TRUE(dispatcher->Run(56, ""));
  EXPECT_FALSE(inner);
  // The outer code comes first because the dispatcher records a command at its start. The features
  // manager records at the end and gives the opposite order for nested commands.
  EXPECT_EQ(History(), (std::vector<std::uint8_t>{56, 53}));
  // Cancelled settings inside a successful price run: the price still reports success.
  Result = true;
  Inside = [&] {
    Inside = nullptr;
    dispatcher->Run(49, "");
  };
  EXPECT_TRUE(dispatcher->Run(58, ""));
}

TEST(JobSettingsPages, CodesToPages) {
  std::uint8_t page = 1;
  struct Case {
    std::uint8_t Code;
    bool Known;
    std::uint8_t Page;
  } cases[] = {{48, false, 0}, {49, true, 255}, {50, true, 0}, {51, true, 5}, {52, true, 7}, {53, true, 9}, {54, false, 0}};
  for (const Case& c : cases) {
    // No case expects page 1, so a known code that left the page untouched would be noticed.
    page = 1;
    EXPECT_EQ(JobSettingsPageOfCommand(c.Code, page), c.Known) << int(c.Code);
    // For an unknown code only the false answer is checked; callers must not read the page then.
    if (c.Known) {
      EXPECT_EQ(page, c.Page) << int(c.Code);
    }
  }
}

}  // namespace
