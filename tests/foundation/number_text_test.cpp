/*
 * Pins down rounding, decimal counts and the texts made from numbers, money, durations and masks.
 * The rounding and counting tests run once, while the text tests run once for each locale in
 * kTestLocales. There the fixture sets the locale first, and the expected texts, written in plain
 * form, have their separators swapped where needed. The tables call the formatters while they are
 * being built, so they must stay inside the test bodies; as static data they would be formatted
 * before the locale is set.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "display_settings_guard.h"
#include "foundation/number_text.h"

TEST(NumberText, RoundingFollowsTheDecimalTables) {
  EXPECT_DOUBLE_EQ(RoundTo(2.375, 2), 2.38);
  // Halves are decided on the value the double holds: 2.345 is held as 2.34500000000000019...,
  // 1.005 as 1.00499999999999989...
  EXPECT_DOUBLE_EQ(RoundTo(2.345, 2), 2.35);
  EXPECT_DOUBLE_EQ(RoundTo(1.005, 2), 1.0);
  // Halves go towards positive infinity, not away from zero: -2.5 becomes -2 and 2.5 becomes 3.
  EXPECT_EQ(RoundTo(-2.5, 0), -2);
  EXPECT_EQ(RoundTo(2.5, 0), 3);
  // Flooring goes towards negative infinity, so -0.25 becomes -0.3 and not -0.2.
  EXPECT_DOUBLE_EQ(FloorTo(-0.25, 1), -0.3);
  EXPECT_DOUBLE_EQ(FloorTo(0.29, 1), 0.2);
  EXPECT_EQ(SnapToInteger(5.00001, 4), 5);
  // Only values slightly past the integer, seen from zero, snap in these cases: 5.00001 and
  // -7.00001 do, while 2.9999999 is returned unchanged although it lies closer to its integer.
  EXPECT_EQ(SnapToInteger(2.9999999, 4), 2.9999999);
  EXPECT_EQ(SnapToInteger(-7.00001, 4), -7);
  // Decimal counts outside the tables are clamped, not read past them.
  EXPECT_EQ(RoundTo(1.23456, 40), RoundTo(1.23456, 11));
  EXPECT_EQ(RoundTo(1.6, -3), 2);
  // A rounded value is the double nearest its decimal text, whatever the count of decimals.
  EXPECT_EQ(RoundTo(1.2, 1), 1.2);  // not 12 x 0.1 = 1.2000000000000002
  EXPECT_EQ(RoundTo(1.1999999999999997, 2), 1.2);
  EXPECT_EQ(RoundTo(0.7, 1), 0.7);
}

TEST(NumberText, DecimalCounts) {
  struct Case {
    double x;
    int byMagnitude, significant;
  } cases[] = {
      {2.5, 1, 1},  {2.0, 0, 0},   {0.125, 3, 1}, {45.7, 0, 1}, {0.0034, 4, 3},
      {12.5, 1, 1}, {12.0, 0, 0},  {0, 0, 0},     {0.00001, 5, 5}, {1e-9, 0, 0},
      // Negative values count like their magnitude.
      {-0.0034, 4, 3}, {-12.0, 0, 0}, {-2.5, 1, 1},
  };
  for (const Case& c : cases) {
    // The two counts are separate rules: 45.7 gives 0 by magnitude but 1 significant, and 0.125
    // gives 3 and 1. For 1e-9 both give 0.
    EXPECT_EQ(DecimalsByMagnitude(c.x), c.byMagnitude) << c.x;
    EXPECT_EQ(SignificantDecimals(c.x), c.significant) << c.x;
  }
}

// Every text case runs in the plain locale and in one with "," as decimal separator, where the
// separators of the expected text are swapped: these texts are shown to the user in his locale.
class NumberTextInLocale : public ::testing::TestWithParam<const char*> {
protected:
  // In the other locale "1,234.50" is expected as "1.234,50".
  std::string Expected(const std::string& plain) const {
    return std::string(GetParam()) == "C" ? plain : SwapSeparators(plain);
  }
  // As a member it is set before the test body starts and stays in force until the body has ended.
  ScopedProcessLocale locale_{GetParam()};
};

// FormatFixed(1.005, 2) gives 1.01 where RoundTo gives 1.0, because the text is rounded on the
// decimal digits and not on the stored value. With -1 as its count, FormatMoney shows at least two
// decimals here and more for small amounts: 12.5 gives $12.50, 0.0125 gives $0.0125.
TEST_P(NumberTextInLocale, FixedGeneralAndNumberTexts) {
  struct Case {
    std::string actual, plain;
  } cases[] = {
      {FormatFixed(1.005, 2), "1.01"},  // rounded on the typed digits, halves up
      {FormatFixed(0.125, 2), "0.13"},
      {FormatFixed(-0.125, 2), "-0.13"},
      {FormatFixed(-0.001, 2), "0.00"},  // no sign on a value that shows as zero
      {FormatFixed(2.5, 0), "3"},
      {FormatFixed(999.9999, 2), "1000.00"},
      {FormatFixed(1234567.891, 1), "1234567.9"},
      {FormatFixed(1e20, 1), "100000000000000000000.0"},
      {FormatFixed(NAN, 2), "NAN"},
      {FormatGeneral(0.1 + 0.2), "0.3"},
      {FormatGeneral(12), "12"},
      {FormatGeneral(-2.5), "-2.5"},
      {FormatGeneral(123456789012345.0), "123456789012345"},
      {FormatGeneral(1e-5), "1E-5"},
      {FormatGeneral(-0.0), "0"},
      {FormatNumber(0.0034, -1, -1), "0.003"},
      {FormatNumber(-0.0034, -1, -1), "-0.003"},
      {FormatNumber(12, 0, -1), "12"},
      {FormatNumber(0.125, 0, 2), "0.13"},
      {FormatNumber(2.0, 2, -1), "2.00"},
      {FormatNumber2(1.5), "1.50"},
      {FormatNumber2(2), "2.00"},
      {FormatNumber2(1.234), "1.23"},
      {FormatNumber2(0), "0"},
      {FormatNumber2(0.01), "0.01"},
      {FormatNumber2(10.24), "10.24"},
      {FormatNumber3(0.01), "0.01"},
      {FormatNumber3(0.5), "0.500"},
      {FormatMoney(12.5, -1), "$12.50"},
      {FormatMoney(1234.5678, 2), "$1234.57"},
      {FormatMoney(0.0125, -1), "$0.0125"},
      {FormatPercent(12.5), "12.5%"},
      {FormatPounds(2), "2.000 lb"},
      {FormatPounds(0), "0 lb"},
      {FormatPounds(0.004), "0.004 lb"},
      {FormatPounds(1.23456), "1.235 lb"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.actual, Expected(c.plain)) << c.plain;
}

// FormatDuration takes hours and picks the unit by magnitude, ignoring the sign: 0.25 * 60 = 15
// min, 0.0125 * 3600 = 45 sec, and -2 stays in hours. Exactly 1 takes the singular, and days show
// at most three decimals.
TEST_P(NumberTextInLocale, DurationsAndDays) {
  struct Case {
    std::string actual, plain;
  } cases[] = {
      {FormatDuration(2.5), "2.5 hrs"},
      {FormatDuration(0.25), "15 min"},
      {FormatDuration(0.0125), "45 sec"},
      {FormatDuration(0.02), "1.2 min"},
      {FormatDuration(0), "0 sec"},
      {FormatDuration(-2), "-2 hrs"},
      {FormatDuration(1), "1 hr"},
      {FormatHours(12), "12 hrs"},
      {FormatMinutes(1.5), "1.5 min"},
      {FormatSeconds(30), "30 sec"},
      {FormatDays(3, false), "3"},
      {FormatDays(3, true), "3 days"},
      {FormatDays(1, true), "1 day"},
      {FormatDays(1.0, true), "1 day"},
      {FormatDays(2.5, true), "2.5 days"},
      {FormatDays(1.25, false), "1.25"},
      {FormatDays(1.125, false), "1.125"},
      {FormatDays(1.12345, false), "1.123"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.actual, Expected(c.plain)) << c.plain;
}

// Machining times: hours and minutes clock-like through the factor 58, coarser as the value
// grows (FormatNumber's decimals by magnitude); the colon is the same in every locale.
TEST_P(NumberTextInLocale, MachiningDurations) {
  constexpr double kSecond = 1.0 / 3600;
  struct Case {
    double hours;
    std::string plain;
  } cases[] = {
      {1.5, "1:29 hrs"},        {0.5, "30:00 min"},       {10, "10:00 hrs"},
      {2, "2:00 hrs"},          {3.75, "3:40 hrs"},       {25.5, "25:30 hrs"},
      {40.5, "40:00 hrs"},      {90 * kSecond, "1:29 min"}, {45 * kSecond, "45 sec"},
      {0.4 * kSecond, "0.4 sec"}, {0, "0 sec"},            {-0.5, "-30:00 min"},
      {-2, "-2:00 hrs"},        {0.999 / 60, "60 sec"},   {1, "1:00 hrs"},
      {59.99 / 60, "60:00 min"}, {1.999, "1:58 hrs"},
  };
  // The fraction times 58 gives the digits after the colon: 1.5 is 1 + 0.5 * 0.58 = 1.29, shown as
  // 1:29. With 60, 1.999 would round to 1:60. Larger values keep fewer decimals: 25.5 gives 25.29,
  // rounded to 25.3 and padded to 25:30, and 40.5 gives 40:00. The unit is chosen before rounding,
  // so 59.94 seconds shows as 60 sec and not as a minute.
  for (const Case& c : cases) EXPECT_EQ(FormatDurationHours(c.hours), Expected(c.plain)) << c.hours;
  EXPECT_EQ(FormatClockValue(3.75), "3:40");  // 3.435 to one decimal, padded
  EXPECT_EQ(FormatClockValue(7), "7:00");
  // Keeps the unit it is named for: half an hour is 0:29 hrs here, while FormatDurationHours turns
  // it into 30:00 min.
  EXPECT_EQ(FormatHoursText(0.5), "0:29 hrs");
  EXPECT_EQ(FormatMinutesText(2.5), "2:29 min");
  EXPECT_EQ(FormatSecondsText(12.5), Expected("12.5 sec"));
}

TEST_P(NumberTextInLocale, MasksGroupThousandsInTheLocale) {
  EXPECT_EQ(FormatFloatMask("#,##0.00", 1234567.891), Expected("1,234,567.89"));
  EXPECT_EQ(FormatFloatMask("#,##0.00", -1234.5), Expected("-1,234.50"));
  EXPECT_EQ(FormatFloatMask("#,##0.00", 0.004), Expected("0.00"));
  // Grouping is applied after rounding: 999.9996 becomes 1000.000 and only then needs a thousands
  // separator.
  EXPECT_EQ(FormatFloatMask("#,###0.000", 999.9996), Expected("1,000.000"));
  EXPECT_EQ(FormatFloatMask("#,0.", 31.5), Expected("32"));
  EXPECT_EQ(FormatFloatMask("#,0.", 123456), Expected("123,456"));
  EXPECT_EQ(FormatFloatMask("0.##", 1.5), Expected("1.5"));
  // Digits marked # are left out when zero, and the decimal separator goes with them.
  EXPECT_EQ(FormatFloatMask("0.##", 2.0), Expected("2"));
}

// GoogleTest allows only letters, digits and underscores in these names, so the locale name itself
// cannot be used. Names must also be unique, so a second locale other than "C" would need a name
// of its own.
INSTANTIATE_TEST_SUITE_P(Locales, NumberTextInLocale, ::testing::ValuesIn(kTestLocales),
                         [](const auto& info) { return std::string(info.param) == "C" ? "Plain" : "German"; });

TEST(NumberText, SeparatorsComeFromTheGlobalLocaleWithoutChangingIt) {
  {
    ScopedProcessLocale german("de_DE.UTF-8");
    const NumberSeparators seps = CurrentNumberSeparators();
    EXPECT_EQ(seps.decimal, ',');
    EXPECT_EQ(seps.thousands, '.');
    // Reading the separators must leave the global locale as it was; the checks after the block
    // show that the plain one is back once the scope ends.
    EXPECT_EQ(std::locale().name(), "de_DE.UTF-8");
  }
  const NumberSeparators plain = CurrentNumberSeparators();
  EXPECT_EQ(plain.decimal, '.');
  EXPECT_EQ(plain.thousands, ',');
}
