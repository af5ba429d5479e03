// Trimming a finished clearing toolpath where it must not cut. The clearing rings of a pocket are
// made without regard to the islands standing in it, and the passes around islands without
// regard to the other islands and to the pocket's wall. The island family turns every piece of a
// cutting move that lies over an island contour (the tool-centre contour around the island) into
// a slew move; the boundary family turns every piece that leaves the allowed area into one. Then
// each run of slew moves becomes one straight, so that the tool lifts over the obstacle and
// comes down on the far side; the path stays continuous, its moves in travel order (each move's
// end point 0 is where the tool enters it).
//
// A move is split at every point where it crosses a contour, however many: the contours' lines
// are found through a spatial index of their boxes, so a long path over many islands costs about
// n log n. Every operation leaves the view as it found it but for its result
// (CToolpathBuildScope); each returns the new toolpath group, or null when nothing is left.
#pragma once

#include <memory>
#include <vector>

#include "foundation/types.h"

class CDrawingPrim;
class CGraphic;
class CMachineDrawingContainer;
class CContourTrimmer;

// The pieces over any of the island contours (closed ones only) become slew moves, in the
// islands' order; then the runs of slew moves are merged (MergeSlewRuns). toolDiameter is the
// lines' width and, halved, how far beside an island a move is looked at.
CDrawingPrim* TrimToolpathByIslands(CMachineDrawingContainer* view, CDrawingPrim* toolpath,
                                    const std::vector<CDrawingPrim*>& islands, double toolDiameter,
                                    TColorRef workColour, TColorRef slewColour);
// One island contour: the pieces over it become slew moves and each run of two or more slew
// moves becomes one slew straight (a run at the path's end goes). An open island trims
// nothing. Null when nothing is left or only one slew move.
CDrawingPrim* TrimToolpathByIsland(CMachineDrawingContainer* view, CDrawingPrim* toolpath, CDrawingPrim* island,
                                   double toolDiameter, TColorRef workColour, TColorRef slewColour);
// A move cut where it crosses the island's lines, in travel order: pieces inside the island or
// along its edge are slew moves, the others cutting moves. lastIsSlew tells the last piece's
// kind. Empty when the move crosses nothing (the move is left as it is); the move itself is
// not deleted.
std::vector<CGraphic*> SplitMoveAtIsland(CMachineDrawingContainer* view, CGraphic* move, CDrawingPrim* island,
                                         double toolDiameter, TColorRef workColour, TColorRef slewColour,
                                         bool& lastIsSlew);

// The pieces outside each boundary contour (skipping null or empty ones) become slew moves,
// those inside it or along its edge cutting moves; then the runs of slew moves are merged.
CDrawingPrim* TrimToolpathToBoundary(CMachineDrawingContainer* view, CDrawingPrim* toolpath,
                                     const std::vector<CDrawingPrim*>& boundaries, double toolDiameter,
                                     TColorRef workColour, TColorRef slewColour);
// One boundary contour, as TrimToolpathByIsland with the sides exchanged.
CDrawingPrim* TrimToolpathToBoundaryRing(CMachineDrawingContainer* view, CDrawingPrim* toolpath,
                                         CDrawingPrim* boundary, double toolDiameter, TColorRef workColour,
                                         TColorRef slewColour);
// A move cut where it crosses the boundary's lines: a piece inside or along the edge cuts; a
// piece that crosses once cuts only when one of its ends lies inside the boundary; any other
// piece is a slew move. Empty when the move crosses nothing.
std::vector<CGraphic*> SplitMoveAtBoundary(CMachineDrawingContainer* view, CGraphic* move, CDrawingPrim* boundary,
                                           double toolDiameter, TColorRef workColour, TColorRef slewColour,
                                           bool& lastIsSlew);

// Internal to the toolpath builders: the moves of a path turned so that each one's end point 0
// is where the tool enters it (the first move is told by the second).
void OrientMoves(const std::vector<CGraphic*>& moves);
// The same for moves that OrientMoves gave their ways and that were then rotated, the move at
// oldFirst having been the first: the same ways as OrientMoves gives them, asking again only the
// moves whose way can have changed.
void OrientRotatedMoves(const std::vector<CGraphic*>& moves, std::size_t oldFirst);

// Internal to the toolpath builders: the passes round the islands of a pocket, each trimmed by
// the other islands and then to the limits (the pocket's first ring), the contours made ready
// once for all the passes.
class CIslandPassTrimmer {
public:
  CIslandPassTrimmer(const std::vector<CDrawingPrim*>& islands, const std::vector<CDrawingPrim*>& limits);
  ~CIslandPassTrimmer();
  CIslandPassTrimmer(const CIslandPassTrimmer&) = delete;
  CIslandPassTrimmer& operator=(const CIslandPassTrimmer&) = delete;

  // The moves of the pass round ownIsland (in no group) trimmed, in travel order; none when
  // nothing is left. Moves trimmed away are deleted.
  std::vector<CGraphic*> Trim(CMachineDrawingContainer* view, std::vector<CGraphic*> moves, CDrawingPrim* ownIsland,
                              double width, TColorRef work, TColorRef slew) const;

private:
  std::unique_ptr<CContourTrimmer> Islands;
  std::unique_ptr<CContourTrimmer> Limits;
};
