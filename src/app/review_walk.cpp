/*
 * Turns key presses into step changes, using the time of the last step to drop repeats that come
 * too soon. Start must come first, because KeyDown leaves keys unhandled while the walk is
 * inactive.
 */
#include "app/review_walk.h"

#include <utility>

CReviewWalk::CReviewWalk(TClock clock) : FClock(std::move(clock)) {}

void CReviewWalk::Start() {
  FActive = true;
  FFirstKey = true;
  FEndRequested = false;
  FStep = 0;
  FLastStepAt.reset();
}

bool CReviewWalk::TakeEndRequest() {
  if (!FEndRequested) return false;
  // End clears FActive, so it is read beforehand.
  const bool wasActive = FActive;
  End();
  return wasActive;
}

void CReviewWalk::End() {
  FActive = false;
  FEndRequested = false;
  FFirstKey = true;
}

TReviewAnswer CReviewWalk::KeyDown(TReviewKey key) {
  TReviewAnswer answer;
  if (!FActive) return answer;
  answer.Handled = true;
  if (key == TReviewKey::Modifier) return answer;
  const std::int64_t now = FClock();
  const auto within = [&](std::int64_t gap) { return FLastStepAt && now - *FLastStepAt <= gap; };
  if (FFirstKey || key == TReviewKey::Forward) {
    FFirstKey = false;
    // Start emptied FLastStepAt, so the first key is never held back. Dropped keys leave the time
    // alone: repeats at 100 and 200 ms step only at 200.
    if (within(kReviewForwardGapMs)) return answer;
    if (FStep >= kReviewLastStep) {
      End();
      answer.Ended = true;
      return answer;
    }
    ++FStep;
    FLastStepAt = now;
    answer.Step = FStep;
    return answer;
  }
  if (key == TReviewKey::Back) {
    if (within(kReviewBackGapMs)) return answer;
    if (FStep > 1) {
      --FStep;
      FLastStepAt = now;
      answer.Step = FStep;
    }
    return answer;
  }
  End();
  answer.Ended = true;
  return answer;
}
