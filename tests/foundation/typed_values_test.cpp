/*
 * Feeds typed texts to the parsers for lengths, angles and roughness and compares the results in
 * millimetres, radians and microns. The case tables run through one parameterised fixture, once
 * for each test locale, with the separators swapped to suit it. Further tests cover digit
 * grouping, overlong and deeply nested input, and use from several threads. A refused text must
 * return false and also leave the caller's value as it was.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <optional>
#include <thread>
#include <vector>

#include "display_settings_guard.h"
#include "foundation/typed_values.h"
#include "foundation/units.h"

namespace {

constexpr double kPi = std::numbers::pi;
// A value that no case expects, put in before a parse so that a refused text which still writes
// its output is noticed.
constexpr double kUntouched = -12345.0;

// The unit applies to numbers typed without one: for lengths 0 is millimetres and 1 inches, for
// angles 0 is degrees and 1 radians. An empty expected value means that the text must be refused.
struct ParseCase {
  int unit;
  const char* text;  // written with "." as decimal separator
  std::optional<double> expected;
};

// A unit mark belongs to the term before it, and a term without a mark takes the display unit. So
// 10mm+1 in inches is 10 + 25.4 = 35.4, while 1+1" is 1 + 25.4 = 26.4 in millimetres and 25.4 +
// 25.4 = 50.8 in inches. Within a product one mark serves the whole: 2*3mm stays 6 even when the
// display unit is inches.
const ParseCase kLengthCases[] = {
    {0, "3", 3},
    {0, "2*3", 6},
    {0, ".5", 0.5},
    {0, " 12.5 ", 12.5},
    {0, "-3", -3},
    {0, "1e3", 1000},
    {0, "1/2\"", 12.7},
    {0, "1+1\"", 26.4},
    {0, "10mm+1\"", 35.4},
    {0, "25MM", 25},
    {0, "(1+2)\"", 76.2},
    {0, "2*(1+1\")", 52.8},
    {0, "sqrt(16)", 4},
    {0, "2 1/2\"", 63.5},  // a mixed number, not 21/2
    {0, "2 1/2", 2.5},
    {1, "3", 76.2},
    {1, "25mm", 25},
    {1, "2*3", 152.4},  // six inches, not a product of two lengths
    {1, "1+1\"", 50.8},
    {1, "1/2", 12.7},
    {1, "-1/2", -12.7},
    {1, "2 1/2\"", 63.5},
    {1, "2 1/2", 63.5},
    {1, "1 1/2+1/4", 44.45},
    {1, "10mm+1", 35.4},
    {1, "2*3mm", 6},
    {1, "1/2mm", 0.5},
    {1, "2*(1+1)", 101.6},
    {1, "sqrt(16)", 101.6},
    {1, ".5", 12.7},
    {0, "abc", std::nullopt},
    {0, "", std::nullopt},
    {0, "   ", std::nullopt},
    {0, "1/0", std::nullopt},
    {0, "sqrt(-1)", std::nullopt},
    {0, "nan", std::nullopt},
    {0, "inf", std::nullopt},
    {0, "\"", std::nullopt},
    {0, "mm", std::nullopt},
    {0, "(1+2", std::nullopt},
    {0, "1+2)", std::nullopt},
    {1, "2*", std::nullopt},
    {0, "3\"\"", std::nullopt},
};

// Terms are converted one by one here too: 1rad+90 in degrees adds 1 to a quarter turn, while 2*45
// is converted once as a product. A unit word with no number before it is refused.
const ParseCase kAngleCases[] = {
    {0, "90", kPi / 2},
    {0, "2*45", kPi / 2},
    {0, "1.5rad", 1.5},
    {0, "90deg", kPi / 2},
    {0, "180-90", kPi / 2},
    {0, "1rad+90", 1 + kPi / 2},
    {1, "1.5rad", 1.5},
    {1, "1.5", 1.5},
    {1, "45deg", kPi / 4},
    {1, "_pi/2", kPi / 2},
    {1, "deg", std::nullopt},
    {0, "north", std::nullopt},
};

// Each case runs in the plain locale and again with "," as decimal separator, where the user types
// his locale's separator; the value must not change.
class TypedValuesInLocale : public ::testing::TestWithParam<const char*> {
protected:
  // The tables are written with a decimal point, so outside the C locale the separators are
  // swapped to give what a user there would type.
  std::string Typed(const char* text) const { return std::string(GetParam()) == "C" ? text : SwapSeparators(text); }
  DisplaySettingsGuard settings_;
  ScopedProcessLocale locale_{GetParam()};
};

}  // namespace

TEST_P(TypedValuesInLocale, Lengths) {
  for (const ParseCase& c : kLengthCases) {
    // Set afresh for each case; otherwise the result of an earlier case would still be there when
    // a refused text is checked.
    double value = kUntouched;
    const bool ok = ParseLengthText(Typed(c.text), value, c.unit);
    if (c.expected) {
      EXPECT_TRUE(ok) << c.text << " unit " << c.unit;
      EXPECT_NEAR(value, *c.expected, 1e-9) << c.text << " unit " << c.unit;
    } else {
      EXPECT_FALSE(ok) << c.text;
      EXPECT_EQ(value, kUntouched) << c.text;
    }
  }
}

TEST_P(TypedValuesInLocale, Angles) {
  for (const ParseCase& c : kAngleCases) {
    double value = kUntouched;
    const bool ok = ParseAngleText(Typed(c.text), value, c.unit);
    if (c.expected) {
      EXPECT_TRUE(ok) << c.text << " unit " << c.unit;
      EXPECT_NEAR(value, *c.expected, 1e-12) << c.text << " unit " << c.unit;
    } else {
      EXPECT_FALSE(ok) << c.text;
      EXPECT_EQ(value, kUntouched) << c.text;
    }
  }
}

TEST_P(TypedValuesInLocale, RewrittenExpressionsAreTheSameInEveryLocale) {
  // These texts go in without the separator swap and must come out with a decimal point even under
  // the German locale. The comparison is of text, so the digits of the factors count as well.
  // Dividing by inches per millimetre turns 1/2" into 0.5 / 0.03937... = 12.7, and the brackets
  // keep the converted term together inside a longer expression.
  struct Case {
    int unit;
    const char* text;
    const char* rewritten;
  } lengths[] = {
      {0, "1/2\"", "(1/2/0.0393700787401575)"},
      {0, ".5", "0.5"},
      {0, "2*.5", "2*0.5"},
      {0, "25mm", "25"},
      {0, "1+1\"", "1+(1/0.0393700787401575)"},
      {0, "", ""},
      {1, "3", "(3/0.0393700787401575)"},
      {1, "2*3", "(2*3/0.0393700787401575)"},
      {1, "10mm+1", "10+(1/0.0393700787401575)"},
      {1, "2 1/2\"", "(2.5/0.0393700787401575)"},
  };
  for (const Case& c : lengths) EXPECT_EQ(RewriteLengthExpression(c.text, c.unit), c.rewritten) << c.text;
  EXPECT_EQ(RewriteAngleExpression("90", 0), "(90*0.0174532925199433)");
  EXPECT_EQ(RewriteAngleExpression("1.5rad", 0), "1.5");
  EXPECT_EQ(RewriteAngleExpression("45deg", 1), "(45*0.0174532925199433)");
}

TEST_P(TypedValuesInLocale, Roughness) {
  // Microinches are converted at 0.0254 microns each: 32 gives 0.8128, which becomes the grade
  // 0.8, and 1000 gives 25.4. Unlike a length, a roughness is a single number, so 1+1 is refused.
  struct Case {
    int lengthUnit;
    const char* text;
    std::optional<double> expected;
  } cases[] = {
      {0, "0.8", 0.8},
      {0, "0.8 microns", 0.8},
      {0, " 0.8 Micron", 0.8},
      {1, "32", 0.8},  // 0.8128 microns, snapped to the grade
      {1, "32 microinches", 0.8},
      {0, "32 microinches", 0.8},  // the unit word wins over the display unit
      {1, "0.8 microns", 0.8},
      {1, "1000", 25.4},  // beyond the last grade: as converted
      {0, "abc", std::nullopt},
      {0, "", std::nullopt},
      {0, "microns", std::nullopt},
      {0, "1+1", std::nullopt},
      {0, "nan", std::nullopt},
  };
  for (const Case& c : cases) {
    // The roughness parser takes no unit argument and goes by the current display unit, so this
    // must be set before each parse.
    SetCurrentLengthUnit(c.lengthUnit);
    double value = kUntouched;
    const bool ok = ParseRoughnessText(Typed(c.text), value);
    if (c.expected) {
      EXPECT_TRUE(ok) << c.text;
      EXPECT_NEAR(value, *c.expected, 1e-9) << c.text;
    } else {
      EXPECT_FALSE(ok) << c.text;
      EXPECT_EQ(value, kUntouched) << c.text;
    }
  }
}

// The suffix has just two values, and GoogleTest refuses duplicate names, so a further locale in
// the list needs a name of its own here.
INSTANTIATE_TEST_SUITE_P(Locales, TypedValuesInLocale, ::testing::ValuesIn(kTestLocales),
                         [](const auto& info) { return std::string(info.param) == "C" ? "Plain" : "German"; });

// A thousands separator counts only where it groups a number (one to three digits, not a lone
// 0, then groups of three); elsewhere a "." is the decimal point, so that "20.5" typed in a
// German locale is 20.5 mm and never 205 mm, and a "," that groups nothing does not parse.
TEST(TypedValues, SeparatorsOfTheLocaleAreNormalised) {
  struct Case {
    const char* locale;
    const char* text;
    std::optional<double> expected;
  };
  // In the German cases 1.234 is grouped and gives 1234, but 0.125 starts with a lone 0 and
  // 1234.567 with four digits, so their point is a decimal one. 1.234.5 fits neither reading, as
  // its last group has one digit, and is refused.
  const Case cases[] = {
      {"C", "1,234.5", 1234.5},
      {"C", "1.5", 1.5},
      {"C", "1,5", std::nullopt},  // no list of values answering its last one (5)
      {"C", "max(1,5)", 5},
      {"en_US.UTF-8", "1,234,567.25", 1234567.25},
      {"en_US.UTF-8", "20.5", 20.5},
      {"en_US.UTF-8", "1,5", std::nullopt},
      {"en_US.UTF-8", "12,34", std::nullopt},
      {"de_DE.UTF-8", "1,5", 1.5},
      {"de_DE.UTF-8", "20.5", 20.5},
      {"de_DE.UTF-8", "1.5", 1.5},
      {"de_DE.UTF-8", "0.125", 0.125},
      {"de_DE.UTF-8", "1234.567", 1234.567},
      {"de_DE.UTF-8", "1.234", 1234},
      {"de_DE.UTF-8", "1.234,5", 1234.5},
      {"de_DE.UTF-8", "1.234.567,25", 1234567.25},
      {"de_DE.UTF-8", "2*20.5", 41},
      {"de_DE.UTF-8", "1.234.5", std::nullopt},
  };
  for (const Case& c : cases) {
    ScopedProcessLocale locale(c.locale);
    double value = kUntouched;
    const bool ok = ParseLengthText(c.text, value, 0);
    if (c.expected) {
      EXPECT_TRUE(ok) << c.locale << " " << c.text;
      EXPECT_DOUBLE_EQ(value, *c.expected) << c.locale << " " << c.text;
    } else {
      EXPECT_FALSE(ok) << c.locale << " " << c.text;
      EXPECT_EQ(value, kUntouched) << c.locale << " " << c.text;
    }
  }
  {
    ScopedProcessLocale german("de_DE.UTF-8");
    double value = 0;
    // The mm mark outranks the inch display unit passed here, so the value is not multiplied by
    // 25.4.
    EXPECT_TRUE(ParseLengthText("1.234,5mm", value, 1));
    EXPECT_DOUBLE_EQ(value, 1234.5);
    std::string text = "1.234.567,25";
    NormaliseNumberSeparators(text);
    EXPECT_EQ(text, "1234567.25");
  }
  // Outside the block the German locale no longer applies, so the comma groups and the point is
  // the decimal sign.
  std::string text = "1,234,567.25";
  NormaliseNumberSeparators(text);
  EXPECT_EQ(text, "1234567.25");
}

TEST(TypedValues, OverlongTextIsRejected) {
  double value = kUntouched;
  // Both excessive length and excessive nesting must give a plain refusal; 100 nested brackets are
  // still accepted below.
  EXPECT_FALSE(ParseLengthText(std::string(5000, '1'), value, 0));
  EXPECT_FALSE(ParseLengthText(std::string(600, '(') + "1" + std::string(600, ')'), value, 0));
  EXPECT_EQ(value, kUntouched);
  EXPECT_TRUE(ParseLengthText(std::string(100, '(') + "1" + std::string(100, ')'), value, 0));
  EXPECT_EQ(value, 1);
}

// Each group marked with a unit is one quantity; nested ones are written out once each (writing a
// marked group twice doubled the work at every level, so forty levels never finished).
TEST(TypedValues, DeeplyNestedMarkedGroups) {
  // Every closing bracket carries a mark, forty in all. The value stays 2 despite the inch display
  // unit, because a group already in millimetres is not converted again.
  std::string text = std::string(40, '(') + "2";
  for (int i = 0; i < 40; ++i) text += ")mm";
  double value = kUntouched;
  EXPECT_TRUE(ParseLengthText(text, value, 1));
  EXPECT_DOUBLE_EQ(value, 2.0);
  std::string inches = std::string(40, '(') + "1";
  // Brackets close from the inside out, so the last one, at i = 39, is the outermost. It alone
  // gets the inch mark, and 1 is converted once to 25.4.
  for (int i = 0; i < 40; ++i) inches += i == 39 ? ")\"" : ")";
  EXPECT_TRUE(ParseLengthText(inches, value, 0));
  EXPECT_DOUBLE_EQ(value, 25.4);
}

TEST(TypedValues, ParsersWorkOnSeveralThreadsAtOnce) {
  // The threads only count mismatches, and the count is checked after they have been joined.
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&wrong, t] {
      for (int i = 0; i < 300; ++i) {
        double value = 0;
        const std::string text = std::to_string(t + 1) + "*" + std::to_string(i) + "+1\"";
        // For t = 1 and i = 3 the text is 2*3+1", which must give 6 + 25.4 = 31.4. The values
        // differ between threads and rounds, so a result leaking from one thread into another
        // shows up as a mismatch.
        if (!ParseLengthText(text, value, 0) || std::fabs(value - ((t + 1) * i + 25.4)) > 1e-9) ++wrong;
        // Angles, mixed fractions and roughness share the evaluator and the patterns too.
        if (!ParseAngleText(std::to_string(i) + "deg+0rad", value, 1) || std::fabs(value - i * kPi / 180.0) > 1e-9)
          ++wrong;
        if (!ParseLengthText(std::to_string(t) + " 1/2\"", value, 0) || std::fabs(value - (t + 0.5) * 25.4) > 1e-9)
          ++wrong;
        // Compared exactly: a roughness typed in microns must come back as typed, neither
        // converted nor moved to a grade.
        if (!ParseRoughnessText(std::to_string(i) + " microns", value) || value != i) ++wrong;
      }
    });
  for (auto& th : threads) th.join();
  EXPECT_EQ(wrong, 0);
}
