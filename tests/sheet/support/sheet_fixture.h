// The sheet machines on a plain shop: the router made as the shop makes it, a six-view design
// whose lines ask the plain works object for their parameters, helpers that draw the router's
// outlines and holes with a cut kind, the plain job the experts read, and the laser stand-in
// whose partial-cut depth the line texts name.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "drawing/circular.h"
#include "drawing/drawing_classes.h"
#include "drawing/group.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/straight.h"
#include "experts/support/expert_dialogs.h"
#include "experts/support/plain_job.h"
#include "experts/support/test_expert.h"
#include "machines/support/plain_shop.h"
#include "machines/support/plain_works.h"
#include "sheet/router_cnc.h"
#include "sheet/sheet_kinds.h"
#include "sheet/sheet_params.h"

inline constexpr std::uint8_t kRouterLine = mtRouterCNC;

// A laser on the sheet base, with the partial-cut depth the test gives.
class DepthLaser : public CSheetMachine {
public:
  DepthLaser(IMachineOwner& owner, std::int32_t mti, double depth) : CSheetMachine(owner, mti) {
    FMTT = mtLaserCutter;
    FPartialCutDepth = depth;
  }
};

class SheetTest : public MachinesTest {
protected:
  SheetTest() {
    RegisterDrawingClasses();
    RegisterSheetMachineKinds();
    owner.Design = design.get();
    router = NewMachine<CRouterCNC>(owner, 27);
    owner.Shop[mtRouterCNC] = router.get();
    works.Machines[mtRouterCNC] = router.get();
    works.Current = kRouterLine;
    job.Part.Design = job.Part.Manufacturing = job.Part.ThreeD = design.get();
  }

  // The router made anew (it reads its fabricator records when made).
  void RemakeRouter() {
    router = NewMachine<CRouterCNC>(owner, 27);
    owner.Shop[mtRouterCNC] = router.get();
    works.Machines[mtRouterCNC] = router.get();
  }
  // A new empty design in place of the one drawn so far.
  void FreshDesign() {
    design = MakeDesign();
    owner.Design = job.Part.Design = job.Part.Manufacturing = job.Part.ThreeD = design.get();
  }

  CMachineDrawingContainer* Top() { return dynamic_cast<CMachineDrawingContainer*>(design->GetContainer(0)); }

  // The lines' parameters (the group's first member's are the group's).
  static CSheetParams& Params(CDrawingPrim* item) { return *SheetParamsOfItem(item); }
  // Every member's parameters, as the line panel sets them for a selection.
  static void SetKind(CDrawingPrim* item, int kind) {
    for (int i = 0; i < item->GetItemsCount(); ++i) {
      CSheetParams* params = SheetParamsOfItem(item->GetItem(i));
      if (params == nullptr) continue;  // a line of another machine
      CSheetParams& p = *params;
      switch (kind) {
        case kPartialDepthCut: p.SetDepth(0.5, 0.5); break;
        case kSecondFractionCut: p.SetSecondFraction(3, 0.3); break;
        case kZeroDepthCut: p.SetZeroDepth(0.0); break;
        default: p.SetThroughCut(true); break;
      }
    }
  }

  // A closed outline of straights through the points, as one group of the router.
  CGroup* Polygon(const std::vector<T2DPoint>& points, int kind = kThroughCut, std::uint8_t code = kRouterLine) {
    std::vector<CGraphic*> lines;
    for (std::size_t i = 0; i < points.size(); ++i) {
      const T2DPoint& a = points[i];
      const T2DPoint& b = points[(i + 1) % points.size()];
      CGraphic* line = Top()->AddStraightForMachine(code, true, a.x, a.y, b.x, b.y);
      SetUndoTracked(line, true);
      lines.push_back(line);
    }
    CGroup* group = Top()->NewGroupFromItems(lines.data(), static_cast<int>(lines.size()));
    SetUndoTracked(group, true);
    group->SetLineMachineTool(code);
    SetKind(group, kind);
    return group;
  }
  CGroup* Rectangle(double x0, double y0, double x1, double y1, int kind = kThroughCut,
                    std::uint8_t code = kRouterLine) {
    return Polygon({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, kind, code);
  }
  CCircle* Circle(double cx, double cy, double r, int kind = kThroughCut, std::uint8_t code = kRouterLine) {
    CCircle* circle = Top()->AddCircleForMachine(code, true, cx, cy, r);
    SetUndoTracked(circle, true);
    SetKind(circle, kind);
    return circle;
  }

  std::unique_ptr<CMachineCollectionDrawingContainer> design = MakeDesign();
  PlainWorks works;
  ScopedMachineWorks installedWorks{&works};
  std::unique_ptr<CRouterCNC> router;
  PlainJob job;
  ScopedExpertJob installedJob{&job};
  ExpertDialogs dialogs;
  ScopedDialogs scopedDialogs{&dialogs};
};
