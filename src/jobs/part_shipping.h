// The job's part as shipping reads it, and what leaves each machine of the shop: the part's
// pieces (weighed by its raw material, counted by the job quantity) and the tools of the tool
// machines. Bent pieces nest into one another as the shop's press brake's bend lines allow.
#pragma once

#include <memory>

#include "jobs/fabset_chooser.h"
#include "shipping/shipping_price_calculator.h"

class CInfoCollection;
class CJob;
class CPart;
class CToolFabricationMachine;

// What the shipping price calculator reads of the job.
class TJobShippingFacts : public IShippingPriceJob {
public:
  explicit TJobShippingFacts(CJob& job) : FJob(job) {}
  bool HasItemsToShip() const override;
  std::uint8_t GetPackingType() const override;

private:
  CJob& FJob;
};

class CPartShipping : public IShippedPart {
public:
  explicit CPartShipping(CPart& part) : FPart(part) {}
  std::int32_t GetQuantity() const override;
  double GetDensity() const override;
  bool UsesProcess(std::int32_t machineToolType) const override;
  bool UsesSheetMachine() const override;
  std::vector<TShippingPiece> GetPieces() const override;
  bool IsFlatView(std::int32_t piece, std::int32_t view) const override;
  // How far copies of a bent piece stack into one another (CBendPackingEfficiencyCalculator
  // over the piece's bend lines); 1, packing flat, without a press brake in the shop.
  double GetNestingEfficiency(std::int32_t piece) const override;

private:
  CPart& FPart;
};

// The part's shipped objects, one per piece.
TShippedObjects GetPartShippedObjects(CJob& job);

// What leaves a machine of the job's shop: a tool machine's tools (the pieces its price
// calculation found), else the part's pieces, with the reused tools of a run half.
class CJobShippedObjects : public IShippedObjectsSource {
public:
  explicit CJobShippedObjects(CJob& job) : FJob(job) {}
  TShippedWeight GetShippedObjects(std::uint8_t machineTypeID) override;

private:
  CJob& FJob;
};

// The tools a tool machine ships, added to the pair: the pieces its price calculation found,
// counted by the tool quantity. With a breakdown, its newest reserved row gets the tool
// quantity, the pieces' weight and the weight of the tooling shipped.
void AddToolObjects(CToolFabricationMachine& tool, TShippedWeight& pair, CInfoCollection* breakdown);
// The row of a tool machine's shipped tooling in the breakdown's current grid.
void WriteToolShippingRow(CToolFabricationMachine& tool, CInfoCollection& breakdown);

// The plan hints' part objects at start-up (the bender's questions wait for the bender).
void InstallPlanHintSources();
void RemovePlanHintSources();
