// What the drawing tools need of the bender and the tapper: the notes written beside bend lines
// and tapped holes, and the conversion of threads that old designs cut into the edges of milled
// holes into tapping lines. The forming machines implement it and install it at start-up; until
// then none is installed: no bend or tap notes are made, and tapped edges are left as they are.
#pragma once

#include "foundation/thread_spec.h"
#include "foundation/types.h"

class CMachineDrawingPrim;

class IBendTapServices {
public:
  virtual ~IBendTapServices() = default;
  // The inside radius of the bender's bends (mm).
  virtual double GetBenderInsideRadius() = 0;
  // The bend angle (radians) of a bend line's bender settings.
  virtual double GetBendAngle(CMachineDrawingPrim* bendLine) = 0;
  // The tap that matches the hole, as the tapper describes it (empty when no tap matches).
  virtual AnsiString GetTapDescription(CMachineDrawingPrim* hole) = 0;
  // Whether the tapper can tap the line as a hole; with copyFlag, auxiliary items count only
  // when they are linked copies.
  virtual bool CanTapHole(CMachineDrawingPrim* line, bool copyFlag) = 0;
  // Gives a tapping line the thread of a mill edge record: the tapping parameters' flag set, the
  // edge's thread, its height and the byte flag that follows the edge's tapped flag.
  virtual void FillTapParams(CMachineDrawingPrim* tapLine, const TMillEdgeParams& edge) = 0;
};

// The installed services, or null.
IBendTapServices* GetBendTapServices();
// Installs the services (null removes them); returns the ones installed before.
IBendTapServices* SetBendTapServices(IBendTapServices* services);

// What the beam cutters' price calculator asks of the tapper: the tapping line that belongs to a
// hole (the hole itself when it is a tapping line, else the tapping circle around it), or null.
// A laser only pierces a hole that will be tapped. The tapper installs it at start-up; until
// then none is installed and no hole is tapped.
class ITapCircleQuery {
public:
  virtual ~ITapCircleQuery() = default;
  virtual CMachineDrawingPrim* GetTapCircle(CMachineDrawingPrim* hole) = 0;
};

// The installed query, or null.
ITapCircleQuery* GetTapCircleQuery();
// Installs the query (null removes it); returns the one installed before.
ITapCircleQuery* SetTapCircleQuery(ITapCircleQuery* query);
