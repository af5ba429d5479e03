// The analyzer through which the experts, the mill planning and a few price calculators ask
// about the regions of a machine drawing: each question converts the regions it needs into the
// light region geometry (ce_region.h), works on those copies and frees them before it returns.
//
// Conversion (region_conversion.cpp) runs in one of three modes: polygon (every straight and arc
// cut into chords of the conversion tolerance, splines into chords, circles kept), exact
// (straights, arcs and circles copied one to one, splines as 10 chords unless they are
// approximated by arcs first) and exact with the arcs whose centre lies outside the region cut
// into two chords. It never changes the drawing: spline approximations are built outside the
// view, so a worker's query leaves the user's undo history, idents and lists alone.
//
// The queries (region_analyzer.cpp): does a circle of a diameter fit in the material, the sharp
// corners of a machine's regions, the distance between two regions or from a segment to a
// region, the length of a region's top or bottom edge. The smallest tool that follows an outline
// (contouring_diameter.cpp) and corners sharper than 90 degrees (sharp_corners.cpp).
//
// An analyzer owns nothing and keeps no region between calls; only Location, LocationFound and
// the region indices survive a query. The region geometry keeps its crossing records per
// thread, so analyzers may work on several threads at once.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "regions/ce_region.h"
#include "regions/region_distance.h"

class CDrawingPrim;
class CMachineDrawingContainer;

class C2DAnalyzer {
public:
  // Conversion modes.
  static constexpr int kPolygonMode = 0;
  static constexpr int kOutsideArcsCutMode = 1;
  static constexpr int kExactMode = 2;

  C2DAnalyzer() = default;
  virtual ~C2DAnalyzer();

  // ---- Conversion (region_conversion.cpp)

  // Fills the empty region from the region item (a group or a single line) of the container's
  // machine: IsOuter when the item is the machine's first region. True when the primitives
  // make one closed chain (a lone circle is closed); the region is filled either way. A null
  // container gives a region that is not outer.
  static bool ConvertRegion(CDrawingPrim* group, CERegion* region, CMachineDrawingContainer* container,
                            std::uint8_t machineType, int mode, bool approximateSplines);
  // Appends the region form of one drawing primitive; index becomes its SourceIndex. Texts,
  // groups and anything else add nothing.
  static void ConvertPrimitive(CDrawingPrim* primitive, int index, double tolerance, bool approximateSplines,
                               int mode, CERegion* region);
  // Polygon mode's chords of a straight (all of the tolerance's length but the last, which ends
  // on the end point) and of an arc (equal angles, vertices on the arc), inserted after the
  // region's cursor. A zero-length primitive gives none.
  static void SplitStraightIntoChords(const CEStraight& straight, CERegion* region, double tolerance, int index);
  static void SplitArcIntoChords(const CEArc& arc, CERegion* region, double tolerance, int index);
  // The chord length of a region: 1/300 of its perimeter, at least 0.0011.
  static double ConversionTolerance(CDrawingPrim* group);

  // ---- Queries (region_analyzer.cpp)

  // True when no circle of the diameter fits in the material of the machine's regions (the
  // first region less the others); false when one fits, with Location at a place found, or
  // when the machine has no region.
  bool NoCircleFitsInRegion(double diameter, CMachineDrawingContainer* container, std::uint8_t machineType);
  // Whether one piece of the shrunk outer region is covered by the holes grown by half the
  // diameter: true when no circle centre is free there. LocationFound is set when one is.
  bool TestOffsetPiece(double diameter, CERegion* piece, CMachineDrawingContainer* container,
                       std::uint8_t machineType);
  // The sum of CERegion::CountSharpCorners over the machine's regions.
  int CountSharpCorners(CMachineDrawingContainer* container, std::uint8_t machineType);
  // The smallest distance between the outlines of two region items (each converted from its own
  // view with its own machine), 0 when they cross or touch; the pair (may be null) gets the
  // closest points.
  float GetMinDistanceBetweenRegions(CDrawingPrim* a, CDrawingPrim* b, TPointPair* pair);
  // A region item converted as GetMinDistanceBetweenRegions converts each of its two, for a
  // caller that measures one region against several others (CalcMinDistanceBetweenCERegions).
  static std::unique_ptr<CERegion> ConvertForDistance(CDrawingPrim* item);
  // The smallest distance from the segment to the item's outline polygon; FLT_MAX when the
  // polygon has no vertex. nearest (may be null) gets the closest points, First on the segment
  // and Second on the outline.
  float GetMinDistanceLineToRegion(CDrawingPrim* group, double x1, double y1, double x2, double y2,
                                   TPointPair* nearest = nullptr);
  // Whether the highest (top) or lowest horizontal edge of the region, collinear pieces joined,
  // has the length (within 1e-9). A region with a circle has none: false.
  bool ExtremeHorizontalEdgeHasLength(CDrawingPrim* group, bool top, double length);
  // The real roots of a x² + b x + c = 0 (geometry's SolveQuadratic).
  static int SolveQuadratic(double a, double b, double c, double roots[2]);

  // ---- The smallest contouring tool (contouring_diameter.cpp)

