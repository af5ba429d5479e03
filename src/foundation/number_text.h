#pragma once
// Rounding and number-to-text operations behind every price, time, quantity and weight the user sees.
//
// Texts use the decimal (and, for masks, thousands) separator of the global C++ locale at the time of
// the call; the formatting itself never touches the process locale. Decimal rounding of texts is
// half away from zero on the value's 15 significant digits, so a typed 2.345 shows as 2.35.

#include <string>

// Separators of the user's locale (the global C++ locale). thousands is '\0' when the locale has none
// that fits in one character.
struct NumberSeparators {
  char decimal = '.';
  char thousands = ',';
};
NumberSeparators CurrentNumberSeparators();

// Powers of ten 10^0..10^11 and their reciprocals, indexed by a decimal count.
extern const double PowersOfTen[12];
extern const double NegativePowersOfTen[12];

// Decimal counts outside 0..11 are clamped into that range.
double RoundTo(double x, int decimals);   // halves up, also for negative x: -2.5 gives -2
double FloorTo(double x, int decimals);   // toward minus infinity
double SnapToInteger(double x, int decimals);
int DecimalsByMagnitude(double x);        // 0..5
int SignificantDecimals(double x);        // 0..7, position of the first non-zero decimal digit

// Fixed text with n decimals, no thousands separators.
std::string FormatFixed(double x, int decimals);
// General text: up to 15 significant digits, no trailing zeros, exponent form for extreme values.
std::string FormatGeneral(double x);
// Text by a number mask: "#" optional digit, "0" required digit, "," asks for thousands separators,
// "." marks the decimal separator ("#,##0.00", "#,0." ...).
std::string FormatFloatMask(const std::string& mask, double x);
// The same with the given separators (amounts in dollars read the same in every locale).
std::string FormatFloatMask(const std::string& mask, double x, NumberSeparators separators);

std::string FormatNumber(double x, int minDecimals, int maxDecimals);  // -1: see the implementation
std::string FormatNumber2(double x);
std::string FormatNumber3(double x);
std::string FormatMoney(double dollars, int maxDecimals);  // maxDecimals -1: no maximum
std::string FormatPercent(double x);
std::string FormatPounds(double pounds);
std::string FormatHours(double hours);
std::string FormatMinutes(double minutes);
std::string FormatSeconds(double seconds);
std::string FormatDuration(double hours);
// Machining times as every machine shows them: hours, minutes or seconds by magnitude, hours and
// minutes clock-like ("1:29 hrs"), a negative duration with a leading "-".
std::string FormatDurationHours(double hours);
std::string FormatHoursText(double hours);      // FormatClockValue + " hrs"
std::string FormatMinutesText(double minutes);  // FormatClockValue + " min"
std::string FormatSecondsText(double seconds);  // FormatNumber + " sec"
// The whole part, a colon and a two-digit field of the fraction times 0.58 (so 1.5 gives
// "1:29"), to the precision FormatNumber chooses by magnitude.
std::string FormatClockValue(double value);
std::string FormatDays(double days, bool withSuffix);

// Whether a number text reads as exactly one (so the unit word that follows is singular).
bool IsSingularNumberText(const std::string& text);
