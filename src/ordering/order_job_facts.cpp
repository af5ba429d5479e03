#include "ordering/order_job_facts.h"

#include "jobs/job.h"
#include "jobs/job_texts.h"
#include "jobs/part.h"

namespace {

CJobOrderFacts jobOrderFacts;
IOrderJobFacts* replacedFacts = nullptr;

}  // namespace

double CJobOrderFacts::GetMaxDimension(CJob& job) {
  CPart* part = job.GetPart();
  return part != nullptr ? part->GetLargestPieceExtent() : 0.0;
}

std::int32_t CJobOrderFacts::GetPiecesCount(CJob& job) {
  CPart* part = job.GetPart();
  return part != nullptr ? part->GetPiecesCount() : 0;
}

TOrderJobOverview CJobOrderFacts::GetJobOverview(CJob& job) {
  TOrderJobOverview result;
  TJobOverview overview;
  // Without a priced plan the overview still has its texts; only the price and days are left.
  job.GetJobOverview(overview, false);
  result.Finishing = overview.Finishing;
  result.UsedMachines = overview.UsedMachines;
  result.HasCommentsToMachinist = overview.HasComments;
  return result;
}

void InstallOrderJobFacts() { replacedFacts = SetOrderJobFacts(&jobOrderFacts); }

void RemoveOrderJobFacts() {
  if (GetOrderJobFacts() == &jobOrderFacts) SetOrderJobFacts(replacedFacts);
  replacedFacts = nullptr;
}
