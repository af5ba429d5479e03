// The features manager: the command table with its selection requirements, the lock question,
// the last operations and their report section; the appearance manager beside it.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <stdexcept>

#include "app/appearance_manager.h"
#include "app/features_manager.h"
#include "common/recording_dialogs.h"
#include "drawing/circular.h"
#include "drawing/collection.h"
#include "drawing/group.h"
#include "drawing/machine_drawing_container.h"
#include "editor/support/editor_fixture.h"
#include "foundation/assertion.h"

namespace {

// An ini store that keeps what it is given, in order, and writes it as an ini file.
class PlainIni {
public:
  // Goes through WriteString so that numbers and texts land in the same section in call order; 50
  // is stored as "50".
  void WriteInteger(const AnsiString& section, const AnsiString& ident, int value) {
    WriteString(section, ident, std::to_string(value));
  }
  // Compares with the last section only. Going back to an earlier section would open a second one
  // of the same name, which Python's configparser rejects by default, so each section has to be
  // written in one run.
  void WriteString(const AnsiString& section, const AnsiString& ident, const AnsiString& value) {
    if (Sections.empty() || Sections.back().first != section) Sections.push_back({section, {}});
    Sections.back().second.push_back({ident, value});
  }
  // The stream is closed when the method returns, so another process can read the complete file
  // right afterwards.
  void SaveTo(const std::string& path) const {
    std::ofstream file(path);
    for (const auto& [section, lines] : Sections) {
      file << "[" << section << "]\r\n";
      for (const auto& [ident, value] : lines) file << ident << "=" << value << "\r\n";
    }
  }
  // Vectors rather than maps, because a map would sort the entries and lose the order in which
  // they were written.
  std::vector<std::pair<AnsiString, std::vector<std::pair<AnsiString, AnsiString>>>> Sections;
};

class FeaturesTest : public EditorTest {
protected:
  // The order matters: the base class provides the editor, the handler source must be in place
  // before the features manager asks for handlers, and the features manager cannot be created
  // without the appearance manager.
  void SetUp() override {
    EditorTest::SetUp();
    SetMessageDialogService(&dialogs);
    previousSource = SetFeatureHandlerSource([this](std::uint8_t id) -> TFeatureRunFunction {
      if (!WithHandlers) return {};
      // Captures the id by value, so each handler reports the command it was fetched for.
      return [this, id]() -> std::uint8_t {
        // The notes are taken before the throw below, so a test can still see what a failing
        // handler found.
        Ran.push_back(id);
        LockedWhileRunning = editor->GetReadOnlySilent();
        FeatureWhileRunning = ZOVFeaturesManager->GetCurrentFeature();
        if (Throw) throw std::runtime_error("handler failed");
        return kFeatureDone;
      };
    });
    CreateAppearenceManager(editor.get(), Design(), nullptr, nullptr, nullptr);
    CreateFeaturesManager();
  }
  // Undoes SetUp in reverse. The handler source captures this fixture, so the earlier one must be
  // back before the fixture is gone.
  void TearDown() override {
    // A test may have destroyed the features manager already, and destroying it twice is an
    // assertion. The appearance manager accepts a second call and needs no check.
    if (ZOVFeaturesManager != nullptr) DestroyFeaturesManager();
    DestroyAppearenceManager();
    SetFeatureHandlerSource(previousSource);
    SetMessageDialogService(nullptr);
    EditorTest::TearDown();
  }
  CMachineCollectionDrawingContainer* Design() {
    return dynamic_cast<CMachineCollectionDrawingContainer*>(editor->GetDesign());
  }
  // The list is a local that ends with the call, while the items stay in the drawing. Each call
  // replaces the previous selection, which the contour test relies on.
  void Select(std::initializer_list<CDrawingPrim*> items) {
    TListT<CDrawingPrim> list(false, false);
    for (CDrawingPrim* item : items) list.Add(item);
    editor->SelectObjects(&list, zeNone, false);
  }
  // Gives the latest message of any kind, or an empty string when there is none. Old messages stay
  // until a test clears them.
  AnsiString LastWarning() const { return dialogs.Messages.empty() ? AnsiString() : dialogs.Messages.back().second; }

