/*
 * Checks the text made for a failed assertion and what follows it: the default handler ends the
 * process with code 3, while ScopedThrowingAssertions turns the failure into an EAssertionFailed.
 * Source paths are cut to begin at the src or tests folder, so the text does not depend on where
 * the tree was built.
 */
#include <gtest/gtest.h>

#include "foundation/assertion.h"

namespace {

TEST(Assertion, TextNamesConditionRelativeFileAndLine) {
  EXPECT_EQ(FormatAssertionText("CurrThread", "src/foundation/ui/progress.cpp", 55),
            "Assertion failed: CurrThread, file src/foundation/ui/progress.cpp, line 55");
}

TEST(Assertion, ThrowingHandlerSeesTheText) {
  ScopedThrowingAssertions guard;
  try {
    ZASSERT(1 + 1 == 3);
    FAIL() << "returned from a failed assertion";
  } catch (const EAssertionFailed& e) {
    // Searched for without the line number, which moves with each edit above.
    EXPECT_NE(std::string(e.what()).find("Assertion failed: 1 + 1 == 3, file tests/foundation/assertion_test.cpp, line "),
              std::string::npos)
        << e.what();
  }
}

TEST(AssertionDeathTest, DefaultHandlerNeverExitsWithSuccess) {
  // The call runs in a child process, whose exit code and error output are matched.
  EXPECT_EXIT(AssertionFailed("Assertion failed: x, file y, line 1"), testing::ExitedWithCode(3),
              "Assertion failed: x");
}

}  // namespace

namespace {

TEST(Assertion, AbsoluteSourcePathsAreMadeRelative) {
  // The path holds two src folders; the cut is made at the later one.
  EXPECT_EQ(FormatAssertionText("p != NULL", "/home/builder/src/tessaline/src/drawing/group.cpp", 7),
            "Assertion failed: p != NULL, file src/drawing/group.cpp, line 7");
  EXPECT_EQ(FormatAssertionText("x", "/opt/t/tests/geometry/a_test.cpp", 1),
            "Assertion failed: x, file tests/geometry/a_test.cpp, line 1");
  // With neither folder in it, the path stays whole.
  EXPECT_EQ(FormatAssertionText("x", "/elsewhere/a.cpp", 2), "Assertion failed: x, file /elsewhere/a.cpp, line 2");
  // A build folder beside or far from the checkout, with paths made relative to it.
  EXPECT_EQ(FormatAssertionText("x", "../../home/u/tessaline/src/foundation/lists.cpp", 3),
            "Assertion failed: x, file src/foundation/lists.cpp, line 3");
  EXPECT_EQ(FormatAssertionText("x", "../checkout/tests/drawing/b_test.cpp", 4),
            "Assertion failed: x, file tests/drawing/b_test.cpp, line 4");
  EXPECT_EQ(FormatAssertionText("x", "src/drawing/group.cpp", 5), "Assertion failed: x, file src/drawing/group.cpp, line 5");
}

}  // namespace
