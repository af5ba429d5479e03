// The command line of a run: verbs and options into the parent program's settings, the design
// opened at the first show, the immediate batch verbs, the refused parent run and what goes
// back through the parent's channel.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/run_manager.h"
#include "common/recording_dialogs.h"
#include "foundation/exceptions.h"
#include "foundation/parent_program.h"

namespace {

// Stands in for the parent's channel and keeps each text with the handle it went to, in the order
// sent, so a test can check both what went back and to whom.
class RecordingChannel : public IPzovoChannel {
public:
  // As the real channel: nothing goes without a handle.
  void SendText(TPzovoWindowHandle handle, const AnsiString& text) override {
    if (handle != 0) Texts.push_back({handle, text});
  }
  // Answers Sent and records nothing, so the tests can judge the traffic only by the texts.
  TPzovoSendResult SendMessage(TPzovoWindowHandle, std::uint32_t, std::uint32_t, std::uint32_t) override {
    return TPzovoSendResult::Sent;
  }
  std::vector<std::pair<TPzovoWindowHandle, AnsiString>> Texts;
};

// Writes each call as one line, a short word followed by the arguments with blanks between. One
// string comparison thus checks routine, arguments and order together.
class RecordingBatch : public IPzovoBatchRoutines {
public:
  void GenerateFabInfo(const AnsiString& design, std::int32_t fab, std::uint8_t ot) override {
    // to_string promotes the eight-bit ot to int, so an order type of 1 is written as "1" and not
    // as a control character.
    Calls.push_back("fabinfo " + design + " " + std::to_string(fab) + " " + std::to_string(ot));
    // The call is recorded before the throw, so a failed call still shows in Calls.
    if (!Fail.empty()) throw Exception(Fail);
  }
  void RemoveUserCommentLinesFromDrawing(const AnsiString& design, std::int32_t fab, std::uint8_t ot) override {
    Calls.push_back("comments " + design + " " + std::to_string(fab) + " " + std::to_string(ot));
  }
  bool GeneratePricingHistory(const AnsiString& folder) override {
    Calls.push_back("history " + folder);
    // This routine reports failure by its result, where GenerateFabInfo throws. A test can reach
    // both ways of failing through the one Fail text.
    return Fail.empty();
  }
  void SaveRegressionReport(const AnsiString& history, const AnsiString& report) override {
    Calls.push_back("report " + history + " " + report);
  }
  std::vector<AnsiString> Calls;
  AnsiString Fail;
};

// The dialog service, the channel, the batch routines, the window handle and RunFromPzovoSettings
// are global. SetUp installs the recorders and TearDown takes them out again, so that no test sees
// another's state. The batch routines are left out of SetUp: a test that wants them installs them
// itself.
class RunManagerTest : public ::testing::Test {
protected:
  void SetUp() override {
    SetMessageDialogService(&dialogs);
    SetPzovoChannel(&channel);
    PzovoWindowHandle = 0;
  }
  void TearDown() override {
    // The globals were given addresses of this fixture's members, so they are reset before those
    // members are destroyed.
    SetPzovoBatchRoutines(nullptr);
    SetPzovoChannel(nullptr);
    SetMessageDialogService(nullptr);
    PzovoWindowHandle = 0;
    RunFromPzovoSettings.Clear();
  }
  // Returns what ParseCommandLine returns: 1 when the run is over, 0 when the program goes on. The
  // settings object is reused between runs of one test, so a value left from an earlier run would
  // show up in the next one's checks.
  int Run(const std::vector<AnsiString>& arguments) {
    // A new manager drops the exit code and any DeferBatch of the run before.
    manager = CRunManager();
    return manager.ParseCommandLine(arguments, settings);
  }

  RecordingDialogs dialogs;
  RecordingChannel channel;
  RecordingBatch batch;
  CRunManager manager;
  TShellRunSettings settings;
};

}  // namespace

