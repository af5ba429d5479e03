// The price of an extruded part. The run (CExtrusionRunPriceCalculator) buys the material by
// weight: the parts, the bar lost while the run is set up and the load that fills the hopper;
// its machine time per part comes from the pounds per hour the fabricator machine presses
// (property 31), and each part's cut costs by its cross-section area (component 41, "Cutting
// cost"). The die (CExtrusionToolPriceCalculator) costs by the shape of the cross-section: a
// curve over the profile's size, its contour length, its lines and chains, and surcharges for
// hollow shapes and special materials (component 42, "Extrude tool cost").
#pragma once

#include <cstdint>

#include "forming/extrusion.h"
#include "pricing/tool_price_calculator.h"

class CInfoCollection;

inline constexpr std::int32_t kExtrusionCuttingComponentId = 41;
inline constexpr const char* kExtrusionCuttingComponentCaption = "Cutting cost";
// The part's material without one of its own for the die's surcharge.
inline constexpr std::int32_t kDieFallbackMaterialCode = 91;

// The figures of the die.
struct TExtrusionDieDimensions {
  double Extent = 0.0;       // mm, the profile's larger size
  double InnerExtent = 0.0;  // mm, the larger of the holes' summed sizes
  double Length = 0.0;       // mm
  double Width = 0.0;        // mm
  double Thickness = 0.0;    // mm
  double Volume = 0.0;       // mm³
};

// The die's cost per die, in its parts.
struct TExtrusionDieCost {
  double Base = 0.0;
  double Hollow = 0.0;
  double OuterContour = 0.0;
  double InnerContour = 0.0;
  double Lines = 0.0;
  double UniqueLines = 0.0;
  double Special = 0.0;
  double Sum() const { return Base + Hollow + OuterContour + InnerContour + Lines + UniqueLines + Special; }
};

// The material of Q parts at a price per pound: the parts' weight on each part, the bar lost
// while the run is set up and the load that fills the hopper once on the job (before rejection).
TMfgCost ExtrusionMaterialCost(std::int32_t quantity, double partLb, double wasteLb, double hopperLb,
                               double pricePerLb);
// Pounds pressed per part when the setup waste is shared by Q parts (Q below 1 counts one).
double ExtrusionPoundsPerPart(std::int32_t quantity, double partLb, double wasteLb);

class CExtrusionRunPriceCalculator : public CFabricationPriceCalculator {
public:
  explicit CExtrusionRunPriceCalculator(CMachineTool& machine);

  // Hours per part: the base time and the pounds per part at the fabricator's rate.
  double CalcPartRunTime(TRunTimeExtra& extra) override;
  bool HasRunTimeBreakdown() override { return true; }
  // An extruded bar is picked up once, imprecisely, and not handled during the run.
  std::int32_t GetRunPrecisePickups() override { return 0; }
  std::int32_t GetRunImprecisePickups() override { return 0; }
  std::int32_t GetPrecisePickups() override { return 0; }
  std::int32_t GetImprecisePickups() override { return 1; }
  // The parts by weight, with the setup waste and the hopper load on the job.
  void CalcMaterialCost(TMfgCost& cost) override;
  // Component 41, the cutting of each part.
  void AfterRun() override;
  // The job's extra setup time: the material's "Ex_SetupPrice" minutes.
  void BeginCalculation() override;
  // Pounds for the job: waste + max(Q, 1) parts + hopper.
  double GetUncutMaterialWeight() override;

  // mm³ of one part: the net cross-section times the length.
  virtual double GetMaterialVolume();
  // Pounds.
  double GetPartWeight();
  double GetWasteWeight();
  double GetHopperWeight();
  // Dollars per part for the cut.
  TMfgCost CalcCuttingCost();

  CExtrusionRun& GetRun() const { return *FRun; }

private:
  TRawMaterial* RequireRawMaterial();
  double Density();
  CMachineDrawingContainer* Top();

  CExtrusionRun* FRun;
};

class CExtrusionToolPriceCalculator : public CToolFabricationPriceCalculator {
public:
  explicit CExtrusionToolPriceCalculator(CMachineTool& machine);

  // The die's material is in its cost: no material record, no material step.
  void CalcMaterial(TMfgCost& cost) override;
  void CalcMaterialCost(TMfgCost& cost) override;
  // Availability in a full calculation, then the die's component; no machining step.
  void Run() override;
  // One shipped object: the die.
  TElementaryPartsContainer& GetElementaryParts() override;

  TExtrusionDieDimensions GetDieDimensions();
  // The die's cost for the tool quantity; writes its rows while explaining and its lines while
  // the fabricator information is written.
  TMfgCost CalcDieCost();
  // The parts of one die's cost before the adjustment.
  TExtrusionDieCost CalcDieCostParts();
  // The die's rows into the breakdown collection; answers 0.
  double WriteBreakdown(CInfoCollection* collection);
  // The die's lines of the fabricator information.
  void WriteDieToFabInfo();

  CExtrusionTool& GetTool() const { return *FTool; }

private:
  CExtrusionRun* Run_();
  TRawMaterial* PartMaterial();

  CExtrusionTool* FTool;
  CInfoCollection* FBreakdown = nullptr;
};
