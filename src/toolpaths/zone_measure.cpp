/*
 * Hands a zone's toolpath, drawn or kept as a list of moves, to the toolpath geometry's measure
 * and repacks the lengths it returns.
 */
#include "toolpaths/zone_measure.h"

#include "toolpaths/toolpath_lines.h"

namespace {
TZoneToolpathLengths ZoneLengths(const TToolpathMeasure& measure) {
  // The values reach the fields by position, so their order must follow the declaration of
  // TZoneToolpathLengths.
  return {measure.WorkLength, measure.SlewXYLength, measure.SlewZLength, measure.WorkZLength};
}
}  // namespace

TZoneToolpathLengths MeasureZoneMoves(const std::vector<TZoneMove>& moves, TColorRef work, TColorRef slew,
                                      double bottomZ, double topZ, double safeZ) {
  return ZoneLengths(MeasureToolpathMoves(moves, work, slew, bottomZ, topZ, safeZ));
}

TZoneToolpathLengths MeasureZoneToolpath(CDrawingPrim* toolpath, TColorRef work, TColorRef slew, double bottomZ,
                                         double topZ, double safeZ) {
  return ZoneLengths(MeasureToolpath(toolpath, work, slew, bottomZ, topZ, safeZ));
}
