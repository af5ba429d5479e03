// Treatment zones: one machining operation planned for one mill line in one view (facing,
// roughing, contouring, drilling, grooving, an edge effect), with its tool, heights, layer,
// tool limits, the toolpath drawn for it and the lengths measured on that toolpath, its
// streamed record and its description for the operations panel.
//
// CBaseTreatmentZone holds what every operation has; the kinds below add the fields their
// record streams. The owning CMillOperationParams (mill_operation_params.h) keeps them in one
// list per fabricator machine entry of the mill and makes them by kind (CreateZone).
#pragma once

#include <cfloat>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/lists.h"
#include "foundation/types.h"
#include "foundation/thread_spec.h"
#include "geometry/point.h"
#include "mill/cut_tool.h"
#include "mill/mill_services.h"
#include "millops/zone_toolpath_builders.h"

class CDrawingPrim;
class CGroup;
class CMachineDrawingContainer;
class CMillOperationParams;

// The kind code of a zone that is no operation.
inline constexpr std::uint8_t kNoZoneKind = 13;
// The colours of a zone's toolpath: cutting moves and slew moves.
inline constexpr TColorRef kZoneWorkColor = 0x800000;
inline constexpr TColorRef kZoneSlewColor = 0x00FFFF;
// A length not measured yet, and a limit or point not set.
inline constexpr double kLengthNotMeasured = -1.0;
inline constexpr double kNotLimited = DBL_MAX;
// The categories of the operations panel's tree.
enum : std::uint8_t { kZoneTimingCategory = 0, kZoneToolingCategory = 1, kZoneMiscCategory = 2, kZoneNoCategory = 3 };
// How many properties the base describes.
inline constexpr int kBaseZonePropertyCount = 13;

// Feed (in/min), spindle speed (rpm) and spindle power (hp) of a zone's tool on one machine.
struct TMillToolSpeedAndFeed {
  double Feed = 0.0;
  double Speed = 0.0;
  double Power = 0.0;
};

// The four lengths measured on a toolpath, mm.
struct TZoneToolpathLengths {
  double Work = 0.0;
  double SlewXY = 0.0;
  double SlewZ = 0.0;
  double WorkZ = 0.0;
};
// Measures a toolpath (the work and slew colours, the zone's bottom and top, the view's highest
// line): the toolpath geometry installs it at start-up; without it nothing is measured.
using TZoneToolpathMeasurer = std::function<TZoneToolpathLengths(CDrawingPrim* toolpath, TColorRef work, TColorRef slew,
                                                                 double bottomZ, double topZ, double safeZ)>;
TZoneToolpathMeasurer SetZoneToolpathMeasurer(TZoneToolpathMeasurer measurer);

// What a planning run keeps of a toolpath it drew, for a zone whose toolpath would be drawn again
// with the same moves only to be measured (a pocket's layers clear it alike): the moves as the
// measure reads them, the toolpath's first item's colour and its first and last cutting points.
struct TKeptZoneMoves {
  std::vector<TZoneMove> Moves;
  bool HasItems = false;
  TColorRef FirstItemColour = 0;
  bool HasEnds = false;
  T2DPoint First{0, 0}, Last{0, 0};
};
// The run's kept moves, by what they are made of, for as long as the answer lives (on this
// thread); outside a run nothing is kept and every toolpath is drawn.
std::shared_ptr<void> KeepZoneMovesForRun();

// A toolpath taken from its zone: the group stays in its view until it is deleted.
struct TDetachedToolpath {
  CMachineDrawingContainer* Container = nullptr;
  CGroup* Toolpath = nullptr;
};
// Deletes the group from its view as generated geometry: no undo step, the view's modified
// state kept.
void DeleteDetachedToolpath(const TDetachedToolpath& detached);

class CBaseTreatmentZone {
public:
  explicit CBaseTreatmentZone(CMillOperationParams* owner);
  virtual ~CBaseTreatmentZone();
  CBaseTreatmentZone(const CBaseTreatmentZone&) = delete;
  CBaseTreatmentZone& operator=(const CBaseTreatmentZone&) = delete;