  // Set before the manager registers its table (every test's manager is made in SetUp).
  bool WithHandlers = true;
  // Read when a handler runs, so unlike WithHandlers it can be changed after SetUp.
  bool Throw = false;
  std::vector<std::uint8_t> Ran;
  // Overwritten by each handler run, so this and FeatureWhileRunning describe the latest one only.
  bool LockedWhileRunning = false;
  std::uint8_t FeatureWhileRunning = 0;
  RecordingDialogs dialogs;
  // Makes a failed assertion throw EAssertionFailed, which the EXPECT_THROW checks need.
  ScopedThrowingAssertions assertions;
  TFeatureHandlerSource previousSource;
};

}  // namespace

TEST_F(FeaturesTest, TheTableHoldsTheCommandsInOrderWithTheirRequirements) {
  const std::vector<TAppFeature>& features = ZOVFeaturesManager->GetFeatures();
  // Stops the test here on a wrong size, before front() and back() are used.
  ASSERT_EQ(features.size(), 38u);
  EXPECT_EQ(features.front().ID, 6);
  EXPECT_EQ(features.front().Name, "Print");
  EXPECT_EQ(features.back().ID, 65);
  EXPECT_EQ(features.back().Name, "About");
  TAppFeature contour;
  ASSERT_TRUE(ZOVFeaturesManager->FindFeature(25, contour));
  EXPECT_EQ(contour.Name, "Contour");
  EXPECT_EQ(contour.Requirement, frClosedLineOrCircle);
  EXPECT_TRUE(contour.ModifiesDrawing);
  TAppFeature none;
  // Id 2 is not in the table; the report test uses the same id for an operation without a table
  // name.
  EXPECT_FALSE(ZOVFeaturesManager->FindFeature(2, none));
}

// An unknown id has its own result, distinct from a refusal, and leaves neither a message nor a
// record.
TEST_F(FeaturesTest, AnIdOutsideTheTableAnswersOneAndIsNotRecorded) {
  EXPECT_EQ(RunFeature(2), kFeatureNotFound);
  EXPECT_TRUE(ZOVFeaturesManager->GetLastOperations().empty());
  EXPECT_TRUE(dialogs.Messages.empty());
}

TEST_F(FeaturesTest, ACommandWithoutHandlerIsRefusedSilently) {
  // Handlers are fetched when the manager is created, so clearing WithHandlers works only with a
  // new manager.
  DestroyFeaturesManager();
  WithHandlers = false;
  CreateFeaturesManager();
  editor->AddLine(0, 0, 10, 0);
  // An open line does not satisfy command 25, which would normally warn. That no message appears
  // shows the missing handler is noticed before the selection is judged.
  Select({editor->GetCurrDrawingContainer()->GetGraphObj(0)});
  for (std::uint8_t id : {10, 17, 25, 65}) EXPECT_EQ(RunFeature(id), kFeatureRefused) << int(id);
  EXPECT_TRUE(dialogs.Messages.empty());
  EXPECT_TRUE(ZOVFeaturesManager->GetLastOperations().empty());
}

