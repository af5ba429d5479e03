// Line heights of a machine view: classes of heights against the enclosing region, the stored
// heights, scaling of heights, and the view-wide operations on the regions of the view's
// machine that the design-wide commands run view by view.
#pragma once

#include <cstdint>

#include "drawing/machine_drawing_container.h"

class CChainGroupingEditor;

// ProfileMode classes.
enum : std::uint8_t { kHeightAlone = 0, kHeightRaised = 1, kHeightSunk = 2 };

// Where a view's drawing sits against the Top view's outline (mm).
struct TViewOffset {
  double X = 0.0, Y = 0.0, Z = 0.0;
};

void ClassifyLineHeight(CMachineDrawingContainer& view, CDrawingPrim* item);
void RefreshHeightClasses(CMachineDrawingContainer& view);
void StoreHeights(CMachineDrawingContainer& view);
double GetFullHeight(CMachineDrawingContainer& view, std::uint8_t mtt);
bool HasVisibleLines(CMachineDrawingContainer& view);
void ScaleLineHeights(CMachineDrawingContainer& view, double minimum, double factor);
void ResetFarEdges(CMachineDrawingContainer& view);
void ClearRegionErrors(CMachineDrawingContainer& view);
bool OppositeHasShapedEdges(CMachineDrawingContainer& view);
void FlagRegionsWithInner(CMachineDrawingContainer& view);
// Replaces the splines of every non-auxiliary top-level item that holds one by arcs and
// straights; the number of items changed.
int ApproximateRegionSplines(CMachineDrawingContainer& view);
// Groups closed chains of the machine's loose lines, one at a time, until none is left; the
// editor (may be null) brackets each regrouping. The number of chains grouped.
int ChainLinesOfMachine(CMachineDrawingContainer& view, std::uint8_t mtt, CChainGroupingEditor* editor);
// A view outside a design fails "FParent != NULL".
void GetViewOffset(CMachineDrawingContainer& view, std::uint8_t mtt, TViewOffset& offset);
