// A mill toolpath: the path of the tool centre for one operation, drawn into the view (face) it
// machines as a group of ordinary lines, one straight, arc or circle per move in machining order.
// The line's colour tells the move: the work colour marks cutting moves, the slew colour rapid
// moves above the material; nothing else in a line says whether it cuts. A circle is entered and
// left at (centre x + radius, centre y); an arc may be travelled against its own direction, which
// its neighbours tell.
//
// These are the operations every toolpath builder shares: the line style, the rest point with
// the approach and retract moves, regrouping, merging of slew runs, the points where a path
// meets an arc, sorting of intersection points, the rotation of a closed loop and the lengths of
// a finished toolpath. Every operation that changes the view leaves it as it found it but for
// its result (CToolpathBuildScope): nothing is recorded for undo, the user's selection comes
// back, no scratch line stays. All are free functions without state; coordinates are mm.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundation/types.h"
#include "geometry/intersect.h"
#include "geometry/point.h"
#include "millops/zone_toolpath_builders.h"

class CDrawingPrim;
class CGraphic;
class CMachineDrawingContainer;

// The colours the mill's operations draw their cutting and slew moves in (0x00BBGGRR).
inline constexpr TColorRef kToolpathWorkColor = 0x800000;
inline constexpr TColorRef kToolpathSlewColor = 0x00FFFF;
// The drawing width of a toolpath line is the tool's diameter; its band is drawn at this alpha.
inline constexpr float kToolpathAlpha = 0.2f;
// The approach and retract run from and to one inch beside the view's first closed region.
inline constexpr double kToolRestDistance = 25.4;

// Makes the line a toolpath line of the mill: hidden until its operation is shown, drawn at its
// true width (the tool's diameter) in the colour at alpha 0.2, not auxiliary. Returns the line.
CGraphic* SetToolpathLineStyle(CGraphic* line, double width, TColorRef colour);
// A line a build made, kept to the last bit so that a reused toolpath stands in the view as the
// build left it: a straight ('s': from X, Y by A, B), an arc ('a': centre X, Y, radius A, start B,
// sweep C) or a circle ('c': centre X, Y, radius A).
struct TKeptLine {
  char Kind = 's';
  bool Reversed = false;
  double X = 0, Y = 0, A = 0, B = 0, C = 0;
  // As the line had it: a line cut from a longer one may keep its centre to the last bit.
  double CentreX = 0, CentreY = 0;
  // Its ident, from the line counter as the build found it.
  std::int32_t Ident = 0;
};
// The line as kept, its ident counted from startObj; false when it is no plain straight, arc or
// circle (turned or scaled, or of another kind).
bool KeepExactLine(CGraphic* line, std::int32_t startObj, TKeptLine& kept);
// The kept line drawn again under the view's next line ident (its geometry only; the caller styles
// it, then FinishExactLine gives it the rest of what was kept).
CGraphic* RedrawExactLine(CMachineDrawingContainer* view, const TKeptLine& kept);
void FinishExactLine(CGraphic* line, const TKeptLine& kept);
// The places of kept lines in the order of their idents, the order the build made them in: drawn
// again in that order they stand in the view's lists as they did.
template <class TKept>
std::vector<std::size_t> InIdentOrder(const std::vector<TKept>& kept) {
  const std::size_t n = kept.size();
  std::vector<std::size_t> order(n);
  // A loop's lines mostly stand in the order they were made, from some line on: read off as
  // they stand, from the one after the only step down (the sort would give the same).
  std::size_t steps = 0, from = 0;
  for (std::size_t i = 1; i < n && steps < 2; ++i)
    if (kept[i].Ident < kept[i - 1].Ident) {
      ++steps;
      from = i;
    }
  if (steps == 0 || (steps == 1 && kept[n - 1].Ident < kept[0].Ident)) {
    for (std::size_t i = 0; i < n; ++i) order[i] = (from + i) % n;
    return order;
  }
  for (std::size_t i = 0; i < n; ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&kept](std::size_t a, std::size_t b) { return kept[a].Ident < kept[b].Ident; });
  return order;
}
// The trajectory builder's loops depend on nothing but the region's lines, the offset and the
// side (and the machine type it gives its lines): kept line for line, they are drawn again as the
// builder would draw them, under the same idents, the ident counters moved as far as it moved them.
// A loop: a lone circle, or a group of lines (its ident from the group counter as the build found
// it) in the group's order.
struct TKeptLoop {
  bool Circle = false;
  std::int32_t GroupIdent = 0;
  std::vector<TKeptLine> Lines;
};
struct TKeptLoops {
  std::vector<TKeptLoop> Loops;
  std::int32_t UsedObjIdents = 0;
  std::int32_t UsedGroupIdents = 0;
};
// The loops a build starting at the counters made with lines of the machine type, as kept; false
// when one is not a plain circle or a flat group of plain straights and arcs of that type made in
// loop order (they are not kept).
bool KeepLoops(CMachineDrawingContainer* view, std::int32_t startObj, std::int32_t startGroup,
               const std::vector<CDrawingPrim*>& loops, std::uint8_t lineType, TKeptLoops& kept);
