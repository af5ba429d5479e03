// Calendar dates as day numbers: building and splitting them, weekdays, the user's short date
// text and the month/day/year texts of the price file.
#include "foundation/dates.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "foundation/exceptions.h"
#include "display_settings_guard.h"

namespace {

// The weekday is the day number modulo 7, with 0 read as 7: day 45306 leaves 2, a Monday, and day
// 0 leaves 0, a Saturday.
TEST(Dates, DayNumbersCountFromTheLastDaysOf1899) {
  const struct {
    int y, m, d;
    TDateTime day;
    int weekday;  // 1 Sunday .. 7 Saturday
  } cases[] = {
      {1899, 12, 30, 0, 7},     {1899, 12, 31, 1, 1},      {1900, 3, 1, 61, 5},
      {2000, 2, 29, 36585, 3},  {2024, 1, 1, 45292, 2},    {2024, 1, 15, 45306, 2},
      {2026, 12, 31, 46387, 5}, {1, 1, 1, -693593, 2},     {9999, 12, 31, 2958465, 6},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EncodeDate(c.y, c.m, c.d), c.day) << c.y << "-" << c.m << "-" << c.d;
    // Before day 0 the time of day counts away from zero as well.
    const double time = c.day < 0 ? -0.75 : 0.75;
    std::int32_t y, m, d;
    // For 1 January of year 1 this passes -693593.75. The day is found by cutting towards zero;
    // rounding down would land on the day before.
    DecodeDate(c.day + time, y, m, d);
    // Folding the parts into one number, such as 20240115, lets a single check cover year, month
    // and day.
    EXPECT_EQ(y * 10000 + m * 100 + d, c.y * 10000 + c.m * 100 + c.d) << c.day;
    EXPECT_EQ(DayOfWeek(c.day + time), c.weekday) << c.day;
  }
}

// Four hundred years are one full Gregorian cycle of 146097 days, so the loop meets the leap year
// 2000 and the common years 1900, 2100 and 2200.
TEST(Dates, EveryDayOfFourHundredYearsGoesThereAndBack) {
  for (TDateTime day = EncodeDate(1900, 1, 1); day < EncodeDate(2300, 1, 1); day += 1) {
    std::int32_t y, m, d;
    DecodeDate(day, y, m, d);
    ASSERT_EQ(EncodeDate(y, m, d), day);
  }
}

TEST(Dates, DaysThatDoNotExistAreRefused) {
  const int bad[][3] = {{2023, 2, 29}, {1900, 2, 29}, {2024, 13, 1}, {2024, 0, 10},
                        {2024, 4, 31}, {2024, 1, 0},  {0, 1, 1},     {10000, 1, 1}};
  for (const auto& b : bad) {
    // The 7 is a marker: a refused date must leave the caller's variable untouched.
    TDateTime date = 7;
    EXPECT_FALSE(TryEncodeDate(b[0], b[1], b[2], date)) << b[0] << "-" << b[1] << "-" << b[2];
    EXPECT_EQ(date, 7);
    EXPECT_THROW(EncodeDate(b[0], b[1], b[2]), EConvertError);
  }
}

TEST(Dates, ReadsMonthDayYearAndNothingElse) {
  const struct {
    const char* text;
    TDateTime date;
  } good[] = {{"01/15/2024", 45306}, {"1/5/2024", 45296}, {" 12/31/2026 ", 46387}, {"02/29/2024", 45351}};
  for (const auto& g : good) EXPECT_EQ(ParseMonthDayYear(g.text), g.date) << g.text;
  // Month and day take one or two digits, the year exactly four. Blanks may surround the text but
  // not stand inside it.
  for (const char* text : {"", "15/01/2024", "01-15-2024", "01/15/24", "01/15/02024", "001/15/2024",
                           "02/30/2024", "01/15/2024 x", "+1/15/2024", "01/ 15/2024", "2024/01/15"}) {
    try {
      ParseMonthDayYear(text);
      ADD_FAILURE() << text << " was read";
    } catch (const EConvertError& e) {
      EXPECT_EQ(std::string(e.what()), "'" + std::string(text) + "' is not a valid date");
    }
  }
}

TEST(Dates, ShortDateFollowsTheUserLocale) {
  const struct {
    const char* locale;
    const char* text;
  } cases[] = {{"C", "01/15/24"}, {"de_DE.UTF-8", "15.01.2024"}};
  for (const auto& c : cases) {
    std::unique_ptr<ScopedProcessLocale> scoped;
    try {
      // The std::locale constructor throws for a name the system does not know, which the handler
      // below turns into a skipped case.
      scoped = std::make_unique<ScopedProcessLocale>(c.locale);
    } catch (const std::exception&) {
      continue;  // the machine lacks the locale
    }
    // The added 0.9 of a day must not round the text up to 16 January.
    EXPECT_EQ(FormatShortDate(EncodeDate(2024, 1, 15) + 0.9), c.text) << c.locale;
  }
}

TEST(Dates, TodayHasNoTimeOfDay) {
  const TDateTime today = Today();
  EXPECT_EQ(today, static_cast<double>(static_cast<std::int64_t>(today)));
  EXPECT_GT(today, EncodeDate(2024, 1, 1));
}

}  // namespace
