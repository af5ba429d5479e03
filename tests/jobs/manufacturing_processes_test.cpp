// The part's processes: the shop's catalogues, the used list that points into them, the
// processes that are priced, and the mill's turned and milled analysis on real designs.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "drawing/circular.h"
#include "drawing/machine_drawing_container.h"
#include "jobs/machine_facts.h"
#include "jobs/manufacturing_processes.h"
#include "jobs/support/records_fixture.h"

using namespace works_test;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

namespace {

// A process as text: the machine's code, a composite's half as "code:run" or "code:tool", a
// finisher process as "F" and its method.
std::string Label(TManufacturingProcess* process) {
  CMachineTool* machine = process->MT;
  // A half belongs to a composite, so it is labelled with the composite's type code. The pointer
  // comparison below then tells the run half from the tool half, as in "7:run" and "7:tool" for
  // the vacuum mold. This relies on the composite being a run-and-tool machine.
  if (CMachineTool* composite = machine->GetCompositeMachine()) {
    auto* whole = dynamic_cast<CRunAndToolFabricationMachine*>(composite);
    return std::to_string(composite->GetMTT()) + (whole->RunMachine() == machine ? ":run" : ":tool");
  }
  // The finisher's processes share one machine, so only the method ID tells them apart: method 32
  // becomes "F32". A process without a method falls through to its machine's plain code.
  if (process->FinProcessID != nullptr) return "F" + std::to_string(process->FinProcessID->ID);
  return std::to_string(machine->GetMTT());
}

std::vector<std::string> Labels(const std::vector<TManufacturingProcess*>& processes) {
  std::vector<std::string> labels;
  for (TManufacturingProcess* process : processes) labels.push_back(Label(process));
  return labels;
}

class ProcessesTest : public RecordsTest {
protected:
  CManufacturingProcessesManager& Processes() { return Part().GetProcesses(); }
  std::vector<std::string> PricingList() {
    // If the null entry were left in the list, Label would dereference it, so the call must
    // replace the contents rather than append to them.
    std::vector<TManufacturingProcess*> list{nullptr};  // emptied first
    Processes().GetProcessesForPricing(list);
    return Labels(list);
  }
};

// The expected lists fix the order. The tool halves come first in the order of use, then the run
// halves and plain machines, again in the order of use. Vacuum mold, punch and bending therefore
// give 7:tool, 1:tool, 7:run, 1:run, 6.
TEST_F(ProcessesTest, PricingListPutsEveryToolFirstAndSkipsCommentAndExportLines) {
  const struct {
    std::vector<std::uint8_t> Used;
    std::vector<std::string> Priced;
  } cases[] = {
      {{mtMill, mtVacMold}, {"7:tool", "0", "7:run"}},
      // Nothing is dropped as a repeat.
      {{mtLaserCutter, mtLaserCutter}, {"5", "5"}},
      {{mtComment, mtExport}, {}},
      {{mtComment, mtVacMold, mtPunch, mtExport, mtBending}, {"7:tool", "1:tool", "7:run", "1:run", "6"}},
      {{}, {}},
  };
  // The used list has to be replaced on each pass, since the expected labels hold nothing from the
  // case before.
  for (const auto& c : cases) {
    UseMachines(c.Used);
    EXPECT_THAT(PricingList(), ElementsAreArray(c.Priced)) << ::testing::PrintToString(c.Used);
  }
}

// A composite is in use as one machine but is priced through its halves, so the composite's own
// process is refused while both halves are accepted.
TEST_F(ProcessesTest, IsProcessForPricingComparesWithTheMachinesOwnTest) {
  UseMachines({mtComment, mtVacMold});
  // Only method 32 is used. Method 33 has the same machine, so a comparison by machine alone would
  // wrongly accept it in the table below.
  Processes().AddFinishingProcess(32);
  auto& vacMold = Machine<TestComposite>(mtVacMold);
  const struct {
    const char* What;
    TManufacturingProcess* Process;
    bool Priced;
  } cases[] = {
      {"comment lines", Processes().FindMachineProcess(&Machine(mtComment)), false},
      {"the composite as itself", Processes().FindMachineProcess(&vacMold), false},
      {"its run half", Processes().FindDizuProcess(vacMold.RunMachine()), true},
      {"its tool half", Processes().FindDizuProcess(vacMold.ToolMachine()), true},
      {"the used finishing method", Processes().FindFinishingProcess(32), true},
      {"another method of the finisher", Processes().FindFinishingProcess(33), false},
      {"a machine the part does not use", Processes().FindMachineProcess(&Machine(mtLaserCutter)), false},
  };
  for (const auto& c : cases) {
    // The lookups must also find processes that the part does not use. Without this check, a false
    // answer could come from a null process instead of from the pricing rule.
    ASSERT_NE(c.Process, nullptr) << c.What;
    EXPECT_EQ(Processes().IsProcessForPricing(c.Process), c.Priced) << c.What;
  }
}

TEST_F(ProcessesTest, TheCataloguesHoldEveryMachineOnceAndTheFinisherOncePerMethod) {
  Works();
  const int machines = Works().MachineToolsCount();
  // The finisher stands for three processes.
  EXPECT_EQ(Processes().GetMfgProcessesCount(), machines + 2);
  // The halves' catalogue grows by the same two: the finisher is already counted once among the
  // machines and appears three times.
  EXPECT_EQ(Processes().GetDizuProcessesCount(), Works().MTIMachinesCount() + 2);
  std::vector<std::string> finisher;
  for (int i = 0; i < Processes().GetMfgProcessesCount(); ++i)
    if (Processes().GetMfgProcess(i)->MT == &Finisher()) finisher.push_back(Label(Processes().GetMfgProcess(i)));
  // The order matters as well as the content, because adding the finisher as a machine takes its
  // first process, F31.
  EXPECT_THAT(finisher, ElementsAre("F31", "F32", "F33"));

  // The machine's first process, whatever else was used before.
  Part().AddMachine(&Finisher(), -1, false);
  EXPECT_EQ(Label(Processes().GetUsedProcess(0)), "F31");
  EXPECT_TRUE(Processes().AddFinishingProcess(33));
  EXPECT_EQ(Label(Processes().GetUsedProcess(1)), "F33");
  // A method the finisher does not offer adds no empty entry.
  EXPECT_FALSE(Processes().AddFinishingProcess(99));
  EXPECT_EQ(Processes().GetUsedProcessesCount(), 2);
  EXPECT_THAT(PricingList(), ElementsAre("F31", "F33"));

  // This lookup uses another numbering than the labels: type 1 finds the mill, whose label is "0",
  // and type 12 finds the tool half of the vacuum mold, labelled "7:tool". An unknown type gives
  // null.
  EXPECT_EQ(Processes().FindProcessByMachineType(1)->MT, &Machine(mtMill));
  EXPECT_EQ(Processes().FindProcessByMachineType(12)->MT, Machine<TestComposite>(mtVacMold).ToolMachine());
  EXPECT_EQ(Processes().FindProcessByMachineType(99), nullptr);
  // An index equal to the count is one past the end. Access by index throws there, unlike the
  // lookups, which return null.
  EXPECT_THROW(Processes().GetDizuProcess(Processes().GetDizuProcessesCount()), EAssertionFailed);
}

TEST_F(ProcessesTest, ARemovedProcessStaysInTheCatalogueAndComesBackAsTheSameObject) {
  UseMachines({mtMill, mtLaserCutter});
  // The pointer is kept so that the checks below compare identity, not just an equal machine.
  TManufacturingProcess* laser = Processes().GetUsedProcess(1);
  EXPECT_EQ(Processes().RemoveUsedProcess(1), laser);
  EXPECT_EQ(Processes().GetUsedProcessesCount(), 1);
  EXPECT_EQ(Processes().FindMachineProcess(&Laser()), laser);
  EXPECT_EQ(laser->MT, &Laser());
  // Position 0 puts the laser before the mill, which moves to index 1. The list then holds two
  // entries, so 2 is the first index that RemoveUsedProcess refuses.
  Processes().AddUsedProcess(&Laser(), 0);
  EXPECT_EQ(Processes().GetUsedProcess(0), laser);
  EXPECT_EQ(Processes().IndexOfUsedProcess(&Laser()), 0);
  EXPECT_THROW(Processes().RemoveUsedProcess(2), EAssertionFailed);
  EXPECT_THROW(Processes().AddUsedProcess(nullptr, -1), EAssertionFailed);
}

// ---------------------------------------------------------------- turned and milled

// A mill line's parameters with the turned flag.
class TurnedParams : public CMachineParams, public ITurnedLineParams {
public:
  bool IsTurned() override { return Turned; }
  void SetTurned(bool turned) override { Turned = turned; }
  bool Turned = false;
};

// The outer boundary is the region of the largest bounds among the given types.
CDrawingPrim* LargestRegion(CMachineDrawingContainer& view, const std::vector<std::uint8_t>& types) {
  CDrawingPrim* largest = nullptr;
  // Starting below zero lets even a region of zero area be chosen. The strict comparison keeps the
  // first of equal regions, and the result stays null if no region has one of the types.
  double largestArea = -1.0;
  for (std::uint8_t type : types)
    for (int i = 0; i < view.GetRegionCount(type); ++i) {
      CDrawingPrim* region = view.GetRegion(type, i);
      double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
      region->GetBounds(x0, y0, x1, y1);
      if ((x1 - x0) * (y1 - y0) > largestArea) {
        largestArea = (x1 - x0) * (y1 - y0);
        largest = region;
      }
    }
  return largest;
}

class TurnedMilledTest : public ProcessesTest {
protected:
  // The finder is set outside the fixture and would outlast it, so the previous one is kept and
  // put back by the destructor.
  TurnedMilledTest() { previous_ = SetPartOuterRegionFinder(LargestRegion); }
  ~TurnedMilledTest() override { SetPartOuterRegionFinder(std::move(previous_)); }

