// The features manager's command handlers on a headless editor: the dialogs they open are
// answered as a user would, and each command's checks, messages, results and geometry are
// examined (Divide, Corner, Contour, Centre of Gravity, Intersect, Tangent, Select All, Prior
// and Next Line, Delete and the windows of later subsystems).
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <functional>
#include <locale>
#include <stdexcept>

#include "app/appearance_manager.h"
#include "app/feature_services.h"
#include "app/ui/contour_form.h"
#include "app/ui/divide_form.h"
#include "app/ui/fillet_form.h"
#include "common/recording_dialogs.h"
#include "drawing/circular.h"
#include "drawing/group.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/straight.h"
#include "drawing/text_objects.h"
#include "editor/support/editor_fixture.h"
#include "foundation/common.h"
#include "foundation/preferences.h"
#include "foundation/registry_manager.h"
#include "foundation/unit_text.h"
#include "jobs/ui/feature_handlers.h"

namespace {

// Answers the next modal dialog with the step once it shows.
void AnswerNextDialog(std::function<void(QDialog*)> step) {
  // The command under test doesn't return until its dialog closes, so the answer has to come from
  // a timer that fires in the dialog's own event loop. Call this before running the command.
  auto* poll = new QTimer(qApp);
  QObject::connect(poll, &QTimer::timeout, poll, [poll, step] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    // Until a visible modal dialog is there the timer just fires again. If the command opens none,
    // the timer stays alive and would answer whichever dialog comes later.
    if (dialog == nullptr || !dialog->isVisible()) return;
    // Stopped before the step runs, since a step that enters another event loop would otherwise be
    // started a second time. The timer is freed by deleteLater because this code runs inside its
    // own signal.
    poll->stop();
    poll->deleteLater();
    step(dialog);
  });
  poll->start(5);
}

// Types the text into the dialog's edit of that name and presses OK.
void Type(const char* edit, const QString& text) {
  // The edit's name is kept as a bare pointer until the dialog shows, so it must outlive this
  // call, as a string literal does. The text is copied.
  AnswerNextDialog([edit, text](QDialog* dialog) {
    dialog->findChild<QLineEdit*>(edit)->setText(text);
    dialog->findChild<QPushButton*>("OKBtn")->click();
  });
}

void Cancel() {
  AnswerNextDialog([](QDialog* dialog) { dialog->reject(); });
}

