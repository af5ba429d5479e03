// Expert errors: the record and its copies, showing it in the editor and in the message dialog,
// its corrections, and the lists of errors the validator and the Price window ask about.
#include <gtest/gtest.h>

#include "app/appearance_manager.h"
#include "drawing/circular.h"
#include "drawing/collection.h"
#include "drawing/group.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/straight.h"
#include "editor/support/editor_fixture.h"
#include "experts/expert_error.h"
#include "foundation/assertion.h"
#include "support/expert_dialogs.h"
#include "support/plain_job.h"

namespace {

// Each test reports errors about lines of a real editor drawing and reads the outcome back from
// the selection, the highlight list, the appearance manager and the recorded dialogs. ErrorAbout
// builds most of the errors, and ExpertDialogs answers in place of the user from what the test set
// before the showing. The callback given to the manager in SetUp both records and performs a view
// switch. Failed assertions throw while the fixture lives, so broken preconditions can be tested
// too.
class ExpertErrorTest : public EditorTest {
protected:
  void SetUp() override {
    EditorTest::SetUp();
    design = dynamic_cast<CMachineCollectionDrawingContainer*>(editor->GetDesign());
    CreateAppearenceManager(editor.get(), design, [this](TViewEnum view) {
      switched.push_back(view);
      editor->SetNewDrawingContainer(design->GetContainer(view));
    }, nullptr, nullptr);
  }
  // The manager was given the editor and a callback that captures this fixture, so it goes while
  // the editor still exists.
  void TearDown() override {
    DestroyAppearenceManager();
    EditorTest::TearDown();
  }
  CMachineDrawingContainer& DesignView(int i) { return *dynamic_cast<CMachineDrawingContainer*>(design->GetContainer(i)); }
  // Keeps the order of the selection group, so a comparison checks order and count as well as
  // membership.
  std::vector<CDrawingPrim*> Selected() {
    std::vector<CDrawingPrim*> items;
    CGroup* selection = editor->GetSelectionGroup();
    for (int i = 0; i < selection->GetItemsCount(); ++i) items.push_back(selection->GetItem(i));
    return items;
  }
  // An error about lines of one view.
  static TExpertError ErrorAbout(const AnsiString& text, std::initializer_list<CDrawingPrim*> lines) {
    TExpertError error;
    error.Error = true;
    error.FMessage = text;
    for (CDrawingPrim* line : lines) error.AddErrorPrim(line);
    error.FHasView = lines.size() > 0;
    // Only the first line decides the view, so callers must pass lines that share one. Without
    // lines FView is left alone and FHasView stays false.
    if (lines.size() > 0) error.FView = dynamic_cast<CMachineDrawingContainer*>((*lines.begin())->GetParent())->GetViewKind();
    return error;
  }

  CMachineCollectionDrawingContainer* design = nullptr;
  std::vector<int> switched;
  ExpertDialogs dialogs;
  // Holds a pointer to dialogs, so it must be declared after it: members are destroyed in reverse
  // order.
  ScopedDialogs installed{&dialogs};
  ScopedThrowingAssertions assertions;
};

}  // namespace