// The kept loops drawn again in the view as the builder drew them round the region with lines of
// the machine type: each loop's lines in the order they were made, then its group.
std::vector<CDrawingPrim*> DrawKeptLoops(CMachineDrawingContainer* view, CDrawingPrim* region, std::int32_t startObj,
                                         std::int32_t startGroup, const TKeptLoops& kept, std::uint8_t lineType);
// The same for every member of a group, or for a single line. Returns the item.
CDrawingPrim* SetToolpathStyle(CDrawingPrim* item, double width, TColorRef colour);

// End point 0 or 1 of a move: a circle answers (centre x + radius, centre y) for both; false
// when the point is undefined (a group, a text).
bool GetToolpathPoint(CDrawingPrim* move, int index, double& x, double& y);

// Where the tool waits before and after the view's operations: one inch left of (or, when the
// view's machine is the punch, right of) the first closed region's box and one inch below it,
// at z one inch above the highest line of the machine-tool type. Without a closed region x and y
// are only moved by the inch from what the caller gave and the answer is false; a null view
// answers false and changes nothing.
bool GetToolRestPoint(std::uint8_t lineType, CMachineDrawingContainer* view, double& x, double& y, double& z,
                      bool* onRight = nullptr);

// A new group of the view: the approach from the from-point (only when it lies more than 0.0001
// away from the first point) or else from the rest point, the toolpath's moves, and with
// addRetract the retract to the rest point, both slew moves. singlePoint runs both to the start
// of the first move (a circle's centre): a drill point. The toolpath's own group goes. A null
// view returns the toolpath unchanged, a null toolpath null.
CDrawingPrim* AddToolpathApproachAndRetract(std::uint8_t lineType, CMachineDrawingContainer* view,
                                            CDrawingPrim* toolpath, double width, TColorRef slewColour,
                                            const T2DPoint* fromPoint, bool addRetract, bool singlePoint);

// The toolpath's moves in a new group (a single line becomes a group of one); a null view or
// toolpath answers the toolpath.
CDrawingPrim* RegroupToolpath(CMachineDrawingContainer* view, CDrawingPrim* toolpath);

// Every run of two or more slew moves becomes one slew straight from the run's first point to
// its last, in the run's place; then a straight whose end misses the next move while its start
// meets it is turned round. Null stays null; a single line is returned unchanged.
CDrawingPrim* MergeSlewRuns(CMachineDrawingContainer* view, CDrawingPrim* toolpath, double width,
                            TColorRef slewColour);

