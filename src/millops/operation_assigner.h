// The mill's operation assigner: one planning run that turns the mill lines of every machined
// view into treatment zones with catalogue tools, once per fabricator machine entry of the mill,
// explains on a line what cannot be milled, and lets the mill build its operation sequence.
//
// The assigner lives for one run: the mill makes it through its assigner factory, runs it and
// frees it; freeing it copies the planned operation sets of the manufacturing copy back into the
// design's lines. It holds the catalogue's tools sorted into nine lists by tool type, the default
// tool of each operation code ("MILL_OPERATIONS_TIME_TABLE"), the view and fabricator machine
// being planned for, and the record of the last failed tool search, from which the error reports
// (operation_errors.cpp) compose the user's message. The tool choice is tool_choice.cpp.
//
// The planning steps of a view (stock facing, drills, walls, pockets, grooves, edges, helper and
// centering drills) and each entry's tool consolidation and depth-of-cut layering are slots of
// TMillPlanningSteps that the planners fill; a region that needs a step whose slot is empty
// carries a planner error naming it, so that such a part never passes as machinable.
//
// Lengths are millimetres; the tool catalogue's angles are degrees, side angles of walls radians.
#pragma once

#include <array>
#include <cfloat>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "foundation/lists.h"
#include "foundation/types.h"
#include "machines/machine_companions.h"
#include "mill/cut_tool.h"
#include "millops/regions_by_height.h"

class CBaseTreatmentZone;
class CCircle;
class CInnerContourZone;
class COuterContourZone;
class CCollectionDrawingContainer;
class CEdgeEffectZone;
class CHelperDrillZone;
class CVolumeRemovalZone;
class CCutToolLibrary;
class CDrawingPrim;
class CMachineDrawingContainer;
class CMachineOperationParams;
class CMachineTool;
class CMill;
class CMillOperationParams;
class CProgressManager;
class IMachineProperties;
class TCryptIniFile;

// The price-file table of the operations' default tools (code = zone kind + 1).
inline constexpr const char* kMillOperationsTimeTable = "MILL_OPERATIONS_TIME_TABLE";
inline constexpr int kMillOperationCodeCount = 13;
inline constexpr int kToolListCount = 9;
// End mills thinner than this (mm) are never offered: they break too easily for the planner's
// feeds.
inline constexpr double kSmallestEndMill = 1.499999999;
inline constexpr const char* kNoMaterialPlanError = "Error: Material is not specified.\nPlease choose Job | Material.";
inline constexpr const char* kAssigningCaptionFormat = "Assigning operations and tools for %s view...";
// The groove position that asks GetGrooveToolLimit for no position check.
inline constexpr double kNoGroovePosition = -DBL_MAX;

// Why the last tool search or size check failed (the values in mm; DBL_MAX: not set).
struct TOperationErrorInfo {
  CDrawingPrim* Region = nullptr;
  CDrawingPrim* SecondRegion = nullptr;
  std::uint8_t SideAngleInvolved = 0;
  double ActualValue = DBL_MAX;
  double RequiredValue = DBL_MAX;
  std::uint8_t Kind = 0;

  void Reset() { *this = TOperationErrorInfo{}; }
  bool IsReset() const {
    return Region == nullptr && SecondRegion == nullptr && SideAngleInvolved == 0 && ActualValue == DBL_MAX &&
           RequiredValue == DBL_MAX && Kind == 0;
  }
};

// The tools of a view's zones: one record per distinct tool code of the zones of the view's
// regions of the types, with the zones' summed toolpath length, in the order above (stable).
using TRecentToolsList = std::vector<TRecentTool>;
TRecentToolsList BuildRecentToolsList(CMachineDrawingContainer* view, const std::vector<std::uint8_t>& types);

class CMillOperationAssigner;

// The planning steps later planners fill; an empty slot is a step not built yet. Each step
// answers true (a feature it cannot plan is reported on its line, not through the answer).
struct TMillPlanningSteps {
  using TStep = std::function<bool(CMillOperationAssigner& assigner)>;
  TStep PlanStockFacing;
  TStep BuildDrillZones;
  TStep BuildContourZones;
  TStep BuildVolumeRemovalZones;
  TStep BuildGrooveZones;
  TStep BuildEdgeEffectZones;
  TStep BuildHelperDrills;
  TStep BuildCenteringDrills;
  // Per fabricator machine entry, over every view: fewer tools for a short tool changer, and
  // deep zones split into layers (the latter per view, FContainer set).
  TStep ConsolidateTools;
  TStep LayerZones;
};
// Installs the steps (each planner fills its own slots and keeps the others); answers the steps
// in force before.
TMillPlanningSteps SetMillPlanningSteps(TMillPlanningSteps steps);
TMillPlanningSteps GetMillPlanningSteps();

