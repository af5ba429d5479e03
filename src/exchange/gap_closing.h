// Closing the gaps of an imported drawing: the open ends of its straights, arcs and Bezier
// pieces (ends no other line's end meets) that lie within a tolerance of each other are joined
// in pairs, the nearest pairs first. A straight's end goes to the other end, a Bezier piece's
// end (with its handle) likewise, an arc is drawn again through its other end, its middle and
// the new end; two ends of the same kind meet half-way. The search goes through the kernel's
// spatial index (or the plain scan while plain scans are switched on).
#pragma once

#include <cstdint>
#include <vector>

#include "exchange/dxf_builder.h"

// Ends within this box of each other (both |dx| and |dy|) meet.
inline constexpr double kEndsMeetTolerance = 0.0001;

struct TGapClosing {
  std::int64_t GapsClosed = 0;
  std::int64_t OpenEndsLeft = 0;
};

// Joins the open ends within tolerance (mm; 0 joins nothing) and counts what stays open.
TGapClosing CloseGaps(std::vector<TImportShape>& shapes, double tolerance);