// Runs each command against a real editor with recorded message boxes, an appearance manager that
// only counts its recolour calls, and an empty set of services. What was installed before is kept
// and put back afterwards.
class HandlersTest : public EditorTest {
protected:
  void SetUp() override {
    EditorTest::SetUp();
    View().UndoEnabled = true;
    SetMessageDialogService(&dialogs);
    CreateRegistryManager();
    previousSource = InstallFeatureHandlers();
    // Starting from empty services makes the commands that depend on them refuse, until a test
    // fills in its own.
    previousServices = SetFeatureServices({});
    CreateAppearenceManager(editor.get(), dynamic_cast<CMachineCollectionDrawingContainer*>(editor->GetDesign()),
                            nullptr, nullptr, [this] { ++recolours; });
    CreateFeaturesManager();
  }
  void TearDown() override {
    // The managers go first, while the services, the handler source and the registry manager they
    // were created with still stand; only then are those put back or freed.
    DestroyFeaturesManager();
    DestroyAppearenceManager();
    SetFeatureServices(previousServices);
    SetFeatureHandlerSource(previousSource);
    FreeRegistryManager();
    // The recorder is a member of this fixture, so the global pointer to it must be cleared before
    // the fixture is destroyed.
    SetMessageDialogService(nullptr);
    EditorTest::TearDown();
  }
  CMachineDrawingContainer& MachineView() { return dynamic_cast<CMachineDrawingContainer&>(View()); }
  CStraight* Line(double x0, double y0, double x1, double y1) {
    return View().AddStraight(true, T2DPoint{x0, y0}, T2DPoint{x1, y1});
  }
  void Select(std::initializer_list<CDrawingPrim*> items) {
    TListT<CDrawingPrim> list(false, false);
    for (CDrawingPrim* item : items) list.Add(item);
    editor->SelectObjects(&list, zeNone, false);
  }
  // A closed square as one persistent group, selected.
  CGroup* Square(double x0, double y0, double side) {
    // Each side starts where the one before it ended, so the outline closes. The group is made
    // from the selection, which is why the four sides are selected first. The square adds four to
    // Count(), one for each side.
    CStraight* a = Line(x0, y0, x0 + side, y0);
    CStraight* b = Line(x0 + side, y0, x0 + side, y0 + side);
    CStraight* c = Line(x0 + side, y0 + side, x0, y0 + side);
    CStraight* d = Line(x0, y0 + side, x0, y0);
    Select({a, b, c, d});
    return editor->CreatePersistentGroup();
  }
  // Gives an empty string when nothing was reported, so a test can compare with "" to require
  // silence.
  AnsiString LastMessage() const { return dialogs.Messages.empty() ? AnsiString() : dialogs.Messages.back().second; }
  int Count() { return View().GetGraphObjCount(); }
  int Arcs() {
    int n = 0;
    // The comparison counts as 1 for an arc and 0 for anything else.
    for (int i = 0; i < Count(); ++i) n += dynamic_cast<CArc*>(View().GetGraphObj(i)) != nullptr;
    return n;
  }

  RecordingDialogs dialogs;
  TFeatureHandlerSource previousSource;
  TFeatureServices previousServices;
  int recolours = 0;
};

}  // namespace

TEST_F(HandlersTest, DivideRefusesCountsItCannotUseAndCutsIntoEqualPieces) {
  struct Case {
    double Length;
    const char* Typed;
    // A refused command gives 4 and one that ran gives 2. A cancelled dialog gives 2 as well, so
    // the tests also check the messages and the drawing.
    std::uint8_t Result;
    AnsiString Message;
    int Lines;
  };
  // The rows with length 1000 pin the limit from both sides: 495 pieces of about 2.0202 are cut,
  // while 496 of about 2.0161 are refused. A refused row leaves its single line whole.
  const Case cases[] = {
      {100, "1", 4, "Error: You specified an incorrect value (1).\nPlease enter a positive integer greater than 1.", 1},
      {100, "-3", 4, "Error: You specified an incorrect value (-3).\nPlease enter a positive integer greater than 1.", 1},
      {1000, "496", 4, kDivideTooSmallMessage, 1},
      {0.05, "6", 4, kDivideTooSmallMessage, 1},
      {1000, "495", 2, "", 495},
      {100, "4", 2, "", 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Typed);
    // Each row needs an empty drawing and no old messages; otherwise Count() would include earlier
    // pieces, and a row that expects silence would see the previous refusal.
    View().ClearAll();
    dialogs.Messages.clear();
    CStraight* line = Line(0, 0, c.Length, 0);
    Select({line});
    Type("QtyOfPiecesEdit", c.Typed);
    EXPECT_EQ(RunFeature(22), c.Result);
    EXPECT_EQ(LastMessage(), c.Message);
    EXPECT_EQ(Count(), c.Lines);
    if (c.Lines > 1) {
      // Only one of the pieces is left selected. The line is horizontal, so the width of its
      // bounds is the piece's length: 100 cut into 4 gives 25.
      ASSERT_EQ(editor->GetSelectionGroup()->GetItemsCount(), 1);
      double x0, y0, x1, y1;
      editor->GetSelectionGroup()->GetItem(0)->GetBounds(x0, y0, x1, y1);
      EXPECT_NEAR(x1 - x0, c.Length / c.Lines, 1e-9);
    }
  }
  EXPECT_EQ(std::string(kDivideTooSmallMessage),
            "This item cannot be divided into such small sections.\nPlease reduce the quantity of divisions.");
}