TEST_F(RunManagerTest, AnImmediateVerbRunsItsBatchRoutineWithoutAWindowAndEndsTheRun) {
  SetPzovoBatchRoutines(&batch);
  EXPECT_EQ(Run({"generatefabinfo", "design.zov", "FAB:12", "OT:1"}), 1);
  EXPECT_EQ(manager.ExitCode(), 0);
  EXPECT_EQ(RunFromPzovoSettings.RunMode, prmGenerateFabInfo);
  EXPECT_EQ(RunFromPzovoSettings.FabricatorId, 12);
  EXPECT_EQ(RunFromPzovoSettings.OrderType, 1);
  EXPECT_EQ(batch.Calls, std::vector<AnsiString>{"fabinfo design.zov 12 1"});
  EXPECT_TRUE(dialogs.Messages.empty());
  // No parent handle: nothing goes back, not even the end of the transmission.
  EXPECT_TRUE(channel.Texts.empty());

  EXPECT_EQ(Run({"RemoveUserCommentLinesFromDrawing", "b.zov", "ot:3"}), 1);
  EXPECT_EQ(RunFromPzovoSettings.RunMode, prmRemoveUserCommentLines);
  // The fabricator is 0 and not the 12 of the run above: options do not carry over from one
  // command line to the next. The option name is also taken in lower case.
  EXPECT_EQ(batch.Calls.back(), "comments b.zov 0 3");
}

TEST_F(RunManagerTest, AFailingOrMissingBatchRoutineEndsTheRunWithAnErrorCode) {
  // The routine throws this text, and the run is expected to turn it into one message and an exit
  // code instead of letting the exception out.
  batch.Fail = "Cannot open design.zov";
  SetPzovoBatchRoutines(&batch);
  EXPECT_EQ(Run({"GenerateFabInfo", "design.zov"}), 1);
  EXPECT_EQ(manager.ExitCode(), kRunExitBatchFailed);
  ASSERT_EQ(dialogs.Messages.size(), 1u);
  EXPECT_EQ(dialogs.Messages[0].second, "Cannot open design.zov");

  SetPzovoBatchRoutines(nullptr);
  dialogs.Messages.clear();
  EXPECT_EQ(Run({"GenerateFabInfo", "design.zov"}), 1);
  EXPECT_EQ(manager.ExitCode(), kRunExitNoBatchModes);
  ASSERT_EQ(dialogs.Messages.size(), 1u);
  EXPECT_EQ(dialogs.Messages[0], std::make_pair(mkError, AnsiString(kBatchModesMissingMessage)));
}

TEST_F(RunManagerTest, AParentRunIsRefusedAfterTheOrderIdWentToTheParentsChannel) {
  SetPzovoBatchRoutines(&batch);
  EXPECT_EQ(Run({"generatefabinfo", "design.zov", "FAB:12", "OT:1", "ORDERID:4711", "/H=0X12345678"}), 1);
  EXPECT_EQ(manager.ExitCode(), 0);
  // The routines are installed and the verb is complete, so an empty list shows that the refusal
  // comes before any batch work.
  EXPECT_TRUE(batch.Calls.empty());
  EXPECT_TRUE(settings.ParentWindowGiven);
  EXPECT_EQ(PzovoWindowHandle.load(), 0x12345678u);
  ASSERT_EQ(channel.Texts.size(), 1u);
  EXPECT_EQ(channel.Texts[0].first, 0x12345678u);
  EXPECT_EQ(channel.Texts[0].second, "ID of order which data is about to transfer: 4711");
  ASSERT_EQ(dialogs.Messages.size(), 1u);
  EXPECT_EQ(dialogs.Messages[0], std::make_pair(mkInformation, AnsiString(
      "Path in preferences points to the user version of Tessaline.\nPlease redirect to coor version.")));

  // A normal start with the handle is refused too; a handle that is no number selects no
  // channel, so nothing is sent, but the run still ends.
  channel.Texts.clear();
  dialogs.Messages.clear();
  EXPECT_EQ(Run({"part.zov", "/H=0XNOTAHEX"}), 1);
  // The run before left 0x12345678 here, so zero shows that an unreadable handle does not leave
  // the old one in force.
  EXPECT_EQ(PzovoWindowHandle.load(), 0u);
  EXPECT_TRUE(channel.Texts.empty());
  EXPECT_EQ(dialogs.Messages.size(), 1u);
  // Lower case is no handle option ("/h=0x" keeps its case as a file-name-like parameter).
  dialogs.Messages.clear();
  EXPECT_EQ(Run({"part.zov", "/h=0x12"}), 0);
  EXPECT_TRUE(dialogs.Messages.empty());
}