  // ---- what the kind says of itself
  virtual std::uint8_t GetOperationKind() const { return kNoZoneKind; }
  virtual AnsiString GetName() const;
  virtual AnsiString GetDescription() const { return "None"; }
  virtual int GetPropertyCount() const { return kBaseZonePropertyCount; }
  virtual AnsiString GetPropertyName(int index) const;
  virtual AnsiString GetPropertyValue(int index);
  virtual AnsiString GetPropertyDescription(int index) const;
  virtual std::uint8_t GetPropertyCategory(int index) const;
  // " (Layer 2 of 3)" or " (Layer 2)", then " (comment)"; empty for an unlayered zone without
  // a comment.
  AnsiString GetLayerText() const;

  // ---- figures
  virtual double GetVolume() { return 0.0; }
  virtual bool IsFinishing() const { return false; }
  virtual void SetFinishing(bool) {}
  // The tool's diameter; 0 without a tool.
  virtual double GetRadialCuttingWidth() const;
  virtual double GetHeight() const { return ZoneHeight; }
  virtual void SetHeight(double height) { ZoneHeight = height; }
  virtual double GetBottomZ() const { return TopZ - GetHeight(); }
  // The top of the zone's line: the highest top among its zones (a pilot drill's, which starts
  // above the whole view, aside). Metal may stand that high over any zone of the line until the
  // line is cut: a hole's clean-up or a groove starts down in the line, below the surface it
  // opens on, and a pocket's core cut free by its wall may still stand in it. The tool comes
  // down fast to kRapidClearance above it and feeds the rest, and its time is priced so.
  double GetLineTopZ() const;
  // The top the tool feeds down from onto the zone, kRapidClearance above it, as the program
  // runs it: its line's top, but for a later layer of a layered cut the layer above's bottom (the
  // layer's own top), where the layer before has cut.
  double GetDescentTopZ() const { return Layer > 1 ? TopZ : GetLineTopZ(); }
  // The base keeps no bottom of its own (the drill and edge-effect kinds do).
  virtual void SetBottomZ(double) {}
  virtual void SetMaxToolDiameter(double diameter) { MaxToolDiameter = diameter; }
  virtual double GetToolOffset() const { return 0.0; }
  virtual bool IsPlungeOperation() const { return false; }
  // ---- timing, speed and feed on the mill's current fabricator machine (seconds, in/min)
  // The three times without their explanations.
  virtual double GetWorkingTime() { return GetWorkingTimeText(nullptr, 0); }
  virtual double GetSlewTime() { return GetSlewTimeText(nullptr, 0); }
  virtual double GetToolChangeTime() { return GetToolChangeTimeText(nullptr, 0); }
  // Each time with its explanation copied into the buffer (when one is given), cut to
  // length - 1 characters and terminated. A zone whose height, feed or idle feed is not above 0
  // takes 0 s and says why: these times are shown, never a reason to stop.
  virtual double GetWorkingTimeText(char* buffer, std::uint16_t length);
  virtual double GetToolChangeTimeText(char* buffer, std::uint16_t length);
  virtual double GetSlewTimeText(char* buffer, std::uint16_t length);
  // The tool holder carries the tool, or the tool is changed automatically (mount type 'P').
  bool IsAutomaticToolChange() const;
  // The tool's feed (in/min) and spindle speed (rpm) on the fabricator machine (-1: the one the
  // mill is bound to); both 0 without a job material, a tool or a zone height.
  virtual void GetSpeedAndFeed(double& feed, double& speed, std::int32_t machineID = -1);
  // Feed, speed and spindle power on the fabricator machine of the ID as given; all 0 without a
  // tool, a job material or a zone height.
  virtual TMillToolSpeedAndFeed GetSpeedAndFeedRecord(std::int32_t machineID);
  double GetToolFeed();
  // The X-Y idle feed of the current fabricator machine (its property 38), in/min.
  double GetToolIdleFeed();
  TColorRef GetWorkColor() const { return kZoneWorkColor; }
  TColorRef GetSlewColor() const { return kZoneSlewColor; }

  // ---- the tool
  bool HasTool() const { return Tool.Code != kNoMillTool; }
  virtual void SetTool(const ctCutToolParams& tool) { Tool = tool; }
  // Clears the tool record: no code, no name, zero sizes, mount type 'P', no flute material,
  // tool type 9 (none).
  void ClearTool();
  // Adds a suggested hole diameter unless one within 0.0001 is there; false then.
  bool AddLevel(double diameter);

