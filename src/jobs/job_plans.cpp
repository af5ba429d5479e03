/*
 * Holds two kinds of plans with different lifetimes: the best plans, replaced or dropped as a
 * whole, and one stored plan, which is made with the job's plans and from then on only emptied and
 * refilled. Matching compares a best plan with the stored one. The last two functions hook the
 * class into the job slots.
 */
#include "jobs/job_plans.h"

#include "foundation/assertion.h"
#include "jobs/job.h"
#include "jobs/multiple_fabs_manager.h"

CJobPlans::CJobPlans(CJob& job)
    : FJob(job), FStoredPlan(std::make_unique<CManufacturingPlan>(job.GetMultipleFabsManager())) {}

CJobPlans::~CJobPlans() = default;

void CJobPlans::Reset() {
  FBestPlans.clear();
  FStoredPlan->Clear();
  // The figures are reset besides the records, so a new design shows no cost or delivery days of
  // the old one.
  FStoredPlan->OrderCost.Clear();
  FStoredPlan->DeliveryDays = 0;
}

// Pointers handed out by GetBestPlan die here; the stored plan stays.
void CJobPlans::InvalidatePlans() { FBestPlans.clear(); }

CManufacturingPlan* CJobPlans::GetBestPlan(std::int32_t index) {
  ZASSERT_TEXT(index >= 0 && index < GetBestPlansCount(),
               "Index >= 0 && Index < FMultipleFabsManager->BestManufacturingPlansList->Count");
  return FBestPlans[static_cast<std::size_t>(index)].get();
}

bool CJobPlans::MatchesStoredPlan(std::int32_t index) {
  CManufacturingPlan* plan = GetBestPlan(index);
  CManufacturingPlan& stored = *FStoredPlan;
  // Equal counts make index i valid in both plans. Records are compared by position, so the same
  // records in another order do not match.
  if (plan->GetSFRsCount() != stored.GetSFRsCount()) return false;
  for (std::int32_t i = 0; i < stored.GetSFRsCount(); ++i)
    if (!stored.GetSFR(i)->IsSameAs(plan->GetSFR(i))) return false;
  return stored.HasSameShippings(*plan);
}

void CJobPlans::GetStoredPlanRecords(std::vector<CSingleFabRecord*>& records) {
  records.clear();
  for (std::int32_t i = 0; i < FStoredPlan->GetSFRsCount(); ++i) records.push_back(FStoredPlan->GetSFR(i));
}

std::uint8_t CJobPlans::ReadStoredPlan(TStream& stream) {
  FStoredPlan->Clear();
  return FStoredPlan->ReadFromStream(stream);
}

void InstallJobPlansSlot() {
  // Works on a copy of the whole set, so the other makers survive when it is installed again.
  TJobSlots slots = GetJobSlots();
  slots.Plans = [](CJob& job) { return std::make_unique<CJobPlans>(job); };
  SetJobSlots(std::move(slots));
}

void RemoveJobPlansSlot() {
  TJobSlots slots = GetJobSlots();
  slots.Plans = nullptr;
  SetJobSlots(std::move(slots));
}
