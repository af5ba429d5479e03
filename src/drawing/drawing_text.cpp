/*
 * Turns item measures into text through the shared unit formatters; angles and areas read the unit
 * settings at each call, so a changed setting shows in the next text.
 */
#include "drawing/drawing_text.h"

#include "foundation/unit_text.h"
#include "foundation/units.h"

AnsiString FormatItemLength(double mm) { return FormatLengthInDisplayUnitsDefault(mm); }

AnsiString FormatItemPoint(double x, double y, const AnsiString& separator) {
  return FormatPointInCurrentUnits(x, y, separator);
}

AnsiString FormatItemAngle(double radians) {
  return FormatAngle(radians, CurrentAngleUnit.load(), ShowUnitsSetting.load());
}

AnsiString FormatItemArea(double squareMm) { return FormatAreaInUnit(squareMm, CurrentLengthUnit.load()); }
