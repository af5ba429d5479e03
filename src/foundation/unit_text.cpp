/*
 * Turns measurements held in internal units into display text. Many of the length functions only
 * choose a unit, a suffix rule and a number of decimals, then hand over to FormatLengthInUnit,
 * which scales the value and builds the text. Areas and volumes use the squared or cubed length
 * factor with a fixed mask for each unit. Sizes in inches may instead go through a search for a
 * binary fraction. The display settings are shared state, so the same input can give another text
 * after one of them changes.
 */
#include "foundation/unit_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "foundation/common.h"
#include "foundation/number_text.h"
#include "foundation/units.h"

namespace {

int CurrentLengthIndex() { return LengthUnitIndex(CurrentLengthUnit); }

// Decimals of the general text of RoundTo(v, digits), at least 1 and at most digits.
int NeededDecimals(double v, int digits) {
  const double c = RoundTo(v, digits);
  char buf[64];
  // The general format drops trailing zeros, so 2.50 is written 2.5 and needs one decimal, while
  // 2.25 needs two. Fifteen significant digits hide the binary noise that rounding leaves.
  const auto res = std::to_chars(buf, buf + sizeof buf, c, std::chars_format::general, 15);
  const std::string text(buf, res.ptr);
  int k = 1;
  // In exponent form, such as 1e-05, the decimals cannot be counted from the point, so the full
  // number is used.
  if (text.find('e') != std::string::npos) {
    k = digits;
  } else {
    const std::size_t point = text.find('.');
    if (point != std::string::npos) k = static_cast<int>(text.size() - point - 1);
  }
  // With digits at 0 the result is 0, although k starts at 1.
  return std::min(digits, k);
}

// Position after the decimal point of the first non-zero digit of a (0 when a >= 1 or a is 0).
int FirstNonZeroDecimal(double a) {
  const std::string text = FormatFixed(std::fabs(a), 15);
  if (text.size() < 2 || text[0] != '0') return 0;
  // Index 2 skips the leading zero and the separator: 0.0042 has its 4 at index 4, so the result
  // is 3.
  const std::size_t digit = text.find_first_not_of('0', 2);
  return digit == std::string::npos ? 0 : static_cast<int>(digit - 1);
}

}  // namespace

bool ShowSuffixForKind(int kind) {
  if (kind == 0) return true;
  if (kind == 2) return ShowUnitsSetting;
  return false;
}

void AppendLengthUnitSuffix(std::string& text) {
  const int unit = CurrentLengthIndex();
  if (unit == 0) text += ' ';
  text += LengthUnitNames[unit];
}

std::string FormatLengthInUnit(double mm, int unit, bool withSuffix, int decimals) {
  const int u = LengthUnitIndex(unit);
  const double v = mm * LengthUnitFactors[u];
  if (decimals == -1) decimals = DecimalsByMagnitude(v);
  // -1 has been replaced by now; other negative counts become 0, and 20 bounds the length of the
  // mask.
  decimals = std::clamp(decimals, 0, 20);
  // Three decimals give the mask #,###0.000 and two give #,##0.00.
  std::string mask = "#," + std::string(static_cast<std::size_t>(decimals), '#') + "0." +
                     std::string(static_cast<std::size_t>(decimals), '0');
  std::string text = FormatFloatMask(mask, v);
  if (withSuffix) {
    if (u == 0) text += ' ';
    text += LengthUnitNames[u];
  }
  return text;
}

std::string FormatLengthInDisplayUnits(double mm, int decimals) {
  return FormatLengthInUnit(mm, CurrentLengthUnit, ShowUnitsSetting, decimals);
}

std::string FormatLengthInDisplayUnitsDefault(double mm) {
  return FormatLengthInDisplayUnits(mm, CurrentSignificantDigits());
}

std::string FormatLengthInCurrentUnits(double mm, bool withSuffix) {
  return FormatLengthInUnit(mm, CurrentLengthUnit, withSuffix, CurrentSignificantDigits());
}

std::string FormatLengthCurrentUnit(double mm, int decimals, bool withSuffix) {
  return FormatLengthInUnit(mm, CurrentLengthUnit, withSuffix, decimals);
}

std::string FormatLengthShowUnits(double mm, int decimals, int unit) {
  return FormatLengthInUnit(mm, unit, ShowUnitsSetting, decimals);
}

std::string FormatLengthForKind(double mm, int kind) {
  return FormatLengthInUnit(mm, CurrentLengthUnit, ShowSuffixForKind(kind), CurrentSignificantDigits());
}