// The text a line carries when it needs a planning step this build lacks.
AnsiString UnbuiltStepError(const char* step);

// Whether a hole is tapped: the tapping line around it answers, and with drillDiameter asked
// the catalogue tap's drill diameter (false when no tap matches). The tapping machine installs
// it at start-up; without it no hole is tapped. The setter answers the query it replaced.
using TTappedHoleQuery = std::function<bool(CDrawingPrim* hole, double* drillDiameter)>;
TTappedHoleQuery SetTappedHoleQuery(TTappedHoleQuery query);

// Fills the drill, pocket, groove, edge, helper-drill and centering-drill slots of the planning
// steps with the assigner's builders, keeping the other slots (start-up); Remove empties them.
void InstallMillFeaturePlanners();
void RemoveMillFeaturePlanners();

// The assigner base: the machine that owns it and the part's manufacturing copy of the design.
class COperationAssigner : public IOperationAssigner {
public:
  // Without an owner (tests) the assigner works on the collection it is given.
  explicit COperationAssigner(CMachineTool* owner, CCollectionDrawingContainer* collection = nullptr);
  // Copies the planning results back into the design (see CopyResultsBack).
  ~COperationAssigner() override;
  void AssignOperations(std::int32_t flag) override { Assign(flag); }
  virtual void Assign(std::int32_t flag) = 0;

  CMachineTool* FMachineTool;
  CMachineDrawingContainer* FContainer = nullptr;
  CCollectionDrawingContainer* FContainerCollection;

protected:
  // The design's lines take over the operation sets of their manufacturing copies. From a
  // worker thread this runs on the main thread, which then neither paints nor reads the design.
  void CopyResultsBack();
  CCollectionDrawingContainer* FDesign = nullptr;
};

// How far below the chuck a drill of the given diameter must reach to make a hole `depth` deep: a
// through hole's point ends a third of the diameter short of the far face, a blind hole's drill
// starts a third of the diameter above the surface.
inline double DrillWorkingLength(double depth, double diameter, bool through) {
  return through ? depth - diameter / 3 : depth + diameter / 3;
}

class CMillOperationAssigner : public COperationAssigner {
public:
  // The program's assigner of the mill (or of a mold tool machine, whose lines it plans too).
  explicit CMillOperationAssigner(CMachineTool& owner);
  // An assigner over a catalogue, the operations table of a price file (may be null) and a
  // collection, for a run whose mill facts the subclass gives.
  CMillOperationAssigner(const CCutToolLibrary& tools, TCryptIniFile* priceFile, CCollectionDrawingContainer* collection,
                         std::uint8_t lineType = 0);
  ~CMillOperationAssigner() override;

  // ---- the run (operation_assigner.cpp)
  void Assign(std::int32_t flag) override;
  bool PlanView(bool& ok, std::int32_t flag);
  bool RechooseToolsForEntry();
  std::vector<TRecentTool> ListViewToolUsage(std::uint8_t view);

  // ---- small shared operations
  void ResetRegionOperations();
  bool IsRegularMaterial();
  int CountMachinedRegions(CMachineDrawingContainer* view);
  bool GetFirstWorkPoint(CBaseTreatmentZone* zone, double& x, double& y);
  CDrawingPrim* FindViewOuterRegion();
  int CountDistinctTools();
  bool FinalCheck() { return true; }
  static std::uint8_t FluteMaterialFromProperty(std::int32_t value);
  static bool AddUniqueValue(TDGListT<double>* list, double value);
  static int CompareToolsLongestLast(const ctCutToolParams& a, const ctCutToolParams& b);
  static int CompareToolsLongestFirst(const ctCutToolParams& a, const ctCutToolParams& b);
  static bool IsRegionPartlyInContact(CDrawingPrim* a, CDrawingPrim* b);
  // The mill operation parameters of a line (its own set); null for a line without them.
  static CMillOperationParams* OperationsOf(CDrawingPrim* line);

