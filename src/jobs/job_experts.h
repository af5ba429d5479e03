// The job as the experts see it (experts/expert_services.h): the part's side (design, working
// copies, editor, progress, pieces and thickness), the single-fab records that can perform a
// process and the order type. The works object owns it and installs it for the experts while it
// lives.
#pragma once

#include <vector>

#include "experts/expert_services.h"
#include "jobs/part_expert_side.h"

class CJob;

class CJobExpertSide : public IExpertJob {
public:
  explicit CJobExpertSide(CJob& job);

  IExpertPart* GetPart() override { return &FPart; }
  // The job's validator (job_validator.h); null while the job has none.
  IExpertValidator* GetValidator() override;
  // Every base record whose machine accepts it for the process (the pricing mode decides, as
  // for the price run, whether only the stored plan's records count).
  void GetSFRsForProcess(TManufacturingProcess* process, std::vector<IExpertFabRecord*>& records) override;
  std::uint8_t GetOrderType() override;

private:
  CJob& FJob;
  CPartExpertSide FPart;
};
