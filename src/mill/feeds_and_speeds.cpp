// The catalogue's cutting data and the spindle speed, feed and power of one tool on one material
// and mill. Everything here works in inches, surface feet per minute, inches per minute and rpm.
#include <algorithm>
#include <cmath>

#include "drawing/drawing_prim.h"  // complete for the price calculators' list of outer regions
#include "foundation/data_table.h"
#include "foundation/units.h"
#include "machines/fabricator_records.h"
#include "mill/cut_tool_library.h"
#include "pricing/fabrication_price_calculator.h"

namespace {

// A raw material the price file lacks is taken as of this group and hardness.
constexpr std::int32_t kDefaultMaterialGroup = 10;
constexpr double kDefaultHardness = 100.0;
// A group without materials of known hardness, or without a power coefficient.
constexpr double kDefaultMinHardness = 0.0;
constexpr double kDefaultMaxHardness = 400.0;
constexpr double kDefaultPowerCoeff = 0.4;
// Speeds when "MILL_FPM_SPEEDS" has no row for the group, tool and flutes.
constexpr double kDefaultMinFPM = 50.0;
constexpr double kDefaultMaxFPM = 80.0;
// Surface feet per minute to rpm for a diameter in inches (12 / pi).
constexpr double kFpmToRpm = 3.82;
constexpr double kLeastSpindleSpeed = 4.0;
constexpr double kDrillSpindleSpeedLimit = 3000.0;
constexpr double kTapSpindleSpeedLimit = 100.0;
constexpr double kDefaultDrillFeed = 0.025;  // inches per revolution
constexpr double kDrillFeedStep = 0.001;
constexpr double kChipLoadStep = 0.0005;
constexpr double kSmallestSteppedChipLoad = 0.000999999;
constexpr double kSpindleSpeedStep = 0.9;
constexpr double kLeastMillingFeed = 0.5;  // inches per minute
constexpr double kTapPower = 0.5;
// The fabricator machine's limits.
constexpr int kPowerLimitProperty = 31;
constexpr int kFeedLimitProperty = 38;
constexpr int kSpindleSpeedProperty = 48;

constexpr const char* kChipLoadColumns[kChipLoadCount] = {
    "FaceMilling", "StraddleMilling", "SlotMilling", "SlabLightDutyMilling", "SlabHeavyDutyMilling",
    "EndMillingOverHalfDiam", "EndMillingUnderHalfDiam", "Sawing", "ThreadMilling"};

// Walks a table of the price file from its first record; a section the file lacks has none.
template <typename Visit>
void ForEachRecord(TCryptIniFile& priceFile, const char* name, Visit visit) {
  TDataTable table(&priceFile, name);
  table.ReadOnly = true;
  table.Open();
  table.First();
  for (std::int32_t i = 0; i < table.GetRecordCount(); ++i) {
    if (i > 0) table.Next();
    if (!visit(table)) break;
  }
  table.Close();
}

// The power a drill needs at the feed per revolution q, by the row's figures at the feed points;
// beyond the last point the power found before stays.
double DrillPowerAt(const TDrillFeedRec& row, const std::array<double, kDrillFeedPointCount>& points, double q,
                    double before) {
  if (q <= points[0] + 1e-9) return row.SP[0];
  for (int k = 0; k + 1 < kDrillFeedPointCount; ++k)
    if (points[k] - 1e-9 <= q && q < points[k + 1] - 1e-9)
      return row.SP[k] + (q - points[k]) * (row.SP[k + 1] - row.SP[k]) / (points[k + 1] - points[k]);
  return before;
}

}  // namespace

// ---------------------------------------------------------------- loading

