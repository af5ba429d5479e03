// Typed lengths and angles of the numeric panel, point texts split into their boxes, angles
// brought into one turn, and where a ruler puts its ticks.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <string>

#include "editor/numeric_values.h"
#include "editor/ruler_ticks.h"
#include "foundation/angles.h"
#include "foundation/units.h"

namespace {

constexpr double kDeg = 3.14159265358979323846 / 180.0;

class NumericValues : public ::testing::Test {
protected:
  void SetUp() override {
    SetCurrentLengthUnit(0);
    SetCurrentAngleUnit(0);
  }
  void TearDown() override {
    SetCurrentLengthUnit(0);
    SetCurrentAngleUnit(0);
  }
};

TEST_F(NumericValues, LengthsAndAnglesAreTypedInTheDisplayUnitsAsNumbersOrExpressions) {
  struct Case {
    int lengthUnit;
    const char* text;
    bool parses;
    double mm;
  } cases[] = {
      {0, "12.5", true, 12.5},  {0, "2*3+1", true, 7.0},  {0, "-5", true, -5.0},  {1, "0.5", true, 12.7},
      {1, "1/4", true, 6.35},   {0, "abc", false, 0.0},   {0, "", false, 0.0},    {0, "3+", false, 0.0},
  };
  for (const Case& c : cases) {
    SetCurrentLengthUnit(c.lengthUnit);
    double mm = -99.0;
    EXPECT_EQ(ParseLengthInCurrentUnits(c.text, mm), c.parses) << c.text;
    if (c.parses) {
      EXPECT_NEAR(mm, c.mm, 1e-9) << c.text;
    } else {
      EXPECT_EQ(mm, -99.0) << "a text that does not parse leaves the value alone: " << c.text;
    }
  }
  double radians = 0.0;
  ASSERT_TRUE(ParseAngleInCurrentUnits("45+45", radians));
  EXPECT_NEAR(radians, 90 * kDeg, 1e-12);
  SetCurrentAngleUnit(1);
  ASSERT_TRUE(ParseAngleInCurrentUnits("1.5", radians));
  EXPECT_NEAR(radians, 1.5, 1e-12);
  EXPECT_FALSE(ParseAngleInCurrentUnits("north", radians));
}

TEST_F(NumericValues, AnglesComeIntoOneTurnByWholeTurns) {
  struct Case {
    double degrees, expected;
  } cases[] = {{400, 40}, {-90, 270}, {360, 0}, {720.5, 0.5}, {-450, 270}, {90, 90}, {0, 0}, {359.9, 359.9}};
  for (const Case& c : cases) EXPECT_NEAR(BringIntoOneTurn(c.degrees * kDeg), c.expected * kDeg, 1e-9) << c.degrees;
  // The sign rule: a negative whole turn gains one turn more than it lacks.
  EXPECT_NEAR(BringIntoOneTurn(-kTwoPi), kTwoPi, 1e-12);
}

TEST_F(NumericValues, PointTextsSplitAtTheFirstSeparator) {
  struct Case {
    const char* text;
    const char* x;
    const char* y;
  } cases[] = {{"1.000 mm|2.000 mm", "1.000 mm", "2.000 mm"},
               {"1,5|2,5", "1,5", "2,5"},
               {"a|b|c", "a", "b|c"},
               {"7", "7", ""},
               {"|", "", ""}};
  for (const Case& c : cases) {
    AnsiString x = "old", y = "old";
    SplitPointText(c.text, kNumericPointSeparator, x, y);
    EXPECT_EQ(x, c.x) << c.text;
    EXPECT_EQ(y, c.y) << c.text;
  }
}

// ---------------------------------------------------------------- rulers

TEST(RulerTicks, ARangeOf100mmOver700PixelsHasMajorTicksEvery10AndMinorEvery1) {
  const TRulerLayout layout = LayoutRulerTicks(0.0, 100.0, 700);
  EXPECT_DOUBLE_EQ(layout.Step, 10.0);
  // The first step starts one step below the range.
  ASSERT_FALSE(layout.Ticks.empty());
  EXPECT_DOUBLE_EQ(layout.Ticks.front().Value, -10.0);
  int majors = 0;
  for (std::size_t i = 0; i < layout.Ticks.size(); ++i) {
    const TRulerTick& t = layout.Ticks[i];
    EXPECT_NEAR(t.Value, -10.0 + static_cast<double>(i), 1e-9);
    const int j = static_cast<int>(i % 10);
    EXPECT_EQ(t.Major, j == 0);
    EXPECT_EQ(t.Length, j == 0 ? 8 : (j == 5 ? 4 : 2)) << t.Value;
    EXPECT_EQ(t.Pixel, static_cast<int>(std::trunc(t.Value * 7.0))) << t.Value;
    if (t.Major) ++majors;
  }
  EXPECT_EQ(majors, 12) << "-10, 0, 10, ..., 100";
  EXPECT_DOUBLE_EQ(layout.Ticks.back().Value, 109.0);
}

TEST(RulerTicks, TheStepIsOneTwoFourOrFiveTimesAPowerOfTenAndNeverTakesAnExponent) {
  struct Case {
    double min, max;
    int length;
    double step;
  } cases[] = {
      {0, 37, 700, 5},           // raw 3.7: the digit 3 becomes 5
      {0, 82, 700, 10},          // raw 8.2: 1, and 10 times that as 1 leaves too many ticks
      {0, 20, 700, 2},           // 2 stays
      {0, 40, 700, 4},           // 4 stays
      {0, 60, 700, 5},           // 6 becomes 5
      {0, 1e-6, 700, 1e-7},      // a tiny step keeps its power of ten
      {0, 7e17, 700, 5e16},      // a large one too (a digit walk over "7e+16" would spoil it)
      {-250, 250, 350, 100},     // raw 100
      {0, 100, 50, 100},         // shorter than one label spacing: one step over the whole ruler
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(RulerStep(c.min, c.max, c.length), c.step) << c.max << " over " << c.length;
}

TEST(RulerTicks, NothingIsLaidOutWithoutLengthOrRangeOrWhenTheUpperEndIsExactlyZero) {
  EXPECT_EQ(RulerStep(0, 100, 0), 0.0);
  EXPECT_EQ(RulerStep(5, 5, 700), 0.0);
  EXPECT_EQ(RulerStep(10, 5, 700), 0.0);
  EXPECT_TRUE(LayoutRulerTicks(0, 100, 0).Ticks.empty());
  EXPECT_TRUE(LayoutRulerTicks(-100, 0, 700).Ticks.empty());
  EXPECT_FALSE(LayoutRulerTicks(-100, 0.001, 700).Ticks.empty());
}

TEST(RulerTicks, ATinyRangeFarFromZeroEndsItsTickLoop) {
  // Steps under the rounding to six decimals would never move the first tick.
  const TRulerLayout layout = LayoutRulerTicks(1000.0, 1000.0 + 1e-7, 700);
  EXPECT_LE(layout.Ticks.size(), 10u);
  const TRulerLayout wide = LayoutRulerTicks(-1e6, 1e6, 1400);
  EXPECT_DOUBLE_EQ(wide.Step, 1e5);
  EXPECT_EQ(wide.Ticks.size(), 220u);
}

TEST(RulerTicks, LabelsHaveFiveSignificantDigitsInTheUsersNumberFormat) {
  EXPECT_EQ(RulerLabel(0.0), "0");
  EXPECT_EQ(RulerLabel(100.0), "100");
  EXPECT_EQ(RulerLabel(-2.5), "-2.5");
  EXPECT_EQ(RulerLabel(123.456), "123.46");
  if (std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr) {
    std::locale::global(std::locale("de_DE.UTF-8"));
    EXPECT_EQ(RulerLabel(-2.5), "-2,5");
    std::locale::global(std::locale::classic());
    std::setlocale(LC_ALL, "C");
  }
}

}  // namespace
