// The delivery time of a plan or of one fabricator: time components become business days.
// Components with the same event letter run side by side and only the longest counts; events of
// different letters follow one another. An empty letter is an event of its own, "A" the one
// parallel group that all fabricators share.
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/lists.h"
#include "foundation/types.h"
#include "pricing/cost_components.h"

class CInfoCollection;

// The event letter that follows another: A, B, ..., Z, AA, AB, ..., AZ, BA, ..., ZZ, AAA, ...
// The empty text counts as "C", so its successor is "D".
AnsiString NextLetter(const AnsiString& letter);
void IncLetter(AnsiString& letter);

// One parallel group: its letter and the longest duration seen in it.
struct TDeliveryTimeItem {
  AnsiString Letter;
  double Duration = 0.0;
};

// The parallel groups of one calculation in the order they were made; each letter once.
class CParallelEventsHolder {
public:
  CParallelEventsHolder() = default;
  CParallelEventsHolder(const CParallelEventsHolder&) = delete;
  CParallelEventsHolder& operator=(const CParallelEventsHolder&) = delete;

  // Puts an event into its group (made with duration 0 when missing) and answers by how many
  // days it lengthened the group.
  double AddEvent(const AnsiString& letter, double duration);
  std::int32_t DTICount() const { return FItems.GetCount(); }
  // An index outside the list is an internal error.
  TDeliveryTimeItem* GetDTI(std::int32_t index) const;
  // The group of that letter, appended with duration 0 when missing.
  TDeliveryTimeItem* GetDTIByLetter(const AnsiString& letter);
  // The durations of all groups added up.
  double GetSumDuration() const;

private:
  TListT<TDeliveryTimeItem> FItems{true};
};

// A holder entry: a key, its groups and the letter of its shared "A" group (empty until the
// first "A" component).
struct CFabPEH {
  std::int32_t Key = 0;
  std::unique_ptr<CParallelEventsHolder> Holder = std::make_unique<CParallelEventsHolder>();
  AnsiString Letter;
};

// Time components in, business days out. The calculator keeps its own copies of the
// components in the order the callers add them (a fabricator's own components of kind 1, then
// those of its single-fab records, then its own of kinds 2 and 3; a plan repeats this for each
// fabricator point and appends the usual lateness of its machines).
class CDeliveryTimeCalculator {
public:
  CDeliveryTimeCalculator() = default;
  CDeliveryTimeCalculator(const CDeliveryTimeCalculator&) = delete;
  CDeliveryTimeCalculator& operator=(const CDeliveryTimeCalculator&) = delete;

  void ClearTimeComponents() { FComponents.FreeAll(); }
  // Appends copies of the manager's components, every field included; kind 0 takes all of
  // them, any other kind only those of that kind.
  void AddTimeComponents(const CTimeComponentsManager& manager, std::uint8_t kind);
  // Appends a new component (id -1, empty texts, 0 values, kind 2, flag 1) for the caller to
  // fill.
  TTimeComponent* NewTimeComponent();
  std::int32_t GetTimeComponentsCount() const { return FComponents.GetCount(); }
  const TTimeComponent& GetTimeComponent(std::int32_t index) const { return *FComponents[index]; }

  // The total in business days, unrounded. Writes AssignedLetter, Aggregated (the days by
  // which the component lengthened its group) and HasAggregate of every component; the
  // components' Aggregated values add up to the total.
  double CalcDeliveryTime();
  // CalcDeliveryTime rounded up to whole days (7.0 gives 7, 7.01 gives 8), kept as
  // GetDeliveryDays.
  std::int32_t RoundUpDeliveryDays();
  std::int32_t GetDeliveryDays() const { return FDeliveryDays; }

  // The "Delivery" node with its table of the last calculation, under the current node of the
  // breakdown, whose grid gets the node's row. Call RoundUpDeliveryDays first.
  void WriteDeliveryReport(CInfoCollection& collection) const;

private:
  void ClearFabPEHs() { FFabPEHs.FreeAll(); }
  // The holder entry of that key, appended with an empty letter and no groups when missing.
  CFabPEH* GetFabPEH(std::int32_t key);

  TListT<TTimeComponent> FComponents{true};
  TListT<CFabPEH> FFabPEHs{true};
  std::int32_t FDeliveryDays = 0;
};
