// The parameters of one mill line: how the wall that the line describes is shaped (the near and
// the far edge records with side-wall angle, grooves, hole bottom and the legacy thread), whether
// the line is turned on a lathe, which far-edge choice the user made last, and the operations
// planned for the line from its own face and from the opposite face.
//
// The record streams with the line in the design file, version 1010, and reads every version
// back to 1001 (and the oldest layout, which carries no version word). Streamed with its line
// (design file, clipboard, undo), version 1010 carries the line's operation sets behind the
// edges, as the direct stream copy writes them, so that planned zones stay with the design. A
// plain stream (the remembered settings of new lines, the settings handed to other lines or to
// the pieces of a split line) carries the wall's shape only, in the layout of version 1009: the
// zones belong to the line they were planned for. The operation sets come from mill operation
// planning through a maker that start-up installs; without it a line keeps plain operation
// parameters that plan nothing.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "drawing/machine_params.h"
#include "drawing/mill_line_params.h"
#include "geometry/point.h"
#include "geometry/polygon.h"
#include "jobs/machine_facts.h"

// The version the record is written in with the line's operation sets, the one without them,
// and the oldest one read.
inline constexpr std::int32_t kMillParamsVersion = 1010;
inline constexpr std::int32_t kMillParamsShapeVersion = 1009;
inline constexpr std::int32_t kMillParamsFirstVersion = 1001;
// The version the record is read as when it starts without a version word.
inline constexpr std::int32_t kMillParamsUnversioned = 1003;
// The word between the line's operations and the far-side operations in a direct stream copy.
inline constexpr std::int32_t kMillFarSideOperationsMarker = 1001;
// The bit of the edge flags that says the user last chose a far-edge shape, not a hole bottom.
inline constexpr std::int32_t kFarEdgeChosen = 1;
// A line height that is not defined.
inline constexpr double kUndefinedLineHeight = -999999.999999;

class CMillParams;


// Makes the operation parameters of a mill line (owned by the caller, its owner the line's
// parameters). Mill operation planning installs it at start-up; the setter returns the maker
// it replaced.
using TMillOperationParamsMaker = std::function<CMachineOperationParams*(CMillParams& owner)>;
TMillOperationParamsMaker SetMillOperationParamsMaker(TMillOperationParamsMaker maker);

// The read-only panel that shows a mill line's parameters (the main window's line-parameters
// dock asks the line for it): the mill's UI installs the maker at start-up, which fills its single
// panel from the parameters and answers the panel's widget; without it a line has no panel. The
// setter returns the maker it replaced.
using TMillParametersPanelMaker = std::function<void*(CMillParams& params)>;
TMillParametersPanelMaker SetMillParametersPanelMaker(TMillParametersPanelMaker maker);

class CMillParams : public CMachineParams, public IMillLineParams, public ITurnedLineParams, public IMillEdgeOwner {
public:
  explicit CMillParams(TComponent* owner = nullptr);
  ~CMillParams() override;
  const char* ClassName() const override { return "CMillParams"; }

  // A null source changes nothing; otherwise the flags, both edge records and both operation
  // sets (the source's are made when it had none).
  void Assign(TComponent* source) override;
  void WriteData() override;
  void ReadData() override;
  // Plain edges on both sides, not turned, both operation sets emptied; the chamfer angle, the
  // thread and the edge flags stay.
  virtual void Reset();
  CMachineOperationParams* GetOperationParams() override;
  // The mill parameters panel filled from this object (null without the maker).
  void* GetPropertiesPanel() override;
  // The direct stream copy with the operations: the line's set, the marker, the far-side set.
  void SaveOperationParams(TStream* stream) override;
  void LoadOperationParams(TStream* stream) override;
  // The operations seen from the opposite face. A linked copy in the opposite view answers
  // with its source line's own operations (null when the source is gone) and frees a set of its
  // own that came with the line it was copied from; any other line with its own far-side set,
  // made on first use.
  virtual CMachineOperationParams* GetFarSideOperationParams();

