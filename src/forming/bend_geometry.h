// What the bender and its checks ask of the part's 3D geometry: folding the part bend by bend
// against the bending punch, moving a bend line's ends onto the edges of the region it crosses,
// and whether a line crosses a region from edge to edge. The part geometry answers it (it sits
// above the forming machines) and start-up installs it; until then none is installed and each
// check that needs it says that it could not be checked instead of passing.
#pragma once

#include "foundation/types.h"

class CCollectionDrawingContainer;
class CDrawingPrim;
class CMachineWorks;
class CStraight;

class IBendGeometry {
public:
  virtual ~IBendGeometry() = default;
  // Whether a bending tool of that width (mm) would block the workpiece during conventional
  // bending.
  virtual bool CheckBendToolCollision(CCollectionDrawingContainer* design, CMachineWorks* works,
                                      double toolWidth) = 0;
  // Moves the bend line's ends onto the edges of the region it lies in, or replaces it by the
  // stretches that lie in material (the line may then be deleted); one undo step.
  virtual bool AdjustBendLineToRegionEdges(CStraight* line) = 0;
  // Whether the line crosses the inner region's outline from edge to edge through material.
  virtual bool LineCrossesRegionEdgeToEdge(CDrawingPrim* line, CDrawingPrim* region) = 0;
};

// The installed geometry, or null.
IBendGeometry* GetBendGeometry();
// Installs the geometry (null removes it); returns the one installed before.
IBendGeometry* SetBendGeometry(IBendGeometry* geometry);

// The warning of a check whose geometry is not installed ("%s" is the check's subject).
inline constexpr const char* kNotCheckedInThisBuild = "%s could not be checked in this build.";
