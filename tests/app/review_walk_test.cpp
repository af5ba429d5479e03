// The coordinators' review walk on a clock driven by hand: the key that starts it shows step 1,
// forward keys reach step 4 and a forward key there ends it; a held key steps at most once per
// 150 ms; Left and Up go back, but not within 500 ms of a step and never below step 1; Escape
// ends it; an end request (the summary window closed) ends it at the next event.
#include "app/review_walk.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

class ReviewWalk : public ::testing::Test {
protected:
  std::int64_t now = 100000;
  CReviewWalk walk{[this] { return now; }};
};

TEST_F(ReviewWalk, TheStartingKeyShowsStepOneAndForwardKeysTheOthersUntilOneMoreEndsIt) {
  EXPECT_FALSE(walk.KeyDown(TReviewKey::Forward).Handled) << "no walk, no key of its own";
  walk.Start();
  EXPECT_TRUE(walk.Active());
  std::vector<int> shown;
  for (int i = 0; i < 4; ++i) {
    const TReviewAnswer answer = walk.KeyDown(TReviewKey::Forward);
    EXPECT_TRUE(answer.Handled);
    EXPECT_FALSE(answer.Ended);
    ASSERT_TRUE(answer.Step.has_value());
    shown.push_back(*answer.Step);
    now += 151;
  }
  EXPECT_EQ(shown, (std::vector<int>{1, 2, 3, 4}));
  const TReviewAnswer last = walk.KeyDown(TReviewKey::Forward);
  EXPECT_TRUE(last.Handled);
  EXPECT_TRUE(last.Ended);
  EXPECT_FALSE(last.Step.has_value());
  EXPECT_FALSE(walk.Active());
}

// The first key steps forward whatever it is (Escape too): it is the key that started the walk.
TEST_F(ReviewWalk, TheFirstKeyStepsForwardWhateverItIs) {
  for (TReviewKey key : {TReviewKey::Escape, TReviewKey::Back, TReviewKey::Forward}) {
    walk.Start();
    const TReviewAnswer answer = walk.KeyDown(key);
    EXPECT_EQ(answer.Step, std::optional<int>(1)) << static_cast<int>(key);
    EXPECT_TRUE(walk.Active());
    walk.End();
    now += 1000;
  }
}

TEST_F(ReviewWalk, KeysAreTimedAgainstTheLastStep) {
  struct Case {
    const char* name;
    int startStep;          // reached with forward keys 1 s apart
    std::int64_t after;     // ms after the last step
    TReviewKey key;
    std::optional<int> step;
    bool ended;
  };
  const Case cases[] = {
      {"forward at 150 ms is a repeat", 1, 150, TReviewKey::Forward, std::nullopt, false},
      {"forward at 151 ms steps", 1, 151, TReviewKey::Forward, 2, false},
      {"back at 500 ms is too soon", 3, 500, TReviewKey::Back, std::nullopt, false},
      {"back at 501 ms steps back", 3, 501, TReviewKey::Back, 2, false},
      {"back never goes below step 1", 1, 1000, TReviewKey::Back, std::nullopt, false},
      {"a forward key at step 4 ends it", 4, 1000, TReviewKey::Forward, std::nullopt, true},
      {"a repeat at step 4 does not end it", 4, 100, TReviewKey::Forward, std::nullopt, false},
      {"Escape ends it at once", 2, 10, TReviewKey::Escape, std::nullopt, true},
      {"a modifier alone is no step", 2, 1000, TReviewKey::Modifier, std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    walk.Start();
    for (int i = 0; i < c.startStep; ++i) {
      now += 1000;
      ASSERT_TRUE(walk.KeyDown(TReviewKey::Forward).Step.has_value());
    }
    now += c.after;
    const TReviewAnswer answer = walk.KeyDown(c.key);
    EXPECT_TRUE(answer.Handled);
    EXPECT_EQ(answer.Step, c.step);
    EXPECT_EQ(answer.Ended, c.ended);
    EXPECT_EQ(walk.Active(), !c.ended);
    walk.End();
  }
}

// A key held down repeats every 30 ms: the walk moves one step per 150 ms at most.
TEST_F(ReviewWalk, AHeldKeyMovesAtMostOneStepPer150Ms) {
  walk.Start();
  walk.KeyDown(TReviewKey::Forward);
  std::vector<std::int64_t> stepsAt;
  for (int i = 1; i <= 20; ++i) {
    now += 30;
    if (walk.KeyDown(TReviewKey::Forward).Step) stepsAt.push_back(30 * i);
  }
  // 600 ms of repeats after step 1: the first repeat more than 150 ms after each step.
  EXPECT_EQ(stepsAt, (std::vector<std::int64_t>{180, 360, 540}));
  EXPECT_EQ(walk.Step(), 4);
  EXPECT_TRUE(walk.Active());
}

TEST_F(ReviewWalk, AnEndRequestEndsTheWalkOnce) {
  EXPECT_FALSE(walk.TakeEndRequest());
  walk.Start();
  walk.KeyDown(TReviewKey::Forward);
  walk.RequestEnd();
  EXPECT_TRUE(walk.TakeEndRequest());
  EXPECT_FALSE(walk.Active());
  EXPECT_FALSE(walk.TakeEndRequest());
  // A new walk starts clean, whatever an earlier window asked.
  walk.RequestEnd();
  walk.Start();
  EXPECT_FALSE(walk.EndRequested());
  EXPECT_EQ(walk.KeyDown(TReviewKey::Forward).Step, std::optional<int>(1));
}

}  // namespace
