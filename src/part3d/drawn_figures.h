// The measures of a milled part drawn in its Top and Bottom views alone (a 2.5D part), worked
// out from the drawing itself: the arrangement of its outlines (loose lines that close counted as
// outlines), each face of which the material covers from the floor its outlines give it up to
// their top. The volume is each face's area times its height, the surface the faces' tops and
// bottoms and the walls where the heights on the two sides of an outline's edge differ. They are
// what the drawing means, to the approximation of its curves, whatever a solid operation of the
// model managed.
#pragma once

class CCollectionDrawingContainer;

struct TDrawnFigures {
  double Volume = 0.0;       // cubic millimetres
  double SurfaceArea = 0.0;  // square millimetres
  double Centre[3] = {0.0, 0.0, 0.0};
};

// The figures of the design (a working copy: its Top view's selection group is emptied, loose
// lines that close are grouped, the floor edge effects of outlines with a height are switched off
// as the machined builder does). The height over a point is that of the innermost Top-view
// outlines holding it (the lowest where such outlines cross: both are cut), none outside the
// part's main outline; an outline with a start height stands on it; an outline of the Bottom view
// takes the material away from below up to the main outline's height less its own (all of it
// when its height is 0). False, out untouched, when the part is not of that kind: closed items
// with a height in a side view, an edge effect that shapes an outline's wall (a chamfer, a
// rounding, a drilled point, a thread), a boundary outline, or no main outline.
bool MeasureDrawnPart(CCollectionDrawingContainer& design, TDrawnFigures& out);
