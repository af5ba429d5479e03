// The change event of the digits-only edits, which can wait until the text has stayed unchanged
// for an interval (one reaction to several quick steps or typed digits).
#pragma once

#include <functional>

class QObject;
class QTimer;

class TDelayedChange {
public:
  // The timer belongs to owner; onTimeout runs when the interval runs out.
  TDelayedChange(QObject* owner, std::function<void()> onTimeout);
  // A negative interval throws Exception("Value must be positive").
  void SetInterval(int milliseconds);
  int Interval() const;
  bool Pending() const;
  // Swallows the next change (true), or cancels a pending change event when one is pending.
  void SetSkip(bool skip);
  bool Skip() const { return skip_; }
  // Swallows the next change, pending or not.
  void SkipNext() { skip_ = true; }
  // The text changed: true when the change event is due now; otherwise the change was swallowed
  // or waits for the interval.
  bool TextChanged();
  // The interval ran out: true when the change event is due, false when it was swallowed.
  bool TimedOut();

private:
  QTimer* timer_;
  bool skip_ = false;
};