  // ---- toolpath and lengths
  // The line the zone machines (its spline-free copy while a toolpath is built); null unowned.
  virtual CDrawingPrim* GetGroup() const;
  // While a toolpath is built for a line with splines, the builders work on a copy of the line
  // with the splines replaced by arcs and straights; the line itself is hidden meanwhile.
  void PrepareGroupForToolpath(CMachineDrawingContainer* container);
  void RestoreGroupAfterToolpath();
  // The line's copy (in its view) without its splines and with their arcs and straights; the
  // caller owns it.
  static CDrawingPrim* CopyGroupWithoutSplines(CDrawingPrim* line);
  // Clears or sets the hidden mark of the toolpath and its members.
  void ShowToolpath();
  void HideToolpath();
  // Draws the zone's toolpath in the view; the kinds' builders come with the toolpath geometry.
  virtual CGroup* BuildToolpath(CMachineDrawingContainer* container);
  void DeleteToolpath();
  // The zone forgets its toolpath, which stays in the view for the caller to delete.
  TDetachedToolpath DetachToolpath();
  // The four lengths measured once: a length already set (by the planner or an earlier measure)
  // stays; a toolpath built only to measure is deleted again. Answers the cutting length.
  virtual double MeasureToolpathLengths();
  // The lengths in mm; a length no toolpath could give (the plan of the zone's line failed, so
  // no toolpath is built) reads 0, never the mark of an unmeasured length.
  double GetToolpathLength();
  double GetSlewXYLength();
  double GetSlewZLength();
  double GetWorkZLength();
  // Whether all four lengths are known, measured or set, after an attempt to measure them.
  bool HasMeasuredLengths();
  // The explanation that the zone's moves cannot be timed for want of a toolpath ("what" names
  // the time); empty when the lengths it needs are known (the cutting length only, or all four).
  std::string UntimedMovesReason(const char* what, bool cuttingOnly);
  void SetToolpathLength(double length) { ToolpathLength = length; }
  void SetSlewXYLength(double length) { SlewXYLength = length; }
  void SetSlewZLength(double length) { SlewZLength = length; }
  void SetWorkZLength(double length) { WorkZLength = length; }

  // ---- sequencing
  void SetPass(void* pass) { Pass = pass; }
  bool IsSequenced() const { return Pass != nullptr; }
  // Whether the sequencer may machine the zone now: no unsequenced roughing before it in its list
  // stands in its way, and no enclosing mill line whose zones reach above this list's lowest
  // bottom still waits for its roughing.
  virtual bool IsReadyToMachine();
  // The tool continues from this zone into the next one with the same tool: no retract then.
  // The previous zone's end when this zone continues its tool and the end is known.
  bool GetPreviousEndPoint(bool& retract, T2DPoint& point);
  // The zone continues the tool of the operation before it (a later layer, or the same tool
  // code as the zone before it in the list).
  virtual bool UsesPreviousTool();

  // ---- copies and records
  virtual void Reset();
  // A null source resets; the kinds copy their own fields from a zone of the same kind and
  // reset them otherwise. A toolpath is never copied.
  virtual void Assign(const CBaseTreatmentZone* other);
  // The record through the owner's raw-byte writer: the tool code, then the kind's part.
  virtual void WriteToStream();
  virtual void ReadFromStream();

