/*
 * Passes the price calculators' questions on to the job and its part and keeps no state besides
 * the job reference. Some queries accept a job without a part and answer with a neutral value; the
 * drawing, the pieces count and the programming points need the part to exist.
 */
#include "jobs/job_pricing.h"

#include "jobs/job.h"
#include "jobs/multiple_fabs_manager.h"
#include "jobs/part.h"
#include "machines/fabrication_machine.h"

bool CJobPricingSide::GetInfoMode() { return FJob.InfoMode; }
CInfoCollection* CJobPricingSide::GetInfoCollection() { return FJob.GetInfoCollection(); }
CCollectionDrawingContainer* CJobPricingSide::GetManufacturingDrawing() { return FJob.GetPart()->GetManufacturingDrawing(); }
std::int32_t CJobPricingSide::GetPiecesCount() { return FJob.GetPart()->GetPiecesCount(); }

double CJobPricingSide::GetProgrammingPoints(CCollectionDrawingContainer* design, std::uint8_t code) {
  return FJob.GetPart()->GetProgrammingPoints(design, code);
}

bool CJobPricingSide::PartUsesBender() { return FJob.GetPart() != nullptr && FJob.GetPart()->UsesBender(); }

// Without a part the discount is 0.0, so the answer is a plain number in either case.
double CJobPricingSide::GetToleranceCostDiscount() {
  return FJob.GetPart() != nullptr ? FJob.GetPart()->GetToleranceCostDiscount() : 0.0;
}

CMachineTool* CJobPricingSide::GetMainFabricationMachine() {
  return FJob.GetPart() != nullptr ? FJob.GetPart()->GetMainFabricationMachine() : nullptr;
}

void CJobPricingSide::GetPartProperties(CCollectionDrawingContainer* drawing, TPartProperties& properties) {
  // Cleared first, so a job without a part yields default properties and not the caller's earlier
  // values.
  properties = TPartProperties{};
  if (FJob.GetPart() != nullptr) FJob.GetPart()->ComputeProperties(drawing, properties, true, false);
}

std::vector<const TPartProperties*> CJobPricingSide::GetPieceRecords() {
  std::vector<const TPartProperties*> records;
  if (CPart* part = FJob.GetPart())
    for (const auto& piece : part->Get3DModel(false)) records.push_back(piece.get());
  return records;
}

// The leading :: picks the free function; without it this method would call itself without end.
bool CJobPricingSide::IsPlanCalculationRunning() { return ::IsPlanCalculationRunning(); }
