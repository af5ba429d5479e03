// The manufacturability expert of the sheet-cutting machines: on top of the common machine
// checks, circles and arcs too small or too large for the machine, material too narrow for its
// thickness, regions too close to each other and lines shorter than the machine's accuracy; and
// for the kinds that register them, sharp corners and the advice to put several designs on one
// sheet. The router uses it as it is; the punch and beam-cutter experts derive from it.
//
// Every limit comes from the sheet machine; a limit of 0 switches its test off. Whether a narrow
// place or a short distance is an error or advice is the machine's to say (its expert switches
// 3 and 4). Only through cuts take part in the line checks, the narrow places and the distances.
#pragma once

#include <memory>
#include <unordered_set>
#include <vector>

#include "experts/common_expert.h"
#include "regions/region_analyzer.h"

class CArc;
class CSheetMachine;

class CSheetExpert : public CExpert {
public:
  explicit CSheetExpert(CMachineTool& machine);

  // ---- overrides
  // The common checks, then (all at the design level) the circle and arc sizes, the narrow
  // places, the distances between regions and the lines above the machine's accuracy.
  void RegisterDesignChecks() override;
  // The common test, and the region is a through cut.
  bool AcceptsItem(CDrawingPrim* item) override;
  // The outer regions of the drawing examined, then the machine's heights on the part's
  // manufacturing copy.
  void PrepareRun() override;
  void FinishRun() override;

  // ---- the sheet checks
  // Whether the arc takes part in the size check (every arc here).
  virtual bool IsArcSizeChecked(CArc* arc);
  virtual bool CheckNarrowRegions();
  virtual bool CheckDistanceBetweenRegions();
  virtual bool CheckCircleAndArcSizes();
  virtual void GetNarrowRegionMessage(AnsiString& text);
  virtual void GetLineDistanceMessage(AnsiString& text);
  virtual void GetSmallCircleMessage(AnsiString& text);
  virtual void GetSmallArcMessage(AnsiString& text);

  // ---- checks the kinds register themselves
  // The first region with a corner under 90 degrees on its material side, at that corner.
  // (Hides the common expert's corner test, which looks for any sharp corner.)
  bool CheckSharpCorners();
  // A design of one piece is told that several designs on one sheet cost less.
  bool AdviseSeveralDesigns();

  CSheetMachine& GetSheetMachine() const { return *FSheetMachine; }

protected:
  // The machine's regions in the examined drawing, in the view's order.
  std::vector<CDrawingPrim*> SheetRegions();
  bool IsOuterRegion(CDrawingPrim* region) const { return FOuterRegionSet.count(region) != 0; }
  static bool IsThroughCut(CDrawingPrim* region);
  // Clears the lines and points of the pending error, so that a check reporting several
  // findings gives each its own.
  void BeginNextReport();

  // Set when a region of the machine is a through cut (nothing reads it yet).
  bool FHasThroughCut = false;
  // The outer regions of the examined drawing, during a run.
  std::vector<CDrawingPrim*> FOuterRegions;
  std::unordered_set<CDrawingPrim*> FOuterRegionSet;
  CSheetMachine* FSheetMachine;
  C2DAnalyzer FAnalyzer;
};
