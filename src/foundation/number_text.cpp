#include "foundation/number_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <locale>

#include "foundation/common.h"

NumberSeparators CurrentNumberSeparators() {
  NumberSeparators result;
  const std::locale loc;  // a copy of the global locale; never changes it
  const auto& punct = std::use_facet<std::numpunct<char>>(loc);
  const auto printable = [](char c) { return static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x7F; };
  const char decimal = punct.decimal_point();
  const char thousands = punct.thousands_sep();
  result.decimal = printable(decimal) ? decimal : '.';
  result.thousands = (printable(thousands) && thousands != result.decimal) ? thousands : '\0';
  return result;
}

const double PowersOfTen[12] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11};
const double NegativePowersOfTen[12] = {1e0,  1e-1, 1e-2, 1e-3, 1e-4,  1e-5,
                                        1e-6, 1e-7, 1e-8, 1e-9, 1e-10, 1e-11};

namespace {

int ClampDecimals(int n) { return std::clamp(n, 0, 11); }

// Digits of |x| rounded half away from zero to n decimals, taken from its 15 significant digits.
struct FixedParts {
  bool negative = false;
  std::string integer;   // no leading zeros, "0" for a zero integer part
  std::string fraction;  // exactly n digits
};

FixedParts FixedDigits(double x, int n) {
  FixedParts parts;
  char buf[64];
  const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(x), std::chars_format::scientific, 14);
  const std::string sci(buf, res.ptr);  // d.dddddddddddddde+XX
  std::string digits = sci.substr(0, 1) + sci.substr(2, 14);
  const int exponent = std::stoi(sci.substr(sci.find('e') + 1));
  const long keep = static_cast<long>(exponent) + 1 + n;  // digits in front of the cut
  std::string scaled;                                       // |x| x 10^n as an integer text
  if (keep < 0) {
    scaled = "0";
  } else if (keep >= static_cast<long>(digits.size())) {
    scaled = digits + std::string(static_cast<std::size_t>(keep) - digits.size(), '0');
  } else {
    scaled = digits.substr(0, static_cast<std::size_t>(keep));
    const bool up = digits[static_cast<std::size_t>(keep)] >= '5';
    if (scaled.empty()) scaled = "0";
    if (up) {
      std::size_t i = scaled.size();
      while (i > 0 && scaled[i - 1] == '9') scaled[--i] = '0';
      if (i == 0) scaled.insert(scaled.begin(), '1');
      else ++scaled[i - 1];
    }
  }
  if (scaled.size() < static_cast<std::size_t>(n) + 1)
    scaled.insert(0, static_cast<std::size_t>(n) + 1 - scaled.size(), '0');
  parts.integer = scaled.substr(0, scaled.size() - static_cast<std::size_t>(n));
  parts.fraction = scaled.substr(scaled.size() - static_cast<std::size_t>(n));
  const std::size_t firstNonZero = parts.integer.find_first_not_of('0');
  parts.integer = firstNonZero == std::string::npos ? "0" : parts.integer.substr(firstNonZero);
  // A value that rounds to zero shows no sign.
  parts.negative = x < 0 && scaled.find_first_not_of('0') != std::string::npos;
  return parts;
}

std::string NonFiniteText(double x) {
  if (std::isnan(x)) return "NAN";
  return x < 0 ? "-INF" : "INF";
}

// Fixed text with "." whatever the locale; for comparisons that must not depend on it.
std::string FixedTextC(double x, int n) {
  if (!std::isfinite(x)) return NonFiniteText(x);
  const FixedParts p = FixedDigits(x, n);
  return (p.negative ? "-" : "") + p.integer + (n > 0 ? "." + p.fraction : "");
}

// The value rounded to n decimals, multiplied by the double nearest to 10^-n in extended precision and
// compared exactly: only a few values survive, which decides between fixed and general text.
bool RoundedValueDiffers(double x, int n) {
  const long double rounded =
      static_cast<long double>(std::floor(x * PowersOfTen[n] + 0.5)) * static_cast<long double>(NegativePowersOfTen[n]);
  return rounded != static_cast<long double>(x);
}

// "1 day" but "2 days" and "1.5 days".
std::string WithUnitWord(const std::string& number, const char* unit) {
  return number + " " + MakePluralNoun(IsSingularNumberText(number) ? 1 : 2, unit);
}

}  // namespace

