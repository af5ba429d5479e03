// Machine operations over the six views of a design (Top, Bottom, Left, Right, Front, Back),
// and the operations that change the geometry of all views together.
#pragma once

#include <cstdint>
#include <functional>

#include "drawing/collection.h"

class CMachineDrawingContainer;
class CChainGroupingEditor;

// What the views beside Top ask of the part: whether one of its fabrication machines has the
// preprocessing flag cleared (it works on more faces than the Top one). The part implements it.
class IPartMachineFlags {
public:
  virtual ~IPartMachineFlags() = default;
  virtual bool HasMachineWithFlagCleared() = 0;
};

CDrawingContainer* GetOppositeContainer(CCollectionDrawingContainer& design, CDrawingContainer* view);
CMachineDrawingContainer* GetMachineView(CCollectionDrawingContainer& design, int index);
CDrawingPrim* GetTopOutermostRegion(CCollectionDrawingContainer& design, std::uint8_t mtt);
bool HasLinesOfMachine(CCollectionDrawingContainer& design, std::uint8_t mtt);
// The position of the view in the design; -1 when it is not one of its views.
int GetViewIndex(CCollectionDrawingContainer& design, CDrawingContainer* view);
// Whether some item of one of the six views cuts through the part.
bool HasThroughItem(CCollectionDrawingContainer& design);
// Whether one of the six views holds a comment item with its second flag set.
bool HasFlaggedCommentItem(CCollectionDrawingContainer& design);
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
// Empties views 1 to 5 unless the part works on more faces than the Top one.
void ClearViewsBesideTop(CCollectionDrawingContainer& design, IPartMachineFlags& part);
// Texts of every view into lines (no undo); the number of texts converted.
int ConvertTextsToLines(CCollectionDrawingContainer& design);
void ConvertSplinesToArcs(CCollectionDrawingContainer& design);
void RefreshLinkedCopies(CCollectionDrawingContainer& design);
// View i takes over the parameters of its items' counterparts in view i of the other design.
void CopyMachineParamsFrom(CCollectionDrawingContainer& design, CCollectionDrawingContainer& other);
void TakeMachineDataFrom(CCollectionDrawingContainer& design, CCollectionDrawingContainer& other);
void ChainLinesOfMachine(CCollectionDrawingContainer& design, std::uint8_t mtt, CChainGroupingEditor* editor);
// Profile regions for the side views (2 to 5) that have no outermost mill region.
void BuildMissingSideProfiles(CCollectionDrawingContainer& design);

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