// The first two refusals have no dialog answer prepared, so the command must check the selection
// before it opens its dialog; a dialog opened there would wait for ever.
TEST_F(HandlersTest, DivideWantsOneLineThatIsNoText) {
  CStraight* a = Line(0, 0, 10, 0);
  CStraight* b = Line(0, 5, 10, 5);
  Select({a, b});
  EXPECT_EQ(RunFeature(22), 4);
  EXPECT_EQ(LastMessage(), "Please select only one line to perform this operation.");
  CText* text = View().AddText(false, false, T2DPoint{0, 20}, 5, "abc", nullptr, true);
  // When no text object could be made, its checks are skipped and the final count is 2 instead of
  // 3.
  if (text != nullptr) {
    Select({text});
    EXPECT_EQ(RunFeature(22), 4);
    EXPECT_EQ(LastMessage(), "Text cannot be divided into parts.");
  }
  // Cancel changes nothing.
  Select({a});
  Cancel();
  EXPECT_EQ(RunFeature(22), 2);
  EXPECT_EQ(Count(), text != nullptr ? 3 : 2);
}

// The two lines meet at a right angle in (50, 0). Cancelling gives 2, a radius of zero gives 3
// with an error, and a radius of 5 rounds the corner; only the last changes the drawing.
TEST_F(HandlersTest, CornerRefusesANonPositiveValueAndFilletsOrChamfersTheCorner) {
  CStraight* a = Line(0, 0, 50, 0);
  CStraight* b = Line(50, 0, 50, 50);
  Select({a, b});
  Cancel();
  EXPECT_EQ(RunFeature(23), 2);
  EXPECT_EQ(Count(), 2);
  EXPECT_TRUE(dialogs.Messages.empty());

  AnswerNextDialog([](QDialog* dialog) {
    dialog->findChild<QRadioButton*>("RoundRB")->click();
    dialog->findChild<QLineEdit*>("FilletRadEdit")->setText("0");
    dialog->findChild<QPushButton*>("OKBtn")->click();
  });
  EXPECT_EQ(RunFeature(23), 3);
  EXPECT_EQ(dialogs.Messages.back(), std::make_pair(mkError, AnsiString(
      "Error: You have specified zero or negative fillet radius.\nPlease enter a positive value.")));
  EXPECT_EQ(Count(), 2);

  AnswerNextDialog([](QDialog* dialog) {
    dialog->findChild<QRadioButton*>("RoundRB")->click();
    dialog->findChild<QLineEdit*>("FilletRadEdit")->setText("5");
    dialog->findChild<QPushButton*>("OKBtn")->click();
  });
  // Read after the two earlier runs, so that only the recolouring done by the successful fillet
  // counts. Preparing the answer above has not run anything yet.
  const int before = recolours;
  EXPECT_EQ(RunFeature(23), 2);
  EXPECT_EQ(Arcs(), 1);
  // The two lines remain and the arc joins them, which makes three.
  EXPECT_EQ(Count(), 3);
  EXPECT_GT(recolours, before);
  // The radius that was used is stored as a preference.
  EXPECT_DOUBLE_EQ(GlobalPreferences->GetRealOption("Fillet Radius"), 5.0);
  EXPECT_FALSE(ZOVAppearenceManager->OperationInProgress);
}

TEST_F(HandlersTest, AChamferOfAClosedOutlineBevelsEveryCornerAndNeverRounds) {
  Square(0, 0, 40);
  AnswerNextDialog([](QDialog* dialog) {
    dialog->findChild<QRadioButton*>("ChamferRB")->click();
    dialog->findChild<QLineEdit*>("ChamferDistanceEdit")->setText("5");
    dialog->findChild<QPushButton*>("OKBtn")->click();
  });
  EXPECT_EQ(RunFeature(23), 2);
  EXPECT_EQ(Arcs(), 0);
  // Four sides and four bevels make eight, with no arc among them.
  EXPECT_EQ(Count(), 8);
  EXPECT_TRUE(dialogs.Messages.empty()) << LastMessage();
  EXPECT_DOUBLE_EQ(GlobalPreferences->GetRealOption("ChamferDistance2D"), 5.0);
}

