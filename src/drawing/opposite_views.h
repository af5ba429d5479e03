// Opposite views and linked copies: how a machine view brings the outline and the through
// holes of another view over as imported copies, writes what was set on them back to their
// source items, finds and removes copies, and works out through heights with the opposite view.
// The view pairs are Top/Bottom, Left/Right and Front/Back.
#pragma once

#include <cstdint>

#include "drawing/machine_drawing_container.h"

class CGroup;

// The machine the view's 3D work is done with: on the Top view the machine of the first
// top-level item whose machine works in depth (mill, molding tools), 0 when none; the other
// views take the Top view's.
std::uint8_t GetViewMachineTool(CMachineDrawingContainer& view);
// The design's view of the given kind as a machine view (null when it is not one).
CMachineDrawingContainer* GetMachineViewOfDesign(CMachineDrawingContainer& view, std::uint8_t kind);
CMachineDrawingContainer* GetOppositeMachineView(CMachineDrawingContainer& view);

// Copies an item of any view into this view with new idents; keeps the modified state and
// records nothing for undo.
CDrawingPrim* InsertCopyOfPrim(CMachineDrawingContainer& view, CDrawingPrim* item);
void MoveItemToFront(CMachineDrawingContainer& view, CDrawingPrim* item);
void MoveItemToEnd(CMachineDrawingContainer& view, CDrawingPrim* item);

void ImportOutlineFromView(CMachineDrawingContainer& view, std::uint8_t sourceView);
void ImportInnerRegionsFromView(CMachineDrawingContainer& view, std::uint8_t sourceView);
void ImportOutlineUnlessCopied(CMachineDrawingContainer& view, std::uint8_t sourceView);

// What a write-back did: copies written into their source items, and copies whose source item
// is gone (those are removed without writing).
struct TWriteBackResult {
  int Written = 0;
  int Orphaned = 0;
};
TWriteBackResult WriteBackImportedCopies(CMachineDrawingContainer& view, std::uint8_t sourceView);

CDrawingPrim* GetCopyPrimOrigin(CMachineDrawingContainer& view, CDrawingPrim* copyPrim);
CDrawingPrim* FindCopyBySource(CMachineDrawingContainer& view, std::int32_t ident);
CDrawingPrim* FindCopyOf(CMachineDrawingContainer& view, CDrawingPrim* item);
CDrawingPrim* FindTopOutlineCounterpart(CMachineDrawingContainer& view, std::uint8_t mtt);
CDrawingPrim* GetLinkedOutline(CMachineDrawingContainer& view, std::uint8_t mtt);
bool HasLinkedOutlineCopy(CMachineDrawingContainer& view);
bool HasImportedCopies(CMachineDrawingContainer& view);
bool IsImportedCopy(CDrawingPrim* item);
bool IsLinkedOutlineItem(CDrawingPrim* item);

void CopyOperationParamsFromCopy(CMachineDrawingContainer& view, CMachineDrawingContainer& other);
void CopyParamsFromOpposite(CMachineDrawingContainer& view);

void DeleteLinkedOutlineCopies(CMachineDrawingContainer& view);
void DeleteAllCopies(CMachineDrawingContainer& view);
void RemoveLinesOfMachine(CMachineDrawingContainer& view, std::uint8_t mtt);

// The height at which a closed item cuts fully through the part, worked out with the opposite
// view, and the opposite-view through test. Both leave the opposite view exactly as they found
// it: the copies they put there are removed and its modified state is restored, also when the
// work fails.
bool ComputeThroughHeight(CMachineDrawingContainer& view, CDrawingPrim* item, double& height);
bool ComputeOppositeThrough(CMachineDrawingContainer& view, CDrawingPrim* item);
