#include "sheet/wire_edm.h"

#include <algorithm>
#include <memory>

#include "foundation/assertion.h"
#include "foundation/crypt_ini.h"
#include "foundation/data_table.h"
#include "foundation/exceptions.h"
#include "machines/costing_texts.h"
#include "machines/fabricator_records.h"
#include "machines/machine_owner.h"
#include "machines/material_records.h"
#include "sheet/wire_edm_price_calc.h"

namespace {

constexpr const char* kMaterialCostPrefix = "COSTOFMAT_";
constexpr const char* kRegionStartCostPrefix = "COSTTOSTARTREGIONAT_";
constexpr const char* kMinHolePrefix = "MINHOLEDIAMAT_";

// The clamped piecewise-linear value through the nodes (ascending thicknesses); 0 without nodes.
double ClampedValue(const TThicknessNodes& nodes, double t) {
  if (nodes.empty()) return 0.0;
  if (t <= nodes.front().first) return nodes.front().second;
  if (t >= nodes.back().first) return nodes.back().second;
  for (std::size_t i = 1; i < nodes.size(); ++i) {
    const auto& [x0, y0] = nodes[i - 1];
    const auto& [x1, y1] = nodes[i];
    if (t > x1) continue;
    if (!(x1 - x0 > 1e-12)) return y1;
    return y0 + (t - x0) * (y1 - y0) / (x1 - x0);
  }
  return nodes.back().second;
}

}  // namespace

CWireEDM::CWireEDM(IMachineOwner& owner, std::int32_t mti) : CBeamCutter(owner, mti) {
  FMTT = mtWireEDM;
  FName = "Wire EDM";
  FConstantsSection = "WIREEDM_TABLE";
  FExpertClass = [](CMachineTool& machine) { return std::make_unique<CWireEDMExpert>(machine); };
  FPriceCalculatorClass = [](CMachineTool& machine) { return std::make_unique<CWireEDMPriceCalc>(machine); };
  FShapeChooserClass = [](CFabricationMachine& machine) { return std::make_unique<CWireEMDShapeChooser>(machine); };
  FPriceStockSawing = false;
  // Whether a fabricator's wire takes the material is its table's row, not a material check.
  MachineOptions.Expert[2] = false;
  // The wire is priced by its cut and its starts alone: no drawing, programming and planning step.
  MachineOptions.Calculator.PriceSetupJob = false;
  RegisterColor(FName);
}

// ---------------------------------------------------------------- the cutting data

void CWireEDM::LoadSpeedsTableColumns() {
  CBeamCutter::LoadSpeedsTableColumns();
  FCostsRows.clear();
  FCostsProblem.clear();
  if (!FSpeedsTable || !FSpeedsTable->IsActive()) return;
  CollectThicknessColumns(kMaterialCostPrefix, FMaterialCostColumns);
  CollectThicknessColumns(kRegionStartCostPrefix, FRegionStartCostColumns);
  CollectThicknessColumns(kMinHolePrefix, FMinHoleColumns);
  if (!FTableProblem.empty()) return;
  const AnsiString name = GetSpeedsTableName();
  // Without its costs the wire cannot be priced; its smallest holes still count.
  if (FMaterialCostColumns.empty() || FRegionStartCostColumns.empty())
    FCostsProblem = "The table \"" + name + "\" of the price file has no cutting cost columns (\"" +
                    kMaterialCostPrefix + "\" and \"" + kRegionStartCostPrefix + "\").";
  try {
    FSpeedsTable->First();
    for (std::int32_t i = 0; i < FSpeedsTable->GetRecordCount(); ++i) {
      if (i > 0) FSpeedsTable->Next();
      TWireEDMCostsRow row;
      row.MachineID = FSpeedsTable->GetIntField("MachineID");
      row.MaterialGroup = FSpeedsTable->GetIntField("MaterialGroup");
      row.RawMaterialID = FSpeedsTable->GetIntField("RawMaterialID");
      auto read = [this](const std::vector<TBeamCutterFieldPerThicknessDef>& set, std::vector<double>& values) {
        for (const TBeamCutterFieldPerThicknessDef& column : set) values.push_back(FSpeedsTable->GetFloatField(column.Name));
      };
      read(FMaterialCostColumns, row.MaterialCost);
      read(FRegionStartCostColumns, row.RegionStartCost);
      read(FMinHoleColumns, row.MinHole);
      FCostsRows.push_back(std::move(row));
    }
  } catch (const Exception& e) {
    // A damaged table is told when its costs are asked for; the shop is still made.
    FCostsRows.clear();
    FCostsProblem = "The table \"" + name + "\" of the price file cannot be read: " + AnsiString(e.what());
  }
}