TEST_F(FeaturesTest, RequirementsAreCheckedBeforeTheHandlerRuns) {
  // frSelection on an empty view asks for a design first.
  EXPECT_EQ(RunFeature(17), kFeatureRefused);
  EXPECT_EQ(LastWarning(), "Please draw design.");
  EXPECT_EQ(dialogs.Messages.back().first, mkWarning);
  // Commands without requirement run on an empty view.
  EXPECT_EQ(RunFeature(10), kFeatureDone);

  // From here the view is no longer empty, so a missing selection gets its own text instead of the
  // request to draw a design.
  CStraight* a = editor->AddLine(0, 0, 10, 0);
  CStraight* b = editor->AddLine(10, 0, 10, 10);
  // Commands 22 and 35 refuse an empty selection with the same text; 22 is also shown to accept
  // two lines.
  struct Case {
    std::uint8_t Id;
    std::vector<CDrawingPrim*> Selection;
    std::uint8_t Result;
    const char* Warning;
  } cases[] = {
      {24, {}, kFeatureDone, ""},  // frDesign: lines suffice
      {17, {}, kFeatureRefused, "Please select at least one line to perform this operation."},
      {17, {a}, kFeatureDone, ""},
      {23, {a}, kFeatureRefused, "Please select at least two lines to perform this operation."},
      {23, {a, b}, kFeatureDone, ""},
      {22, {}, kFeatureRefused, "Please select one line to perform this operation."},
      {35, {}, kFeatureRefused, "Please select one line to perform this operation."},
      {22, {a, b}, kFeatureDone, ""},
      {35, {a}, kFeatureDone, ""},
  };
  for (const Case& c : cases) {
    // Without this a successful case would still see the warning of the refused case before it.
    dialogs.Messages.clear();
    Ran.clear();
    TListT<CDrawingPrim> list(false, false);
    for (CDrawingPrim* item : c.Selection) list.Add(item);
    editor->SelectObjects(&list, zeNone, false);
    EXPECT_EQ(RunFeature(c.Id), c.Result) << int(c.Id) << " with " << c.Selection.size();
    EXPECT_EQ(LastWarning(), c.Warning) << int(c.Id);
    // A refusal must stop before the handler, and a success must run it exactly once.
    EXPECT_EQ(Ran.size(), c.Result == kFeatureDone ? 1u : 0u);
  }
}

// The kind of the items is judged before their number: two circles give the "only one" text, but a
// circle with an open line gives the other text although two items are selected as well.
TEST_F(FeaturesTest, ContourNeedsOneClosedLineOrOneCircle) {
  CCircle* first = editor->AddCircle(0, 0, 5);
  CCircle* second = editor->AddCircle(20, 0, 5);
  CStraight* open = editor->AddLine(0, 20, 10, 20);
  // A rectangle comes back as a group and counts as one closed line.
  CGroup* square = editor->AddRect(40, 0, 50, 10, false);
  CGroup* other = editor->AddRect(60, 0, 70, 10, false);

  Select({first, second});
  EXPECT_EQ(RunFeature(25), kFeatureRefused);
  EXPECT_EQ(LastWarning(), "Please select only one closed line or a circle to perform this operation.");
  Select({open});
  EXPECT_EQ(RunFeature(25), kFeatureRefused);
  EXPECT_EQ(LastWarning(), "Please select one closed line or a circle to perform this operation.");
  Select({square, other});
  EXPECT_EQ(RunFeature(25), kFeatureRefused);
  EXPECT_EQ(LastWarning(), "Please select only one closed line or a circle to perform this operation.");
  Select({first, open});
  EXPECT_EQ(RunFeature(25), kFeatureRefused);
  EXPECT_EQ(LastWarning(), "Please select one closed line or a circle to perform this operation.");

  Select({first});
  EXPECT_EQ(RunFeature(25), kFeatureDone);
  Select({square});
  EXPECT_EQ(RunFeature(25), kFeatureDone);
  // Two entries for six attempts: none of the four refusals reached the handler.
  EXPECT_EQ(Ran, (std::vector<std::uint8_t>{25, 25}));
}

