// The part as the experts examine it: its design and working copies, its editor and progress,
// its pieces and its material thickness. The job's expert side hands it out (IExpertJob::GetPart).
#pragma once

#include "experts/expert_services.h"

class CPart;

class CPartExpertSide : public IExpertPart {
public:
  explicit CPartExpertSide(CPart& part) : FPart(part) {}
  CCollectionDrawingContainer* GetDesign() override;
  CCollectionDrawingContainer* GetManufacturingDrawing() override;
  // The validation copy: the one the 3D-view check examines.
  CCollectionDrawingContainer* Get3DDrawing() override;
  C2DEditor* GetEditor() override;
  CProgressManager* GetProgressManager() override;
  const TPartDataList& Get3DModel(bool showProgress) override;
  double GetThickness() override;

private:
  CPart& FPart;
};
