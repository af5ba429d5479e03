// Facing the stock above the design.
#include "millops/operation_assigner.h"

bool CMillOperationAssigner::PlanStockFacing() { return true; }
