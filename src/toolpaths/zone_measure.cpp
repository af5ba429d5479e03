#include "toolpaths/zone_measure.h"

#include <cmath>

#include "drawing/drawing_prim.h"
#include "toolpaths/toolpath_moves.h"

// The sums of the toolpath geometry's MeasureToolpath, move by move in the same order, so that
// kept moves measure as the toolpath they came from.
TZoneToolpathLengths MeasureZoneMoves(const std::vector<TZoneMove>& moves, TColorRef work, TColorRef slew,
                                      double bottomZ, double topZ, double safeZ) {
  TZoneToolpathLengths lengths;
  const double plunge = std::fabs(safeZ - bottomZ);
  const double height = std::fabs(topZ - bottomZ);
  TColorRef previous = slew;
  for (const TZoneMove& move : moves) {
    if (move.Colour == work) lengths.Work += move.Length;
    else if (move.Colour == slew) lengths.SlewXY += move.Length;
    if (move.Colour != previous) {
      if (move.Colour == slew && previous == work) {
        lengths.SlewZ += plunge;  // the retract
      } else {
        lengths.SlewZ += plunge - height;  // the rapid descent to the top, then the feed through the height
        lengths.WorkZ += height;
      }
    }
    previous = move.Colour;
  }
  return lengths;
}

std::vector<TZoneMove> ZoneToolpathMoves(CDrawingPrim* toolpath) {
  std::vector<TZoneMove> moves;
  for (CGraphic* move : MovesOf(toolpath)) moves.push_back({ColourOf(move), move->GetLength()});
  return moves;
}

TZoneToolpathLengths MeasureZoneToolpath(CDrawingPrim* toolpath, TColorRef work, TColorRef slew, double bottomZ,
                                         double topZ, double safeZ) {
  return MeasureZoneMoves(ZoneToolpathMoves(toolpath), work, slew, bottomZ, topZ, safeZ);
}