std::string FormatLengthAutoDecimals(double mm, int kind) {
  return FormatLengthInUnit(mm, CurrentLengthUnit, ShowSuffixForKind(kind), -1);
}

std::string FormatLengthSignificant(double mm, int kind) {
  const double signedValue = mm * LengthUnitFactors[CurrentLengthIndex()];
  // Truncated on the magnitude, so a negative length shows the same digits as its positive twin.
  const double v = std::fabs(signedValue);
  const int n = SignificantDecimals(v);
  const double t = FloorTo(v, n);
  std::string text = FormatFixed(t, n);
  const char last = text.back();
  // With n at 1, 0.127 is cut to 0.1; its last digit is small, so the cut at two decimals, 0.12,
  // replaces it. 0.104 stays 0.1, because 0.10 is the same number.
  if (last >= '0' && last <= '3') {
    const double t2 = FloorTo(v, n + 1);
    if (std::fabs(t - t2) > 1e-9) text = FormatFixed(t2, n + 1);
  }
  // The sign comes back only when a non-zero digit is left, which prevents texts such as -0.0.
  if (signedValue < 0 && text.find_first_of("123456789") != std::string::npos) text.insert(0, 1, '-');
  if (ShowSuffixForKind(kind)) AppendLengthUnitSuffix(text);
  return text;
}

// The value is shown in the display unit, not necessarily in inches; kind 0 keeps the suffix on.
std::string FormatInchLengthSignificant(double inches) { return FormatLengthSignificant(InchToMm(inches), 0); }

std::string FormatLengthNeededDecimals(double mm, bool withSuffix) {
  return FormatLengthNeededDecimalsInUnit(mm, CurrentLengthIndex(), withSuffix);
}

std::string FormatLengthNeededDecimalsInUnit(double mm, int unit, bool withSuffix) {
  unit = LengthUnitIndex(unit);
  // v serves only to count decimals in the target unit. The formatter gets mm, since it applies
  // the unit factor itself.
  const double v = unit == 1 ? MmToInch(mm) : mm;
  return FormatLengthInUnit(mm, unit, withSuffix, NeededDecimals(v, CurrentSignificantDigits()));
}

std::string FormatPointInUnit(double x, double y, int unit, bool withSuffix, int decimals,
                              const std::string& separator) {
  return FormatLengthInUnit(x, unit, withSuffix, decimals) + separator +
         FormatLengthInUnit(y, unit, withSuffix, decimals);
}

std::string FormatPointInCurrentUnits(double x, double y, const std::string& separator) {
  return FormatPointInUnit(x, y, CurrentLengthUnit, ShowUnitsSetting, CurrentSignificantDigits(), separator);
}

std::string FormatLengthDefault(double mm) { return FormatLengthNeededDecimals(mm, true); }

std::string FormatLengthSnappedTrimmed(double mm, bool withSuffix) {
  const double f = LengthUnitFactors[CurrentLengthIndex()];
  // Snapping is done in the display unit and then divided by f again, because the formatter
  // expects millimetres.
  return TrimZeroDecimals(FormatLengthInCurrentUnits(SnapNearInteger(mm * f) / f, withSuffix));
}

std::string FormatLengthDistinctFrom(double a, double b) {
  std::string ta;
  // The starting count is at most 10, so the loop runs at least once and ta is filled. At 2
  // decimals in millimetres, 1.234 against 1.2341 goes on to 4 and gives 1.2340. Values still
  // alike at 10 decimals return that text.
  for (int i = CurrentSignificantDigits(); i <= 10; ++i) {
    ta = FormatLengthInUnit(a, CurrentLengthUnit, ShowUnitsSetting, i);
    if (ta != FormatLengthInUnit(b, CurrentLengthUnit, ShowUnitsSetting, i)) break;
  }
  return ta;
}

std::string FormatInchOrMetricSize(double inches) {
  // Zero is a whole millimetre too; the second test sends it to the fraction branch, which prints
  // a plain 0. The metric branch follows the display unit, so 5 inches (127 mm) still reads in
  // inches when that is the current unit.
  if (IsWholeOrHalfMillimetre(inches) && std::fabs(inches) > 1e-10)
    return FormatLengthInCurrentUnits(InchToMm(inches), true);
  return FormatInchFraction(inches);
}

