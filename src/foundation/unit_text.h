#pragma once
// Lengths, areas, volumes, angles, weights and roughness as text in the user's display units.
//
// Inputs are in internal units (millimetres, square or cubic millimetres, radians, pounds, microns).
// Every formatter reads the display settings of units.h at the time of the call; numbers use the
// separators of the user's locale (see number_text.h).
//
// Length text kinds: 0 always with the unit suffix, 2 with it when ShowUnitsSetting is on, 1 (and any
// other value) never.

#include <cstdint>
#include <string>

bool ShowSuffixForKind(int kind);
// Appends " mm" in millimetres, the inch mark alone in inches.
void AppendLengthUnitSuffix(std::string& text);

// decimals -1: chosen by the magnitude of the value in the unit.
std::string FormatLengthInUnit(double mm, int unit, bool withSuffix, int decimals);
std::string FormatLengthInDisplayUnits(double mm, int decimals);
std::string FormatLengthInDisplayUnitsDefault(double mm);
std::string FormatLengthInCurrentUnits(double mm, bool withSuffix);
std::string FormatLengthCurrentUnit(double mm, int decimals, bool withSuffix);
std::string FormatLengthShowUnits(double mm, int decimals, int unit);
std::string FormatLengthForKind(double mm, int kind);
// A point as two lengths in the unit joined by the separator: x, separator, y.
std::string FormatPointInUnit(double x, double y, int unit, bool withSuffix, int decimals,
                              const std::string& separator);
// The point in the display unit, with the unit suffix when ShowUnitsSetting asks for it and the
// default number of decimals.
std::string FormatPointInCurrentUnits(double x, double y, const std::string& separator);
std::string FormatLengthAutoDecimals(double mm, int kind);
// Decimals up to the first significant digit, one more when that digit is small and the next is not 0.
std::string FormatLengthSignificant(double mm, int kind);
std::string FormatInchLengthSignificant(double inches);
// Only the decimals the value rounded to AppSignificantDigits needs (at least one).
std::string FormatLengthNeededDecimals(double mm, bool withSuffix);
// The same in the given unit (0 millimetres, 1 inches) whatever the display unit.
std::string FormatLengthNeededDecimalsInUnit(double mm, int unit, bool withSuffix);
std::string FormatLengthDefault(double mm);
std::string FormatLengthSnappedTrimmed(double mm, bool withSuffix);
// The text of a with as many decimals as needed to tell it from the text of b.
std::string FormatLengthDistinctFrom(double a, double b);
// Sizes given in inches: whole or half millimetres as a metric length, others as an inch fraction.
std::string FormatInchOrMetricSize(double inches);
std::string FormatInchOrMetricSizeRounded(double inches);
std::string FormatMmNeededDecimals(double mm);
// Mixed binary fraction of an inch value: 1.5 -> "1 1/2", 0.3 -> "19/64".
std::string FormatInchFraction(double inches);
// A punch tool's size given in inches, as the tool tables show it in fraction mode: a whole or
// half millimetre as the bare millimetre number ("10", "12.5"), others as an inch fraction.
std::string FormatToolSizeAsFraction(double inches);

std::string FormatAreaInUnit(double sqMm, int unit);
std::string FormatAreaInCurrentUnit(double sqMm);
std::string FormatAreaSnappedTrimmed(double sqMm);
std::string FormatVolume(double cubicMm, bool withSuffix);
std::string FormatVolumeSnappedTrimmed(double cubicMm, bool withSuffix);
std::string FormatAngle(double radians, int angleUnit, bool withSuffix);
// The angle in the display angle unit, named when ShowUnitsSetting asks for it.
std::string FormatAngleInCurrentUnits(double radians);
std::string FormatSignedAngle(double radians, int angleUnit, bool withSuffix);
std::string FormatWeight(double pounds);
std::string FormatRoughness(double microns, bool withSuffix);
std::string FormatRoughnessUnsnapped(double microns, bool withSuffix);

// Shared steps.
double SnapNearInteger(double x);
// Drops a decimal part made only of zeros, keeping what follows it: "25.000 mm" -> "25 mm".
std::string TrimZeroDecimals(const std::string& text);
bool IsWholeOrHalfMillimetre(double inches);
// Binary fraction (denominator a power of two) within tolerance of x. False, with 0 0/1, for values
// outside 0 < x < 1e9 or a tolerance that is not positive.
bool ToBinaryFraction(double x, double tolerance, std::int32_t& whole, std::int32_t& numerator,
                      std::int32_t& denominator);
