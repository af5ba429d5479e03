// What the drawing model needs of the parameters of sheet-cutting lines (punches, laser,
// waterjet, wire EDM, router): the kind of cut. The sheet machines' parameter class implements it
// beside CMachineParams.
#pragma once

#include "drawing/machine_params.h"

// Cut kinds of a sheet-cutting line.
inline constexpr int kThroughCut = 0;          // the line cuts through the sheet
inline constexpr int kPartialDepthCut = 1;     // partial depth (engraving): the cut stops inside the sheet
inline constexpr int kSecondFractionCut = 2;   // a through cut with a second fraction and a repeat count
inline constexpr int kZeroDepthCut = 3;        // the line does not cut into the sheet at all

class ISheetLineParams {
public:
  virtual ~ISheetLineParams() = default;
  // One of the kinds above; only kThroughCut leaves a clean cut edge through the sheet.
  virtual int GetCutKind() = 0;
};

// The sheet-cutting parameters of a line, or null when its parameters are of another kind.
inline ISheetLineParams* SheetParamsOf(CMachineParams* params) { return dynamic_cast<ISheetLineParams*>(params); }
