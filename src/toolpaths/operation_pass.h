// One run of one cutting tool over a face of a milled part: the treatment zones that the tool
// machines one after the other. On request the pass turns them into the tool's whole motion, a
// list of timed segments (toolpath_segment.h): the tool change, an approach to each zone, the
// zone's cut at its depth (drilling and tapping cycles for holes, several depths for layered
// walls and pockets), the links between separate cuts and the way home; with them its NC blocks,
// its work, idle and tool-change times and a group of toolpath lines in the face's view, for the
// simulator. Building leaves the view's undo list and modified flag as they were.
//
// The face's sequence owns the passes; a pass reads the face's home point, NC origin, tool list
// and fabricator machine through IOperationPassOwner.
#pragma once

#include <algorithm>
#include <cfloat>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "foundation/lists.h"
#include "foundation/types.h"
#include "geometry/point.h"
#include "mill/cut_tool.h"
#include "millops/treatment_zone.h"
#include "toolpaths/toolpath_lines.h"
#include "toolpaths/toolpath_segment.h"

class CGraphic;
class CGroup;
class CMachineDrawingContainer;
class CMill;
class IMachineProperties;

// A point of the face in millimetres (drawing coordinates).
struct TFacePoint {
  double X = 0.0;
  double Y = 0.0;
  double Z = 0.0;
};

// What a pass reads of the face's sequence it belongs to.
class IOperationPassOwner {
public:
  virtual ~IOperationPassOwner() = default;
  // Where the tool starts, changes and returns to.
  virtual TFacePoint GetHomePoint() = 0;
  // The NC program's zero: the smaller X and Y of the part outline's box and the part's height.
  virtual TFacePoint GetOrigin() = 0;
  // The tool's place in the face's tool list; -1 when the list lacks it.
  virtual std::int32_t IndexOfTool(std::int32_t toolCode) = 0;
  // The mill's current fabricator machine ID, and the fabricator machine of the mill process
  // with that ID (the first when none has it); null when the process has none.
  virtual std::int32_t GetFabricatorMachineID() = 0;
  virtual IMachineProperties* GetFabricatorMachine() = 0;
  // The mill's "LatheMachineTimeRatio" as it stood when the sequence was built.
  virtual double GetLatheMachineTimeRatio() = 0;
  // How high metal stands beyond the part's lines while the pass runs: the blank's top, as long
  // as it stands above the part and no earlier pass faced it off; -DBL_MAX when nothing does.
  virtual double GetStockTop(const COperationPass&) { return -DBL_MAX; }
  // Whether the passes before this one took the metal away at the point down to z, within the
  // radius round it.
  virtual bool IsMetalGoneAt(const COperationPass&, double, double, double, double) { return false; }
  // The top of the highest region raised inside the zone's line above the line's top, -DBL_MAX
  // when none is: metal round such an island or boss may stand as high as it until the line is
  // cut, where the passes round it at the levels above could not reach its wall.
  virtual double GetRaisedTopIn(const CBaseTreatmentZone*) { return -DBL_MAX; }
};

// The fabricator machine entry of the mill with the mill's current machine ID, else its first
// entry; null when the mill process has no fabricator machine.
IMachineProperties* FindPassFabricatorMachine(CMill& mill);

// The timing kinds of a pass.
enum : int { kPassWorkTime = 0, kPassIdleTime = 1, kPassToolChangeTime = 2, kPassTotalTime = 3 };

// The fabricator machine properties a build reads: the X-Y and Z idle feeds (in/min) and the
// tool-change time (s).
inline constexpr int kToolIdleFeedProperty = 38;
inline constexpr int kToolZIdleFeedProperty = 39;
inline constexpr int kToolChangeTimeProperty = 46;
// The tool-change time of a machine that gives none above 0, seconds.
inline constexpr double kDefaultToolChangeSeconds = 3.6;
// The clearance plane lies this far above the home point.
inline constexpr double kClearanceAboveHome = 15.0;
// Going down to cut deeper where it has cut already, the tool comes fast only to this far above
// the deepest level cut at that place; the rest of the way it feeds.
inline constexpr double kPlungeClearance = 1.0;
// A centering drill's spot with less metal than this left above its bottom (an earlier pass took
// the rest) centres nothing: it is left out.
inline constexpr double kSpotLeastCut = 0.1;
// A grooving mill's disc goes down and up this far clear of the groove's wall.
inline constexpr double kGrooveLeadClearance = 0.5;
// A pass's first lines: back to the machine's reference point in Z alone, from where the tool
// stands (incremental: a G28 in absolute mode first goes down to the work's Z 0 at the tool's
// place, into any metal standing there), then absolute mode, no length offset and the spindle
// oriented for the change; the tool change follows.
inline constexpr const char* kPassReferenceReturn = "G91G28Z0";
inline constexpr const char* kPassToolChangeModes = "G90G49M19";
// The lines of a pass before its first segment's: the two above and the tool change.
inline constexpr int kPassHeaderLines = 3;

