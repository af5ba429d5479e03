// The prices of vacuum molding and its die cutting. The forming run and the die-cutting run
// work per formed sheet: while they calculate, the sheets are the quantity they price (the job
// keeps its own), so every per-part figure of the template is a per-sheet figure. The forming
// run adds the heating and forming of a sheet and the predrying surcharge (component 171); the
// part's material is the template's, a blank of the part's outline at the sheet's thickness.
// The die-cutting run adds one press stroke a sheet. The mold is milled: the mill's
// calculator prices it with the mold lent to the mill, its machining time scaled by the mold
// ratio and its cost adjusted by the mill coefficient (component 171). The knife of the die
// cutter costs by its steel rule along the trim line and its plywood base.
//
// The mold's copies are counted once: the mold holds the repeat count's copies (its block has
// them all), and the die cutter makes one knife per copy, each of one copy's trim line.
#pragma once

#include <cstdint>

#include "forming/vacuum_mold.h"
#include "pricing/tool_price_calculator.h"

class CVacMoldDieCutRun;
class CVacMoldDieCutTool;

inline constexpr std::int32_t kVacMoldAdditionalComponentId = 171;
inline constexpr const char* kVacMoldAdditionalCaption = "Additional costs";
// The plywood of the knives' base plates.
inline constexpr std::int32_t kPlywoodMaterialCode = 64;
// The fabricator properties: the predrying surcharge of the forming machine (percent), the
// margin of the mold's base (inches), the seconds of one die-cutting stroke.
inline constexpr int kPredryingSurchargeProperty = 50;
inline constexpr int kMoldBaseMarginProperty = 35;
inline constexpr int kStrokeSecondsProperty = 36;

// The times of forming one sheet (hours): t (inches) x the forming time per tenth of an inch,
// the material's forming minutes per inch of thickness, and the heating of a formed wall w
// (inches) by the material's thermal diffusivity (square inches per minute).
struct TVacMoldFormingTimes {
  double Forming = 0.0;
  double Material = 0.0;
  double Heating = 0.0;
  double Sum() const { return Forming + Material + Heating; }
};
// A diffusivity that is not positive cannot heat the sheet: EPriceCalculation naming the
// material, which fails the record's price and lets the program go on.
TVacMoldFormingTimes VacMoldFormingTimes(double thicknessIn, double secondsPerTenthInch, double materialMinutesPerIn,
                                         double wallIn, double diffusivity, const AnsiString& materialName);

// The mold's block: the plate L x W under the copies, as high as the model plus the base when
// it holds several; its volume the copies' model volumes plus the base.
struct TVacMoldBlock {
  double Length = 0.0, Width = 0.0, Height = 0.0;  // mm
  double Volume = 0.0;                              // mm³
};
TVacMoldBlock VacMoldBlock(const TBasePlate& plate, double modelHeight, double modelVolume, std::int32_t copies,
                           double baseThickness);

class CVacMoldRunPriceCalc : public CFabricationPriceCalculator {
public:
  explicit CVacMoldRunPriceCalc(CMachineTool& machine);
  using CFabricationPriceCalculator::Calculate;

  // The sheets are the priced quantity for the calculation; the job keeps its own.
  double Calculate(std::uint8_t mode) override;
  // Per sheet: the base time, forming, material forming and heating.
  double CalcPartRunTime(TRunTimeExtra& extra) override;
  bool HasRunTimeBreakdown() override { return true; }
  // Pounds of the raw sheets the job's quantity needs (asked also outside a calculation).
  double GetUncutMaterialWeight() override;
  // The predrying surcharge (component 171) before the template's surcharges.
  void Surcharges() override;

  TVacMoldFormingTimes GetFormingTimes();
  // Pounds of one raw sheet.
  double GetSheetWeight();
  CVacMoldRun& GetRun() const { return *FRun; }

private:
  TRawMaterial* RequireRawMaterial();
  void AddPredryingCost();

  CVacMoldRun* FRun;
};

class CVacMoldToolPriceCalc : public CToolFabricationPriceCalculator {
public:
  explicit CVacMoldToolPriceCalc(CMachineTool& machine);
  using CToolFabricationPriceCalculator::Calculate;
  using CPriceCalculator::Calculate;

  // The mill's calculator prices the mold while the mold is lent to the mill.
  double Calculate(std::uint8_t mode) override;
  // "Volume" and "Density" rows, then the stock material.
  void CalcMaterialCost(TMfgCost& cost) override;
  // The mold's block.
  TElementaryPartsContainer& GetElementaryParts() override;
  double GetToolMaterialWeight(bool show) override;

  TVacMoldBlock GetBlock();
  // mm³ of the block: 0 without one.
  double GetBlockVolume();
  // mm³ of the material the mold is milled from, which its weight and price follow: the base
  // plate's thickness over the block's plan, and a box of the mold's plan size and height for
  // each copy (the finished mold is less; the chips milled away were bought too). 0 without a
  // block.
  double GetMoldBlockVolume();
  CVacMoldTool& GetTool() const { return *FTool; }

private:
  TRawMaterial* MoldMaterial();

  CVacMoldTool* FTool;
};

class CVacMoldDieCutRunPriceCalc : public CFabricationPriceCalculator {
public:
  explicit CVacMoldDieCutRunPriceCalc(CMachineTool& machine);
  using CFabricationPriceCalculator::Calculate;

  // One stroke a formed sheet: the forming run's sheets are the priced quantity.
  double Calculate(std::uint8_t mode) override;
  double CalcPartRunTime(TRunTimeExtra& extra) override;
  bool HasRunTimeBreakdown() override { return true; }
  // Die cutting uses no material of its own.
  void CalcMaterialCost(TMfgCost& cost) override { cost = TMfgCost(GetQuantity()); }
  double GetUncutMaterialWeight() override { return 0.0; }
};

class CVacMoldDieCutToolPriceCalc : public CToolFabricationPriceCalculator {
public:
  explicit CVacMoldDieCutToolPriceCalc(CMachineTool& machine);
  using CToolFabricationPriceCalculator::Calculate;
  using CPriceCalculator::Calculate;

  // One knife a copy of the mold: the knives are the priced quantity.
  double Calculate(std::uint8_t mode) override;
  // The perimeter time and the sharp corners.
  double CalcPartRunTime(TRunTimeExtra& extra) override;
  std::int32_t GetRunPrecisePickups() override { return 0; }
  std::int32_t GetRunImprecisePickups() override { return 0; }
  std::int32_t GetPrecisePickups() override { return 0; }
  std::int32_t GetImprecisePickups() override { return 0; }
  // Nobody lifts the knife's plate to inspect it.
  std::int32_t GetInspectionImprecisePickups() override { return 0; }
  std::int32_t GetStackups() override { return 0; }
  // The plywood plate and the steel rule.
  void CalcMaterialCost(TMfgCost& cost) override;
  // The plywood plate.
  TElementaryPartsContainer& GetElementaryParts() override;
  // The trim line's length (mm) and sharp corners in the design (the prepared copy has none).
  double GetTrimLength();
  int GetTrimSharpCorners();

private:
  CVacMoldTool* MoldTool();
};
