// The price of bending a part on one fabricator's press brake: a time per bend (fabricator
// property 36, seconds) as the run time of a part, one precise pickup per bend of a piece, only
// the bent pieces counted, extra job setup per external and per internal bend, and the
// "matchbox" surcharge on both job setup and run time when the bending tool would block the
// workpiece. The bender buys no material.
#pragma once

#include <cstdint>
#include <vector>

#include "pricing/fabrication_price_calculator.h"

class CBender;
class CDrawingPrim;
class CMachineDrawingContainer;

class CBenderPriceCalculator : public CFabricationPriceCalculator {
public:
  explicit CBenderPriceCalculator(CMachineTool& machine);

  // ---- the template's steps
  // The bend times ("Bending #n") and the matchbox adjustment, hours.
  double CalcPartRunTime(TRunTimeExtra& extra) override;
  bool HasRunTimeBreakdown() override { return true; }
  // One precise pickup per bend of the piece, one imprecise, no stack-up.
  TPickupCounts GetPickups(const TElementaryPart& part) override;
  TPickupCounts GetRunPickups(const TElementaryPart& part) override;
  // A piece is handled and counted when a bend line lies on it.
  bool IsPartPriced(const TElementaryPart& part) override;
  std::int32_t GetPartsCount() override { return CountBentPieces(); }
  // The template's setup (with the rows per bend), then the matchbox surcharge.
  void CalcJobSetup(TMfgCost& cost) override;
  // One row per external and one per internal bend kind, none of count 0.
  void GetPrimJobSetupTimes(std::vector<TPrimJobSetupTimeInfo>& times) override;
  void CalcMaterialCost(TMfgCost& cost) override;

  // ---- own operations
  std::int32_t CountExternalBends();
  std::int32_t CountInternalBends();
  // The pieces (outermost outlines) that carry bend lines.
  std::int32_t CountBentPieces();
  // The outermost outline of the part on which the bend line lies (both ends on an outline of
  // the main machine, then out to the outline enclosing it); null when it lies on none.
  CDrawingPrim* GetBendPartRegion(CDrawingPrim* bendLine);
  // Hours per bend at the fabricator machine being priced.
  double GetBendTime();
  // Whether the tool blocks the workpiece, for this design state.
  bool IsToolBlocked();

  CBender& GetBender() const { return *FBender; }

private:
  CMachineDrawingContainer* Top();
  std::vector<CDrawingPrim*> BendLines();
  // The part region of a line that must have one: a line off every outline cannot be priced.
  CDrawingPrim* RequirePartRegion(CDrawingPrim* bendLine);
  std::int32_t BendsOn(CDrawingPrim* region);

  CBender* FBender;
};
