#include "toolpaths/zone_measure.h"

#include "toolpaths/toolpath_lines.h"

TZoneToolpathLengths MeasureZoneToolpath(CDrawingPrim* toolpath, TColorRef work, TColorRef slew, double bottomZ,
                                         double topZ, double safeZ) {
  const TToolpathMeasure measure = MeasureToolpath(toolpath, work, slew, bottomZ, topZ, safeZ);
  return {measure.WorkLength, measure.SlewXYLength, measure.SlewZLength, measure.WorkZLength};
}
