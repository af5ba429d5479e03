/*
 * Exercises two numeric edit fields, one with step buttons and one plain, mainly for when they
 * report a change. Text changes and steps emit OnChange at once when the delay is 0; otherwise
 * they start a pending event that fires after the interval, and a signal spy counts the results.
 * Leaving the field fires a pending event early, and SetSkipChange cancels it or, with none
 * pending, swallows the next change. The tests rely on real timers, so their waits are chosen
 * against the interval each one sets.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

#include "foundation/exceptions.h"
#include "foundation/ui/delayed_edit.h"
#include "foundation/ui/spin_edit.h"

namespace {

// Counts beeps through the virtual hook, so a test can tell a refused key or step from one that is
// dropped silently.
class CountingSpinEdit : public TCSpinEdit1 {
public:
  int beeps = 0;

protected:
  void Beep() override { ++beeps; }
};

class CountingDelayEdit : public TDelayEdit {
public:
  int beeps = 0;

protected:
  void Beep() override { ++beeps; }
};

// Waits until the pending change event fired (or the limit passed).
void WaitForEvent(QSignalSpy& spy, int count, int limitMs = 2000) {
  // The time limit keeps a missing event from hanging the run. Reaching it is not reported here,
  // so callers must check the spy or the text afterwards.
  QElapsedTimer t;
  t.start();
  while (spy.count() < count && t.elapsed() < limitMs) QTest::qWait(10);
}

TEST(SpinEdit, StartsAtZeroAndClampsOnlyWithLimits) {
  TCSpinEdit1 edit;
  EXPECT_EQ(edit.text(), "0");
  EXPECT_EQ(edit.Increment, 1);
  EXPECT_TRUE(edit.EditorEnabled);
  EXPECT_EQ(edit.GetFDelayInterval(), 0);
  edit.SetValue(-77);
  EXPECT_EQ(edit.GetValue(), -77);  // no limits when both are 0
  edit.MinValue = 1;
  edit.MaxValue = 100;
  // Both limits are inclusive: 1 and 100 pass unchanged, 0 and -5 rise to 1, and 250 drops to 100.
  struct Case {
    int in, out;
  } cases[] = {{0, 1}, {1, 1}, {50, 50}, {100, 100}, {250, 100}, {-5, 1}};
  for (const Case& c : cases) EXPECT_EQ(edit.CheckValue(c.in), c.out) << c.in;
  // GetValue skips leading blanks and reads digits up to the first other character. It does not
  // apply the limits: "abc" reads as 0 although MinValue is 1, and a number too large for an int
  // stops at the largest int.
  edit.setText("  42abc");
  EXPECT_EQ(edit.GetValue(), 42);
  edit.setText("abc");
  EXPECT_EQ(edit.GetValue(), 0);
  edit.setText("99999999999");
  EXPECT_EQ(edit.GetValue(), 2147483647);
  // A rejected interval must leave the old one in place, which the check for 0 after the catch
  // confirms.
  try {
    edit.SetFDelayInterval(-1);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Value must be positive");
  }
  EXPECT_EQ(edit.GetFDelayInterval(), 0);
}

TEST(SpinEdit, QuickStepsFireOneDelayedEvent) {
  TCSpinEdit1 edit;
  edit.SetFDelayInterval(100);
  QSignalSpy spy(&edit, &TCSpinEdit1::OnChange);
  // Each 30 ms pause is shorter than the 100 ms delay, but five of them take at least 150 ms. No
  // event by the end of the loop therefore means that every click restarts the delay.
  for (int i = 0; i < 5; ++i) {
    edit.Button()->UpButton()->click();
    QTest::qWait(30);
  }
  EXPECT_EQ(edit.GetValue(), 5);
  EXPECT_EQ(spy.count(), 0);
  WaitForEvent(spy, 1);
  EXPECT_EQ(spy.count(), 1);
  // Waits longer than the interval, so a second event would have time to arrive.
  QTest::qWait(150);
  EXPECT_EQ(spy.count(), 1);
  // without a delay every step reports at once
  edit.SetFDelayInterval(0);
  edit.DownClick();
  EXPECT_EQ(spy.count(), 2);
  EXPECT_EQ(edit.GetValue(), 4);
}

TEST(SpinEdit, ATypedValueBeyondTheLimitsIsPulledBackWhenTheDelayExpires) {
  TCSpinEdit1 edit;
  edit.MinValue = 1;
  edit.MaxValue = 100;
  edit.SetFDelayInterval(50);
  edit.show();
  edit.setFocus();
  // The field starts with "0"; selecting it makes the typed digits replace it instead of joining
  // it.
  edit.selectAll();
  QSignalSpy spy(&edit, &TCSpinEdit1::OnChange);
  QTest::keyClicks(&edit, "250");
  WaitForEvent(spy, 1);
  EXPECT_EQ(edit.text(), "100");
  // Twice the interval, to catch a further event that the correction from 250 to 100 might start.
  QTest::qWait(100);
  EXPECT_EQ(spy.count(), 1);  // once, for the limited value
}

// The delayed check used to apply the limits even when there are none (both 0), so any typed
// value turned back into 0.
TEST(SpinEdit, DefaultLimitsAndADelayKeepTheTypedValue) {
  CountingSpinEdit edit;
  edit.SetFDelayInterval(30);
  edit.show();
  edit.setFocus();
  edit.selectAll();
  QSignalSpy spy(&edit, &TCSpinEdit1::OnChange);
  QTest::keyClicks(&edit, "5");
  WaitForEvent(spy, 1);
  EXPECT_EQ(spy.count(), 1);
  EXPECT_EQ(edit.text(), "5");
}

TEST(SpinEdit, LeavingTheFieldFiresThePendingEventAndLimitsTheValue) {
  QWidget form;
  auto* edit = new TCSpinEdit1(&form);
  auto* other = new QLineEdit(&form);
  other->move(0, 40);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  edit->MinValue = 1;
  edit->MaxValue = 100;
  // Five seconds is far longer than the steps below take, so the event counted after the focus
  // change comes from leaving the field and not from the timer.
  edit->SetFDelayInterval(5000);
  QSignalSpy spy(edit, &TCSpinEdit1::OnChange);
  edit->setFocus();
  edit->selectAll();
  QTest::keyClicks(edit, "7");
  EXPECT_TRUE(edit->ChangePending());
  other->setFocus();
  QApplication::processEvents();
  EXPECT_EQ(spy.count(), 1);
  EXPECT_FALSE(edit->ChangePending());

  // no delay: typing 0 and leaving sets the lower limit
  edit->SetFDelayInterval(0);
  edit->setFocus();
  edit->selectAll();
  QTest::keyClicks(edit, "0");
  other->setFocus();
  QApplication::processEvents();
  EXPECT_EQ(edit->text(), "1");
}

TEST(SpinEdit, SkipChangeSwallowsOneChangeOrCancelsThePendingOne) {
  TCSpinEdit1 edit;
  QSignalSpy spy(&edit, &TCSpinEdit1::OnChange);
  // Nothing is pending here, so the call arms the skip: "12" passes unreported and uses it up, and
  // "13" is reported.
  edit.SetSkipChange(true);
  edit.setText("12");
  EXPECT_EQ(spy.count(), 0);
  edit.setText("13");
  EXPECT_EQ(spy.count(), 1);

  edit.SetFDelayInterval(40);
  edit.setText("14");
  ASSERT_TRUE(edit.ChangePending());
  edit.SetSkipChange(true);  // cancels; does not arm
  EXPECT_FALSE(edit.ChangePending());
  EXPECT_FALSE(edit.SkipChange());
  QTest::qWait(80);
  EXPECT_EQ(spy.count(), 1);
  edit.setText("15");  // the next change reports normally
  WaitForEvent(spy, 2);
  EXPECT_EQ(spy.count(), 2);
}

TEST(SpinEdit, OnlyDigitsReachTheText) {
  CountingSpinEdit edit;
  edit.show();
  edit.setFocus();
  edit.setText("");
  QTest::keyClicks(&edit, "1-+a2");
  EXPECT_EQ(edit.text(), "12");
  EXPECT_EQ(edit.beeps, 1);  // the letter; '-' and '+' are dropped silently
  QTest::keyClick(&edit, Qt::Key_Backspace);
  EXPECT_EQ(edit.text(), "1");
  // The arrow keys step the value like the buttons: 1 goes up to 2, then two steps down end at 0.
  QTest::keyClick(&edit, Qt::Key_Up);
  EXPECT_EQ(edit.text(), "2");
  QTest::keyClick(&edit, Qt::Key_Down);
  QTest::keyClick(&edit, Qt::Key_Down);
  EXPECT_EQ(edit.text(), "0");

  // With the editor disabled the accepted set shrinks to 0, 1, plus, minus and comma. Typing
  // "0123" then keeps "01" and beeps once each for 2 and 3.
  edit.EditorEnabled = false;
  struct Case {
    char c;
    bool valid;
  } cases[] = {{'0', true}, {'1', true}, {'2', false}, {'9', false}, {'+', true}, {'-', true},
               {',', true}, {'.', false}, {'\b', false}, {'a', false}};
  for (const Case& c : cases) EXPECT_EQ(edit.IsValidChar(static_cast<char32_t>(c.c)), c.valid) << c.c;
  edit.setText("");
  // The counter still holds the beep from the letter typed earlier, so the check compares with
  // this starting point.
  const int before = edit.beeps;
  QTest::keyClicks(&edit, "0123");
  EXPECT_EQ(edit.text(), "01");
  EXPECT_EQ(edit.beeps, before + 2);
}

TEST(SpinEdit, ReadOnlyFieldsBeepInsteadOfStepping) {
  CountingSpinEdit edit;
  edit.setReadOnly(true);
  edit.UpClick();
  edit.DownClick();
  EXPECT_EQ(edit.text(), "0");
  EXPECT_EQ(edit.beeps, 2);
}

TEST(SpinEdit, TheButtonPairStepsByKeysAndSpaceRepeatsTheLastButton) {
  TCSpinEdit1 edit;
  TCSpinButton1* pair = edit.Button();
  EXPECT_EQ(pair->FocusedButton(), pair->UpButton());
  QTest::keyClick(pair, Qt::Key_Space);  // the up button to begin with
  EXPECT_EQ(edit.GetValue(), 1);
  QTest::keyClick(pair, Qt::Key_Down);
  EXPECT_EQ(edit.GetValue(), 0);
  QTest::keyClick(pair, Qt::Key_Space);  // now the down button
  EXPECT_EQ(edit.GetValue(), -1);
  // Up raises -1 to 0 and makes the up button the current one again, so the following Space ends
  // at 1.
  QTest::keyClick(pair, Qt::Key_Up);
  QTest::keyClick(pair, Qt::Key_Space);
  EXPECT_EQ(edit.GetValue(), 1);
  // the button halves overlap by one pixel
  edit.show();
  pair->resize(15, 24);
  // For a height of 24 the upper button covers pixel rows 0 to 11 and the lower one rows 11 to 23,
  // so the heights 12 + 13 add up to one more than the whole.
  EXPECT_EQ(pair->UpButton()->geometry(), QRect(0, 0, 15, 12));
  EXPECT_EQ(pair->DownButton()->geometry(), QRect(0, 11, 15, 13));
}

TEST(DelayEdit, DigitsOnlyWithTheDelayedEvent) {
  CountingDelayEdit edit;
  edit.show();
  edit.setFocus();
  QSignalSpy spy(&edit, &TDelayEdit::OnChange);
  QTest::keyClicks(&edit, "4x2");
  EXPECT_EQ(edit.text(), "42");
  EXPECT_EQ(edit.beeps, 1);
  EXPECT_EQ(spy.count(), 2);  // no delay: each change at once

  edit.SetFDelayInterval(40);
  // Both keys arrive within one 40 ms interval, so they share a single event and the count goes
  // from 2 to 3.
  QTest::keyClicks(&edit, "12");
  EXPECT_EQ(spy.count(), 2);
  WaitForEvent(spy, 3);
  QTest::qWait(60);
  EXPECT_EQ(spy.count(), 3);
  EXPECT_THROW(edit.SetFDelayInterval(-1), Exception);

  // The earlier event has already fired, so this arms the skip, and the change to "9" stays
  // unreported even after the delay has run out.
  edit.SetSkipChange(true);
  edit.setText("9");
  QTest::qWait(60);
  EXPECT_EQ(spy.count(), 3);
}

}  // namespace
