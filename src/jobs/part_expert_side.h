// The part as the experts examine it: its design and working copies, its editor and progress,
// and its pieces and facts. The job's expert side hands it out (IExpertJob::GetPart).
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
  std::int32_t GetPiecesCount() override;
  bool HasSeveralPieces(std::int32_t& count) override;
  TPartDataList& Get3DModel(bool showProgress) override;
  TPartProperties GetPartProperties(bool showProgress) override;

private:
  CPart& FPart;
};
