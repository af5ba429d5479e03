// The price calculator of the beam cutters (laser, water jet, and the wire EDM after them). It is
// the sheet calculator with the machine's run time of one part: the pierces, the cut along the
// lines at the material's cutting speed, the turns at sharp corners and the slews between the
// lines, less what copies of the part save by sharing edges when they are cut side by side. The
// run time is explained as a grid in the price breakdown and as lines of the fabricator
// information.
#pragma once

#include <cstdint>

#include "sheet/sheet_price_calc.h"

class CBeamCutter;
class CDrawingPrim;

// The figures of one part's run time (lengths in mm, speeds in metres per minute, times in
// minutes).
struct TBeamRunTime {
  int Pierces = 0;
  int CutLines = 0;
  int Turns = 0;
  double CutLength = 0.0;
  double SlewLength = 0.0;
  double SharedLength = 0.0;
  double CuttingSpeed = 0.0;
  double SlewSpeed = 0.0;
  double PierceSeconds = 0.0;
  double TurnSeconds = 0.0;
  double CutMinutes = 0.0;
  double Saving = 0.0;
  double SlewMinutes = 0.0;
  double PierceMinutes = 0.0;
  double TurnMinutes = 0.0;
  double TotalMinutes = 0.0;
};

class CBeamCutterPriceCalc : public CSheetPriceCalc {
public:
  explicit CBeamCutterPriceCalc(CMachineTool& machine);

  // Hours for one part (or set); explained while RunTimeInfoOn, written to the fabricator
  // information while FabInfoRunTimeOn.
  double CalcPartRunTime(TRunTimeExtra& extra) override;
  bool HasRunTimeBreakdown() override { return true; }
  // Hours to set up and remove one part: twice half the stock's diagonal at the slew speed.
  virtual double CalcPositioningTime();

  // The figures behind the last run time.
  const TBeamRunTime& LastRunTime() const { return FLast; }

protected:
  // Whether the region is a hole the tapping machine taps (and this machine then only pierces).
  bool IsTappedHole(CDrawingPrim* region);

  TBeamRunTime FLast;
};