  // The largest tool diameter that follows the whole outline of the region item: the shortest
  // clean chord across its concave runs. FLT_MAX when nothing limits it (a convex outline, a
  // circle), 0 for an empty region; with capByCorners never more than the item's smallest
  // corner diameter (outside).
  float GetMinContouringDiameter(CDrawingPrim* group, bool capByCorners);
  // Turn tests of two consecutive primitives, on the first one's line (recomputed) at the
  // second one's end: right above 1e-10, left below -1e-10; a straight joint is neither. Only
  // a straight has a line: after anything else neither holds.
  static bool TurnsRight(CEPrimitive* s, const CEPrimitive* t);
  static bool TurnsLeft(CEPrimitive* s, const CEPrimitive* t);
  // Walks joint by joint from s (forwards or backwards, round the chain's ends) to the first
  // joint that passes the test: 0 a left turn, 1 no right turn, 2 a right turn. reached is the
  // primitive beyond that joint, point the joint's vertex; wrapped tells whether the walk passed
  // the chain's end. False when singleStep and the first joint fails, or when the walk comes to
  // the chain's end a second time (no joint passes).
  static bool WalkToTurn(CERegion* region, CEPrimitive* s, bool singleStep, int test, CEPrimitive*& reached,
                         CEPoint& point, bool& wrapped, bool forward);
  // The narrowest clean chord across the run first..last as it widens joint by joint; FLT_MAX
  // when no chord is clean with open flanks.
  static float GetRunFittingDiameter(CERegion* region, CEPrimitive* first, CEPrimitive* last);
  // Whether the chord touches the outline only at its two ends, without passing between the two
  // primitives that meet at a vertex it touches.
  static bool IsCleanChord(CERegion* region, const CEStraight& chord);
  static float GetCleanChordLength(CERegion* region, const CEPoint& p, const CEPoint& q);
  // Whether the straight p -> q keeps off the chord.
  static bool CornerBridgeMisses(const CEStraight& chord, const CEPoint& p, const CEPoint& q);
  static bool RunFlanksOpen(CERegion* region, CEPrimitive* left, CEPrimitive* right);
  // Whether the corner chord of s and t (see BuildProbeChord) crosses the outline at a point on
  // the given side (0 left, 1 right) of the perpendicular through t's start, other than that
  // start; distance and point (may be null) get the nearest such crossing.
  static bool FindCrossingBeyond(CERegion* region, CEPrimitive* s, int side, CEPrimitive* t,
                                 double* distance = nullptr, CEPoint* point = nullptr);
  // s and t made equally long about their joint (t's end or s's start moved in), the chord from
  // s's start to t's end, and the perpendicular of the chord through t's start reaching
  // 1.1 x length to each side. s and t themselves stay as they are.
  static void BuildProbeChord(const CEStraight& s, const CEStraight& t, CEStraight& perpendicular, CEStraight& chord,
                              double length);

  // ---- Corners sharper than 90 degrees (sharp_corners.cpp)

  // Whether the region item has a corner under 90 degrees on the side (true: right turns, where
  // an outer outline turns into the material; false: left turns, the corners of a hole).
  // Location gets the last such corner.
  bool HasSharpCornerUnder90(CDrawingPrim* group, bool side);
  // 0 smooth (about 170 degrees and more), 1 mild (about 155 and more), 2 a corner.
  static std::uint8_t ClassifyJointAngle(double angle);
  // The angle at the joint of a and b between a's start and b's end, in [0, pi].
  static double JointAngle(const CEPrimitive* a, const CEPrimitive* b);
  // Cuts the chain into runs of joints that bend alike.
  static void BuildCornerGroups(CERegion* region, std::vector<CEGroup>& groups);
  // Grows the group from start (forwards: at its back, backwards: at its front) while the
  // joints keep within 10 degrees of the group's angle and turn the same way; stops before
  // stopAt and before the group's own far end. sum gets the sum of the accepted joint angles.
  // False when the group did not grow.
  static bool GrowCornerGroup(CERegion* region, CEPrimitive* start, double& sum, CEGroup& group, bool forward,
                              CEPrimitive* stopAt);
  // Whether every primitive of the group runs within about 10 degrees of the first one's
  // direction.
  static bool GroupIsAligned(const CEGroup& group);
  static bool IsCornerJoint(const CEPrimitive* a, const CEPrimitive* b);

  // Where the last query found what it looked for.
  bool LocationFound = false;
  CEPoint Location{0.0, 0.0};
  // The pair of regions compared last by TestOffsetPiece.
  int RegionIndexA = 0;
  int RegionIndexB = 0;

private:
  // ConvertRegion with the machine's first region looked up already (null: none), so that a
  // query converting many regions of one view asks the view once.
  static bool FillRegion(CDrawingPrim* group, CERegion* region, CDrawingPrim* firstRegion, int mode,
                         bool approximateSplines);
  // A new region of the item, converted.
  static std::unique_ptr<CERegion> Convert(CDrawingPrim* group, CDrawingPrim* firstRegion, int mode,
                                           bool approximateSplines);
  // The first region of the item's own view for the item's own machine; null outside a machine
  // view.
  static CDrawingPrim* FirstRegionOf(CDrawingPrim* item);
  // The machine's regions converted and grown once for a whole circle test (region_analyzer.cpp).
  struct TGrownRegions;
  bool TestOffsetPiece(double diameter, CERegion* piece, TGrownRegions& regions);
};
