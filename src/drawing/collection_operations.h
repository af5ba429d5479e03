// Machine operations over the six views of a design (Top, Bottom, Left, Right, Front, Back),
// and the operations that change the geometry of all views together.
#pragma once

#include <cstdint>
#include <functional>

#include "drawing/collection.h"

class CMachineDrawingContainer;

CDrawingContainer* GetOppositeContainer(CCollectionDrawingContainer& design, CDrawingContainer* view);
CMachineDrawingContainer* GetMachineView(CCollectionDrawingContainer& design, int index);
CDrawingPrim* GetTopOutermostRegion(CCollectionDrawingContainer& design, std::uint8_t mtt);
bool HasLinesOfMachine(CCollectionDrawingContainer& design, std::uint8_t mtt);
int GetRegionCount(CCollectionDrawingContainer& design, std::uint8_t mtt);
std::uint8_t GetDesignMachineTool(CCollectionDrawingContainer& design);
void SetUseStoredHeights(CCollectionDrawingContainer& design, bool value);
void ClearMachineFromViews(CCollectionDrawingContainer& design, std::uint8_t mtt);
void MarkRegionsWithInnerRegions(CCollectionDrawingContainer& design);
void ResetRegionParams(CCollectionDrawingContainer& design);
void ClearRegionErrors(CCollectionDrawingContainer& design);
void RefreshLinkedOutlines(CCollectionDrawingContainer& design);
void PrepareProfileRegions(CCollectionDrawingContainer& design);
void RemoveLinkedCopies(CCollectionDrawingContainer& design);
void BuildProfileRegions(CCollectionDrawingContainer& design, bool argument);
void SyncOutlinesOfOppositeViews(CCollectionDrawingContainer& design);
void LinkOppositeViews(CCollectionDrawingContainer& design);
void SetSideBoundaryHeights(CCollectionDrawingContainer& design);

bool MoveTopAndBottomToOrigin(CCollectionDrawingContainer& design);
// The factor applied; 1.0 when nothing was changed (no closed outline, a size within 20 % of
// the outline's larger side, a size of 0 or an outline without extent).
double ScaleToSize(CCollectionDrawingContainer& design, double size);

// The converted copy of a design for manufacturing; the 3D model installs the converter, and the
// job tells whether the copy's profiles are to be prepared (a machine of the part has a
// preprocessing flag cleared).
struct TManufacturingHooks {
  std::function<CCollectionDrawingContainer*(CCollectionDrawingContainer& design, int argument, bool firstOption)> Convert;
  std::function<bool()> PartNeedsPreprocessing;
};
void SetManufacturingHooks(TManufacturingHooks hooks);
CCollectionDrawingContainer* CreateManufacturingCopy(CCollectionDrawingContainer& design, int argument,
                                                     bool firstOption);
