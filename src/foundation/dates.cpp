/*
 * Converts between calendar dates and day numbers, and between dates and text. Two integer
 * routines carry the arithmetic, DaysFromEpochOfCivil one way and CivilDateOfDayNumber back; the
 * TDateTime functions wrap them, checking a date before encoding and cutting off the time of day
 * before decoding. Nothing is kept between calls: the clock and the C library's locale are the
 * outside inputs. ParseMonthDayYear reads its digits itself and so does not depend on that locale.
 */
#include "foundation/dates.h"

#include <cctype>
#include <cmath>
#include <ctime>

#include "foundation/exceptions.h"

namespace {

// Days from 1970-01-01 of a civil date (proleptic Gregorian). Compile-time, so that dates made
// while globals are initialised are right.
constexpr std::int64_t DaysFromEpochOfCivil(std::int64_t y, unsigned m, unsigned d) {
  // Years are counted from March, so January and February belong to the year before and the leap
  // day comes last. The divisions below then need no leap-year case.
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // Days since 1 March: December is month 9 here and (153 * 9 + 2) / 5 = 275 days lie before it,
  // so 30 December gives 304. The unsigned sum with -3 wraps round to the right small value.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// Comes to -25569, so 1970-01-01 has day number 25569.
constexpr std::int64_t kDayZeroFromEpoch = DaysFromEpochOfCivil(1899, 12, 30);

bool IsLeapYear(std::int32_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

std::int32_t DaysInMonth(std::int32_t y, std::int32_t m) {
  static const std::int32_t days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeapYear(y) ? 29 : days[m - 1];
}

// Reads 1..maxDigits decimal digits at pos; false when there are none or more.
bool ReadDigits(const AnsiString& text, std::size_t& pos, std::size_t minDigits,
                std::size_t maxDigits, std::int32_t& value) {
  const std::size_t start = pos;
  value = 0;
  while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos]))) {
    // Refuses a digit beyond the limit instead of leaving it for the caller: with maxDigits 2,
    // "123" fails at the 3.
    if (pos - start == maxDigits) return false;
    value = value * 10 + (text[pos] - '0');
    ++pos;
  }
  return pos - start >= minDigits;
}

}  // namespace

std::int64_t DayNumberOfCivilDate(std::int64_t year, unsigned month, unsigned day) {
  return DaysFromEpochOfCivil(year, month, day) - kDayZeroFromEpoch;
}

void CivilDateOfDayNumber(std::int64_t dayNumber, std::int64_t& year, unsigned& month,
                          unsigned& day) {
  std::int64_t z = dayNumber + kDayZeroFromEpoch + 719468;
  // Rounds down for negative z too, which keeps doe within 0..146096.
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // Takes the leap days out before dividing by 365. Day number 0 gives doe 109511, and (109511 -
  // 75 + 2 - 0) / 365 is year 299 of era 4, so 1899.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  year = static_cast<std::int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  day = doy - (153 * mp + 2) / 5 + 1;
  month = mp < 10 ? mp + 3 : mp - 9;
  year += month <= 2;
}

bool TryEncodeDate(std::int32_t year, std::int32_t month, std::int32_t day, TDateTime& date) {
  // The month is checked before DaysInMonth uses it as a table index. 29 February passes for 2000
  // but not for 1900; on false the output is left untouched.
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
      day > DaysInMonth(year, month))
    return false;
  date = static_cast<double>(
      DayNumberOfCivilDate(year, static_cast<unsigned>(month), static_cast<unsigned>(day)));
  return true;
}

TDateTime EncodeDate(std::int32_t year, std::int32_t month, std::int32_t day) {
  TDateTime date = 0;
  if (!TryEncodeDate(year, month, day, date)) throw EConvertError("Invalid argument to date encode");
  return date;
}

