// The expert base and its checks: placeholders and the log, runs by level and mode, remembered
// results, prerequisites, acceptable failures, per-view checks, the correction protocol, the
// drawings an expert examines and the lines its errors point at.
#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>

#include "app/appearance_manager.h"
#include "common/recording_dialogs.h"
#include "drawing/drawing_container.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/straight.h"
#include "foundation/assertion.h"
#include "foundation/display_settings_guard.h"
#include "foundation/message_dialog.h"
#include "support/plain_job.h"
#include "support/test_expert.h"

namespace {

using namespace std::chrono_literals;

// Checks registered with this set also take part in an analysis run, which NormalPriceAnd3DModes
// leaves out. The tests on acceptable failures need both kinds side by side.
constexpr TExpertModes kEveryMode{memNormal, memPrice, mem3DCanBeShown, memAnalyze};

// Each test gets an expert on a job with three separate drawings: the design, the manufacturing
// copy and the 3D copy. The job holds plain pointers to them, so the drawings are declared before
// it. Members are destroyed in reverse order, so the expert goes first, then the job's
// installation, then the job, and the drawings after that. Keep this order when adding members.
class ExpertTest : public ::testing::Test {
protected:
  ExpertTest() {
    job.Part.Design = design.get();
    job.Part.Manufacturing = copy.get();
    job.Part.ThreeD = copy3D.get();
    // The expert is made in the body, when the job is installed and already knows its drawings.
    expert = std::make_unique<TestExpert>();
  }
  CMachineDrawingContainer& View(CCollectionDrawingContainer& drawing, int i) {
    return *dynamic_cast<CMachineDrawingContainer*>(drawing.GetContainer(i));
  }
  // The expert runs its design level in the mode; its drawings are prepared first.
  bool RunDesignLevel(std::uint8_t mode = memNormal) {
    // A finished run leaves the mode at kNoExpertRun, in which no check runs, so the mode is set
    // afresh for each run. The run path also registers the checks from the test's OnDesign and
    // similar hooks if the test has not called RegisterAllChecks, so hooks must be set before this
    // call.
    expert->SetMode(mode);
    expert->Prepare();
    return expert->RunInMode(mode);
  }

  // Turns a failed assertion into an EAssertionFailed exception, on which the EXPECT_THROW lines
  // rest. It is declared first so that it is in force while the other members are built and
  // destroyed.
  ScopedThrowingAssertions assertions;
  std::unique_ptr<CMachineCollectionDrawingContainer> design = MakeDesign();
  std::unique_ptr<CMachineCollectionDrawingContainer> copy = MakeDesign();
  std::unique_ptr<CMachineCollectionDrawingContainer> copy3D = MakeDesign();
  PlainJob job;
  ScopedExpertJob installed{&job};
  std::unique_ptr<TestExpert> expert;
};

}  // namespace

// Without hints a placeholder goes together with the space before it, so "another material
// _UsingMaterialDlg_." ends as "another material.". With hints the menu path takes its place. A
// space before the final full stop is dropped where a placeholder was replaced, but stays in a
// text that had none.
TEST_F(ExpertTest, PlaceholdersBecomeHintsOrGo) {
  const AnsiString material =
      "Error: Part material (%s) is not compatible with _MachineName_.\nPlease select another material _UsingMaterialDlg_.";
  // The _UsingTooling_ case shows two limits: a placeholder is replaced once, so its second
  // occurrence stays, and the _MachineName_ that the replacement brings in is left as it is.
  struct Case {
    AnsiString Text;
    bool Hints;
    AnsiString Expected;
  } cases[] = {
      {"A text without placeholders .", true, "A text without placeholders ."},
      {material, true,
       "Error: Part material (%s) is not compatible with _MachineName_.\nPlease select another material using Job | "
       "Material."},
      {material, false,
       "Error: Part material (%s) is not compatible with _MachineName_.\nPlease select another material."},
      {"Set it _UsingTooling_ or _UsingTooling_", true, "Set it using Job | Settings | _MachineName_ or _UsingTooling_"},
      {"See _OrderOptions_ and _UsingLineInfoDlg_ .", true, "See Job | Settings | Order Options and using Line | Machine."},
      {"Change it _UsingSpecsDlg_.", false, "Change it."},
  };
  for (const Case& c : cases) {
    // SubstitutePlaceholders edits its argument in place, so it gets a copy and c.Text still names
    // the case when one fails.
    AnsiString text = c.Text;
    expert->SetShowHints(c.Hints);
    expert->SubstitutePlaceholders(text);
    EXPECT_EQ(text, c.Expected) << c.Text;
  }
}

