/*
 * Keeps the time and money shares of a manufacturing step and collects such steps in lists looked
 * up by id. TMfgCost stores its shares and works out totals on request, so a new quantity changes
 * the totals without touching the shares. The price manager holds one component per id as long as
 * entries come through SetComponent, while the time manager accepts repeated ids. Both copy what
 * they are given and free their components themselves.
 */
#include "pricing/cost_components.h"

#include <cmath>
#include <memory>

#include "foundation/assertion.h"

namespace {

// The same shape for money and for time: first part, every part, and each part after the first.
double WithoutJob(std::int32_t q, double first, double each, double subsequent) {
  // For 3 parts with first 5, each 2 and subsequent 1, the sum is 5 + 3 * 2 + 2 * 1 = 13.
  if (q <= 0) return 0.0;
  double sum = first + q * each;
  if (q > 1) sum += (q - 1) * subsequent;
  return sum;
}

}  // namespace

// ------------------------------------------------------------------ TMfgCost

void TMfgCost::Clear() {
  FQuantity = -1;
  FRate = 0.0;
  FJobTime = FPartTime = FFirstPartTime = FSubsequentPartTime = 0.0;
  FJobCost = FPartCost = FFirstPartCost = FSubsequentPartCost = 0.0;
}

void TMfgCost::SetQuantity(std::int32_t q) {
  // A default-constructed record fails this check; its first quantity has to come from the
  // constructor or from assigning another record.
  ZASSERT_TEXT(FQuantity != -1, "FQuantity != -1");
  FQuantity = q;
}

void TMfgCost::SetRate(double rate) {
  // Amounts count as zero within 1e-10.
  ZASSERT_TEXT(std::fabs(GetTotal()) <= 1e-10, "TotalCost == 0.0");
  // Costs already stored are not recalculated, so the rate has to be set before the time setters
  // are called.
  FRate = rate;
}

void TMfgCost::SetJobTime(double hours) {
  // Overwrites a job cost entered directly, so SetJobCost has to come after this call to take
  // effect. At a rate of 80, 0.5 hours give 40.
  FJobTime = hours;
  FJobCost = hours * FRate;
}

void TMfgCost::SetPartTime(double hours) {
  FPartTime = hours;
  FPartCost = hours * FRate;
}

void TMfgCost::SetFirstPartTime(double hours) {
  FFirstPartTime = hours;
  FFirstPartCost = hours * FRate;
}

void TMfgCost::SetSubsequentPartTime(double hours) {
  FSubsequentPartTime = hours;
  FSubsequentPartCost = hours * FRate;
}

double TMfgCost::GetCostWithoutJob() const {
  return WithoutJob(FQuantity, FFirstPartCost, FPartCost, FSubsequentPartCost);
}

double TMfgCost::GetTotal() const { return FQuantity <= 0 ? 0.0 : FJobCost + GetCostWithoutJob(); }

double TMfgCost::GetTimeWithoutJob() const {
  return WithoutJob(FQuantity, FFirstPartTime, FPartTime, FSubsequentPartTime);
}

double TMfgCost::GetTotalTime() const {
  return FQuantity <= 0 ? 0.0 : FJobTime + GetTimeWithoutJob();
}

double TMfgCost::GetTimePerPart() const {
  // Spreads the first-part and subsequent shares over the whole quantity but leaves out the job
  // time. Four parts with first 1, each 0.5 and subsequent 0.25 take 3.75 hours, or 0.9375 per
  // part.
  return FQuantity == 0 ? 0.0 : GetTimeWithoutJob() / FQuantity;
}

TMfgCost operator+(const TMfgCost& a, const TMfgCost& b) {
  TMfgCost result = a;
  // Only the left record adapts: TMfgCost(0) plus a record for 5 parts gives 5, while the reverse
  // order fails the check below.
  if (result.FQuantity == 0 && result.GetTotal() == 0.0) result.FQuantity = b.FQuantity;
  ZASSERT_TEXT(result.FQuantity == b.FQuantity, "MC_Result.FQuantity == _MfgCost.Quantity");
  result.FJobTime += b.FJobTime;
  result.FPartTime += b.FPartTime;
  result.FFirstPartTime += b.FFirstPartTime;
  result.FSubsequentPartTime += b.FSubsequentPartTime;
  // Costs are added on their own and not derived from the summed times, because a share may hold
  // money without a time and the two rates may differ.
  result.FJobCost += b.FJobCost;
  result.FPartCost += b.FPartCost;
  result.FFirstPartCost += b.FFirstPartCost;
  result.FSubsequentPartCost += b.FSubsequentPartCost;
  return result;
}

