// The extent of the inner regions of a machine's lines in a view, as the fixed punch sizes the
// tool set for a part's cutouts.
#pragma once

#include <cfloat>
#include <cstdint>

class CMachineDrawingContainer;

// The box of the machine's closed regions other than its single outermost one, turned by the
// angle about the centre of the outermost region's box (DBL_MAX: turned as that region's
// smallest box lies): its length along x and its width along y. Both are 0 when the outermost
// region is the machine's only one; false, with nothing set, when the machine has no single
// outermost region in the view.
bool GetInnerRegionsExtent(CMachineDrawingContainer& view, std::uint8_t mtt, double& length, double& width,
                           double angle = DBL_MAX);