TEST_F(ExpertErrorTest, ClearingAndCopying) {
  CStraight* line = editor->AddLine(0, 0, 10, 0);
  TExpertError error = ErrorAbout("Line too short.\nMake it longer.", {line});
  error.FErrorClass = ecWarning;
  error.SetZoom(TZoom{zeMaxToPoint, T2DPoint{3, 4}});
  error.AddErrorPoint(T2DPoint{1, 2});
  error.AddOption("Keep");
  error.SetManualCorrection(48, true, "MaterialGrid");
  // Both values differ from the defaults, so the eaNothing and -1 read from the copy prove that
  // copying leaves them out.
  error.FAnswer = eaManualCorrection;
  error.FChosenOption = 0;

  TExpertError copy(error);
  EXPECT_EQ(copy.FMessage, error.FMessage);
  // The copy refers to the same line; the line itself is not cloned.
  EXPECT_EQ(copy.GetErrorPrim(0), line);
  EXPECT_EQ(copy.GetErrorPoint(0).y, 2);
  EXPECT_EQ(copy.FOptions, error.FOptions);
  EXPECT_EQ(copy.FCorrection.ManualParameter, "MaterialGrid");
  EXPECT_EQ(copy.FAnswer, eaNothing);  // the answer of a showing is no part of a copy
  EXPECT_EQ(copy.FChosenOption, -1);
  EXPECT_EQ(copy.GetSingleLineMessage(), "Line too short. Make it longer.");

  error.Clear();
  EXPECT_FALSE(error.Error);
  EXPECT_EQ(error.GetErrorPrimsCount(), 0);
  EXPECT_EQ(error.GetErrorPointsCount(), 0);
  EXPECT_FALSE(error.HasCorrection());
  EXPECT_TRUE(error.FVisible);
  EXPECT_EQ(error.FErrorClass, ecWarning);  // class and zoom stay
  EXPECT_EQ(error.FZoom.Kind, zeMaxToPoint);
  // With both counts at 0, index 0 is already out of range, and reading it asserts.
  EXPECT_THROW(error.GetErrorPrim(0), EAssertionFailed);
  EXPECT_THROW(error.GetErrorPoint(0), EAssertionFailed);

  // A silent error still counts as an error, but with FVisible off there is nothing for Show to
  // display.
  error.SetSilent();
  EXPECT_TRUE(error.Error);
  EXPECT_FALSE(error.FVisible);

  // The named slots replace their earlier line.
  CStraight* other = editor->AddLine(0, 5, 10, 5);
  error.Clear();
  error.SetMainErrorPrim(line);
  error.SetSecondErrorPrim(other);
  // Slot 0 changes from line to other while slot 1 already holds other. The count stays 2, because
  // the slots are not checked against each other for repeats.
  error.SetMainErrorPrim(other);
  ASSERT_EQ(error.GetErrorPrimsCount(), 2);
  EXPECT_EQ(error.GetErrorPrim(0), other);
  EXPECT_EQ(error.GetErrorPrim(1), other);
}

TEST_F(ExpertErrorTest, WhichErrorsAreTheSame) {
  CStraight* a = editor->AddLine(0, 0, 10, 0);
  CStraight* b = editor->AddLine(0, 5, 10, 5);
  // Its Error flag stays off. The last row shows that this makes it the same as a flagged error
  // with a different text and lines, which RemoveDuplicates later relies on.
  TExpertError none;
  struct Case {
    TExpertError First, Second;
    bool Same;
  } cases[] = {
      {ErrorAbout("Overlap.", {a, b}), ErrorAbout("Overlap.", {a, b}), true},
      {ErrorAbout("Overlap.", {a, b}), ErrorAbout("Overlap.", {b, a}), false},
      {ErrorAbout("Overlap.", {a}), ErrorAbout("Overlap.", {a, b}), false},
      {ErrorAbout("Overlap.", {a}), ErrorAbout("Crossing.", {a}), false},
      {ErrorAbout("Overlap.", {a}), none, true},
  };
  for (const Case& c : cases) EXPECT_EQ(c.First.IsSameAs(c.Second), c.Same) << c.First.FMessage;
}

TEST_F(ExpertErrorTest, ShowingSelectsTheLinesInTheirViewAndAsksOnce) {
  CStraight* line = DesignView(3).AddStraight(true, T2DPoint{0, 0}, T2DPoint{10, 0});
  // This line is not part of the error; it shows that only the reported line gets selected, not
  // the whole view.
  DesignView(3).AddStraight(true, T2DPoint{0, 5}, T2DPoint{10, 5});
  TExpertError error = ErrorAbout("Too close to the edge.", {line});
  error.AddErrorPoint(T2DPoint{10, 0});
  error.AddErrorPoint(T2DPoint{0, 0});
  ZOVAppearenceManager->AddErrorPoint(99, 99);  // an earlier error's

  EXPECT_EQ(error.Show(true), eaNothing);
  EXPECT_EQ(switched, (std::vector<int>{3}));
  EXPECT_EQ(editor->GetCurrDrawingContainer(), &DesignView(3));
  EXPECT_EQ(Selected(), (std::vector<CDrawingPrim*>{line}));
  // Two and not three: the showing dropped the point at 99, 99 first. The new points keep the
  // order they were reported in, so x = 10 comes before x = 0.
  ASSERT_EQ(ZOVAppearenceManager->GetErrorPointsCount(), 2);
  EXPECT_EQ(ZOVAppearenceManager->GetErrorPoint(0).x, 10);
  ASSERT_EQ(dialogs.Messages.size(), 1u);
  EXPECT_EQ(dialogs.Messages[0].Kind, mkExpertNotice);
  EXPECT_EQ(dialogs.Messages[0].Text, "Too close to the edge.");
  EXPECT_FALSE(dialogs.Messages[0].HasAuto);
  EXPECT_FALSE(dialogs.Messages[0].HasManual);
  EXPECT_TRUE(error.FShown);

  // Once shown, the message is not opened again, but the lines are selected again.
  editor->ClearSelection();
  EXPECT_EQ(error.Show(true), eaNothing);
  EXPECT_EQ(dialogs.Messages.size(), 1u);
  EXPECT_EQ(Selected(), (std::vector<CDrawingPrim*>{line}));
  EXPECT_EQ(switched.size(), 1u);  // the view is on screen already

  // An error without lines clears the selection; one not visible shows nothing.
  TExpertError plain = ErrorAbout("Choose a material.", {});
  // With false no message is opened, which the final count of 1 confirms, yet the selection
  // changes and FShown is set all the same.
  plain.Show(false);
  EXPECT_TRUE(Selected().empty());
  EXPECT_TRUE(plain.FShown);
  TExpertError hidden = ErrorAbout("Withdrawn.", {line});
  hidden.FVisible = false;
  EXPECT_EQ(hidden.Show(true), eaNothing);
  EXPECT_FALSE(hidden.FShown);
  EXPECT_EQ(dialogs.Messages.size(), 1u);
}

