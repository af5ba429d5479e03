/*
 * Turns the components of a delivery-time calculation into order statuses with durations, into
 * times per party, and into a dated report table. Both builders walk the components once in list
 * order and keep a running sum, which they write out when the status or party changes and once
 * more after the loop. WriteScheduleReport builds the status list, passes it through a
 * TOrderSchedule and dates each row from the running total.
 */
#include "shipping/order_schedule.h"

#include <algorithm>

#include "foundation/assertion.h"
#include "foundation/dates.h"
#include "foundation/lists.h"
#include "foundation/number_text.h"
#include "pricing/info_collection.h"
#include "shipping/delivery_time.h"

namespace {

// A component that the schedule lists on its own line instead of adding it to its party's sum.
constexpr std::uint8_t kSeparateScheduleEntry = 2;

}  // namespace

// ---------------------------------------------------------------- TOrderSchedule

void TOrderSchedule::SetSchedule(TDaysType daysType, TDateTime startDate) {
  ZASSERT_TEXT(daysType != datyUndefined, "_DaysType != datyUndefined");
  FDaysType = daysType;
  FStartDate = startDate;
}

TZovStatusDuration TOrderSchedule::GetStatusDuration(std::int32_t index) const {
  if (index < 0 || index >= StatusCount()) throw kListIndexOverflow;
  return FStatusDurations[std::size_t(index)];
}

TDateTime AddDays(TDateTime date, double days, TDaysType daysType) {
  switch (daysType) {
    case datyBusiness:
      // Five business days become 7 calendar days and 3 become 4.2, so the result can carry a
      // fraction of a day.
      return TDateTime(static_cast<long double>(date) +
                       static_cast<long double>(days) * 7.0L * 0.2L);
    case datyCalendar:
      return date + days;
    default:
      return date;
  }
}

// ---------------------------------------------------------------- lists

void BuildStatusDurations(const CDeliveryTimeCalculator& calculator,
                          std::vector<TZovStatusDuration>& durations) {
  durations.clear();
  AnsiString current;
  double sum = 0.0;
  for (std::int32_t i = 0; i < calculator.GetTimeComponentsCount(); ++i) {
    const TTimeComponent& tc = calculator.GetTimeComponent(i);
    AnsiString status = tc.Status;
    // Only entries already written count, not the status still running.
    if (std::any_of(durations.begin(), durations.end(),
                    [&](const TZovStatusDuration& d) { return d.Status == status; }))
      status.clear();
    if (!status.empty()) {
      // Components A with 2 days, no status with 1, "B:C" with 3 and no status with 4 give A 3, B
      // 3 and C 4.
      if (!current.empty()) durations.push_back({current, sum});
      current = status;
      sum = 0.0;
      const std::size_t colon = status.find(':');
      if (colon != AnsiString::npos) {
        durations.push_back({status.substr(0, colon), tc.Aggregated});
        current = status.substr(colon + 1);
        // The component's time has already gone to the part before the colon; adding it to the sum
        // as well would count it twice.
        continue;
      }
    }
    sum += tc.Aggregated;
  }
  if (!current.empty()) durations.push_back({current, sum});
}

void BuildSimpleSchedule(const CDeliveryTimeCalculator& calculator,
                         std::vector<TSimpleScheduleDurationItem>& items) {
  items.clear();
  // Separate entries wait here because their party's sum must come before them and is known only
  // when the party ends. For party 7 with 2 days, a separate 3 days of tag 9 and 1 more day, the
  // items are (7, 0, 3) and (7, 9, 3).
  std::vector<TSimpleScheduleDurationItem> pending;
  std::int32_t party = 0;
  double sum = 0.0;
  auto flushPending = [&] {
    items.insert(items.end(), pending.begin(), pending.end());
    pending.clear();
  };
  for (std::int32_t i = 0; i < calculator.GetTimeComponentsCount(); ++i) {
    const TTimeComponent& tc = calculator.GetTimeComponent(i);
    // Only the previous component's party is compared, so a party that returns after another one
    // gets a new sum item.
    if (tc.FabID != party) {
      if (party != 0) {
        items.push_back({party, 0, sum});
        flushPending();
      }
      party = tc.FabID;
      sum = 0.0;
    }
    if (tc.Flag == kSeparateScheduleEntry)
      pending.push_back({party, tc.Tag, tc.Aggregated});
    else
      sum += tc.Aggregated;
  }
  if (party != 0 && sum > 0.0) items.push_back({party, 0, sum});
  flushPending();
}

// ---------------------------------------------------------------- report

void WriteScheduleReport(const CDeliveryTimeCalculator& calculator, CInfoCollection& collection) {
  WriteScheduleReport(calculator, collection, Today());
}

void WriteScheduleReport(const CDeliveryTimeCalculator& calculator, CInfoCollection& collection,
                         TDateTime today) {
  collection.ReserveGridElem("Schedule", "");
  collection.AddNode("Schedule", true, 1);
  collection.BeginCustomGrid();
  collection.AddGridColumn("Order Status", 50);
  collection.AddGridColumn("Duration", 100);
  collection.AddGridColumn("Aggregated", 100);
  collection.AddGridColumn("Date", 50);

  std::vector<TZovStatusDuration> durations;
  BuildStatusDurations(calculator, durations);
  TOrderSchedule schedule;
  schedule.SetSchedule(datyBusiness, today);
  schedule.SetStatusDurations(durations);

  double aggregated = 0.0;
  for (std::int32_t i = 0; i < schedule.StatusCount(); ++i) {
    const TZovStatusDuration entry = schedule.GetStatusDuration(i);
    // Each date is computed from the total since today, not from the previous row's date:
    // durations of 2 and 3 give totals of 2 and 5, which are 2.8 and 7 calendar days after today.
    aggregated += entry.Duration;
    collection.AddCellsRow({entry.Status, FormatNumber(entry.Duration, 0, -1),
                            FormatNumber(aggregated, 0, -1),
                            FormatShortDate(AddDays(today, aggregated, datyBusiness))});
  }
  collection.CloseNode();
  // The row reserved at the start is filled last, because the end date needs the total of all
  // statuses. With no statuses the total is 0 and both dates are today.
  collection.FillReservedAmount(FormatShortDate(today) + " - " +
                                FormatShortDate(AddDays(today, aggregated, datyBusiness)));
}
