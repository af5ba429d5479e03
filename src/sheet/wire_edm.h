// The wire EDM (type code 19, machine-type ID 26): a beam cutter whose wire cuts a fixed, narrow
// slot, so the width of the cut is 0.01 mm whatever the material, and whose smallest radius is
// half the smallest hole the fabricator's machine starts at that thickness. Its speeds table
// ("WireEdmSpeedTable") carries three further column sets by thickness: the cost of cutting a
// metre ("COSTOFMAT_<n>MM"), the cost of starting an inner region ("COSTTOSTARTREGIONAT_<n>MM")
// and the smallest hole diameter ("MINHOLEDIAMAT_<n>MM"). Several parts may be stacked and cut
// together up to "MaxStackHeight"; the price calculator (wire_edm_price_calc.h) chooses the stack.
//
// The wire cuts any stock it can reach: the machine accepts every stock shape, its chooser still
// refuses a sheet that does not hold a part or is thicker than the machine's "MaxZ" for the
// material, and its expert accepts every material without asking for a cutting speed.
#pragma once

#include <cstdint>
#include <vector>

#include "sheet/beam_cutter.h"
#include "sheet/beam_cutter_expert.h"

// The price component of the wire EDM's cutting.
inline constexpr std::int32_t kWireEDMCuttingComponentId = 261;
inline constexpr const char* kWireEDMCuttingComponentCaption = "Cutting cost";

// One row of the speeds table with the values of the wire EDM's three further column sets, in
// the order of their column sets.
struct TWireEDMCostsRow {
  std::int32_t MachineID = 0;
  std::int32_t MaterialGroup = 0;
  std::int32_t RawMaterialID = 0;
  std::vector<double> MaterialCost;     // dollars per metre of cut
  std::vector<double> RegionStartCost;  // dollars per inner region started
  std::vector<double> MinHole;          // mm, the smallest hole diameter

  bool Matches(std::int32_t group, std::int32_t code) const { return MaterialGroup == group || RawMaterialID == code; }
};

// A column set's thickness nodes (mm) with a row's values, in column order.
using TThicknessNodes = std::vector<std::pair<double, double>>;

class CWireEDM : public CBeamCutter {
public:
  CWireEDM(IMachineOwner& owner, std::int32_t mti);

  // ---- the cutting data
  AnsiString GetSpeedsTableName() override { return "WireEdmSpeedTable"; }
  // The beam cutter's speed columns and rows, then the three further column sets and their
  // values per row.
  void LoadSpeedsTableColumns() override;

  const std::vector<TBeamCutterFieldPerThicknessDef>& GetMaterialCostColumns() const { return FMaterialCostColumns; }
  const std::vector<TBeamCutterFieldPerThicknessDef>& GetRegionStartCostColumns() const {
    return FRegionStartCostColumns;
  }
  const std::vector<TBeamCutterFieldPerThicknessDef>& GetMinHoleColumns() const { return FMinHoleColumns; }

  // The costs row of a fabricator machine for the material (a copy, safe from other threads).
  bool FindCostsRow(std::int32_t machineID, std::int32_t code, std::int32_t group, TWireEDMCostsRow* row = nullptr);
  // The costs row of the bound fabricator machine for the part's material.
  bool PositionCostsTables(TWireEDMCostsRow* row = nullptr);
  // The clamped piecewise-linear value of a column set's values at the thickness (mm), on a copy
  // of the set; the nodes it used when asked.
  double InterpolateSet(const std::vector<TBeamCutterFieldPerThicknessDef>& set, const std::vector<double>& values,
                        double thickness, TThicknessNodes* nodes = nullptr);
  // The price file's error when a cost column set is missing from the speeds table.
  void CheckCostsUsable();

  // ---- the sheet machine
  // The wire's slot, whatever the material.
  double GetCutWidth() override { return 0.01; }
  // Half the smallest hole at the part's thickness: from the bound fabricator machine's row for
  // the part's material, or the largest over the kind's machines with a row; 0 without a
  // material or a row.
  double GetMinRadius() override;

  // ---- the machine base
  AnsiString GetProcessName() override { return "Wire EDM"; }
  // "MaxStackHeight" (inches), and the cut entry the process description reads; no beam
  // diameter.
  void AddConstants() override;
  // Every stock: the chooser decides on fit and thickness.
  bool IsShapedMaterialAcceptable(TShapedMaterial* material, bool useBoundFabricator) override;
  // Component 261 gets the cutting lines of the price calculator (written while the composer's
  // detail switch is on); every other component the generic line.
  bool WriteFabInfoComponent(std::int32_t componentId) override;

private:
  std::vector<TBeamCutterFieldPerThicknessDef> FMaterialCostColumns;
  std::vector<TBeamCutterFieldPerThicknessDef> FRegionStartCostColumns;
  std::vector<TBeamCutterFieldPerThicknessDef> FMinHoleColumns;
  std::vector<TWireEDMCostsRow> FCostsRows;
  AnsiString FCostsProblem;
};

// The wire EDM's stock chooser: fit, stock kind and the machine's thickest cut only; the wire
// has no cutting speed to reach.
class CWireEMDShapeChooser : public CBeamCutterShapeChooser {
public:
  using CBeamCutterShapeChooser::CBeamCutterShapeChooser;
  bool CanCutThickness(TShapedMaterial& material) override;
};

// The wire EDM's expert: the beam cutter's checks, every material passing the cutting-speed one.
class CWireEDMExpert : public CBeamCutterExpert {
public:
  using CBeamCutterExpert::CBeamCutterExpert;
  bool CheckMaterialCutSpeed() override;
};