  // Exchanges the near and the far edge records (grooves copied).
  void SwapSides() override;
  // The largest horizontal depth of the near side's grooves; 0 without grooves.
  double GetMaxGrooveHorizDepth() const;
  // One edge block as versions 1009 and 1010 write it.
  void WriteEdgeParams(const TMillEdgeParams& edge);
  // The cross-section of the wall the line describes (mill_edge_profile.cpp): depth along the
  // wall as x (0 at the far face, height at the near face), y across it (0 deep in the
  // material). The near edge rounded or chamfered, the wall at its angle, the far edge rounded
  // into the floor or, with useFarSide, shaped by the far side's own near edge; edge sizes
  // scaled by sizeScale, grooves cut unscaled. Null when no outline can be made; the bounds
  // are the result's box, or (0, 0)-(50, 50) without one.
  std::unique_ptr<CPolygon> BuildEdgeProfilePolygon(T2DCoordDef& minCorner, T2DCoordDef& maxCorner, double step,
                                                    double height, bool triangulate, bool useFarSide,
                                                    double sizeScale) const;
  // The same cross-section as the part's solids sweep it along an outline: x across the wall
  // (the largest x on the outline's side, 0 deep in the material), y the height (0 at the far
  // face). The points run clockwise from the far corner at the top: the wall from its top down
  // to its foot, then the far corner at the bottom. False, and the profile emptied, when none
  // can be made.
  bool BuildEdgeProfile(CPolygon& profile, T2DCoordDef& minCorner, T2DCoordDef& maxCorner, double step,
                        double height, bool triangulate, bool useFarSide, double sizeScale) const;

  TMillEdgeParams FNearSide;
  TMillEdgeParams FFarSide;
  bool FTurned = false;
  std::int32_t FEdgeFlags = 0;

  // ---- IMillLineParams
  TMillEdgeParams& NearEdge() override { return FNearSide; }
  TMillEdgeParams& FarEdge() override { return FFarSide; }
  CMachineOperationParams* GetOppositeOperationParams() override { return GetFarSideOperationParams(); }
  // The mill's processing of regions marks a region that holds an inner region through the
  // near edge's threaded flag, which older designs also set.
  bool GetInnerRegionMark() override { return FNearSide.Threaded; }
  void SetInnerRegionMark(bool value) override { FNearSide.Threaded = value; }
  std::uint8_t GetHoleBottom() override { return FNearSide.WallFlag; }
  void SetHoleBottom(std::uint8_t value) override { FNearSide.WallFlag = value; }
  bool GetTappedHoleMark() override { return FTappedHoleMark; }
  void SetTappedHoleMark(bool value) override { FTappedHoleMark = value; }
  std::uint8_t GetTopEdgeKind() override { return FNearSide.NearEdgeShape; }
  void SetTopEdgeKind(std::uint8_t kind) override { FNearSide.NearEdgeShape = kind; }

  // ---- ITurnedLineParams
  bool IsTurned() override { return FTurned; }
  void SetTurned(bool turned) override { FTurned = turned; }

  // ---- IMillEdgeOwner: the depth of the line below the region around it.
  bool GetLineHeight(double& height) const override;

  CMachineOperationParams* OwnFarSideOperationParams() const { return FFarSideOperationParams; }

private:
  CMachineOperationParams* MakeOperationParams();
  void ReadEdgeParams(TMillEdgeParams& edge, std::int32_t version);
  // The far-side set of the direct stream copy, behind the marker.
  void ReadFarSideOperationParams(TStream& stream);
  void LinkEdgeOwners();

  CMachineOperationParams* FFarSideOperationParams = nullptr;  // owned
  // Not streamed: the tapper's centre marker of a hole it threads.
  bool FTappedHoleMark = false;
};

// The rectangle a groove cuts from the edge profile: from its top depth down by its width, from
// its horizontal depth inside the reach (the outline's farthest y) to 10 beyond it; corners as
// (x, y) in order.
std::vector<std::array<double, 2>> EdgeProfileGrooveRectangle(double height, double reach,
                                                               const TGrooveParameters& groove);

// Registers CMillParams for streaming (under CMachineParams).
void RegisterMillParamsClass();
