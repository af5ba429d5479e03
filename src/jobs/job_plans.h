// The job's manufacturing plans: the best plans of the last price run (the plan calculation
// hands them over) and the stored plan, the customer's choice, which the design file keeps.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "jobs/design_blocks.h"
#include "jobs/job_slots.h"
#include "jobs/manufacturing_plan.h"

class CJobPlans : public IJobPlans, public IStoredPlanRecord {
public:
  explicit CJobPlans(CJob& job);
  ~CJobPlans() override;

  // ---- IJobPlans
  // Frees the best plans and empties the stored plan, its figures included.
  void Reset() override;
  void InvalidatePlans() override;
  void SetProgressStepCount(std::int32_t steps) override { FProgressSteps = steps; }
  std::int32_t GetProgressStepCount() const { return FProgressSteps; }
  std::int32_t GetBestPlansCount() override { return static_cast<std::int32_t>(FBestPlans.size()); }
  CManufacturingPlan* GetBestPlan(std::int32_t index) override;
  bool StoredPlanHasRecords() override { return FStoredPlan->GetSFRsCount() > 0; }
  // Records one by one (the same machine, fabricator, offer and rush) and the legs' ends and
  // methods.
  bool MatchesStoredPlan(std::int32_t index) override;
  void StorePlan(CManufacturingPlan& plan) override { FStoredPlan->Assign(plan); }
  const TOrderCost& GetStoredPlanCost() override { return FStoredPlan->OrderCost; }
  void GetStoredPlanRecords(std::vector<CSingleFabRecord*>& records) override;

  // ---- IStoredPlanRecord
  void WriteStoredPlan(TStream& stream) override { FStoredPlan->WriteToStream(stream); }
  // Reads into the emptied stored plan.
  std::uint8_t ReadStoredPlan(TStream& stream) override;

  CManufacturingPlan& GetStoredPlan() { return *FStoredPlan; }
  // The plan calculation's result replaces the best plans.
  void SetBestPlans(std::vector<std::unique_ptr<CManufacturingPlan>> plans) { FBestPlans = std::move(plans); }

private:
  CJob& FJob;
  std::unique_ptr<CManufacturingPlan> FStoredPlan;
  std::vector<std::unique_ptr<CManufacturingPlan>> FBestPlans;
  std::int32_t FProgressSteps = 0;
};

// Installs (and removes) the plans' maker in the job slots; the start-up calls it before the
// works object is made.
void InstallJobPlansSlot();
void RemoveJobPlansSlot();
