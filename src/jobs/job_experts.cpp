/*
 * Answers the experts' questions from the job. The fabs manager, validator and order type are
 * looked up at each call, while the part is bound once, at construction.
 */
#include "jobs/job_experts.h"

#include "jobs/job.h"
#include "jobs/job_validator.h"
#include "jobs/multiple_fabs_manager.h"
#include "jobs/part.h"

// Dereferences the part, so the job must have one before this object is made.
CJobExpertSide::CJobExpertSide(CJob& job) : FJob(job), FPart(*job.GetPart()) {}

void CJobExpertSide::GetSFRsForProcess(TManufacturingProcess* process, std::vector<IExpertFabRecord*>& records) {
  records.clear();
  CMultipleFabsManager* manager = FJob.GetMultipleFabsManager();
  if (manager == nullptr) return;
  std::vector<CSingleFabRecord*> found;
  manager->GetSFRsForProcess(process, false, found, true);
  // Converts each record pointer to its interface pointer; the two vector types do not convert as
  // a whole.
  records.assign(found.begin(), found.end());
}

IExpertValidator* CJobExpertSide::GetValidator() { return GetJobValidator(FJob); }

std::uint8_t CJobExpertSide::GetOrderType() { return FJob.GetJobSettingsInfo().OrderType; }
