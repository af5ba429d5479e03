/*
 * Checks how message text is split into lines, which captions the message kinds have, how
 * questions from a worker thread reach the dialogs, and how the cursor stack restores the cursor.
 * For the worker test a scripted service is installed globally; it records each question and
 * returns a prepared answer, which travels back to the worker. The dialog service and the screen
 * cursor are shared state, so the tests that change them put them back.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "foundation/adv_thread.h"
#include "foundation/cursor_stack.h"
#include "foundation/message_dialog.h"
#include "support/worker.h"

namespace {

TEST(MessageLines, AreSplitTrimmedAndKeptAsTheDialogShowsThem) {
  struct Case {
    const char* text;
    std::vector<AnsiString> lines;
  } cases[] = {
      {"a\r\nb\n\n", {"a", "b", ""}},
      {"a\n", {"a"}},
      {"", {}},
      {"  first \t\r\n\tsecond  ", {"first", "second"}},
      {"\n\n", {"", ""}},
      {"only\r", {"only"}},
  };
  // A line feed ends a line and does not begin another, so "a\n" gives one line. Trimming also
  // removes a carriage return that has no line feed after it.
  for (const Case& c : cases) EXPECT_EQ(SplitMessageLines(c.text), c.lines) << c.text;
}

TEST(MessageKinds, HaveTheirCaptions) {
  EXPECT_STREQ(MessageKindCaption(mkError), "Error");
  EXPECT_STREQ(MessageKindCaption(mkExpertNotice), "Expert Notice");
  EXPECT_STREQ(MessageKindCaption(mkWarning), "Warning");
  EXPECT_STREQ(MessageKindCaption(mkInformation), "Information");
}

// Answers as a user would and notes where and what it was asked.
class ScriptedDialogs : public MessageDialogService {
public:
  int ShowMessage(TMessageKind kind, const AnsiString& text, const TCorrectButtonInfo* autoInfo,
                  const TCorrectButtonInfo* manualInfo) override {
    Thread = std::this_thread::get_id();
    Kind = kind;
    Text = text;
    // Only the presence of the button info is noted, so no pointer to the caller's data is kept
    // after the call.
    HadAuto = autoInfo != nullptr;
    HadManual = manualInfo != nullptr;
    return Answer;
  }
  int ShowChoices(const AnsiString& text, const std::vector<AnsiString>& captions) override {
    Thread = std::this_thread::get_id();
    Text = text;
    Choices = captions;
    // Picks the last choice: two captions give index 1.
    return static_cast<int>(captions.size()) - 1;
  }
  bool Confirm(const AnsiString&) override { return true; }

  std::thread::id Thread;
  TMessageKind Kind = mkInformation;
  AnsiString Text;
  bool HadAuto = false, HadManual = false;
  std::vector<AnsiString> Choices;
  int Answer = crManualCorrect;
};

TEST(MessageDialog, WorkerMessagesRunOnTheMainThreadAndWaitForTheAnswer) {
  ScriptedDialogs dialogs;
  SetMessageDialogService(&dialogs);
  // Neither call is expected to return -5, so a question that was never answered shows up in the
  // checks.
  int answer = -5, choice = -5;
  TCorrectButtonInfo manual{"Enter value", ""};
  {
    Worker worker([&] {
      answer = ShowError("Hole too small", nullptr, &manual);
      choice = ShowExpertNoticeWithChoices("Which one?", {"Left", "Right"});
    });
    // The main thread is waiting here while the worker asks, so the wait itself has to run the
    // questions; otherwise both threads would wait for each other.
    worker.WaitFor();
  }
  // The service is a local object, so the global pointer must be reset before it goes out of
  // scope. The headless test also relies on no service being installed.
  SetMessageDialogService(nullptr);
  EXPECT_EQ(dialogs.Thread, std::this_thread::get_id());
  EXPECT_EQ(answer, crManualCorrect);
  EXPECT_EQ(dialogs.Kind, mkError);
  EXPECT_FALSE(dialogs.HadAuto);
  EXPECT_TRUE(dialogs.HadManual);
  EXPECT_EQ(choice, 1);
  EXPECT_EQ(dialogs.Choices, (std::vector<AnsiString>{"Left", "Right"}));
}

TEST(MessageDialog, HeadlessDialogAnswersOkAndNoChoice) {
  EXPECT_EQ(ShowError("x"), crNone);
  EXPECT_EQ(ShowExpertNoticeWithChoices("x", {"a"}), -1);
  EXPECT_FALSE(ShowConfirmation("x"));
}

TEST(CursorStack, PushAndPopRestoreTheCursorOnlyOnTheMainThread) {
  ScreenCursorService& screen = GetScreenCursorService();
  screen.SetCursor(-21);
  PushHourglass();
  EXPECT_EQ(screen.GetCursor(), crHourGlass);

  const std::int32_t depth = CursorsManager().Depth();
  // Two pushes and one pop are unbalanced on purpose of the check: if worker calls counted, the
  // depth would end one higher.
  Worker worker([] {
    PushHourglass();
    PushCursor();
    PopCursor();
  });
  worker.WaitFor();
  EXPECT_EQ(CursorsManager().Depth(), depth);
  EXPECT_EQ(screen.GetCursor(), crHourGlass);

  PopCursor();
  EXPECT_EQ(screen.GetCursor(), -21);
  PopCursor();  // empty: nothing happens
  EXPECT_EQ(screen.GetCursor(), -21);
  EXPECT_EQ(CursorsManager().Depth(), 0);
  screen.SetCursor(crDefault);
}

}  // namespace
