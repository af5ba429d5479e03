// The mill's cutting-tool catalogue, read from the price file when it is made: the tools of
// "CUTTING_TOOLS_TABLE" and the choice lists the mill panels offer from them, the cutting data
// (speeds by material group and tool, hardness groups, power coefficients, chip loads and drill
// feeds) with the spindle speed, feed and power of one tool on one material and fabricator mill,
// and the taps by thread type.
//
// Each owner makes its own catalogue and keeps it. One catalogue may be asked from several
// threads: its tables are read under its own lock, and the message about an unknown tool code is
// shown outside it (on the main thread, a worker waiting).
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "foundation/thread_spec.h"
#include "foundation/types.h"
#include "mill/cut_tool.h"

class IMachineProperties;
class TCryptIniFile;
class TDataTable;

// A material group's range of hardness over its raw materials and its power coefficient (cubic
// inches removed per minute per unit of machine power).
struct TGroupMinMaxHardness {
  std::int32_t GroupCode = 0;
  double MinHardness = 0.0;
  double MaxHardness = 0.0;
  double PowerCoeff = 0.0;
};
using CGroupMinMaxHardnessList = std::vector<TGroupMinMaxHardness>;

// Drill feeds for a range of diameters (inches): the feed per revolution at both ends of the
// range and the power needed at each of the twelve feed points.
struct TDrillFeedRec {
  double DiamFrom = 0.0, DiamTo = 0.0;
  double MinFPR = 0.0, MaxFPR = 0.0;
  std::array<double, 12> SP{};
};
using CDrillFeedRecList = std::vector<TDrillFeedRec>;

// The chip loads of "MILL_CHIP_LOAD", inches per tooth, in its column order.
enum TChipLoad : int {
  clFaceMilling = 0,
  clStraddleMilling,
  clSlotMilling,
  clSlabLightDutyMilling,
  clSlabHeavyDutyMilling,
  clEndMillingOverHalfDiam,
  clEndMillingUnderHalfDiam,
  clSawing,
  clThreadMilling,
  kChipLoadCount
};
inline constexpr int kDrillFeedPointCount = 12;

// What the feeds on a fabricator's mill read of the mill: the fabricator machines of the job's
// single-fab records of the mill (price-file machine-type ID 1, CMultipleFabsManager::
// GetSFRsOfMachineTypeID) in the records' order, the mill's constant "MaximalSpindleSpeed" (rpm)
// and its surface finish (microns). The mill machine gives itself to its catalogue.
class IMillFeedSource {
public:
  virtual ~IMillFeedSource() = default;
  virtual void GetMillMachines(std::vector<IMachineProperties*>& machines) = 0;
  virtual double GetMaximalSpindleSpeed() = 0;
  virtual double GetSurfaceFinish() = 0;
};

// The text of a job whose mill has no fabricator machine to take the limits from.
inline constexpr const char* kNoMillForFeedsText =
    "No fabricator's mill in the price file can machine this part: its cutting speeds and feeds cannot be "
    "calculated.";

class CCutToolLibrary {
public:
  // Opens the catalogue's tables over the price file and loads the cutting data. A table the
  // price file lacks reads empty; a damaged one raises the data tables' own failure.
  explicit CCutToolLibrary(TCryptIniFile& priceFile);
  ~CCutToolLibrary();
  CCutToolLibrary(const CCutToolLibrary&) = delete;
  CCutToolLibrary& operator=(const CCutToolLibrary&) = delete;

  // ---- the catalogue
  std::int32_t GetToolCount() const;
  // The code of the row at the position; -1 outside the table.
  std::int32_t GetToolCode(std::int32_t position) const;
  // The tool of the code. An unknown code tells the user that the price file is out of date
  // ("Internal error 4. ...") and gives the empty record (code -1); the caller goes on.
  ctCutToolParams GetToolParams(std::int32_t code) const;
  // The tool kind of the code; 0 (an end mill) for an unknown code.
  std::uint8_t GetToolType(std::int32_t code) const;
  // The largest drill diameter (mm); 0 without drills.
  double GetMaxDrillDiameter() const;

  // ---- the mill panels' choice lists (texts appended unless the list holds them)
  // Side angles of walls: 180 degrees less each angle of the angled-wall mills, and the
  // vertical wall, widest first.
  void FillSideAngleList(std::vector<AnsiString>& list) const;
  // The same side angles (radians, in the list's order): the only walls the mill cuts leaning.
  std::vector<double> GetSideAngles() const;
  // Rounding radii of the corner-rounding mills (top edges) and of the end mills with a corner
  // radius (bottom edges), ascending, as lengths in the display unit. The result holds the value
  // (mm) of each text appended, in the same order.
  std::vector<double> FillTopEdgeRadiusList(std::vector<AnsiString>& list) const;
  std::vector<double> FillBottomEdgeRadiusList(std::vector<AnsiString>& list) const;
  // Angles of the chamfering tools (chamfer mills, reamers other than 90 degrees), ascending.
  void FillChamferAngleList(std::vector<AnsiString>& list) const;
  // The longest cutting length (mm, 2 decimals) of the chamfering tools of the angle
  // (radians, within 0.0001); 0 when there is none; at most the limit when it is above 0.
  double GetMaxChamferLength(double angle, double limit) const;

