// Only countries that can make the whole machine sequence keep their candidates; when none can,
// the machine that makes the sequence impossible is named.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/app_info.h"
#include "foundation/registry_manager.h"
#include "shipping/sequence_countries.h"
#include "support/plain_candidates.h"

using namespace shipping_test;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// The default wording, with the support address that is reported while the setting is absent. A
// test that compares against it has to remove the setting first, or a stored address changes the
// text.
const std::string kTail = " in the requested machine sequence is not currently supported. "
                          "Please contact support@tessaline.com.";

std::string Unsupported(const std::string& name) { return "Including " + name + kTail; }

// Declared at the top of a test so that its constructor removes the setting before the code under
// test reads it. There is no destructor, so the old value is not put back.
struct SupportAddressUnset {
  SupportAddressUnset() { CRegistryManager(kAppSettingsKey, true).DeleteValue(kSupportAddressSetting); }
};

TEST(RestrictToCompleteCountries, DropsTheCandidatesOfCountriesThatLackAStep) {
  SupportAddressUnset unset;
  // India has no bend and Canada has no cut, which leaves U.S.A. as the one country present in all
  // three steps. India stands twice in the first step: both candidates must go, but its name is
  // reported once.
  PlainCandidates c({{"cut", {{"India", 8}, {"U.S.A.", 8}, {"India", 25}}},
                     {"bend", {{"U.S.A.", 10}, {"Canada", 10}}},
                     {"tap", {{"India", 19}, {"U.S.A.", 19}, {"Canada", 19}}}});
  EXPECT_EQ(RestrictToCompleteCountries(c), "");
  EXPECT_THAT(c.Removed, ElementsAre("Canada", "India"));
  EXPECT_THAT(c.Countries(), ElementsAre(ElementsAre("U.S.A."), ElementsAre("U.S.A."), ElementsAre("U.S.A.")));
}

TEST(RestrictToCompleteCountries, KeepsEveryCountryThatHasEveryStep) {
  // The two steps list the countries in opposite order, and each step must keep its own order.
  PlainCandidates c({{"cut", {{"India", 8}, {"U.S.A.", 8}}}, {"bend", {{"U.S.A.", 10}, {"India", 10}}}});
  EXPECT_EQ(RestrictToCompleteCountries(c), "");
  EXPECT_THAT(c.Removed, IsEmpty());
  EXPECT_THAT(c.Countries(), ElementsAre(ElementsAre("India", "U.S.A."), ElementsAre("U.S.A.", "India")));
}

TEST(RestrictToCompleteCountries, WithoutStepsThereIsNothingToCheck) {
  // With zero steps no country can lack one, so the empty text that means success comes back, not
  // a message naming a machine.
  PlainCandidates c;
  EXPECT_EQ(RestrictToCompleteCountries(c), "");
  EXPECT_THAT(c.Removed, IsEmpty());
}

TEST(RestrictToCompleteCountries, WhenNoCountryHasEveryStepNamesTheMachineOfTheBestRanked) {
  SupportAddressUnset unset;
  // Each case turns on how many steps a country lacks. In the first, U.S.A. lacks saw alone while
  // Canada and India lack two each, so Saw is named although Canada sorts earlier. In the second,
  // Canada lacks mill and U.S.A. lacks bend, one each, and the preference for Bend decides for
  // U.S.A.
  const struct {
    const char* name;
    std::vector<PlainStep> steps;
    // The name comes from a machine of the missing step, from the finishing process for a
    // finisher, or from the step's own text when it has no candidates. With no candidates at all
    // there is no country to rank, and the first step is named.
    std::string message;
  } cases[] = {
      {"fewest missing steps, whatever the name",
       {{"cut", {{"Canada", 8}, {"U.S.A.", 8}}}, {"mill", {{"U.S.A.", 1}}}, {"saw", {{"India", 21}}}},
       Unsupported("Saw")},
      {"equal counts: a Bend before another machine",
       {{"cut", {{"Canada", 8}, {"U.S.A.", 8}}}, {"mill", {{"U.S.A.", 1}}}, {"bend", {{"Canada", 10}}}},
       Unsupported("Bend")},
      {"equal counts: Tapping before another machine",
       {{"tap", {{"Canada", 19}}}, {"mill", {{"U.S.A.", 1}}}},
       Unsupported("Tapping")},
      {"equal counts without preference: the first country by name",
       {{"mill", {{"U.S.A.", 1}}}, {"cut", {{"Canada", 8}}}},
       Unsupported("Mill 3-Axis CNC")},
      {"equal counts, both preferred: the first country by name",
       {{"bend", {{"U.S.A.", 10}}}, {"tap", {{"Canada", 19}}}},
       Unsupported("Bend")},
      {"a finisher is named by its finishing process",
       {{"cut", {{"China", 8}}}, {"finish", {{"U.S.A.", 6, "Powder coat"}}}},
       Unsupported("Powder coat")},
      {"the machine named is one of a step the country lacks",
       {{"bend", {{"China", 10}}}, {"cut", {{"China", 8}, {"U.S.A.", 8}}}, {"mill", {{"U.S.A.", 1}}}},
       Unsupported("Bend")},
      {"a step without candidates is named by its process",
       {{"cut", {{"U.S.A.", 8}}}, {"Anodize", {}}},
       Unsupported("Anodize")},
      {"no step has a candidate",
       {{"Laser cutting", {}}, {"Bending", {}}},
       Unsupported("Laser cutting")},
  };
  for (const auto& c : cases) {
    PlainCandidates candidates(c.steps);
    // Taken before the call, because a check that ends in a message must leave the candidates as
    // they were.
    const auto before = candidates.Countries();
    EXPECT_EQ(RestrictToCompleteCountries(candidates), c.message) << c.name;
    EXPECT_THAT(candidates.Removed, IsEmpty()) << c.name;
    EXPECT_EQ(candidates.Countries(), before) << c.name;
  }
}

