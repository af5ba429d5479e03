#include "jobs/job_experts.h"

#include "jobs/job.h"
#include "jobs/multiple_fabs_manager.h"
#include "jobs/part.h"
#include "jobs/works_editor.h"

void CJobExpertSide::GetSFRsForProcess(TManufacturingProcess* process, std::vector<IExpertFabRecord*>& records) {
  records.clear();
  std::vector<CSingleFabRecord*> found;
  FJob.GetMultipleFabsManager()->GetSFRsForProcess(process, false, found, true);
  records.assign(found.begin(), found.end());
}

CCollectionDrawingContainer* CJobExpertSide::GetDesign() { return FJob.GetPart()->GetDesign(); }

CCollectionDrawingContainer* CJobExpertSide::GetManufacturingDrawing() {
  return FJob.GetPart()->GetManufacturingDrawing();
}

CCollectionDrawingContainer* CJobExpertSide::Get3DDrawing() { return FJob.GetPart()->GetValidationDrawing(); }

C2DEditor* CJobExpertSide::GetEditor() {
  IWorksEditor* editor = FJob.GetPart()->GetEditor();
  return editor != nullptr ? editor->GetControl() : nullptr;
}

CProgressManager* CJobExpertSide::GetProgressManager() { return &FJob.GetPart()->GetProgress(); }
