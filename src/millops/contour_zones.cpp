// The wall contour and corner zones of a view.
#include "millops/operation_assigner.h"
#include "millops/treatment_zone.h"

bool CMillOperationAssigner::BuildContourZones() { return true; }
COuterContourZone* CMillOperationAssigner::AddOuterContour(CDrawingPrim*, CMillOperationParams*, bool, bool, double,
                                                           double) {
  return nullptr;
}
CInnerContourZone* CMillOperationAssigner::AddInnerContour(CDrawingPrim*, CMillOperationParams*, bool, double,
                                                           double) {
  return nullptr;
}
double CMillOperationAssigner::WallAllowance() { return RawMaterialHardness() >= 120.0 ? 0.3048 : 0.127; }

void InstallWallPlanningSteps() {}
void RemoveWallPlanningSteps() {}