// ------------------------------------------------------------------ CPriceComponentsManager

TMfgCost CPriceComponentsManager::GetComponentCost(std::int32_t id) const {
  if (const TPriceComponent* c = GetComponent(id)) return c->Cost;
  return TMfgCost(0);
}

TPriceComponent* CPriceComponentsManager::SetComponent(std::int32_t id, TMfgCost cost) {
  // Frees the old component, so pointers to it obtained earlier become invalid. The cost arrives
  // by value and therefore survives even when it was read from that component.
  DeleteComponent(id);
  auto component = std::make_unique<TPriceComponent>();
  component->Id = id;
  component->Cost = cost;
  FComponentsList.Add(component.get());
  return component.release();
}

void CPriceComponentsManager::DeleteComponent(std::int32_t id) {
  for (std::int32_t i = 0; i < FComponentsList.GetCount(); ++i) {
    TPriceComponent* c = FComponentsList[i];
    if (c->Id == id) {
      FComponentsList.Delete(i);
      delete c;
      return;
    }
  }
}

void CPriceComponentsManager::Clear() { FComponentsList.FreeAll(); }

TPriceComponent* CPriceComponentsManager::GetComponent(std::int32_t id) const {
  for (TPriceComponent* c : FComponentsList)
    if (c->Id == id) return c;
  return nullptr;
}

TPriceComponent* CPriceComponentsManager::GetComponentByIndex(std::int32_t index) const {
  ZASSERT_TEXT(index >= 0 && index < FComponentsList.GetCount(),
               "_Index >= 0 && _Index < FComponentsList->Count");
  return FComponentsList[index];
}

double CPriceComponentsManager::GetTotal() const {
  double total = 0.0;
  for (const TPriceComponent* c : FComponentsList) total += c->Cost.GetTotal();
  return total;
}

TMfgCost CPriceComponentsManager::GetSum() const {
  // Quantity 0 lets the first component bring in its own. The sum's rate stays 0, so a time set on
  // the result afterwards would cost nothing.
  TMfgCost sum(0);
  for (const TPriceComponent* c : FComponentsList) sum = sum + c->Cost;
  return sum;
}

void CPriceComponentsManager::Assign(const CPriceComponentsManager& other) {
  // Clearing first would destroy the source if a manager were assigned to itself.
  if (&other == this) return;
  Clear();
  for (const TPriceComponent* c : other.FComponentsList)
    FComponentsList.Add(std::make_unique<TPriceComponent>(*c).release());
}

// ------------------------------------------------------------------ CTimeComponentsManager

void CTimeComponentsManager::AddComponent(const TTimeComponent& component) {
  FComponentsList.Add(std::make_unique<TTimeComponent>(component).release());
}

void CTimeComponentsManager::DeleteComponents(std::int32_t id) {
  // Runs backwards because a removal shifts the entries behind it, and a forward loop would skip
  // the next one.
  for (std::int32_t i = FComponentsList.GetCount() - 1; i >= 0; --i) {
    TTimeComponent* component = FComponentsList[i];
    if (component->Id != id) continue;
    FComponentsList.Delete(i);
    delete component;
  }
}

void CTimeComponentsManager::Clear() { FComponentsList.FreeAll(); }

TTimeComponent* CTimeComponentsManager::GetComponentByIndex(std::int32_t index) const {
  ZASSERT_TEXT(index >= 0 && index < FComponentsList.GetCount(),
               "_Index >= 0 && _Index < FComponentsList->Count");
  return FComponentsList[index];
}

void CTimeComponentsManager::Assign(const CTimeComponentsManager& other) {
  if (&other == this) return;
  Clear();
  for (const TTimeComponent* c : other.FComponentsList) AddComponent(*c);
}

double CTimeComponentsManager::GetMaxDays(const AnsiString& letter) const {
  // Starting from 0 means negative durations never count; 2, 5 and 3 days under one letter give 5.
  double days = 0.0;
  for (const TTimeComponent* c : FComponentsList)
    if (c->Letter == letter && c->Days > days) days = c->Days;
  return days;
}
