// A digits-only edit whose change event can be delayed until the text has stayed unchanged for
// DelayOnChangeInterval milliseconds.
#pragma once

#include <QLineEdit>

#include "foundation/ui/delayed_change.h"

// A digits-only edit with the same delayed change event.
class TDelayEdit : public QLineEdit {
  Q_OBJECT
public:
  explicit TDelayEdit(QWidget* parent = nullptr);
  void SetFDelayInterval(int milliseconds);
  int GetFDelayInterval() const;
  void SetSkipChange(bool skip);
  bool SkipChange() const { return delay_.Skip(); }
  bool ChangePending() const;
  virtual bool IsValidChar(char32_t c) const;

signals:
  void OnChange();

protected:
  void keyPressEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  virtual void Beep();

private:
  void Change();
  void OnDelayTimer();
  TDelayedChange delay_;
};
