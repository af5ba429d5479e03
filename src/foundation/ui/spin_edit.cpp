/*
 * Implements an integer field with an up and a down button inside its right edge. A button click
 * or an arrow key ends in UpClick or DownClick, which step the value through SetValue; this sets
 * the text, and textChanged leads to Change. There delay_ decides whether OnChange is emitted at
 * once or later from OnDelayTimer, which first pulls the value into the limits. Typed keys pass a
 * filter before they reach the line edit.
 */
#include "foundation/ui/spin_edit.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QMenu>
#include <QPainter>

#include <climits>
#include <cstdlib>

// ----- the auto-repeating button -----

TTimerSpeedButton1::TTimerSpeedButton1(QWidget* parent) : QToolButton(parent) {
  // While the button is held, Qt repeats the pressed and clicked signals, so each repeat makes one
  // more step.
  setAutoRepeat(true);
  setAutoRepeatDelay(400);
  setAutoRepeatInterval(100);
  setFocusPolicy(Qt::NoFocus);
  setAutoRaise(false);
}

void TTimerSpeedButton1::paintEvent(QPaintEvent* event) {
  QToolButton::paintEvent(event);
  if (!FocusRect) return;
  QPainter painter(this);
  painter.setPen(QPen(palette().color(QPalette::WindowText), 1, Qt::DotLine));
  // drawRect with a one-pixel pen covers one pixel more than the rectangle's width, hence 4 on the
  // right and below against 3 on the left and above. At width 20 the frame runs from x = 3 to x =
  // 16, which leaves 3 pixels free on both sides.
  QRect r = rect().adjusted(3, 3, -4, -4);
  if (isDown()) r.translate(1, 1);
  painter.drawRect(r);
}

// ----- the button pair -----

TCSpinButton1::TCSpinButton1(QWidget* parent) : QWidget(parent) {
  up_ = new TTimerSpeedButton1(this);
  down_ = new TTimerSpeedButton1(this);
  focused_ = up_;
  up_->setArrowType(Qt::UpArrow);
  down_->setArrowType(Qt::DownArrow);
  // pressed comes before clicked, so focused_ and the keyboard focus are up to date when the step
  // is made.
  connect(up_, &QToolButton::pressed, this, [this] { BtnPressed(up_); });
  connect(down_, &QToolButton::pressed, this, [this] { BtnPressed(down_); });
  connect(up_, &QToolButton::clicked, this, [this] { emit OnUpClick(); });
  connect(down_, &QToolButton::clicked, this, [this] { emit OnDownClick(); });
  setFocusPolicy(Qt::NoFocus);
  resize(20, 25);
}

void TCSpinButton1::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const int w = std::max(width(), 15), h = height();
  // At height 25 the upper button gets 12 pixels; the lower one starts at 11 and is 14 high, so it
  // ends exactly at the bottom edge.
  up_->setGeometry(0, 0, w, h / 2);
  down_->setGeometry(0, up_->height() - 1, w, h - up_->height() + 1);  // the halves overlap by one
}

// click() emits pressed as well, so BtnPressed also runs for these keys. focused_ is set
// beforehand because click() does nothing on a disabled button.
void TCSpinButton1::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Space: focused_->click(); return;
    case Qt::Key_Up: focused_ = up_; up_->click(); return;
    case Qt::Key_Down: focused_ = down_; down_->click(); return;
    default: QWidget::keyPressEvent(event);
  }
}

// FocusControl may be null. The mouse reason matters: TCSpinEdit1::focusInEvent selects the whole
// text for the other reasons.
void TCSpinButton1::BtnPressed(TTimerSpeedButton1* button) {
  focused_ = button;
  // a click on a button puts the focus into the field it steps
  if (FocusControl && (FocusControl->focusPolicy() & Qt::TabFocus) && FocusControl->isEnabled() &&
      !FocusControl->hasFocus())
    FocusControl->setFocus(Qt::MouseFocusReason);
}

// ----- the spin edit -----

TCSpinEdit1::TCSpinEdit1(QWidget* parent) : QLineEdit(parent), delay_(this, [this] { OnDelayTimer(); }) {
  button_ = new TCSpinButton1(this);
  button_->resize(15, 17);
  button_->FocusControl = this;
  connect(button_, &TCSpinButton1::OnUpClick, this, [this] { UpClick(); });
  connect(button_, &TCSpinButton1::OnDownClick, this, [this] { DownClick(); });
  // Set before textChanged is connected, so the initial text does not run Change.
  setText("0");
  connect(this, &QLineEdit::textChanged, this, [this] { Change(); });
  setAcceptDrops(false);  // dropped text would bypass the digits-only rule
  setMinimumHeight(GetMinHeight());
  setTextMargins(0, 0, button_->width() + 2, 0);
}