  std::uint8_t ToolInHolder = 0;
  ctCutToolParams Tool;
  CMillOperationParams* OperationParams;  // the owner, not owned
  std::int32_t Layer = 0;
  std::int32_t LayerCount = 0;
  AnsiString Comment;
  std::int32_t PassFlags = 0;
  double MaxToolDiameter = kNotLimited;
  double TopZ = 0.0;
  mutable double ZoneHeight = 0.0;  // a thread refreshes it from its line whenever it is read
  double ZonePerimeter = 0.0;
  double OutlineOffset = 0.0;
  CMachineDrawingContainer* ToolpathContainer = nullptr;
  CGroup* Toolpath = nullptr;  // owned by ToolpathContainer
  double StartPoint[2] = {kNotLimited, kNotLimited};
  double EndPoint[2] = {kNotLimited, kNotLimited};
  double ToolpathLength = kLengthNotMeasured;
  double SlewXYLength = kLengthNotMeasured;
  double SlewZLength = kLengthNotMeasured;
  double WorkZLength = kLengthNotMeasured;
  std::vector<std::uint8_t> EnclosingTypes;
  std::uint8_t NoCorrection = 1;
  AnsiString CorrectionText;
  std::unique_ptr<TDGListT<double>> Levels;
  void* Pass = nullptr;
  CDrawingPrim* ApproximatedGroup = nullptr;  // only while a toolpath is built

protected:
  template <typename T>
  void Put(const T& value);
  template <typename T>
  T Take();
  // The machine's name for the property texts ("Mill").
  AnsiString MachineName() const;
  // The frame every kind's toolpath build runs in: the old toolpath goes; no toolpath while the
  // owner holds the planner's error or without a tool; otherwise the kind's build runs with the
  // view and its line (made outermost selectable), and its result becomes the toolpath.
  CGroup* BuildInFrame(CMachineDrawingContainer* container, const std::function<CGroup*(CDrawingPrim* line)>& build);
  // The toolpath's first and last cutting points become StartPoint and EndPoint.
  void TakeToolpathEndPoints();
  // Both ends at one point (a plunge).
  void SetEndPointsAt(double x, double y);
  // The region around the line among EnclosingTypes, kept only when the line lies lower and is
  // no user boundary.
  CDrawingPrim* BoundingRegion(CMachineDrawingContainer* container, CDrawingPrim* line) const;
  // The mill line's near-side edge record; null for a line without mill parameters.
  TMillEdgeParams* NearSide() const;
  // Measures the zone from moves the run kept, as MeasureToolpathLengths measures the toolpath
  // it would draw: false when the kind keeps none or none are kept for it (it is drawn then).
  virtual bool MeasureKeptMoves() { return false; }
  // The run's store of moves when it keeps them and the installed measure can measure them (the
  // builders' moves measure answers as the installed measurer); null otherwise.
  static std::unordered_map<std::string, TKeptZoneMoves>* KeptMovesOfRun(const TZoneToolpathBuilders& builders);
  // The toolpath's moves kept under the key, unless some are kept under it already.
  void KeepToolpathMoves(const std::string& key, const TZoneToolpathBuilders& builders);
  // The end points and lengths the zone's toolpath in the view would give, from its kept moves.
  void MeasureFromMoves(const TKeptZoneMoves& kept, CMachineDrawingContainer* view,
                        const TZoneToolpathBuilders& builders);
  // Keeps the lengths measured of the zone's toolpath where none are kept yet; one that starts
  // cutting adds the way down from the zone before it.
  void KeepMeasuredLengths(TZoneToolpathLengths lengths, bool startsCutting);
  // MeasureKeptMoves for a kind whose moves are keyed by movesKey (the view, the line made
  // outermost selectable): as BuildInFrame, nothing without a tool; a line with splines is built
  // on a copy and is never keyed. A key found nothing under waits for the build that follows.
  bool MeasureMovesKeptUnder(
      const TZoneToolpathBuilders& builders,
      const std::function<std::string(CMachineDrawingContainer* view, CDrawingPrim* line)>& movesKey);
  // The key MeasureMovesKeptUnder found nothing under when it was made for the line (empty
  // otherwise); taken once, by the build that follows the measure.
  std::string TakeMissedMovesKey(CDrawingPrim* line);

private:
  std::string MissedMovesKey;
  CDrawingPrim* MissedMovesLine = nullptr;
};

// ---------------------------------------------------------------- the kinds

class CPlainSurfaceZone : public CBaseTreatmentZone {
public:
  using CBaseTreatmentZone::CBaseTreatmentZone;
  std::uint8_t GetOperationKind() const override { return mzPlainSurface; }
  AnsiString GetName() const override { return "Face" + GetLayerText(); }
  AnsiString GetDescription() const override { return "Milling and polishing of flat surface."; }
  int GetPropertyCount() const override { return 14; }
  AnsiString GetPropertyName(int index) const override;
  AnsiString GetPropertyValue(int index) override;
  AnsiString GetPropertyDescription(int index) const override;
  std::uint8_t GetPropertyCategory(int index) const override;
  double GetVolume() override { return Area * GetHeight(); }
  // A face is always cut with the finishing speed and feed.
  bool IsFinishing() const override { return true; }
  CGroup* BuildToolpath(CMachineDrawingContainer* container) override;
  void Reset() override;
  void Assign(const CBaseTreatmentZone* other) override;
  void WriteToStream() override;
  void ReadFromStream() override;
  double Area = 0.0;  // square mm
};

