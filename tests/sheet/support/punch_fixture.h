// The fixed-tool punch on the plain shop of the sheet tests: the composite made as the shop
// makes it (code 1, run 3, tool 2), its lines drawn in the Top view, the tool steel D2 and the
// holder steel (raw material 91) among the part's materials, and the press's fabricator
// machines.
#pragma once

#include <memory>
#include <vector>

#include "machines/costing_texts.h"
#include "sheet/punch_fixed.h"
#include "support/line_recorder.h"
#include "support/sheet_fixture.h"

inline constexpr std::uint8_t kPunchLine = mtPunch;

class PunchTest : public SheetTest {
protected:
  PunchTest() {
    TRawMaterial d2;
    d2.Code = 91;
    d2.Name = "Tool steel D2";
    d2.Density = 0.278;
    d2.PunchToolMaterial = "D2";
    owner.Materials.emplace(91, d2);
    punch = NewMachine<CPunch>(owner, 3);
    owner.Shop[mtPunch] = punch.get();
    works.Machines[mtPunch] = punch.get();
    works.Current = kPunchLine;
  }

  CPunchFixedRun& Run() const { return dynamic_cast<CPunchFixedRun&>(*punch->RunMachine()); }
  CPunchFixedTool& Tool() const { return dynamic_cast<CPunchFixedTool&>(*punch->ToolMachine()); }

  // A plate of the punch with round holes (centre x, centre y, radius).
  CGroup* Plate(double width, double height) { return Rectangle(0, 0, width, height, kThroughCut, kPunchLine); }
  CCircle* Hole(double x, double y, double r) { return Circle(x, y, r, kThroughCut, kPunchLine); }

  std::unique_ptr<CPunch> punch;
};
