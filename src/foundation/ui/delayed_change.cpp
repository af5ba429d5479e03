/*
 * Merges a burst of changes into one late callback: each change restarts a single-shot timer,
 * which fires once the changes pause for the whole interval. TextChanged and TimedOut return true
 * when the caller should act; with an interval of 0 TextChanged does so at once. A set skip flag
 * swallows the next change or timeout and is then cleared.
 */
#include "foundation/ui/delayed_change.h"

#include <QTimer>

#include <utility>

#include "foundation/exceptions.h"

// The timer belongs to the owner, so this object must not be used after the owner is destroyed.
TDelayedChange::TDelayedChange(QObject* owner, std::function<void()> onTimeout)
    : timer_(new QTimer(owner)) {
  timer_->setSingleShot(true);
  timer_->setInterval(0);
  QObject::connect(timer_, &QTimer::timeout, owner, std::move(onTimeout));
}

void TDelayedChange::SetInterval(int milliseconds) {
  if (milliseconds < 0) throw Exception("Value must be positive");
  if (timer_->interval() != milliseconds) timer_->setInterval(milliseconds);
}

int TDelayedChange::Interval() const { return timer_->interval(); }

bool TDelayedChange::Pending() const { return timer_->isActive(); }

void TDelayedChange::SetSkip(bool skip) {
  if (skip == skip_) return;
  // The pending timeout is the one skipped, so the flag itself stays unset.
  if (skip && timer_->isActive()) {
    timer_->stop();  // cancels the pending event; the next change reports normally
    return;
  }
  skip_ = skip;
}

bool TDelayedChange::TextChanged() {
  if (skip_) {
    timer_->stop();
    skip_ = false;
    return false;
  }
  if (timer_->interval() > 0) {
    timer_->start();  // counts the whole interval from this change
    return false;
  }
  timer_->stop();
  return true;
}

bool TDelayedChange::TimedOut() {
  timer_->stop();
  if (skip_) {
    skip_ = false;
    return false;
  }
  return true;
}
