// Questions about the corners and arcs of a closed region: the angle at a vertex, smooth
// joints, which arcs are concave and which convex, the largest circular tool that reaches
// every corner, the rectangle tests and the end-point lookups of the editor and the experts.
//
// Regions are chained counter-clockwise, so side 1 (a tool inside the region) sees the
// interior angles: pi/2 at the corners of a rectangle, 3pi/2 at the inner corner of an L.
#pragma once

#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "foundation/lists.h"
#include "geometry/point.h"

class CDrawingPrim;
class CGraphic;
class CArc;

// The angle at a vertex from the second line's direction to the first line's, in (0, 2pi]
// (the directions point into the lines). DBL_MAX when the region is not closed or not exactly
// two members end within 0.001 of the point; first and second are the lines found (nullptr
// when none).
double CornerAngleAtPoint(CDrawingPrim* region, double x, double y, CGraphic*& first,
                          CGraphic*& second);

// The region's members and chain gathered once, for routines that ask CornerAngleAtPoint at
// many vertices of one region that does not change meanwhile.
class CRegionCorners {
public:
  // chain, when given, is the region's ChainGroupPrimitives as the caller made it already
  // (the region unchanged since); it must outlive this object.
  explicit CRegionCorners(CDrawingPrim* region, const TListT<CGraphic>* chain = nullptr);
  ~CRegionCorners();
  CRegionCorners(const CRegionCorners&) = delete;
  CRegionCorners& operator=(const CRegionCorners&) = delete;

  // What CornerAngleAtPoint(region, x, y, first, second) answers.
  double AngleAt(double x, double y, CGraphic*& first, CGraphic*& second) const;

private:
  CDrawingPrim* region_;
  bool closed_ = false;
  std::vector<CGraphic*> members_;
  // Each member's end points as GetEndPointXY gives them (has: whether it gave one).
  struct TEnds {
    bool Has[2];
    double X[2], Y[2];
  };
  std::vector<TEnds> ends_;
  std::unique_ptr<TListT<CGraphic>> madeChain_;
  // Where each line first stands in the chain (regions of three members or more).
  std::unordered_map<const CGraphic*, int> firstPlace_;
  int chainCount_ = 0;
  const TListT<CGraphic>* chain_ = nullptr;
};

// Direction at end e (0 or 1) pointing into the line: a straight towards its other end, an arc
// along its tangent, a spline towards its neighbouring control point; 0 for other classes.
double DirectionIntoLine(CGraphic* line, int end);

// Whether a and b touch and continue each other: their directions at the common point differ
// from opposite by less than |tolerance|.
bool IsSmoothJoint(CGraphic* a, CGraphic* b, double tolerance);

// Sorts the region's arcs into convex (outer) and concave (inner) ones. Both lists are created
// by the call (not owning their arcs) and belong to the caller, who must pass both as nullptr.
// False, with empty lists, when the region does not close.
bool CollectInnerOuterArcs(CDrawingPrim* region, TListT<CArc>*& innerArcs,
                           TListT<CArc>*& outerArcs);

// 2 when the region does not close; 0 when the arc bends away from a tool on the given side
// (outer with the tool outside, inner with it inside); 1 otherwise.
int GetArcSideInRegion(CDrawingPrim* region, CArc* arc, bool toolOutside);

// The region's arcs sorted once (CollectInnerOuterArcs), for routines that ask
// GetArcSideInRegion of many arcs of one region that does not change meanwhile.
class CRegionArcSides {
public:
  // chain, when given, is the region's ChainGroupPrimitives as the caller made it already
  // (the region unchanged since).
  explicit CRegionArcSides(CDrawingPrim* region, const TListT<CGraphic>* chain = nullptr);
  // What GetArcSideInRegion(region, arc, toolOutside) answers.
  int Side(CArc* arc, bool toolOutside) const;

private:
  bool closed_ = false;
  std::unordered_set<const CArc*> inner_, outer_;
};

// 2 when the arc has no group or its outermost group does not close; 1 when it is an inner arc
// of that group, else 0.
int IsInnerArcOfRegion(CArc* arc);

// The largest diameter of a circular tool that reaches every corner of a closed group from the
// side (1 inside, 0 outside): 0 when some corner is sharper than a straight angle on that side,
// twice the smallest arc radius that bends around the tool, or DBL_MAX when nothing limits it
// (also for an item that is not a closed group). centre, when given, receives the limiting
// arc's centre.
double SmallestCornerDiameter(CDrawingPrim* item, int side, float* centre = nullptr);

// Twice the smallest radius of the full region's arcs that the sub-region shares and that bend
// around a tool on the side; DBL_MAX when there is none.
double SmallestArcDiameterInRegion(CDrawingPrim* fullRegion, CDrawingPrim* subRegion, int side);

bool IsRectangle(CDrawingPrim* item);
bool IsSquare(CDrawingPrim* item);
// A rectangle whose first member runs along an axis.
bool IsAxisAlignedRectangle(CDrawingPrim* group);

// An end point for the cutting sequence: a circle's is (centre x + radius, centre y) for both
// ends; any other line's is its end point (false when it has none).
bool GetPrimEndPointForSequence(CGraphic* line, int end, double& x, double& y);

// The first line of the given line's view, other than itself, with an end point at (x, y)
// (0.0001 per coordinate, reversed flags honoured); nullptr when none or outside a view.
CGraphic* FindLineWithEndPointAt(CGraphic* line, double x, double y);
// The same among the lines of the given line's machine-tool type.
CGraphic* FindLineOfSameMachineWithEndPointAt(CGraphic* line, double x, double y);
