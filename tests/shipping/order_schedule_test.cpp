// The order schedule: order statuses and per-party times from the last delivery-time
// calculation, dates at 7/5 calendar days per business day, and the "Schedule" table.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/fatal_check.h"
#include "foundation/dates.h"
#include "foundation/display_settings_guard.h"
#include "pricing/info_collection.h"
#include "shipping/delivery_time.h"
#include "shipping/order_schedule.h"

using ::testing::ElementsAre;
using ::testing::StartsWith;

namespace {

// One time component as a table row. The field order matters because the cases fill it by
// position: {5, 1.5, "", 2, 7} is party 5 with 1.5 days, no status, flag 2 and referred party 7.
// The defaults let a plain entry shrink to {101, 2}.
struct Event {
  std::int32_t fab;
  double days;
  std::string status = "";
  // The cases use 1 for time that goes into a party's sum and 2 for an entry BuildSimpleSchedule
  // lists separately.
  std::uint8_t flag = 1;
  std::int32_t referred = 0;
  // Events sharing a letter overlap: in the cases below, 3 days after 4 under the same "A" add
  // nothing.
  std::string letter = "";
};

// Each event its own letter unless given, so that its Aggregated days are its own days.
void Calculate(CDeliveryTimeCalculator& calculator, const std::vector<Event>& events) {
  // Clearing first lets a calculator be filled again without keeping the components of an earlier
  // call.
  calculator.ClearTimeComponents();
  for (const Event& e : events) {
    TTimeComponent* c = calculator.NewTimeComponent();
    c->FabID = e.fab;
    c->Days = e.days;
    c->Status = e.status;
    c->Flag = e.flag;
    // The referred party travels in Tag, and BuildSimpleSchedule hands it back as ReferredID.
    c->Tag = e.referred;
    c->Letter = e.letter;
  }
  // Must come after the last component is filled in, since the report functions under test read
  // the calculator as this call leaves it.
  calculator.RoundUpDeliveryDays();
}

using Statuses = std::vector<std::pair<std::string, double>>;

// A component without a status adds its time to the current status. With "FS:ERP" the component's
// own 3 days go to FS, and ERP becomes current and takes the 4 days that follow. A code already
// listed opens no new entry unless it is the current one: FO 1, FP 2, FO 4 gives FP 2 + 4 = 6.
TEST(BuildStatusDurations, SplitsTheDeliveryTimeIntoOrderStatuses) {
  const struct {
    const char* name;
    std::vector<Event> events;
    Statuses expected;
  } cases[] = {
      {"nothing", {}, {}},
      {"two codes joined by a colon",
       {{101, 2, "FO"}, {101, 1}, {101, 3, "FS:ERP"}, {101, 4}},
       {{"FO", 3}, {"FS", 3}, {"ERP", 4}}},
      {"a status met again joins the current one",
       {{101, 1, "FO"}, {101, 2, "FP"}, {101, 4, "FO"}},
       {{"FO", 1}, {"FP", 6}}},
      {"the same status twice in a row shows twice", {{101, 1, "FO"}, {101, 2, "FO"}}, {{"FO", 1}, {"FO", 2}}},
      {"a leading colon names no status", {{101, 1.5, ":SH"}, {101, 2}}, {{"", 1.5}, {"SH", 2}}},
      {"time before the first status belongs to none", {{101, 5}, {101, 1, "FO"}}, {{"FO", 1}}},
      {"only the time a component added counts",
       {{101, 4, "FO", 1, 0, "A"}, {102, 3, "FS", 1, 0, "A"}, {-1, 2, "SH"}},
       {{"FO", 4}, {"FS", 0}, {"SH", 2}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CDeliveryTimeCalculator calculator;
    Calculate(calculator, c.events);
    // The stale entry proves that the output list is emptied before it is filled, even when there
    // are no components.
    std::vector<TZovStatusDuration> durations{{"stale", 9}};
    BuildStatusDurations(calculator, durations);
    Statuses got;
    for (const TZovStatusDuration& d : durations) got.emplace_back(d.Status, d.Duration);
    EXPECT_EQ(got, c.expected);
  }
}

// A comparable and printable copy of a schedule item. A referred of 0 marks a party's sum in the
// expected lists, any other value a separate entry.
struct Item {
  std::int32_t performer, referred;
  double time;
  bool operator==(const Item&) const = default;
};
// Lets a failed comparison print the items as readable triples.
std::ostream& operator<<(std::ostream& out, const Item& i) {
  return out << "(" << i.performer << ", " << i.referred << ", " << i.time << ")";
}

// The sum is written when the party changes, ahead of the separate entries met meanwhile: party 5
// has 2 + 1 = 3 days, then its 1.5 days for party 7. A change of party writes even a sum of 0,
// while the end of the list writes the last sum only if it is positive. Sums are not merged across
// parties, so 5, 7, 5 gives three items.
TEST(BuildSimpleSchedule, SumsEachPartyAndListsItsSeparateEntries) {
  const struct {
    const char* name;
    std::vector<Event> events;
    std::vector<Item> expected;
  } cases[] = {
      {"nothing", {}, {}},
      {"a separate entry follows its party's sum",
       {{5, 2}, {5, 1.5, "", 2, 7}, {5, 1}, {7, 3}},
       {{5, 0, 3}, {5, 7, 1.5}, {7, 0, 3}}},
      {"the last party only with a positive sum",
       {{5, 2}, {5, 1.5, "", 2, 7}, {7, 0}},
       {{5, 0, 2}, {5, 7, 1.5}}},
      {"a party left for another even with nothing", {{5, 0}, {7, 1}}, {{5, 0, 0}, {7, 0, 1}}},
      {"party 0 has no sum", {{0, 2}, {5, 1}}, {{5, 0, 1}}},
      {"a party met again starts again", {{5, 1}, {7, 1}, {5, 2}}, {{5, 0, 1}, {7, 0, 1}, {5, 0, 2}}},
      {"the last party's entries without its sum", {{5, 1}, {7, 0}, {7, 2, "", 2, -2}}, {{5, 0, 1}, {7, -2, 2}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CDeliveryTimeCalculator calculator;
    Calculate(calculator, c.events);
    // An item left in the list beforehand must not survive, so a failure to clear shows in each
    // case.
    std::vector<TSimpleScheduleDurationItem> items{{1, 1, 1}};
    BuildSimpleSchedule(calculator, items);
    std::vector<Item> got;
    for (const auto& i : items) got.push_back({i.PerformerID, i.ReferredID, i.Time});
    EXPECT_EQ(got, c.expected);
  }
}

// 2024-01-15 was a Monday.
const TDateTime kMonday = EncodeDate(2024, 1, 15);

// A business day is a flat 1.4 calendar days, with no look at weekends or holidays. An undefined
// day type leaves the date as it was, whatever the number of days.
TEST(AddDays, BusinessDaysAreSevenFifthsOfCalendarDays) {
  const struct {
    double days;
    TDaysType type;
    TDateTime expected;
  } cases[] = {
      {1, datyBusiness, kMonday + 1.4}, {5, datyBusiness, kMonday + 7}, {10, datyBusiness, kMonday + 14},
      {2.5, datyCalendar, kMonday + 2.5}, {3, datyUndefined, kMonday}, {0, datyBusiness, kMonday},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(AddDays(kMonday, c.days, c.type), c.expected) << c.days;
  // From a Monday, 1, 3 and 5 business days end on Tuesday, Friday and the next Monday.
  const std::int32_t weekdays[] = {DayOfWeek(AddDays(kMonday, 1, datyBusiness)),
                                   DayOfWeek(AddDays(kMonday, 3, datyBusiness)),
                                   DayOfWeek(AddDays(kMonday, 5, datyBusiness))};
  // DayOfWeek counts from Sunday as 1. Three business days are 4.2 calendar days, which lands
  // within Friday the 19th, hence 6.
  EXPECT_THAT(weekdays, ElementsAre(3, 6, 2));
  // Compared exactly because a result a hair below 7 days would still fall on Sunday the 21st once
  // the time of day is dropped.
  EXPECT_EQ(AddDays(kMonday, 5, datyBusiness), kMonday + 7) << "exactly a week";
}

TEST(OrderSchedule, KeepsACopyOfTheStatusesAndNeedsADayType) {
  TOrderSchedule schedule;
  std::vector<TZovStatusDuration> list{{"FO", 2}, {"SH", 3}};
  schedule.SetSchedule(datyCalendar, kMonday);
  schedule.SetStatusDurations(list);
  // Changing the caller's list after the call shows whether the schedule holds its own strings or
  // refers to the list.
  list[0].Status = "changed";
  ASSERT_EQ(schedule.StatusCount(), 2);
  EXPECT_EQ(schedule.GetStatusDuration(0).Status, "FO");
  EXPECT_EQ(schedule.GetStartDate(), kMonday);
  EXPECT_EQ(schedule.GetDaysType(), datyCalendar);
  // With two statuses the valid indexes are 0 and 1. The exception is a plain C string, so a
  // handler for std::exception would not catch it.
  EXPECT_THROW(schedule.GetStatusDuration(2), const char*);
  EXPECT_THAT(FatalText([&] { schedule.SetSchedule(datyUndefined, kMonday); }),
              StartsWith(FatalPrefix("_DaysType != datyUndefined", "src/shipping/order_schedule.cpp")));
}

// ---------------------------------------------------------------- the report

struct Breakdown {
  // Declared before parent, which points to a grid obtained from it and is used only while info
  // lives.
  CInfoCollection info{kInfoModeFullTree};
  CInfoGrid* parent = nullptr;
  Breakdown() {
    // The report needs an open node with an open grid around it, because it links its own node to
    // a row of that grid.
    info.AddNode("Order", false, -1);
    parent = info.BeginGrid(4, false, false);
  }
  // The node added last, which after WriteScheduleReport is the one it wrote. The constructor has
  // added a node, so the index is never -1.
  const TInfoNode* Last() const { return info.GetNode(info.NodeCount() - 1); }
  // Finds the grid through the controls, which carry the id of their node. Controls of the node
  // without a grid are passed over, and the result is null if none has one, so the tests assert on
  // it before use.
  const CInfoGrid* Grid(const TInfoNode& node) const {
    for (std::int32_t i = 0; i < info.ControlCount(); ++i)
      if (info.GetControl(i)->NodeId == node.Id && info.GetControl(i)->Grid())
        return info.GetControl(i)->Grid();
    return nullptr;
  }
};

using Cells = std::vector<std::string>;

// Copies the cells as text, header row included. GetCell takes the column first and the row
// second.
std::vector<Cells> Rows(const CInfoGrid& grid) {
  std::vector<Cells> rows;
  for (std::int32_t r = 0; r < grid.GetRowCount(); ++r) {
    rows.emplace_back();
    for (std::int32_t c = 0; c < grid.GetColCount(); ++c) rows.back().push_back(grid.GetCell(c, r));
  }
  return rows;
}

TEST(WriteScheduleReport, DatesEachStatusFromToday) {
  const struct {
    const char* locale;
    Cells dates;  // today, Tuesday, Friday, the next Monday
  } locales[] = {{"C", {"01/15/24", "01/16/24", "01/19/24", "01/22/24"}},
                 {"de_DE.UTF-8", {"15.01.2024", "16.01.2024", "19.01.2024", "22.01.2024"}}};
  for (const auto& l : locales) {
    // Lives until the end of the pass, so the report is written and checked under one locale, and
    // the next pass starts after this one is undone.
    std::unique_ptr<ScopedProcessLocale> scoped;
    try {
      scoped = std::make_unique<ScopedProcessLocale>(l.locale);
    } catch (const std::exception&) {
      continue;  // the machine lacks the locale
    }
    SCOPED_TRACE(l.locale);
    CDeliveryTimeCalculator calculator;
    Calculate(calculator, {{101, 1, "FO"}, {101, 1.5, "FS"}, {101, 0.5}, {-1, 2, "SH"}});
    Breakdown b;
    WriteScheduleReport(calculator, b.info, kMonday);
    const TInfoNode* node = b.Last();
    EXPECT_EQ(node->Caption, "Schedule");
    EXPECT_EQ(node->ImageIndex, 1);
    // Only the "Order" node opened by the fixture remains open.
    EXPECT_EQ(b.info.Depth(), 1) << "the node is closed";
    const CInfoGrid* grid = b.Grid(*node);
    ASSERT_NE(grid, nullptr);
    std::vector<int> widths;
    for (const TInfoGridColumn& c : GetGridProp(*grid).Columns) widths.push_back(c.Width);
    EXPECT_THAT(widths, ElementsAre(50, 100, 100, 50));
    EXPECT_THAT(Rows(*grid), ElementsAre(Cells{"Order Status", "Duration", "Aggregated", "Date"},
                                         Cells{"FO", "1", "1", l.dates[1]},
                                         Cells{"FS", "2", "3", l.dates[2]},
                                         Cells{"SH", "2", "5", l.dates[3]}));
    // Row 0 of the parent grid is its header, so the link and the range from first to last date
    // belong to row 1.
    EXPECT_EQ(b.parent->GetLinkedNode(1), node);
    EXPECT_EQ(b.parent->GetCell(b.parent->GetColCount() - 1, 1), l.dates[0] + " - " + l.dates[3]);
  }
}

TEST(WriteScheduleReport, WithoutComponentsTheTableIsEmptyAndBothDatesAreToday) {
  CDeliveryTimeCalculator calculator;
  Breakdown b;
  // Without a date argument the report starts from the current day.
  WriteScheduleReport(calculator, b.info);
  const CInfoGrid* grid = b.Grid(*b.Last());
  ASSERT_NE(grid, nullptr);
  // The one row is the header.
  EXPECT_EQ(grid->GetRowCount(), 1);
  const std::string today = FormatShortDate(Today());
  EXPECT_EQ(b.parent->GetCell(b.parent->GetColCount() - 1, 1), today + " - " + today);
}

}  // namespace