TEST_F(ExpertErrorTest, ALineDeletedSinceTheReportIsPassedOver) {
  CStraight* kept = editor->AddLine(0, 0, 10, 0);
  CStraight* gone = editor->AddLine(0, 5, 10, 5);
  TExpertError error = ErrorAbout("Lines overlap.", {gone, kept});
  // Copied before the deletion, so the copy still lists the line that is about to go.
  TExpertError copy(error);
  editor->GetCurrDrawingContainer()->DeleteItem(gone);
  // A new line in its place must not be taken for it.
  CStraight* newcomer = editor->AddLine(0, 5, 10, 5);
  // The record keeps the line's ident, and the check means something only if the newcomer did not
  // get the same one.
  ASSERT_NE(newcomer->GetIdent(), copy.GetErrorPrimRecord(0).ItemIdent);
  copy.Show(false);
  EXPECT_EQ(Selected(), (std::vector<CDrawingPrim*>{kept}));

  // So is a line of a drawing that is not the design on screen (a working copy's).
  CMachineCollectionDrawingContainer working;
  for (int i = 0; i < 6; ++i) working.AddContainer();
  CStraight* copied = dynamic_cast<CMachineDrawingContainer*>(working.GetContainer(0))
                          ->AddStraight(true, T2DPoint{0, 0}, T2DPoint{10, 0});
  // The idents coincide, so an ident alone cannot tell this line from kept. The selection below is
  // empty only because the drawing the line belongs to counts as well.
  ASSERT_EQ(copied->GetIdent(), kept->GetIdent());
  TExpertError fromCopy = ErrorAbout("Generated outline.", {copied});
  fromCopy.Show(false);
  EXPECT_TRUE(Selected().empty());
}

TEST_F(ExpertErrorTest, AGroupedLineIsMarkedWithoutSelectingItsGroup) {
  CGroup* square = editor->AddRect(0, 0, 10, 10, false);
  CStraight* loose = editor->AddLine(20, 0, 30, 0);
  CDrawingPrim* side = square->GetItem(2);
  TExpertError error = ErrorAbout("Sharp corner.", {side, loose});
  // x = 25 is the middle of the loose line and well away from the square.
  error.SetZoom(TZoom{zeMaxToPoint, T2DPoint{25, 0}});
  error.Show(false);
  EXPECT_EQ(Selected(), (std::vector<CDrawingPrim*>{loose}));
  CDrawingContainer* view = editor->GetCurrDrawingContainer();
  // The grouped side goes to the view's highlight list instead of the selection, so an error can
  // mark lines in two places.
  ASSERT_EQ(view->HighlightList.GetCount(), 1);
  EXPECT_EQ(view->HighlightList[0], side);
  // Zoomed as close as the editor goes, around the point.
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  editor->GetVisibleRect(x0, y0, x1, y1);
  EXPECT_NEAR((x0 + x1) / 2, 25, 1e-6);
  // The loose line alone is 10 long, so a width below 1 shows that the zoom followed the point and
  // not the extent of the lines.
  EXPECT_LT(x1 - x0, 1.0);
}