// A distance of 4.9999 inside a radius of 5 would leave a circle of radius 0.0001, which is
// refused. A distance of 2 leaves radius 3.
TEST_F(HandlersTest, AnInsideContourAsWideAsTheCircleIsTooLarge) {
  CCircle* circle = View().AddCircle(true, T2DPoint{0, 0}, 5);
  Select({circle});
  AnswerNextDialog([](QDialog* dialog) {
    dialog->findChild<QRadioButton*>("InsideRB")->click();
    dialog->findChild<QLineEdit*>("ContourDistanceEdit")->setText(QString::fromStdString(FormatLengthInUnit(4.9999, 0, true, 4)));
    dialog->findChild<QPushButton*>("OKBtn")->click();
  });
  EXPECT_EQ(RunFeature(25), 4);
  EXPECT_EQ(dialogs.Messages.back(),
            std::make_pair(mkError, FormatMessageText("Contour distance is too large (%s) for selected line.",
                                                      FormatLengthInDisplayUnitsDefault(4.9999))));
  EXPECT_EQ(Count(), 1);

  AnswerNextDialog([](QDialog* dialog) {
    dialog->findChild<QRadioButton*>("InsideRB")->click();
    dialog->findChild<QLineEdit*>("ContourDistanceEdit")->setText(QString::fromStdString(FormatLengthInUnit(2, 0, true, 4)));
    dialog->findChild<QPushButton*>("OKBtn")->click();
  });
  EXPECT_EQ(RunFeature(25), 2);
  ASSERT_EQ(Count(), 2);
  auto* inner = dynamic_cast<CCircle*>(View().GetGraphObj(1));
  ASSERT_NE(inner, nullptr);
  EXPECT_NEAR(inner->Radius, 3.0, 1e-9);
}

TEST_F(HandlersTest, TheCentreOfGravityIsTheMaterialsAndIsMarkedByAGroupedCross) {
  Square(0, 0, 100);
  Square(10, 10, 20);  // a hole
  // Square() leaves its group selected, so without this the command would start with the hole
  // selected.
  editor->ClearSelection();
  EXPECT_EQ(RunFeature(45), 2);
  // Material 10000 - 400 around (50, 50) less (20, 20): 492000 / 9600 = 51.25 on both axes.
  CGroup* selection = editor->GetSelectionGroup();
  ASSERT_EQ(selection->GetItemsCount(), 2);
  ASSERT_EQ(selection->GetGroupCount(), 1);
  for (int i = 0; i < 2; ++i) {
    CDrawingPrim* arm = selection->GetItem(i);
    // Tool 14 is the one the walking test below gives its comment line, so the arms of the cross
    // are comment lines too.
    EXPECT_EQ(arm->GetLineMachineTool(), 14);
    double x0, y0, x1, y1;
    arm->GetBounds(x0, y0, x1, y1);
    EXPECT_NEAR((x0 + x1) / 2, 51.25, 1e-3);
    EXPECT_NEAR((y0 + y1) / 2, 51.25, 1e-3);
    // Half-length 0.015 times the larger extent (100).
    EXPECT_NEAR(std::max(x1 - x0, y1 - y0), 3.0, 1e-9);
  }
  // One undo step takes the cross away again.
  EXPECT_EQ(Count(), 10);
  editor->MakeUndo();
  EXPECT_EQ(Count(), 8);
}