class COperationPass {
public:
  struct TTimingInfo {
    double Work = 0.0;
    double Idle = 0.0;
    double ToolChange = 0.0;
    double Total = 0.0;
  };

  explicit COperationPass(std::int32_t toolCode);
  // The tool code and copies of the references; nothing built is copied.
  COperationPass(const COperationPass& other);
  COperationPass& operator=(const COperationPass&) = delete;
  virtual ~COperationPass();

  // Clears the toolpath, the tool code, the references and NC lines, lengths and times; the tool
  // record stays.
  virtual void Clear();
  virtual void Assign(const COperationPass& other);
  // Builds the tool's motion in the view (the face's drawing, which holds the pass's regions: any
  // other view is an internal error); answers the group of toolpath lines, null when no zone
  // built one. A mill process without a fabricator machine is the record's price error
  // (EPriceCalculation).
  virtual CGroup* BuildToolpath(CMachineDrawingContainer* container);

  // ---- operations
  // Links the zone to this pass and appends a reference; an unknown region or zone is an
  // internal error.
  int AddOperation(CDrawingPrim* region, std::int32_t zoneIndex);
  int AddOperationRef(const COperationRef& ref);
  int GetOperationCount() const { return Refs->GetCount(); }
  COperationRef* GetOperationRef(int index) const;
  // The zone of the index-th reference; null when any step to it fails.
  CBaseTreatmentZone* GetZone(int index) const;

  // ---- the built toolpath
  // Deletes the segments and the toolpath group (not recorded for undo); NC lines, lengths and
  // times stay.
  void ClearToolpath();
  bool AddTime(int kind, double seconds);
  double GetTime(int kind) const;
  // The letters "G", "T" and "M" in the NC lines.
  int CountNCWords() const;
  // The segment before this one in the list; null for the first or one not in the list.
  CToolpathSegment* GetPreviousSegment(const CToolpathSegment* segment) const;
  int GetSegmentCount() const { return Segments != nullptr ? Segments->GetCount() : 0; }
  CToolpathSegment* GetSegment(int index) const;

  static bool IsHoleOperation(const CBaseTreatmentZone* zone);
  static bool IsDrillingOperation(const CBaseTreatmentZone* zone);
  // The arc-cutting record is taken for arcs and circles in these zone kinds.
  static bool IsContourLikeKind(std::uint8_t kind);

