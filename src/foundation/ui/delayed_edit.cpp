/*
 * Filters typed characters through IsValidChar and turns the edit's own textChanged into OnChange,
 * at once or after the interval, as delay_ decides. The text change and the timer's timeout both
 * ask delay_ first and emit only when it answers true.
 */
#include "foundation/ui/delayed_edit.h"

#include <QApplication>
#include <QKeyEvent>

TDelayEdit::TDelayEdit(QWidget* parent) : QLineEdit(parent), delay_(this, [this] { OnDelayTimer(); }) {
  connect(this, &QLineEdit::textChanged, this, [this] { Change(); });
}

void TDelayEdit::SetFDelayInterval(int milliseconds) { delay_.SetInterval(milliseconds); }

int TDelayEdit::GetFDelayInterval() const { return delay_.Interval(); }

bool TDelayEdit::ChangePending() const { return delay_.Pending(); }

void TDelayEdit::SetSkipChange(bool skip) { delay_.SetSkip(skip); }

bool TDelayEdit::IsValidChar(char32_t c) const { return (c >= '0' && c <= '9') || c == 8; }

void TDelayEdit::Beep() { QApplication::beep(); }

void TDelayEdit::keyPressEvent(QKeyEvent* event) {
  const QString text = event->text();
  // A key without text, such as an arrow, gives 0; that counts as not printable, so the key
  // reaches QLineEdit and still moves the cursor.
  const char32_t c = text.isEmpty() ? 0 : text.toUcs4().value(0);
  // only printable characters are filtered; shortcuts and the dialog's keys pass
  const bool printable = c >= 32 && c != 127;
  if (printable && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) && !IsValidChar(c)) {
    Beep();
    return;
  }
  QLineEdit::keyPressEvent(event);
}

void TDelayEdit::focusOutEvent(QFocusEvent* event) {
  if (delay_.Pending()) OnDelayTimer();  // the pending event fires before the focus moves
  QLineEdit::focusOutEvent(event);
}

void TDelayEdit::Change() {
  if (delay_.TextChanged()) emit OnChange();
}

void TDelayEdit::OnDelayTimer() {
  if (delay_.TimedOut()) emit OnChange();
}
