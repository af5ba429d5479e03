// The price calculator of the tapping machine: the threading time of every tapped hole, a manual
// tap change between different taps, re-clamping the part for every further face with tapped
// holes, and the predrilling of holes the hole-making machine cannot leave ready for tapping
// (the laser's) as the price component "Holes drilling".
#pragma once

#include <cstdint>
#include <map>

#include "pricing/fabrication_price_calculator.h"

class CDrawingPrim;
class CTap;

// The price component of the predrilling.
inline constexpr std::int32_t kHolesDrillingComponentId = 1002;

// One tap of the part: the threading time of every line that uses it, and the hole and piece
// outline of the last such line.
struct CTapPriceInfo {
  double ThreadingHours = 0.0;
  CDrawingPrim* Hole = nullptr;          // not owned
  CDrawingPrim* PieceOutline = nullptr;  // not owned
};

class CTapPriceCalculator : public CFabricationPriceCalculator {
public:
  explicit CTapPriceCalculator(CMachineTool& machine);

  // The threading times, and a manual tap change between every two taps.
  double CalcPartRunTime(TRunTimeExtra& extra) override;
  // A piece counts when it is the only one or when it holds a tapped hole.
  bool IsPartPriced(const TElementaryPart& part) override;
  // The base record, then the face changes of the first and the later parts.
  void CalcMachining(TMfgCost& cost) override;
  // The predrilling component.
  void AfterRun() override;
  // The base step, then the tap table.
  void BeginCalculation() override;
  // Tapping uses no material.
  void CalcMaterialCost(TMfgCost& cost) override;

  // Fills the tap table and the face count from the priced drawing.
  void BuildTapTable();
  // Hours of face changes for the quantity: one for each further face of the first part and of
  // every later part (none for a single part's later parts); rows in the breakdown when it is on.
  double CalcFaceChangeHours(std::int32_t quantity);
  // The predrilling of the holes the laser leaves, for the machine's quantity.
  void CalcPredrilling(TMfgCost& cost);

  const std::map<std::int32_t, CTapPriceInfo>& GetTapTable() const { return FTapTable; }
  int GetFaceCount() const { return FFaceCount; }

private:
  CTap& Tap();

  int FFaceCount = 0;
  std::map<std::int32_t, CTapPriceInfo> FTapTable;
};