TEST_F(ExpertTest, TheLogHasOneTimedLinePerCheck) {
  std::vector<AnsiString> log;
  expert->SetLog(&log);
  expert->SetName("Job Expert");
  expert->OnDesign = [](TestExpert& e) { e.Add(0, elDesign); };
  expert->RegisterAllChecks();
  CExpertCheck* check = expert->GetCheck(0);
  // The time is minutes and seconds turned into seconds with two decimals, padded to five
  // characters: 1500 ms gives " 1.50", and 2 min + 3.25 s gives 2 * 60 + 3.25 = "123.25", which is
  // wider than the padding.
  struct Case {
    std::chrono::steady_clock::duration Elapsed;
    const char* Line;
  } cases[] = {
      {1500ms, "[ 1.50] Job Expert: "},
      {2min + 3250ms, "[123.25] Job Expert: "},
      {1h + 2500ms, "[ 2.50] Job Expert: "},  // hours are not counted
  };
  for (const Case& c : cases) {
    log.clear();
    expert->LogCheckTime(check, c.Elapsed);
    EXPECT_EQ(log, (std::vector<AnsiString>{c.Line}));
  }
  {
    // The decimal mark follows the process locale. The block ends the German locale before the
    // later comparisons.
    ScopedProcessLocale german("de_DE.UTF-8");
    log.clear();
    expert->LogCheckTime(check, 1500ms);
    EXPECT_EQ(log, (std::vector<AnsiString>{"[ 1,50] Job Expert: "}));
  }
  EXPECT_THROW(expert->LogCheckTime(nullptr, 1s), EAssertionFailed);

  // A run logs each check it runs, and each reported error between empty lines.
  expert->Bodies[0] = [&] { return expert->ReportError("Too thin.") == nullptr; };
  log.clear();
  EXPECT_FALSE(RunDesignLevel());
  // The error's three lines come before the timing line, because a check's time is known only once
  // its body has returned.
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log[0], "");
  EXPECT_EQ(log[1], "Too thin.");
  EXPECT_EQ(log[2], "");
  EXPECT_EQ(log[3].substr(0, 1), "[");
  // The elapsed time differs from run to run and is skipped: the bracket and five characters of
  // time fill positions 0 to 5, so the fixed text starts at 6. This holds for times under 100
  // seconds.
  EXPECT_EQ(log[3].substr(6), "] Job Expert: ");
}

TEST_F(ExpertTest, ChecksRunOnlyInARunOfTheirModes) {
  expert->OnDesign = [](TestExpert& e) {
    e.Add(0, elDesign, NormalAndPriceModes);
    e.Add(1, elDesign, AnalyzeModes);
    e.AddCheck(elDesign, NormalModes, TExpertCheckMethod{}, ecError);  // no method: passes
  };
  expert->Bodies[0] = [] { return false; };
  expert->RegisterAllChecks();
  // Outside a run nothing runs.
  EXPECT_EQ(expert->GetMode(), memNormal);  // the base's start value
  expert->SetMode(kNoExpertRun);
  // A check that is not run counts as passed. The zero call count shows that the body, which would
  // return false, was not reached.
  EXPECT_TRUE(expert->RunCheck(expert->GetCheck(0)));
  EXPECT_EQ(expert->Calls[0], 0);

  EXPECT_TRUE(RunDesignLevel(mem3DCanBeShown));
  EXPECT_EQ(expert->Calls[0], 0);
  EXPECT_EQ(expert->Calls[1], 0);
  // Check 0 is registered for normal and price runs, so this is the first run that reaches its
  // body. It returns false without reporting an error, and that alone fails the level.
  EXPECT_FALSE(RunDesignLevel(memPrice));
  EXPECT_EQ(expert->Calls[0], 1);
  // The run clears its own state at the end, so a check called later by mistake falls under the
  // rule for calls outside a run.
  EXPECT_EQ(expert->GetMode(), kNoExpertRun);
  EXPECT_EQ(expert->GetRunningCheck(), nullptr);
}

