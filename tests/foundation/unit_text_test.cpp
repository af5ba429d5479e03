/*
 * Compares formatted lengths, areas, volumes, angles, weights and roughness values with the exact
 * text a user should see. The parameterised tests run once per locale: the fixture sets the
 * display settings, each test builds a list of results beside their plain spelling, and the
 * expected text has its separators swapped where the locale needs it. The remaining tests call the
 * shared steps directly, such as snapping, trimming and the search for binary fractions. Display
 * units are global state, so the order of unit changes and formatting calls matters.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "display_settings_guard.h"
#include "foundation/unit_text.h"
#include "foundation/units.h"

namespace {

// The actual text is computed while the list is being built, so it reflects the unit and suffix
// settings in force at that point, not those at the time of the comparison.
struct Case {
  std::string actual, plain;
};

// Millimetre mode, 3 significant digits, suffix shown; each case again with "," as decimal separator,
// where the user sees his locale's separators.
class UnitTextInLocale : public ::testing::TestWithParam<const char*> {
protected:
  // Runs after the members below are constructed, so the settings guard exists before the first
  // setting is changed.
  void SetUp() override {
    SetCurrentLengthUnit(0);
    SetCurrentAngleUnit(0);
    SetShowUnitsSetting(true);
    SetAppSignificantDigits(3);
  }
  // For the "C" locale the text is used as written; otherwise 1,234.50 becomes 1.234,50. The
  // parameter is wrapped in a std::string because comparing two const char pointers would compare
  // addresses.
  std::string Expected(const std::string& plain) const {
    return std::string(GetParam()) == "C" ? plain : SwapSeparators(plain);
  }
  void Check(const std::vector<Case>& cases) const {
    for (const Case& c : cases) EXPECT_EQ(c.actual, Expected(c.plain)) << c.plain;
  }
  DisplaySettingsGuard settings_;
  ScopedProcessLocale locale_{GetParam()};
};

}  // namespace

TEST_P(UnitTextInLocale, LengthsInMillimetres) {
  // Three behaviours are mixed here. A decimal count of -1 lets the formatter choose: 45.7 becomes
  // 46 while 2.5 stays. The snapped forms round a value that is already near a whole number.
  // FormatLengthDistinctFrom adds decimals until the two values read differently, so 10.0001
  // against 10.0002 needs four, 10.5 against 11 keeps the minimum of three, and equal values stop
  // at ten.
  Check({
      {FormatLengthInUnit(1234.5, 0, true, 2), "1,234.50 mm"},
      {FormatLengthInUnit(25.4, 1, true, 3), "1.000\""},
      {FormatLengthInUnit(1234.5, 0, false, 0), "1,235"},
      {FormatLengthInUnit(-1234.5, 0, true, 1), "-1,234.5 mm"},
      {FormatLengthInUnit(2.5, 0, false, -1), "2.5"},
      {FormatLengthInUnit(45.7, 0, false, -1), "46"},
      {FormatLengthInDisplayUnitsDefault(12.3456), "12.346 mm"},
      {FormatLengthInDisplayUnits(12.3456, 1), "12.3 mm"},
      {FormatLengthInCurrentUnits(5, false), "5.000"},
      {FormatLengthCurrentUnit(5, 2, true), "5.00 mm"},
      {FormatLengthShowUnits(25.4, 2, 1), "1.00\""},
      {FormatLengthForKind(5, 0), "5.000 mm"},
      {FormatLengthForKind(5, 1), "5.000"},
      {FormatLengthForKind(5, 2), "5.000 mm"},
      {FormatLengthForKind(5, 9), "5.000"},
      {FormatLengthAutoDecimals(0.125, 0), "0.125 mm"},
      {FormatLengthSignificant(1.25, 0), "1.25 mm"},
      {FormatLengthSignificant(1.57, 0), "1.5 mm"},
      {FormatLengthSignificant(-1.57, 0), "-1.5 mm"},
      {FormatLengthSignificant(0.3, 1), "0.3"},
      {FormatLengthSignificant(12, 0), "12 mm"},
      {FormatInchLengthSignificant(0.5), "12.7 mm"},
      {FormatLengthDefault(12.3456), "12.346 mm"},
      {FormatLengthDefault(12), "12.0 mm"},
      {FormatLengthNeededDecimals(12.5, false), "12.5"},
      {FormatLengthSnappedTrimmed(25.3, true), "25 mm"},
      {FormatLengthSnappedTrimmed(1.3, true), "1.300 mm"},
      {FormatLengthSnappedTrimmed(-25.3, false), "-25"},
      {FormatLengthDistinctFrom(10.0001, 10.0002), "10.0001 mm"},
      {FormatLengthDistinctFrom(10.5, 11), "10.500 mm"},
      {FormatLengthDistinctFrom(3, 3), "3.0000000000 mm"},
      {FormatMmNeededDecimals(6.35), "6.35 mm"},
  });
}

TEST_P(UnitTextInLocale, LengthsInInches) {
  SetCurrentLengthUnit(1);
  // The inputs are still millimetres and are converted before any snapping: 25.4 * 6.2 is 6.2
  // inches, which snaps to 6. 25.4001 mm is about 1.000004 inches, so six decimals are needed to
  // tell it from 1.
  Check({
      {FormatLengthInDisplayUnitsDefault(25.4), "1.000\""},
      {FormatLengthInDisplayUnitsDefault(50800), "2,000.000\""},
      {FormatLengthForKind(12.7, 2), "0.500\""},
      {FormatLengthDefault(25.4), "1.0\""},
      {FormatLengthDefault(12.7), "0.5\""},
      {FormatLengthSignificant(50.8, 0), "2\""},
      {FormatLengthSnappedTrimmed(25.4 * 6.2, true), "6\""},
      {FormatLengthDistinctFrom(25.4, 25.4001), "1.000000\""},
  });
  ShowUnitsSetting = false;
  EXPECT_EQ(FormatLengthInDisplayUnits(25.4, 1), Expected("1.0"));
  // Kind 2 follows the global suffix setting: it printed the inch mark in the list above and drops
  // it now.
  EXPECT_EQ(FormatLengthForKind(25.4, 2), Expected("1.000"));
}

TEST_P(UnitTextInLocale, AreasVolumesAnglesWeightsRoughness) {
  const double pi = std::numbers::pi;
  // Weights are passed in pounds, so 2 becomes 2 / 2.2046 = 0.91 kg, and small weights get more
  // decimals so they do not read as zero. A signed angle that rounds to zero takes a plus sign,
  // even for -1e-11.
  Check({
      {FormatAreaInUnit(645.16, 1), "1.000 sq in"},
      {FormatAreaInUnit(1234.567, 0), "1,234.57 sq mm"},
      {FormatAreaInCurrentUnit(100), "100.00 sq mm"},
      {FormatAreaSnappedTrimmed(99.5), "100 sq mm"},
      {FormatVolume(2000, true), "2,000.00 cubic mm"},
      {FormatVolume(2000, false), "2,000.00"},
      {FormatVolumeSnappedTrimmed(1000.4, true), "1,000 cubic mm"},
      {FormatAngle(pi / 2, 0, true), "90.00 deg"},
      {FormatAngle(pi / 2, 1, true), "1.57 rad"},
      {FormatAngle(2 * pi * 10, 0, false), "3,600.00"},
      {FormatSignedAngle(0, 0, false), "+0.00"},
      {FormatSignedAngle(-1e-11, 0, false), "+0.00"},
      {FormatSignedAngle(-pi / 4, 0, true), "-45.00 deg"},
      {FormatSignedAngle(pi / 4, 0, true), "+45.00 deg"},
      {FormatWeight(2), "0.91 kg"},
      {FormatWeight(KgToLb(0.005)), "0.005 kg"},
      {FormatWeight(KgToLb(0.00042)), "0.0004 kg"},
      {FormatWeight(0), "0 kg"},
      {FormatRoughness(0.8, true), "0.800 microns"},
      {FormatRoughness(1234.5, false), "1,234.500"},
  });
  SetCurrentLengthUnit(1);
  // Roughness is passed in microns. 0.8 is 31.496 microinches, which snaps to grade 32, while the
  // unsnapped form rounds it to 31. 0.4 is 15.748, below the first grade, and is simply rounded to
  // 16.
  Check({
      {FormatAreaInCurrentUnit(645.16 * 1500), "1,500.000 sq in"},
      // Snapped in square inches: one square inch stays one.
      {FormatAreaSnappedTrimmed(645.16), "1 sq in"},
      {FormatVolume(16387, true), "1.000 cubic in"},
      {FormatVolumeSnappedTrimmed(16387 * 2.1, true), "2 cubic in"},
      {FormatWeight(2), "2.00 lb"},
      {FormatWeight(0.005), "0.005 lb"},
      {FormatRoughness(0.8, true), "32 microinches"},
      {FormatRoughness(0.4, false), "16"},
      {FormatRoughnessUnsnapped(0.8, true), "31 microinches"},
      {FormatRoughnessUnsnapped(0.0254, true), "1 microinch"},
  });
}

TEST_P(UnitTextInLocale, InchFractionsAndSizes) {
  // Fractions use power-of-two denominators and stop at the first close enough: 0.3 gives 19/64 =
  // 0.296875. The space after "2 " is part of the expected text. A size that is a whole or half
  // number of millimetres is shown in millimetres, so 10 / 25.4 inches reads 10.000 mm, while 0.25
  // inch is 6.35 mm and stays a fraction.
  Check({
      {FormatInchFraction(1.5), "1 1/2"},
      {FormatInchFraction(0.5), "1/2"},
      {FormatInchFraction(0.3), "19/64"},
      {FormatInchFraction(2), "2 "},
      {FormatInchFraction(1), "1"},
      {FormatInchFraction(0), "0"},
      {FormatInchFraction(-1.5), "-1 1/2"},
      {FormatInchFraction(-0.25), "-1/4"},
      {FormatInchFraction(2.3), "2 19/64"},
      {FormatInchFraction(1e12), "1000000000000"},
      {FormatInchOrMetricSize(0.25), "1/4"},
      {FormatInchOrMetricSize(10 / 25.4), "10.000 mm"},
      {FormatInchOrMetricSize(0.5 / 25.4), "0.500 mm"},
      {FormatInchOrMetricSizeRounded(10 / 25.4), "10.0 mm"},
      {FormatInchOrMetricSizeRounded(0.375), "3/8"},
  });
}

// Test names must be unique within the suite, and any locale other than "C" is called German, so
// adding a third locale needs another name here.
INSTANTIATE_TEST_SUITE_P(Locales, UnitTextInLocale, ::testing::ValuesIn(kTestLocales),
                         [](const auto& info) { return std::string(info.param) == "C" ? "Plain" : "German"; });

TEST(UnitText, SharedSteps) {
  // A value snaps when its distance to the nearest integer is less than about a tenth of the value
  // itself. For 25.3 that is 0.3 against 2.53, so it becomes 25; for 1.3 it is 0.3 against 0.13,
  // so it stays.
  EXPECT_EQ(SnapNearInteger(25.3), 25);
  EXPECT_EQ(SnapNearInteger(-25.3), -25);
  EXPECT_EQ(SnapNearInteger(1.3), 1.3);
  EXPECT_EQ(SnapNearInteger(4.6), 5);  // 0.46 > 0.4
  // Here the distance is 0.5 and the limit 0.45, so the value is kept.
  EXPECT_EQ(SnapNearInteger(4.5), 4.5);
  EXPECT_EQ(TrimZeroDecimals("25.000 mm"), "25 mm");
  // Decimals are removed when they are all zeros; a single other digit keeps the whole group,
  // including its trailing zeros.
  EXPECT_EQ(TrimZeroDecimals("1.300 mm"), "1.300 mm");
  EXPECT_EQ(TrimZeroDecimals("1,234.000"), "1,234");
  EXPECT_EQ(TrimZeroDecimals("12 mm"), "12 mm");
  EXPECT_EQ(TrimZeroDecimals("3.00\""), "3\"");
  EXPECT_TRUE(IsWholeOrHalfMillimetre(10 / 25.4));
  EXPECT_TRUE(IsWholeOrHalfMillimetre(0.5 / 25.4));
  EXPECT_FALSE(IsWholeOrHalfMillimetre(0.25));
  EXPECT_FALSE(IsWholeOrHalfMillimetre(NAN));
  EXPECT_TRUE(ShowSuffixForKind(0));
  EXPECT_FALSE(ShowSuffixForKind(1));
  EXPECT_FALSE(ShowSuffixForKind(-4));
}

TEST(UnitText, SuffixFollowsTheCurrentUnit) {
  DisplaySettingsGuard guard;
  std::string text = "5";
  SetCurrentLengthUnit(0);
  AppendLengthUnitSuffix(text);
  EXPECT_EQ(text, "5 mm");
  text = "5";
  SetCurrentLengthUnit(1);
  AppendLengthUnitSuffix(text);
  EXPECT_EQ(text, "5\"");
  CurrentLengthUnit = 9;  // a stray value formats as millimetres instead of reading past the tables
  EXPECT_EQ(FormatLengthInDisplayUnits(5, 1), "5.0 mm");
}

TEST(UnitText, BinaryFractionSearchEndsForEveryInput) {
  // None of the outputs can validly be -1, so a result that was not written would show.
  std::int32_t whole = -1, numerator = -1, denominator = -1;
  EXPECT_TRUE(ToBinaryFraction(2.3, 0.01, whole, numerator, denominator));
  EXPECT_EQ(whole, 2);
  EXPECT_EQ(numerator, 19);
  EXPECT_EQ(denominator, 64);
  EXPECT_TRUE(ToBinaryFraction(1234567.5, 0.01, whole, numerator, denominator));
  EXPECT_EQ(whole, 1234567);
  EXPECT_EQ(numerator, 1);
  EXPECT_EQ(denominator, 2);
  EXPECT_TRUE(ToBinaryFraction(0.1, 1e-300, whole, numerator, denominator));  // stops at 2^30
  EXPECT_EQ(denominator, 1 << 30);
  // Zero, negative, too large and non-finite values are refused, and the denominator is still set
  // to 1, so a caller that divides by it does not divide by zero.
  for (double bad : {-0.5, 0.0, 2e9, static_cast<double>(NAN), static_cast<double>(INFINITY)}) {
    EXPECT_FALSE(ToBinaryFraction(bad, 0.01, whole, numerator, denominator)) << bad;
    EXPECT_EQ(denominator, 1);
  }
  // A tolerance of zero is refused outright, unlike the tiny positive one above, which runs to the
  // denominator limit.
  EXPECT_FALSE(ToBinaryFraction(1.5, 0, whole, numerator, denominator));
}
