// A design of the real mill's lines in six views, for the builders that read a part's views:
// mill regions at heights, and the generated groups a builder leaves in a view.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "drawing/circular.h"
#include "drawing/collection.h"
#include "drawing/collection_operations.h"
#include "drawing/drawing_classes.h"
#include "drawing/group.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/machine_services.h"
#include "drawing/straight.h"
#include "mill/mill_params.h"
#include "mill/support/milled_design_works.h"
#include "millops/mill_operation_params.h"

class MilledDesign : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterDrawingClasses();
    RegisterMillParamsClass();
    InstallMillOperationParams();
    SetMachineWorks(&works);
    for (int i = 0; i < 6; ++i) design.AddContainer();
  }
  void TearDown() override {
    design.Clear();
    SetMachineWorks(nullptr);
    RemoveMillOperationParams();
  }
  CMachineDrawingContainer& View(int i) { return *GetMachineView(design, i); }

  // A mill rectangle at the absolute height.
  CGroup* Rect(int view, double x0, double y0, double x1, double y1, double height) {
    CGroup* g = View(view).AddRectangle(true, false, T2DPoint{x0, y0}, T2DPoint{x1, y1});
    g->SetLineMachineTool(mttMill);
    g->SetHeight(1, height);
    return g;
  }
  CCircle* Circle(int view, double cx, double cy, double r, double height) {
    CCircle* c = View(view).AddCircleForMachine(mttMill, true, cx, cy, r);
    c->SetHeight(1, height);
    return c;
  }
  static CMillParams* Params(CDrawingPrim* item) { return dynamic_cast<CMillParams*>(item->GetMachineParams()); }

  // The groups a builder generated in the view (auxiliary and linked, no copy source).
  std::vector<CGroup*> Generated(int view) {
    std::vector<CGroup*> groups;
    CMachineDrawingContainer& v = View(view);
    for (int i = 0; i < v.GetGroupObjCount(); ++i) {
      CGroup* g = v.GetGroupObj(i);
      if (g->Auxiliary && g->Linked && g->CopySourceIdent == -1) groups.push_back(g);
    }
    return groups;
  }
  // The corners of a generated group's straights, in member order (each straight's start).
  static std::vector<T2DPoint> Corners(CGroup* group) {
    std::vector<T2DPoint> points;
    for (int i = 0; i < group->GetItemsCount(); ++i)
      if (auto* s = dynamic_cast<CStraight*>(group->GetItem(i))) points.push_back(s->GetStartPoint());
    return points;
  }
  static void Box(CDrawingPrim* item, double (&b)[4]) { item->GetBounds(b[0], b[1], b[2], b[3]); }

  MilledDesignWorks works;
  CMachineCollectionDrawingContainer design;
};
