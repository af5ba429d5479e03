// The price calculator of the mill: a milled, turned, or turned-and-milled part on one of the
// fabricators' mills or lathes. It does not time the machining itself: the mill's operation
// sequence gives the run time of the machine entry being priced. Around that run time it adds
// what is particular to the mill: the machinist's think time over views, heights and tools, the
// simulation of the cutting and the drawing preparation (planning); the keypad entry of tool
// moves and the arcs' extra time; the fixtures to create and set up and the tools to install
// (job setup); the setup and removal of every part face by face in its fixtures or lathe jaws;
// the preparation of part blanks; and the census of the cutting tools with their order
// surcharge and lead time ("Cutting tools wear").
//
// The formulas are free functions below so that they can be checked on plain numbers; the
// calculator feeds them from the sequence, the mill's constants and the fabricator machine.
// Times are hours unless a name says seconds; lengths mm; volumes cubic mm.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "drawing/drawing_prim.h"
#include "mill/cut_tool.h"
#include "mill/mill_services.h"
#include "pricing/fabrication_price_calculator.h"

class CMill;
class CCutToolLibrary;
class CMachineDrawingContainer;

// The price components the mill files besides the template's.
inline constexpr std::int32_t kCuttingToolsComponentId = 11;
inline constexpr std::int32_t kPartBlanksComponentId = 12;
// The time component of the tools' lead time.
inline constexpr std::int32_t kGetCuttingToolsTimeId = 11;

// The text of a record priced while the mill has no operation sequence.
extern const char* const kNoMillSequenceText;

// ---------------------------------------------------------------- planning

// A quarter of the run time without the tool changes, at least the minimum (hours).
double MillSimulationTime(double runTime, double toolChangeTime, double minimum);
// The number of distinct heights: a height closer than 1e-9 to one kept counts once.
int CountDistinctHeights(const std::vector<double>& heights);

// The distinct tools, the passes and the tools installed into a holder of that capacity.
struct TMillToolCount {
  std::int32_t Tools = 0;
  std::int32_t Passes = 0;
  std::int32_t IntoHolder = 0;
};
// Over faces 0 to 5 of the sequence; a pass without a tool is an internal error.
TMillToolCount CountMillTools(IMillOperationSequence& sequence, std::int32_t capacity);

// The drawing preparation of one region, seconds: a single circle, or four circles, 10; else 5
// per arc and 10 per other primitive; plus 15 for a slanted wall, 15 for a shaped top edge and
// 120 per groove.
struct TMillRegionDrawing {
  int Circles = 0;
  int Arcs = 0;
  int Others = 0;
  bool SlantedWall = false;
  bool ShapedTopEdge = false;
  int Grooves = 0;
};
double MillRegionDrawingSeconds(const TMillRegionDrawing& region);

// The arcs' extra time (hours): none unless property 58 is 0 or 1, none on a keypad machine
// (58 = 1) that needs none (59 not 0).
double MillArcsExtraTime(std::int32_t p58, std::int32_t p59, int rotaryArcs, int adjustedDiameters,
                         double rotaryMinutes, double adjustedMinutes);

// ---------------------------------------------------------------- fixtures and part faces

// What a face's lines say of it: milled and turned lines among its priced regions (from the
// lines' turned flags; Flagged when any line carries one), and whether the part's outer contour
// there takes its height from its layer.
struct TMillFaceLines {
  bool Milled = false;
  bool Turned = false;
  bool Flagged = false;
  bool OuterFromLayer = false;
};

// Which regions the calculator prices (regions brought in from another view are not).
using TMillRegionFilter = std::function<bool(CDrawingPrim* region)>;
// A face's lines among the priced regions of the types with treatment zones; outer is the part's
// outer region in the view (may be null). The scan stops once both kinds are seen.
TMillFaceLines ClassifyMillFaceLines(CMachineDrawingContainer& view, const std::vector<std::uint8_t>& types,
                                     CDrawingPrim* outer, const TMillRegionFilter& counted);
// The priced regions of the line types in a view, or their primitives.
std::int32_t CountMillRegions(CMachineDrawingContainer& view, const std::vector<std::uint8_t>& types,
                              bool regionsOnly, const TMillRegionFilter& counted);

// What one face brings to the part setup: its fixtures in list order, whether it has milled and
// turned lines, whether the part's outer contour takes its height from its layer there (one more
// fixing unless a through-hole fixture holds it), and its machining time (hours).
struct TMillFaceSetupInput {
  std::vector<TFixtureType> Fixtures;
  bool Milled = false;
  bool Turned = false;
  bool OuterFromLayer = false;
  double MachiningTime = 0.0;
};

