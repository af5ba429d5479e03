// The price calculator of the CNC turret punch. Before the template's steps it walks every CNC
// punch region of the Top view, asks the punching information how the region (or each line of an
// irregular one) is punched, and adds up the hits, the punching time at the fabricator machine's
// seconds per hit, and the distinct tools used. The punching time is the run time of one part;
// every distinct tool adds its mounting time to the job setup; the hits are what the machine's
// specification lines show. When copies of the part are punched side by side from one sheet, the
// lines of an irregular outline that lie on the parts' bounding box are shared with the
// neighbours, and only their share still cut is timed.
#pragma once

#include <cstdint>
#include <vector>

#include "sheet/punch_price_calc.h"

class CCNCPunch;
struct TCNCPunchTool;

// What the last calculation punched, for one part.
struct TCNCPunchToolsUsingInfo {
  double Hits = 0.0;
  double Time = 0.0;     // hours
  // Metric tons: the bound fabricator machine's press (the largest of the enabled ones without one).
  double Tonnage = 0.0;
  // The distinct tools, each once, in the order of first use.
  std::vector<const TCNCPunchTool*> Tools;
};

class CCNCPunchPriceCalculator : public CBasicPunchCalculator {
public:
  explicit CCNCPunchPriceCalculator(CMachineTool& machine);

  using CBasicPunchCalculator::Calculate;
  // The regions' punching (except in mode 4, which prices no machining), then the template.
  void Calculate() override;
  // The punching time of the last calculation; the run-time breakdown shows it as "Machining".
  double CalcPartRunTime(TRunTimeExtra& extra) override;
  bool HasRunTimeBreakdown() override { return true; }
  // The punching computed afresh for the bound record, then its breakdown.
  double CalcRunTimeInto(CInfoCollection* collection) override;
  // The template's job setup, and the mounting of every distinct tool.
  void CalcJobSetup(TMfgCost& cost) override;
  // 60 / property 36 (seconds per hit) strokes per minute and the tonnage of property 31, both of
  // the bound fabricator machine; a hit time not within (0, 60] seconds is the price file's
  // error. The cut length does not matter to a turret.
  TPunchingRate CalcPunchingRate(double cutLengthMm) override;

  // Walks the regions of the Top view and fills the tools-using information.
  void CalculateRegionsPunching();
  // Hours: "ExtraTimePerDifTools" seconds for each distinct tool used, with its breakdown row.
  double GetUsedToolsSetupTime();
  const TCNCPunchToolsUsingInfo& GetToolsUsingInfo() const { return FToolsInfo; }

private:
  void AddTool(const TCNCPunchTool* tool);

  CCNCPunch& FCNCPunch;
  TCNCPunchToolsUsingInfo FToolsInfo;
};
