// The treatment zones' measure of their toolpaths, over the toolpath geometry's own measure;
// start-up installs it as the zones' measurer (SetZoneToolpathMeasurer).
#pragma once

#include <vector>

#include "millops/treatment_zone.h"
#include "millops/zone_toolpath_builders.h"

TZoneToolpathLengths MeasureZoneToolpath(CDrawingPrim* toolpath, TColorRef work, TColorRef slew, double bottomZ,
                                         double topZ, double safeZ);

// The measure of moves taken from a toolpath (ToolpathMoveLengths): the toolpath's own measure to
// the last bit, for moves kept from a toolpath that is not drawn again.
TZoneToolpathLengths MeasureZoneMoves(const std::vector<TZoneMove>& moves, TColorRef work, TColorRef slew,
                                      double bottomZ, double topZ, double safeZ);
