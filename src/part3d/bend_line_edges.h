// A bend line must run from edge to edge of the material it bends. These two answer the bender's
// checks of a drawn bend line and correct it when the user agrees: whether a straight spans an
// inner outline the way a bend line must, and moving a bend line's ends onto the edges of the
// region it lies in (or replacing it by the stretches of it that lie in material).
#pragma once

class CDrawingPrim;
class CStraight;

// Whether the straight meets the region's outline an even number of times with every stretch
// between two consecutive crossings outside the region's polygon (in material, not across the
// hole); boundary points count as inside. False for no crossing, an odd count, or a region that
// is not one closed outline.
bool LineCrossesRegionEdgeToEdge(CDrawingPrim* line, CDrawingPrim* region);

// Moves the line's ends onto the edges of the region it lies in, or replaces it by the pieces
// that lie in material (they take the line's machine settings); the correction is one undo step
// of the line's view. True when the line (or its pieces) now ends on edges; the line itself may
// then have been deleted, so callers must not touch it afterwards. False when the line is not in
// a machine view, no region could be used, or the correction had to be taken back (the view is
// then as it was).
bool AdjustBendLineToRegionEdges(CStraight* line);