void CCutToolLibrary::LoadMaterialTables(TCryptIniFile& priceFile) {
  // Hardness groups: each group's least and greatest hardness over its raw materials (0 stands
  // for an unknown hardness).
  ForEachRecord(priceFile, "RAW_MATERIALS_TABLE", [&](TDataTable& table) {
    const std::int32_t group = table.GetIntField("GroupCode");
    const double hardness = table.GetFloatField("Hardness");
    FMaterials.emplace(table.FCurrentCode, TMaterialHardness{group, hardness});
    auto it = std::find_if(FHardnessGroups.begin(), FHardnessGroups.end(),
                           [&](const TGroupMinMaxHardness& g) { return g.GroupCode == group; });
    if (it == FHardnessGroups.end()) it = FHardnessGroups.insert(FHardnessGroups.end(), {group, 0.0, 0.0, 0.0});
    if (std::fabs(hardness) > 1e-9) {
      if (it->MinHardness == 0.0 || hardness < it->MinHardness) it->MinHardness = hardness;
      if (it->MaxHardness == 0.0 || hardness > it->MaxHardness) it->MaxHardness = hardness;
    }
    return true;
  });
  ForEachRecord(priceFile, "MILL_POWER_COEFF", [&](TDataTable& table) {
    const std::int32_t group = table.GetIntField("MaterialGroup");
    const double coefficient = table.GetFloatField("MillPowerCoeff");
    auto it = std::find_if(FHardnessGroups.begin(), FHardnessGroups.end(),
                           [&](const TGroupMinMaxHardness& g) { return g.GroupCode == group; });
    if (it != FHardnessGroups.end()) it->PowerCoeff = coefficient;
    return true;
  });
  // The power divides by the coefficient: a group the table leaves out takes the default.
  for (TGroupMinMaxHardness& group : FHardnessGroups)
    if (!(group.PowerCoeff > 0.0)) group.PowerCoeff = kDefaultPowerCoeff;

  ForEachRecord(priceFile, "MILL_CHIP_LOAD", [&](TDataTable& table) {
    for (int i = 0; i < kChipLoadCount; ++i)
      FChipLoads[static_cast<std::size_t>(i)] = table.GetFloatField(kChipLoadColumns[i]);
    return false;  // the first record only
  });
  std::size_t point = 0;
  ForEachRecord(priceFile, "MILL_DRILL_FPR", [&](TDataTable& table) {
    FDrillFPR[point++] = table.GetFloatField("FPRValue");
    return point < FDrillFPR.size();
  });
  ForEachRecord(priceFile, "MILL_DRILL_FEEDS", [&](TDataTable& table) {
    TDrillFeedRec row;
    row.DiamFrom = table.GetFloatField("DiamFrom");
    row.DiamTo = table.GetFloatField("DiamTo");
    row.MinFPR = table.GetFloatField("MinFPR");
    row.MaxFPR = table.GetFloatField("MaxFPR");
    for (int k = 0; k < kDrillFeedPointCount; ++k)
      row.SP[static_cast<std::size_t>(k)] = table.GetFloatField("SP" + std::to_string(k + 1));
    FDrillFeeds.push_back(row);
    return true;
  });
}

// ---------------------------------------------------------------- the computation

double CCutToolLibrary::CorrectForToolDiameter(double diameter, double chipLoad, double& speed) {
  double factor = 1.0;
  if (diameter > 1.000000001 && diameter <= 3.000000001)
    factor = 0.7;
  else if (diameter > 3.000000001 && diameter <= 5.000000001)
    factor = 0.8;
  else if (diameter > 5.000000001 && diameter <= 6.000000001)
    factor = 0.85;
  else if (diameter > 6.000000001 && diameter <= 8.000000001)
    factor = 0.9;
  speed *= factor;
  return chipLoad * factor;
}

void CCutToolLibrary::FindCuttingSpeeds(std::int32_t group, std::int32_t category, std::int32_t flute,
                                        double& minFPM, double& maxFPM) const {
  minFPM = kDefaultMinFPM;
  maxFPM = kDefaultMaxFPM;
  TDataTable& table = *FSpeedsTable;
  table.First();
  for (std::int32_t i = 0; i < table.GetRecordCount(); ++i) {
    if (i > 0) table.Next();
    if (table.GetIntField("MaterialGroup") == group && table.GetIntField("ToolType") == category &&
        table.GetIntField("FluteMaterialCode") == flute) {
      minFPM = table.GetFloatField("MinFPM");
      maxFPM = table.GetFloatField("MaxFPM");
      return;
    }
  }
}

