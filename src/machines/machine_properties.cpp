/*
 * Answers questions about one numbered property across the machine records of a single type ID.
 * The constructor collects the records, and each question walks them through ForEachValue, which
 * skips disabled records if asked and hands the values to a lambda.
 */
#include "machines/machine_properties.h"

#include <utility>

#include "machines/fabricator_records.h"
#include "machines/machine_owner.h"
#include "machines/machine_tool.h"

namespace {

// Clears both marks of a record for one read and puts them back, also when the read throws.
class QuietRead {
public:
  explicit QuietRead(IMachineProperties& record)
      : Record(record), Access(record.GetAccessFlag()), Notify(record.GetNotifyFlag()) {
    // The initializer list has already saved both marks, so clearing them here loses nothing.
    Record.SetAccessFlag(false);
    Record.SetNotifyFlag(false);
  }
  ~QuietRead() {
    Record.SetAccessFlag(Access);
    Record.SetNotifyFlag(Notify);
  }
  QuietRead(const QuietRead&) = delete;
  QuietRead& operator=(const QuietRead&) = delete;

private:
  IMachineProperties& Record;
  bool Access;
  bool Notify;
};

}  // namespace

CMachinePropertiesManager::CMachinePropertiesManager(CMachineTool& machine) : MachineTool(&machine) {
  // The list is filled only here; a later question sees the same records, whose pointers must
  // still be valid then.
  if (IFabricatorRecords* fabricators = machine.GetOwner().GetFabricatorRecords())
    fabricators->GetMachinesOfTypeID(machine.GetMTI(), MachinePropertiesList);
}

template <typename Visit>
void CMachinePropertiesManager::ForEachValue(int propertyIndex, bool includeDisabled, Visit visit) {
  for (IMachineProperties* record : MachinePropertiesList) {
    if (!includeDisabled && !record->IsEnabled()) continue;
    double value;
    {
      // The inner block ends the quiet read before visit runs, so the record has its marks back by
      // then.
      QuietRead quiet(*record);
      value = record->GetFloatProperty(propertyIndex, true);
    }
    visit(value);
  }
}

double CMachinePropertiesManager::GetMaxValue(int propertyIndex, bool includeDisabled) {
  bool first = true;
  double result = 0.0;
  ForEachValue(propertyIndex, includeDisabled, [&](double value) {
    // The first value replaces the starting 0 whatever its sign: -5 and then -2 give -2, where
    // comparing with 0 alone would leave 0.
    if (first || value > result) result = value;
    first = false;
  });
  return result;
}

double CMachinePropertiesManager::GetMinValue(int propertyIndex, bool includeDisabled) {
  bool first = true;
  double result = 0.0;
  ForEachValue(propertyIndex, includeDisabled, [&](double value) {
    // Here the starting 0 would undercut positive values: 4 and 7 must give 4.
    if (first || value < result) result = value;
    first = false;
  });
  return result;
}

void CMachinePropertiesManager::GetValues(int propertyIndex, std::vector<double>& values,
                                          bool includeDisabled, bool sortAscending) {
  values.clear();
  ForEachValue(propertyIndex, includeDisabled, [&](double value) { values.push_back(value); });
  if (!sortAscending) return;
  // Exchange sort: every later value smaller than the one at i is swapped into i.
  for (std::size_t i = 0; i < values.size(); ++i)
    for (std::size_t j = i + 1; j < values.size(); ++j)
      if (values[j] < values[i]) std::swap(values[i], values[j]);
}
