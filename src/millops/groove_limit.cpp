// The largest tool a groove in a wall allows.
#include <cfloat>

#include "millops/operation_assigner.h"

double CMillOperationAssigner::GetGrooveToolLimit(CDrawingPrim*, std::uint8_t, double, double) { return DBL_MAX; }
