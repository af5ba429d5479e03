// Experts on a validation worker: their questions and errors are shown on the main thread while
// the worker waits for the answer; a thread that is not registered may not ask.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

#include "app/appearance_manager.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/straight.h"
#include "editor/support/editor_fixture.h"
#include "foundation/adv_thread.h"
#include "foundation/assertion.h"
#include "support/expert_dialogs.h"
#include "support/plain_job.h"
#include "support/test_expert.h"

namespace {

// The tests run an expert's question or error on a second thread and check that the dialogs and
// the view switch still happen on the main one. Worker carries a given body as a TAdvThread;
// OnWorker starts it, waits on the main thread and passes on an exception that ended it. The last
// test uses a bare std::thread instead, to get the refusal.
class Worker : public TAdvThread {
public:
  explicit Worker(std::function<void()> body) : TAdvThread(true), Body(std::move(body)) {}
  // Waits here and not in the base: Execute and Body belong to this class and are gone once its
  // destructor ends.
  ~Worker() override {
    Terminate();
    WaitFor();
  }
  std::function<void()> Body;

protected:
  void Execute() override { Body(); }
};

class ExpertThreadsTest : public EditorTest {
protected:
  void SetUp() override {
    EditorTest::SetUp();
    design = dynamic_cast<CMachineCollectionDrawingContainer*>(editor->GetDesign());
    CreateAppearenceManager(editor.get(), design, [this](TViewEnum view) {
      switchedOnMain.push_back(IsMainThread());
      editor->SetNewDrawingContainer(design->GetContainer(view));
    }, nullptr, nullptr);
    job.Part.Design = design;
    job.Part.Manufacturing = design;
    job.Part.Editor = editor.get();
    expert = std::make_unique<TestExpert>();
  }
  void TearDown() override {
    // The expert goes first, while the manager and the editor still exist; left to the member's
    // own destruction it would outlive both.
    expert.reset();
    DestroyAppearenceManager();
    EditorTest::TearDown();
  }
  // Runs the body on a worker; the main thread serves the worker's calls while it waits.
  void OnWorker(std::function<void()> body) {
    Worker worker(std::move(body));
    worker.Start();
    worker.WaitFor();
    // An exception on the worker would not reach the test by itself, so it is thrown again here.
    if (worker.FatalException()) std::rethrow_exception(worker.FatalException());
  }

  CMachineCollectionDrawingContainer* design = nullptr;
  std::vector<bool> switchedOnMain;
  ExpertDialogs dialogs;
  ScopedDialogs installed{&dialogs};
  PlainJob job;
  ScopedExpertJob installedJob{&job};
  std::unique_ptr<TestExpert> expert;
  ScopedThrowingAssertions assertions;
};

}  // namespace

TEST_F(ExpertThreadsTest, AQuestionFromAWorkerIsAskedOnTheMainThread) {
  int yes = 0, no = 0;
  OnWorker([&] {
    yes = expert->AskUser("Remove the duplicate lines automatically?");
    dialogs.Yes = false;  // the worker waits: the main thread is not asking now
    no = expert->AskUser("Correct automatically?");
  });
  EXPECT_EQ(yes, kAnswerYes);
  EXPECT_EQ(no, kAnswerNo);
  EXPECT_EQ(dialogs.QuestionsOnMainThread, (std::vector<bool>{true, true}));
}

TEST_F(ExpertThreadsTest, AnErrorShownFromAWorkerSelectsItsLinesOnTheMainThread) {
  CStraight* line = dynamic_cast<CMachineDrawingContainer*>(design->GetContainer(1))
                        ->AddStraight(true, T2DPoint{0, 0}, T2DPoint{10, 0});
  expert->OnDesign = [](TestExpert& e) { e.Add(0, elDesign); };
  // The run stays on the design itself, since lines of a working copy are not selected on screen.
  expert->FUseWorkingCopy = false;
  // A start value unlike the expected answer, so a body that never ran would be noticed.
  std::uint8_t answer = 255;
  dialogs.Answer = crManualCorrect;
  OnWorker([&] {
    expert->Bodies[0] = [&] {
      expert->ReportError("The line is too short _UsingLineInfoDlg_.", line);
      expert->SetManualCorrection(36, false, "");
      // The worker stops here until the main thread has shown the message and has an answer.
      answer = expert->ShowError();
      return false;
    };
    expert->Prepare();
    expert->RunInMode(memNormal);
  });
  EXPECT_EQ(answer, eaManualCorrection);
  ASSERT_EQ(dialogs.Messages.size(), 1u);
  EXPECT_TRUE(dialogs.Messages[0].OnMainThread);
  EXPECT_EQ(dialogs.Messages[0].Text, "The line is too short using Line | Machine.");
  EXPECT_TRUE(dialogs.Messages[0].HasManual);
  EXPECT_EQ(switchedOnMain, (std::vector<bool>{true}));
  ASSERT_EQ(editor->GetSelectionGroup()->GetItemsCount(), 1);
  EXPECT_EQ(editor->GetSelectionGroup()->GetItem(0), line);
}

TEST_F(ExpertThreadsTest, AThreadThatIsNotRegisteredMayNotAsk) {
  std::atomic<bool> refused{false};
  std::thread plain([&] {
    // The exception must be caught inside the thread, because one that leaves a std::thread's
    // function ends the program.
    try {
      expert->AskUser("Anyone there?");
    } catch (const EAssertionFailed& e) {
      refused = e.Message().find("CurrThread") != AnsiString::npos;
    }
  });
  plain.join();
  EXPECT_TRUE(refused);
  // The refusal comes before the dialogs are reached.
  EXPECT_TRUE(dialogs.Questions.empty());
}
