// Opposite views and linked copies: how a machine view brings the outline and the through
// holes of another view over as imported copies, writes what was set on them back to their
// source items, finds and removes copies, and works out through heights with the opposite view.
// The view pairs are Top/Bottom, Left/Right and Front/Back. The operations themselves are members
// of CMachineDrawingContainer (defined in opposite_views.cpp); here are the helpers around them.
#pragma once

#include <cstdint>

#include "drawing/machine_drawing_container.h"

// The design's view of the given kind as a machine view (null when it is not one).
CMachineDrawingContainer* GetMachineViewOfDesign(CMachineDrawingContainer& view, std::uint8_t kind);
CMachineDrawingContainer* GetOppositeMachineView(CMachineDrawingContainer& view);

// What a write-back did: copies written into their source items, and copies whose source item
// is gone (those are removed without writing).
struct TWriteBackResult {
  int Written = 0;
  int Orphaned = 0;
};

bool IsImportedCopy(CDrawingPrim* item);
bool IsLinkedOutlineItem(CDrawingPrim* item);

// The height at which a closed item cuts fully through the part, worked out with the opposite
// view, and the opposite-view through test. Both leave the opposite view exactly as they found
// it: the copies they put there are removed and its modified state is restored, also when the
// work fails.
bool ComputeThroughHeight(CMachineDrawingContainer& view, CDrawingPrim* item, double& height);
bool ComputeOppositeThrough(CMachineDrawingContainer& view, CDrawingPrim* item);
