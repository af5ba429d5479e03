/*
 * Keeps the single job pointer the experts look up and hands their concrete classes down as
 * factories, so that lower layers can create error records and all-allowing experts without
 * knowing these types.
 */
#include "experts/expert_services.h"

#include <atomic>
#include <memory>

#include "drawing/machine_params.h"
#include "experts/expert_error.h"
#include "experts/machine_expert.h"
#include "machines/null_machine.h"

namespace {

std::atomic<IExpertJob*> expertJob{nullptr};

std::unique_ptr<TExpertErrorRecord> NewExpertErrorRecord() { return std::make_unique<TExpertError>(); }

}  // namespace

// Handing back the former pointer lets a caller restore it; the job is not owned here.
IExpertJob* SetExpertJob(IExpertJob* job) { return expertJob.exchange(job); }

IExpertJob* GetExpertJob() { return expertJob.load(); }

void InstallExpertServices() {
  SetExpertErrorFactory(NewExpertErrorRecord);
  SetAllAllowingExpertFactory(
      [](CMachineTool& machine) -> std::unique_ptr<IMachineExpert> { return std::make_unique<CAllAllowingExpert>(machine); });
}

void RemoveExpertServices() {
  SetAllAllowingExpertFactory(nullptr);
  SetExpertErrorFactory(nullptr);
}