TEST_F(HandlersTest, IntersectTangentAndSelectAllSayWhyTheyDoNothing) {
  EXPECT_EQ(RunFeature(16), 4);
  EXPECT_EQ(LastMessage(), "The design must contain at least one line to perform this operation.");

  CStraight* a = Line(0, 0, 10, 0);
  Select({a});
  // Finding no crossing still gives 2, unlike the refusal on an empty drawing above, so the
  // message is what tells the outcome.
  EXPECT_EQ(RunFeature(21), 2);
  EXPECT_EQ(LastMessage(), "Selected line doesn't intersect other lines.");
  CStraight* b = Line(0, 5, 10, 5);
  Select({a, b});
  EXPECT_EQ(RunFeature(21), 2);
  EXPECT_EQ(LastMessage(), "Selected lines don't intersect.");
  CStraight* c = Line(5, -5, 5, 10);
  Select({a, b, c});
  dialogs.Messages.clear();
  EXPECT_EQ(RunFeature(21), 2);
  EXPECT_TRUE(dialogs.Messages.empty());
  // The upright line crosses the others at (5, 0) and (5, 5). Each level line becomes two pieces
  // and the upright one three: 2 + 2 + 3 = 7.
  EXPECT_EQ(Count(), 7);

  CCircle* circle = View().AddCircle(true, T2DPoint{50, 50}, 5);
  CStraight* straight = Line(100, 0, 110, 0);
  Select({circle, straight});
  const int before = Count();
  EXPECT_EQ(RunFeature(24), 4);
  EXPECT_EQ(LastMessage(), "Error: Please select two circles or arcs or one circle and an arc to perform this command.");
  EXPECT_EQ(Count(), before);
  CCircle* other = View().AddCircle(true, T2DPoint{80, 50}, 5);
  Select({circle, other});
  EXPECT_EQ(RunFeature(24), 2);
  // The second circle alone accounts for before + 1, so a higher count means that tangent lines
  // were added.
  EXPECT_GT(Count(), before + 1);

  EXPECT_EQ(RunFeature(16), 2);
  EXPECT_EQ(editor->GetSelectionGroup()->GetItemsCount(), Count());
}

TEST_F(HandlersTest, PriorAndNextWalkTheItemsPassingCommentLinesAndWrapping) {
  CStraight* a = Line(0, 0, 10, 0);
  CStraight* b = Line(0, 5, 10, 5);
  CStraight* comment = Line(0, 10, 10, 10);
  comment->SetLineMachineTool(14);
  CStraight* c = Line(0, 15, 10, 15);
  editor->ClearSelection();
  // Null unless exactly one item is selected, so a step that selects nothing or several items
  // fails the comparisons.
  const auto selected = [this] {
    CGroup* s = editor->GetSelectionGroup();
    return s->GetItemsCount() == 1 ? s->GetItem(0) : nullptr;
  };
  ASSERT_EQ(comment->GetLineMachineTool(), 14);
  // With nothing selected, 38 goes to one end of the walk and 37, further down, to the other. The
  // test doesn't fix which line stands at which end.
  EXPECT_EQ(RunFeature(38), 2);
  const CDrawingPrim* first = selected();
  ASSERT_NE(first, nullptr);
  editor->ClearSelection();
  EXPECT_EQ(RunFeature(37), 2);
  const CDrawingPrim* last = selected();
  ASSERT_NE(last, nullptr);
  EXPECT_NE(first, last);
  // Walking forward four times visits the three lines and comes back, never the comment.
  std::vector<const CDrawingPrim*> visited;
  // The selection stands on the last line here, so the first step is the wrap back to the first
  // line, the second reaches the middle one and the third returns to the last.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(RunFeature(38), 2);
    visited.push_back(selected());
    EXPECT_NE(visited.back(), comment);
  }
  EXPECT_EQ(visited.back(), last);
  EXPECT_EQ(visited.front(), first);
  // Three steps that found three different lines visited each of them exactly once.
  for (CDrawingPrim* line : {static_cast<CDrawingPrim*>(a), static_cast<CDrawingPrim*>(b), static_cast<CDrawingPrim*>(c)})
    EXPECT_NE(std::find(visited.begin(), visited.end(), line), visited.end());

  // Like lines: those of the selected line's machine, not the comment; and the other way round.
  Select({a});
  EXPECT_EQ(RunFeature(17), 2);
  EXPECT_EQ(editor->GetSelectionGroup()->GetItemsCount(), 3);
  EXPECT_FALSE(editor->GetSelectionGroup()->ContainsGraphic(comment));
  Select({comment});
  EXPECT_EQ(RunFeature(17), 2);
  ASSERT_EQ(editor->GetSelectionGroup()->GetItemsCount(), 1);
  EXPECT_EQ(editor->GetSelectionGroup()->GetItem(0), comment);
}

