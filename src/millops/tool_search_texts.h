// The technical texts of a tool search that found nothing, shown after the planner's error in
// the program's debug mode: one tool (or tool requirement) on a line, and where in the catalogue
// the search stopped.
#pragma once

#include <cstdint>

#include "foundation/types.h"

class CBaseTreatmentZone;
struct ctCutToolParams;

// "'End Mills' with diameter 6 mm, working length 20, overall length 30": lengths in the
// display unit; a diameter of DBL_MAX is unlimited; the additional dimension is threads per
// inch for a Unified National tap ('U').
AnsiString FormatToolRequirement(std::uint8_t toolKind, double diameter, double workingLength, double overallLength,
                                 double addDimension, double sideAngleDeg, char subType);

// The target operation, the requirement (the reach in the overall length's place) and the tools
// between which the search stopped; either tool may be null.
AnsiString FormatToolSearchReport(const CBaseTreatmentZone& zone, std::uint8_t toolKind, double toolDiameter,
                                  double workingLength, double reachLength, double minAddDimension,
                                  double sideAngleDeg, char subType, const ctCutToolParams* lastTool,
                                  const ctCutToolParams* nextTool);