bool CCutToolLibrary::CalcSpeedFeed(double powerLimit, double speedLimit, double feedLimit, double surfaceFinish,
                                    std::int32_t toolCode, std::int32_t materialCode, double depth, double width,
                                    bool finishing, double& feed, double& speed, double* power) const {
  if (power != nullptr) *power = 0.0;
  // An unknown tool is told here, before the lock; the empty record gives the least feed at the
  // speed limit.
  const ctCutToolParams tool = GetToolParams(toolCode);
  std::lock_guard<std::mutex> lock(FMutex);
  const std::int32_t flute = tool.FluteMaterialCode >= 1 && tool.FluteMaterialCode <= 3 ? tool.FluteMaterialCode : 1;
  const double teeth = tool.QuantityOfEdges;
  // The cutting diameter where the tool cuts: the depth arrives in inches, the tool is in mm.
  double cutDiameter = tool.Diameter;
  tool.GetCutHalfWidthAtDepth(&cutDiameter, InchToMm(depth));
  const double D = MmToInch(cutDiameter);

  if (tool.ToolType == cttDrill) speedLimit = kDrillSpindleSpeedLimit;
  if (tool.ToolType == cttTap) speedLimit = kTapSpindleSpeedLimit;

  std::int32_t group = kDefaultMaterialGroup;
  double hardness = kDefaultHardness;
  if (auto material = FMaterials.find(materialCode); material != FMaterials.end()) {
    group = material->second.Group;
    hardness = material->second.Hardness;
  }

  double finishFactor = 1.0;
  if (finishing) {
    const std::pair<double, double> finishes[] = {{32.0, 0.5}, {63.0, 0.75}, {125.0, 0.9}};
    for (const auto& [microinches, factor] : finishes)
      if (std::fabs(SnapRoughnessMicrons(microinches) - surfaceFinish) <= 0.001) finishFactor = factor;
  }

  double minHardness = kDefaultMinHardness, maxHardness = kDefaultMaxHardness, powerCoeff = kDefaultPowerCoeff;
  auto found = std::find_if(FHardnessGroups.begin(), FHardnessGroups.end(),
                            [&](const TGroupMinMaxHardness& g) { return g.GroupCode == group; });
  if (found != FHardnessGroups.end()) {
    minHardness = found->MinHardness;
    maxHardness = found->MaxHardness;
    powerCoeff = found->PowerCoeff;
  }
  if (hardness > maxHardness) hardness = maxHardness;
  if (hardness < minHardness) hardness = minHardness;

  const std::int32_t category = tool.ToolType == cttDrill || tool.ToolType == cttReamer ? 1
                                : tool.ToolType == cttTap                               ? 2
                                                                                        : 0;
  double minFPM = 0.0, maxFPM = 0.0;
  FindCuttingSpeeds(group, category, flute, minFPM, maxFPM);
  double cuttingSpeed = minFPM;
  const double range = std::fabs(maxHardness - minHardness);
  if (range > 1e-9) cuttingSpeed = minFPM + (hardness - minHardness) * (maxFPM - minFPM) / range;

  double N = cuttingSpeed * kFpmToRpm / D;
  if (N > speedLimit) N = speedLimit;
  if (N <= kLeastSpindleSpeed + 1e-9) N = kLeastSpindleSpeed;

  double s = 0.0;
  double F = 0.0;
  if (tool.ToolType == cttDrill || tool.ToolType == cttReamer) {
    double q = kDefaultDrillFeed;
    auto row = std::find_if(FDrillFeeds.begin(), FDrillFeeds.end(), [&](const TDrillFeedRec& r) {
      return r.DiamFrom - 1e-9 <= D && D < r.DiamTo - 1e-9;
    });
    if (row != FDrillFeeds.end()) {
      q = row->MinFPR + (D - row->DiamFrom) * (row->MaxFPR - row->MinFPR) / (row->DiamTo - row->DiamFrom);
      // No power is known below the first feed point: a drill that needs too much there still
      // runs at it rather than at no feed at all.
      const double leastFeed = std::max(FDrillFPR[0], kDrillFeedStep);
      for (;;) {
        s = DrillPowerAt(*row, FDrillFPR, q, s);
        if (s <= powerLimit + 1e-9 || q <= leastFeed + 1e-9) break;
        q = std::max(q - kDrillFeedStep, leastFeed);
      }
    }
    F = N * q;
  } else if (tool.ToolType == cttTap) {
    double pitch = 0.0;
    if (tool.ToolSubType == 'M')
      pitch = MmToInch(tool.AddDimension);
    else if (std::fabs(tool.AddDimension) > 0.0001)
      pitch = 1.0 / tool.AddDimension;
    F = N * pitch;
    s = kTapPower;
  } else {
    TChipLoad load = clSlabHeavyDutyMilling;
    bool finishes = false;
    if (tool.ToolType == cttFaceMill) {
      load = clFaceMilling;
    } else if (tool.ToolType == cttGroovingMill) {
      load = clSlabLightDutyMilling;
    } else if (tool.ToolType == cttRoundingMill) {
      load = clStraddleMilling;
    } else if (width >= D - 1e-9) {
      if (depth >= 0.9 * D - 1e-9) {
        load = clSlotMilling;
      } else {
        load = depth < 0.1 * D - 1e-9 ? clSlabLightDutyMilling : clStraddleMilling;
        finishes = true;
      }
    } else if (width < 0.5 * D - 1e-9) {
      load = clSlabLightDutyMilling;
      finishes = true;
    }
    double f = CorrectForToolDiameter(tool.Diameter, FChipLoads[load], N);
    if (finishes) f *= finishFactor;
    // Also ended by an endless feed, which a price file of endless speeds gives and no step
    // brings down.
    do {
      F = std::min(teeth * f * N, feedLimit);
      s = width * depth * F / powerCoeff;
      if (s > powerLimit + 1e-9) {
        if (f >= kSmallestSteppedChipLoad)
          f -= kChipLoadStep;
        else
          N *= kSpindleSpeedStep;
      }
    } while (s > powerLimit + 1e-9 && F > kLeastMillingFeed + 1e-9 && std::isfinite(F));
    if (F < kLeastMillingFeed - 1e-9) F = kLeastMillingFeed;
  }

  feed = std::min(F, feedLimit);
  speed = N;
  if (power != nullptr) *power = s;
  return true;
}