TEST_F(HandlersTest, AFailingDeletionClosesItsUndoStepAndIsRefused) {
  CStraight* a = Line(0, 0, 10, 0);
  Line(0, 5, 10, 5);
  Select({a});
  // The exception is thrown in the middle of the deletion. The command has to catch it and answer
  // 4 instead of letting it out.
  editor->OnObjectDeleting = [](C2DEditor*, CDrawingPrim*) { throw std::runtime_error("cannot delete"); };
  EXPECT_EQ(RunFeature(15), 4);
  // Nothing may be left pending, notifications must be on again and the next change must open a
  // new undo step. Otherwise the deletion below could not be undone by itself.
  EXPECT_EQ(View().PendingList->GetCount(), 0);
  EXPECT_TRUE(View().NotifyAllowed);
  EXPECT_TRUE(View().NeedMakeNewTran);
  editor->OnObjectDeleting = nullptr;
  Select({a});
  EXPECT_EQ(RunFeature(15), 2);
  EXPECT_EQ(Count(), 1);
  editor->MakeUndo();
  EXPECT_EQ(Count(), 2);
}

// Until a later part of the program fills its service, its command says that this version
// lacks it (rather than doing nothing); once filled, the command runs it.
TEST_F(HandlersTest, TheWindowsOfLaterSubsystemsAreRefusedUntilTheirServicesAreThere) {
  Line(0, 0, 10, 0);
  const std::pair<std::uint8_t, const char*> missing[] = {{6, "Print"},      {18, "Preferences"}, {26, "3D Preview"},
                                                          {43, "Gear"},      {44, "Box"},         {57, "Model Bends"},
                                                          {63, "Self Test"}, {64, "Suggestions"}};
  for (const auto& [id, command] : missing) {
    dialogs.Messages.clear();
    EXPECT_EQ(RunFeature(id), 4) << int(id);
    // Stops the test here if the list is empty, because the next line reads its first element.
    ASSERT_EQ(dialogs.Messages.size(), 1u) << int(id);
    EXPECT_EQ(dialogs.Messages[0], std::make_pair(mkInformation, FormatMessageText(kNotInThisVersionMessage, command)));
  }
  dialogs.Messages.clear();

  std::vector<AnsiString> ran;
  TFeatureServices services;
  // These functions refer to locals of this test, so they may run only within its body. TearDown
  // puts the earlier services back.
  services.Print = [&] { ran.push_back("print"); return kFeatureDone; };
  services.CreateBox = [&] { ran.push_back("box"); return kFeatureDone; };
  // Null stands for a model that could not be built. The service reads this variable at each call,
  // so setting it later changes the answer without installing the services again.
  CGroup* model = nullptr;
  services.BuildBendModel = [&](CStraight* base) {
    ran.push_back(base != nullptr ? "bends on a line" : "bends");
    return model;
  };
  SetFeatureServices(services);
  const int before = recolours;
  EXPECT_EQ(RunFeature(6), 2);
  EXPECT_EQ(RunFeature(44), 2);
  // Print and Box together recolour the drawing once.
  EXPECT_EQ(recolours, before + 1);
  editor->ClearSelection();
  EXPECT_EQ(RunFeature(57), 4);
  EXPECT_EQ(dialogs.Messages.front(), std::make_pair(mkInformation, AnsiString(kBendModelNote)));
  EXPECT_EQ(LastMessage(), "Bend model cannot be built due to problems in design.\nPlease run Job | Price and resolve any errors.");
  model = Square(20, 20, 5);
  // Square() selects its group. Clearing that proves that the group selected afterwards was
  // selected by the command.
  editor->ClearSelection();
  EXPECT_EQ(RunFeature(57), 2);
  EXPECT_EQ(editor->GetSelectionGroup()->GetGroupCount(), 1);
  // Both runs started with nothing selected, so the service was given no base line either time.
  EXPECT_EQ(ran, (std::vector<AnsiString>{"print", "box", "bends", "bends"}));
}