TEST_F(FeaturesTest, ALockedDrawingIsChangedOnlyWhenTheUserConfirms) {
  editor->SetReadOnly(true);
  // Declined: refused, nothing ran, still locked.
  surface.AnswerOk = false;
  EXPECT_EQ(RunFeature(10), kFeatureRefused);
  // Stops the test if no question was asked, because the next check reads the first one.
  ASSERT_EQ(surface.Questions.size(), 1u);
  EXPECT_EQ(surface.Questions[0],
            "Confirmation: This drawing is currently locked. Please confirm that you want to make this change.");
  EXPECT_TRUE(Ran.empty());
  EXPECT_TRUE(editor->GetReadOnlySilent());
  EXPECT_TRUE(ZOVFeaturesManager->GetLastOperations().empty());

  // Confirmed: runs unlocked, locked again afterwards.
  surface.AnswerOk = true;
  EXPECT_EQ(RunFeature(10), kFeatureDone);
  EXPECT_FALSE(LockedWhileRunning);
  EXPECT_TRUE(editor->GetReadOnlySilent());
  // A single entry, so the declined attempt was not recorded.
  EXPECT_EQ(ZOVFeaturesManager->GetLastOperations(), (std::vector<std::uint8_t>{10}));

  // A command that does not change the drawing asks nothing.
  EXPECT_EQ(RunFeature(13), kFeatureDone);
  // The handler saw the drawing still locked: without a need to change it, the lock is not lifted
  // at all.
  EXPECT_TRUE(LockedWhileRunning);
  // One question when declined and one when confirmed; command 13 added none.
  EXPECT_EQ(surface.Questions.size(), 2u);
}

// The exception must reach the caller, yet lock and current command are put back on the way. The
// operation is not recorded because its handler did not finish.
TEST_F(FeaturesTest, AThrowingHandlerLeavesTheLockAndTheCurrentCommandAsTheyWere) {
  editor->SetReadOnly(true);
  Throw = true;
  EXPECT_THROW(RunFeature(11), std::runtime_error);
  // Proves that the handler really ran, so the checks below are about cleaning up after it.
  EXPECT_EQ(FeatureWhileRunning, 11);
  EXPECT_TRUE(editor->GetReadOnlySilent());
  EXPECT_EQ(ZOVFeaturesManager->GetCurrentFeature(), 0);
  EXPECT_TRUE(ZOVFeaturesManager->GetLastOperations().empty());
}

TEST_F(FeaturesTest, ANestedCommandRestoresTheOuterOne) {
  std::uint8_t inner = 0, outerAfter = 0;
  // Brings its own handler instead of one from the source. It captures locals by reference, so it
  // may run only within this test.
  ZOVFeaturesManager->AddFeature(200, "Outer", frNone, false, [&]() -> std::uint8_t {
    RunFeature(16);
    inner = FeatureWhileRunning;
    outerAfter = ZOVFeaturesManager->GetCurrentFeature();
    return kFeatureDone;
  });
  EXPECT_EQ(RunFeature(200), kFeatureDone);
  EXPECT_EQ(inner, 16);
  EXPECT_EQ(outerAfter, 200);
  EXPECT_EQ(ZOVFeaturesManager->GetCurrentFeature(), 0);
  // An operation is recorded when it finishes, so the inner command comes before the outer one
  // that started it.
  EXPECT_EQ(ZOVFeaturesManager->GetLastOperations(), (std::vector<std::uint8_t>{16, 200}));
}

