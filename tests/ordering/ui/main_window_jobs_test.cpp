// The main window's job commands over a works object and a headless editor: the Machine
// command's refusals in order and its lock question, Price refused by the job or failing in its
// window, pricing during a fabricator-information run, Dimension after a refused command, Place
// Order's refusals and its dated copy, an order that reaches a mail server on 127.0.0.1 and
// decrypts with gpg, and Update Price File after "No".
#include "ordering/ui/main_window_jobs.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPushButton>

#include <fstream>

#include "app/appearance_manager.h"
#include "app/features_manager.h"
#include "app/price_file_manager.h"
#include "drawing/group.h"
#include "drawing/straight.h"
#include "editor/support/editor_fixture.h"
#include "editor/support/machine_lines.h"
#include "foundation/dates.h"
#include "foundation/system_helpers.h"
#include "foundation/ui/support/qt_application.h"
#include "foundation/user_data.h"
#include "ordering/support/smtp_preferences.h"
#include "ordering/ui/support/wizard_fixture.h"

using namespace wizard_test;

namespace {

// Drives the main window's job commands without a real window, recording what they do instead of
// showing it. A test sets an answer (save result, plan chosen, window failure), then calls Run,
// Dimension, PlaceOrder or UpdatePriceFile. It compares the traces left in the window's lists, the
// Asked log, the message dialogs and the surface's questions. Since traces are kept in call order,
// an expected list also fixes the order of steps. The fixture installs process-wide hooks and
// managers before a test and puts them back afterwards, so a test that replaces a further hook has
// to restore it itself.
const bool kFoundationUi = UseFoundationUi();

// Stands in for the main window: queries return the public answer fields, and notifications are
// counted or appended to lists. The lists keep the order of calls, so {false, true} in PriceButton
// means the button was disabled and then enabled again.
class PlainWindow : public IJobCommandWindow {
public:
  explicit PlainWindow(C2DEditor& editor) : editor_(editor) {}
  C2DEditor& Editor() override { return editor_; }
  bool IsMachineCommandEnabled() override { return MachineEnabled; }
  void RefreshMachineLines() override { ++MachineRefreshes; }
  void RefreshViewItems() override { ++ViewRefreshes; }
  void ReportSelectedObject(CDrawingPrim* item) override { Reported = item; }
  void SetRulersActive(bool active) override { Rulers.push_back(active); }
  void SetPriceButtonEnabled(bool enabled) override { PriceButton.push_back(enabled); }
  void CheckPricingModeItem() override { ++ModeChecks; }
  AnsiString DesignFileName() override { return Name; }
  bool SaveDesign() override {
    ++Saves;
    return SaveAnswer;
  }
  // Writes a real file whose text holds the running count of copies. The second call writes "copy
  // 2", so a test can tell from the contents which call produced the file even when both used the
  // same path.
  bool SaveDesignTo(bool autosave, const AnsiString& path) override {
    Copies.push_back({autosave, path});
    std::ofstream(path) << "copy " << Copies.size();
    return true;
  }
  bool QuerySaveDesign() override { return QueryAnswer; }

