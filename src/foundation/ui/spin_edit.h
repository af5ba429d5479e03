// The integer entry field with up and down buttons, whose change event can be delayed until the
// text has stayed unchanged for DelayOnChangeInterval milliseconds (one reaction to several quick
// steps or typed digits).
#pragma once

#include <QLineEdit>
#include <QToolButton>
#include <QWidget>

#include "foundation/ui/delayed_change.h"

// A button that repeats its click while held: first after 400 ms, then every 100 ms.
class TTimerSpeedButton1 : public QToolButton {
  Q_OBJECT
public:
  explicit TTimerSpeedButton1(QWidget* parent);
  bool FocusRect = false;

protected:
  void paintEvent(QPaintEvent* event) override;
};

// The pair of up and down buttons.
class TCSpinButton1 : public QWidget {
  Q_OBJECT
public:
  explicit TCSpinButton1(QWidget* parent);
  TTimerSpeedButton1* UpButton() const { return up_; }
  TTimerSpeedButton1* DownButton() const { return down_; }
  // The button Space clicks: the up button at first, then the one last pressed or stepped.
  TTimerSpeedButton1* FocusedButton() const { return focused_; }
  QWidget* FocusControl = nullptr;

signals:
  void OnUpClick();
  void OnDownClick();

protected:
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

private:
  void BtnPressed(TTimerSpeedButton1* button);
  TTimerSpeedButton1* up_;
  TTimerSpeedButton1* down_;
  TTimerSpeedButton1* focused_;
};

class TCSpinEdit1 : public QLineEdit {
  Q_OBJECT
public:
  explicit TCSpinEdit1(QWidget* parent = nullptr);

  std::int32_t GetValue() const;
  void SetValue(std::int32_t value);
  std::int32_t CheckValue(std::int32_t value) const;
  // A negative interval throws Exception("Value must be positive").
  void SetFDelayInterval(int milliseconds);
  int GetFDelayInterval() const;
  // Swallows the next change (true), or cancels a pending change event when one is pending.
  void SetSkipChange(bool skip);
  bool SkipChange() const { return delay_.Skip(); }
  bool ChangePending() const;

  virtual bool IsValidChar(char32_t c) const;
  virtual void UpClick();
  virtual void DownClick();

  std::int32_t Increment = 1;
  bool EditorEnabled = true;
  std::int32_t MinValue = 0;
  std::int32_t MaxValue = 0;
  TCSpinButton1* Button() const { return button_; }

signals:
  // The change event (at once, or after the delay).
  void OnChange();

protected:
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  virtual void Beep();

private:
  void Change();
  void OnDelayTimer();
  bool CanPaste() const;
  int GetMinHeight() const;

  TCSpinButton1* button_;
  TDelayedChange delay_;
};