  CMachineDrawingContainer* View(int index) {
    return dynamic_cast<CMachineDrawingContainer*>(Design().GetContainer(index));
  }
  // A mill circle whose flag starts set, so that clearing shows.
  TurnedParams* Circle(int view, double x, double y, double radius) {
    CCircle* circle = View(view)->AddCircleForMachine(mtMill, true, x, y, radius);
    auto* params = new TurnedParams;
    params->Turned = true;
    // The circle receives the parameters and the tests go on reading them through the returned
    // pointer without deleting them. They use no such pointer after clearing the view that holds
    // its circle.
    circle->ReplaceMachineParams(params, true);
    return params;
  }

private:
  TPartOuterRegionFinder previous_;
};

// In each case, turned is true when at least one line keeps its flag, and milled is true when at
// least one loses it, so a part can be both. The hole at x = 52 is 12 off the centre at 40: it
// loses its flag and makes the part milled, while the outline and the centred hole keep it turned.
TEST_F(TurnedMilledTest, RoundOutlinesWithConcentricHolesAreTurnedAndTheRestMilled) {
  struct Hole {
    int View;
    double X, Y, Radius;
    bool Turned;  // the flag afterwards
  };
  const struct {
    const char* What;
    std::vector<Hole> Lines;  // the first is the outline
    bool Turned, Milled;
  } cases[] = {
      {"a round part with concentric holes",
       {{0, 40, 30, 20, true}, {0, 40, 30, 5, true}, {0, 40, 30, 8, true}},
       true,
       false},
      {"an off-centre hole is milled",
       {{0, 40, 30, 20, true}, {0, 40, 30, 5, true}, {0, 52, 30, 2, false}},
       true,
       true},
      {"only the outline is concentric beside two other mill lines",
       {{0, 40, 30, 20, false}, {0, 30, 30, 2, false}, {0, 50, 30, 2, false}},
       false,
       true},
      {"the outline alone is turned", {{0, 40, 30, 20, true}}, true, false},
      {"a mill line in a side view",
       {{0, 40, 30, 20, true}, {0, 40, 30, 5, true}, {2, 0, 0, 3, false}},
       true,
       true},
      {"nothing turns from the bottom without a round top",
       {{1, 40, 30, 20, false}, {1, 40, 30, 5, false}},
       false,
       true},
  };
  for (const auto& c : cases) {
    // All six views are emptied because the cases also draw in views 1 and 2, and a leftover mill
    // line would change the next result.
    for (int v = 0; v < 6; ++v) View(v)->ClearAll();
    std::vector<TurnedParams*> params;
    for (const Hole& hole : c.Lines) params.push_back(Circle(hole.View, hole.X, hole.Y, hole.Radius));
    // The first case expects the opposite of both starting values, so the analysis must write both
    // results itself.
    bool milled = true, turned = false;
    Processes().AnalyzeTurnedAndMilled(milled, turned);
    EXPECT_EQ(turned, c.Turned) << c.What;
    EXPECT_EQ(milled, c.Milled) << c.What;
    // The parameters were collected in the order of the lines, so index i means the same circle in
    // both lists.
    for (std::size_t i = 0; i < params.size(); ++i) EXPECT_EQ(params[i]->Turned, c.Lines[i].Turned) << c.What << " #" << i;
  }
}

TEST_F(TurnedMilledTest, WithoutAnOutlineNothingIsConcentricAndLinesWithoutTheFlagDoNotCount) {
  // Both circles below are mill regions. With only the laser's type allowed for outlines,
  // LargestRegion has nothing to choose and returns null, although the circles share a centre.
  Machine<TestMill>(mtMill).OutlineTypes = {mtLaserCutter};
  TurnedParams* outline = Circle(0, 0, 0, 20);
  TurnedParams* hole = Circle(0, 0, 0, 5);
  bool milled = false, turned = true;
  Processes().AnalyzeTurnedAndMilled(milled, turned);
  EXPECT_FALSE(turned);
  EXPECT_TRUE(milled);
  EXPECT_FALSE(outline->Turned);
  EXPECT_FALSE(hole->Turned);

  // Plain parameters are no mill line's: the part is neither turned nor milled.
  View(0)->ClearAll();
  View(0)->AddCircleForMachine(mtMill, true, 0, 0, 20);
  // Milled is still true from the first call, so the false expected below shows that each call
  // sets the result anew.
  Processes().AnalyzeTurnedAndMilled(milled, turned);
  EXPECT_FALSE(turned);
  EXPECT_FALSE(milled);
}

// Each axis is tested on its own: an offset of 0.00009 in both passes, while 0.0002 in either one
// fails.
TEST(ConcentricCircle, TheCentreMustLieWithinATenThousandthInEachAxis) {
  CMachineDrawingContainer view{nullptr};
  CCircle* circle = view.AddCircleForMachine(mtMill, true, 10, 20, 4);
  const struct {
    T2DPoint Point;
    bool Concentric;
  } cases[] = {
      {{10, 20}, true},
      {{10.00009, 19.99991}, true},
      {{10.0002, 20}, false},
      {{10, 20.0002}, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(IsCircleCentredAt(circle, c.Point), c.Concentric) << c.Point.x << "," << c.Point.y;
  // The point is the middle of the straight line, so the refusal comes from the shape and not from
  // the distance.
  EXPECT_FALSE(IsCircleCentredAt(view.AddStraightForMachine(mtMill, true, 0, 0, 1, 1), T2DPoint{0.5, 0.5}));
  // The region's centre needs to be only as exact as the tolerance tested above, one
  // ten-thousandth in each axis.
  const T2DPoint centre = GetRegionCenter(circle);
  EXPECT_NEAR(centre.x, 10, 1e-4);
  EXPECT_NEAR(centre.y, 20, 1e-4);
}

}  // namespace
