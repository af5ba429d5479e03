/*
 * Checks what happens after a failed assertion: the report, the offer to save the design, the
 * restart and the end of the process. Because that path ends the process, most tests run it in a
 * gtest child process, where hooks append a line per event to a file. The parent checks the exit
 * code and the error output, then compares the file with the expected order of events. The tests
 * at the end exercise the helper functions in the test process itself and have to put back the
 * hooks they set.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "foundation/adv_thread.h"
#include "foundation/assertion.h"
#include "foundation/internal_error.h"
#include "foundation/message_dialog.h"
#include "common/recording_dialogs.h"

namespace {

// The child process of a death test notes what the error path did in this file; the parent
// reads it back after the child has ended.
// The child runs the test body again from its start, so both find the file by the parent's
// process id and the event file's number within the test.
class EventFile {
public:
  explicit EventFile(int number) {
    // gtest sets this flag only in the child it starts for a death test, so it tells the two
    // processes apart.
    const bool inChild = !GTEST_FLAG_GET(internal_run_death_test).empty();
    const long parent = inChild ? static_cast<long>(getppid()) : static_cast<long>(getpid());
    Path = "/tmp/tess-internal-error-" + std::to_string(parent) + "-" + std::to_string(number);
    // Notes left by an earlier process with the same id would mix with the new ones. The child
    // must not delete here, as the file belongs to the parent.
    if (!inChild) std::remove(Path.c_str());
  }
  ~EventFile() {
    if (GTEST_FLAG_GET(internal_run_death_test).empty()) std::remove(Path.c_str());
  }
  std::string Read() const {
    std::ifstream in(Path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::string Path;
};

// The file is opened and closed for each note, so what was noted is on disk even if the process
// ends right afterwards without cleaning up.
void Note(const std::string& path, const std::string& event) {
  std::ofstream out(path, std::ios::app);
  out << event << "\n";
}

class AnsweringDialogs : public MessageDialogService {
public:
  AnsweringDialogs(std::string path, bool yes) : Path(std::move(path)), Yes(yes) {}
  int ShowMessage(TMessageKind, const AnsiString&, const TCorrectButtonInfo*, const TCorrectButtonInfo*) override {
    return crNone;
  }
  int ShowChoices(const AnsiString&, const std::vector<AnsiString>&) override { return -1; }
  // The question is noted before it is answered, so the file shows it ahead of a save.
  bool Confirm(const AnsiString& text) override {
    Note(Path, "ask: " + text);
    return Yes;
  }
  std::string Path;
  bool Yes;
};

struct Scenario {
  bool modified = false;
  bool answerYes = false;
  std::vector<AnsiString> arguments;
  bool restartedAfterError = false;
  bool startupFinished = false;
};

// Installs the internal-error path with hooks that note what happens.
void InstallNotingHooks(const std::string& path, const Scenario& s) {
  static AnsweringDialogs* dialogs = nullptr;
  dialogs = new AnsweringDialogs(path, s.answerYes);  // lives until the child process ends
  SetMessageDialogService(dialogs);
  SetInternalErrorReportHook([path](const AnsiString& title, const AnsiString& text) {
    // The thread is part of the note, which lets a test prove that a worker's failure was reported
    // on the main thread.
    Note(path, "report" + std::string(IsMainThread() ? " on main" : " off main") + ": " + title + ": " + text);
  });
  // The flag is copied into the hook, so the hook does not depend on the scenario object staying
  // alive.
  SetDesignSaveHooks([m = s.modified] { return m; },
                     [path] {
                       Note(path, "save");
                       return true;
                     });
  // The hook notes the restart and starts no program.
  SetRestartHook([path] { Note(path, "restart"); });
  SetProgramArguments(s.arguments);
  // The marker is set or cleared explicitly because the child inherits the environment of the test
  // run.
  if (s.restartedAfterError)
    setenv(kRestartMarkerVariable, "1", 1);
  else
    unsetenv(kRestartMarkerVariable);
  // Nothing here takes this mark back, which does no harm as each scenario has a child process of
  // its own.
  if (s.startupFinished) MarkStartupFinished();
  InstallInternalErrorHandler();
}

class InternalErrorDeathTest : public testing::Test {
protected:
  // In this style gtest starts the test program afresh for the child instead of merely forking,
  // which suits tests that use threads.
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(InternalErrorDeathTest, ReportSaveOfferAndRestartFollowTheSituation) {
  const std::string kText = "Assertion failed: x > 0, file src/a.cpp, line 7";
  const std::string kReport = "report on main: Assertion error: " + kText + "\n";
  // Appended piece by piece: g++ 12 sees a false out-of-bounds copy in the chained operator+.
  std::string kAsk = "ask: ";
  kAsk.append(kSaveDesignQuestion).append("\n");
  struct Case {
    const char* what;
    Scenario scenario;
    std::string events;
  } cases[] = {
      {"saved design: no question", {false, false, {}, false, true}, kReport + "restart\n"},
      {"unsaved, Yes: saved", {true, true, {}, false, true}, kReport + kAsk + "save\nrestart\n"},
      {"unsaved, No: not saved, still restarts", {true, false, {}, false, true}, kReport + kAsk + "restart\n"},
      {"started by the parent program: no restart", {false, false, {"design.zov", "/h=4711"}, false, true}, kReport},
      {"restarted instance failing at start-up: no restart", {false, false, {}, true, false}, kReport},
      {"restarted instance failing once up: restarts", {false, false, {}, true, true}, kReport + "restart\n"},
      {"first failure at start-up: restarts once", {false, false, {}, false, false}, kReport + "restart\n"},
  };
  int number = 0;
  for (const Case& c : cases) {
    // The number is counted up in the child as well, so both processes arrive at the same file
    // name for the same case.
    EventFile events(++number);
    // The child must end with the internal-error code and have written the assertion text to its
    // error output. The events are compared afterwards, when the file is complete.
    EXPECT_EXIT(
        {
          InstallNotingHooks(events.Path, c.scenario);
          AssertionFailed(kText);
        },
        testing::ExitedWithCode(kInternalErrorExitCode), "x > 0")
        << c.what;
    EXPECT_EQ(events.Read(), c.events) << c.what;
  }
}

class FailingWorker : public TAdvThread {
public:
  // Path is filled before Start, since the new thread reads it straight away.
  explicit FailingWorker(std::string path) : Path(std::move(path)) { Start(); }
  ~FailingWorker() override {
    Terminate();
    // Waiting here keeps Path alive until the thread has stopped using it.
    WaitFor();
  }
  std::string Path;

protected:
  void Execute() override {
    // Path is never empty in this test, so the assertion fails and its expression becomes part of
    // the report.
    ZASSERT(Path.empty());
    Note(Path, "worker went on");
  }
};

TEST_F(InternalErrorDeathTest, WorkerFailureIsReportedOnTheMainThreadAndNeverReturns) {
  EventFile events(0);
  EXPECT_EXIT(
      {
        InstallNotingHooks(events.Path, Scenario{false, false, {}, false, true});
        FailingWorker worker(events.Path);
        worker.WaitFor();  // the main thread serves the worker's report
        Note(events.Path, "worker ended");
      },
      testing::ExitedWithCode(kInternalErrorExitCode), "Path.empty()");
  const std::string out = events.Read();
  // rfind with position 0 is a test for the beginning of the text. The line number that follows is
  // left open, so edits to this file do not break the check.
  EXPECT_EQ(out.rfind("report on main: Assertion error: Assertion failed: Path.empty(), file "
                      "tests/foundation/internal_error_test.cpp, line ", 0),
            0u)
      << out;
  EXPECT_NE(out.find("\nrestart\n"), std::string::npos) << out;
  // Neither the worker nor the waiting main thread may carry on after the failure, so both later
  // notes must be absent.
  EXPECT_EQ(out.find("went on"), std::string::npos) << out;
  EXPECT_EQ(out.find("ended"), std::string::npos) << out;
}

// Derives from TThread directly, unlike FailingWorker, so its failure takes the path without a
// report.
class PlainFailingThread : public TThread {
public:
  PlainFailingThread() { Start(); }
  ~PlainFailingThread() override {
    Terminate();
    WaitFor();
  }

protected:
  void Execute() override { AssertionFailed("Assertion failed: timer, file t.cpp, line 1"); }
};

TEST_F(InternalErrorDeathTest, UnregisteredThreadEndsWithoutAReport) {
  EventFile events(0);
  EXPECT_EXIT(
      {
        InstallNotingHooks(events.Path, Scenario{true, true, {}, false, true});
        PlainFailingThread thread;
        thread.WaitFor();
      },
      testing::ExitedWithCode(kInternalErrorExitCode), "timer");
  // The design is marked as changed and the answer would be Yes, yet there is no report, question
  // or save. The restart still happens, and the assertion text still reaches the error output.
  EXPECT_EQ(events.Read(), "restart\n");
}

TEST_F(InternalErrorDeathTest, FailingReportLetsTheExceptionReachTheFailingCode) {
  EXPECT_EXIT(
      {
        InstallInternalErrorHandler();
        SetInternalErrorReportHook([](const AnsiString&, const AnsiString&) { throw Exception("no report"); });
        try {
          AssertionFailed("Assertion failed: y, file f.cpp, line 2");
        } catch (const Exception& e) {
          std::fprintf(stderr, "caught %s\n", e.what());
          // Leaving with 9 proves that this handler ran; _Exit ends the child at once, without
          // destructors or exit handlers.
          std::_Exit(9);
        }
      },
      testing::ExitedWithCode(9), "caught no report");
}

TEST_F(InternalErrorDeathTest, FailureInsideTheReportEndsWithoutLooping) {
  EXPECT_EXIT(
      {
        InstallInternalErrorHandler();
        SetInternalErrorReportHook([](const AnsiString&, const AnsiString&) {
          // The hook fails while the outer failure is being reported. The process must then end
          // with the inner text and not call the hook again and again.
          AssertionFailed("Assertion failed: inner, file r.cpp, line 3");
        });
        AssertionFailed("Assertion failed: outer, file f.cpp, line 2");
      },
      testing::ExitedWithCode(kInternalErrorExitCode), "inner");
}

TEST(InternalError, ParentProgramIsRecognisedByItsWindowArgument) {
  EXPECT_TRUE(IsStartedByParentProgram({"/H=123"}));
  EXPECT_TRUE(IsStartedByParentProgram({"a.zov", "/h=9"}));
  // The window argument needs a number after "/H="; "/HX" is some other argument. Upper and lower
  // case are both accepted.
  EXPECT_FALSE(IsStartedByParentProgram({"a.zov", "/HX"}));
  EXPECT_FALSE(IsStartedByParentProgram({}));
}

TEST(InternalError, TheSaveOfferNeedsAChangedDesignAndSomethingThatSavesIt) {
  RecordingDialogs dialogs;
  SetMessageDialogService(&dialogs);
  int saves = 0;
  bool modified = true;
  // The test captures the variable by reference, so changing modified below changes what the hook
  // answers.
  SetDesignModifiedTest([&] { return modified; });
  OfferDesignSave();  // nothing could save it: no question
  EXPECT_TRUE(dialogs.Questions.empty());
  SetDesignSaveHook([&] { return ++saves > 0; });
  OfferDesignSave();
  // One question and one save show that the recording dialogs answered Yes.
  EXPECT_EQ(dialogs.Questions.size(), 1u);
  EXPECT_EQ(saves, 1);
  modified = false;
  OfferDesignSave();
  // The count stays at 1: an unchanged design brings no second question.
  EXPECT_EQ(dialogs.Questions.size(), 1u);
  // Each half is replaced on its own.
  EXPECT_TRUE(SetDesignModifiedTest(nullptr));
  // The hooks refer to local variables of this test, as the dialog service below does, so they
  // must be gone before it returns.
  EXPECT_TRUE(SetDesignSaveHook(nullptr));
  SetMessageDialogService(nullptr);
}

TEST(InternalError, RestartedInstanceDoesNotClaimTheParentsWindow) {
  // Both spellings of the window argument are removed wherever they stand, and the remaining
  // arguments keep their order.
  EXPECT_EQ(ArgumentsForRestart({"a.zov", "/h=9", "/HX", "/H=12"}), (std::vector<AnsiString>{"a.zov", "/HX"}));
  EXPECT_TRUE(ArgumentsForRestart({}).empty());
}

}  // namespace
