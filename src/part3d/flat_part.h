// The solid of a part drawn as a plate (a sheet part, or one flat piece of a bent part): the
// Top view's outlines and the mirrored Bottom view's outlines become floors at their heights
// with walls down or up to the floor of the outline that encloses them, the outline that nothing
// encloses becomes the outer boundary and its height the thickness; then the outlines of the four
// side views cut the plate from the side. The builder changes the design it is given (it mirrors
// the Bottom view, clears some edge-effect settings): callers hand it a copy.
#pragma once

#include <memory>

#include "part3d/machine_primitive.h"

class CCollectionDrawingContainer;

// Builds the plate into the solid's faces. step: the curves' approximation step, DBL_MAX to
// derive it from the Top view's size. True when an outer outline was found and the solid built.
// Through cuts over the outer outline are taken out of it and crossing outlines of one side and
// one height are joined, as drawn. Outlines the build leaves out (crossing others of another
// height after a nudge, outside the side silhouette, a Top outline standing only on Bottom
// material) are counted in the solid's DroppedOutlines; a
// side cut whose solid operation gave up counts in its GaveUpOperations. A failure inside the
// build ends it with false; the solid keeps the faces built so far.
bool BuildFlatPart3D(CMachine3DPrimitive& solid, CCollectionDrawingContainer& design, double step);

// The part's silhouette seen from a side view (2 Left, 3 Right, 4 Front, 5 Back): the Top view's
// outlines as rectangles of their height standing on the plate's bottom, the Bottom view's hung
// from the top, united; horizontal axis along the drawing x for Front and Back, along y for Left
// and Right, starting at the first outline's edge. Null when no outline with a height was found.
std::unique_ptr<CPolygon> BuildSideSilhouette(CMachine3DPrimitive& solid, int view, CCollectionDrawingContainer& design);

// The placement of a side view's outlines on the outer box: the outline's plane stands on the
// box's side that the view looks at, its local z pointing into the part.
TTransformMatrix SidePlacement(const CMachine3DPrimitive& solid, int view);