std::string FormatInchOrMetricSizeRounded(double inches) {
  // Unlike in FormatInchOrMetricSize, the metric branch stays in millimetres whatever the display
  // unit, and its suffix depends on ShowUnitsSetting.
  if (IsWholeOrHalfMillimetre(inches) && std::fabs(inches) > 1e-10)
    return FormatMmNeededDecimals(RoundTo(InchToMm(inches), 3));
  return FormatInchFraction(inches);
}

std::string FormatMmNeededDecimals(double mm) {
  return FormatLengthShowUnits(mm, NeededDecimals(mm, CurrentSignificantDigits()), 0);
}

std::string FormatToolSizeAsFraction(double inches) {
  if (IsWholeOrHalfMillimetre(inches) && std::fabs(inches) > 1e-10)
    return FormatNumber(RoundTo(InchToMm(inches), 1), 0, 1);
  return FormatInchFraction(inches);
}

std::string FormatInchFraction(double inches) {
  if (inches == 0) return "0";
  std::int32_t whole = 0, numerator = 0, denominator = 1;
  // Negative sizes are shown as the fraction of their magnitude with a sign.
  if (!ToBinaryFraction(std::fabs(inches), 0.01, whole, numerator, denominator)) return FormatGeneral(inches);
  std::string text = inches < 0 ? "-" : "";
  if (whole != 0) text += std::to_string(whole) + " ";
  if (numerator != 0) text += std::to_string(numerator);
  // A denominator of 1 is left out: the value 1 comes back from ToBinaryFraction as 0 1/1 and
  // prints as 1.
  if (denominator != 1) text += "/" + std::to_string(denominator);
  return text;
}

std::string FormatAreaInUnit(double sqMm, int unit) {
  const int u = LengthUnitIndex(unit);
  // An area scales with the square of the length factor, so 645.16 sq mm becomes 1.000 sq in.
  const auto f2 = static_cast<double>(IntPower(LengthUnitFactors[u], 2));
  return FormatFloatMask(UnitNumberMasks[u], sqMm * f2) + " " + AreaUnitNames[u];
}

std::string FormatAreaInCurrentUnit(double sqMm) { return FormatAreaInUnit(sqMm, CurrentLengthUnit); }

std::string FormatAreaSnappedTrimmed(double sqMm) {
  // Snapped in the displayed unit (square inches), so a whole number of square inches shows whole.
  const double f = LengthUnitFactors[CurrentLengthIndex()];
  const double f2 = f * f;
  return TrimZeroDecimals(FormatAreaInCurrentUnit(SnapNearInteger(sqMm * f2) / f2));
}

std::string FormatVolume(double cubicMm, bool withSuffix) {
  const int u = CurrentLengthIndex();
  const double f = LengthUnitFactors[u];
  // The length factor is applied three times, so 16387.064 cubic mm becomes 1.000 cubic in.
  std::string text = FormatFloatMask(UnitNumberMasks[u], cubicMm * f * f * f);
  if (withSuffix) text += std::string(" ") + VolumeUnitNames[u];
  return text;
}

std::string FormatVolumeSnappedTrimmed(double cubicMm, bool withSuffix) {
  const double f = LengthUnitFactors[CurrentLengthIndex()];
  const double f3 = f * f * f;
  return TrimZeroDecimals(FormatVolume(SnapNearInteger(cubicMm * f3) / f3, withSuffix));
}

std::string FormatAngle(double radians, int angleUnit, bool withSuffix) {
  const int a = AngleUnitIndex(angleUnit);
  // Mask 0 is used whatever the length unit, so a right angle reads 90.00 in degrees and 1.57 in
  // radians.
  std::string text = FormatFloatMask(UnitNumberMasks[0], radians * AngleUnitFactors[a]);
  if (withSuffix) text += std::string(" ") + AngleUnitNames[a];
  return text;
}

std::string FormatAngleInCurrentUnits(double radians) {
  return FormatAngle(radians, CurrentAngleUnit, ShowUnitsSetting);
}

std::string FormatSignedAngle(double radians, int angleUnit, bool withSuffix) {
  std::string text = FormatAngle(radians, angleUnit, withSuffix);
  // Zero, and noise down to -1e-10, counts as positive and gets the plus.
  return radians >= -1e-10 ? "+" + text : text;
}