  // ---- the tool choice (tool_choice.cpp)
  bool ChooseTool(CBaseTreatmentZone* zone, std::uint8_t toolType, double maxUpperDiameter, double depth,
                  const char* subtypes, double sideAngle, double addDimension, std::uint8_t exactDiameter,
                  std::uint8_t cutsZ, std::uint8_t cutsXY, double workLength, double maxDiameter);

  // ---- holes, pockets, grooves and edges (drill_planning.cpp, pocket_planning.cpp,
  //      groove_edge_planning.cpp)
  // A region the builders plan: there, no outline imported from another view, visible, with a
  // height.
  bool IsPlannableRegion(CDrawingPrim* region);
  // The pending error record set to a region, a kind and its values (no second region, no side
  // angle).
  void SetErrorReport(CDrawingPrim* region, std::uint8_t kind, double actual, double required = DBL_MAX);
  bool BuildDrillZones();
  // The length of a drill's point: tan(a) x d / 2, a point angle of 0 or 90 degrees taken as 30.
  static double CalcDrillTipLength(double diameter, double addDimension);
  bool GetTappedHoleInfo(CDrawingPrim* region, double* drillDiameter = nullptr);
  // A pilot hole in front of a zone (appended without one); diameter 0 or less: the default
  // drill's. Null when no drill is found.
  CHelperDrillZone* AddHelperDrill(CDrawingPrim* region, CMillOperationParams* ops, CBaseTreatmentZone* before,
                                   double x, double y, double top, double height, double diameter);
  bool BuildHelperDrills();
  bool BuildCenteringDrills();
  bool AddCenteringDrill(CBaseTreatmentZone* zone);
  bool ChooseCenteringDrill(CBaseTreatmentZone* zone, double drillDiameter);
  // A roughing layer, placed before the line's walls; it keeps no tool when none is found.
  CVolumeRemovalZone* AddVolumeRemovalZone(CDrawingPrim* region, CMillOperationParams* ops, double maxDiameter,
                                           double area, double height, double top);
  bool BuildVolumeRemovalZones();
  // Whether a region cut through the part is to be cleared as a pocket rather than by its wall's
  // full-width roughing pass: that pass would free a core that a later tool comes down over (a
  // groove's disc).
  bool ThroughCoreWanted(CDrawingPrim* region);
  // The leading regions of a height-sorted list at the first one's height (taken out of it).
  static std::vector<CDrawingPrim*> PopSameHeightRegions(std::vector<CDrawingPrim*>& list);
  // The regions of the list above the height, each once, in the list's order.
  static std::vector<CDrawingPrim*> SelectRegionsAboveHeight(const std::vector<CDrawingPrim*>& list, double z);
  static int CompareLengths(double a, double b);
  bool BuildGrooveZones();
  bool BuildEdgeEffectZones();
  // A reamer-type tool for the chamfered rim of a round hole: z receives how far the tool's
  // bottom goes below the chamfer's.
  bool ChooseHoleChamferTool(CEdgeEffectZone* zone, CCircle* circle, double& z, double height, double reach,
                             double angle, double width);
  bool ChooseEdgeChamferTool(CEdgeEffectZone* zone, std::uint8_t toolType, double& z, double height, double reach,
                             const char* letters, double angle, double width, double maxDiameter);

  // ---- the error reports (operation_errors.cpp)
  void ReportZoneError(CBaseTreatmentZone* zone, std::uint8_t toolKind, const ctCutToolParams* nextTool,
                       const ctCutToolParams* lastTool, double maxUpperDiameter, double reachLength, char subType,
                       double sideAngleDeg, double minAddDimension, std::uint8_t exactDiameter, std::uint8_t needCutsZ,
                       std::uint8_t needCutsXY, double workingLength, double toolDiameter);
  void SetZoneError(CMillOperationParams* params, const AnsiString& text, CDrawingPrim* secondItem,
                    CDrawingPrim* firstItem);
  // Every volume roughing or horizontal finish zone of the view's lines whose toolpath, built
  // with the tool it ends with, holds no cutting move (the tool finds no room between the walls
  // and the islands) is an error on its line: never a pass that changes the tool and cuts
  // nothing while the metal stays.
  void ReportVolumeZonesWithoutCuts();
  // Before a search whose failure the caller may accept: what the run and the line had reported.
  struct TZoneErrorMark {
    bool ErrorReported = false;
    bool LineHadError = false;
  };
  TZoneErrorMark MarkZoneError(CMillOperationParams* params) const;
  // Discards the failed search since the mark: the pending record is reset, and the line's error
  // and the run's error flag go back to what the mark saw. An error reported before the mark
  // stays, so a part with an unmachinable line never passes as machinable.
  void ClearZoneError(CMillOperationParams* params, const TZoneErrorMark& mark);

