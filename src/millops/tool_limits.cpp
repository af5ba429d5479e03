// How large a tool the geometry of a view allows.
#include <cfloat>

#include "millops/operation_assigner.h"

TRegionList CMillOperationAssigner::GetRaisedIslands(CDrawingPrim* region, bool inclusive, double height) {
  return CollectRaisedIslands(FContainer, region, inclusive, height, FMillLineTypes);
}
TRegionList CMillOperationAssigner::GetRegionsRisingAbove(CDrawingPrim* region, bool inclusive, double height) {
  return CollectRegionsRisingAbove(FContainer, region, inclusive, height, FMillLineTypes);
}
TRegionList CMillOperationAssigner::GetEnclosingRegionsAbove(CDrawingPrim* region, bool inclusive, double height) {
  return CollectEnclosingRegionsAbove(FContainer, region, inclusive, height, FMillLineTypes);
}

double CMillOperationAssigner::GetRegionToolLimit(const TRegionList&, CDrawingPrim*, double*, TDGListT<double>*,
                                                  double, bool, bool) {
  return DBL_MAX;
}
double CMillOperationAssigner::GetNeighbourToolLimit(CDrawingPrim*, const TRegionList&) { return DBL_MAX; }
double CMillOperationAssigner::GetGroupToolLimit(const TRegionList&, CDrawingPrim*, CDrawingPrim*) { return DBL_MAX; }
bool CMillOperationAssigner::CheckToolClearance(CDrawingPrim*, const ctCutToolParams&, double, double& maxDiameter,
                                                double) {
  maxDiameter *= 0.8;
  return true;
}
double CMillOperationAssigner::GetUndercutOffset(CDrawingPrim*) { return 0.0; }
double CMillOperationAssigner::GetOutlineOffset(CDrawingPrim*) const { return 0.0; }
bool CMillOperationAssigner::CircleFitsInRegion(CDrawingPrim*, double, double, double) { return false; }