class CVolumeRemovalZone : public CBaseTreatmentZone {
public:
  using CBaseTreatmentZone::CBaseTreatmentZone;
  std::uint8_t GetOperationKind() const override { return mzVolumeRemoval; }
  AnsiString GetName() const override;
  AnsiString GetDescription() const override { return "Material removing either within or outside a line."; }
  int GetPropertyCount() const override { return 15; }
  AnsiString GetPropertyName(int index) const override;
  AnsiString GetPropertyValue(int index) override;
  AnsiString GetPropertyDescription(int index) const override;
  std::uint8_t GetPropertyCategory(int index) const override;
  double GetVolume() override { return Area * GetHeight(); }
  bool IsFinishing() const override { return Finishing; }
  void SetFinishing(bool value) override { Finishing = value; }
  CGroup* BuildToolpath(CMachineDrawingContainer* container) override;
  void Reset() override;
  void Assign(const CBaseTreatmentZone* other) override;
  void WriteToStream() override;
  void ReadFromStream() override;
  double Area = 0.0;  // top area, square mm
  bool Finishing = false;
  // The allowance the clearing leaves on the walls for the contour that finishes them.
  double WallAllowance() const;

protected:
  bool MeasureKeptMoves() override;

private:
  // The key of the clearing's moves for the line as the zone stands (empty: not keyed).
  std::string MovesKey(const TZoneToolpathBuilders& builders, CMachineDrawingContainer* container,
                       CDrawingPrim* line) const;
};

// The walls: inner and outer contours, part-blank walls and corners. A pass that cuts with the
// whole tool (FullWidth) is roughing; any other is finishing.
class CVerticalZone : public CBaseTreatmentZone {
public:
  using CBaseTreatmentZone::CBaseTreatmentZone;
  int GetPropertyCount() const override { return 22; }
  AnsiString GetPropertyName(int index) const override;
  AnsiString GetPropertyValue(int index) override;
  AnsiString GetPropertyDescription(int index) const override;
  std::uint8_t GetPropertyCategory(int index) const override;
  double GetVolume() override;
  bool IsFinishing() const override { return FullWidth == 0; }
  // Finishing clears FullWidth, roughing sets it.
  void SetFinishing(bool value) override { FullWidth = value ? 0 : 1; }
  double GetRadialCuttingWidth() const override { return GetRemovedLayerThickness(); }
  // The tool's diameter for a full-width pass with a tool, else RadialWidth when set, else the
  // wall's angular thickness.
  virtual double GetRemovedLayerThickness() const;
  // Not below the tool's AddDimension when a tool is assigned.
  void SetRadialWidth(double width);
  // The wall's side angle (radians, pi/2 vertical), from the line's near side.
  double GetSideAngle() const;
  // The length of the sloped wall, and how far its bottom lies beside its top (negative for a
  // wall that leans over the material).
  double GetAngularHeight() const;
  double GetAngularThickness() const;
  // Tool centre to wall for the wall toolpath, and the drawing width.
  double GetWallToolpathOffset() const;
  double GetWallToolpathWidth() const;
  CGroup* BuildToolpath(CMachineDrawingContainer* container) override;
  void Reset() override;
  void Assign(const CBaseTreatmentZone* other) override;
  void WriteToStream() override;
  void ReadFromStream() override;

