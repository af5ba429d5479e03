// The cutting order of the lines of one machine-tool type in a view: a nearest-first walk from
// the origin over whole chains, every line of a closed chain turned to the direction of
// travel, the outer contour of the part (the view's outermost region, whatever touches it and
// even when it is one circle) last. The order is left in the view's primitive list:
// each line, in cutting order, is moved to the end of it.
#pragma once

#include <cstdint>

#include "foundation/lists.h"
#include "geometry/point.h"

class CDrawingContainer;
class CGraphic;
class COpenedLine;

// One line of the sequence and the end at which it is entered: 0 its first end, 1 its second
// (it has then been reversed).
struct TPrimitiveWithKeyPoint {
  CGraphic* Primitive = nullptr;  // not owned
  std::int32_t KeyPoint = 0;
};

class CPrimsWithKeyPointsList : public TListT<TPrimitiveWithKeyPoint> {
public:
  CPrimsWithKeyPointsList() : TListT<TPrimitiveWithKeyPoint>(true, true) {}
};

class CCEMachineOptimizer {
public:
  CCEMachineOptimizer();
  ~CCEMachineOptimizer();
  CCEMachineOptimizer(const CCEMachineOptimizer&) = delete;
  CCEMachineOptimizer& operator=(const CCEMachineOptimizer&) = delete;

  void ResetPosition();
  void Optimize(CDrawingContainer* view, std::uint8_t machineToolType);

  // The line of the list whose end is nearest the point (a later one within 0.0001 of the
  // best wins); point becomes the exit end. -1 when none qualifies.
  void FindNearestEntry(TListT<CGraphic>& work, T2DPoint& point, std::int32_t& keyPoint, int& index);
  void OrderClosedChain(TListT<CGraphic>& work, CPrimsWithKeyPointsList& entries);
  // end 1: entered at the chain's first free end; 2: at its last.
  void EmitOpenChain(COpenedLine* chain, int end);
  double DistanceToNearerEnd(CGraphic* line);

  double CurrentX = 0.0;
  double CurrentY = 0.0;
  TListT<CGraphic> WorkList{false, true};
  CPrimsWithKeyPointsList Entries;
  CDrawingContainer* View = nullptr;
};