  bool MachineEnabled = true, SaveAnswer = true, QueryAnswer = true;
  int MachineRefreshes = 0, ViewRefreshes = 0, ModeChecks = 0, Saves = 0;
  CDrawingPrim* Reported = nullptr;
  std::vector<bool> Rulers, PriceButton;
  std::vector<std::pair<bool, AnsiString>> Copies;
  AnsiString Name = "/home/ada/designs/part.zov";

private:
  C2DEditor& editor_;
};

// Holds a complete set of job commands over a works object, a test editor and scripted windows.
// Its defaults let an order pass: the save succeeds, the payment is a purchase order and a plan is
// chosen. A test therefore changes just the answer it is about.
class MainWindowJobs : public WorksTest {
protected:
  // As the wizard's fixture, but the job is made once its payment slot is in.
  MainWindowJobs() : design(tmp) {
    // The returned value is the temp folder setting from before; it has to be kept because the
    // destructor hands it back to restore the environment.
    previousTmp_ = SetUpOrderingSettings(tmp);
    checks = std::make_unique<PlainChecks>(Job());
    SetOrderingChecks(checks.get());
    SetOrderJobFacts(&facts);
    SetOrderDesignSource(&design);
    Job().SetCustomerInfo(ciEmail, "ada@example.com");
    Job().SetCustomerInfo(ciBusinessName, "Okafor Marine");
    surface.painter = std::make_unique<TRecordingEditorPainter>(state);
    editor = std::make_unique<TTestEditor>(surface);
    // The editor's draw state exists only once the editor is built. The surface therefore starts
    // with a painter over the fixture's own state and is switched here to one over the editor's.
    surface.painter = std::make_unique<TRecordingEditorPainter>(editor->DrawState());
    editor->GetDesign()->SetUndoEnabled(true);
    CreateAppearenceManager(editor.get(), dynamic_cast<CMachineCollectionDrawingContainer*>(editor->GetDesign()),
                            nullptr, nullptr, nullptr);
    CreateFeaturesManager();
    window = std::make_unique<PlainWindow>(*editor);
    jobs = std::make_unique<TMainWindowJobs>(*window, Works());
    // Replaces the price file check with one that notes the kind asked for and agrees, so commands
    // go on and a test can see how often, and for what purpose, the check ran.
    jobs->Dispatcher().CheckPriceFile = [this](std::uint8_t kind) {
      PriceFileKinds.push_back(kind);
      return true;
    };
    // A fixed day makes the dated copy's name predictable: 31 May 2004 gives "part order
    // 05-31-2004.zov".
    jobs->Today = [] { return EncodeDate(2004, 5, 31); };
    previousSlots = SetJobCommandSlots(Slots());
    // A filled-in payment lets PlaceOrder get past its payment test. The test of that refusal
    // overwrites it with an empty TOrderPayment.
    GetJobPaymentManager(Job())->GetJobPayment() = PurchaseOrder();
  }
  // The order matters. The slots capture this fixture, so they are put back first; the commands
  // refer to the window and the works, so they go before the editor and the works. The design
  // source, facts and checks are unhooked while the members they point to still exist.
  ~MainWindowJobs() override {
    SetJobCommandSlots(previousSlots);
    jobs.reset();
    DestroyFeaturesManager();
    DestroyAppearenceManager();
    editor.reset();
    SetOrderDesignSource(nullptr);
    SetOrderJobFacts(nullptr);
    SetOrderingChecks(nullptr);
    DestroyWorks();
    TearDownOrderingSettings(previousTmp_);
  }
  // Saving alone changes the stored settings; the reload brings them into GlobalPreferences, which
  // is already in memory.
  static void Preferences(bool directSmtp, bool directPriceFile, int smtpPort = 0) {
    SavePreferences(directSmtp, directPriceFile, smtpPort);
    GlobalPreferences->Load();
  }
  std::vector<AnsiString> MessageTexts() const {
    std::vector<AnsiString> texts;
    for (const auto& m : Dialogs.Messages) texts.push_back(m.second);
    return texts;
  }
  static TOrderPayment PurchaseOrder() {
    TOrderPayment payment;
    payment.Type = ptPurchaseOrder;
    payment.PONumber = "PO-1187";
    return payment;
  }
  // Windows of later subsystems that note what they were asked.
  TJobCommandSlots Slots() {
    TJobCommandSlots s;
    s.ShowPriceWindow = [this](CJob&) {
      Asked.push_back("price window");
      // The request is logged before the throw, so a failing price window still counts as asked. A
      // null PriceWindowFails means the window succeeds.
      if (PriceWindowFails) throw Exception(PriceWindowFails);
      return true;
    };
    s.ChooseManufacturingPlan = [this](CJob&, bool ordering) {
      Asked.push_back(ordering ? "plans for ordering" : "plans");
      return PlanChosen;
    };
    s.ClearPlanChooserShown = [this] { Asked.push_back("clear chooser flag"); };
    s.PlanChooserShown = [] { return false; };
    // Reads the field at the time of the call, so a test can set Composing after the slots are
    // installed.
    s.FabInfoComposerRunning = [this] { return Composing; };
    s.SetOrderingInProgress = [this](CJob&, bool on) { Asked.push_back(on ? "ordering on" : "ordering off"); };
    return s;
  }
  CStraight* Line(double y) { return editor->AddLine(0, y, 40, y); }
  void Select(CDrawingPrim* item) {
    TListT<CDrawingPrim> list(false, false);
    list.Add(item);
    editor->SelectObjects(&list, zeNone, false);
  }
  std::vector<AnsiString> Texts() const { return MessageTexts(); }

