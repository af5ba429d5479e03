// What the part and the job ask of two machine kinds of later subsystems: the mill (how it
// machines the part) and the bender (its bend lines). The kinds implement these beside their
// machine; the part finds them on the shop's machine of the code, and a machine without them
// answers as a machine that does neither.
#pragma once

#include <vector>

class CDrawingContainer;
class CDrawingPrim;

class IMillPartFacts {
public:
  virtual ~IMillPartFacts() = default;
  // The part is turned, or milled with every surface machined: no stock tolerance applies.
  virtual bool AreAllSurfacesMachined() = 0;
  // The height of the part as drawn for the mill.
  virtual double GetDrawnPartHeight() = 0;
  // The mill turns the part (lathe work).
  virtual bool IsTurned() = 0;
  // The customer allows machining on a manual (non-CNC) machine.
  virtual bool AllowsManualMachining() = 0;
};

class IBendLineSource {
public:
  virtual ~IBendLineSource() = default;
  // Appends the bend lines of a view.
  virtual void GetBendLines(std::vector<CDrawingPrim*>& lines, CDrawingContainer* view) = 0;
};
