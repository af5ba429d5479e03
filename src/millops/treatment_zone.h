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
#include <vector>

#include "foundation/lists.h"
#include "foundation/types.h"
#include "geometry/point.h"
#include "mill/cut_tool.h"
#include "mill/mill_services.h"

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
  // The base keeps no bottom of its own (the drill and edge-effect kinds do).
  virtual void SetBottomZ(double) {}
  virtual void SetMaxToolDiameter(double diameter) { MaxToolDiameter = diameter; }
  virtual double GetToolOffset() const { return 0.0; }
  virtual bool IsPlungeOperation() const { return false; }
  // The working and slew times of the zone's cutting, seconds; the zone timing fills them in.
  virtual double GetWorkingTime() { return 0.0; }
  virtual double GetSlewTime() { return 0.0; }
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
  // Draws the zone's toolpath in the view; the kinds' builders come with the toolpath geometry.
  virtual CGroup* BuildToolpath(CMachineDrawingContainer* container);
  void DeleteToolpath();
  // The four lengths measured once: a length already set (by the planner or an earlier measure)
  // stays; a toolpath built only to measure is deleted again. Answers the cutting length.
  double MeasureToolpathLengths();
  double GetToolpathLength();
  double GetSlewXYLength();
  double GetSlewZLength();
  double GetWorkZLength();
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
  double ZoneHeight = 0.0;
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

protected:
  template <typename T>
  void Put(const T& value);
  template <typename T>
  T Take();
  // The machine's name for the property texts ("Mill").
  AnsiString MachineName() const;
};

// ---------------------------------------------------------------- the kinds

class CPlainSurfaceZone : public CBaseTreatmentZone {
public:
  using CBaseTreatmentZone::CBaseTreatmentZone;
  std::uint8_t GetOperationKind() const override { return mzPlainSurface; }
  AnsiString GetName() const override { return "Face" + GetLayerText(); }
  AnsiString GetDescription() const override { return "Milling and polishing of flat surface."; }
  void Reset() override;
  void Assign(const CBaseTreatmentZone* other) override;
  void WriteToStream() override;
  void ReadFromStream() override;
  double Area = 0.0;
};

class CVolumeRemovalZone : public CBaseTreatmentZone {
public:
  using CBaseTreatmentZone::CBaseTreatmentZone;
  std::uint8_t GetOperationKind() const override { return mzVolumeRemoval; }
  AnsiString GetName() const override;
  AnsiString GetDescription() const override { return "Material removing either within or outside a line."; }
  bool IsFinishing() const override { return Finishing; }
  void SetFinishing(bool value) override { Finishing = value; }
  void Reset() override;
  void Assign(const CBaseTreatmentZone* other) override;
  void WriteToStream() override;
  void ReadFromStream() override;
  double Area = 0.0;
  bool Finishing = false;
};

// The walls: inner and outer contours, part-blank walls and corners.
class CVerticalZone : public CBaseTreatmentZone {
public:
  using CBaseTreatmentZone::CBaseTreatmentZone;
  bool IsFinishing() const override { return Finishing; }
  void SetFinishing(bool value) override { Finishing = value; }
  void Reset() override;
  void Assign(const CBaseTreatmentZone* other) override;
  void WriteToStream() override;
  void ReadFromStream() override;
  double RadialWidth = 0.0;
  double PrevToolDiameter = 0.0;
  std::uint8_t FullWidth = 0;
  bool Finishing = false;

protected:
  AnsiString RoughOrFinish(const char* rough, const char* finish) const {
    return AnsiString(Finishing ? finish : rough) + GetLayerText();
  }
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
};

class CPartBlankFinishZone : public COuterContourZone {
public:
  using COuterContourZone::COuterContourZone;
  std::uint8_t GetOperationKind() const override { return mzPartBlankFinish; }
  AnsiString GetName() const override { return RoughOrFinish("Part Blank roughing", "Part Blank finish"); }
  AnsiString GetDescription() const override { return "Part Blank outer walls contouring and finishing."; }
};

class COuterCornersZone : public CVerticalZone {
public:
  using CVerticalZone::CVerticalZone;
  std::uint8_t GetOperationKind() const override { return mzOuterCorners; }
  AnsiString GetName() const override { return RoughOrFinish("Outer corners", "Outer corners finish"); }
  AnsiString GetDescription() const override { return "Line outer wall corners treatment."; }
};

class CInnerCornersZone : public CVerticalZone {
public:
  using CVerticalZone::CVerticalZone;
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
  bool IsPlungeOperation() const override { return true; }
  void Reset() override;
  void Assign(const CBaseTreatmentZone* other) override;
  void WriteToStream() override;
  void ReadFromStream() override;
  double Diameter = 0.0;
};

class CHelperDrillZone : public CDrillZone {
public:
  using CDrillZone::CDrillZone;
  std::uint8_t GetOperationKind() const override { return mzHelperDrill; }
  AnsiString GetName() const override { return "Helper Drill" + GetLayerText(); }
  AnsiString GetDescription() const override { return "Drilling of round hole to initiate deep cutting."; }
};

class CCenteringDrillZone : public CDrillZone {
public:
  using CDrillZone::CDrillZone;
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
  void Reset() override;
  void Assign(const CBaseTreatmentZone* other) override;
  void WriteToStream() override;
  void ReadFromStream() override;
  double Depth = 0.0;
};

class CThreadZone : public CBaseTreatmentZone {
public:
  using CBaseTreatmentZone::CBaseTreatmentZone;
  std::uint8_t GetOperationKind() const override { return mzThread; }
  AnsiString GetName() const override { return "Thread" + GetLayerText(); }
  AnsiString GetDescription() const override { return "Threading a hole."; }
  bool IsPlungeOperation() const override { return true; }
  void WriteToStream() override;
  void ReadFromStream() override;
};

// The edge a chamfer or rounding zone works on.
enum : std::uint8_t { kTopEdgeEffect = 0, kBottomEdgeEffect = 1 };

class CEdgeEffectZone : public CBaseTreatmentZone {
public:
  using CBaseTreatmentZone::CBaseTreatmentZone;
  std::uint8_t GetOperationKind() const override { return mzEdgeEffect; }
  // "Top Chamfer", "Bottom Rounding", ...
  AnsiString GetName() const override;
  AnsiString GetDescription() const override;
  void Reset() override;
  void Assign(const CBaseTreatmentZone* other) override;
  void WriteToStream() override;
  void ReadFromStream() override;
  std::uint8_t Edge = kTopEdgeEffect;
  // Rounding rather than chamfering (the edge's shape on the line).
  bool Rounding = false;
};