TEST_F(HandlersTest, ACommaLocaleTypesTheContourDistanceAndShowsItInTheMessageWithAComma) {
  std::locale german;
  try {
    german = std::locale("de_DE.UTF-8");
  } catch (const std::runtime_error&) {
    GTEST_SKIP() << "de_DE.UTF-8 is not installed";
  }
  // The global locale affects the whole process, so no assertion stands between here and its
  // restoring: one that left the test early would leave commas to the tests after it. The results
  // are kept in variables and checked afterwards.
  const std::locale before = std::locale::global(german);
  CCircle* circle = View().AddCircle(true, T2DPoint{0, 0}, 5);
  Select({circle});
  const auto typeInside = [](const char* text) {
    AnswerNextDialog([text](QDialog* dialog) {
      dialog->findChild<QRadioButton*>("InsideRB")->click();
      dialog->findChild<QLineEdit*>("ContourDistanceEdit")->setText(text);
      dialog->findChild<QPushButton*>("OKBtn")->click();
    });
  };
  typeInside("4,9999 mm");
  const std::uint8_t tooLarge = RunFeature(25);
  const AnsiString message = LastMessage();
  typeInside("2,5 mm");
  const std::uint8_t made = RunFeature(25);
  std::locale::global(before);
  EXPECT_EQ(tooLarge, 4);
  // Searching backwards from position 0 can match only at the very start, so this checks what the
  // message begins with.
  EXPECT_EQ(message.rfind("Contour distance is too large (", 0), 0u) << message;
  // The fixed wording has no comma of its own, so one found here comes from the formatted
  // distance.
  EXPECT_NE(message.find(','), AnsiString::npos) << message;
  EXPECT_EQ(made, 2);
  ASSERT_EQ(Count(), 2);
  EXPECT_NEAR(dynamic_cast<CCircle*>(View().GetGraphObj(1))->Radius, 2.5, 1e-9);
}

TEST_F(HandlersTest, PropertiesWantOneLineOrOneGroup) {
  CStraight* a = Line(0, 0, 10, 0);
  CStraight* b = Line(0, 5, 10, 5);
  Select({a, b});
  EXPECT_EQ(RunFeature(35), 4);
  EXPECT_EQ(LastMessage(), "Please select only one line to perform this operation.");
  // One group is one item; without a machine of its kind in the shop it shows what every group
  // has.
  editor->CreatePersistentGroup();
  dialogs.Messages.clear();
  QString caption;
  // The title is read while the dialog is open, since the test has no hold on it once the command
  // returns. The step runs inside RunFeature, so the local variable is still alive.
  AnswerNextDialog([&caption](QDialog* dialog) {
    caption = dialog->windowTitle();
    dialog->accept();
  });
  EXPECT_EQ(RunFeature(35), 2);
  EXPECT_TRUE(dialogs.Messages.empty());
  EXPECT_TRUE(caption.endsWith("Properties")) << caption.toStdString();
}
