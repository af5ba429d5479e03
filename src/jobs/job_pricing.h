// What the price calculators read of the job and its part, over the works object's job.
#pragma once

#include "pricing/price_calculator.h"

class CJob;

class CJobPricingSide : public IPricingJob {
public:
  explicit CJobPricingSide(CJob& job) : FJob(job) {}
  bool GetInfoMode() override;
  CInfoCollection* GetInfoCollection() override;
  CCollectionDrawingContainer* GetManufacturingDrawing() override;
  std::int32_t GetPiecesCount() override;
  double GetProgrammingPoints(CCollectionDrawingContainer* design, std::uint8_t code) override;
  bool PartUsesBender() override;
  double GetToleranceCostDiscount() override;
  CMachineTool* GetMainFabricationMachine() override;
  void GetPartProperties(CCollectionDrawingContainer* drawing, TPartProperties& properties) override;
  std::vector<const TPartProperties*> GetPieceRecords() override;
  // While the job's plan calculation runs (multiple_fabs_manager.h).
  bool IsPlanCalculationRunning() override;

private:
  CJob& FJob;
};
