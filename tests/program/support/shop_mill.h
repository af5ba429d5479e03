// The running program's mill, and the tolerances its sample fabricators offer, so that a milled
// design's specifications pass.
#pragma once

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "app/ui/main_form.h"
#include "drawing/group.h"
#include "drawing/machine_drawing_container.h"
#include "jobs/job.h"
#include "jobs/part.h"
#include "jobs/vellworks.h"
#include "machines/machine_types.h"
#include "mill/mill.h"
#include "program/support/ordered_part.h"

namespace program_test {

inline CMill* ShopMill() { return dynamic_cast<CMill*>(Vellworks->MachineToolByMTT(mtMill)); }

// The tests' 120 x 80 mm mill plate at the origin, its lines the height high.
inline CGroup* MillPlate(CMachineDrawingContainer& top, double height) {
  CGroup* plate = top.AddRectangle(true, false, {0, 0}, {120, 80});
  plate->SetLineMachineTool(mtMill);
  for (int i = 0; i < plate->GetItemsCount(); ++i) plate->GetItem(i)->SetHeight(1, height);
  return plate;
}

inline void TakeOfferedTolerances(CMill& mill) {
  std::vector<double> tolerances;
  mill.GetDistinctPropertyValues(11, tolerances);
  ASSERT_FALSE(tolerances.empty());
  mill.FAccuracy = tolerances.back();
  tolerances.clear();
  mill.GetDistinctPropertyValues(12, tolerances);
  ASSERT_FALSE(tolerances.empty());
  mill.FFaceChangeAccuracy = tolerances.back();
}

// The job's part milled on the shop's mill: the lines drawn on the Top view, a customer, the
// stock of aluminium the given thickness, the mill taking the tolerances it offers. The mill, or
// null when the part's machines were not taken or the shop has none.
inline CMill* MillTheDrawnPart(CJob& job, double stock) {
  GiveJobCustomerAndMaterial(job, stock, 1);
  if (!MainForm->Works()->UpdateUsedMachines()) return nullptr;
  CMill* mill = ShopMill();
  if (mill != nullptr) TakeOfferedTolerances(*mill);
  return mill;
}

// What the sequencer would make of a plate: on the top face a 1/2 in end mill roughs for 7
// minutes and the face mill finishes for 2, held in one mill vise; the recommended fixtures are
// the test's.
class PlateSequence : public IMillOperationSequence {
public:
  explicit PlateSequence(std::vector<AnsiString> recommended) : Recommended(std::move(recommended)) {}
  void Build() override {}
  TMillSequenceTiming CalculateTiming() override {
    TMillSequenceTiming timing;
    for (const TMillPass& pass : Passes()) {
      timing.Work += pass.Timing.Cutting;
      timing.Idle += pass.Timing.Rapid;
      timing.ToolChange += pass.Timing.ToolChange;
      timing.Total += pass.Timing.Total;
      timing.Moves += pass.Moves;
    }
    return timing;
  }
  std::int32_t CountNCWords() override { return 40; }
  int GetPassCount(std::uint8_t face) override { return face == 0 ? 2 : 0; }
  TMillPass GetPass(std::uint8_t face, int index) override { return Passes().at(face == 0 ? index : 99); }
  void GetFixtures(std::uint8_t face, std::vector<TFixtureType>& fixtures) override {
    fixtures.clear();
    if (face == 0) fixtures.push_back(TFixtureType{});
  }
  std::vector<AnsiString> GetRecommendedFixtures() override { return Recommended; }

  static std::vector<TMillPass> Passes() {
    std::vector<TMillPass> passes(2);
    passes[0].ToolCode = 3;
    passes[0].CutLength = 2000;
    passes[0].Timing = {400, 15, 5, 420};
    passes[0].Moves = 30;
    passes[1].ToolCode = 7;
    passes[1].CutLength = 600;
    passes[1].Timing = {100, 15, 5, 120};
    passes[1].Moves = 10;
    return passes;
  }

private:
  std::vector<AnsiString> Recommended;
};

// Stands in for operation planning: it builds the mill's sequence of the part being checked.
class SequencingAssigner : public IOperationAssigner {
public:
  explicit SequencingAssigner(CMill& mill) : Mill(mill) {}
  void AssignOperations(std::int32_t) override {
    CCollectionDrawingContainer* design = Vellworks->GetJob()->GetPart()->GetManufacturingDrawing();
    Mill.BuildOperationSequence(design != nullptr ? *design : *Vellworks->GetDesign());
  }
  CMill& Mill;
};

}  // namespace program_test