TEST_F(ExpertErrorTest, CorrectionsAndOptions) {
  CStraight* line = editor->AddLine(0, 0, 10, 0);
  // An automatic correction: its own caption and hint on the button.
  TExpertError error = ErrorAbout("Open line.", {line});
  int repairs = 0;
  error.SetAutoCorrection("Close", "Joins the ends", [&](TExpertError* e) {
    // The correction receives the very record that was shown, not a copy, so it can work on that
    // record.
    EXPECT_EQ(e, &error);
    ++repairs;
    return true;
  });
  dialogs.Answer = crAutoCorrect;
  // The correction runs only because the dialog answered crAutoCorrect; its true result becomes
  // both FCorrected and the return value.
  EXPECT_TRUE(error.ShowAndCorrect());
  EXPECT_EQ(repairs, 1);
  EXPECT_TRUE(error.FCorrected);
  EXPECT_TRUE(dialogs.Messages.back().HasAuto);
  EXPECT_EQ(dialogs.Messages.back().Auto.Caption, "Close");
  EXPECT_EQ(dialogs.Messages.back().Auto.Hint, "Joins the ends");

  // A manual correction runs the job command with its control; without a dispatcher, or when
  // the user keeps OK, nothing is corrected.
  std::vector<std::pair<int, AnsiString>> commands;
  TExpertError manual = ErrorAbout("Please select a material _UsingMaterialDlg_.", {});
  manual.SetManualCorrection(48, false, "MaterialsGrid");
  dialogs.Answer = crManualCorrect;
  // The user did press the button, but JobCommandFunc is not set yet, so there is nothing to run
  // the command.
  EXPECT_FALSE(manual.ShowAndCorrect());
  EXPECT_TRUE(dialogs.Messages.back().HasManual);
  EXPECT_EQ(dialogs.Messages.back().Manual.Caption, "");  // the button's own caption
  JobCommandFunc = [&](std::uint8_t id, const AnsiString& text) {
    commands.push_back({id, text});
    return 1;
  };
  // An error already shown does not open its message again, so the flag is reset to get a fresh
  // answer.
  manual.FShown = false;
  EXPECT_TRUE(manual.ShowAndCorrect());
  EXPECT_EQ(commands, (std::vector<std::pair<int, AnsiString>>{{48, "MaterialsGrid"}}));

  // Without asking: only OK is offered, then the command runs.
  TExpertError direct = ErrorAbout("Please enter your address.", {});
  direct.SetManualCorrection(51, true, "Address1Edit");
  dialogs.Answer = crNone;
  // The dialog answered crNone, yet the result is eaManualCorrection: with the second argument of
  // SetManualCorrection true, the command needs no button of its own.
  EXPECT_EQ(direct.Show(true), eaManualCorrection);
  EXPECT_FALSE(dialogs.Messages.back().HasManual);
  direct.FShown = false;
  EXPECT_TRUE(direct.ShowAndCorrect());
  EXPECT_EQ(commands.back(), (std::pair<int, AnsiString>{51, "Address1Edit"}));
  // The function is global and its lambda refers to the local commands, so it must not outlive
  // this test.
  JobCommandFunc = nullptr;

  // Options: one button each; the index pressed, -1 when closed.
  TExpertError choice = ErrorAbout("Which side is the top?", {});
  choice.AddOption("Front");
  choice.AddOption("Back");
  dialogs.Choice = 1;
  EXPECT_EQ(choice.Show(true), eaOption);
  EXPECT_EQ(choice.FChosenOption, 1);
  EXPECT_EQ(dialogs.Messages.back().Choices, (std::vector<AnsiString>{"Front", "Back"}));
  dialogs.Choice = -1;
  choice.FShown = false;
  // Closing the dialog still gives eaOption, so a caller has to look at FChosenOption before using
  // it as an index.
  EXPECT_EQ(choice.Show(true), eaOption);
  EXPECT_EQ(choice.FChosenOption, -1);
  // Picking an option is an answer and not a correction, so the result is false.
  EXPECT_FALSE(choice.ShowAndCorrect());
}