  double RadialWidth = 0.0;
  double FinishPassWidth = 0.0;  // allowance left for the finishing pass ("Distance from base line")
  std::uint8_t BuildingCorners = 0;
  std::uint8_t FullWidth = 0;
  double PrevToolDiameter = 0.0;  // the tool that cut the contour before a corner zone

protected:
  AnsiString RoughOrFinish(const char* rough, const char* finish) const {
    return AnsiString(IsFinishing() ? finish : rough) + GetLayerText();
  }
  // The wall toolpath of the zone's own tool (the contours', and the one a corner zone strips).
  CGroup* BuildWallPath(CMachineDrawingContainer* container, CDrawingPrim* line);
  // The layers of a wall after its first are drawn alike where the tool comes to them from the
  // same point: they are measured from the moves the run kept of the first of them.
  bool MeasureKeptMoves() override;

private:
  // What the wall builder is given besides the view and the line.
  struct TWallPathInputs;
  TWallPathInputs WallPathInputs(CMachineDrawingContainer* container, CDrawingPrim* line);
  // BuildWallPath with the builder's inputs worked out already.
  CGroup* BuildWallPath(CMachineDrawingContainer* container, CDrawingPrim* line, const TWallPathInputs& in);
  // Only a wall's layers are keyed: a wall of one pass has moves of its own, and keys would cost
  // more than they could save.
  bool KeysMoves() const { return Layer >= 1; }
  // The key of the wall's moves for the line and the inputs (empty: not keyed).
  std::string MovesKey(CMachineDrawingContainer* container, CDrawingPrim* line, const TWallPathInputs& inputs) const;
};

class CInnerContourZone : public CVerticalZone {
public:
  using CVerticalZone::CVerticalZone;
  std::uint8_t GetOperationKind() const override { return mzInnerContour; }
  AnsiString GetName() const override { return RoughOrFinish("Inner contour", "Inner wall finish"); }
  AnsiString GetDescription() const override { return "Line inner wall contouring and finishing."; }
};

class COuterContourZone : public CVerticalZone {
public:
  using CVerticalZone::CVerticalZone;
  std::uint8_t GetOperationKind() const override { return mzOuterContour; }
  AnsiString GetName() const override { return RoughOrFinish("Outer contour", "Outer wall finish"); }
  AnsiString GetDescription() const override { return "Line outer wall contouring and finishing."; }
  // The part's outline is contoured out of the blank: over its height, a finishing pass takes its
  // radial width along the outline, a roughing pass what stands round the outline within the
  // blank's footprint but for the finishing pass's share. Any other wall, or a blank not known,
  // as every vertical zone.
  double GetVolume() override;
};

// The wall of the part blank: the stock rectangle around the whole part.
class CPartBlankFinishZone : public COuterContourZone {
public:
  using COuterContourZone::COuterContourZone;
  std::uint8_t GetOperationKind() const override { return mzPartBlankFinish; }
  AnsiString GetName() const override { return RoughOrFinish("Part Blank roughing", "Part Blank finish"); }
  AnsiString GetDescription() const override { return "Part Blank outer walls contouring and finishing."; }
  // Finishing: 0.012 in on a raw material of Brinell 100 and harder, else 0.002 in; roughing:
  // the mill's "PartBlankFinishThickness" (mm).
  double GetRemovedLayerThickness() const override;
  CGroup* BuildToolpath(CMachineDrawingContainer* container) override;

protected:
  // The blank's wall is drawn round the part's outline, not along the zone's line.
  bool MeasureKeptMoves() override { return false; }
};

// The corners a contour's larger tool could not reach.
// The corners' tool is at most this share of the corners' measure.
inline constexpr double kCornerToolShare = 0.8;

class CCornersZone : public CVerticalZone {
public:
  using CVerticalZone::CVerticalZone;
  CGroup* BuildToolpath(CMachineDrawingContainer* container) override;

protected:
  // Only the turns of the wall's toolpath are kept: the wall's moves are not the corners'.
  bool MeasureKeptMoves() override { return false; }
};

class COuterCornersZone : public CCornersZone {
public:
  using CCornersZone::CCornersZone;
  std::uint8_t GetOperationKind() const override { return mzOuterCorners; }
  AnsiString GetName() const override { return RoughOrFinish("Outer corners", "Outer corners finish"); }
  AnsiString GetDescription() const override { return "Line outer wall corners treatment."; }
};

class CInnerCornersZone : public CCornersZone {
public:
  using CCornersZone::CCornersZone;
  std::uint8_t GetOperationKind() const override { return mzInnerCorners; }
  AnsiString GetName() const override { return RoughOrFinish("Inner corners", "Inner corners finish"); }
  AnsiString GetDescription() const override { return "Line inner wall corners treatment."; }
};

