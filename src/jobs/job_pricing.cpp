#include "jobs/job_pricing.h"

#include "jobs/job.h"
#include "jobs/part.h"

bool CJobPricingSide::GetInfoMode() { return FJob.InfoMode; }
CInfoCollection* CJobPricingSide::GetInfoCollection() { return FJob.GetInfoCollection(); }
CCollectionDrawingContainer* CJobPricingSide::GetManufacturingDrawing() { return FJob.GetPart()->GetManufacturingDrawing(); }
std::int32_t CJobPricingSide::GetPiecesCount() { return FJob.GetPart()->GetPiecesCount(); }

double CJobPricingSide::GetProgrammingPoints(CCollectionDrawingContainer* design, std::uint8_t code) {
  return FJob.GetPart()->GetProgrammingPoints(design, code);
}