TEST_F(ExpertErrorTest, TheListsOfErrors) {
  PlainJob job;
  CExpertErrorsManager errors(&job);
  PlainFabRecord first(nullptr, 801), second(nullptr, 802);
  // The flag and the record are set together here, so they agree; the lost record further down
  // breaks that by hand.
  auto add = [&](const AnsiString& text, std::uint8_t errorClass, IExpertFabRecord* record) {
    TExpertError* error = errors.AddError(text);
    error->FErrorClass = errorClass;
    error->FFabricatorDependent = record != nullptr;
    error->SFR = record;
    return error;
  };
  // Only plan warnings: nothing to show first.
  add("One plan only.", ecPlanWarning, nullptr);
  EXPECT_EQ(errors.GetFirstError(), nullptr);
  TExpertError* tooLarge = add("Too large for this fabricator.", ecError, &first);
  TExpertError* notCounted = add("Not at this fabricator.", ecErrorNotCountedAsFailedMachine, &second);
  EXPECT_EQ(errors.GetFirstError(), tooLarge);
  // Both errors so far belong to a fabricator's record, and such errors do not block the design as
  // a whole.
  EXPECT_FALSE(errors.HasBlockingError());
  TExpertError* blocking = add("Open line.", ecError, nullptr);
  // A design error comes before those that only concern some fabricators.
  EXPECT_EQ(errors.GetFirstError(), blocking);
  EXPECT_TRUE(errors.HasBlockingError());
  // Too large and Open line; the error of record 802 has a class of its own.
  EXPECT_EQ(errors.CountOfClass(ecError), 2);
  // Only 801 counts. Record 802 has an error too, as the next check finds, but its class keeps it
  // out of this number.
  EXPECT_EQ(errors.CountFailedMachines(), 1);
  EXPECT_TRUE(errors.HasMachineError("802"));
  EXPECT_FALSE(errors.HasMachineError("803"));
  (void)notCounted;

  // Showing the first error hides the progress window.
  job.Part.Progress.Show("Validating...");
  errors.ShowFirstError(true);
  EXPECT_FALSE(job.Part.Progress.IsVisible());
  EXPECT_EQ(dialogs.Messages.back().Text, "Open line.");
  EXPECT_TRUE(errors.HasShownError());

  // Copies and duplicates: the first of equal errors stays in its place.
  CExpertErrorsManager copies;
  copies.AddCopiesOf(errors);
  copies.AddCopy(blocking);
  copies.AddCopy(tooLarge);
  // Four copies from the list plus the two added singly. Removing duplicates drops those last two,
  // so Open line stays at index 3.
  ASSERT_EQ(copies.GetCount(), 6);
  copies.RemoveDuplicates();
  ASSERT_EQ(copies.GetCount(), 4);
  EXPECT_EQ(copies.GetItem(3)->FMessage, "Open line.");
  copies.AddNew();  // no error flag: the same as any other
  copies.RemoveDuplicates();
  EXPECT_EQ(copies.GetCount(), 4);
  // AddNew leaves the Error flag off, and AddCopy refuses an error without it.
  EXPECT_THROW(copies.AddCopy(copies.AddNew()), EAssertionFailed);

  // A fabricator-dependent error must name its record.
  add("Lost record.", ecError, nullptr)->FFabricatorDependent = true;
  // No record has the ID 999; the assertion comes from walking over the dependent error that has
  // no record.
  EXPECT_THROW(errors.HasMachineError("999"), EAssertionFailed);
  TExpertError* failure = errors.AddFailureRecord();
  EXPECT_TRUE(failure->Error);
  // Marked as shown from the start, so a later Show would not open a message for it.
  EXPECT_TRUE(failure->FShown);
}

TEST_F(ExpertErrorTest, CorrectionsAreOfferedUntilOneSucceeds) {
  CExpertErrorsManager errors;
  std::vector<AnsiString> offered;
  auto add = [&](const AnsiString& text, bool dependent, bool repairs) {
    TExpertError* error = errors.AddError(text);
    error->FFabricatorDependent = dependent;
    // The text is captured by value because the parameter is gone by the time the correction runs;
    // offered outlives the call and is captured by reference.
    error->SetAutoCorrection("Fix", "", [&offered, text, repairs](TExpertError*) {
      offered.push_back(text);
      return repairs;
    });
  };
  errors.AddError("No correction.");
  // Its correction would succeed, but errors that depend on the fabricator are passed over, so it
  // never appears in offered.
  add("Only some fabricators.", true, true);
  add("Declined.", false, false);
  add("Repaired.", false, true);
  add("Not reached.", false, true);
  dialogs.Answer = crAutoCorrect;
  // Declined returns false and the search goes on; Repaired returns true and ends it before Not
  // reached.
  EXPECT_TRUE(errors.OfferCorrections());
  EXPECT_EQ(offered, (std::vector<AnsiString>{"Declined.", "Repaired."}));
  EXPECT_TRUE(errors.HasCorrectedError());
  // Index 3 is Repaired, counting the error without a correction as 0.
  EXPECT_TRUE(errors.GetItem(3)->FCorrected);
}