double RoundTo(double x, int decimals) {
  const int n = ClampDecimals(decimals);
  // Scaled in extended precision, so a half is decided on the value the double really holds.
  const long double scaled = std::floor(static_cast<long double>(x) * PowersOfTen[n] + 0.5L);
  // Divided by the exact power, not multiplied by its inexact reciprocal: 12 x 0.1 would give
  // 1.2000000000000002, and a value would round differently to one decimal and to two.
  return static_cast<double>(scaled / static_cast<long double>(PowersOfTen[n]));
}

double FloorTo(double x, int decimals) {
  const int n = ClampDecimals(decimals);
  return std::floor(x * PowersOfTen[n]) * NegativePowersOfTen[n];
}

double SnapToInteger(double x, int decimals) {
  const int n = ClampDecimals(decimals);
  const double t = std::trunc(x);
  return std::fabs(x - t) <= NegativePowersOfTen[n] ? t : x;
}

int DecimalsByMagnitude(double x) {
  const double a = std::fabs(x);
  int n = a > 30 ? 0 : a > 3 ? 1 : a > 0.3 ? 2 : a > 0.03 ? 3 : a > 0.003 ? 4 : 5;
  while (n > 0 && RoundTo(x, n) == RoundTo(x, n - 1)) --n;
  return n;
}

int SignificantDecimals(double x) {
  // Measured on the magnitude: flooring a negative value would report its first decimal for any value.
  const double a = std::fabs(x);
  for (int q = 0; q <= 6; ++q)
    if (FixedTextC(FloorTo(a, q), q + 1) != FixedTextC(FloorTo(a, q + 1), q + 1)) return q + 1;
  return 0;
}

std::string FormatFixed(double x, int decimals) {
  if (!std::isfinite(x)) return NonFiniteText(x);
  const int n = std::clamp(decimals, 0, 40);
  const FixedParts p = FixedDigits(x, n);
  std::string text = (p.negative ? "-" : "") + p.integer;
  if (n > 0) text += CurrentNumberSeparators().decimal + p.fraction;
  return text;
}

std::string FormatGeneral(double x) {
  if (!std::isfinite(x)) return NonFiniteText(x);
  if (x == 0) return "0";
  char buf[64];
  const auto res = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::general, 15);
  std::string text(buf, res.ptr);
  const std::size_t e = text.find('e');
  if (e != std::string::npos) {
    // 1e-05 -> 1E-5
    std::string mantissa = text.substr(0, e);
    std::string exponent = text.substr(e + 1);
    const bool minus = exponent[0] == '-';
    if (exponent[0] == '-' || exponent[0] == '+') exponent.erase(0, 1);
    exponent.erase(0, std::min(exponent.find_first_not_of('0'), exponent.size() - 1));
    text = mantissa + "E" + (minus ? "-" : "") + exponent;
  }
  const std::size_t point = text.find('.');
  if (point != std::string::npos) text[point] = CurrentNumberSeparators().decimal;
  return text;
}

std::string FormatFloatMask(const std::string& mask, double x) {
  return FormatFloatMask(mask, x, CurrentNumberSeparators());
}

std::string FormatFloatMask(const std::string& mask, double x, NumberSeparators seps) {
  if (!std::isfinite(x)) return NonFiniteText(x);
  const std::size_t dot = mask.find('.');
  const std::string integerMask = mask.substr(0, dot);
  const std::string fractionMask = dot == std::string::npos ? std::string() : mask.substr(dot + 1);
  const bool grouping = integerMask.find(',') != std::string::npos;
  const auto minInteger = static_cast<std::size_t>(std::count(integerMask.begin(), integerMask.end(), '0'));
  const auto required = static_cast<std::size_t>(std::count(fractionMask.begin(), fractionMask.end(), '0'));
  const auto optional = static_cast<std::size_t>(std::count(fractionMask.begin(), fractionMask.end(), '#'));

  FixedParts p = FixedDigits(x, static_cast<int>(std::min<std::size_t>(required + optional, 40)));
  while (p.fraction.size() > required && p.fraction.back() == '0') p.fraction.pop_back();
  std::string integer = (p.integer == "0" && minInteger == 0) ? std::string() : p.integer;
  if (integer.size() < minInteger) integer.insert(0, minInteger - integer.size(), '0');

  if (grouping && seps.thousands != '\0') {
    std::string grouped;
    for (std::size_t i = 0; i < integer.size(); ++i) {
      if (i > 0 && (integer.size() - i) % 3 == 0) grouped += seps.thousands;
      grouped += integer[i];
    }
    integer = grouped;
  }
  std::string text = (p.negative ? "-" : "") + integer;
  if (!p.fraction.empty()) text += seps.decimal + p.fraction;
  return text;
}

