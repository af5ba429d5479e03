#include "foundation/ui/delayed_edit.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>

#include "foundation/exceptions.h"

TDelayEdit::TDelayEdit(QWidget* parent) : QLineEdit(parent) {
  FDelayTimer = new QTimer(this);
  FDelayTimer->setSingleShot(true);
  FDelayTimer->setInterval(0);
  connect(FDelayTimer, &QTimer::timeout, this, [this] { OnDelayTimer(); });
  connect(this, &QLineEdit::textChanged, this, [this] { Change(); });
}

void TDelayEdit::SetFDelayInterval(int milliseconds) {
  if (milliseconds < 0) throw Exception("Value must be positive");
  if (FDelayTimer->interval() != milliseconds) FDelayTimer->setInterval(milliseconds);
}

int TDelayEdit::GetFDelayInterval() const { return FDelayTimer->interval(); }

bool TDelayEdit::ChangePending() const { return FDelayTimer->isActive(); }

void TDelayEdit::SetSkipChange(bool skip) {
  if (skip == FSkipChange) return;
  if (skip && FDelayTimer->isActive()) {
    FDelayTimer->stop();  // cancels the pending event
    return;
  }
  FSkipChange = skip;
}

bool TDelayEdit::IsValidChar(char32_t c) const { return (c >= '0' && c <= '9') || c == 8; }

void TDelayEdit::Beep() { QApplication::beep(); }

void TDelayEdit::keyPressEvent(QKeyEvent* event) {
  const QString text = event->text();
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
  if (FDelayTimer->isActive()) OnDelayTimer();  // the pending event fires before the focus moves
  QLineEdit::focusOutEvent(event);
}

void TDelayEdit::Change() {
  if (FSkipChange) {
    FDelayTimer->stop();
    FSkipChange = false;
    return;
  }
  if (FDelayTimer->interval() > 0) {
    FDelayTimer->start();
    return;
  }
  FDelayTimer->stop();
  emit OnChange();
}

void TDelayEdit::OnDelayTimer() {
  FDelayTimer->stop();
  if (FSkipChange) {
    FSkipChange = false;
    return;
  }
  emit OnChange();
}
