// The fabricators' holidays of the price file ("HolidaysTable") and the extra days they add to
// a fabricator's run of business days.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "foundation/types.h"

class TCryptIniFile;
class TDataTable;

inline constexpr const char* kHolidaysTableName = "HolidaysTable";

namespace delivery_times {

// The date n business days (Monday to Friday; holidays are not considered) after the date. A
// weekend date counts from the Monday after it, which is itself the first day: Saturday + 1 is
// Monday, Sunday + 5 is Friday. n <= 0 leaves the date; the time of day carries through.
// (Not the foundation's AddBusinessDays, which moves a weekend date to Monday before counting.)
TDateTime AddBusinessDays(TDateTime date, std::int32_t n);

}  // namespace delivery_times

// One closure: the first and the last day, both included.
struct THoliday {
  TDateTime Start = 0.0;
  TDateTime End = 0.0;
};
using TRegionHolidays = std::vector<THoliday>;

class CHolidaysCalculator {
public:
  // Reads every holiday of the store's "HolidaysTable" at once (a fabricator's rows are those
  // of its id and of its negated id); a null store or a missing table gives no holidays. A
  // "StartDate" that is not "mm/dd/yyyy" throws EConvertError; a "Length" below 1 is no
  // closure.
  explicit CHolidaysCalculator(TCryptIniFile* store);
  ~CHolidaysCalculator();
  CHolidaysCalculator(const CHolidaysCalculator&) = delete;
  CHolidaysCalculator& operator=(const CHolidaysCalculator&) = delete;

  // The extra days the fabricator's holidays add to a run of n business days from the start.
  // A holiday counts its calendar days (weekends inside it included) from the start of the run
  // to its own end; the extra days form a further window of business days after the run,
  // whose holidays count in turn. Each holiday counts once.
  std::int32_t GetHolidayDays(std::int32_t fabID, TDateTime start, std::int32_t n) const;

  // The holidays of a fabricator id (or its negation); null when it has none.
  const TRegionHolidays* FindHolidays(std::int32_t fabID) const;

private:
  void LoadHolidays();

  std::unique_ptr<TDataTable> FTable;
  // By |FabID|, kept as a map so that a huge id costs nothing.
  std::map<std::int64_t, TRegionHolidays> FHolidays;
};
