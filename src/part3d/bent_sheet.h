// The 3D model of a sheet part bent on a press brake. The part is drawn flat in the Top view and
// its bend lines are straights of the bender, each with a signed bend angle (positive bends the
// material towards the viewer of the Top view). The builder cuts the outline along the bend
// lines into flat pieces, folds the pieces about the lines one bend after the other starting from
// the largest piece, builds each piece as a flat solid placed by its accumulated fold, fills every
// bend with a solid of circular-sector cross-section and records a frame on every bend.
//
// The fold changes the design it is given (dividing straights, regrouped regions, slits that join
// a hole to the outline): callers hand it a working copy. It runs on the caller's thread.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/lists.h"
#include "geometry/intersect.h"
#include "geometry/transform_matrix.h"
#include "part3d/bend_analysis.h"
#include "part3d/solids_list.h"

class CCollectionDrawingContainer;
class CDrawingPrim;
class CGroup;
class CMachineDrawingContainer;
class CStraight;

// One bend line of the builder.
struct TBendLineStruct {
  CStraight* Line = nullptr;  // the design's item, not owned; trimmed to the outline by the fold
  // Radians, signed; the fold may turn the sign with the line's direction so that a positive
  // angle always lifts the moving side.
  double Angle = 0.0;
  double MinX = 0.0, MinY = 0.0, MaxX = 0.0, MaxY = 0.0;
  void TakeBounds();
};
using TBendLineStructList = TListT<TBendLineStruct>;

// Where one piece goes: the flat design point p maps to p·Matrix.
struct TRegionPosClass {
  std::unique_ptr<TListT<CDrawingPrim>> Regions = std::make_unique<TListT<CDrawingPrim>>(false, true);
  TTransformMatrix Matrix;
};

// The approximation step the part's facts build the bent model with.
inline constexpr double kBentModelStep = 1.0;
// The coarse step of the bend-tool check's folds.
inline constexpr double kBendCheckStep = 300.0;
// The fold order found no piece after dividing a trial copy along the bend lines.
inline constexpr const char* kFoldOrderErrorText = "Error Dividing Region";
// The sheet thickness when no line of the Top view carries a height.
inline constexpr double kDefaultSheetThickness = 2.0;

class CBuildBend3DPrimitive {
public:
  // Folds the design's Top view along the bend items (the bender's lines of that view; only
  // items whose class is exactly CStraight count) and appends the bend-zone solids (with
  // buildZones) and the placed flat-piece solids to target, which owns them; the solids carry
  // their placement as pending transformation. failed is written only when a bend line was
  // kept: true when folding failed, the pieces then all lie flat.
  CBuildBend3DPrimitive(C3DPrimitiveList& target, const TListT<CDrawingPrim>& bendItems,
                        CCollectionDrawingContainer* design, bool& failed, double step, bool buildZones);
  ~CBuildBend3DPrimitive();
  CBuildBend3DPrimitive(const CBuildBend3DPrimitive&) = delete;
  CBuildBend3DPrimitive& operator=(const CBuildBend3DPrimitive&) = delete;

  void CollectBendLines(const TListT<CDrawingPrim>& bendItems);
  // One run of the fold: trims the bend lines to the outline, finds the fold order and folds.
  // False when the view has not exactly one outer region, when a division failed, or when it
  // joined a hole to the outline and asks to be run again (RetryRequested).
  bool DivideAndFold(CMachineDrawingContainer& view, double thickness);
  // The bend-zone solid (with BuildZones) and the frame of one folded bend.
  void AddBendZone(const TIntersectionList& crossings, std::int32_t count, double thickness,
                   const TTransformMatrix& placement, bool hingeOnTop, double startX, double startY,
                   double direction, double angle, std::int32_t ident);

  bool BuildZones = false;
  CCollectionDrawingContainer* Design = nullptr;  // not owned
  // Idents of the straights each division laid along its bend line, in the order of the
  // divisions, and the count before the last division.
  std::vector<std::int32_t> AddedSegmentIdents;
  std::int32_t CountBeforeLastDivision = 0;
  TBendLineStructList BendLines{true, true};
  TBendLineStructList OrderedBendLines{false, true};
  TBendLineStructList FoldedBendLines{false, true};
  TListT<TRegionPosClass> RegionPositions{true, true};
  C3DPrimitiveList ZoneSolids;
  bool RetryRequested = false;
  TNormBendStructList NormBends{true, true};
  double Thickness = kDefaultSheetThickness;

private:
  bool TrimBendLines(CMachineDrawingContainer& view);
  void FindFoldOrder(CMachineDrawingContainer& view);
  bool Fold(CMachineDrawingContainer& view, double thickness);
};

// Joins the inner of two nested regions to the one around it by a slit 0.01 wide, to the right
// of the inner one's rightmost point: a new group of the view that runs around both. Null when
// the regions are not nested, an outline does not close, the inner region is neither a group
// nor a circle, or the slit cannot be laid.
CGroup* JoinInnerRegionToOuter(CDrawingPrim* a, CDrawingPrim* b);

// Whether a line's two ends meet the members of a region (within 0.01, an end on the line's
// own course counting for the other).
bool LineAdjacentToRegion(const T2DPoint& p0, const T2DPoint& p1, CDrawingPrim* region);