bool CCutToolLibrary::CalcSpeedFeedForFabricator(std::int32_t machineID, std::int32_t toolCode,
                                                 std::int32_t materialCode, double depth, double width,
                                                 bool finishing, double& feed, double& speed, double* power) const {
  std::vector<IMachineProperties*> machines;
  if (FFeedSource != nullptr) FFeedSource->GetMillMachines(machines);
  if (machines.empty()) throw EPriceCalculation(kNoMillForFeedsText);
  // A mill-turn centre is listed twice under one ID, as a mill and as a lathe: milling runs at
  // the limits of its mill row.
  IMachineProperties* machine = nullptr;
  for (IMachineProperties* candidate : machines)
    if (candidate->GetMachID() == machineID && (machine == nullptr || (machine->IsLathe() && !candidate->IsLathe())))
      machine = candidate;
  if (machine == nullptr) machine = machines.front();
  const double powerLimit = machine->GetFloatProperty(kPowerLimitProperty, true);
  const double feedLimit = machine->GetFloatProperty(kFeedLimitProperty, true);
  double speedLimit = machine->GetIntProperty(kSpindleSpeedProperty, true);
  if (speedLimit <= 100.000000001) speedLimit = FFeedSource->GetMaximalSpindleSpeed();
  return CalcSpeedFeed(powerLimit, speedLimit, feedLimit, FFeedSource->GetSurfaceFinish(), toolCode, materialCode,
                       depth, width, finishing, feed, speed, power);
}
