// The expert of the CNC turret punch. Every line is punched hit by hit with the fabricator's
// catalogue tools, so on top of the punch and sheet checks it asks the punching information
// which tool would make each line: a line too small for the fabricator machine's smallest
// punchable radius or straight, and a line no tool punches, are errors; convex curves (slow to
// nibble) get a notice that does not block pricing; a sheet thicker than the milling advice gets
// that advice in an analysis. Convex arcs are left out of the sheet's arc-size check, and the
// material check admits plastics only at a fabricator machine that allows them (property 48).
#pragma once

#include <functional>
#include <unordered_set>

#include "sheet/cnc_punching_info.h"
#include "sheet/punch_expert.h"

class CArc;
class CCNCPunch;

class CCNCPunchExpert : public CBasicPunchExpert {
public:
  explicit CCNCPunchExpert(CMachineTool& machine);

  // The spline check (per view), the sheet checks, then the notices and checks of the punch.
  void RegisterDesignChecks() override;
  // The sheet preparation, then the convex arcs of every region of the machine.
  void PrepareRun() override;
  void FinishRun() override;
  bool IsArcSizeChecked(CArc* arc) override;
  // Replaces the common compatibility test: a plastic (material class 2) only where the
  // fabricator machine's integer property 48 is 1.
  bool CheckMaterialCompatibility() override;
  void GetGeneralToleranceName(AnsiString& text) override;

  // One notice with every convex arc of the outer regions.
  bool AdviseConvexCurves();
  // The first line smaller than the fabricator machine's smallest punchable radius
  // (property 49) or straight (property 50).
  bool CheckLinesLargeEnough();
  // The first line no catalogue tool punches.
  bool CheckToolAvailable();
  // A sheet thicker than "MaxHeightToAdviseMillingInstead" is better milled.
  bool AdviseMillForThickMaterial();

  CCNCPunch& GetCNCPunch() const { return *FCNCPunch; }

private:
  // Whether the step holds for every member of the sheet's regions, given with its punching; the
  // walk stops at the first member it fails (which it has reported).
  bool EveryMemberPasses(const std::function<bool(CDrawingPrim*, const TCNCPunchPrimitiveInfo&)>& step);

  CCNCPunch* FCNCPunch;
  std::unordered_set<const CArc*> FConvexArcs;
};