TEST_F(RunManagerTest, OptionsAndTheDesignToOpen) {
  struct Case {
    std::vector<AnsiString> Arguments;
    bool Open;
    AnsiString Design;
    std::uint8_t Mode;
  };
  // A verb must be the whole parameter, so "GenerateFabInfo.zov" is a design name. GENERATETHUMB
  // without a design sets no mode, while RemoveUserCommentLinesFromDrawing alone sets its mode but
  // opens and runs nothing.
  const Case cases[] = {
      {{"a.zov", "b.enc"}, true, "b.enc", prmNone},  // the last design wins
      {{"RemoveUserCommentLinesFromDrawing"}, false, "", prmRemoveUserCommentLines},  // no verb alone
      {{"GenerateFabInfo.zov"}, true, "GenerateFabInfo.zov", prmNone},
      {{"GENERATETHUMB", "p.zov"}, true, "p.zov", prmGenerateThumb},
      {{"GetStoredOrderCostValue", "p.zov"}, true, "p.zov", prmGetStoredOrderCostValue},
      {{"GeneratePricingHistoryReport", "history"}, false, "", prmGeneratePricingHistoryReport},
      {{"GENERATETHUMB"}, false, "", prmNone},
      {{"x.txt", "FAB:3"}, false, "", prmNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Arguments[0]);
    EXPECT_EQ(Run(c.Arguments), 0);
    EXPECT_EQ(settings.DesignFileGiven, c.Open);
    EXPECT_EQ(settings.DesignFileName, c.Design);
    EXPECT_EQ(RunFromPzovoSettings.RunMode, c.Mode);
    EXPECT_EQ(settings.Parameters, c.Arguments);
  }
  // No batch routines are installed here, so a batch attempt by one of the cases would have left
  // the missing-modes message.
  EXPECT_TRUE(dialogs.Messages.empty());

  CRunManager::ParseOptions({"FABINFONEED:yes"});
  EXPECT_TRUE(RunFromPzovoSettings.FabInfoNeeded);
  // The option name matches in either case, but "Y" does not count as yes, and it turns off the
  // flag set just before.
  CRunManager::ParseOptions({"fabinfoneed:Y"});
  EXPECT_FALSE(RunFromPzovoSettings.FabInfoNeeded);
  // Both hexadecimal forms are read: $1F is 16 + 15 = 31 and 0x10 is 16. A negative number is
  // accepted too.
  CRunManager::ParseOptions({"FAB:$1F", "OT:0x10", "OrderID:-5"});
  EXPECT_EQ(RunFromPzovoSettings.FabricatorId, 31);
  EXPECT_EQ(RunFromPzovoSettings.OrderType, 16);
  EXPECT_EQ(RunFromPzovoSettings.OrderId, -5);
  // Plain parameters come out in upper case, while the design name and the handle option keep
  // theirs. A blank follows each one, the last included.
  EXPECT_EQ(JoinCommandLine({"a<b", "Part.zov", "/H=0Xab"}), "A<B Part.zov /H=0Xab ");
}

TEST_F(RunManagerTest, AValueThatIsNoIntegerIsAClearErrorAndEndsTheRun) {
  // The four values are a letter, nothing, digits with a letter behind them, and a number beyond
  // the 32-bit range.
  for (const char* option : {"FAB:x", "OT:", "ORDERID:12a", "FAB:99999999999"}) {
    dialogs.Messages.clear();
    EXPECT_EQ(Run({"part.zov", option}), 1) << option;
    EXPECT_EQ(manager.ExitCode(), kRunExitBadOption);
    ASSERT_EQ(dialogs.Messages.size(), 1u);
    EXPECT_EQ(dialogs.Messages[0].first, mkError);
  }
  // The list is cleared at the start of each pass, so this is the message of the last option.
  EXPECT_EQ(dialogs.Messages[0].second, "'99999999999' is not a valid integer value");
  // Called directly, ParseOptions throws; it is ParseCommandLine that makes a message and an exit
  // code of it.
  EXPECT_THROW(CRunManager::ParseOptions({"FAB:x"}), EConvertError);
}

