// The stores of a planning run: a run's store is in its slot while the run lasts, the slot gets
// its former store back when the run's handle goes, and a store of answers that depend on nothing
// but their keys is left for the next run, in place of what the run before left, so that no more
// than one run's answers are ever kept.
#include "millops/run_scoped.h"

#include <gtest/gtest.h>

#include <string>
#include <unordered_map>

namespace {

using TAnswers = std::unordered_map<std::string, double>;

TEST(RunScopedStores, ARunFindsWhatTheLastRunLeftAndLeavesOnlyItsOwn) {
  TAnswers* slot = nullptr;
  TLastRunAnswers<TAnswers> last;
  {
    const std::shared_ptr<void> run = KeepForRunAndNext(slot, last);
    ASSERT_NE(slot, nullptr);
    slot->emplace("a", 1.0);
    slot->emplace("b", 2.0);
    EXPECT_FALSE(last.Find("a")) << "left for the next run only when the run ends";
  }
  EXPECT_EQ(slot, nullptr);
  EXPECT_EQ(last.Find("a"), 1.0);
  EXPECT_EQ(last.Find("b"), 2.0);

  {
    const std::shared_ptr<void> run = KeepForRunAndNext(slot, last);
    ASSERT_NE(slot, nullptr);
    EXPECT_TRUE(slot->empty()) << "a run starts with a store of its own";
    TAnswers* outer = slot;
    outer->emplace("b", 2.0);
    outer->emplace("c", 3.0);
    {
      // A run within it has its own store, and the outer one is back when it ends.
      const std::shared_ptr<void> inner = KeepForRunAndNext(slot, last);
      EXPECT_NE(slot, outer);
      slot->emplace("d", 4.0);
    }
    EXPECT_EQ(slot, outer);
    EXPECT_EQ(last.Find("d"), 4.0);
    EXPECT_FALSE(last.Find("a"));
  }
  // What the outer run asked is what is kept: neither the first run's answers nor the inner one's.
  EXPECT_EQ(slot, nullptr);
  EXPECT_FALSE(last.Find("a"));
  EXPECT_EQ(last.Find("b"), 2.0);
  EXPECT_EQ(last.Find("c"), 3.0);
  EXPECT_FALSE(last.Find("d"));
}

}  // namespace