  // ---- feeds and speeds (inches, surface feet per minute, inches per minute, rpm)
  // The spindle speed, feed and power of the tool cutting the raw material to the axial depth
  // and the radial width, within the machine's power, spindle-speed and feed limits. With the
  // finishing flag the feed follows the surface finish (microns). Always true.
  bool CalcSpeedFeed(double powerLimit, double speedLimit, double feedLimit, double surfaceFinish,
                     std::int32_t toolCode, std::int32_t materialCode, double depth, double width,
                     bool finishing, double& feed, double& speed, double* power = nullptr) const;
  // The same on a fabricator's mill: the limits of the fabricator machine with the ID (the
  // job's first mill machine when none has it), its spindle speed replaced by the mill's
  // constant when it is not above 100 rpm, the mill's surface finish. A catalogue without its
  // mill, or a job without a mill machine, is the price error kNoMillForFeedsText.
  bool CalcSpeedFeedForFabricator(std::int32_t machineID, std::int32_t toolCode, std::int32_t materialCode,
                                  double depth, double width, bool finishing, double& feed, double& speed,
                                  double* power = nullptr) const;
  // The chip load and the spindle speed scaled alike for a small tool (diameter in mm): 0.7 up
  // to 3 mm, 0.8 to 5, 0.85 to 6, 0.9 to 8; the corrected chip load.
  static double CorrectForToolDiameter(double diameter, double chipLoad, double& speed);
  // The mill whose limits CalcSpeedFeedForFabricator reads (not owned; null for none).
  void SetFeedSource(IMillFeedSource* source) { FFeedSource = source; }

  // The cutting data as loaded.
  const CGroupMinMaxHardnessList& GetHardnessGroups() const { return FHardnessGroups; }
  const std::array<double, kChipLoadCount>& GetChipLoads() const { return FChipLoads; }
  const std::array<double, kDrillFeedPointCount>& GetDrillFeedPoints() const { return FDrillFPR; }
  const CDrillFeedRecList& GetDrillFeeds() const { return FDrillFeeds; }

  // ---- taps
  // Builds the tap lists from the catalogue's taps: all of them (prefilter 127) or those whose
  // drill diameter lies within 0.01 of the value (prefilter 8); any other prefilter builds
  // empty lists. Lists built with the same prefilter are kept.
  void FillTapInfos(std::int32_t prefilterMask, double prefilterValue);
  // Appends the tap to the list of its thread type unless a tap equal on every field is there.
  void AddTapInfo(const CTapInfo& tap);
  // The first tap of the requested thread type's list (built with the prefilter) that the
  // fields of the mask do not tell apart from the request: copied into the request, its
  // position in index. False, the request untouched, when none matches or the type has no list.
  bool FindTapInfo(CTapInfo& tap, std::int32_t mask, double prefilterValue, std::int32_t prefilterMask,
                   std::int32_t* index = nullptr);
  // The catalogue's tool of the first tap of the nominal diameter, of the thread type and pitch
  // when given (without a type, among the unified taps).
  bool FindTapTool(ctCutToolParams& tool, double nominalDiameter, std::optional<std::uint8_t> threadType = {},
                   std::optional<double> pitch = {});
  // How often the tap lists were built from the catalogue.
  std::int32_t GetTapListBuilds() const;

private:
  struct TMaterialHardness {
    std::int32_t Group = 0;
    double Hardness = 0.0;
  };

  // Callers hold FMutex.
  void LoadMaterialTables(TCryptIniFile& priceFile);
  bool ReadTool(std::int32_t code, ctCutToolParams& tool) const;
  // Every row with a tool kind, read; rows without a "ToolType" are skipped.
  template <typename Visit>
  void ForEachTypedRow(Visit visit) const;
  std::vector<double> FillRadiusList(std::vector<AnsiString>& list, std::uint8_t type, char subType) const;
  void BuildTapLists(std::int32_t prefilterMask, double prefilterValue);
  void AddTap(const CTapInfo& tap);
  // The speeds of "MILL_FPM_SPEEDS" for the group, tool category and flute material.
  void FindCuttingSpeeds(std::int32_t group, std::int32_t category, std::int32_t flute, double& minFPM,
                         double& maxFPM) const;

  mutable std::mutex FMutex;
  std::unique_ptr<TDataTable> FToolsTable;
  std::vector<std::unique_ptr<TDataTable>> FCorrectionTables;
  std::unique_ptr<TDataTable> FSpeedsTable;
  CGroupMinMaxHardnessList FHardnessGroups;
  std::array<double, kChipLoadCount> FChipLoads{};
  std::array<double, kDrillFeedPointCount> FDrillFPR{};
  CDrillFeedRecList FDrillFeeds;
  // Group and hardness of every raw material, so that a price run never moves the shared
  // raw-materials table.
  std::map<std::int32_t, TMaterialHardness> FMaterials;

  std::array<std::vector<CTapInfo>, kTapListCount> FTapLists;
  bool FTapListsBuilt = false;
  std::int32_t FTapListMask = kTapAllFields;
  double FTapListValue = 0.0;
  std::int32_t FTapListBuilds = 0;

  IMillFeedSource* FFeedSource = nullptr;
};

// The program-wide tap-drill lookup over a catalogue: the drill of the tap of the thread's type,
// nominal diameter and pitch.
TTapDrillLookup MakeTapDrillLookup(std::shared_ptr<CCutToolLibrary> library);