class CDrillZone : public CBaseTreatmentZone {
public:
  using CBaseTreatmentZone::CBaseTreatmentZone;
  std::uint8_t GetOperationKind() const override { return mzDrill; }
  AnsiString GetName() const override { return "Drill" + GetLayerText(); }
  AnsiString GetDescription() const override { return "Drilling of round hole."; }
  int GetPropertyCount() const override { return 14; }
  AnsiString GetPropertyName(int index) const override;
  AnsiString GetPropertyValue(int index) override;
  AnsiString GetPropertyDescription(int index) const override;
  std::uint8_t GetPropertyCategory(int index) const override;
  // pi/4 D^2 over the toolpath length the drill builder stored.
  double GetVolume() override;
  double GetBottomZ() const override { return OwnBottomZ != kNotLimited ? OwnBottomZ : TopZ - GetHeight(); }
  void SetBottomZ(double z) override { OwnBottomZ = z; }
  bool IsPlungeOperation() const override { return true; }
  CGroup* BuildToolpath(CMachineDrawingContainer* container) override;
  void Reset() override;
  void Assign(const CBaseTreatmentZone* other) override;
  void WriteToStream() override;
  void ReadFromStream() override;
  double Diameter = 0.0;
  double OwnBottomZ = kNotLimited;  // not streamed
  // Where the hole is drilled: the zone's own point, else the centre of its line's circle; false
  // without either.
  bool GetHoleCentre(double& x, double& y) const;

protected:
  // The hole's centre: kNotLimited takes the centre of the line's circle.
  virtual double CentreXForToolpath() const { return kNotLimited; }
  virtual double CentreYForToolpath() const { return kNotLimited; }
};

// A drill at a point of its own (a pilot hole, a centering cone).
class CPointDrillZone : public CDrillZone {
public:
  using CDrillZone::CDrillZone;
  int GetPropertyCount() const override { return 16; }
  AnsiString GetPropertyName(int index) const override;
  AnsiString GetPropertyValue(int index) override;
  AnsiString GetPropertyDescription(int index) const override;
  std::uint8_t GetPropertyCategory(int index) const override;
  void Reset() override;
  void Assign(const CBaseTreatmentZone* other) override;
  double CentreX = 0.0;  // not streamed
  double CentreY = 0.0;

protected:
  double CentreXForToolpath() const override { return CentreX; }
  double CentreYForToolpath() const override { return CentreY; }
};

class CHelperDrillZone : public CPointDrillZone {
public:
  using CPointDrillZone::CPointDrillZone;
  std::uint8_t GetOperationKind() const override { return mzHelperDrill; }
  AnsiString GetName() const override { return "Helper Drill" + GetLayerText(); }
  AnsiString GetDescription() const override { return "Drilling of round hole to initiate deep cutting."; }
};

class CCenteringDrillZone : public CPointDrillZone {
public:
  using CPointDrillZone::CPointDrillZone;
  std::uint8_t GetOperationKind() const override { return mzCenteringDrill; }
  AnsiString GetName() const override { return "Centering Drill" + GetLayerText(); }
  AnsiString GetDescription() const override { return "Drill small centering cone fo following drill operation."; }
};

class CGrooveZone : public CBaseTreatmentZone {
public:
  using CBaseTreatmentZone::CBaseTreatmentZone;
  std::uint8_t GetOperationKind() const override { return mzGroove; }
  AnsiString GetName() const override { return "Groove" + GetLayerText(); }
  AnsiString GetDescription() const override { return "Grooving of the line wall."; }
  int GetPropertyCount() const override { return 15; }
  AnsiString GetPropertyName(int index) const override;
  AnsiString GetPropertyValue(int index) override;
  AnsiString GetPropertyDescription(int index) const override;
  std::uint8_t GetPropertyCategory(int index) const override;
  double GetVolume() override { return GetHeight() * Depth * ZonePerimeter; }
  double GetRadialCuttingWidth() const override { return Depth; }
  CGroup* BuildToolpath(CMachineDrawingContainer* container) override;
  void Reset() override;
  void Assign(const CBaseTreatmentZone* other) override;
  void WriteToStream() override;
  void ReadFromStream() override;
  double Depth = 0.0;  // horizontal depth into the wall
  // The groove's placement as the planner found it (not streamed, read by no operation).
  double GrooveTopZ = 0.0;
  double GrooveWidth = 0.0;
  double GrooveHorizDepth = 0.0;
};

