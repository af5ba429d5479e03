// The sheet expert on a router whose limits and switches the test sets: the expert runs one of
// its checks as a validation runs it and gives the errors the check kept.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "sheet/sheet_expert.h"
#include "support/runnable_expert.h"
#include "support/sheet_fixture.h"

// The sheet expert, runnable, with the outer regions its last run found.
class RunnableSheetExpert : public CRunnableExpert<CSheetExpert> {
public:
  using CRunnableExpert<CSheetExpert>::CRunnableExpert;
  CDrawingPrim* OuterRegionFound(int index) const { return FOuterRegions.at(static_cast<std::size_t>(index)); }
};

// A router whose limits the test gives; those left unset are the sheet base's.
class LimitRouter : public CRouterCNC {
public:
  LimitRouter(IMachineOwner& owner, std::int32_t mti) : CRouterCNC(owner, mti) {
    FExpertClass = [](CMachineTool& machine) { return std::make_unique<RunnableSheetExpert>(machine); };
  }
  double GetBoundingRegionThinLimit() override {
    return BoundLimit ? *BoundLimit : CRouterCNC::GetBoundingRegionThinLimit();
  }
  double GetInnerRegionThinLimit() override { return InnerLimit ? *InnerLimit : CRouterCNC::GetInnerRegionThinLimit(); }
  double GetMinInnerRegionDistance() override { return InnerDistance; }
  double GetMinBoundaryDistance() override { return BoundaryDistance; }
  void SetMaxRadius(double mm) { FMaxRadius = mm; }
  void SetSwitches(bool narrowErrors, bool distanceErrors) {
    MachineOptions.Expert[3] = narrowErrors;
    MachineOptions.Expert[4] = distanceErrors;
  }

  std::optional<double> BoundLimit, InnerLimit;
  double InnerDistance = 0.0, BoundaryDistance = 0.0;
};

class SheetExpertTest : public SheetTest {
protected:
  SheetExpertTest() { MakeRouter(); }
  // The router made anew with the switches given (an expert copies them when it is made).
  void MakeRouter(bool narrowErrors = false, bool distanceErrors = false) {
    limits = NewMachine<LimitRouter>(owner, 27);
    limits->SetSwitches(narrowErrors, distanceErrors);
    owner.Shop[mtRouterCNC] = limits.get();
    works.Machines[mtRouterCNC] = limits.get();
  }
  RunnableSheetExpert& Expert() {
    auto* expert = dynamic_cast<RunnableSheetExpert*>(limits->GetExpert());
    expert->UseDesign();
    return *expert;
  }
  static std::vector<CDrawingPrim*> Lines(const TExpertError& error) {
    std::vector<CDrawingPrim*> lines;
    for (int i = 0; i < error.GetErrorPrimsCount(); ++i) lines.push_back(error.GetErrorPrimRecord(i).Prim);
    return lines;
  }

  std::unique_ptr<LimitRouter> limits;
};
