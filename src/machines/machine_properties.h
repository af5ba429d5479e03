// The fabricator machine records of one machine kind, and the questions asked across all
// fabricators: the largest, the smallest and all values of one property.
#pragma once

#include <cstdint>
#include <vector>

class CMachineTool;
class IMachineProperties;

class CMachinePropertiesManager {
public:
  // Takes the records of the machine's price-file machine-type ID from the owner's
  // fabricators (none without fabricators).
  explicit CMachinePropertiesManager(CMachineTool& machine);

  // Over the enabled records, or over all of them; 0 when no record takes part.
  double GetMaxValue(int propertyIndex, bool includeDisabled);
  double GetMinValue(int propertyIndex, bool includeDisabled);
  int GetRecordsCount() const { return static_cast<int>(MachinePropertiesList.size()); }
  // The values of the records that take part, in list order or sorted ascending.
  void GetValues(int propertyIndex, std::vector<double>& values, bool includeDisabled, bool sortAscending);

  CMachineTool* GetMachineTool() const { return MachineTool; }

private:
  // Every value read with demand, with the record's two state marks cleared for the read, so
  // that a scan never counts as a price calculation's use of the record.
  template <typename Visit>
  void ForEachValue(int propertyIndex, bool includeDisabled, Visit visit);

  CMachineTool* MachineTool;
  std::vector<IMachineProperties*> MachinePropertiesList;  // not owned
};
