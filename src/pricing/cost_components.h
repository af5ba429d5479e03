// The cost record of one manufacturing step and the numbered price and time components that a
// price calculator files for one process at one fabricator machine.
#pragma once

#include <cstdint>

#include "foundation/lists.h"
#include "foundation/types.h"

// The cost of one step for a quantity of parts: a once-per-job share, a per-part share, a
// first-part share and a share for each part after the first, each as a time (hours) and as
// money (dollars). Costs set through a time setter are that time at the record's rate.
class TMfgCost {
public:
  // A cleared record: quantity -1 (not set), every number 0.
  TMfgCost() { Clear(); }
  // A cleared record for quantity q.
  explicit TMfgCost(std::int32_t q) {
    Clear();
    FQuantity = q;
  }

  void Clear();

  std::int32_t GetQuantity() const { return FQuantity; }
  // The quantity of a record whose quantity was never set is an internal error; every share
  // stays, so the totals follow the new quantity.
  void SetQuantity(std::int32_t q);

  double GetRate() const { return FRate; }
  // The rate may only change while the record costs nothing yet, so that one record's costs
  // always use one rate.
  void SetRate(double rate);

  double GetJobTime() const { return FJobTime; }
  double GetPartTime() const { return FPartTime; }
  double GetFirstPartTime() const { return FFirstPartTime; }
  double GetSubsequentPartTime() const { return FSubsequentPartTime; }
  double GetJobCost() const { return FJobCost; }
  double GetPartCost() const { return FPartCost; }
  double GetFirstPartCost() const { return FFirstPartCost; }
  double GetSubsequentPartCost() const { return FSubsequentPartCost; }

  // Each stores the time and the time x rate as the matching cost.
  void SetJobTime(double hours);
  void SetPartTime(double hours);
  void SetFirstPartTime(double hours);
  void SetSubsequentPartTime(double hours);
  // Money without a time (material, surcharges).
  void SetJobCost(double dollars) { FJobCost = dollars; }
  void SetPartCost(double dollars) { FPartCost = dollars; }
  void SetFirstPartCost(double dollars) { FFirstPartCost = dollars; }
  void SetSubsequentPartCost(double dollars) { FSubsequentPartCost = dollars; }

  // A tenth-scale view of the job time: reading gives JobTime x 0.1, writing v sets the job
  // time to v x 10.
  double GetScaledJobTime() const { return FJobTime * 0.1; }
  void SetScaledJobTime(double value) { SetJobTime(value * 10.0); }

  // All 0 for a quantity of 0 or below, whatever the shares hold.
  double GetCostWithoutJob() const;
  double GetTotal() const;
  double GetTimeWithoutJob() const;
  double GetTotalTime() const;
  double GetTimePerPart() const;

  // The sum keeps one quantity: a record of quantity 0 that costs nothing takes the other's;
  // any other difference of quantities is an internal error. The rate stays the left one's.
  friend TMfgCost operator+(const TMfgCost& a, const TMfgCost& b);

private:
  std::int32_t FQuantity;
  double FRate;
  double FJobTime;
  double FPartTime;
  double FFirstPartTime;
  double FSubsequentPartTime;
  double FJobCost;
  double FPartCost;
  double FFirstPartCost;
  double FSubsequentPartCost;
};

// One step's cost within one single-fabricator record.
struct TPriceComponent {
  std::int32_t Id = -1;
  AnsiString Caption;
  TMfgCost Cost;
  // Wall-clock time spent computing the step, in days (a date-time difference).
  double CalcTime = 0.0;
};

// One step's duration in working days. The calculators fill the first ten fields, the
// delivery-time calculation the last three.
struct TTimeComponent {
  std::int32_t Id = -1;  // the step's number; negative for steps without a price component
  AnsiString Caption;
  double Days = 0.0;
  AnsiString Status;
  AnsiString MachineText;
  std::int32_t FabID = 0;
  std::int32_t Tag = 0;
  // Components with the same letter run in parallel and only the longest counts; "A" is the
  // availability group; empty means none.
  AnsiString Letter;
  std::uint8_t Kind = 2;  // 2: machine steps
  std::uint8_t Flag = 1;
  AnsiString AssignedLetter;
  std::int32_t HasAggregate = 0;  // whether Aggregated is positive
  double Aggregated = 0.0;
};

// The price components of one single-fabricator record, in the order they were last set.
class CPriceComponentsManager {
public:
  CPriceComponentsManager() = default;
  CPriceComponentsManager(const CPriceComponentsManager&) = delete;
  CPriceComponentsManager& operator=(const CPriceComponentsManager&) = delete;

  // A copy of the component's cost; TMfgCost(0) when no component has the id.
  TMfgCost GetComponentCost(std::int32_t id) const;
  // Replaces a component of that id by a new one at the end of the list, with an empty
  // caption and no calculation time, and returns it for the caller to complete.
  TPriceComponent* SetComponent(std::int32_t id, TMfgCost cost);
  void DeleteComponent(std::int32_t id);
  void Clear();
  TPriceComponent* GetComponent(std::int32_t id) const;
  std::int32_t GetCount() const { return FComponentsList.GetCount(); }
  TPriceComponent* GetComponentByIndex(std::int32_t index) const;
  // The sum of the components' totals.
  double GetTotal() const;
  // All components added up in list order: they must share one quantity.
  TMfgCost GetSum() const;
  void Assign(const CPriceComponentsManager& other);

private:
  TListT<TPriceComponent> FComponentsList{true};
};

// The time components of one single-fabricator record, in insertion order; ids may repeat.
class CTimeComponentsManager {
public:
  CTimeComponentsManager() = default;
  CTimeComponentsManager(const CTimeComponentsManager&) = delete;
  CTimeComponentsManager& operator=(const CTimeComponentsManager&) = delete;

  void AddComponent(const TTimeComponent& component);
  // Deletes every component of the id.
  void DeleteComponents(std::int32_t id);
  void Clear();
  std::int32_t GetCount() const { return FComponentsList.GetCount(); }
  TTimeComponent* GetComponentByIndex(std::int32_t index) const;
  void Assign(const CTimeComponentsManager& other);
  // The longest duration among the components of that letter; 0 when none is positive.
  double GetMaxDays(const AnsiString& letter) const;

private:
  TListT<TTimeComponent> FComponentsList{true};
};