std::string FormatNumber(double x, int minDecimals, int maxDecimals) {
  int n = minDecimals == -1 ? SignificantDecimals(x) : DecimalsByMagnitude(x);
  if (n < minDecimals) n = minDecimals;
  if (maxDecimals != -1 && n > maxDecimals) n = maxDecimals;
  return FormatFixed(x, n);
}

std::string FormatNumber2(double x) { return RoundedValueDiffers(x, 2) ? FormatFixed(x, 2) : FormatGeneral(x); }
std::string FormatNumber3(double x) { return RoundedValueDiffers(x, 3) ? FormatFixed(x, 3) : FormatGeneral(x); }

std::string FormatMoney(double dollars, int maxDecimals) { return "$" + FormatNumber(dollars, 2, maxDecimals); }

std::string FormatPercent(double x) { return FormatGeneral(x) + "%"; }

std::string FormatPounds(double pounds) {
  return (RoundedValueDiffers(pounds, 3) ? FormatFixed(pounds, 3) : FormatGeneral(pounds)) + " lb";
}

std::string FormatHours(double hours) { return WithUnitWord(FormatNumber(hours, 0, -1), "hr"); }
std::string FormatMinutes(double minutes) { return FormatNumber(minutes, 0, -1) + " min"; }
std::string FormatSeconds(double seconds) { return FormatNumber(seconds, 0, -1) + " sec"; }

std::string FormatDuration(double hours) {
  if (std::fabs(hours) >= 1) return FormatHours(hours);
  const double minutes = hours * 60;
  if (std::fabs(minutes) >= 1) return FormatMinutes(minutes);
  return FormatSeconds(minutes * 60);
}

std::string FormatClockValue(double value) {
  // The fraction becomes the "minutes" field through 58, not 60: the times the customers and the
  // fabricators have always been shown read so.
  double integer = 0.0;
  const double fraction = std::modf(value, &integer);
  const std::string text = FormatNumber(integer + fraction * 58 * 0.01, 0, -1);
  // The number carries the locale's separator; the clock's colon replaces it whatever it is.
  const std::size_t point = text.find(CurrentNumberSeparators().decimal);
  if (point == std::string::npos) return text + ":00";
  std::string minutes = text.substr(point + 1);
  while (minutes.size() < 2) minutes += '0';
  return text.substr(0, point) + ":" + minutes;
}

std::string FormatHoursText(double hours) { return FormatClockValue(hours) + " hrs"; }
std::string FormatMinutesText(double minutes) { return FormatClockValue(minutes) + " min"; }
std::string FormatSecondsText(double seconds) { return FormatNumber(seconds, 0, -1) + " sec"; }

std::string FormatDurationHours(double hours) {
  std::string text;
  if (!(hours >= 0)) {
    text = "-";
    hours = -hours;
  }
  if (hours >= 1) return text + FormatHoursText(hours);
  const double minutes = hours * 60;
  if (minutes >= 1) return text + FormatMinutesText(minutes);
  return text + FormatSecondsText(minutes * 60);
}

std::string FormatDays(double days, bool withSuffix) {
  int n = 0;
  if (std::fabs(RoundTo(days, 2) - days) > 1e-9) n = 3;
  else if (std::fabs(RoundTo(days, 1) - days) > 1e-9) n = 2;
  else if (std::fabs(RoundTo(days, 0) - days) > 1e-9) n = 1;
  const std::string number = FormatFixed(days, n);
  return withSuffix ? WithUnitWord(number, "day") : number;
}

bool IsSingularNumberText(const std::string& text) { return text == "1" || text == "-1"; }