TEST_F(RunManagerTest, ThePricingHistoryReportIsBuiltOnlyWithAHistoryAndAReportFile) {
  SetPzovoBatchRoutines(&batch);
  EXPECT_EQ(Run({"GENERATEPRICINGHISTORYREPORT", "history"}), 0);
  // Parsing only sets the mode and returns 0; the report is built by this separate call, which
  // here finds no report file among the parameters.
  RunPricingHistoryReport(settings);
  EXPECT_TRUE(batch.Calls.empty());
  EXPECT_EQ(Run({"GeneratePricingHistoryReport", "history", "report.txt"}), 0);
  RunPricingHistoryReport(settings);
  EXPECT_EQ(batch.Calls, std::vector<AnsiString>{"report history report.txt"});
  // Another mode builds none.
  EXPECT_EQ(Run({"GENERATETHUMB", "history", "report.txt"}), 0);
  RunPricingHistoryReport(settings);
  // Still the one call from the run before.
  EXPECT_EQ(batch.Calls.size(), 1u);
  // Without the batch modes the user learns why nothing was built.
  SetPzovoBatchRoutines(nullptr);
  EXPECT_EQ(Run({"GENERATEPRICINGHISTORYREPORT", "history", "report.txt"}), 0);
  RunPricingHistoryReport(settings);
  ASSERT_EQ(dialogs.Messages.size(), 1u);
  EXPECT_EQ(dialogs.Messages[0].second, kBatchModesMissingMessage);
}

TEST_F(RunManagerTest, TheProgramsRunLeavesTheVerbsForItsHiddenWindowAndTheTextFilesNeedNoParent) {
  SetPzovoBatchRoutines(&batch);
  struct TCase {
    std::vector<AnsiString> Arguments;
    AnsiString Call;
    int Exit;
  } cases[] = {
      {{"generatefabinfo", "design.zov", "FAB:12", "OT:1"}, "fabinfo design.zov 12 1", 0},
      {{"RemoveUserCommentLinesFromDrawing", "b.zov"}, "comments b.zov 0 0", 0},
      {{"GENERATEFABINFOTEXTFILES", "folder"}, "history folder", 0},
  };
  for (const TCase& c : cases) {
    batch.Calls.clear();
    // Run() is not used here, because it would replace the manager and lose DeferBatch, which has
    // to be set before parsing.
    manager = CRunManager();
    manager.DeferBatch = true;
    settings = TShellRunSettings();
    EXPECT_EQ(manager.ParseCommandLine(c.Arguments, settings), 0) << c.Call;
    EXPECT_TRUE(settings.BatchWithHiddenWindow) << c.Call;
    // The design named after the verb belongs to the batch routine and is not opened in the window
    // as well.
    EXPECT_FALSE(settings.DesignFileGiven) << c.Call;
    EXPECT_TRUE(batch.Calls.empty()) << "nothing runs before the window stands";
    EXPECT_EQ(manager.RunBatch(), c.Exit);
    EXPECT_EQ(batch.Calls, std::vector<AnsiString>{c.Call});
  }
  // A failed design of the folder fails the run; the text files run at once without deferring.
  batch.Calls.clear();
  batch.Fail = "broken";
  // Here GeneratePricingHistory returns false without throwing, and the exit code is the same as
  // for a thrown error.
  EXPECT_EQ(Run({"generatefabinfotextfiles", "folder"}), 1);
  EXPECT_EQ(manager.ExitCode(), kRunExitBatchFailed);
  EXPECT_EQ(batch.Calls, std::vector<AnsiString>{"history folder"});
  // Only the verbs that show no window run without a display.
  EXPECT_TRUE(IsWindowlessBatchRun({"GenerateFabInfo", "a.zov"}));
  EXPECT_TRUE(IsWindowlessBatchRun({"generatefabinfotextfiles", "folder"}));
  EXPECT_FALSE(IsWindowlessBatchRun({"GENERATEPRICINGHISTORYREPORT", "folder", "r.txt"}));
  // The verb alone is not enough: without a design it does not count as a windowless run.
  EXPECT_FALSE(IsWindowlessBatchRun({"GenerateFabInfo"}));
  EXPECT_FALSE(IsWindowlessBatchRun({"a.zov", "b.zov"}));
}
