// Opposite views and linked copies: how a machine view brings the outline and the through
// holes of another view over as imported copies, writes what was set on them back to their
// source items, finds and removes copies, and works out through heights with the opposite view.
// The view pairs are Top/Bottom, Left/Right and Front/Back.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "drawing/machine_drawing_container.h"

class CGroup;
class CGraphic;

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

// Prepared copies: a copy of the view outside the design with its texts traced into lines, and
// (prepared) with the view's profile regions and the opposite view's outline, through holes and
// inner regions brought in, so that experts and the 3D model work on it and never on the view.
// Null when the view cannot be copied.
std::unique_ptr<CMachineDrawingContainer> CreateCopyWithTextsAsLines(CMachineDrawingContainer& view);
std::unique_ptr<CMachineDrawingContainer> CreatePreparedCopy(CMachineDrawingContainer& view);
// Traces every TrueType text and then every stroke text of the view into lines and deletes the
// text; records nothing for undo. A TrueType text with a glyph that cannot be traced stays.
// Returns the number of texts converted.
int ConvertTextsToLines(CMachineDrawingContainer& view);

// A new group of the view holding duplicates of the lines with their machine settings; null for
// an empty list. Lines of other views are left out: their duplicates would land there.
CGroup* MakeGroupOfCopies(CMachineDrawingContainer& view, const std::vector<CGraphic*>& lines);
// The lines of the view's boundary region of the machine that do not lie on the view's linked
// outline, as a new group of kind 2; null when the view has no boundary region. A view without a
// linked outline of the machine fails "Region != NULL". The linked outline is deleted.
CGroup* BuildRegionRemainder(CMachineDrawingContainer& view, std::uint8_t mtt);

void DeleteLinkedOutlineCopies(CMachineDrawingContainer& view);
void DeleteAllCopies(CMachineDrawingContainer& view);
void RemoveLinesOfMachine(CMachineDrawingContainer& view, std::uint8_t mtt);

// The height at which a closed item cuts fully through the part, worked out with the opposite
// view, and the opposite-view through test. Both leave the opposite view exactly as they found
// it: the copies they put there are removed and its modified state is restored, also when the
// work fails.
bool ComputeThroughHeight(CMachineDrawingContainer& view, CDrawingPrim* item, double& height);
bool ComputeOppositeThrough(CMachineDrawingContainer& view, CDrawingPrim* item);