TEST_F(ExpertTest, ResultsAreRememberedUntilForgotten) {
  expert->OnDesign = [](TestExpert& e) {
    e.Add(0, elDesign);
    e.Add(1, elDesign)->FAlwaysRun = true;
  };
  expert->Bodies[0] = [&] {
    expert->ReportError("First failure.");
    return false;
  };
  EXPECT_FALSE(RunDesignLevel());
  // The second run fails on the remembered result: the body is not called again, and the level
  // stops at check 0 both times, before check 1.
  EXPECT_FALSE(RunDesignLevel());
  EXPECT_EQ(expert->Calls[0], 1);
  CExpertCheck* check = expert->GetCheck(0);
  ASSERT_EQ(check->GetErrorsCount(), 1);  // the remembered failure keeps its error
  EXPECT_EQ(check->GetError(0)->FMessage, "First failure.");

  // An always-run check runs every time.
  expert->Bodies[0] = nullptr;
  // Without this the remembered failure would stand although the body is now gone. Forgetting
  // drops the recorded errors with the result.
  expert->ForgetCheckResults();
  EXPECT_EQ(check->GetErrorsCount(), 0);
  EXPECT_TRUE(RunDesignLevel());
  EXPECT_TRUE(RunDesignLevel());
  EXPECT_EQ(expert->Calls[0], 2);
  EXPECT_EQ(expert->Calls[1], 2);
  // Every run tells the validator, remembered or not.
  EXPECT_EQ(job.Validator.Reporting.size(), 6u);
}

TEST_F(ExpertTest, ACheckThatThrowsRunsAgainAndNeverCountsAsPassed) {
  expert->OnDesign = [](TestExpert& e) { e.Add(0, elDesign); };
  bool fail = true;
  expert->Bodies[0] = [&]() -> bool {
    if (fail) throw std::runtime_error("no memory for the regions");
    expert->ReportError("Regions overlap.");
    return false;
  };
  EXPECT_THROW(RunDesignLevel(), std::runtime_error);
  // The mode and the running check are reset on the way out of an exception too. Otherwise the
  // expert would look as if it were still inside a run.
  EXPECT_EQ(expert->GetMode(), kNoExpertRun);
  EXPECT_EQ(expert->GetRunningCheck(), nullptr);
  fail = false;
  EXPECT_FALSE(RunDesignLevel());
  // The throwing call is counted, and it left no remembered result, so the second run called the
  // body again and recorded its one error.
  EXPECT_EQ(expert->Calls[0], 2);
  EXPECT_EQ(expert->GetCheck(0)->GetErrorsCount(), 1);
}

TEST_F(ExpertTest, AFailingPrerequisiteStopsItsListButNotTheLevel) {
  expert->OnMaterial = [](TestExpert& e) { e.Add(0, elMaterial); };
  expert->OnDesign = [](TestExpert& e) {
    // A prerequisite is named by its method, not by a check pointer, so it can refer to a check
    // that belongs to another level, here check 0 of elMaterial.
    e.Add(1, elDesign)->FPrerequisites.push_back(e.Method(0));
    e.Add(2, elDesign);
  };
  expert->Bodies[0] = [&] {
    expert->ReportError("No material.");
    return false;
  };
  EXPECT_TRUE(RunDesignLevel());
  // Check 0 ran as a prerequisite and failed. Check 1 depends on it and was not called, and check
  // 2 was dropped as well because it stands later in the same list, yet the level returned true.
  EXPECT_EQ(expert->Calls, (std::array<int, 5>{1, 0, 0, 0, 0}));
  EXPECT_EQ(expert->GetCheck(0)->GetErrorsCount(), 1);
  // The remembered failure fails its own level.
  expert->SetMode(memNormal);
  // The mode is set again just before, because the last run left it at kNoExpertRun, where the
  // level would pass without looking at check 0.
  EXPECT_FALSE(expert->RunLevel(elMaterial));
  EXPECT_EQ(expert->Calls[0], 1);
}

