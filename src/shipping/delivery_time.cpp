/*
 * Turns time components into a delivery time by sorting them into lettered groups and summing each
 * group's longest duration. AddTimeComponents and NewTimeComponent fill the list, CalcDeliveryTime
 * hands out letters and writes its results back into the components, and RoundUpDeliveryDays runs
 * it and keeps the whole days. WriteDeliveryReport only reads those stored results, so it must
 * follow a calculation over the same components.
 */
#include "shipping/delivery_time.h"

#include <cmath>
#include <limits>

#include "foundation/app_info.h"
#include "foundation/assertion.h"
#include "foundation/number_text.h"
#include "pricing/info_collection.h"

namespace {

// The one holder entry that every component of a calculation uses, so that the "A" group spans
// all fabricators.
constexpr std::int32_t kSharedHolderKey = -33;

// Sums of durations that were whole days may come out a hair above them.
constexpr double kWholeDayTolerance = 1e-9;

}  // namespace

// ---------------------------------------------------------------- letters

AnsiString NextLetter(const AnsiString& letter) {
  AnsiString next = letter.empty() ? AnsiString("C") : letter;
  // Counts like a mileage meter over A..Z, so that the letters never run out.
  for (std::size_t i = next.size(); i-- > 0;) {
    if (next[i] != 'Z') {
      ++next[i];
      return next;
    }
    // A Z wraps to A and carries to the letter on its left: AZ becomes BA.
    next[i] = 'A';
  }
  // Reached only when every letter was Z and has wrapped, so ZZ grows to AAA.
  return "A" + next;
}

void IncLetter(AnsiString& letter) { letter = NextLetter(letter); }

// ---------------------------------------------------------------- CParallelEventsHolder

double CParallelEventsHolder::AddEvent(const AnsiString& letter, double duration) {
  // Events of 5 and then 7 days add 5 and 2, and a later 6 adds 0, so the increases of a group sum
  // to its longest duration.
  TDeliveryTimeItem* item = GetDTIByLetter(letter);
  if (!(duration > item->Duration)) return 0.0;
  const double added = duration - item->Duration;
  item->Duration = duration;
  return added;
}

TDeliveryTimeItem* CParallelEventsHolder::GetDTI(std::int32_t index) const {
  ZASSERT_TEXT(index >= 0 && index < DTICount(), "Index >= 0 && Index < DTICount()");
  return FItems[index];
}

TDeliveryTimeItem* CParallelEventsHolder::GetDTIByLetter(const AnsiString& letter) {
  for (TDeliveryTimeItem* item : FItems)
    if (item->Letter == letter) return item;
  auto item = std::make_unique<TDeliveryTimeItem>();
  item->Letter = letter;
  // The list takes ownership; releasing only after Add keeps the item from leaking should Add
  // throw.
  FItems.Add(item.get());
  return item.release();
}

double CParallelEventsHolder::GetSumDuration() const {
  double sum = 0.0;
  for (const TDeliveryTimeItem* item : FItems) sum += item->Duration;
  return sum;
}

// ---------------------------------------------------------------- CDeliveryTimeCalculator

void CDeliveryTimeCalculator::AddTimeComponents(const CTimeComponentsManager& manager,
                                                std::uint8_t kind) {
  // Copies are taken because CalcDeliveryTime writes into the components.
  for (std::int32_t i = 0; i < manager.GetCount(); ++i) {
    const TTimeComponent* component = manager.GetComponentByIndex(i);
    if (kind != 0 && component->Kind != kind) continue;
    *NewTimeComponent() = *component;
  }
}

TTimeComponent* CDeliveryTimeCalculator::NewTimeComponent() {
  auto component = std::make_unique<TTimeComponent>();
  FComponents.Add(component.get());
  return component.release();
}

CFabPEH* CDeliveryTimeCalculator::GetFabPEH(std::int32_t key) {
  for (CFabPEH* entry : FFabPEHs)
    if (entry->Key == key) return entry;
  auto entry = std::make_unique<CFabPEH>();
  entry->Key = key;
  FFabPEHs.Add(entry.get());
  return entry.release();
}

