// The job as the experts see it (experts/expert_services.h): the part's design and working
// copies, its editor and progress, and the single-fab records that can perform a process. The
// works object owns it and installs it for the experts while it lives. The validator's side
// joins with the job validator; until then the experts see none.
#pragma once

#include <vector>

#include "experts/expert_services.h"

class CJob;

class CJobExpertSide : public IExpertJob, public IExpertPart {
public:
  explicit CJobExpertSide(CJob& job) : FJob(job) {}

  // ---- IExpertJob
  IExpertPart* GetPart() override { return this; }
  IExpertValidator* GetValidator() override { return nullptr; }
  // Every base record whose machine accepts it for the process (the pricing mode decides, as
  // for the price run, whether only the stored plan's records count).
  void GetSFRsForProcess(TManufacturingProcess* process, std::vector<IExpertFabRecord*>& records) override;

  // ---- IExpertPart
  CCollectionDrawingContainer* GetDesign() override;
  CCollectionDrawingContainer* GetManufacturingDrawing() override;
  CCollectionDrawingContainer* Get3DDrawing() override;
  C2DEditor* GetEditor() override;
  CProgressManager* GetProgressManager() override;

private:
  CJob& FJob;
};