TEST_F(ExpertTest, FailuresThatLetTheLevelGoOn) {
  expert->OnDesign = [](TestExpert& e) {
    e.Add(0, elDesign, NormalPriceAnd3DModes, ecPlanWarning);
    e.Add(1, elDesign, kEveryMode);
    e.Add(2, elDesign, kEveryMode);
  };
  expert->Bodies[0] = [&] { return !expert->ReportError("Only one plan can make it.")->Error; };
  // A plan warning passes: its copy stays for the validator, the expert's error is gone.
  EXPECT_TRUE(RunDesignLevel());
  ASSERT_EQ(expert->GetCheck(0)->GetErrorsCount(), 1);
  EXPECT_EQ(expert->GetCheck(0)->GetError(0)->FErrorClass, ecPlanWarning);
  // Check 2 comes last, so its call proves that the level went on past the plan warning.
  EXPECT_EQ(expert->Calls[2], 1);

  // In analysis every failing check reports and the level goes on.
  expert->Bodies[1] = [&] { return !expert->ReportError("Sharp corner.")->Error; };
  expert->ForgetCheckResults();
  EXPECT_TRUE(RunDesignLevel(memAnalyze));
  // Check 0 is not registered for analysis and keeps its one call. Checks 1 and 2 have now run
  // once in each mode, and check 2 was reached although check 1 failed before it.
  EXPECT_EQ(expert->Calls, (std::array<int, 5>{1, 2, 2, 0, 0}));
  EXPECT_EQ(expert->GetCheck(1)->GetErrorsCount(), 1);

  // So does the coordinator's switch.
  CreateAppearenceManager(nullptr, nullptr, nullptr, nullptr, nullptr);
  // The switch is read through a global manager, so it is destroyed again below. The same failing
  // check 1 then fails the level in the same normal mode, which shows that the switch alone made
  // the difference.
  ZOVAppearenceManager->SkipExpertErrors = true;
  expert->ForgetCheckResults();
  EXPECT_TRUE(RunDesignLevel());
  DestroyAppearenceManager();
  expert->ForgetCheckResults();
  EXPECT_FALSE(RunDesignLevel());

  // A plan-warning check reports one error at most.
  expert->ForgetCheckResults();
  expert->Bodies[0] = [&] {
    expert->ReportError("One.");
    expert->ReportError("Two.");
    return false;
  };
  // The second ReportError asserts, so the body does not get as far as its return.
  EXPECT_THROW(RunDesignLevel(), EAssertionFailed);
}