  // ---- the regions around a region, from this run's view and mill line types (regions_by_height.h)
  TRegionList GetRaisedIslands(CDrawingPrim* region, bool inclusive, double height);
  TRegionList GetRegionsRisingAbove(CDrawingPrim* region, bool inclusive, double height);
  TRegionList GetEnclosingRegionsAbove(CDrawingPrim* region, bool inclusive, double height);

  // ---- tool size limits from the view's geometry (tool_limits.cpp)
  // Each rule that finds a problem fills FOperationError (kind 2 too narrow, 4 too close) and
  // leaves reporting it to the caller. Lengths mm; DBL_MAX: nothing limits.
  // The largest tool the region's own width (useThickness) and its distances to the regions
  // allow; thicknessOut (may be null) gets the width, distances (may be null) every width and
  // distance measured. Errors are recorded only for values below the threshold.
  double GetRegionToolLimit(const TRegionList& regions, CDrawingPrim* region, double* thicknessOut,
                            TDGListT<double>* distances, double threshold, bool useSideAngles, bool useThickness);
  // The gap between the region and its nearest neighbour of the list, less the walls' slopes.
  double GetNeighbourToolLimit(CDrawingPrim* region, const TRegionList& regions);
  // GetRegionToolLimit of the regions rising above a wall (GetRegionsRisingAbove(region, inclusive,
  // height)), with its side angles and without its width, and GetNeighbourToolLimit of them: the
  // same answers and records, with only the rising regions near the wall asked, nearest box first
  // through the view's region index (the list is made only when the index cannot serve).
  double GetRisingRegionToolLimit(CDrawingPrim* region, bool inclusive, double height, double threshold);
  double GetRisingNeighbourToolLimit(CDrawingPrim* region, bool inclusive, double height);
  // The smallest gap between any two regions of the list, widened towards the bounding region's
  // width, and not above the region's own limit; region and boundingRegion may be null.
  double GetGroupToolLimit(const TRegionList& regions, CDrawingPrim* region, CDrawingPrim* boundingRegion);
  // Whether the tool, cutting down to bottomZ, keeps clear of the islands in the region and the
  // regions rising around it; maxDiameter (read and written) becomes the limit of the next
  // search: lowered on a conflict, else 0.8 of what it was.
  bool CheckToolClearance(CDrawingPrim* region, const ctCutToolParams& tool, double radialOffset, double& maxDiameter,
                          double bottomZ);
  // How far an undercut wall of the region reaches under its top.
  double GetUndercutOffset(CDrawingPrim* region);
  // The tool offset of an outline updated against the regions rising around it: none.
  double GetOutlineOffset(CDrawingPrim* region) const;
  // The region's outline updated against the regions rising around it (the drawing model's
  // bounding outline), built only for an offset above 0.0001: a new auxiliary region of the
  // region's type that the caller deletes (DeleteRegionGroup), or null.
  CDrawingPrim* BuildBoundedOutline(CDrawingPrim* region, const TRegionList& around, double offset);
  // Whether a circle of the centre and radius lies inside the region.
  bool CircleFitsInRegion(CDrawingPrim* region, double x, double y, double radius);

  // ---- walls and corners (contour_zones.cpp)
  // The contour zones of every wall of the view: the part outline, bosses and recesses.
  bool BuildContourZones();
  // An outer (inner) contour zone of the region with its tool, and a corner zone when the tool
  // is too big for the corners; maxDiameter 0 computes the limit from the geometry.
  COuterContourZone* AddOuterContour(CDrawingPrim* region, CMillOperationParams* ops, bool finishing, bool principal,
                                     double maxDiameter, double height);
  CInnerContourZone* AddInnerContour(CDrawingPrim* region, CMillOperationParams* ops, bool principal,
                                     double maxDiameter, double height);
  // The radial allowance a finishing pass leaves on a wall: 0.012 in on hard materials, else 0.005 in.
  double WallAllowance();
  // The corner limit of a wall lowered to its contouring limit, which counts a fifth less unless
  // it lies within 0.0001 of the corner limit; contouring gets the value that counted.
  static double LimitByContouring(double corner, double& contouring);