void DecodeDate(TDateTime date, std::int32_t& year, std::int32_t& month, std::int32_t& day) {
  std::int64_t y;
  unsigned m, d;
  // Cuts towards zero: -1.25 becomes day -1, 1899-12-29, and the .25 is 6 in the morning.
  CivilDateOfDayNumber(static_cast<std::int64_t>(std::trunc(date)), y, m, d);
  year = static_cast<std::int32_t>(y);
  month = static_cast<std::int32_t>(m);
  day = static_cast<std::int32_t>(d);
}

std::int32_t DayOfWeek(TDateTime date) {
  // Day 0 was a Saturday.
  const auto n = static_cast<std::int64_t>(std::trunc(date));
  // The + 7 lifts the negative remainders of days before day 0: -1 gives (-1 + 13) % 7 + 1 = 6, a
  // Friday.
  return static_cast<std::int32_t>(((n % 7) + 7 + 6) % 7) + 1;
}

TDateTime Today() {
  const std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  return static_cast<double>(DayNumberOfCivilDate(local.tm_year + 1900,
                                                  static_cast<unsigned>(local.tm_mon + 1),
                                                  static_cast<unsigned>(local.tm_mday)));
}

AnsiString FormatShortDate(TDateTime date) {
  std::int32_t y, m, d;
  DecodeDate(date, y, m, d);
  std::tm tm{};
  tm.tm_year = y - 1900;
  tm.tm_mon = m - 1;
  tm.tm_mday = d;
  // Weekday and day of the year are filled in as well, since strftime does not work them out from
  // the date. Both count from 0 in struct tm.
  tm.tm_wday = DayOfWeek(date) - 1;
  tm.tm_yday = static_cast<int>(DayNumberOfCivilDate(y, unsigned(m), unsigned(d)) -
                                DayNumberOfCivilDate(y, 1, 1));
  char buf[64];
  const std::size_t n = std::strftime(buf, sizeof buf, "%x", &tm);
  return AnsiString(buf, n);
}

TDateTime Now() {
  const std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  const double seconds = local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec;
  const double day = static_cast<double>(DayNumberOfCivilDate(
      local.tm_year + 1900, static_cast<unsigned>(local.tm_mon + 1), static_cast<unsigned>(local.tm_mday)));
  return day + seconds / 86400.0;
}

AnsiString FormatLongTime(TDateTime date) {
  // The fraction of the day, to the nearest second (a negative date counts its fraction forward
  // as well).
  const double fraction = std::fabs(date - std::trunc(date));
  auto seconds = static_cast<std::int64_t>(std::llround(fraction * 86400.0));
  // Just before midnight the rounding can reach 86400, which would read as 24:00:00; it stays at
  // 23:59:59.
  if (seconds >= 86400) seconds = 86399;
  std::tm tm{};
  tm.tm_year = 100;
  tm.tm_mday = 1;
  tm.tm_hour = static_cast<int>(seconds / 3600);
  tm.tm_min = static_cast<int>(seconds / 60 % 60);
  tm.tm_sec = static_cast<int>(seconds % 60);
  char buf[64];
  const std::size_t n = std::strftime(buf, sizeof buf, "%X", &tm);
  return AnsiString(buf, n);
}

TDateTime ParseMonthDayYear(const AnsiString& text) {
  std::size_t pos = 0;
  while (pos < text.size() && text[pos] == ' ') ++pos;
  std::int32_t month = 0, day = 0, year = 0;
  bool ok = ReadDigits(text, pos, 1, 2, month) && pos < text.size() && text[pos++] == '/' &&
            ReadDigits(text, pos, 1, 2, day) && pos < text.size() && text[pos++] == '/' &&
            ReadDigits(text, pos, 4, 4, year);
  while (ok && pos < text.size() && text[pos] == ' ') ++pos;
  TDateTime date = 0;
  // pos must have reached the end, so trailing text fails; 2/30/2020 gets this far and is refused
  // by TryEncodeDate.
  if (!ok || pos != text.size() || !TryEncodeDate(year, month, day, date))
    throw EConvertError("'" + text + "' is not a valid date");
  return date;
}
