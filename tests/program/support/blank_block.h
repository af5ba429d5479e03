// A milled block as a new user draws it and a machinist makes it: 80 x 50 mm drawn at 20 mm in
// aluminium 6061-T6, with a pocket 40 x 30 round an island, a 6 mm hole through it and a slot,
// priced on the sample's 25.4 mm bar. The blank its price charges for (the material line's plan
// and thickness) is what the mill must cut it from.
#pragma once

#include "jobs/job.h"
#include "jobs/part.h"
#include "machines/material_records.h"
#include "mill/mill_services.h"
#include "toolpaths/support/design_draw.h"

namespace program_test {

inline constexpr double kBlockWidth = 80, kBlockLength = 50, kBlockHeight = 20;
// The sample's aluminium bar the block is priced on.
inline constexpr double kBlockStock = 25.4;

// Draws the block in the Top view, each line with mill parameters of its own: the outline at 20 mm,
// the pocket (corners rounded to 4 mm) 6 mm deep round a round island up to the top, the hole of
// 6 mm at (63, 15) through the part, and a slot 22 x 10 mm (its ends rounded) 3 mm deep.
inline void DrawBlankBlock(CMachineDrawingContainer& top, double height = kBlockHeight) {
  stock_check_test::TDraw draw{top};
  draw.Rect(0, 0, kBlockWidth, kBlockLength, height);
  draw.Polygon({{5, 10}, {45, 10}, {45, 40}, {5, 40}}, 4, height - 6);
  draw.Circle(25, 25, 5, height);
  draw.Circle(63, 15, 3, 0);
  draw.Polygon({{54, 32}, {76, 32}, {76, 42}, {54, 42}}, 4.5, height - 3);
}

// The blank the job's price charges for: the material line's plan sizes and thickness (the
// part's chosen stock); the first plan size lies along the Top view's x.
inline TMillBlank PricedBlank(CJob& job) {
  TMillBlank blank;
  if (TShapedMaterial* stock = job.GetPart()->GetShapedMaterial()) {
    blank.X = stock->Width;
    blank.Y = stock->Length;
    blank.Z = stock->Thickness;
  }
  return blank;
}

}  // namespace program_test