  IOperationPassOwner* Owner = nullptr;  // not owned
  std::unique_ptr<TOperationRefList> Refs;
  std::int32_t ToolCode;
  // Builder state: only meaningful while a toolpath is built.
  CGraphic* CurrentPrim = nullptr;
  CGraphic* PreviousPrim = nullptr;
  bool ReversedFlag = false;
  CMachineDrawingContainer* Container = nullptr;  // where the last toolpath was built
  CGroup* ToolpathGroup = nullptr;                // owned by Container
  std::unique_ptr<CToolpathSegmentList> Segments;
  std::vector<AnsiString> NCLines;
  // How many of the NC lines are blocks that cut (the others move the tool above the metal): a
  // pass that holds none loads its tool for nothing, and the program leaves it out.
  std::int32_t CuttingBlocks = 0;
  double WorkLength = -1.0;
  double IdleLength = -1.0;
  std::int32_t ToolpathLineCount = 0;
  TTimingInfo Timing;
  ctCutToolParams Tool;

private:
  // ---- the zone cut builders (pass_cut_builders.cpp)
  void BuildZoneToolpath(CBaseTreatmentZone* zone, CGroup* toolpath);
  void BuildElement(CBaseTreatmentZone* zone, const TMillToolSpeedAndFeed& record);
  T2DPoint GetElementStartPoint();
  bool FindOuterWallRun(int j, CGroup* toolpath, int& e) const;
  void BuildOuterWallRun(int a, int b, CGroup* toolpath);
  bool FindLayerRun(int j, int& e) const;
  void BuildLayerRun(int a, int b, CGroup* toolpath);
  // Down at the current X-Y to the bottom of the zone, where the tool has cut as deep as cutLevel
  // already: fast to kPlungeClearance above that level (never up), then at the plunge feed.
  void StepDown(CBaseTreatmentZone* zone, double cutLevel, double bottom);
  // The height the tool's tip cuts the zone at: its bottom, but for a grooving mill's disc,
  // which must stay within the groove.
  double CutZ(const CBaseTreatmentZone* zone) const;
  // Where a grooving mill's disc at the point stands clear of the groove's wall (the groove's
  // depth and kGrooveLeadClearance farther out from it); false for any other zone.
  bool GrooveLeadPoint(CBaseTreatmentZone* zone, const T2DPoint& at, T2DPoint& away) const;
  // The top of the zone's line (CBaseTreatmentZone::GetLineTopZ, which the price takes too).
  double LineTop(const CBaseTreatmentZone* zone) const { return zone->GetLineTopZ(); }
  // The lowest a fast move may bring the tool down onto the zone: kRapidClearance
  // (toolpath_lines.h) above its line's top, or above the blank's top while that stands higher,
  // or above an island or boss inside the line that rises higher (RaisedTopIn).
  double EntryLevel(const CBaseTreatmentZone* zone) const {
    return std::max({LineTop(zone), StockTop, RaisedTopIn(zone)}) + kRapidClearance;
  }
  // IOperationPassOwner::GetRaisedTopIn of the zone, asked once a build.
  double RaisedTopIn(const CBaseTreatmentZone* zone) const;
  // How far the tool may come down fast onto the zone where a line of it begins: to the level the
  // run's layer before cut there, else to the zone's entry level.
  double DescentLevel(const CBaseTreatmentZone* zone) const;
  // Up from where the tool stands to the clearance plane, leaving the zone: a drill straight up
  // (fast on the way home), anything else at the idle feed to its line's top and fast from there.
  void RiseFrom(CBaseTreatmentZone* zone, bool home);
  // Where the tool stands after running a line of the zone: its end, down in the metal or up at
  // the clearance plane by the line's colour.
  void StandAfter(CBaseTreatmentZone* zone, CGraphic* line);
  // A cutting straight from where the tool stands to the point, at its height.
  void AddLeadLine(CBaseTreatmentZone* zone, const T2DPoint& to);
  // The record of a line of the zone: arc cutting for an arc or circle of a contour-like zone.
  const TMillToolSpeedAndFeed& RecordFor(const CBaseTreatmentZone* zone, CGraphic* line, bool circles) const;

  // ---- segments and lines of the build
  CToolpathSegment* AddSegment(CGraphic* primitive, CBaseTreatmentZone* zone, std::uint8_t kind, bool rapid,
                               double zFrom, double zTo, double x, double y, const TMillToolSpeedAndFeed& record,
                               bool hasTime = false);
  // A slow move given a record without a spindle speed (the idle feed's) carries a speed: going
  // up, the speed the tool last cut at; going down (or before the pass's first cut), the zone's.
  void AddZMove(CBaseTreatmentZone* zone, bool rapid, double zFrom, double zTo, double x, double y,
                const TMillToolSpeedAndFeed& record);
  // A link-coloured straight of the zone's tool from one point to another, collected.
  CGraphic* AddLinkLine(CBaseTreatmentZone* zone, double width, double x0, double y0, double x1, double y1);
  void SetCurrent(double x, double y, double z) {
    CurX = x;
    CurY = y;
    CurZ = z;
  }
  void FinishTiming();
  // A centering drill's spot whose metal an earlier pass of the face took away.
  bool IsSpotCleared(const CBaseTreatmentZone* zone) const;

  // The running position and the build's records; only meaningful while a toolpath is built.
  double CurX = 0.0, CurY = 0.0, CurZ = 0.0;
  double ClearanceZ = 0.0;
  // The blank's top while the pass runs (IOperationPassOwner::GetStockTop).
  double StockTop = -DBL_MAX;
  // The owner's raised tops of the zones the build asked about.
  mutable std::unordered_map<const CBaseTreatmentZone*, double> RaisedTops;
  // The spindle speed of the last cutting move (0 before the first), which a slow retract keeps.
  double SpindleSpeed = 0.0;
  // Within a run of layers, the level the layer before cut down to (plus kPlungeClearance);
  // kNoRunCutLevel outside one.
  static constexpr double kNoRunCutLevel = -1e300;
  double RunCutLevel = kNoRunCutLevel;
  TFacePoint Home;
  std::vector<CGraphic*> Collected;
  TMillToolSpeedAndFeed Cutting, ArcCutting, Plunge, IdleXY, IdleZ, ToolChangeRecord;
};