std::string FormatWeight(double pounds) {
  const int u = CurrentLengthIndex();
  // The weight unit follows the length unit: inches show pounds, millimetres show kilograms.
  const double w = u == 1 ? pounds : LbToKg(pounds);
  std::string number;
  if (w >= 0.01) {
    number = FormatNumber2(w);
  } else {
    const int d = FirstNonZeroDecimal(w);
    // Two decimals would hide a small weight, so it is rounded at its first non-zero decimal:
    // 0.0042 has d 3 and becomes 0.004. Negative weights of normal size also come here, get d 0
    // and use the ordinary format.
    number = (d >= 3 && d <= 6) ? FormatGeneral(RoundTo(w, d)) : FormatNumber2(w);
  }
  return number + " " + WeightUnitNames[u];
}

namespace {

std::string RoughnessText(double microns, bool withSuffix, bool snapped) {
  // Millimetre mode prints the microns as they are; snapped matters only for microinches.
  if (CurrentLengthIndex() == 0) {
    std::string text = FormatFloatMask("#,###0.000", microns);
    return withSuffix ? text + " microns" : text;
  }
  const double microinches = snapped ? SnapRoughnessMicroinches(microns) : MicronsToMicroinches(microns);
  std::string text = FormatFloatMask("#,0.", microinches);
  // The noun follows the printed number, not the value, so it agrees with what the reader sees
  // after rounding.
  if (withSuffix) text += " " + MakePluralNoun(IsSingularNumberText(text) ? 1 : 2, "microinch");
  return text;
}

}  // namespace

std::string FormatRoughness(double microns, bool withSuffix) { return RoughnessText(microns, withSuffix, true); }

std::string FormatRoughnessUnsnapped(double microns, bool withSuffix) {
  return RoughnessText(microns, withSuffix, false);
}

double SnapNearInteger(double x) {
  const double a = std::fabs(x);
  const double r = std::floor(a + 0.5);
  const double s = x < 0 ? -1.0 : 1.0;
  // The tolerance is a tenth of the value, so it grows with it: 1.05 becomes 1 and 1.2 stays,
  // while above 5 every finite value becomes whole. Nothing snaps to 0, since a value below 0.5 is
  // too far from it.
  return 0.1 * a > std::fabs(r - a) ? s * r : x;
}

std::string TrimZeroDecimals(const std::string& text) {
  const std::size_t sep = text.find(CurrentNumberSeparators().decimal);
  if (sep == std::string::npos) return text;
  std::size_t end = sep + 1;
  while (end < text.size() && text[end] >= '0' && text[end] <= '9') {
    // One non-zero decimal keeps the whole text, so 2.500 is not shortened to 2.5.
    if (text[end] != '0') return text;
    ++end;
  }
  return text.substr(0, sep) + text.substr(end);
}

bool IsWholeOrHalfMillimetre(double inches) {
  // Doubling turns half millimetres into whole numbers, and three decimals absorb rounded input:
  // 0.3937 inches doubles to 19.99996 mm and counts as 20.
  const double y = RoundTo(InchToMm(inches) * 2, 3);
  // Infinity equals its own truncation, so it has to be excluded first.
  return std::isfinite(y) && y == std::trunc(y);
}

bool ToBinaryFraction(double x, double tolerance, std::int32_t& whole, std::int32_t& numerator,
                      std::int32_t& denominator) {
  whole = 0;
  numerator = 0;
  denominator = 1;
  // The search below only ends for positive values; the upper bound keeps the results in 32 bits.
  if (!(x > 0) || !(x < 1e9) || !(tolerance > 0)) return false;
  constexpr std::int64_t kMaxDenominator = std::int64_t{1} << 30;
  // Counting up from 1 in whole steps would only pass the integers below x - tolerance.
  std::int64_t num = std::max<std::int64_t>(1, static_cast<std::int64_t>(std::floor(x - tolerance)));
  std::int64_t den = 1;
  double a = static_cast<double>(num);
  while (std::fabs(a - x) > tolerance && den < kMaxDenominator) {
    if (a <= x) {
      ++num;
    } else {
      den *= 2;
      // Halving the step and going one back keeps the numerator odd, so a fraction is found in
      // lowest terms. For 0.3 with tolerance 0.01 the values tried are 1, 1/2, 1/4, 2/4, 3/8,
      // 5/16, 9/32, 10/32 and 19/64.
      num = 2 * num - 1;
    }
    a = static_cast<double>(num) / static_cast<double>(den);
  }
  std::int64_t w = 0;
  // The comparison is strict, so exactly 1 stays 0 1/1 instead of becoming a whole part.
  if (den < num) {
    w = num / den;
    num -= w * den;
  }
  whole = static_cast<std::int32_t>(w);
  numerator = static_cast<std::int32_t>(num);
  denominator = static_cast<std::int32_t>(den);
  return true;
}