TEST_F(ExpertTest, APerViewCheckNamesTheFirstViewThatFails) {
  // The last argument makes the check run once per view. The working view and the design view move
  // together, so the body can compare the same view of both drawings.
  expert->OnDesign = [](TestExpert& e) { e.Add(0, elDesign, NormalAndPriceModes, ecError, true); };
  std::vector<int> views;
  expert->Bodies[0] = [&] {
    views.push_back(expert->WorkingView()->GetViewKind());
    EXPECT_EQ(expert->DesignView(), &View(*design, views.back()));
    if (views.back() < 3) return true;
    expert->ReportError("Too close to the edge.");
    return false;
  };
  EXPECT_FALSE(RunDesignLevel());
  // The check stops at view 3, the first to fail, and leaves views 4 and 5 unvisited. Afterwards
  // both views are back at view 0.
  EXPECT_EQ(views, (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(expert->WorkingView(), &View(*copy, 0));
  EXPECT_EQ(expert->DesignView(), &View(*design, 0));
  EXPECT_EQ(expert->GetCheck(0)->GetError(0)->FView, 3);

  // Passing in all six views leaves no view mark.
  expert->Bodies[0] = nullptr;
  expert->ForgetCheckResults();
  EXPECT_TRUE(RunDesignLevel());
  // Each view counts as a call: four up to the failure in view 3, then six when all pass.
  EXPECT_EQ(expert->Calls[0], 4 + 6);
  EXPECT_FALSE(expert->GetExpertError()->FHasView);
}

TEST_F(ExpertTest, TheDrawingsAnExpertExamines) {
  EXPECT_EQ(expert->GetPart(), &job.Part);
  RunDesignLevel(memNormal);
  EXPECT_EQ(expert->GetDesignView(), &View(*design, 0));
  // The working drawing depends on the mode: the manufacturing copy in a normal run, the 3D copy
  // in a 3D run. The choice outlasts the run, so it can be read here.
  EXPECT_EQ(expert->GetWorkingView(), &View(*copy, 0));
  RunDesignLevel(mem3DCanBeShown);
  EXPECT_EQ(expert->GetWorkingCopy(), copy3D.get());
  EXPECT_EQ(expert->GetDrawingContainer(4), &View(*copy3D, 4));
  // With this switch off the expert works on the design itself, so both views come from one
  // drawing. View indexes run from 0 to 5 in either case.
  expert->FUseWorkingCopy = false;
  RunDesignLevel(memPrice);
  EXPECT_EQ(expert->GetWorkingView(), &View(*design, 0));
  EXPECT_EQ(expert->GetDrawingContainer(5), &View(*design, 5));
  EXPECT_THROW(expert->GetDrawingContainer(6), EAssertionFailed);
}

TEST_F(ExpertTest, ErrorsPointAtTheDesignsOwnLines) {
  // The working copy's lines keep the idents of the design's.
  CStraight* line = View(*design, 0).AddStraight(true, T2DPoint{0, 0}, T2DPoint{10, 0});
  auto working = MakeDesign();
  job.Part.Manufacturing = working.get();
  CStraight* copied = View(*working, 0).AddStraight(true, T2DPoint{0, 0}, T2DPoint{10, 0});
  // The match between copy and design rests on equal idents. Both lines are the first in their
  // view of a fresh drawing, and the assertion makes sure that this gave them the same one.
  ASSERT_EQ(copied->GetIdent(), line->GetIdent());
  // A linked outline of the working copy has no line in the design: it stays.
  CStraight* outline = View(*working, 2).AddStraight(true, T2DPoint{0, 0}, T2DPoint{0, 5});
  outline->Linked = true;
  outline->Auxiliary = true;

  expert->OnDesign = [](TestExpert& e) { e.Add(0, elDesign); };
  expert->Bodies[0] = [&] {
    expert->ReportErrorAtPoint("Line too short.", copied, 5, 0);
    return false;
  };
  EXPECT_FALSE(RunDesignLevel());
  TExpertError* error = expert->GetCheck(0)->GetError(0);
  ASSERT_EQ(error->GetErrorPrimsCount(), 1);
  // The error was reported on the working copy's line but points at the design's line with the
  // same ident. Its view is taken from the line, although the check is not a per-view check, and
  // the point stays as given.
  EXPECT_EQ(error->GetErrorPrim(0), line);
  EXPECT_TRUE(error->FHasView);
  EXPECT_EQ(error->FView, 0);
  EXPECT_EQ(error->GetErrorPoint(0).x, 5);

  // The next error starts empty, so index 0 below is the outline and not the line from the run.
  expert->ResetError();
  expert->AddErrorPrimitive(outline);
  EXPECT_EQ(expert->GetExpertError()->GetErrorPrim(0), outline);
  EXPECT_EQ(expert->GetExpertError()->FView, 2);

  EXPECT_THROW(expert->AddErrorPrimitive(nullptr), EAssertionFailed);
  EXPECT_THROW(expert->ReportErrorWithTwoPrims("Crossing.", line, nullptr), EAssertionFailed);
  // This line was not added to any view, so the expert cannot place it and asserts.
  CStraight loose(nullptr, 77);
  expert->FUseWorkingCopy = false;
  EXPECT_THROW(expert->AddErrorPrimitive(&loose), EAssertionFailed);
}

TEST_F(ExpertTest, TheCorrectionProtocol) {
  expert->OnDesign = [](TestExpert& e) { e.Add(0, elDesign); };
  bool repair = true;
  // The body reads repair by reference, so the same check first corrects and later declines. It
  // returns false in both cases, so even a corrected error fails the run in which it was found.
  expert->Bodies[0] = [&] {
    expert->ReportError("Open line. Close it?");
    if (repair)
      expert->SetErrorCorrected();
    else
      expert->SetCorrectionDeclined();
    return false;
  };
  EXPECT_FALSE(RunDesignLevel());
  CExpertCheck* check = expert->GetCheck(0);
  // A correction adds a second copy of the error, marked as corrected, and leaves the first
  // unmarked.
  ASSERT_EQ(check->GetErrorsCount(), 2);
  EXPECT_FALSE(check->GetError(0)->FCorrected);
  EXPECT_TRUE(check->GetError(1)->FCorrected);
  EXPECT_EQ(check->GetError(1)->FMessage, "Open line. Close it?");

  // Declined: the copy is withdrawn and the check runs again next time.
  repair = false;
  expert->ForgetCheckResults();
  EXPECT_FALSE(RunDesignLevel());
  ASSERT_EQ(check->GetErrorsCount(), 1);
  EXPECT_TRUE(check->GetError(0)->FShown);
  EXPECT_FALSE(check->GetError(0)->FVisible);
  EXPECT_FALSE(RunDesignLevel());
  // One corrected run and two declined ones make three calls. The last came without
  // ForgetCheckResults, so a declined correction is not remembered as a result.
  EXPECT_EQ(expert->Calls[0], 3);

  // Without an error, or without a recorded copy, these are internal errors.
  expert->ResetError();
  EXPECT_THROW(expert->SetErrorCorrected(), EAssertionFailed);
  EXPECT_THROW(expert->ShowError(), EAssertionFailed);
  // With recording off the body's error gets no copy in the check, so SetCorrectionDeclined finds
  // nothing to withdraw and asserts.
  expert->FDoNotRecordErrors = true;
  expert->ForgetCheckResults();
  EXPECT_THROW(RunDesignLevel(), EAssertionFailed);
}

TEST_F(ExpertTest, ACheckCalledOutsideARunRecordsNothing) {
  expert->FDoNotRecordErrors = true;
  // With recording off ReportError needs no running check: it fills the expert's own error and
  // leaves nothing for the validator. With recording on, the same call has no check to attach the
  // copy to and asserts.
  expert->ReportError("Material too hard _UsingMaterialDlg_.");
  EXPECT_TRUE(expert->HasError());
  EXPECT_EQ(expert->GetExpertError()->FMessage, "Material too hard.");  // hints are off until a run
  EXPECT_EQ(expert->GetLastValidatorExpertError(), nullptr);
  expert->FDoNotRecordErrors = false;
  EXPECT_THROW(expert->ReportError("No running check."), EAssertionFailed);
}

TEST_F(ExpertTest, QuestionsAreAskedWithYesAndNo) {
  RecordingDialogs dialogs;
  SetMessageDialogService(&dialogs);
  expert->SetProgress(&job.Part.Progress);
  job.Part.Progress.Show("Checking...");
  ASSERT_TRUE(job.Part.Progress.IsVisible());
  EXPECT_EQ(expert->AskUser("Remove automatically?"), kAnswerYes);
  // The progress window is hidden by the time the question has been answered, so it does not stay
  // over the dialog.
  EXPECT_FALSE(job.Part.Progress.IsVisible());
  dialogs.Answer = false;
  EXPECT_EQ(expert->AskUser("Correct automatically?"), kAnswerNo);
  EXPECT_EQ(dialogs.Questions, (std::vector<AnsiString>{"Remove automatically?", "Correct automatically?"}));
  EXPECT_EQ(expert->GetQuestion(), "Correct automatically?");
  // The service is a plain pointer to the local dialogs object, so it must be taken out before
  // that object goes.
  SetMessageDialogService(nullptr);
}

// Checks are registered as specifications, material, then design, whatever the order in which the
// hooks were set. All three use the level elDesign here, so the order can come only from the
// hooks.
TEST_F(ExpertTest, RegistrationOrderAndCaches) {
  expert->OnDesign = [](TestExpert& e) { e.Add(2, elDesign); };
  expert->OnMaterial = [](TestExpert& e) { e.Add(1, elDesign); };
  expert->OnSpecifications = [](TestExpert& e) { e.Add(0, elDesign); };
  expert->RegisterAllChecks();
  expert->RegisterAllChecks();  // again: the old checks go
  ASSERT_EQ(expert->GetChecksCount(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(expert->GetCheck(i)->FMethod, expert->Method(i));
  EXPECT_FALSE(expert->Method(0) == expert->Method(1));

  TExpertCheckCache cache;
  // The cache is attached after the second registration, since that replaced the check objects.
  // Switching caching on clears Valid just as switching it off does, so a value from before the
  // switch is not used after it.
  expert->GetCheck(1)->FCache = &cache;
  cache.Valid = true;
  expert->EnableCaching();
  EXPECT_TRUE(expert->IsCachingEnabled());
  EXPECT_FALSE(cache.Valid);
  cache.Valid = true;
  expert->DisableCaching();
  EXPECT_FALSE(cache.Valid);
  EXPECT_FALSE(expert->IsCachingEnabled());
}
