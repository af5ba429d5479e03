// The price calculator of the sheet-cutting machines. It keeps the pricing template's steps and
// gives what is particular to sheet work: a sheet part is picked up once, roughly, and never
// handled during the run; only through cuts are priced regions; each separate piece cut from
// the sheet is one elementary part; and the scrap the material step credits for recycling is
// the cut-outs and what is left of each piece's blank. The router prices with it as it is (its
// run time is 0); the beam-cutter and punch calculators derive from it.
#pragma once

#include <cstdint>

#include "drawing/drawing_prim.h"
#include "pricing/fabrication_price_calculator.h"

class CMachineDrawingContainer;

class CSheetPriceCalc : public CFabricationPriceCalculator {
public:
  explicit CSheetPriceCalc(CMachineTool& machine);

  std::int32_t GetRunPrecisePickups() override;
  std::int32_t GetRunImprecisePickups() override { return 0; }
  std::int32_t GetPrecisePickups() override { return 0; }
  std::int32_t GetImprecisePickups() override { return 1; }
  // The template's rule, and the region's sheet parameters cut through (both fractions 1 or
  // more).
  bool IsRegionCounted(CDrawingPrim* region) override;
  // One record per outer region with its box, the stock's thickness, and the volume and weight
  // of the part's piece record that stands for it (0 when none does).
  TElementaryPartsContainer& GetElementaryParts() override;
  // Cubic millimetres: the stock's thickness times the area of the cut-outs and of what each
  // outline's blank (with the machine's margins) holds beyond the outline; 0 unless the used
  // material is measured by the stock.
  double GetRecycleVolume() override;

  // The regions of the machine in view 0 that are not outer regions (the wire EDM's starts).
  std::int32_t GetInnerRegionsCount();

protected:
  CMachineDrawingContainer* TopView();
};