std::int32_t TCSpinEdit1::GetValue() const {
  // the C library's reading: leading blanks, an optional sign, digits; 0 when there are none
  const std::string t = text().toStdString();
  // strtoll stops at the first character that is no digit and saturates on overflow, and the
  // clamps then narrow the result: "99999999999" reads as 2147483647.
  long long v = std::strtoll(t.c_str(), nullptr, 10);
  if (v > INT32_MAX) v = INT32_MAX;
  if (v < INT32_MIN) v = INT32_MIN;
  return static_cast<std::int32_t>(v);
}

// Setting a different text emits textChanged, so a value set by code takes the same way through
// Change as a typed one; setting the same text emits nothing.
void TCSpinEdit1::SetValue(std::int32_t value) { setText(QString::number(CheckValue(value))); }

// Equal limits mean no limits, whatever their value. With limits 1 and 10, 0 becomes 1 and 25
// becomes 10; with 0 and 0 both stay as they are.
std::int32_t TCSpinEdit1::CheckValue(std::int32_t value) const {
  if (MinValue == MaxValue) return value;
  if (value < MinValue) return MinValue;
  if (value > MaxValue) return MaxValue;
  return value;
}

void TCSpinEdit1::SetFDelayInterval(int milliseconds) { delay_.SetInterval(milliseconds); }

int TCSpinEdit1::GetFDelayInterval() const { return delay_.Interval(); }

bool TCSpinEdit1::ChangePending() const { return delay_.Pending(); }

void TCSpinEdit1::SetSkipChange(bool skip) { delay_.SetSkip(skip); }

// Adds in 64 bits and stops at the ends of the 32-bit range, so 2147483647 stepped by 1 stays
// where it is instead of overflowing.
static std::int32_t Stepped(std::int32_t value, long long step) {
  long long v = value + step;
  if (v > INT32_MAX) v = INT32_MAX;
  if (v < INT32_MIN) v = INT32_MIN;
  return static_cast<std::int32_t>(v);
}

void TCSpinEdit1::UpClick() {
  if (isReadOnly())
    Beep();
  else
    SetValue(Stepped(GetValue(), Increment));
}

// Increment is widened before it is negated, since the lowest 32-bit value has no 32-bit opposite.
void TCSpinEdit1::DownClick() {
  if (isReadOnly())
    Beep();
  else
    SetValue(Stepped(GetValue(), -static_cast<long long>(Increment)));
}

void TCSpinEdit1::Beep() { QApplication::beep(); }

bool TCSpinEdit1::IsValidChar(char32_t c) const {
  // codes are compared as signed bytes: everything beyond ASCII counts as below 50
  const int code = c > 127 ? -1 : static_cast<int>(c);
  const QString sep = QLocale().decimalPoint();
  const bool isSeparator = sep.size() == 1 && sep[0].unicode() == c;
  // Being valid only means that no beep sounds; keyPressEvent decides what reaches the text. A
  // blank (32) is valid through code < 50, and so is a character beyond ASCII with its code of -1,
  // while 'A' (65) is not.
  bool valid = isSeparator || c == '+' || c == '-' || (c >= '0' && c <= '9') || (code < 50 && code != 13);
  if (valid && !EditorEnabled && (code >= 50 || code == 8 || code == 46)) valid = false;
  return valid;
}

// One character other than a digit refuses the whole clipboard: "12" may be pasted, "-5" and "1 2"
// may not.
bool TCSpinEdit1::CanPaste() const {
  if (!EditorEnabled || isReadOnly()) return false;
  const QString clip = QApplication::clipboard()->text();
  if (clip.isEmpty()) return false;
  for (QChar ch : clip)
    if (ch < '0' || ch > '9') return false;
  return true;
}