  // ---- stock facing (stock_facing.cpp)
  // Faces off the blank's excess above the design in this view (all of it, or this face's share
  // when the opposite face is faced too), or, while the blank is exactly as high as the design,
  // notes on the part's outline that the face keeps the raw material's finish (a note an earlier
  // run left goes when the blank no longer is). Always true.
  bool PlanStockFacing();
  // How much of the excess (mm) this view faces: all of it, but for what the opposite view faces
  // (planned already) or will face (its half).
  double FacedShareOfExcess(double excess);

  // ---- grooves (groove_limit.cpp)
  // The largest tool a groove at groovePosition (kNoGroovePosition: not checked) in the region's
  // wall allows, counting regions higher than referenceHeight; DBL_MAX unlimited, 0 when the
  // groove lies below its wall.
  double GetGrooveToolLimit(CDrawingPrim* region, std::uint8_t kind, double groovePosition, double referenceHeight);
  // Whether a groove depth mm into a boss's wall leaves too thin a core (or none): the line gets
  // an error saying so.
  bool GrooveCutsThrough(CDrawingPrim* region, CMillOperationParams* ops, double depth);

  // ---- depth-of-cut layering and tool consolidation of a fabricator machine entry
  //      (depth_layering.cpp, tool_consolidation.cpp)
  // Splits the deep roughing, wall, corner, groove and face zones of the view's regions into
  // layers as deep as the tool may cut the raw material, a volume roughing over a thin finishing
  // layer.
  // Always true.
  bool LayerZones();
  // Cuts the zone at the index into layers of the thickness (the last one the rest), inserted
  // after it top to bottom and numbered; answers the index of the last layer.
  int SplitZoneIntoLayers(CMillOperationParams* params, int index, double thickness, CBaseTreatmentZone* zone);
  // Moves end-mill zones of every view onto the smallest end mill already used in the plan that
  // still does their job, and drops inner corners the contour before them now covers. Always
  // true.
  bool ConsolidateTools();
  using TUsedToolLists = std::array<std::vector<ctCutToolParams>, kToolListCount>;
  // True when the zone got another (smaller) tool of the lists.
  bool SwapToUsedTool(CDrawingPrim* region, CBaseTreatmentZone* zone, const TUsedToolLists& used);

  // ---- what the run reads of the mill, the part and the shop (tests give their own)
  virtual int MillEntryCount();
  virtual std::int32_t MillEntryId(int index);
  virtual void SelectMillEntry(std::int32_t machineID);
  virtual std::int32_t CurrentMillEntryId();
  virtual int CurrentMillEntryIndex();
  // The fabricator machines able to perform the part's mill process.
  virtual void ListAbleMachines(std::vector<IMachineProperties*>& machines);
  virtual bool IsPartMilled();
  virtual bool IsPartTurned();
  virtual bool MillsAllSurfaces();
  // The part is thin enough that the mill clamps it with an allowance (CMill::NeedsClampingSurcharge).
  virtual bool NeedsClampingSurcharge();
  // The mill's setting to machine the stock's pre-cut surfaces.
  virtual bool MachinesPreCutSurfaces();
  // The three sizes (inches) of the blank the mill cuts the part from (CMill::GetPartBlank) in the
  // order of CMaterialShape::GetSize: its thickness, then along the Top view's y and x; false
  // without a mill.
  virtual bool GetStockSizes(double sizes[3]);
  virtual std::uint8_t LastFaceIndex();
  virtual bool HasRawMaterial();
  // Brinell; 200 without a raw material.
  virtual double RawMaterialHardness();
  virtual std::int32_t RawMaterialCode();
  virtual double MillConstant(const char* name);
  virtual void BuildOperationSequence();
  virtual CProgressManager* Progress();
  virtual bool InDebugMode();
  // The planning steps of this run (the installed ones unless a test gives its own).
  virtual TMillPlanningSteps Steps() { return GetMillPlanningSteps(); }