void CWireEDM::CheckCostsUsable() {
  CheckTableUsable();
  if (!FCostsProblem.empty()) RaiseDataInvalid(FCostsProblem);
}

bool CWireEDM::FindCostsRow(std::int32_t machineID, std::int32_t code, std::int32_t group, TWireEDMCostsRow* row) {
  return FindMachineMaterialRow(FCostsRows, machineID, code, group, row);
}

bool CWireEDM::PositionCostsTables(TWireEDMCostsRow* row) {
  IMachineProperties* bound = AnyMachineProperties();
  ZASSERT_TEXT(bound != nullptr, "AnyMachineProperties != NULL");
  TRawMaterial* material = GetRawMaterial();
  ZASSERT_TEXT(material != nullptr, "RawMaterial != NULL");
  return FindCostsRow(bound->GetMachID(), material->Code, material->GroupCode, row);
}

double CWireEDM::InterpolateSet(const std::vector<TBeamCutterFieldPerThicknessDef>& set,
                                const std::vector<double>& values, double thickness, TThicknessNodes* nodes) {
  // A copy: the values of one lookup never reach the machine's own definitions, which other
  // threads read.
  std::vector<TBeamCutterFieldPerThicknessDef> copy = set;
  TThicknessNodes points;
  for (std::size_t i = 0; i < copy.size() && i < values.size(); ++i) {
    copy[i].Value = values[i];
    points.emplace_back(copy[i].Thickness, copy[i].Value);
  }
  if (nodes != nullptr) *nodes = points;
  return ClampedValue(points, thickness);
}

// ---------------------------------------------------------------- the sheet machine

double CWireEDM::GetMinRadius() {
  TRawMaterial* material = GetRawMaterial();
  if (material == nullptr) return 0.0;
  const double thickness = GetPartThickness();
  // The bound machine reads its own row for the part's material: never one a lookup for another
  // machine or material happened to find before.
  if (IMachineProperties* bound = AnyMachineProperties()) {
    TWireEDMCostsRow row;
    if (!FindCostsRow(bound->GetMachID(), material->Code, material->GroupCode, &row)) return 0.0;
    return InterpolateSet(FMinHoleColumns, row.MinHole, thickness) * 0.5;
  }
  double best = 0.0;
  for (std::int32_t id : ConsideredMachineIDs()) {
    TWireEDMCostsRow row;
    if (FindCostsRow(id, material->Code, material->GroupCode, &row))
      best = std::max(best, InterpolateSet(FMinHoleColumns, row.MinHole, thickness) * 0.5);
  }
  return best;
}

// ---------------------------------------------------------------- the machine base

void CWireEDM::AddConstants() {
  // The sheet machine's constants, not the beam cutter's beam diameter: the wire's slot is fixed.
  CSheetMachine::AddConstants();
  AddConstant("RegionEntryLength", "Specs", "Cut entry length", "in",
              "The lead-in cut from the pierce point to the contour of each cut line.", 0.0);
  AddConstant("MaxStackHeight", "Specs", "Stacking max height", "in", "Maximum allowed height of the stacked parts",
              2.0);
}

bool CWireEDM::IsShapedMaterialAcceptable(TShapedMaterial*, bool) { return true; }

bool CWireEDM::WriteFabInfoComponent(std::int32_t componentId) {
  IFabInfoComposer* composer = GetFabInfoComposer();
  ZASSERT_TEXT(composer != nullptr, "glFABINFOMODE");
  if (componentId != kWireEDMCuttingComponentId) return false;
  auto* calculator = dynamic_cast<CWireEDMPriceCalc*>(GetPriceCalculator());
  ZASSERT_TEXT(calculator != nullptr, "PriceCalculator != NULL");
  composer->SetMachineDetailsMode(true);
  try {
    calculator->WriteCuttingToFabInfo();
  } catch (...) {
    composer->SetMachineDetailsMode(false);
    throw;
  }
  composer->SetMachineDetailsMode(false);
  return true;
}

// ---------------------------------------------------------------- chooser and expert

bool CWireEMDShapeChooser::CanCutThickness(TShapedMaterial&) { return true; }

bool CWireEDMExpert::CheckMaterialCutSpeed() { return true; }
