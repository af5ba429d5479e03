// The fabricators' holidays: reading "HolidaysTable", the business-day arithmetic (checked
// against numpy's busday_offset), and the extra days a run of business days takes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "foundation/data_table.h"
#include "foundation/dates.h"
#include "foundation/display_settings_guard.h"
#include "foundation/exceptions.h"
#include "foundation/price_file_fixture.h"
#include "shipping/holidays.h"
#include "support/shipping_fixture.h"

using delivery_times::AddBusinessDays;
using namespace shipping_test;

namespace {

// A week of January 2024, Monday the 15th to Sunday the 21st, and the weeks around it.
const TDateTime kMon = EncodeDate(2024, 1, 15);
const TDateTime kTue = kMon + 1, kWed = kMon + 2, kThu = kMon + 3, kFri = kMon + 4,
                kSat = kMon + 5, kSun = kMon + 6;

TEST(AddBusinessDays, CountsMondayToFriday) {
  const struct {
    const char* name;
    TDateTime from;
    std::int32_t n;
    TDateTime to;
  } cases[] = {
      {"Friday + 1", kFri, 1, kMon + 7},      {"Wednesday + 5", kWed, 5, kWed + 7},
      {"Saturday + 1", kSat, 1, kMon + 7},    {"Sunday + 5", kSun, 5, kFri + 7},
      {"Monday + 4", kMon, 4, kFri},          {"Monday + 5", kMon, 5, kMon + 7},
      {"Thursday + 12", kThu, 12, kMon + 21}, {"Saturday + 6", kSat, 6, kMon + 14},
      {"Sunday + 6", kSun, 6, kMon + 14},     {"Friday + 0", kFri, 0, kFri},
      {"Saturday + 0", kSat, 0, kSat},        {"Tuesday - 3", kTue, -3, kTue},
      {"time of day kept", kWed + 0.75, 1, kThu + 0.75},
      {"across a year", EncodeDate(2024, 12, 31), 3, EncodeDate(2025, 1, 3)},
  };
  for (const auto& c : cases) EXPECT_EQ(AddBusinessDays(c.from, c.n), c.to) << c.name;
}

// ---------------------------------------------------------------- the table

const char* const kColumns = "Names;FabID;StartDate;Length";

// A store whose "HolidaysTable" holds rows "<FabID>;<StartDate>;<Length>".
struct Holidays {
  explicit Holidays(const std::vector<std::string>& rows) : store(Text(rows)) {}
  static std::string Text(const std::vector<std::string>& rows) {
    std::vector<std::string> records;
    for (std::size_t i = 0; i < rows.size(); ++i)
      records.push_back(std::to_string(i + 1) + ";Holiday " + std::to_string(i + 1) + ";" + rows[i]);
    return Table(kHolidaysTableName, kColumns, records);
  }
  StoreWith store;
  CHolidaysCalculator calculator{&store.store};
};

TEST(GetHolidayDays, CountsTheClosedDaysOfTheRunAndOfTheDaysItAdds) {
  Holidays h({
      "4;01/17/2024;1",    // fabricator 4: Wednesday
      "-4;01/22/2024;1",   // a negative id names fabricator 4 too: the next Monday
      "5;01/18/2024;4",    // Thursday to Sunday
      "6;01/12/2024;5",    // Friday before the run to its Tuesday
      "7;01/17/2024;3",    // Wednesday to Friday
      "8;01/17/2024;0",    // no days
      "8;01/16/2024;-3",   // a negative length
      "9;01/19/2024;1",    // Friday, then the extra day lands on a closed Monday, and so on
      "9;01/22/2024;1",
      "9;01/23/2024;2",
      "10;01/20/2024;2",   // a closed weekend
  });
  const struct {
    const char* name;
    std::int32_t fab;
    TDateTime start;
    std::int32_t n;
    std::int32_t days;
  } cases[] = {
      {"no holidays of that fabricator", 3, kMon, 5, 0},
      {"beyond the largest id", 400, kMon, 5, 0},
      {"the largest id there is", std::numeric_limits<std::int32_t>::max(), kMon, 5, 0},
      {"the smallest id there is", std::numeric_limits<std::int32_t>::min(), kMon, 5, 0},
      {"a day off in the run, then one in the day it adds", 4, kMon, 5, 2},
      {"asked by the negated id", -4, kMon, 5, 2},
      {"run ends before the holiday", 4, kMon, 2, 0},
      {"one-day run on the holiday", 4, kWed, 1, 1},
      {"weekend days inside a holiday count", 5, kMon, 5, 4},
      {"a holiday that began before the run counts from its start", 6, kMon, 5, 2},
      {"a holiday over two windows counts once", 7, kMon, 3, 3},
      {"no days and negative days add nothing", 8, kMon, 5, 0},
      {"each added window may meet the next holiday", 9, kMon, 5, 4},
      {"a weekend between the windows", 10, kFri, 1, 0},
      {"a weekend inside the run", 10, kFri, 2, 2},
      {"runs of 0 days look at the start day", 4, kWed, 0, 1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(h.calculator.GetHolidayDays(c.fab, c.start, c.n), c.days) << c.name;
}

TEST(HolidaysTable, ReadsMonthFirstWhateverTheLocale) {
  for (const char* locale : kTestLocales) {
    std::unique_ptr<ScopedProcessLocale> scoped;
    try {
      scoped = std::make_unique<ScopedProcessLocale>(locale);
    } catch (const std::exception&) {
      continue;  // the machine lacks the locale
    }
    Holidays h({"12;02/03/2024;2", "12; 2/5/2024 ;1"});
    const TRegionHolidays* list = h.calculator.FindHolidays(12);
    ASSERT_NE(list, nullptr) << locale;
    ASSERT_EQ(list->size(), 2u);
    EXPECT_EQ((*list)[0].Start, EncodeDate(2024, 2, 3)) << locale;
    EXPECT_EQ((*list)[0].End, EncodeDate(2024, 2, 4)) << locale;
    EXPECT_EQ((*list)[1].Start, EncodeDate(2024, 2, 5)) << locale;
    EXPECT_EQ((*list)[1].End, (*list)[1].Start);
  }
}

TEST(HolidaysTable, ADateThatIsNotMonthDayYearIsAConversionError) {
  for (const char* text : {"13/01/2024", "2024-01-15", "02/30/2024", "1/15/24", "", "01/15/2024x"}) {
    const std::string row = std::string("12;") + text + ";1";
    try {
      Holidays h({"12;01/01/2024;1", row});
      ADD_FAILURE() << text << " was read";
    } catch (const EConvertError& e) {
      EXPECT_EQ(std::string(e.what()), "'" + std::string(text) + "' is not a valid date");
    }
  }
}

TEST(HolidaysTable, NoStoreNoTableOrNoRowsGiveNoHolidays) {
  CHolidaysCalculator none(nullptr);
  EXPECT_EQ(none.GetHolidayDays(101, kMon, 5), 0);
  StoreWith empty("[General]\nX=1\n");
  CHolidaysCalculator missing(&empty.store);
  EXPECT_EQ(missing.FindHolidays(101), nullptr);
  Holidays noRows({});
  EXPECT_EQ(noRows.calculator.GetHolidayDays(0, kMon, 5), 0);
}

// ---------------------------------------------------------------- numpy agrees

std::string RunBusdayCheck(const std::string& path) {
  const std::string command =
      "/usr/bin/python3 " TESS_SOURCE_DIR "/tests/shipping/busday_check.py " + path + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return "cannot run python3";
  std::string answer;
  char buffer[512];
  while (fgets(buffer, sizeof buffer, pipe) != nullptr) answer += buffer;
  if (pclose(pipe) != 0) answer += "(failed)";
  return answer;
}

// Every start day of 2024 to 2026 and every run of 1 to 30 days: the offsets equal numpy's,
// and with the sample fabricators' holidays numpy's last working day never comes after ours.
TEST(AddBusinessDays, AgreesWithNumpyAndHolidaysNeverShortenTheRun) {
  StoreWith sample(SampleIniText());
  CHolidaysCalculator calculator(&sample.store);
  price_test::TempFolder dir;
  const std::string path = dir.File("cases.txt");
  std::ofstream out(path);
  const std::int32_t fabs[] = {101, 102, 103, 201, 202, 301, 401};
  for (std::int32_t fab : fabs) {
    const TRegionHolidays* list = calculator.FindHolidays(fab);
    ASSERT_NE(list, nullptr) << fab;
    for (const THoliday& h : *list) out << "H " << fab << " " << h.Start << " " << h.End << "\n";
  }
  const TDateTime first = EncodeDate(2024, 1, 1), last = EncodeDate(2026, 12, 31);
  std::size_t offsets = 0, windows = 0;
  for (TDateTime day = first; day <= last; day += 1) {
    const bool weekday = DayOfWeek(day) != 1 && DayOfWeek(day) != 7;
    for (std::int32_t n = 1; n <= 30; ++n) {
      out << "A " << day << " " << n << " " << AddBusinessDays(day, n) << "\n";
      ++offsets;
      if (!weekday) continue;
      for (std::int32_t fab : fabs) {
        const std::int32_t extra = calculator.GetHolidayDays(fab, day, n);
        out << "W " << fab << " " << day << " " << n << " "
            << AddBusinessDays(day, n - 1 + extra) << "\n";
        ++windows;
      }
    }
  }
  out.close();
  EXPECT_EQ(RunBusdayCheck(path), std::to_string(offsets) + " offsets agree, " +
                                      std::to_string(windows) + " holiday windows hold\n");
}

// The sample price file closes fabricators of three countries, one under its negated id and one
// on a weekend.
TEST(HolidaysTable, SamplePriceFile) {
  StoreWith sample(SampleIniText());
  CHolidaysCalculator calculator(&sample.store);
  // Thanksgiving at Lakeshore Precision: a Thursday and Friday in a run from Monday.
  EXPECT_EQ(calculator.GetHolidayDays(101, EncodeDate(2024, 11, 25), 5), 2);
  // Republic Day at Deccan Engineering, kept as -201, on a Sunday in 2025.
  EXPECT_EQ(calculator.GetHolidayDays(201, EncodeDate(2025, 1, 20), 5), 0);
  EXPECT_EQ(calculator.GetHolidayDays(201, EncodeDate(2025, 1, 20), 10), 1);
  EXPECT_EQ(DayOfWeek(EncodeDate(2025, 1, 26)), 1);
  // No fabricator 999 closes.
  EXPECT_EQ(calculator.GetHolidayDays(999, EncodeDate(2024, 12, 23), 30), 0);
}

}  // namespace
