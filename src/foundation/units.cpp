/*
 * Holds the display settings, the unit tables and the plain conversions that formatting code
 * builds on. The settings are global atomics; the setters bring a value into range before storing
 * it. Tables of two entries are indexed by unit, with millimetres or degrees at 0 and inches or
 * radians at 1. Roughness values are converted first and then moved to the nearest grade of a
 * table.
 */
#include "foundation/units.h"

#include <cmath>
#include <iterator>

std::atomic<std::uint8_t> CurrentLengthUnit{0};
std::atomic<std::uint8_t> CurrentAngleUnit{0};
std::atomic<bool> ShowUnitsSetting{true};
std::atomic<std::int32_t> AppSignificantDigits{2};

namespace {
constexpr int kMaxSignificantDigits = 10;
}

void SetCurrentLengthUnit(int unit) { CurrentLengthUnit = static_cast<std::uint8_t>(LengthUnitIndex(unit)); }
void SetCurrentAngleUnit(int unit) { CurrentAngleUnit = static_cast<std::uint8_t>(AngleUnitIndex(unit)); }
void SetShowUnitsSetting(bool show) { ShowUnitsSetting = show; }

void SetAppSignificantDigits(int digits) {
  if (digits < 0) digits = 0;
  if (digits > kMaxSignificantDigits) digits = kMaxSignificantDigits;
  AppSignificantDigits = digits;
}

int CurrentSignificantDigits() {
  // The setting is a global that can also be written without its setter, so the range 0 to 10 is
  // applied again on reading. The local copy makes the tests and the result use one value.
  int digits = AppSignificantDigits;
  if (digits < 0) return 0;
  return digits > kMaxSignificantDigits ? kMaxSignificantDigits : digits;
}

// The unit changes for the whole process, not just this thread, until the destructor puts the old
// one back. Nested scopes must therefore end in reverse order.
ScopedLengthUnit::ScopedLengthUnit(int unit) : old_(CurrentLengthUnit) { SetCurrentLengthUnit(unit); }
ScopedLengthUnit::~ScopedLengthUnit() { CurrentLengthUnit = old_; }

const char* const LengthUnitNames[2] = {"mm", "\""};
const char* const LengthUnitLongNames[2] = {"millimeters", "inches"};
const char* const AngleUnitNames[2] = {"deg", "rad"};
const char* const AreaUnitNames[2] = {"sq mm", "sq in"};
const char* const VolumeUnitNames[2] = {"cubic mm", "cubic in"};
const char* const WeightUnitNames[2] = {"kg", "lb"};
// Indexed by the length unit like every other table (kilograms in millimetre mode).
const char* const PluralWeightUnitNames[2] = {"kg", "lbs"};
// Factors multiply an internal value to give the displayed one: 25.4 mm times entry 1 is 1 inch.
const double LengthUnitFactors[2] = {1.0, 0.0393700787401575};
const double AngleUnitFactors[2] = {57.29577951308232, 1.0};
const char* const UnitNumberMasks[2] = {"#,##0.00", "#,###0.000"};

// SnapToGrade needs both grade tables in ascending order.
const double RoughnessMicronGrades[11] = {0.0125, 0.025, 0.05, 0.1, 0.2, 0.4, 0.8, 1.6, 3.2, 6.3, 12.5};
const double RoughnessMicroinchGrades[5] = {16, 32, 63, 125, 250};

double InchToMm(double x) { return x * 25.4; }
double MmToInch(double x) { return x * 0.03937007874015748; }
double SqInchToSqMm(double x) { return x * 645.16; }
double SqMmToSqInch(double x) { return x * 0.0015500031000062; }
// 16387 is rounded from 25.4 cubed, 16387.064. CubicMmToCubicInch uses the reciprocal of the
// rounded figure, so change both together or a round trip drifts.
double CubicInchToCubicMm(double x) { return x * 16387; }
double CubicMmToCubicInch(double x) { return x * 6.102398242509306e-5; }
double SqInchToSqFoot(double x) { return x / 144; }
double CubicInchToCubicFoot(double x) { return x / 1728; }
double CubicFootToCubicInch(double x) { return x * 1728; }
double FootToInch(double x) { return x * 12; }
double FootToMm(double x) { return InchToMm(x * 12); }
double InchToMeter(double x) { return x * 25.4 * 0.001; }
double MeterToInch(double x) { return x * 1000 * 0.03937007874015748; }
// LbToKg holds the reciprocal of 2.2046, and TonneToLb uses the same ratio; keep the three in
// step.
double KgToLb(double x) { return x * 2.2046; }
double LbToKg(double x) { return x * 0.4535970244035199; }
double TonneToLb(double x) { return x * 2204.6; }
double HorsepowerToWatt(double x) { return x * 745.7; }
double Scale1e3Up(double x) { return x * 1000; }
double Scale1e3Down(double x) { return x * 0.001; }
double ThousandthOf(double x) { return x * 0.001; }
double Scale1e6Down(double x) { return x * 0.000001; }
double Scale1e9Down(double x) { return x * 0.000000001; }
double MicronsToMicroinches(double x) { return MmToInch(x * 0.001) * 1000000; }

namespace {

// Nearest grade; values at or beyond the ends of the table (and NaN) are returned as they are.
template <std::size_t N>
double SnapToGrade(double r, const double (&grades)[N]) {
  // Written as negated comparisons so that NaN, which fails every comparison, also leaves here.
  if (!(r > grades[0]) || !(r < grades[N - 1])) return r;
  std::size_t chosen = 0;
  // Each step moves on only if the next grade is strictly closer, so a tie keeps the lower one.
  // For 62.99 microinches the choice goes from 16 to 32 to 63 and stays, as 125 is farther.
  for (std::size_t i = 0; i + 1 < N; ++i)
    if (std::fabs(grades[i + 1] - r) < std::fabs(grades[i] - r)) chosen = i + 1;
  return grades[chosen];
}

}  // namespace

double SnapRoughnessMicrons(double microinches) {
  // 63 microinches convert to 1.6002 microns and snap to 1.6.
  return SnapToGrade(InchToMm(microinches * 0.000001) * 1000, RoughnessMicronGrades);
}

double SnapRoughnessMicroinches(double microns) {
  return SnapToGrade(MmToInch(microns * 0.001) * 1000000, RoughnessMicroinchGrades);
}
