// The part geometry's bend services as a test drives them: the folding test answers what the test
// says and counts its calls; the repair moves the line it is given onto the ends the test names
// (remembering which line and on which thread); the edge-to-edge test answers what the test says.
#pragma once

#include <thread>

#include "drawing/straight.h"
#include "foundation/adv_thread.h"
#include "forming/bend_geometry.h"
#include "geometry/point.h"

class PlainBendGeometry : public IBendGeometry {
public:
  bool CheckBendToolCollision(CCollectionDrawingContainer* design, CMachineWorks*, double toolWidth) override {
    ++Collisions;
    LastDesign = design;
    LastToolWidth = toolWidth;
    return Blocked;
  }
  bool AdjustBendLineToRegionEdges(CStraight* line) override {
    Adjusted = line;
    AdjustedOnMainThread = IsMainThread();
    if (!RepairWorks || line == nullptr) return false;
    line->SetStartPoint(RepairStart.x, RepairStart.y);
    line->SetEndPoint(RepairEnd.x, RepairEnd.y);
    return true;
  }
  bool LineCrossesRegionEdgeToEdge(CDrawingPrim*, CDrawingPrim*) override { return EdgeToEdge; }

  bool Blocked = false;
  int Collisions = 0;
  CCollectionDrawingContainer* LastDesign = nullptr;
  double LastToolWidth = 0.0;
  bool RepairWorks = true;
  T2DPoint RepairStart{0, 0}, RepairEnd{0, 0};
  CStraight* Adjusted = nullptr;
  bool AdjustedOnMainThread = false;
  bool EdgeToEdge = true;
};

// Installs the geometry for its life.
class ScopedBendGeometry {
public:
  explicit ScopedBendGeometry(IBendGeometry* geometry) : before_(SetBendGeometry(geometry)) {}
  ~ScopedBendGeometry() { SetBendGeometry(before_); }
  ScopedBendGeometry(const ScopedBendGeometry&) = delete;
  ScopedBendGeometry& operator=(const ScopedBendGeometry&) = delete;

private:
  IBendGeometry* before_;
};
