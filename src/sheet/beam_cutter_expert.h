// The expert of the beam cutters (laser and water jet; the wire EDM's derives from it). A beam
// cuts any shape along the line, so instead of tool checks it tests what the beam cannot do:
// circles smaller than the smallest radius at this thickness, sheets thicker than the
// fabricator's machine cuts, materials without a cutting speed, an edge finish finer than the
// machine achieves and, in an analysis, corners and arcs tighter than the material's rounding
// radius. The sheet expert's region checks stay.
#pragma once

#include "sheet/sheet_expert.h"

class CBeamCutter;

class CBeamCutterExpert : public CSheetExpert {
public:
  explicit CBeamCutterExpert(CMachineTool& machine);

  // The sheet checks, then the specifications, tolerances, edge finish, cutting speed, the
  // rounding advice and the advice to combine designs.
  void RegisterDesignChecks() override;
  // The machine's thickness limit for the material first, then the common check.
  bool CheckThicknessForHeight() override;
  void GetGeneralToleranceName(AnsiString& text) override;
  // Small circles only, each reported by itself; arcs are not tested.
  bool CheckCircleAndArcSizes() override;
  void GetSmallCircleMessage(AnsiString& text) override;

  bool CheckEdgeFinish();
  virtual bool CheckMaterialCutSpeed();
  // Advice where corners or arcs are tighter than the material's rounding radius; passes when
  // the current material has none.
  bool CheckRoundingRadius();
  // The radius the rounding advice recommends for the current material (mm), 0 without one.
  double RecommendedRoundingRadius();

protected:
  CBeamCutter& BeamCutter() const { return *FBeamCutter; }

private:
  CBeamCutter* FBeamCutter;
};
