#pragma once
// Internal units and the user's display units.
//
// The program computes in millimetres, square and cubic millimetres, radians and microns; conversion to
// the user's units happens only when text is made or read. The display settings below are read by every
// formatter and parser at the time of the call; they are atomics because worker threads format texts
// too (reports, expert messages) while the main window may apply new preferences.

#include <atomic>
#include <cstdint>

// 0 millimetres, 1 inches.
extern std::atomic<std::uint8_t> CurrentLengthUnit;
// 0 degrees, 1 radians.
extern std::atomic<std::uint8_t> CurrentAngleUnit;
// Whether length texts of the setting-dependent kind carry the unit suffix.
extern std::atomic<bool> ShowUnitsSetting;
// Default number of decimals of length texts.
extern std::atomic<std::int32_t> AppSignificantDigits;

// Setters for the preferences code; out-of-range values are clamped to a valid unit or digit count.
void SetCurrentLengthUnit(int unit);
void SetCurrentAngleUnit(int unit);
void SetShowUnitsSetting(bool show);
void SetAppSignificantDigits(int digits);

// Table index of a length or angle unit: 1 for inches (radians), 0 for everything else, so a stray
// value never reads outside the two-entry tables.
inline int LengthUnitIndex(int unit) { return unit == 1 ? 1 : 0; }
inline int AngleUnitIndex(int unit) { return unit == 1 ? 1 : 0; }
// AppSignificantDigits limited to what the formatters can show.
int CurrentSignificantDigits();

// Sets CurrentLengthUnit for the life of the object and puts the old unit back, also on exceptions;
// for writers that produce one text in a fixed unit.
class ScopedLengthUnit {
public:
  explicit ScopedLengthUnit(int unit);
  ~ScopedLengthUnit();
  ScopedLengthUnit(const ScopedLengthUnit&) = delete;
  ScopedLengthUnit& operator=(const ScopedLengthUnit&) = delete;

private:
  std::uint8_t old_;
};

// Unit tables, indexed by the length unit (the angle tables by the angle unit).
extern const char* const LengthUnitNames[2];        // "mm", inch mark
extern const char* const LengthUnitLongNames[2];    // "millimeters", "inches"
extern const char* const AngleUnitNames[2];         // "deg", "rad"
extern const char* const AreaUnitNames[2];          // "sq mm", "sq in"
extern const char* const VolumeUnitNames[2];        // "cubic mm", "cubic in"
extern const char* const WeightUnitNames[2];        // "kg", "lb"
extern const char* const PluralWeightUnitNames[2];  // "kg", "lbs"
extern const double LengthUnitFactors[2];           // display value = millimetres x factor
extern const double AngleUnitFactors[2];            // display value = radians x factor
extern const char* const UnitNumberMasks[2];        // masks of area, volume (and angle) texts

// Standard roughness grades, ascending.
extern const double RoughnessMicronGrades[11];
extern const double RoughnessMicroinchGrades[5];

// Conversions. Several factors are the program's rounded values, not the exact definitions.
double InchToMm(double x);
double MmToInch(double x);
double SqInchToSqMm(double x);
double SqMmToSqInch(double x);
double CubicInchToCubicMm(double x);
double CubicMmToCubicInch(double x);
double SqInchToSqFoot(double x);
double CubicInchToCubicFoot(double x);
double CubicFootToCubicInch(double x);
double FootToInch(double x);
double FootToMm(double x);
double InchToMeter(double x);
double MeterToInch(double x);
double KgToLb(double x);
double LbToKg(double x);
double TonneToLb(double x);
double HorsepowerToWatt(double x);
double Scale1e3Up(double x);
double Scale1e3Down(double x);
double ThousandthOf(double x);
double Scale1e6Down(double x);
double Scale1e9Down(double x);
double MicronsToMicroinches(double x);

// Roughness typed or shown in the other unit, snapped to the nearest standard grade of that unit.
double SnapRoughnessMicrons(double microinches);
double SnapRoughnessMicroinches(double microns);
