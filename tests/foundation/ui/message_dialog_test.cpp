/*
 * Tests the message box as a user meets it: captions, images, buttons, answers, keyboard, wrapping
 * and size, together with the hourglass cursor. Show calls block until the box closes, so each
 * test first arms a timer that inspects the box and presses a button from inside its event loop.
 * What it saw is copied into locals and checked after the call returns. Calls from a worker thread
 * are answered on the main thread, which has to keep processing events meanwhile.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <functional>

#include "foundation/adv_thread.h"
#include "foundation/cursor_stack.h"
#include "foundation/message_dialog.h"
#include "foundation/ui/error_form.h"
#include "foundation/ui/foundation_ui.h"
#include "ui/support/qt_application.h"
#include "support/worker.h"

namespace {

const bool kFoundationUi = UseFoundationUi();

// Acts on the message dialog as soon as it is up, as the user would.
void WhenDialogShows(std::function<void(TErrorForm*)> act) {
  // Polls every 5 ms and acts once, on the first visible box. The action has to close the box
  // itself, otherwise the blocked show call would not return. The timer must be armed before that
  // call.
  auto* timer = new QTimer;
  timer->setInterval(5);
  QObject::connect(timer, &QTimer::timeout, [timer, act] {
    auto* form = qobject_cast<TErrorForm*>(QApplication::activeModalWidget());
    if (!form || !form->isVisible()) return;
    timer->stop();
    timer->deleteLater();
    act(form);
  });
  timer->start();
}

void Click(QPushButton* b) { QTest::mouseClick(b, Qt::LeftButton); }

struct Seen {
  QString caption;
  bool error = false, warning = false, information = false;
  bool ok = false, autoBtn = false, manual = false;
};
// Has to be called while the box is up, because isVisible is false for children of a closed
// window.
Seen Look(TErrorForm* f) {
  return Seen{f->windowTitle(),  f->ErrorImage->isVisible(),    f->WarningImage->isVisible(),
              f->InformationImage->isVisible(), f->OkBtn->isVisible(), f->AutoCorrectBtn->isVisible(),
              f->ManualCorrectBtn->isVisible()};
}

// Expert notice and warning share an image and differ in the caption alone.
TEST(MessageDialogUi, EachKindHasItsCaptionAndImageAndOnlyOk) {
  struct Case {
    std::function<void()> show;
    const char* caption;
    bool error, warning, information;
  } cases[] = {
      {[] { ShowError("e"); }, "Error", true, false, false},
      {[] { ShowExpertNotice("n"); }, "Expert Notice", false, true, false},
      {[] { ShowWarning("w"); }, "Warning", false, true, false},
      {[] { ShowInformation("i"); }, "Information", false, false, true},
  };
  for (const Case& c : cases) {
    Seen seen;
    WhenDialogShows([&](TErrorForm* f) {
      seen = Look(f);
      Click(f->OkBtn);
    });
    // Returns after the click, so the fields of seen are filled by then.
    c.show();
    EXPECT_EQ(seen.caption, c.caption);
    EXPECT_EQ(seen.error, c.error) << c.caption;
    EXPECT_EQ(seen.warning, c.warning) << c.caption;
    EXPECT_EQ(seen.information, c.information) << c.caption;
    EXPECT_TRUE(seen.ok);
    EXPECT_FALSE(seen.autoBtn);
    EXPECT_FALSE(seen.manual);
  }
}

TEST(MessageDialogUi, CorrectionButtonsStandCentredAndEachGivesItsAnswer) {
  // A caption longer than the button's designed width widens it.
  const TCorrectButtonInfo autoInfo{"Move the hole away from the edge", "Moves the hole"};
  const TCorrectButtonInfo manualInfo{"Enter radius", "Type a new radius"};
  struct Case {
    // Object name of the button to press, looked up in the form.
    const char* press;
    int answer;
  } cases[] = {{"OkBtn", crNone}, {"AutoCorrectBtn", crAutoCorrect}, {"ManualCorrectBtn", crManualCorrect}};
  for (const Case& c : cases) {
    QRect ok, au, ma;
    int width = 0;
    QString autoText, manualText, manualHint;
    bool captionsWhole = false;
    WhenDialogShows([&](TErrorForm* f) {
      // A button at least as wide as its size hint shows its caption uncut.
      captionsWhole = f->AutoCorrectBtn->width() >= f->AutoCorrectBtn->sizeHint().width() &&
                      f->ManualCorrectBtn->width() >= f->ManualCorrectBtn->sizeHint().width();
      ok = f->OkBtn->geometry();
      au = f->AutoCorrectBtn->geometry();
      ma = f->ManualCorrectBtn->geometry();
      width = f->ButtonsPanel->width();
      autoText = f->AutoCorrectBtn->text();
      manualText = f->ManualCorrectBtn->text();
      manualHint = f->ManualCorrectBtn->toolTip();
      Click(f->findChild<QPushButton*>(c.press));
    });
    // The return value tells which button closed the box.
    EXPECT_EQ(ShowError("Hole too close to the edge", &autoInfo, &manualInfo), c.answer) << c.press;
    EXPECT_EQ(autoText, "Move the hole away from the edge");
    EXPECT_TRUE(captionsWhole);
    EXPECT_EQ(manualText, "Enter radius");
    EXPECT_EQ(manualHint, "Type a new radius");
    // QRect::right() is the last pixel inside, so one is added to get the edge. A button at 100
    // with width 75 has right() 174, and with a gap of 5 the next one starts at 180.
    EXPECT_EQ(au.left(), ok.right() + 1 + 5);
    EXPECT_EQ(ma.left(), au.right() + 1 + 5);
    // The space left of OK equals the space right of the last button. One pixel of tolerance
    // covers an odd remainder.
    EXPECT_NEAR(ok.left(), width - (ma.right() + 1), 1) << "the row is centred";
  }
}

TEST(MessageDialogUi, ManualButtonAloneKeepsItsCaptionWhenGivenNone) {
  // Empty texts keep the button's built-in caption and hint, while a null pointer, as for the
  // automatic button below, hides the button.
  const TCorrectButtonInfo manualInfo{"", ""};
  Seen seen;
  QString caption, hint;
  bool captionWhole = false;
  WhenDialogShows([&](TErrorForm* f) {
    seen = Look(f);
    caption = f->ManualCorrectBtn->text();
    hint = f->ManualCorrectBtn->toolTip();
    // "Correct Manually" is read whole, not cut at both ends.
    captionWhole = f->ManualCorrectBtn->width() >= f->ManualCorrectBtn->sizeHint().width();
    Click(f->ManualCorrectBtn);
  });
  EXPECT_EQ(ShowExpertNotice("Radius too small", nullptr, &manualInfo), crManualCorrect);
  EXPECT_TRUE(captionWhole);
  EXPECT_TRUE(seen.ok);
  EXPECT_FALSE(seen.autoBtn);
  EXPECT_TRUE(seen.manual);
  EXPECT_EQ(caption, "Correct Manually");
  EXPECT_EQ(hint, "Press this button to manually correct this error by entering a new value.");

  // The next message shows nothing of this one.
  WhenDialogShows([&](TErrorForm* f) {
    seen = Look(f);
    Click(f->OkBtn);
  });
  ShowWarning("next");
  // The manual button was visible in the message before, so this shows that its state isn't
  // carried over.
  EXPECT_FALSE(seen.manual);
  EXPECT_FALSE(seen.autoBtn);
}

TEST(MessageDialogUi, EnterAndEscapeAnswerOkOrNoChoice) {
  const TCorrectButtonInfo autoInfo{"Fix", ""};
  for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
    WhenDialogShows([key](TErrorForm* f) {
      // Focus is put on the correction button to show that Enter doesn't press it; the answer is
      // still that of OK.
      f->AutoCorrectBtn->setFocus();
      QTest::keyClick(f->AutoCorrectBtn, key);
    });
    EXPECT_EQ(ShowError("x", &autoInfo, nullptr), crNone) << key;

    WhenDialogShows([key](TErrorForm* f) {
      // Keys go to whichever widget has the focus, or to the form if none has.
      QWidget* focused = QApplication::focusWidget();
      QTest::keyClick(focused ? focused : f, key);
    });
    // -1 stands for no choice, distinct from the indexes 0 and 1 of the two entries.
    EXPECT_EQ(ShowExpertNoticeWithChoices("Which?", {"One", "Two"}), -1) << key;
  }
}

TEST(MessageDialogUi, ChoicesStandRightAlignedInListOrder) {
  std::vector<QRect> boxes;
  std::vector<QString> texts;
  int width = 0;
  bool okVisible = true;
  WhenDialogShows([&](TErrorForm* f) {
    width = f->ButtonsPanel->width();
    okVisible = f->OkBtn->isVisible();
    for (int i = 0; i < 3; ++i) {
      // Choice buttons are named by their index in the list, starting at ChoiceBtn0.
      auto* b = f->findChild<QPushButton*>(QString("ChoiceBtn%1").arg(i));
      boxes.push_back(b->geometry());
      texts.push_back(b->text());
    }
    Click(f->findChild<QPushButton*>("ChoiceBtn1"));
  });
  // The answer is the index of the pressed choice, here 1 for "Replace all".
  EXPECT_EQ(ShowExpertNoticeWithChoices("Several fabricators can make this part.", {"Keep", "Replace all", "Cancel"}),
            1);
  EXPECT_FALSE(okVisible);
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(texts, (std::vector<QString>{"Keep", "Replace all", "Cancel"}));
  // The row is laid out from the right: the last button ends 10 pixels before the panel's edge,
  // and the others stand to its left with gaps of 5.
  EXPECT_EQ(boxes[2].right() + 1, width - 10);
  EXPECT_EQ(boxes[1].right() + 1 + 5, boxes[2].left());
  EXPECT_EQ(boxes[0].right() + 1 + 5, boxes[1].left());
}

TEST(MessageDialogUi, LongLinesWrapAndEveryLineStaysVisible) {
  QString word = "clearance ";
  AnsiString longLine;
  // Forty times ten characters gives a line of 400, too long for a box limited to about half the
  // screen.
  for (int i = 0; i < 40; ++i) longLine += word.toStdString();
  const AnsiString text = "The hole is too close:\r\n" + longLine + "\n" + longLine + "\nLast line";
  const int screenWidth = QGuiApplication::primaryScreen()->availableGeometry().width();
  int formWidth = 0, scrollMax = -1, blocks = 0;
  qreal docHeight = 0;
  int memoHeight = 0;
  WhenDialogShows([&](TErrorForm* f) {
    formWidth = f->width();
    scrollMax = f->SummaryMemo->verticalScrollBar()->maximum();
    docHeight = f->SummaryMemo->document()->size().height();
    memoHeight = f->SummaryMemo->viewport()->height();
    blocks = f->SummaryMemo->document()->blockCount();
    Click(f->OkBtn);
  });
  ShowError(text);
  EXPECT_LE(formWidth, screenWidth / 2 + 26);
  // The text has four paragraphs; the \r\n counts as one break, not two.
  EXPECT_EQ(blocks, 4);
  // A scroll range of 0 means the whole text fits in the memo.
  EXPECT_EQ(scrollMax, 0);
  EXPECT_LE(docHeight, memoHeight + 1);
  // Four paragraphs without wrapping would need less than this, so the height must include the
  // wrapped lines.
  EXPECT_GT(memoHeight, 6 * QFontMetrics(QApplication::font()).height()) << "the wrapped lines are counted";
}

TEST(MessageDialogUi, TextTallerThanTheScreenScrollsInsideIt) {
  AnsiString text;
  for (int i = 0; i < 200; ++i) text += "Line " + std::to_string(i) + "\n";
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  int height = 0, scrollMax = 0;
  WhenDialogShows([&](TErrorForm* f) {
    // The frame is included, since the title bar has to fit on the screen too.
    height = f->frameGeometry().height();
    scrollMax = f->SummaryMemo->verticalScrollBar()->maximum();
    Click(f->OkBtn);
  });
  ShowWarning(text);
  EXPECT_LE(height, area.height());
  // The 200 lines can't all fit, so the memo has to scroll instead of the box growing past the
  // screen.
  EXPECT_GT(scrollMax, 0);
}

TEST(MessageDialogUi, ShortTextKeepsTheMinimumSizeAndEmptyLinesCount) {
  int height = 0, blocks = 0;
  WhenDialogShows([&](TErrorForm* f) {
    height = f->height();
    blocks = f->SummaryMemo->document()->blockCount();
    Click(f->OkBtn);
  });
  ShowInformation("a\r\nb\n\n");
  // The blocks are "a", "b" and one empty line. The final newline ends that line and doesn't open
  // a fourth.
  EXPECT_EQ(blocks, 3);
  EXPECT_GE(height, 120);

  WhenDialogShows([&](TErrorForm* f) {
    height = f->height();
    // An empty document still counts one block, so the text itself is tested to report 0.
    blocks = f->SummaryMemo->toPlainText().isEmpty() ? 0 : f->SummaryMemo->document()->blockCount();
    Click(f->OkBtn);
  });
  ShowInformation("");
  EXPECT_EQ(blocks, 0);
  // With no text the box has exactly its minimum height, 120.
  EXPECT_EQ(height, 120);
}

TEST(MessageDialogUi, WorkerWaitsForTheAnswerGivenOnTheMainThread) {
  const TCorrectButtonInfo autoInfo{"Fix", ""};
  // Atomic because the worker writes it while the main thread reads it. It keeps -1 until the
  // worker's call returns.
  std::atomic<int> answer{-1};
  bool shownOnMain = false;
  WhenDialogShows([&](TErrorForm* f) {
    // Both the code running here and the form itself must belong to the main thread, as widgets
    // may not be used from another.
    shownOnMain = IsMainThread() && f->thread() == QThread::currentThread();
    EXPECT_EQ(answer.load(), -1) << "the worker is still waiting";
    Click(f->AutoCorrectBtn);
  });
  Worker worker([&] { answer = ShowError("from the worker", &autoInfo, nullptr); });
  // The main thread's event loop serves the worker's call.
  EXPECT_TRUE(QTest::qWaitFor([&] { return worker.Finished(); }, 10000));
  EXPECT_TRUE(shownOnMain);
  EXPECT_EQ(answer.load(), crAutoCorrect);
}

TEST(CursorStackUi, HourglassIsTheOverrideCursorUntilPopped) {
  // The override cursor is shared by the whole application, so the test needs a clean start for
  // its later checks to mean anything.
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  PushHourglass();
  ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
  Worker worker([] { PopCursor(); });
  // The worker must have finished its attempt before the cursor is looked at.
  worker.WaitFor();
  EXPECT_NE(QGuiApplication::overrideCursor(), nullptr) << "a worker pops nothing";
  PopCursor();
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

}  // namespace

TEST(MessageDialogUi, TheFirstShowingIsAsTallAsItsTextNeeds) {
  // Two lines that wrap at the dialog's width: the window fits them the first time as after.
  const char* text =
      "Error: No fabrication machines are used in your design.\nPlease specify a machine for each line using Line | "
      "Machine.";
  // One form serves both showings, so the first can be compared with a later one of the same box.
  TErrorForm form(nullptr);
  int heights[2] = {0, 0};
  // Taken by reference, so each round stores its height in the array.
  for (int& height : heights) {
    WhenDialogShows([&](TErrorForm* f) {
      height = f->height();
      Click(f->OkBtn);
    });
    form.ExecuteMessage(mkWarning, text);
  }
  EXPECT_EQ(heights[0], heights[1]);
  // Equal heights alone could both be too large, so an upper limit is checked as well.
  EXPECT_LT(heights[0], 180);
}

// The box shows the text in fonts other than those it was measured in (a desktop's style or
// font scale applied on showing): it grows until every line is inside it.
TEST(MessageDialogUi, ABoxWhoseTextShowsLargerThanMeasuredGrowsToIt) {
  TErrorForm form(nullptr);
  // Sizes the box for the text without showing it, which gives the height measured in the original
  // font.
  form.Prepare("Error loading design.\n\nThe design file is damaged or incomplete: Damaged group record", mkError);
  const int measured = form.height();
  QFont larger = form.SummaryMemo->font();
  larger.setPointSizeF(larger.pointSizeF() * 1.8);
  // Changed after the measuring, so the stored size no longer suits the text when the box is
  // shown.
  form.SummaryMemo->setFont(larger);
  form.show();
  // Lets the pending layout and resize events run before the sizes are read.
  QApplication::processEvents();
  EXPECT_GT(form.height(), measured);
  EXPECT_LE(form.SummaryMemo->document()->size().height(), form.SummaryMemo->viewport()->height() + 1);
  EXPECT_EQ(form.SummaryMemo->verticalScrollBar()->maximum(), 0);
  // The memo's position is relative to its panel, so the panel's y is added to compare it with the
  // button row in the form's coordinates.
  EXPECT_LE(form.SummaryMemo->geometry().bottom() + form.MemoPanel->y(), form.ButtonsPanel->y()) << "above the buttons";
  form.hide();
}
