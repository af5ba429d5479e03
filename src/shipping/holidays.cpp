#include "shipping/holidays.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "foundation/data_table.h"
#include "foundation/dates.h"

namespace delivery_times {

TDateTime AddBusinessDays(TDateTime date, std::int32_t n) {
  if (n <= 0) return date;
  // Business days left in the week after the date: Monday 4, Friday 0, Saturday -1, Sunday 5.
  const std::int64_t left = 6 - DayOfWeek(date);
  std::int64_t days = n;
  if (days <= left) return date + double(days);
  if (left >= 0) days -= left;
  const std::int64_t weeks = days / 5, rest = days % 5;
  const std::int64_t span = 7 * weeks + (rest > 0 ? rest + 2 : 0);
  return date + double(left + span);
}

}  // namespace delivery_times

namespace {

std::int32_t ClampToInt32(std::int64_t value) {
  return std::int32_t(std::min<std::int64_t>(value, std::numeric_limits<std::int32_t>::max()));
}

std::int64_t HolidaysKey(std::int32_t fabID) { return std::abs(std::int64_t(fabID)); }

}  // namespace

CHolidaysCalculator::CHolidaysCalculator(TCryptIniFile* store) {
  if (store == nullptr) return;
  FTable = std::make_unique<TDataTable>(store, kHolidaysTableName);
  LoadHolidays();
}

CHolidaysCalculator::~CHolidaysCalculator() = default;

void CHolidaysCalculator::LoadHolidays() {
  FTable->Open();
  FTable->First();
  const std::int32_t count = FTable->GetRecordCount();
  for (std::int32_t i = 0; i < count; ++i) {
    const std::int64_t key = HolidaysKey(FTable->GetIntField("FabID"));
    // The price file writes its dates month first whatever the user's locale.
    const TDateTime start = ParseMonthDayYear(FTable->GetField("StartDate"));
    const std::int32_t length = FTable->GetIntField("Length");
    // A row without days closes nothing; a negative length would take days away.
    if (length >= 1) FHolidays[key].push_back({start, start + double(length) - 1.0});
    FTable->Next();
  }
}

const TRegionHolidays* CHolidaysCalculator::FindHolidays(std::int32_t fabID) const {
  const auto it = FHolidays.find(HolidaysKey(fabID));
  return it == FHolidays.end() ? nullptr : &it->second;
}

std::int32_t CHolidaysCalculator::GetHolidayDays(std::int32_t fabID, TDateTime start,
                                                 std::int32_t n) const {
  using delivery_times::AddBusinessDays;
  const TRegionHolidays* holidays = FindHolidays(fabID);
  if (holidays == nullptr) return 0;
  TDateTime first = start;
  TDateTime last = AddBusinessDays(first, n - 1);
  std::int64_t result = 0;
  // A holiday counts up to its own end in the first window it meets; the windows that follow
  // must not count its tail again.
  std::vector<bool> counted(holidays->size(), false);
  for (;;) {
    std::int64_t plus = 0;
    for (std::size_t i = 0; i < holidays->size(); ++i) {
      const THoliday& h = (*holidays)[i];
      if (counted[i] || !(h.End >= first && h.Start <= last)) continue;
      counted[i] = true;
      const TDateTime from = std::max(first, h.Start);
      const std::int64_t days = std::int64_t(std::trunc(h.End - from)) + 1;
      if (days > 0) plus += days;
    }
    if (plus <= 0) break;
    result += plus;
    first = AddBusinessDays(last, 1);
    last = AddBusinessDays(first, ClampToInt32(plus - 1));
  }
  return ClampToInt32(result);
}
