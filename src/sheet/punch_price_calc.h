// The price calculators of the punch presses. CBasicPunchCalculator adds the press physics both
// presses need to the sheet calculator: the tonnage a cut needs in the part's material, the
// longest cut one stroke makes at a tonnage, and the strokes per minute the press gives for a
// cut. The fixed-tool punch prices its run by strips fed through the press, one stroke a part
// (CPunchRunPriceCalculator), and its punch-and-die tool from the tool sets
// (CPunchToolPriceCalculator): the blocks' steel, cutting the contours, the holes, sawing,
// drilling, hardening and overhead as one component, "Cost of Punch Tool".
#pragma once

#include <cstdint>

#include "machines/material_shape.h"
#include "pricing/tool_price_calculator.h"
#include "sheet/punch_tool_sets.h"
#include "sheet/sheet_price_calc.h"

class CInfoCollection;
class CPunchFixedTool;
class CSheetMachine;
class TRawMaterial;

// What a press does for one cut.
struct TPunchingRate {
  std::int32_t StrokesPerMinute = 0;
  double Tonnage = 0.0;  // metric tons
};

// The length one stroke may cut when the material has no shear strength (mm): no press limit.
inline constexpr double kUnlimitedCutPerStroke = 99999999999999.0;
// The strip the fixed punch is fed with is this long (inches).
inline constexpr double kPunchStripLengthInch = 48.0;

class CBasicPunchCalculator : public CSheetPriceCalc {
public:
  explicit CBasicPunchCalculator(CMachineTool& machine);

  // Metric tons to cut the length (mm) through the part's sheet.
  double CalcRequiredTonnage(double cutLengthMm);
  // The longest cut (mm) a stroke of the tonnage makes in the part's sheet.
  double GetMaxCutLengthPerStroke(double tonnage);
  // The press's rate for the cut: fastest at the smallest tonnage, slowest at the largest,
  // linearly between; the tonnage reported is the one the press works at.
  virtual TPunchingRate CalcPunchingRate(double cutLengthMm);
  // The rate for the machine's whole contour in the Top view, cut in one stroke.
  TPunchingRate GetPunchingRate();
  // The rows "Used tonnage" and "Productivity" of the grid.
  static void ExplainPunchingRate(CInfoCollection* grid, std::int32_t strokesPerMinute, double tonnage);

protected:
  double SheetThickness();
};

class CPunchRunPriceCalculator : public CBasicPunchCalculator {
public:
  using CBasicPunchCalculator::CBasicPunchCalculator;

  // One stack-up and move per part, no pickups.
  TPickupCounts GetPickups(const TElementaryPart& part) override;
  TPickupCounts GetRunPickups(const TElementaryPart& part) override;
  // Hours per part: a quarter of the strip's precise pickup-and-move to feed it, and a stroke.
  double CalcPartRunTime(TRunTimeExtra& extra) override;
  bool HasRunTimeBreakdown() override { return true; }
  // The template's per-part time, and each strip's setup once per job.
  void CalcPartTime(TMfgCost& cost) override;

  // The strip the parts are punched from: 48 inches long, as wide as the smaller plan size of
  // the stock one part needs, of its thickness (inches).
  CMaterialShape GetStripShape();
  // How many strips the job's quantity takes.
  std::int32_t CountStrips();
  // Hours to pick up and move one strip precisely.
  double GetStripHandlingHours();
};

class CPunchToolPriceCalculator : public CToolFabricationPriceCalculator {
public:
  explicit CPunchToolPriceCalculator(CMachineTool& machine);

  // Availability in a full calculation, then the tool's component; no machining step.
  void Run() override;
  // The steel of the tool sets' blocks for the quantity of tools.
  void CalcMaterialCost(TMfgCost& cost) override;
  // The tool-fabrication run time, and its total row while explaining.
  double CalcPartRunTime(TRunTimeExtra& extra) override;
  // The run-time breakdown shows the making of the tool; answers 0.
  double CalcRunTimeInto(CInfoCollection* collection) override;
  // One shipped object per tool set.
  TElementaryPartsContainer& GetElementaryParts() override;

  // Dollars per tool for one set with that many inner contours and that length of contour (mm).
  double CalcToolSetCost(std::int32_t innerContours, double contourLengthMm, const TPunchToolSet& set);
  // The whole tool for the quantity of tools.
  TMfgCost CalcToolCost();
  // The tool's lines of the fabricator information (the costs of its sets).
  void WriteToolToFabInfo();

  CPunchFixedTool& GetPunchTool() const { return FPunchTool; }

private:
  // The grid the tool's rows go to: the run-time breakdown while explaining, else the job's.
  CInfoCollection* Grid();
  // Raw material 91, the holders' and the stripper's steel.
  TRawMaterial* HolderMaterial();
  double PricePerLb(TRawMaterial* material);

  CPunchFixedTool& FPunchTool;
};