TEST_F(FeaturesTest, TheLastFiftyOperationsGoIntoTheReportNewestFirst) {
  ZOVFeaturesManager->AddLastOperation(2);  // Open: recorded by the main window itself
  for (int i = 0; i < 49; ++i) ZOVFeaturesManager->AddLastOperation(10);
  ZOVFeaturesManager->AddLastOperation(65);
  // 1 + 49 + 1 makes 51 entries, so the oldest, the 2, has already dropped out.
  EXPECT_EQ(ZOVFeaturesManager->GetLastOperations().size(), 50u);
  ZOVFeaturesManager->AddLastOperation(2);  // the 52nd: Open and one Undo slide out
  ASSERT_EQ(ZOVFeaturesManager->GetLastOperations().size(), 50u);
  // The list runs from oldest to newest: now 48 times 10, then 65, then 2. The report turns this
  // round, so Item0 is the 2 and Item49 the oldest 10.
  EXPECT_EQ(ZOVFeaturesManager->GetLastOperations().front(), 10);

  PlainIni ini;
  ZOVFeaturesManager->WriteLastOperations(ini);
  const std::string path = std::string(std::getenv("TEST_TMPDIR")) + "report.ini";
  ini.SaveTo(path);
  // An independent reader of the section.
  const std::string command =
      "/usr/bin/python3 -c \"import configparser,sys; c=configparser.ConfigParser(); c.read(sys.argv[1]); "
      "s=c['LastOperations']; print(s['ItemCount']); print(s['Item0']); print(s['Item1']); print(s['Item49'])\" " +
      path;
  FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::vector<std::string> lines;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
    std::string line(buffer);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    lines.push_back(line);
  }
  // The script fails with a non-zero status when the section or an item is missing, so this
  // catches an incomplete report before the texts are compared.
  ASSERT_EQ(::pclose(pipe), 0);
  // Id 2 has no entry in the table and is therefore written as "Feature 2" instead of a name.
  EXPECT_EQ(lines, (std::vector<std::string>{"50", "Feature 2", "About", "Undo"}));
}

TEST_F(FeaturesTest, TheAppearanceManagerSwitchesOnlyToAnotherView) {
  std::vector<int> switched;
  ZOVAppearenceManager->FSwitchViewFunc = [&](TViewEnum view) { switched.push_back(view); };
  ZOVAppearenceManager->ShowView(vTop);  // the editor shows the Top view
  ZOVAppearenceManager->ShowView(vRight);
  // Asking for the view already shown does not reach the callback.
  EXPECT_EQ(switched, (std::vector<int>{vRight}));

  ZOVAppearenceManager->AddErrorPoint(1.5, -2);
  ASSERT_EQ(ZOVAppearenceManager->GetErrorPointsCount(), 1);
  EXPECT_EQ(ZOVAppearenceManager->GetErrorPoint(0).y, -2);
  // One point exists, so index 1 is the first one out of range.
  EXPECT_THROW(ZOVAppearenceManager->GetErrorPoint(1), EAssertionFailed);
  // The callback is not set yet, and that is an assertion rather than a silent no-op.
  EXPECT_THROW(ZOVAppearenceManager->SetAllPrimitivesColor(), EAssertionFailed);
  int recoloured = 0;
  ZOVAppearenceManager->FSetAllPrimitivesColorFunc = [&] { ++recoloured; };
  ZOVAppearenceManager->SetAllPrimitivesColor();
  EXPECT_EQ(recoloured, 1);
}

TEST_F(FeaturesTest, JobCommandsGoThroughTheMainWindowsDispatcher) {
  EXPECT_EQ(CallJobCommand(48, "Material"), 0);  // no dispatcher yet
  std::vector<std::pair<int, AnsiString>> calls;
  JobCommandFunc = [&](std::uint8_t id, const AnsiString& text) {
    calls.push_back({id, text});
    return 1;
  };
  EXPECT_EQ(CallJobCommand(51, "EmailEdit"), 1);
  // The function captures the local list, so the global must let go of it before the test ends.
  JobCommandFunc = nullptr;
  EXPECT_EQ(calls, (std::vector<std::pair<int, AnsiString>>{{51, "EmailEdit"}}));
}

TEST_F(FeaturesTest, MissingManagersAreInternalErrors) {
  DestroyFeaturesManager();
  EXPECT_THROW(RunFeature(10), EAssertionFailed);
  // A second destroy is an error here, whereas the appearance manager below accepts it.
  EXPECT_THROW(DestroyFeaturesManager(), EAssertionFailed);
  DestroyAppearenceManager();
  DestroyAppearenceManager();  // nothing to free: nothing happens
  EXPECT_THROW(CreateFeaturesManager(), EAssertionFailed);
}
