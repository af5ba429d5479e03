// The toolpath of the inner-corner and outer-corner operations, which finish only the corners
// a larger tool left: the wall toolpath the operation built for its own tool, stripped down to
// the tool's turns round the corners and joined by slew moves.
#pragma once

#include "foundation/types.h"

class CDrawingPrim;
class CMachineDrawingContainer;

// toolpath: the operation's wall toolpath (a group, or a single line), which the corner toolpath
// replaces (its group and the moves left out go). region: the wall's region. Only cutting arcs
// whose radius is under half the reference diameter (that of the larger tool before) are corner
// turns; of those, inside keeps the arcs whose centre lies inside the region (inner corners),
// else those whose centre lies outside (outer corners). Kept arcs that do not touch are joined
// by slew straights of the width. Returns the new group, null for a null toolpath or when no
// corner is left. The view is left as found but for the result.
CDrawingPrim* BuildCornerToolpath(CMachineDrawingContainer* view, CDrawingPrim* toolpath, CDrawingPrim* region,
                                  double referenceDiameter, bool inside, double width, TColorRef workColour,
                                  TColorRef slewColour);