  // Declared before design because design is constructed from it; members are initialised in
  // declaration order, and destroyed in reverse, so the folder also outlives design.
  TempFolder tmp;
  std::unique_ptr<PlainChecks> checks;
  SummaryFacts facts;
  CountingDesignSource design;
  std::string previousTmp_;
  TItemDrawState state;
  TPlainSurface surface;
  std::unique_ptr<TTestEditor> editor;
  std::unique_ptr<PlainWindow> window;
  std::unique_ptr<TMainWindowJobs> jobs;
  TJobCommandSlots previousSlots;
  std::vector<std::uint8_t> PriceFileKinds;
  std::vector<std::string> Asked;
  const char* PriceWindowFails = nullptr;
  bool PlanChosen = true, Composing = false;
};

// Clears one obstacle at a time: the disabled item, the empty drawing, the missing selection, then
// the line made by another view. Each run must stop at the next obstacle, which shows the order of
// the tests.
TEST_F(MainWindowJobs, MachineRefusesInOrderOfItsTests) {
  int chooserRuns = 0;
  jobs->MachineChooser = [&](CGroup*) {
    ++chooserRuns;
    return false;
  };
  // A disabled item refuses without a word.
  window->MachineEnabled = false;
  EXPECT_FALSE(jobs->Run(kJobCommandChooseMachine));
  EXPECT_TRUE(Dialogs.Messages.empty());
  window->MachineEnabled = true;
  EXPECT_FALSE(jobs->Run(kJobCommandChooseMachine));
  CStraight* first = Line(0);
  EXPECT_FALSE(jobs->Run(kJobCommandChooseMachine));
  first->Auxiliary = true;  // made by another view
  Select(first);
  EXPECT_FALSE(jobs->Run(kJobCommandChooseMachine));
  // Four refused runs but three texts, because the disabled item adds none. Messages are not
  // cleared between runs, so the list also shows their order.
  EXPECT_EQ(Texts(), (std::vector<AnsiString>{
                         "Please draw design.",
                         "Please select at least one line to perform this operation.",
                         "Edge settings are not permitted for the selected line because it is generated by another view.",
                     }));
  for (const auto& m : Dialogs.Messages) EXPECT_EQ(m.first, mkWarning);
  EXPECT_EQ(chooserRuns, 0);
  // A line of this view reaches the chooser, and is reported as the selected object.
  first->Auxiliary = false;
  // Still false, but now because the chooser itself answers false. The run count of 1 tells this
  // apart from a refusal.
  EXPECT_FALSE(jobs->Run(kJobCommandChooseMachine));
  EXPECT_EQ(chooserRuns, 1);
  EXPECT_EQ(window->Reported, first);
}

// The chooser changes the selected line from laser cutter to water jet, and the lock question
// decides whether that stays. Answering no must bring back the laser cutter; answering yes keeps
// the water jet.
TEST_F(MainWindowJobs, MachineOnALockedDesignUndoesTheChangeWhenTheUserRefuses) {
  CStraight* line = Line(0);
  line->SetLineMachineTool(mtLaserCutter);
  jobs->MachineChooser = [](CGroup* selection) {
    dynamic_cast<CMachineDrawingPrim*>(selection->GetItem(0))->SetLineMachineTool(mtWaterJet);
    return true;
  };
  struct Case {
    bool Ok;
    std::uint8_t Machine;
  } cases[] = {{false, mtLaserCutter}, {true, mtWaterJet}};
  for (const Case& c : cases) {
    line->SetLineMachineTool(mtLaserCutter);
    Select(line);
    editor->SetReadOnly(true);
    surface.AnswerOk = c.Ok;
    surface.Questions.clear();
    // The command reports true for both answers, so the result does not tell whether the change
    // was kept; the line's machine does.
    EXPECT_TRUE(jobs->Run(kJobCommandChooseMachine));
    ASSERT_EQ(surface.Questions.size(), 1u) << c.Ok;
    EXPECT_NE(surface.Questions[0].find("This drawing is currently locked. Please confirm that you want to make this change."),
              AnsiString::npos);
    // The line is read back from the drawing, not through the old pointer, and handed on to the
    // next pass. The test thus does not depend on the same object surviving the undo.
    CStraight* now = dynamic_cast<CStraight*>(editor->GetCurrDrawingContainer()->GetGraphObj(0));
    EXPECT_EQ(now->GetLineMachineTool(), c.Machine) << c.Ok;
    // Either way the design is locked afterwards.
    EXPECT_TRUE(editor->GetReadOnlySilent()) << c.Ok;
    line = now;
  }
  EXPECT_GE(window->MachineRefreshes, 2);
}

// This order type forbids pricing. The refusal comes before the button is disabled and before the
// window is asked for, hence the two empty lists.
TEST_F(MainWindowJobs, PriceRefusedByTheJobShowsTheReasonAndLeavesTheButtonAlone) {
  Job().GetJobSettingsInfo().OrderType = otCancelInProgress;
  EXPECT_FALSE(jobs->Run(kJobCommandPrice));
  ASSERT_EQ(Dialogs.Messages.size(), 1u);
  EXPECT_EQ(Dialogs.Messages[0].first, mkInformation);
  EXPECT_EQ(Dialogs.Messages[0].second, "Price is not calculated due to Job | Settings | Order Options.");
  EXPECT_TRUE(window->PriceButton.empty());
  EXPECT_TRUE(Asked.empty());
}

// Covers a window that succeeds, one that throws the text "Silent Exception", which is swallowed,
// and one whose text is shown to the user. In each case the button and the rulers must go off and
// come back on, including when the window throws.
TEST_F(MainWindowJobs, ThePriceWindowsFailureIsShownUnlessSilentAndTheButtonComesBack) {
  struct Case {
    const char* Failure;
    bool Result;
    std::vector<AnsiString> Texts;
  } cases[] = {
      {nullptr, true, {}},
      {"Silent Exception", false, {}},
      {"Error: The plans could not be calculated.", false, {"Error: The plans could not be calculated."}},
  };
  for (const Case& c : cases) {
    Dialogs.Messages.clear();
    window->PriceButton.clear();
    window->Rulers.clear();
    PriceWindowFails = c.Failure;
    EXPECT_EQ(jobs->Run(kJobCommandPrice), c.Result);
    EXPECT_EQ(Texts(), c.Texts);
    EXPECT_EQ(window->PriceButton, (std::vector<bool>{false, true}));
    EXPECT_EQ(window->Rulers, (std::vector<bool>{false, true}));
  }
  // The dispatcher's check, then the Price command's own.
  EXPECT_EQ(PriceFileKinds.size(), 6u);
}

TEST_F(MainWindowJobs, PricingDuringAFabricatorInformationRunIsRefused) {
  Composing = true;
  EXPECT_FALSE(jobs->Run(kJobCommandPrice));
  EXPECT_TRUE(Asked.empty());
  EXPECT_TRUE(window->PriceButton.empty());
}

TEST_F(MainWindowJobs, AChosenPricingModeOutdatesThePricesAndChecksItsItem) {
  bool choose = false;
  // Starts from the installed slots, so the fixture's other answers stay in place. The added slot
  // reads choose by reference, so changing the variable later is enough to change the answer.
  TJobCommandSlots s = GetJobCommandSlots();
  s.ChoosePricingMode = [&] { return choose; };
  SetJobCommandSlots(s);
  // Sets a known starting point, so that an outdated price seen later must come from the command.
  Part().SetAllOutdated(false);
  EXPECT_FALSE(jobs->Run(kJobCommandPricingMode));
  EXPECT_FALSE(Part().IsPriceOutdated());
  EXPECT_EQ(window->ModeChecks, 0);
  choose = true;
  EXPECT_TRUE(jobs->Run(kJobCommandPricingMode));
  EXPECT_TRUE(Part().IsPriceOutdated());
  EXPECT_TRUE(Part().IsValidationOutdated());
  EXPECT_EQ(window->ModeChecks, 1);
}

TEST_F(MainWindowJobs, DimensionAddsNoNotesWhenTheCommandWasRefused) {
  PlainBendTapServices services;
  ScopedBendTapServices installed(&services);
  CStraight* bend = Line(20);
  bend->SetLineMachineTool(mtBending);
  // The angle is looked up by the line's pointer, which makes this line the one that can get a
  // bend note.
  services.BendAngles[bend] = 90.0;
  Line(0)->SetLineMachineTool(mtLaserCutter);
  CDrawingContainer& view = *editor->GetCurrDrawingContainer();
  const int before = view.GetGraphObjCount();
  editor->SetReadOnly(true);
  surface.AnswerOk = false;
  jobs->Dimension();
  EXPECT_EQ(view.GetGraphObjCount(), before);
  EXPECT_EQ(window->MachineRefreshes, 0);
  // Accepted: the lengths, then the bend note, all comment lines.
  surface.AnswerOk = true;
  jobs->Dimension();
  ASSERT_GT(view.GetGraphObjCount(), before + 2);
  int comments = 0;
  // Starting at the old count visits just the added objects, as new ones are appended at the end
  // of the container.
  for (int i = before; i < view.GetGraphObjCount(); ++i)
    if (view.GetGraphObj(i)->GetLineMachineTool() == mtComment) ++comments;
  EXPECT_EQ(comments, view.GetGraphObjCount() - before);
  EXPECT_TRUE(editor->GetReadOnlySilent());
}

// The first run fails at the save. The second gets past it but has an empty payment. Neither may
// reach the plan chooser or write a copy.
TEST_F(MainWindowJobs, PlaceOrderStopsAtTheSaveAndThePayment) {
  window->SaveAnswer = false;
  jobs->PlaceOrder();
  window->SaveAnswer = true;
  GetJobPaymentManager(Job())->GetJobPayment() = TOrderPayment();
  jobs->PlaceOrder();
  ASSERT_EQ(Dialogs.Messages.size(), 2u);
  EXPECT_EQ(Dialogs.Messages[0].first, mkInformation);
  EXPECT_EQ(Dialogs.Messages[0].second, "Drawing file should be saved before placing an order.");
  EXPECT_EQ(Dialogs.Messages[1].first, mkError);
  EXPECT_EQ(Dialogs.Messages[1].second, "Please specify your payment information using Job | Settings | Payment.");
  EXPECT_TRUE(Asked.empty());
  EXPECT_TRUE(window->Copies.empty());
  // Both recorded the command; the price file was asked for ordering only once saved.
  EXPECT_EQ(ZOVFeaturesManager->GetLastOperations(), (std::vector<std::uint8_t>{60, 60}));
  EXPECT_EQ(PriceFileKinds, std::vector<std::uint8_t>{kPriceFileForOrdering});
}

// The price-file update before the order did not finish (the window closed after a failed
// transfer): nothing more is asked, and the user learns why and how to order all the same. An
// update that found the file current goes on to the plans.
TEST_F(MainWindowJobs, AnUnfinishedPriceFileUpdateStopsTheOrderAndSaysHowToOrderAllTheSame) {
  Preferences(false, true);
  CreateAppPriceFileManager();
  // Pricing is forbidden and no plan will be chosen, so an order that gets past the update ends at
  // the plan chooser, leaving exactly two entries in Asked.
  Job().GetJobSettingsInfo().OrderType = otCancelInProgress;
  PlanChosen = false;
  // Answer 1 stands for the unfinished update and 0 for a file found current.
  for (int answer : {1, 0}) {
    Dialogs.Messages.clear();
    Asked.clear();
    const TPriceFileUpdateDialog previous =
        SetPriceFileUpdateDialog([answer](const TPriceFileUpdateRequest&) { return answer; });
    jobs->PlaceOrder();
    SetPriceFileUpdateDialog(previous);
    if (answer == 1) {
      ASSERT_EQ(Dialogs.Messages.size(), 1u);
      EXPECT_EQ(Dialogs.Messages[0].first, mkInformation);
      EXPECT_EQ(Dialogs.Messages[0].second, kOrderNeedsPriceFileUpdateText);
      EXPECT_TRUE(Asked.empty());
    } else {
      EXPECT_TRUE(Dialogs.Messages.empty()) << Dialogs.Messages[0].second;
      EXPECT_EQ(Asked, (std::vector<std::string>{"clear chooser flag", "plans for ordering"}));
    }
    EXPECT_TRUE(window->Copies.empty());
  }
  FreeAppPriceFileManager();
}

TEST_F(MainWindowJobs, AJobThatForbidsPricingGoesStraightToThePlanChooser) {
  Preferences(false, false);
  Job().GetJobSettingsInfo().OrderType = otCancelInProgress;
  const int validatorsBefore = Made.Validators;
  PlanChosen = false;  // and no plan: no wizard
  jobs->PlaceOrder();
  // Compared with the count taken before the order: no validator was made, so the design was not
  // validated for pricing on the way to the plans.
  EXPECT_EQ(Made.Validators, validatorsBefore);
  EXPECT_EQ(Asked, (std::vector<std::string>{"clear chooser flag", "plans for ordering"}));
  EXPECT_TRUE(window->Copies.empty());
  EXPECT_TRUE(Dialogs.Messages.empty());
}

// Just the last extension is dropped, so "v1.2 bracket.zov" keeps its "v1.2", and a name without
// folder or extension is used whole. Month and day are padded to two digits: 9 January 1999
// becomes 01-09-1999.
TEST_F(MainWindowJobs, TheDatedCopyIsNamedFromTheDesignAndTheDay) {
  struct Case {
    const char* Design;
    std::int32_t Year, Month, Day;
    const char* Copy;
  } cases[] = {
      {"/home/ada/part.zov", 2004, 5, 31, "/data/Orders/part order 05-31-2004.zov"},
      {"/home/ada/v1.2 bracket.zov", 2026, 12, 1, "/data/Orders/v1.2 bracket order 12-01-2026.zov"},
      {"Untitled", 1999, 1, 9, "/data/Orders/Untitled order 01-09-1999.zov"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(OrderCopyFileName("/data/Orders", c.Design, EncodeDate(c.Year, c.Month, c.Day)), c.Copy);
}

// Runs the whole path twice on the same day: wizard, mail server, dated copy. The received message
// is then taken apart and decrypted to compare it with the design that was sent.
TEST_F(MainWindowJobs, AnOrderReachesTheMailServerDecryptsAndLeavesItsDatedCopy) {
  TestCertificates certificates(tmp, "good-");
  ASSERT_TRUE(certificates.Made);
  MailServer server(tmp, {&certificates, "ada", "s3cret!"});
  ASSERT_GT(server.Port(), 0);
  {
    TRegistry registry;
    registry.OpenKey(kAppSettingsKey, true);
    // The test's own CA is stored along with the port and login before the preferences are loaded,
    // so the direct send can use them against the local server.
    registry.WriteString(kSmtpCaFileSetting, certificates.CA);
    SaveDirectSmtpWithLogin(server.Port(), "ada", "s3cret!");
    GlobalPreferences->Load();
  }
  jobs->OnWizard = [](TOrderingForm& wizard) {
    wizard.OnShown = [](TOrderingForm& f) {
      // The price file versions page comes first only in some modes. When it shows, its box has to
      // be ticked to reach the checklist; otherwise the checklist is already there.
      if (f.CurrentPage() == 7) {
        f.CBSamePriceFileVersions->setChecked(true);
        f.NextButton->click();
      }
      f.ChecklistCB->setChecked(true);
      f.NextButton->click();
    };
  };
  // The per-user data folder ($XDG_DATA_HOME/tessaline), its "Orders".
  const AnsiString copy = tmp.File("data") + "/tessaline/Orders/part order 05-31-2004.zov";
  for (int order = 1; order <= 2; ++order) {
    Asked.clear();
    jobs->PlaceOrder();
    // The server writes the message down as the connection ends.
    for (int i = 0; i < 100 && !server.HasMessage(order); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(server.HasMessage(order)) << order << " " << (Texts().empty() ? "" : Texts().back());
    EXPECT_EQ(Asked, (std::vector<std::string>{"clear chooser flag", "plans for ordering", "ordering on", "ordering off"}));
    ASSERT_EQ(window->Copies.size(), static_cast<std::size_t>(order));
    EXPECT_EQ(window->Copies.back(), std::make_pair(true, copy));
    // The same day's second order overwrites the first one's copy.
    EXPECT_EQ(ReadWhole(copy), "copy " + std::to_string(order));
  }
  TempFolder files;
  ReadMail(server.MessagePath(), files.Path());
  TempFolder parts;
  // The attachment is a container; splitting it yields separately encrypted parts, which is why
  // the order information and the design are decrypted one by one.
  SplitWithStruct(files.File("Order.enc"), parts);
  Gpg gpg;
  EXPECT_NE(gpg.Decrypt(parts.File("info.asc")).find("[Common]\r\nFileVersion=ZOV Order File Format Version 1.00.010"),
            std::string::npos);
  EXPECT_EQ(gpg.Decrypt(parts.File("design.asc")), design.DesignBytes);
  // One off and on pair for each of the two orders.
  EXPECT_EQ(window->Rulers, (std::vector<bool>{false, true, false, true}));
}

// First the wizard is closed without sending, then it throws while being set up. PlaceOrder must
// catch the exception, show its text and still turn the rulers back on.
TEST_F(MainWindowJobs, AnOrderNotMailedLeavesNoCopyAndAWizardFailureIsShown) {
  Preferences(false, false);
  jobs->OnWizard = [](TOrderingForm& wizard) { wizard.OnShown = [](TOrderingForm& f) { f.reject(); }; };
  jobs->PlaceOrder();
  EXPECT_TRUE(window->Copies.empty());
  jobs->OnWizard = [](TOrderingForm&) { throw Exception("Error: The order file could not be written."); };
  jobs->PlaceOrder();
  EXPECT_TRUE(window->Copies.empty());
  ASSERT_FALSE(Dialogs.Messages.empty());
  EXPECT_EQ(Dialogs.Messages.back().second, "Error: The order file could not be written.");
  EXPECT_EQ(window->Rulers.back(), true);
}

// The design is marked modified before each update. Answers 0 and 1 must leave it so; answer 2
// restarts the program and clears the mark, which gives the single restart counted below.
TEST_F(MainWindowJobs, UpdatePriceFileAfterNoKeepsTheDesignModifiedUnlessTheProgramRestarts) {
  CreateAppPriceFileManager();
  int restarts = 0;
  // Counts restart requests instead of letting them end the test program. It holds a reference to
  // a local variable, so the previous handler has to be back before the test returns.
  const TTerminateHandler previousHandler = SetTerminateApplicationHandler([&] { ++restarts; });
  for (int answer : {0, 1, 2}) {
    const TPriceFileUpdateDialog previous = SetPriceFileUpdateDialog([answer](const TPriceFileUpdateRequest&) { return answer; });
    Works().SetModified(true);
    jobs->UpdatePriceFile();
    SetPriceFileUpdateDialog(previous);
    EXPECT_EQ(Works().IsModified(), answer != 2) << answer;
  }
  EXPECT_EQ(restarts, 1);
  RestartRequested = 0;
  // A cancelled save prompt runs nothing.
  window->QueryAnswer = false;
  const std::size_t recorded = ZOVFeaturesManager->GetLastOperations().size();
  jobs->UpdatePriceFile();
  // An unchanged count shows that the command stopped before it was even recorded as an operation.
  EXPECT_EQ(ZOVFeaturesManager->GetLastOperations().size(), recorded);
  SetTerminateApplicationHandler(previousHandler);
  FreeAppPriceFileManager();
}

}  // namespace
