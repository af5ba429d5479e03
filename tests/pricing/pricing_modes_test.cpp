// The pricing modes: the machine-ID lists as typed, which single-fab records each mode lets
// compete, and the program's one manager.
#include "pricing/pricing_modes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common/fatal_check.h"

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::StartsWith;

namespace {

// A record as the filter sees it: its machine text.
struct Record {
  AnsiString Text;
  // The split and filter calls below take pointers to this local type, so they are templates, and
  // this const method supplies the text they compare with the ID lists.
  AnsiString GetMachineText() const { return Text; }
};

// The machine texts of the records, in order.
std::vector<AnsiString> Texts(const std::vector<Record*>& records) {
  std::vector<AnsiString> texts;
  for (const Record* r : records) texts.push_back(r->Text);
  return texts;
}

// Owns the records and hands out pointers to them. A filter may drop entries from Pointers while
// the records stay alive here, so pointers moved to a rejected list remain valid as long as this
// object does.
class Candidates {
public:
  explicit Candidates(std::vector<AnsiString> texts) {
    for (const AnsiString& t : texts) owned_.push_back(Record{t});
    // Pointers are taken in a second loop, once owned_ has stopped growing: a push_back that
    // reallocates would leave earlier pointers dangling.
    for (Record& r : owned_) Pointers.push_back(&r);
  }
  std::vector<Record*> Pointers;

private:
  std::vector<Record> owned_;
};

TEST(PricingModes, IdListsAreSplitAtCommasTrimmedAndUpperCased) {
  TPricingModesManager modes;
  // The stale entry shows that the getter replaces the vector's contents instead of appending,
  // even when the list is empty.
  std::vector<AnsiString> ids{"stale"};
  modes.GetMachineIDsToUse(ids);
  EXPECT_THAT(ids, IsEmpty());

  modes.SetMachineIDsToUse(" 12 , , x7 ");
  EXPECT_EQ(modes.GetMachineIDsText(), " 12 , , x7 ");  // kept as given
  ids = {"stale"};
  modes.GetMachineIDsToUse(ids);
  // The text splits into " 12 ", " ", " " and " x7 "-like pieces; trimming empties the middle
  // ones, which are dropped, and the last is upper-cased.
  EXPECT_THAT(ids, ElementsAre("12", "X7"));

  // Tabs and line breaks are trimmed like spaces, so "\t5\n" and "5" both give "5".
  modes.SetDisallowedMachines("f12-3,\t5\n,5");
  modes.GetDisallowedMachines(ids);
  EXPECT_THAT(ids, ElementsAre("F12-3", "5", "5"));  // duplicates kept

  modes.SetMachineIDsToUse("");
  modes.GetMachineIDsToUse(ids);
  EXPECT_THAT(ids, IsEmpty());
  // The disallowed list is its own.
  modes.GetDisallowedMachines(ids);
  EXPECT_EQ(ids.size(), 3u);
}

struct FilterCase {
  const char* what;
  TPricingMode mode;
  const char* use;
  const char* disallowed;
  std::vector<AnsiString> records;
  std::vector<AnsiString> kept;
  std::vector<AnsiString> rejected;  // in the order the split returns them
};

TEST(PricingModes, EachModeLetsItsMachinesCompete) {
  // A record passes when it is on the list to use, if there is one, and not on the disallowed
  // list. With "5,7" to use and "7" disallowed, 5 of {5, 7, 9} stays and the rejected come back
  // from the end as 9, 7. If no record would pass, all stay and none are rejected.
  const FilterCase cases[] = {
      {"automatic filters nothing", pmAutomatic, "5", "7", {"5", "7", "9"}, {"5", "7", "9"}, {}},
      {"the stored plan filters nothing", pmPzovo, "5", "7", {"5", "7", "9"}, {"5", "7", "9"}, {}},
      {"manual keeps the machines to use", pmManual, "5,9", "", {"5", "7", "9"}, {"5", "9"}, {"7"}},
      {"none would pass: all stay", pmManual, "5,9", "", {"3", "4"}, {"3", "4"}, {}},
      {"custom keeps the one machine", pmCustom, "12", "", {"10", "12", "14"}, {"12"}, {"14", "10"}},
      {"rejected ones come last first", pmCustom, "2", "", {"1", "2", "3", "4"}, {"2"}, {"4", "3", "1"}},
      {"disallowed alone", pmManual, "", "7,F3-2", {"5", "7", "F3-2", "9"}, {"5", "9"}, {"F3-2", "7"}},
      {"disallowed among the ones to use", pmCustom, "5,7", "7", {"5", "7", "9"}, {"5"}, {"9", "7"}},
      {"a finishing entry typed in lower case", pmManual, "f12-3,-1", "", {"F12-3", "F12-4", "-1"},
       {"F12-3", "-1"}, {"F12-4"}},
      {"exact comparison", pmManual, "12", "", {"012", "12 ", "12"}, {"12"}, {"12 ", "012"}},
      {"no lists, nothing to filter", pmManual, "", "", {"5", "7"}, {"5", "7"}, {}},
      {"no records", pmManual, "5", "", {}, {}, {}},
  };
  for (const FilterCase& c : cases) {
    SCOPED_TRACE(c.what);
    TPricingModesManager modes;
    modes.SetMode(c.mode);
    modes.SetMachineIDsToUse(c.use);
    modes.SetDisallowedMachines(c.disallowed);
    Candidates candidates(c.records);
    // Starts with a leftover entry to show that the split empties this list first. For the case
    // without records the leftover is null, which Texts would dereference if it stayed.
    std::vector<Record*> rejected{candidates.Pointers.empty() ? nullptr : candidates.Pointers[0]};
    modes.SplitSingleFabRecords(candidates.Pointers, rejected);
    EXPECT_EQ(Texts(candidates.Pointers), c.kept);
    EXPECT_EQ(Texts(rejected), c.rejected);

    // The split has already shortened the first set, so the plain filter gets a fresh one and must
    // keep the same records.
    Candidates again(c.records);
    modes.FilterSingleFabRecords(again.Pointers);
    EXPECT_EQ(Texts(again.Pointers), c.kept);
  }
}

TEST(PricingModes, ListsOutliveModeChanges) {
  TPricingModesManager modes;
  EXPECT_EQ(modes.GetMode(), pmAutomatic);
  modes.SetMachineIDsToUse("5");
  Record other{"7"};
  modes.SetMode(pmManual);
  // Asked about a single record, the manager simply refuses 7 when the list holds 5; the rule that
  // everything stays when nothing passes applies to whole lists only.
  EXPECT_FALSE(modes.IsSingleFabRecordAllowed(&other));
  modes.SetMode(pmAutomatic);
  EXPECT_TRUE(modes.IsSingleFabRecordAllowed(&other));
  modes.SetMode(pmCustom);
  EXPECT_FALSE(modes.IsSingleFabRecordAllowed(&other));
  EXPECT_EQ(modes.GetMachineIDsText(), "5");
}

TEST(PricingModes, TheProgramHasOneManagerAtATime) {
  // The manager is a global pointer, so this test needs every earlier user in the process to have
  // freed it.
  ASSERT_EQ(AppPricingModesManager, nullptr);
  EXPECT_THAT(FatalText([] { GetPricingMode(); }), StartsWith("Assertion failed: AppPricingModesManager != NULL"));
  EXPECT_THAT(FatalText([] { FreeAppPricingModesManager(); }),
              StartsWith("Assertion failed: AppPricingModesManager != NULL"));

  CreateAppPricingModesManager();
  ASSERT_NE(AppPricingModesManager, nullptr);
  EXPECT_EQ(GetPricingMode(), pmAutomatic);
  EXPECT_THAT(FatalText([] { CreateAppPricingModesManager(); }),
              StartsWith("Assertion failed: AppPricingModesManager == NULL"));
  // The stored-plan and manual modes are accepted: the coordinator's menu and the batch
  // routines ask for them.
  AppPricingModesManager->SetMode(pmPzovo);
  EXPECT_EQ(GetPricingMode(), pmPzovo);
  AppPricingModesManager->SetMode(pmManual);
  EXPECT_EQ(GetPricingMode(), pmManual);

  // Freeing must also null the pointer, since creation asserts that it is null.
  FreeAppPricingModesManager();
  EXPECT_EQ(AppPricingModesManager, nullptr);
  CreateAppPricingModesManager();  // a new run starts in mode 0 again
  EXPECT_EQ(GetPricingMode(), pmAutomatic);
  FreeAppPricingModesManager();
}

}  // namespace
