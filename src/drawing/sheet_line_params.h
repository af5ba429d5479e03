// What the drawing model needs of the parameters of sheet-cutting lines (punches, laser,
// waterjet, wire EDM, router): the kind of cut. The sheet machines' parameter class implements it
// beside CMachineParams.
#pragma once

#include "drawing/machine_params.h"

// Cut kinds of a sheet-cutting line.
inline constexpr int kPartialDepthCut = 1;  // engraving: the cut does not go through the sheet

class ISheetLineParams {
public:
  virtual ~ISheetLineParams() = default;
  // 1 for a partial-depth cut (engraving), 2 or 3 for cuts through the sheet.
  virtual int GetCutKind() = 0;
};

// The sheet-cutting parameters of a line, or null when its parameters are of another kind.
inline ISheetLineParams* SheetParamsOf(CMachineParams* params) { return dynamic_cast<ISheetLineParams*>(params); }