// The order of the tests matters: arrows step the value first, then the clipboard shortcuts are
// handled, because these carry control codes that the character filter below would judge
// differently.
void TCSpinEdit1::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Up) {
    UpClick();
    return;
  }
  if (event->key() == Qt::Key_Down) {
    DownClick();
    return;
  }
  // Copying and selecting change nothing; pasting and cutting only when the field may be typed
  // into, and a paste only of digits, so nothing but digits ever reaches the text.
  if (event->matches(QKeySequence::Copy) || event->matches(QKeySequence::SelectAll)) {
    QLineEdit::keyPressEvent(event);
    return;
  }
  if (event->matches(QKeySequence::Paste)) {
    if (CanPaste()) QLineEdit::keyPressEvent(event);
    return;
  }
  if (event->matches(QKeySequence::Cut)) {
    if (EditorEnabled && !isReadOnly()) QLineEdit::keyPressEvent(event);
    return;
  }
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      QLineEdit::keyPressEvent(event);  // the dialog's own keys
      return;
    case Qt::Key_Delete:
      if (EditorEnabled) QLineEdit::keyPressEvent(event);
      return;
    default: break;
  }
  const QString text = event->text();
  if (text.isEmpty()) {
    QLineEdit::keyPressEvent(event);  // cursor keys and the like
    return;
  }
  const char32_t c = text.toUcs4().value(0);
  if (!IsValidChar(c)) {
    Beep();
    return;
  }
  if ((c >= '0' && c <= '9') || c == 8 || c == 26) QLineEdit::keyPressEvent(event);
  // other accepted characters ('+', '-', the separator, control codes) never reach the text
}

void TCSpinEdit1::contextMenuEvent(QContextMenuEvent* event) {
  QMenu* menu = createStandardContextMenu();
  for (QAction* action : menu->actions()) {
    // Qt's own menu would offer Paste for other texts too; this applies the same rule as the
    // keyboard.
    if (action->objectName() == "edit-paste") action->setEnabled(CanPaste());
    if (action->objectName() == "edit-cut" || action->objectName() == "delete")
      action->setEnabled(action->isEnabled() && EditorEnabled && !isReadOnly());
  }
  // popup returns at once, so the menu has to outlive this method and delete itself on closing.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(event->globalPos());
}

void TCSpinEdit1::focusInEvent(QFocusEvent* event) {
  QLineEdit::focusInEvent(event);
  if (event->reason() != Qt::MouseFocusReason) selectAll();
}

void TCSpinEdit1::focusOutEvent(QFocusEvent* event) {
  // OnDelayTimer is run by hand here, so OnChange listeners hear of the last typing while the
  // field still counts as being left. The check below then corrects a value outside the limits
  // even when no change was pending.
  if (delay_.Pending()) OnDelayTimer();  // the pending event fires before the focus moves
  QLineEdit::focusOutEvent(event);
  const std::int32_t v = GetValue();
  if (CheckValue(v) != v) SetValue(v);
}

int TCSpinEdit1::GetMinHeight() const {
  const QFontMetrics mine(font()), system(QApplication::font());
  const int i = std::min(mine.height(), system.height());
  // With both fonts 16 pixels high this gives 4 + 4 + 16 + 2 = 26.
  return 4 * 1 + i / 4 + mine.height() + 2;
}

void TCSpinEdit1::resizeEvent(QResizeEvent* event) {
  QLineEdit::resizeEvent(event);
  const int bw = button_->width();
  // At width 100 and button width 15 the buttons start at x = 83, which leaves 2 pixels to the
  // right edge.
  button_->setGeometry(width() - bw - 2, 2, bw, std::max(height() - 4, 2));
  setTextMargins(0, 0, bw + 2, 0);  // the text never runs under the buttons
}

// When TextChanged returns false nothing is emitted here; a delayed OnChange then comes from
// OnDelayTimer.
void TCSpinEdit1::Change() {
  if (delay_.TextChanged()) emit OnChange();
}

void TCSpinEdit1::OnDelayTimer() {
  if (!delay_.TimedOut()) return;
  // Typed values are pulled back into the limits, but only when there are limits: a field with
  // the default limits (both 0) keeps what was typed, as CheckValue does.
  if (MinValue != MaxValue) {
    const std::int32_t v = GetValue();
    if (v > MaxValue) {
      // Must come before setText, which emits textChanged at once and so asks delay_ again through
      // Change while this event is still being handled. With MaxValue 10, a typed 25 becomes 10
      // before OnChange is emitted.
      delay_.SkipNext();
      setText(QString::number(MaxValue));
    } else if (v < MinValue) {
      delay_.SkipNext();
      setText(QString::number(MinValue));
    }
  }
  // Events that are waiting run before listeners are told, so handlers of this program can run in
  // the middle of this method.
  QCoreApplication::processEvents();
  emit OnChange();
}