// The first and last points of the cutting path: point 0 of the first move when it has the
// colour (else of the second), point 1 of the last move when it has the colour (else of the one
// before it); a move without the point is passed over. True when both were found.
bool GetToolpathEndPoints(CDrawingPrim* toolpath, T2DPoint& first, T2DPoint& last, TColorRef colour);

// Where the path leaves a move: an arc is left at its start when the move before it (neighbour)
// meets it at its end, else at its end; a circle at (centre x + radius, centre y); another line
// at its end point. A null move gives (0, 0) and false.
bool GetArcExitPoint(CMachineDrawingContainer* view, CDrawingPrim* move, CDrawingPrim* neighbour, double& x,
                     double& y);
// Where the path meets the next move (neighbour) on a move: on an arc its end point when the
// neighbour meets it away from its start (reversed set), else its start; a circle at (centre x
// + radius, centre y); another line at its end point. A null move gives (0, 0) and false.
bool GetArcEntryPoint(CMachineDrawingContainer* view, CDrawingPrim* move, CDrawingPrim* neighbour, bool* reversed,
                      double& x, double& y);

// Sorts intersection records in place by a selection sort, equal records keeping their order:
// type 1 ascending by x (byX) or y, type 0 descending, type 2 by distance from startPoint (which
// must be given), passing over records at the largest double. Another type is an internal error.
void SortIntersectionPoints(TIntersectPoint2DStruct* points, int count, bool byX, int type,
                            const T2DPoint* startPoint);

// The loop's moves from the cutting move whose start lies nearest (x, y) (the first of equals;
// the first move when none cuts) round to the one before it.
std::vector<CGraphic*> RotatedLoopMoves(const std::vector<CGraphic*>& moves, double x, double y, TColorRef workColour);

// A new group holding the loop's moves in the order RotatedLoopMoves gives them.
CDrawingPrim* RotateToolpathLoop(CMachineDrawingContainer* view, CDrawingPrim* toolpath, double x, double y,
                                 TColorRef workColour);

// Fast moves down onto a zone end this far above the top (a blank need not be faced exactly to
// size); the rest of the way the tool feeds.
inline constexpr double kRapidClearance = 1.0;

// The lengths of a finished toolpath (mm) and its counts of moves. Each return to the work
// colour after slewing (also the first move when it cuts) costs a rapid descent to kRapidClearance
// above the top and a feed plunge from there through the height; each change to slewing after
// cutting a retract to the safe Z.
struct TToolpathMeasure {
  double WorkLength = 0.0;
  double SlewXYLength = 0.0;
  double SlewZLength = 0.0;
  double WorkZLength = 0.0;
  int WorkMoves = 0;
  int SlewMoves = 0;
};
TToolpathMeasure MeasureToolpath(CDrawingPrim* toolpath, TColorRef workColour, TColorRef slewColour, double bottomZ,
                                 double topZ, double safeZ);
// A toolpath's moves (colour and length) in the order the measure reads them, and their measure:
// the toolpath's own to the last bit, for moves kept from a toolpath that is not drawn again.
std::vector<TZoneMove> ToolpathMoveLengths(CDrawingPrim* toolpath);
TToolpathMeasure MeasureToolpathMoves(const std::vector<TZoneMove>& moves, TColorRef workColour, TColorRef slewColour,
                                      double bottomZ, double topZ, double safeZ);

// The tool-centre contour around a region at the offset (inside or outside), its lines of the
// machine-tool type: the trajectory builder's loop, or with no offset a copy of the region's
// members. The result is a group of the region's view. loops, when given, keeps every loop the
// builder made (KeepLoops; left empty when they cannot be kept or no builder ran).
CDrawingPrim* BuildContourToolpath(CDrawingPrim* region, double offset, bool inside, std::uint8_t lineType,
                                   TKeptLoops* loops = nullptr);

// The first point where two lines meet, preferring a point at an end of both (where the moves
// of a path join). False when they do not meet.
bool FindToolpathMeeting(CDrawingPrim* a, CDrawingPrim* b, double& x, double& y);
