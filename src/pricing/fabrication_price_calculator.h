// The price calculator of the machines that start from stock: per part the uncut blank of the
// part's raw material, its sawing, the fabricator's surcharge or discount on the region price,
// the tolerance discount and the rejection allowance; the credit for recycled scrap; the
// availability days of the fabricator machine; the weight of uncut material to be received; and
// the part as one elementary part. Every run machine's calculator derives from it.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/exceptions.h"
#include "machines/material_sources.h"
#include "pricing/price_calculator.h"

class CDrawingPrim;
class CFabricationMachine;

// How the used material is measured (TCalculatorOptions::UsedMaterialCalculationType).
inline constexpr std::uint8_t umctPerUncutBlanks = 0;
inline constexpr std::uint8_t umctPerRoundBlank = 2;

// A design that cannot be priced as it stands (no outer region, or several where the machine
// needs one piece): the record's price fails with this text, the program goes on.
class EPriceCalculation : public Exception {
public:
  using Exception::Exception;
};

class CFabricationPriceCalculator : public CPriceCalculator {
public:
  explicit CFabricationPriceCalculator(CMachineTool& machine);

  void CalcRecycleCredit(TMfgCost& cost) override;
  // Property 45 for a rush record, else property 3.
  double GetAvailabilityDays() override;
  std::int32_t CountMachinePrimitives() override;
  void CalcMaterialCost(TMfgCost& cost) override;
  double GetToolWeight() override;
  // The part as one piece (or the main machine's pieces when that machine is another one).
  TElementaryPartsContainer& GetElementaryParts() override;

  // Cubic millimetres of scrap the fabricator recycles; the cutting kinds say how much.
  virtual double GetRecycleVolume();
  // Pounds of uncut material for the whole machine quantity.
  virtual double GetUncutMaterialWeight();

  // The material rows of the breakdown.
  void AddMaterialInfo();
  // Dollars per part.
  double CalcUncutCost();
  double CalcSawingCost();
  // How much the fabricator's share of the region price and, when asked, the tolerance
  // discount take off a material cost.
  double CalcMaterialDiscount(bool withTolerance, double cost);
  // Square and cubic millimetres of the blanks the outer regions are cut from.
  void GetUncutAreaAndVolume(double& area, double& volume);
  double GetUncutVolume();
  // Millimetres of outline of the regions of a machine type in the Top view.
  double GetContourLengthOfType(std::uint8_t type);
  double GetContourLength();
  double GetOuterContourLength();
  void GetOuterAndInnerContourLength(std::uint8_t type, double& outer, double& inner);
  static AnsiString GetRecyclableCaption(std::uint8_t type);

  CFabricationMachine& GetFabricationMachine() const { return FFabricationMachine; }

protected:
  // The fabricator of the bound record as the material prices see it, and its country's
  // delivery region (-1 when it has none).
  IMaterialFabricator* BoundFabricator();
  std::int32_t BoundFabricatorID();
  // The one outer region a piece needs; a clear price error otherwise.
  CDrawingPrim* SingleOuterRegion();

  CFabricationMachine& FFabricationMachine;
};

// The outline that parts tiled on stock share.
struct TPartsTilingInfo {
  double Total = 0.0;           // mm of outline on the bounding box
  double ReductionCoeff = 1.0;  // the share of it that is still cut
  std::vector<CDrawingPrim*> Lines;  // the outline's straights on the bounding box (not owned)
};

// Millimetres of cut saved when the quantity's parts are tiled on a W x H mm stock.
double CalcCommonCutSaving(CPriceCalculator& calculator, TPartsTilingInfo* info, double width, double height);