  // ---- the run's state
  bool FErrorReported = false;
  std::int8_t FViewIndex = 0;
  std::uint8_t FMTT = 0;
  double FMaxDrillDiameter = 0.0;
  CDrawingPrim* FPartOuterRegion = nullptr;
  CMachineDrawingContainer* FOppositeContainer = nullptr;
  double FMaxLineHeight = 0.0;
  double FChuckLength = 0.0;
  double FMaxChuckDiameter = 0.0;
  const std::uint8_t* FFluteMaterialOrderRef = nullptr;
  std::array<std::uint8_t, 5> FFluteMaterialOrder{1, 3, 2, 0, 4};
  IMachineProperties* FMachineProperties = nullptr;
  std::vector<std::uint8_t> FMillLineTypes;
  const CCutToolLibrary* FToolLibrary = nullptr;
  std::array<std::vector<ctCutToolParams>, kToolListCount> FToolLists;
  std::array<ctCutToolParams, kMillOperationCodeCount> FDefaultTools;
  TOperationErrorInfo FOperationError;
  TOperationErrorInfo FSavedOperationError;

protected:
  void LoadToolLists(const CCutToolLibrary& tools);
  void LoadDefaultTools(TCryptIniFile* priceFile);
  // Sets the view being worked on (FViewIndex, FContainer, FOppositeContainer).
  void SelectView(std::uint8_t view);
  CMachineDrawingContainer* View(std::uint8_t view);
  // Every mill-parameters region of the planned line types in the current view.
  std::vector<CDrawingPrim*> PlannedRegions(bool onlyRunType);
  // A step's slot, or the planner error on every region that needs the step.
  bool RunStep(const TMillPlanningSteps::TStep& step, const char* name,
               const std::function<bool(CDrawingPrim* region, CMillOperationParams& ops)>& needs);
  void RunEntryStep(const TMillPlanningSteps::TStep& step, const char* name);
  void MarkToolsInHolder();
  void ShowCaption(const AnsiString& caption);
  void StepProgress(int amount);

  CMill* FMill = nullptr;
  std::unique_ptr<CCutToolLibrary> FOwnLibrary;

private:
  // The largest inner wall slope a region of the current view has now (no more than any pair of
  // the distance rules asks room for); the walls that can slope are read once per view index.
  double LargestInnerSlopeOfView();
  struct TSlopingWalls;
  std::shared_ptr<TSlopingWalls> FSlopingWalls;

public:
  // CalcRegionThickness of the region; while a planning run lasts, each outline (its lines
  // compared exactly) is measured once: the tool limits and the inner contour ask it of the
  // same regions over and over. An outline the last run measured is not measured again.
  double RegionThickness(CDrawingPrim* region);
  // IsOppositeThrough of the line; while a planning run lasts, asked once per line: the tool
  // searches of its zones ask it for every search, and planning moves no line nor height.
  bool IsOppositeThroughInRun(CDrawingPrim* line);

private:
  struct TThicknesses;
  std::shared_ptr<TThicknesses> FThicknesses;
  // Leaves the run's thicknesses for the next run, in place of the last run's.
  void KeepThicknessesOfRun();
  // While the answer lives, on this thread, the tool limits measure the distance between two
  // regions once for their lines (compared exactly): the clearance checks of a run ask the same
  // pairs again; and a region measured against several others is converted for it once. So are
  // the smallest corner diameters of outlines measured (SmallestCornerDiameter).
  // What a run measured is taken again by the next run for the same lines.
  static std::shared_ptr<void> KeepRegionDistances();
  // SmallestCornerDiameter of the outline on the side, measured once for its lines as above.
  static double SmallestCornerOf(CDrawingPrim* outline, int side);
  // The region analysis's smallest contouring diameter of the region (capped by its corners), as
  // above: it depends on the region's lines and on whether the region is its view's first one.
  static double MinContouringDiameterOf(CDrawingPrim* region);
};

// Fills the planning steps PlanStockFacing and BuildContourZones (start-up), keeping the others;
// Remove empties them again.
void InstallWallPlanningSteps();
void RemoveWallPlanningSteps();

// Fills the planning steps of a fabricator machine entry, ConsolidateTools and LayerZones
// (start-up), keeping the others; Remove empties them again.
void InstallEntryPlanningSteps();
void RemoveEntryPlanningSteps();

// Gives the mill this assigner through its factory (start-up); Remove takes it away again.
void InstallMillOperationAssigner();
void RemoveMillOperationAssigner();