TEST(RestrictToCompleteCountries, TheMessageGivesTheSupportAddressOfTheSettings) {
  CRegistryManager settings(kAppSettingsKey, true);
  settings.WriteString(kSupportAddressSetting, "help@example.org");
  PlainCandidates c({{"mill", {{"U.S.A.", 1}}}, {"tap", {{"Canada", 19}}}});
  EXPECT_EQ(RestrictToCompleteCountries(c),
            "Including Tapping in the requested machine sequence is not currently supported. "
            "Please contact help@example.org.");
  // EXPECT lets the test run on after a mismatch, so this line still clears the setting and later
  // tests see the default address.
  settings.DeleteValue(kSupportAddressSetting);
}

TEST(CountMissingSteps, CountsTheStepsWithoutACandidateInTheCountry) {
  PlainCandidates c({{"cut", {{"China", 8}, {"U.S.A.", 25}}},
                     {"bend", {{"China", 10}, {"India", 10}}},
                     {"mill", {{"U.S.A.", 1}}},
                     {"paint", {}}});
  const TCountryWOAllMachines usa = CountMissingSteps(c, "U.S.A.");
  EXPECT_EQ(usa.MissingCount, 2);
  // The last missing step is the one kept: U.S.A. lacks bend (1) and paint (3), so 3 is recorded.
  // Paint has no candidates, hence the candidate index of -1.
  EXPECT_EQ(usa.MissingStep, 3);
  EXPECT_EQ(usa.MissingCandidate, -1);
  const TCountryWOAllMachines china = CountMissingSteps(c, "China");
  EXPECT_EQ(china.MissingCount, 2);
  EXPECT_EQ(china.MissingStep, 3);
  const TCountryWOAllMachines india = CountMissingSteps(c, "India");
  EXPECT_EQ(india.MissingCount, 3);
  EXPECT_EQ(CountMissingSteps(c, "u.s.a.").MissingCount, 4) << "countries compare as exact texts";
  EXPECT_THAT(CandidateCountries(c), ElementsAre("China", "India", "U.S.A."));
}

// The ranking is a strict order, so that any way of choosing the first gives the same country.
TEST(RanksBefore, IsAStrictOrder) {
  PlainCandidates c({{"bend", {{"X", 10}}}, {"tap", {{"X", 19}}}, {"cut", {{"X", 8}}}, {"none", {}}});
  const std::vector<TCountryWOAllMachines> records = {
      {"A", 1, 0, 0}, {"B", 1, 1, 0}, {"C", 1, 2, 0}, {"D", 1, 3, -1}, {"E", 2, 0, 0}, {"F", 2, 2, 0}};
  for (const auto& a : records)
    for (const auto& b : records) {
      // Neither record ranking ahead is a tie and is allowed; both ranking ahead would make the
      // choice depend on the order of comparison.
      EXPECT_FALSE(RanksBefore(c, a, b) && RanksBefore(c, b, a)) << a.Country << " " << b.Country;
    }
  for (const auto& a : records) EXPECT_FALSE(RanksBefore(c, a, a)) << a.Country;
  EXPECT_TRUE(RanksBefore(c, records[0], records[2]));   // Bend before Laser Cut
  EXPECT_TRUE(RanksBefore(c, records[1], records[3]));   // Tapping before a step without machines
  // The country name takes no part here: A does not rank before B, so a tie has to be settled by
  // name outside RanksBefore.
  EXPECT_FALSE(RanksBefore(c, records[0], records[1]));  // Bend and Tapping tie
  // C lacks a step without preference and E lacks a Bend, so the count of missing steps outweighs
  // the preference.
  EXPECT_TRUE(RanksBefore(c, records[2], records[4]));   // fewer missing steps first
}

}  // namespace
