// The order as a sequence of order statuses and of per-party times, read from the components
// of the last delivery-time calculation (their Aggregated days add up to the unrounded
// delivery time, so the statuses split it without overlap), and the dated "Schedule" table.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/types.h"

class CDeliveryTimeCalculator;
class CInfoCollection;

// One order status and the business days it lasts.
struct TZovStatusDuration {
  AnsiString Status;
  double Duration = 0.0;
};

// The time of one party (a FabID); ReferredID 0 for the party's own sum.
struct TSimpleScheduleDurationItem {
  std::int32_t PerformerID = 0;
  std::int32_t ReferredID = 0;
  double Time = 0.0;
};

enum TDaysType : std::uint8_t { datyUndefined = 0, datyBusiness = 1, datyCalendar = 2 };

// The statuses of an order dated from a start date.
class TOrderSchedule {
public:
  TOrderSchedule() = default;

  // A day type of datyUndefined is an internal error.
  void SetSchedule(TDaysType daysType, TDateTime startDate);
  void SetStatusDurations(const std::vector<TZovStatusDuration>& durations) {
    FStatusDurations = durations;
  }
  std::int32_t StatusCount() const { return std::int32_t(FStatusDurations.size()); }
  // An index outside the list is the list's index error.
  TZovStatusDuration GetStatusDuration(std::int32_t index) const;
  TDateTime GetStartDate() const { return FStartDate; }
  TDaysType GetDaysType() const { return FDaysType; }

private:
  TDateTime FStartDate = 0.0;
  TDaysType FDaysType = datyUndefined;
  std::vector<TZovStatusDuration> FStatusDurations;
};

// The date some days after another: business days count 7/5 calendar days each (weekends are
// not skipped one by one), calendar days as they are; any other type leaves the date.
TDateTime AddDays(TDateTime date, double days, TDaysType daysType);

// The order statuses of the components in list order. A status starts an entry unless an entry
// of that status exists already (its time then joins the current status); "X:Y" charges the
// component's own time to X and what follows to Y. Time before the first status belongs to no
// entry.
void BuildStatusDurations(const CDeliveryTimeCalculator& calculator,
                          std::vector<TZovStatusDuration>& durations);
// The parties' times in list order: each party's sum (ReferredID 0), followed by its separate
// entries (components of Flag 2, with their Tag as ReferredID). A party that is left for another
// is written even with a sum of 0, the last party only with a positive sum; party 0 has no sum.
void BuildSimpleSchedule(const CDeliveryTimeCalculator& calculator,
                         std::vector<TSimpleScheduleDurationItem>& items);

// The "Schedule" node with its table dated from today, under the current node of the
// breakdown, whose grid gets the node's row with the dates of the first and last day.
void WriteScheduleReport(const CDeliveryTimeCalculator& calculator, CInfoCollection& collection);
// The same dated from the given day.
void WriteScheduleReport(const CDeliveryTimeCalculator& calculator, CInfoCollection& collection,
                         TDateTime today);