// A threaded hole: its figures follow the thread of the line's near side.
class CThreadZone : public CBaseTreatmentZone {
public:
  using CBaseTreatmentZone::CBaseTreatmentZone;
  std::uint8_t GetOperationKind() const override { return mzThread; }
  AnsiString GetName() const override { return "Thread" + GetLayerText(); }
  AnsiString GetDescription() const override { return "Threading a hole."; }
  int GetPropertyCount() const override { return 17; }
  AnsiString GetPropertyName(int index) const override;
  AnsiString GetPropertyValue(int index) override;
  AnsiString GetPropertyDescription(int index) const override;
  std::uint8_t GetPropertyCategory(int index) const override;
  // The line's thread length, else the height of the hole's drill (the owner's principal zone);
  // kept in ZoneHeight.
  double GetHeight() const override;
  void SetHeight(double) override {}
  // pi D h, and a tenth of the diameter deep over it.
  double GetThreadArea() const;
  double GetVolume() override { return GetThreadArea() * 0.1 * ThreadDiameter(); }
  double GetRadialCuttingWidth() const override { return HasTool() ? 0.1 * Tool.Diameter : 0.0; }
  // The tap travels the thread once; nothing is built to measure it.
  double MeasureToolpathLengths() override;
  bool IsPlungeOperation() const override { return true; }
  CGroup* BuildToolpath(CMachineDrawingContainer* container) override;
  void WriteToStream() override;
  void ReadFromStream() override;
  // 'M' ISO metric (type 1), 'T' (type 2), 'U' Unified National (any other).
  char ThreadTypeLetter() const;
  double ThreadDiameter() const;
};

// The edge a chamfer or rounding zone works on.
enum : std::uint8_t { kTopEdgeEffect = 0, kBottomEdgeEffect = 1, kUndefinedEdgeEffect = 2 };
// The shape of the edge, from the line's near side.
enum class TEdgeEffectShape : std::uint8_t { Undefined, Chamfer, Rounding };

class CEdgeEffectZone : public CBaseTreatmentZone {
public:
  using CBaseTreatmentZone::CBaseTreatmentZone;
  std::uint8_t GetOperationKind() const override { return mzEdgeEffect; }
  // "Top Chamfer", "Bottom Rounding", ...
  AnsiString GetName() const override;
  AnsiString GetDescription() const override;
  int GetPropertyCount() const override { return 15; }
  AnsiString GetPropertyName(int index) const override;
  AnsiString GetPropertyValue(int index) override;
  AnsiString GetPropertyDescription(int index) const override;
  std::uint8_t GetPropertyCategory(int index) const override;
  TEdgeEffectShape GetShape() const;
  double GetRoundingRadius() const;
  double GetChamferSize() const;
  // The top chamfer's angle; pi/2 for anything else.
  double GetChamferAngle() const;
  double GetHeight() const override;
  double GetVolume() override;
  double GetRadialCuttingWidth() const override;
  double GetBottomZ() const override { return OwnBottomZ != kNotLimited ? OwnBottomZ : TopZ - GetHeight(); }
  void SetBottomZ(double z) override { OwnBottomZ = z; }
  // How far an angled tool stands off the edge when its bottom lies below the edge's own.
  double GetToolOffset() const override;
  // A reamer-type tool plunges.
  bool IsPlungeOperation() const override { return HasTool() && Tool.ToolType == kReamerToolType; }
  CGroup* BuildToolpath(CMachineDrawingContainer* container) override;
  void Reset() override;
  void Assign(const CBaseTreatmentZone* other) override;
  void WriteToStream() override;
  void ReadFromStream() override;
  std::uint8_t Edge = kUndefinedEdgeEffect;
  double OwnBottomZ = kNotLimited;  // not streamed

  static constexpr std::uint8_t kReamerToolType = 6;
};
