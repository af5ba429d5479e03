// The expert of the tapping machine: every tapping line must be a circle, match a tap of the
// cutting-tool catalogue and have the hole it threads, and its thread must suit the hole, the
// pitch and the tap. A missing or misplaced hole, and a thread on a boss or without a usable
// hole, can be corrected automatically, one undo step each.
#pragma once

#include "experts/common_expert.h"

class CTap;
class CTapParams;

class CTapExpert : public CExpert {
public:
  explicit CTapExpert(CMachineTool& machine);

  // Exactly the four tapping checks, per view; none of the common design checks.
  void RegisterDesignChecks() override;
  // The common line checks do not run for tapping lines.
  void RegisterLineChecks() override {}

  bool CheckTapAvailable();
  bool CheckHolePresent();
  bool CheckMillThreadDepth();
  bool CheckThreadLength();

private:
  CTap& Tap() { return *FTap; }
  // The tapping regions of the view being checked, in region order.
  std::vector<CDrawingPrim*> TappingRegions();
  // The corrections: a hole of the tap's drill diameter made under the tapping circle, the
  // tapping line removed, the hole moved onto the tapping circle's centre and resized.
  bool CreateHole(CDrawingPrim* tapLine, double diameter);
  void RemoveTapLine(CDrawingPrim* tapLine);
  void FixHole(CDrawingPrim* tapLine, CDrawingPrim* hole, double diameter);

  CTap* FTap;
};
