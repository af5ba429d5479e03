/*
 * Pins the conversion factors, roughness grades, unit name tables and global display settings on
 * which the text formatting builds. Conversions are checked from one table of function pointers,
 * the rest by direct calls. Tests that change the display settings hold a DisplaySettingsGuard,
 * because those settings are shared by the whole process and would otherwise leak into later
 * tests.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

#include "display_settings_guard.h"
#include "foundation/units.h"

TEST(Units, ConversionsUseTheProgramsFactors) {
  struct Case {
    const char* name;
    double (*fn)(double);
    double in, out;
  } cases[] = {
      {"InchToMm", InchToMm, 2, 50.8},
      {"MmToInch", MmToInch, 25.4, 1},
      {"SqInchToSqMm", SqInchToSqMm, 1, 645.16},
      {"SqMmToSqInch", SqMmToSqInch, 645.16, 1},
      {"CubicInchToCubicMm", CubicInchToCubicMm, 1, 16387},
      {"CubicMmToCubicInch", CubicMmToCubicInch, 16387, 1},
      {"SqInchToSqFoot", SqInchToSqFoot, 288, 2},
      {"CubicInchToCubicFoot", CubicInchToCubicFoot, 1728, 1},
      {"CubicFootToCubicInch", CubicFootToCubicInch, 2, 3456},
      {"FootToInch", FootToInch, 2, 24},
      {"FootToMm", FootToMm, 1, 304.8},
      {"InchToMeter", InchToMeter, 100, 2.54},
      {"MeterToInch", MeterToInch, 1, 39.37007874015748},
      {"KgToLb", KgToLb, 1, 2.2046},
      {"LbToKg", LbToKg, 2.2046, 1},
      {"TonneToLb", TonneToLb, 1, 2204.6},
      {"HorsepowerToWatt", HorsepowerToWatt, 2, 1491.4},
      {"Scale1e3Up", Scale1e3Up, 1.5, 1500},
      {"Scale1e3Down", Scale1e3Down, 1500, 1.5},
      {"ThousandthOf", ThousandthOf, 1500, 1.5},
      {"Scale1e6Down", Scale1e6Down, 3e6, 3},
      {"Scale1e9Down", Scale1e9Down, 3e9, 3},
      {"MicronsToMicroinches", MicronsToMicroinches, 25.4, 1000},
  };
  // The tolerance is relative for results above 1 and absolute below: 1e-9 for an expected 1, but
  // about 1.6e-5 for 16387.
  for (const Case& c : cases) EXPECT_NEAR(c.fn(c.in), c.out, 1e-9 * std::max(1.0, c.out)) << c.name;
  // The program's factor is the rounded 16387, not 25.4 cubed, which is 16387.064. Making it more
  // precise would change displayed volumes and fail here.
  EXPECT_EQ(CubicInchToCubicMm(1), 16387.0);
  EXPECT_DOUBLE_EQ(MeterToInch(1), 39.37007874015748);
}

TEST(Units, RoughnessSnapsToTheNearestGradeInsideTheTable) {
  EXPECT_NEAR(MmToInch(0.8 * 0.001) * 1e6, 31.496, 1e-3);
  // This function takes microns and returns microinches; SnapRoughnessMicrons goes the other way.
  // 0.8 microns is 31.496 microinches, and the nearest grade is 32.
  EXPECT_EQ(SnapRoughnessMicroinches(0.8), 32);
  EXPECT_NEAR(SnapRoughnessMicroinches(0.4), 15.748, 1e-3);  // below the first grade: unsnapped
  EXPECT_EQ(SnapRoughnessMicrons(250), 6.3);                  // 6.35 microns
  // Values outside the table are converted but not snapped: 500 * 0.0254 = 12.7 microns.
  EXPECT_NEAR(SnapRoughnessMicrons(500), 12.7, 1e-9);         // above the last grade
  EXPECT_EQ(SnapRoughnessMicrons(32), 0.8);                   // 0.8128 microns
  // Exactly half-way between 0.1 and 0.2 microns: the lower grade.
  EXPECT_EQ(SnapRoughnessMicrons(0.15 / 0.0254), 0.1);
  // NaN compares false with each grade, so it must come out as NaN and not as some table entry.
  EXPECT_TRUE(std::isnan(SnapRoughnessMicrons(NAN)));
}

TEST(Units, TablesAreIndexedByTheUnit) {
  EXPECT_STREQ(LengthUnitNames[0], "mm");
  EXPECT_STREQ(LengthUnitNames[1], "\"");
  EXPECT_STREQ(LengthUnitLongNames[1], "inches");
  EXPECT_STREQ(AngleUnitNames[1], "rad");
  EXPECT_STREQ(AreaUnitNames[1], "sq in");
  EXPECT_STREQ(VolumeUnitNames[0], "cubic mm");
  // Both weight tables name kilograms in millimetre mode and pounds in inch mode.
  EXPECT_STREQ(WeightUnitNames[0], "kg");
  EXPECT_STREQ(WeightUnitNames[1], "lb");
  EXPECT_STREQ(PluralWeightUnitNames[0], "kg");
  EXPECT_STREQ(PluralWeightUnitNames[1], "lbs");
  // The factors multiply a value in base units: 1 / 25.4 turns millimetres into inches, and 180 /
  // pi turns radians into degrees.
  EXPECT_EQ(LengthUnitFactors[1], 0.0393700787401575);
  EXPECT_EQ(AngleUnitFactors[0], 57.29577951308232);
}

TEST(Units, DisplaySettingsStartAsDocumentedAndSettersClamp) {
  DisplaySettingsGuard guard;
  // These checks read the start values, so they must come before the setters below and rely on
  // earlier tests having put their changes back.
  EXPECT_EQ(CurrentLengthUnit, 0);
  EXPECT_EQ(CurrentAngleUnit, 0);
  EXPECT_TRUE(ShowUnitsSetting);
  EXPECT_EQ(AppSignificantDigits, 2);
  SetCurrentLengthUnit(7);
  // An unknown unit becomes 0, millimetres, rather than the nearest valid index. The digit count
  // is instead limited to the range 0 to 10.
  EXPECT_EQ(CurrentLengthUnit, 0);
  SetCurrentLengthUnit(1);
  EXPECT_EQ(CurrentLengthUnit, 1);
  SetCurrentAngleUnit(1);
  EXPECT_EQ(CurrentAngleUnit, 1);
  SetAppSignificantDigits(-3);
  EXPECT_EQ(AppSignificantDigits, 0);
  SetAppSignificantDigits(99);
  EXPECT_EQ(CurrentSignificantDigits(), 10);
  AppSignificantDigits = -5;  // written directly: the formatters still get a usable count
  EXPECT_EQ(CurrentSignificantDigits(), 0);
  EXPECT_EQ(LengthUnitIndex(200), 0);
}

TEST(Units, ScopedLengthUnitRestoresAlsoOnException) {
  DisplaySettingsGuard guard;
  SetCurrentLengthUnit(0);
  try {
    ScopedLengthUnit inches(1);
    EXPECT_EQ(CurrentLengthUnit, 1);
    // Leaving the block by an exception still runs the destructor of the scoped unit, which puts
    // millimetres back.
    throw 1;
  } catch (int) {
  }
  EXPECT_EQ(CurrentLengthUnit, 0);
}

TEST(Units, DisplaySettingsCanBeReadWhileAnotherThreadWritesThem) {
  DisplaySettingsGuard guard;
  std::atomic<bool> stop{false};
  std::vector<std::thread> readers;
  // Three readers may increment the counter at once, so it is atomic too. The check itself waits
  // until they have been joined.
  std::atomic<int> badReads{0};
  for (int t = 0; t < 3; ++t)
    readers.emplace_back([&] {
      while (!stop) {
        const int unit = CurrentLengthUnit;
        if (unit != 0 && unit != 1) ++badReads;
      }
    });
  for (int i = 0; i < 20000; ++i) SetCurrentLengthUnit(i % 2);
  // The readers loop until this flag is set, so joining them first would wait forever.
  stop = true;
  for (auto& r : readers) r.join();
  EXPECT_EQ(badReads, 0);
}
