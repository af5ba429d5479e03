// The treatment zones' measure of their toolpaths, over the toolpath geometry's own measure;
// start-up installs it as the zones' measurer (SetZoneToolpathMeasurer).
#pragma once

#include "millops/treatment_zone.h"

TZoneToolpathLengths MeasureZoneToolpath(CDrawingPrim* toolpath, TColorRef work, TColorRef slew, double bottomZ,
                                         double topZ, double safeZ);
