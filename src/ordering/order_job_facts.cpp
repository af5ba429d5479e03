#include "ordering/order_job_facts.h"

#include <algorithm>

#include "jobs/job.h"
#include "jobs/job_texts.h"
#include "jobs/part.h"
#include "experts/part_data.h"

namespace {

CJobOrderFacts jobOrderFacts;
IOrderJobFacts* replacedFacts = nullptr;

}  // namespace

double CJobOrderFacts::GetMaxDimension(CJob& job) {
  CPart* part = job.GetPart();
  if (part == nullptr) return 0.0;
  double largest = 0.0;
  for (const auto& piece : part->Get3DModel(true)) {
    // A piece whose solid is not built yet measures as its stock, as its volume does.
    const float* extent = piece->MeasuredExtent();
    for (int i = 0; i < 3; ++i) largest = std::max(largest, static_cast<double>(extent[i]));
  }
  return largest;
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
