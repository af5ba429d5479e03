// Whether a press-brake punch of a given width would meet flanges already bent: the part drawn
// flat in the Top view is folded with the bent-sheet model, the punch is stood on every bend,
// and when more than one bend is blocked in the fully folded part an order is searched in which
// every bend can be made after the ones before it. The bender asks it through its bend-geometry
// interface, which start-up fills with this one.
#pragma once

#include <cstdint>

#include "forming/bend_geometry.h"

class CCollectionDrawingContainer;
class CDrawingPrim;

// The search gives up after this many folds and answers blocked: no conventional order was
// found within it.
inline constexpr std::int32_t kBendOrderFoldBudget = 400;

// True when the workpiece is blocked. blocking: the last bend line found colliding, as the
// design's own Top-view item (null when none collided). Works on copies of the design; several
// separate pieces are checked one by one, the first blocked piece deciding.
bool CheckBendToolCollision(CDrawingPrim*& blocking, CCollectionDrawingContainer* design, double toolWidth);

// The part geometry's answers to the bender: the folding test with the punch, and the bend
// lines against the outlines they cross (part3d/bend_line_edges.h).
class CPartBendGeometry : public IBendGeometry {
public:
  bool CheckBendToolCollision(CCollectionDrawingContainer* design, CMachineWorks* works, double toolWidth) override;
  bool AdjustBendLineToRegionEdges(CStraight* line) override;
  bool LineCrossesRegionEdgeToEdge(CDrawingPrim* line, CDrawingPrim* region) override;
};

// The geometry start-up installs (one for the program's life).
CPartBendGeometry& PartBendGeometry();
