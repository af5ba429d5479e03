// Line heights of a machine view: classes of heights against the enclosing region, the stored
// heights, scaling of heights, and the view-wide operations on the regions of the view's
// machine that the design-wide commands run view by view. The operations are members of
// CMachineDrawingContainer (defined in line_heights.cpp).
#pragma once

#include <cstdint>

#include "drawing/machine_drawing_container.h"

// ProfileMode classes.
enum : std::uint8_t { kHeightAlone = 0, kHeightRaised = 1, kHeightSunk = 2 };

// Where a view's drawing sits against the Top view's outline (mm).
struct TViewOffset {
  double X = 0.0, Y = 0.0, Z = 0.0;
};