// The part setup and removal: D (mill, per part), E (lathe, per part), N (mill setups), L (faces in
// lathe jaws), whether the mill time is fixed (no dual-station face machined faster than it is
// fixed), whether a dual-station fixture is used, and the first and subsequent part times.
struct TMillFaceSetup {
  double Mill = 0.0;
  double Lathe = 0.0;
  std::int32_t MillSetups = 0;
  std::int32_t LatheFaces = 0;
  bool Fixed = true;
  bool DualUsed = false;
  double FirstPart = 0.0;
  double SubsequentPart = 0.0;
};

// fix: fixing time of each class (hours); lathe: per turned face (hours); review: per turned
// part (hours, counted when turnedPart).
TMillFaceSetup CalcMillFaceSetup(const std::array<TMillFaceSetupInput, 6>& faces, const std::array<double, 6>& fix,
                                 double lathe, bool turnedPart, double review);

// The opposite face: 0/1, 2/3, 4/5.
std::uint8_t OppositeFace(std::uint8_t face);
// A face's fixtures minus those that reuse the opposite face's fixture (not below 0).
std::int32_t FaceFixtureSetups(std::uint8_t face, const std::vector<TFixtureType>& fixtures);

// Per class: fixtures to create (those without the reuse flag) and dual-station fixtures.
struct TMillFixtureClassCounts {
  std::array<std::int32_t, kFixtureClassCount> Created{};
  std::array<std::int32_t, kFixtureClassCount> Dual{};
};
TMillFixtureClassCounts CountFixtureClasses(IMillOperationSequence& sequence);

// ---------------------------------------------------------------- part blanks

// Hours to face an a x b mm face with a D mm tool at F inches per minute: n = ceil(short / D)
// passes (at least one) along the long side and n - 1 step-overs.
double MillFacingTime(double a, double b, double diameter, double feed);

// The blank's preparation time (hours) for sizes sorted largest first; the top and bottom are
// faced only when every surface is machined. fix: hours per fixing.
struct TMillBlankTime {
  double TopBottom = 0.0;
  double FrontBack = 0.0;
  double LeftRight = 0.0;
  std::int32_t Fixings = 4;
  double Total = 0.0;
};
TMillBlankTime MillBlankTime(double l1, double l2, double l3, double diameter, double feed, double fix,
                             bool allSurfaces);

// The facing tool: the first tool of the catalogue that is no end mill (nor a drill or a tap:
// only milling tools face) with a diameter of at least 40 mm; -1 when none.
std::int32_t FindFacingTool(const CCutToolLibrary& library);

// The blanks' facing tool and its feed on the fabricator's mill: one finishing pass as deep as
// the blank's allowance (finish, mm) and as wide as the tool. Without a facing tool, 40 mm at
// 20 inches per minute.
struct TMillFacing {
  std::int32_t Tool = -1;
  double Diameter = 40.0;  // mm
  double Feed = 20.0;      // inches per minute
};
TMillFacing FindMillFacing(const CCutToolLibrary* library, std::int32_t machineID, std::int32_t materialCode,
                           double finish);

// ---------------------------------------------------------------- cutting tools

struct TCuttingToolParams {
  std::int32_t Code = -1;
  std::array<std::int32_t, 6> FaceUses{};
  double CutLength = 0.0;   // mm
  double CutTime = 0.0;     // seconds
  double RapidTime = 0.0;   // seconds
  std::array<double, 6> FaceToolChangeTimes{};  // seconds
  std::int32_t ToolType = 0;
  double Wear = 0.0;
};

struct TMillToolCensus {
  std::vector<TCuttingToolParams> Tools;  // in order of first use
  std::array<std::vector<TRecentTool>, 6> Recent;
  std::vector<std::uint8_t> MachinedFaces;
};

// The share of a tool's full life (with its regrinds) that the order consumes.
double MillToolWear(std::int32_t pieces, double cutSeconds, std::int32_t regrinds, double lifeSeconds);
// The census of the sequence's passes; the library (may be null) gives tool types, lives for the
// wear (with pieces and regrinds).
TMillToolCensus CollectMillTools(IMillOperationSequence& sequence, const CCutToolLibrary* library,
                                 std::int32_t pieces, std::int32_t regrinds);