double CDeliveryTimeCalculator::CalcDeliveryTime() {
  // Groups left from an earlier run would absorb the same events again and make their increases 0.
  ClearFabPEHs();
  AnsiString current = "A";
  CFabPEH* entry = GetFabPEH(kSharedHolderKey);
  // Components of 3 days without a letter, 5 and 7 days with "A" and 2 days without a letter get
  // the letters A, B, B, C and add 3, 5, 2 and 2, a total of 12.
  for (TTimeComponent* tc : FComponents) {
    // The hub, the customer and the supplier have no availability of their own to share.
    ZASSERT_TEXT(!(tc->FabID < 0 && tc->Letter == "A"), "!( TC->FabID < 0 && TC->Letter == \"A\" )");
    AnsiString letter;
    if (tc->Letter == "A") {
      // The shared group takes the next free letter when its first component arrives and keeps it
      // for the rest of the run.
      if (entry->Letter.empty()) {
        entry->Letter = current;
        IncLetter(current);
      }
      letter = entry->Letter;
    } else if (tc->Letter.empty()) {
      letter = current;
      IncLetter(current);
    } else {
      // Explicit letters are not reserved: one equal to a letter handed out joins that group.
      letter = tc->Letter;
    }
    tc->AssignedLetter = letter;
    tc->Aggregated = entry->Holder->AddEvent(letter, tc->Days);
    tc->HasAggregate = tc->Aggregated > 0.0 ? 1 : 0;
  }
  double total = 0.0;
  for (const CFabPEH* e : FFabPEHs) total += e->Holder->GetSumDuration();
  return total;
}

std::int32_t CDeliveryTimeCalculator::RoundUpDeliveryDays() {
  // A sum of 7.0000000001 stays 7 instead of becoming 8. The range is checked before the cast,
  // because converting an out-of-range double to an integer is undefined.
  const double days = std::ceil(CalcDeliveryTime() - kWholeDayTolerance);
  const double most = double(std::numeric_limits<std::int32_t>::max());
  FDeliveryDays = days <= 0.0 ? 0 : days >= most ? std::numeric_limits<std::int32_t>::max()
                                                 : std::int32_t(days);
  return FDeliveryDays;
}

void CDeliveryTimeCalculator::WriteDeliveryReport(CInfoCollection& collection) const {
  // The row is reserved before the node opens and filled after it closes, which puts it in the
  // surrounding grid rather than in the node's own table.
  collection.ReserveGridElem("Delivery", "");
  collection.AddNode("Delivery", true, -1);
  collection.BeginCustomGrid();
  collection.AddGridColumn("", 20);
  collection.AddGridColumn("Fabricator", 50);
  collection.AddGridColumn("Parameter", 150);
  collection.AddGridColumn("Business days", 250);
  collection.AddGridColumn("Aggregated", 250);
  collection.AddGridColumn("Status", 100);
  collection.AddStaticText("Same letters in first column indicate parallel events.", "", false);
  double aggregated = 0.0;
  for (const TTimeComponent* tc : FComponents) {
    // A running total: increases of 3, 5, 2 and 2 show as 3, 8, 10 and 12.
    if (tc->HasAggregate) aggregated += tc->Aggregated;
    // The plus sign marks members of the shared group, whose assigned letter need not be A.
    collection.AddCellsRow({tc->AssignedLetter + (tc->Letter == "A" ? "+" : ""),
                            MaterialOwnerName(tc->FabID), tc->Caption, FormatDays(tc->Days, false),
                            FormatDays(aggregated, false), tc->Status});
  }
  // Sets the rounded days beside the unrounded sum, so the two may differ by part of a day.
  collection.AddCellsRow({"", "", "Total", FormatDays(FDeliveryDays, false),
                          FormatDays(aggregated, false), ""});
  const AnsiString days = FormatDays(FDeliveryDays, true);
  collection.AppendToNodeCaption(days);
  collection.CloseNode();
  collection.FillReservedAmount(days);
}
