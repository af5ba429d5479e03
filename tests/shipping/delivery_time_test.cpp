// Time components become business days: event letters, parallel groups, rounding up, and the
// "Delivery" table of the cost breakdown.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "common/fatal_check.h"
#include "pricing/info_collection.h"
#include "shipping/delivery_time.h"

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {

// Input for one time component. An empty letter asks the calculator to pick one, and a negative
// fab stands for a party that is no fabricator, such as -2 for the customer. Status and caption
// matter only to the report, so the timing cases leave them out.
struct Event {
  std::int32_t fab;
  std::string letter;
  double days;
  std::string status = "";
  std::string caption = "";
};

// Clears first, so a calculator holds exactly the given events, in their order. Fields not set
// here keep the defaults of NewTimeComponent, among them Kind 2 and Flag 1.
void Fill(CDeliveryTimeCalculator& calculator, const std::vector<Event>& events) {
  calculator.ClearTimeComponents();
  for (const Event& e : events) {
    TTimeComponent* c = calculator.NewTimeComponent();
    c->FabID = e.fab;
    c->Letter = e.letter;
    c->Days = e.days;
    c->Status = e.status;
    c->Caption = e.caption;
  }
}

// Counting works like a carry in base 26 without a zero: trailing Zs become As and the letter to
// their left moves up, so "AZZ" gives "BAA". When each letter is a Z, the text grows by one: "ZZ"
// gives "AAA". The empty text stands outside this rule and gives "D". IncLetter changes its
// argument in place.
TEST(NextLetter, CountsThroughTheAlphabetAndCarries) {
  const struct {
    const char* from;
    const char* to;
  } cases[] = {{"", "D"},   {"A", "B"},   {"Y", "Z"},     {"Z", "AA"},     {"AB", "AC"},
               {"AZ", "BA"}, {"YZ", "ZA"}, {"ZZ", "AAA"}, {"AZZ", "BAA"}, {"ZZZ", "AAAA"}};
  for (const auto& c : cases) EXPECT_EQ(NextLetter(c.from), c.to) << c.from;
  AnsiString letter = "Q";
  IncLetter(letter);
  EXPECT_EQ(letter, "R");
}

// Long plans keep getting letters of their own: never a character outside A..Z, never one twice.
TEST(NextLetter, HandsOutDistinctLettersFarPastTwoCharacters) {
  std::set<std::string> seen;
  AnsiString letter = "A";
  // There are 26 + 676 + 17576 = 18278 texts of one to three letters, so 20000 steps also cross
  // into four letters.
  for (int i = 0; i < 20000; ++i) {
    // insert reports false in second when the letter was already handed out; the assertion then
    // stops at the first repeat instead of logging thousands.
    ASSERT_TRUE(seen.insert(letter).second) << letter;
    for (char c : letter) ASSERT_TRUE(c >= 'A' && c <= 'Z') << letter;
    IncLetter(letter);
  }
  EXPECT_TRUE(seen.count("ZZ") && seen.count("AAA") && seen.count("ABC"));
}

// The vectors run parallel to the events of a case. An entry of added is the time by which that
// event lengthens the total, not its own duration.
struct Expected {
  std::vector<std::string> letters;
  std::vector<double> added;
  double total;
};

// An event adds only what exceeds the longest of its group so far: durations 2 and 3 under one
// letter add 2 and 1. The total is therefore the sum of the group maxima, whatever the order
// within a group.
TEST(CalcDeliveryTime, GroupsByLetterAndAddsTheLongestOfEachGroup) {
  // For a fabricator, the letter "A" asks for the shared group and is not the final letter. The
  // group takes the next free letter when it is first met: after two automatic events holding A
  // and B it becomes C, and its durations 4 and 5 add 4 and 1, which makes 1 + 1 + 4 + 1 = 7.
  // Another explicit letter is kept as given, so "B" joins the automatic B.
  const struct {
    const char* name;
    std::vector<Event> events;
    Expected expected;
  } cases[] = {
      {"nothing", {}, {{}, {}, 0}},
      {"own events", {{101, "", 2}, {101, "", 3}}, {{"A", "B"}, {2, 3}, 5}},
      {"shared group across fabricators", {{101, "A", 2}, {102, "A", 3}}, {{"A", "A"}, {2, 1}, 3}},
      {"shorter event after a longer", {{101, "A", 3}, {102, "A", 2}}, {{"A", "A"}, {3, 0}, 3}},
      {"shared group lettered when first met",
       {{101, "", 1}, {101, "", 1}, {102, "A", 4}, {103, "A", 5}},
       {{"A", "B", "C", "C"}, {1, 1, 4, 1}, 7}},
      {"explicit letter joins an automatic one",
       {{101, "", 2}, {101, "", 1}, {101, "B", 3}},
       {{"A", "B", "B"}, {2, 1, 2}, 5}},
      {"explicit group of its own", {{-1, "X", 2}, {-2, "X", 6}, {-1, "", 1}}, {{"X", "X", "A"}, {2, 4, 1}, 7}},
      {"nothing added by empty or negative durations",
       {{101, "", 0}, {101, "", -2}, {-1, "", 1.5}},
       {{"A", "B", "C"}, {0, 0, 1.5}, 1.5}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CDeliveryTimeCalculator calculator;
    Fill(calculator, c.events);
    // The calculation has to run before the components are read, because it fills in
    // AssignedLetter, Aggregated and HasAggregate.
    EXPECT_DOUBLE_EQ(calculator.CalcDeliveryTime(), c.expected.total);
    std::vector<std::string> letters;
    std::vector<double> added;
    double sum = 0;
    for (std::int32_t i = 0; i < calculator.GetTimeComponentsCount(); ++i) {
      const TTimeComponent& tc = calculator.GetTimeComponent(i);
      letters.push_back(tc.AssignedLetter);
      added.push_back(tc.Aggregated);
      // HasAggregate is set exactly when the event lengthened the total, so it stays 0 for a
      // shorter parallel event and for an empty or negative duration.
      EXPECT_EQ(tc.HasAggregate != 0, tc.Aggregated > 0) << i;
      sum += tc.Aggregated;
    }
    EXPECT_EQ(letters, c.expected.letters);
    // Exact comparison of doubles works here because the expected shares, such as 1.5, are exact
    // in binary.
    EXPECT_EQ(added, c.expected.added);
    EXPECT_DOUBLE_EQ(sum, c.expected.total);
  }
}

// Every calculation starts afresh: letters and outputs describe the last one only.
TEST(CalcDeliveryTime, StartsEachCalculationFromNoGroups) {
  // Groups surviving the first run would spoil the second: A would already stand at 4 and add
  // nothing, and the event without a letter would move on past B.
  CDeliveryTimeCalculator calculator;
  Fill(calculator, {{101, "A", 4}, {101, "", 1}});
  EXPECT_DOUBLE_EQ(calculator.CalcDeliveryTime(), 5);
  EXPECT_DOUBLE_EQ(calculator.CalcDeliveryTime(), 5);
  EXPECT_EQ(calculator.GetTimeComponent(0).AssignedLetter, "A");
  EXPECT_EQ(calculator.GetTimeComponent(1).AssignedLetter, "B");
}

// Events without a letter form groups of their own, so their durations simply add up: 0.4 + 0.2 =
// 0.6 gives 1 day. Adding 0.1 ten or thirty times in doubles can miss the whole number by a tiny
// amount, and a bare ceiling of a sum just above 3 would give 4. Any tolerance has to stay well
// below 0.01, since 7.01 must still become 8.
TEST(RoundUpDeliveryDays, TakesTheCeilingOfTheTotal) {
  const struct {
    std::vector<Event> events;
    std::int32_t days;
  } cases[] = {
      {{}, 0},
      {{{101, "", 7.0}}, 7},
      {{{101, "", 7.01}}, 8},
      {{{101, "", 0.4}, {101, "", 0.2}}, 1},
      // Ten tenths are one day, not two, however the sum rounds.
      {std::vector<Event>(10, Event{101, "", 0.1}), 1},
      {std::vector<Event>(30, Event{101, "", 0.1}), 3},
  };
  for (const auto& c : cases) {
    CDeliveryTimeCalculator calculator;
    Fill(calculator, c.events);
    EXPECT_EQ(calculator.RoundUpDeliveryDays(), c.days) << c.events.size();
    // The rounded days are kept, so they can be read later without a new calculation.
    EXPECT_EQ(calculator.GetDeliveryDays(), c.days);
  }
}

// The shared group "A" belongs to fabricators. A negative FabID with that letter stops the
// calculation with a fatal check, even when a fabricator has already opened the group.
TEST(CalcDeliveryTime, APseudoPartyInTheSharedGroupIsAnInternalError) {
  for (std::int32_t party : {-1, -2, -3}) {
    CDeliveryTimeCalculator calculator;
    Fill(calculator, {{101, "A", 1}, {party, "A", 2}});
    // The expected text quotes the checked condition and its source path, so rewording the check
    // or moving the source changes this result too.
    EXPECT_THAT(FatalText([&] { calculator.CalcDeliveryTime(); }),
                StartsWith(FatalPrefix("!( TC->FabID < 0 && TC->Letter == \"A\" )",
                                       "src/shipping/delivery_time.cpp")));
  }
}

// AddEvent returns the growth of its group: B goes from 0 to 2, then to 5 (3 more), and a
// following 4 adds 0. Groups keep the order in which they were first met, so index 0 is B although
// A sorts before it. The sum of the maxima is 5 + 1 = 6.
TEST(ParallelEventsHolder, KeepsOneGroupPerLetterAndChecksIndexes) {
  CParallelEventsHolder holder;
  EXPECT_DOUBLE_EQ(holder.AddEvent("B", 2), 2);
  EXPECT_DOUBLE_EQ(holder.AddEvent("A", 1), 1);
  EXPECT_DOUBLE_EQ(holder.AddEvent("B", 5), 3);
  EXPECT_DOUBLE_EQ(holder.AddEvent("B", 4), 0);
  ASSERT_EQ(holder.DTICount(), 2);
  EXPECT_EQ(holder.GetDTI(0)->Letter, "B");
  EXPECT_DOUBLE_EQ(holder.GetDTI(0)->Duration, 5);
  EXPECT_DOUBLE_EQ(holder.GetSumDuration(), 6);
  // Asking for an unknown letter creates its group with duration 0. The lookup thus changes the
  // holder, and the count goes from 2 to 3.
  EXPECT_EQ(holder.GetDTIByLetter("C")->Duration, 0);
  EXPECT_EQ(holder.DTICount(), 3);
  // With three groups the valid indexes are 0 to 2, so -1 and 3 are the nearest ones outside.
  for (std::int32_t bad : {-1, 3})
    EXPECT_THAT(FatalText([&] { holder.GetDTI(bad); }),
                StartsWith(FatalPrefix("Index >= 0 && Index < DTICount()",
                                       "src/shipping/delivery_time.cpp")));
}

TEST(AddTimeComponents, CopiesEveryFieldOfTheChosenKindInOrder) {
  CTimeComponentsManager manager;
  // The caption takes the count before the component is added, so "step 0" to "step 3" have the
  // kinds 1, 2, 3 and 2. Fields such as Flag, Kind 3 and Id differ from the defaults of a new
  // component, which makes a field missed by the copy visible.
  for (std::uint8_t kind : {1, 2, 3, 2}) {
    TTimeComponent c;
    c.Id = 10 + kind;
    c.Caption = "step " + std::to_string(manager.GetCount());
    c.Days = 1.5 * kind;
    c.Status = "FO";
    c.MachineText = "Laser";
    c.FabID = 101;
    c.Tag = 7;
    c.Letter = "A";
    c.Kind = kind;
    c.Flag = 2;
    c.AssignedLetter = "Q";
    c.HasAggregate = 1;
    c.Aggregated = 0.25;
    manager.AddComponent(c);
  }
  CDeliveryTimeCalculator calculator;
  // Kind 2 selects the second and fourth component and keeps their order.
  calculator.AddTimeComponents(manager, 2);
  ASSERT_EQ(calculator.GetTimeComponentsCount(), 2);
  EXPECT_EQ(calculator.GetTimeComponent(0).Caption, "step 1");
  EXPECT_EQ(calculator.GetTimeComponent(1).Caption, "step 3");
  // Kind 0 selects every kind, and the call appends instead of replacing: 2 + 4 = 6. Index 4 below
  // is therefore the manager's third component, with Id 10 + 3 and 1.5 * 3 = 4.5 days.
  calculator.AddTimeComponents(manager, 0);
  ASSERT_EQ(calculator.GetTimeComponentsCount(), 6);
  const TTimeComponent& c = calculator.GetTimeComponent(4);
  EXPECT_EQ(c.Id, 13);
  EXPECT_EQ(c.Caption, "step 2");
  EXPECT_DOUBLE_EQ(c.Days, 4.5);
  EXPECT_EQ(c.Status, "FO");
  EXPECT_EQ(c.MachineText, "Laser");
  EXPECT_EQ(c.FabID, 101);
  EXPECT_EQ(c.Tag, 7);
  EXPECT_EQ(c.Letter, "A");
  EXPECT_EQ(c.Kind, 3);
  EXPECT_EQ(c.Flag, 2);
  EXPECT_EQ(c.AssignedLetter, "Q");
  EXPECT_EQ(c.HasAggregate, 1);
  EXPECT_DOUBLE_EQ(c.Aggregated, 0.25);

  const TTimeComponent& fresh = *calculator.NewTimeComponent();
  EXPECT_EQ(fresh.Id, -1);
  EXPECT_EQ(fresh.Kind, 2);
  EXPECT_EQ(fresh.Flag, 1);
  EXPECT_TRUE(fresh.Caption.empty() && fresh.Letter.empty() && fresh.Status.empty());
  calculator.ClearTimeComponents();
  EXPECT_EQ(calculator.GetTimeComponentsCount(), 0);
}

// ---------------------------------------------------------------- the report

// A breakdown whose open node has a grid, as the order total leaves it.
struct Breakdown {
  CInfoCollection info{kInfoModeFullTree};
  CInfoGrid* parent = nullptr;
  // The node stays open, so the report has to hang its own node below this one and return to depth
  // 1 when it is done.
  Breakdown() {
    info.AddNode("Order", false, -1);
    parent = info.BeginGrid(4, false, false);
  }
  // Compares only the beginning of the caption, since the report appends the days, as in
  // "Delivery, 6 days". The first match wins; without one the result is null.
  const TInfoNode* Node(const std::string& caption) const {
    for (std::int32_t i = 0; i < info.NodeCount(); ++i)
      if (info.GetNode(i)->Caption.rfind(caption, 0) == 0) return info.GetNode(i);
    return nullptr;
  }
  // Keeps the order of the collection, which lets the tests take the grid at index 0 and the note
  // below it at index 1.
  std::vector<const TInfoControl*> Controls(const TInfoNode& node) const {
    std::vector<const TInfoControl*> controls;
    for (std::int32_t i = 0; i < info.ControlCount(); ++i)
      if (info.GetControl(i)->NodeId == node.Id) controls.push_back(info.GetControl(i));
    return controls;
  }
};

// GetCell takes the column before the row; the result is indexed the other way round, by row and
// then column.
std::vector<std::vector<std::string>> Rows(const CInfoGrid& grid) {
  std::vector<std::vector<std::string>> rows;
  for (std::int32_t r = 0; r < grid.GetRowCount(); ++r) {
    rows.emplace_back();
    for (std::int32_t c = 0; c < grid.GetColCount(); ++c) rows.back().push_back(grid.GetCell(c, r));
  }
  return rows;
}

using Cells = std::vector<std::string>;

TEST(WriteDeliveryReport, WritesTheTableOfTheLastCalculation) {
  CDeliveryTimeCalculator calculator;
  Fill(calculator, {{101, "A", 2, "FO", "Availability"},
                    {102, "A", 3.5, "", "Availability"},
                    {-1, "", 1.25, "ZR", "Review at the hub"},
                    {-3, "X", 1, "", "Material"},
                    {-2, "X", 0.5, "", "Customer approval"}});
  // The report shows the results of the last calculation, so this call must come before it. The
  // shared group gives 3.5, the hub 1.25 and X 1, together 5.75, rounded up to 6.
  ASSERT_EQ(calculator.RoundUpDeliveryDays(), 6);
  Breakdown b;
  calculator.WriteDeliveryReport(b.info);

  const TInfoNode* node = b.Node("Delivery");
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->Caption, "Delivery, 6 days");
  EXPECT_EQ(node->ImageIndex, -1);
  EXPECT_EQ(b.info.Depth(), 1) << "the node is closed";

  const auto controls = b.Controls(*node);
  ASSERT_EQ(controls.size(), 2u);
  const CInfoGrid* grid = controls[0]->Grid();
  ASSERT_NE(grid, nullptr);
  std::vector<std::pair<std::string, int>> columns;
  for (const TInfoGridColumn& c : GetGridProp(*grid).Columns) columns.emplace_back(c.Caption, c.Width);
  EXPECT_THAT(columns, ElementsAre(std::pair<std::string, int>{"", 20}, std::pair<std::string, int>{"Fabricator", 50},
                                   std::pair<std::string, int>{"Parameter", 150},
                                   std::pair<std::string, int>{"Business days", 250},
                                   std::pair<std::string, int>{"Aggregated", 250},
                                   std::pair<std::string, int>{"Status", 100}));
  // The cast gives null for any other kind of control, so the assertion has to come before the
  // caption is read.
  const auto* text = dynamic_cast<const CInfoStaticText*>(controls[1]->Control.get());
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->Caption, "Same letters in first column indicate parallel events.");
  EXPECT_EQ(controls[1]->Companion, nullptr);

  // The "Aggregated" column is a running total, unlike the field of that name, which holds one
  // event's share: 2, then 3.5, 4.75 and 5.75. The customer's 0.5 is shorter than the 1 already in
  // X and leaves 5.75 as it is. The shared group is marked "A+", and the total row pairs the
  // rounded days with the exact sum.
  EXPECT_THAT(Rows(*grid),
              ElementsAre(Cells{"", "Fabricator", "Parameter", "Business days", "Aggregated", "Status"},
                          Cells{"A+", "Fab 101", "Availability", "2", "2", "FO"},
                          Cells{"A+", "Fab 102", "Availability", "3.5", "3.5", ""},
                          Cells{"B", "Tessaline", "Review at the hub", "1.25", "4.75", "ZR"},
                          Cells{"X", "material supplier", "Material", "1", "5.75", ""},
                          Cells{"X", "customer", "Customer approval", "0.5", "5.75", ""},
                          Cells{"", "", "Total", "6", "5.75", ""}));
  EXPECT_EQ(grid->GetFixedRows(), 1);

  // The row reserved in the order's grid leads to the node and carries the days.
  ASSERT_EQ(b.parent->GetRowCount(), 2);
  EXPECT_EQ(b.parent->GetLinkedNode(1), node);
  EXPECT_EQ(b.parent->GetCell(1, 1), "Delivery...");
  EXPECT_EQ(b.parent->GetCell(b.parent->GetColCount() - 1, 1), "6 days");
  // The reserved row counts as used once the report has filled it; none may stay open.
  EXPECT_EQ(b.info.ReservedCount(), 0);
}

TEST(WriteDeliveryReport, WithoutComponentsShowsOnlyTheTotal) {
  CDeliveryTimeCalculator calculator;
  EXPECT_EQ(calculator.RoundUpDeliveryDays(), 0);
  Breakdown b;
  calculator.WriteDeliveryReport(b.info);
  const TInfoNode* node = b.Node("Delivery");
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->Caption, "Delivery, 0 days");
  const CInfoGrid* grid = b.Controls(*node)[0]->Grid();
  // The heading row is matched by the wildcard, as its texts are checked in the test before. No
  // component rows may stand between it and the total.
  EXPECT_THAT(Rows(*grid), ElementsAre(::testing::_, Cells{"", "", "Total", "0", "0", ""}));
  EXPECT_EQ(b.parent->GetCell(b.parent->GetColCount() - 1, 1), "0 days");
}

}  // namespace