// The surcharge of the tools to order ('S') and the longest lead time (lead when any).
struct TMillToolOrder {
  double Surcharge = 0.0;
  double Wait = 0.0;
};
TMillToolOrder MillToolOrder(const TMillToolCensus& census, const CCutToolLibrary* library, double lead);

// ---------------------------------------------------------------- scrap

// Stock sizes in inches minus the part's volume; the zone volumes when that is not above 0.
double MillRecycleVolume(const std::array<double, 3>& stockInches, double partVolume, double zoneVolumes);

// ---------------------------------------------------------------- the calculator

class CMillPriceCalculator : public CFabricationPriceCalculator {
public:
  explicit CMillPriceCalculator(CMachineTool& machine);
  ~CMillPriceCalculator() override;

  // Called with the run time by reference; may change it (a mold tool's calculator scales it).
  std::function<void(double& runTime)> OnRunTime;

  // The faces the priced machine's sequence machines (see `CurrentCensus`).
  std::int32_t GetViewsWithLinesCount() override;
  double CalcPartRunTime(TRunTimeExtra& extra) override;
  bool HasRunTimeBreakdown() override { return true; }
  std::int32_t GetRunPrecisePickups() override { return GetPrecisePickups(); }
  std::int32_t GetRunImprecisePickups() override { return GetImprecisePickups(); }
  std::int32_t GetPrecisePickups() override { return 0; }
  std::int32_t GetImprecisePickups() override { return 1; }
  // The planning step: think time, simulation and drawing preparation.
  void AfterPreparation(TMfgCost& cost) override;
  void CalcJobSetup(TMfgCost& cost) override;
  void CalcPartTime(TMfgCost& cost) override;
  void GetInspectedObjects(std::vector<TInspectedObject>& objects) override;
  // The regions (or their primitives) of all three line types the mill machines.
  std::int32_t GetPrimitivesCount(bool regionsOnly) override;
  // The part blanks (component 12).
  void PreparePart() override;
  // The cutting tools (component 11).
  void AfterRun() override;
  void BeginCalculation() override;
  void BeginParamsCache() override;
  double GetRecycleVolume() override;

  double GetFaceMachiningTime(std::uint8_t face, double* toolChange = nullptr);
  std::vector<std::uint8_t> GetMachinedFaces() const { return FCensus ? FCensus->MachinedFaces : std::vector<std::uint8_t>{}; }
  std::int32_t GetFixtureSetupsCount(std::int32_t& toCreate);
  void CountViewsAndZLevels(std::int32_t& views, std::int32_t& levels);
  TMillToolCount CountTools();
  std::vector<AnsiString> GetRecommendedFixtures();

  void CollectUsedTools();
  TMfgCost CalcCuttingToolsCost();
  TMfgCost CalcPartBlanksCost();
  double CalcDrawingPreparationTime();
  const TMillToolCensus* GetToolCensus() const { return FCensus.get(); }

  double GetWorkTime() const { return FWorkTime; }
  double GetRapidTime() const { return FRapidTime; }
  double GetToolChangeTime() const { return FToolChangeTime; }
  double GetRunTime() const { return FRunTime; }
  std::int32_t GetToolMoves() const { return FToolMoves; }

private:
  CMill& Mill() const { return FMill; }
  // The mill's sequence; a record priced without one fails with a clear text.
  IMillOperationSequence& Sequence();
  CCutToolLibrary* ShopToolLibrary();
  std::int32_t IntConstantOrShop(const AnsiString& name);
  void SelectBoundMachine();
  void CalcFaceSetupTime(TMfgCost& cost);
  // The census of the sequence of the machine priced now, taken again when this params-cache
  // run has none yet or took it for another machine or quantity: the first price of a run counts
  // its machined faces' setups as every later one does, and one machine's tools never price
  // another's.
  const TMillToolCensus& CurrentCensus();
  TMillFaceLines ClassifyFaceLines(std::uint8_t face);
  void CalcKeypadEntryTime(TMfgCost& cost);
  double CalcArcsExtraTime();

  CMill& FMill;
  std::int32_t FMachinedFacesCount = 0;
  std::unique_ptr<TMillToolCensus> FCensus;
  std::int32_t FCensusMachineId = 0;
  std::int32_t FCensusQuantity = 0;
  double FWorkTime = 0.0;
  double FRapidTime = 0.0;
  double FToolChangeTime = 0.0;
  double FRunTime = 0.0;
  std::int32_t FToolMoves = 0;
  double FRecycleVolume = -1.0;
};
