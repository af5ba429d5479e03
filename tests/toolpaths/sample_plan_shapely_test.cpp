// The whole plan of the sample milled design (tests/data/sample_milled_plate.zov) as the planning
// steps start-up installs make it from the sample price file's catalogue, for a machine with an
// 8-tool changer and for a manual one, checked by shapely (sample_plan_check.py): in every view no
// cutting move's tool disc enters an island or a wall that rises above its zone's bottom, and
// every pocket layer's moves stay inside their pocket. The plan itself: every feature planned
// without an error, deep zones in layers over a finishing layer, the manual machine on fewer end
// mills, and the tool holder marked. Then the mill's sequencer over the plan for two fabricator
// machines: the NC code view's programs of one machine after the other, every machine's passes
// built again in the sequenced view, and a pass refused by name in a view that does not hold its
// regions (the editor's design beside the part's manufacturing copy); two sequencers on two
// threads, each on its own copy of the sample, timing as each does alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "drawing/circular.h"
#include "drawing/straight.h"
#include "millops/support/assigner_fixture.h"
#include "millops/part_outline.h"
#include "millops/support/sample_milled_design.h"
#include "regions/support/python_checker.h"
#include "toolpaths/support/sample_plan.h"
#include "toolpaths/support/sample_sequencer_machine.h"
#include "toolpaths/toolpath_lines.h"
#include "toolpaths/zone_builders.h"
#include "toolpaths/zone_measure.h"

namespace {

using namespace assigner_test;

// A move as points along it: arcs and circles in chords of sagitta 1e-3.
void WritePoints(std::ostream& out, CGraphic* line) {
  double cx = 0, cy = 0, r = 0, start = 0, sweep = 0;
  std::vector<T2DPoint> points;
  if (auto* arc = dynamic_cast<CArc*>(line)) {
    cx = arc->PositionX, cy = arc->PositionY, r = arc->Radius, start = arc->StartAngle, sweep = arc->DeltaAngle;
  } else if (auto* circle = dynamic_cast<CCircle*>(line)) {
    cx = circle->PositionX, cy = circle->PositionY, r = circle->Radius, sweep = kTwoPi;
  } else {
    points = {CGraphic::GetEndPoint(line, 0), CGraphic::GetEndPoint(line, 1)};
  }
  if (r > 0) {
    const double step = r > 1e-3 ? 2 * std::acos(1 - 1e-3 / r) : kPi / 2;
    const int n = std::clamp(static_cast<int>(std::ceil(std::fabs(sweep) / step)), 4, 2000);
    for (int k = 0; k <= n; ++k)
      points.push_back({cx + r * std::cos(start + sweep * k / n), cy + r * std::sin(start + sweep * k / n)});
  }
  out << points.size();
  for (const T2DPoint& p : points) out << ' ' << p.x << ' ' << p.y;
  out << '\n';
}

std::vector<CGraphic*> Members(CDrawingPrim* item) {
  std::vector<CGraphic*> members;
  if (auto* group = dynamic_cast<CGroup*>(item)) {
    for (int i = 0; i < group->GetItemsCount(); ++i)
      if (auto* line = dynamic_cast<CGraphic*>(group->GetItem(i))) members.push_back(line);
  } else if (auto* line = dynamic_cast<CGraphic*>(item)) {
    members.push_back(line);
  }
  return members;
}

class SamplePlan : public AssignerTest {
protected:
  ~SamplePlan() override { Sample.reset(); }

  // Plans the sample for one fabricator machine (8-tool changer or manual).
  AluminiumAssigner& Plan(bool manual) {
    Sample.reset();
    Design.Clear();
    EXPECT_TRUE(sample_design::ReadSampleMilledDesign(Design));
    Library = std::make_unique<CCutToolLibrary>(Price);
    Sample = std::make_unique<AluminiumAssigner>(*Library, &Price, &Design);
    if (manual)
      Sample->AddMachine(41, 0, 1, 3, 1, 1.5);
    else
      Sample->AddMachine(9, 1, 8, 1, 3, 2.5);
    Sample->Assign(0);
    return *Sample;
  }

  // The plan of every view: its mill regions ("R id height outer", then their members), and per
  // zone ("Z region kind bottom diameter plunge") its cutting moves ("M") or plunge centres ("P").
  std::string Records(const std::string& name) {
    std::ostringstream out;
    out.precision(12);
    out << "PLAN " << name << '\n';
    for (int v = 0; v < Design.GetCount(); ++v) {
      CMachineDrawingContainer* view = GetMachineView(Design, v);
      if (view == nullptr) continue;
      out << "VIEW " << v << '\n';
      CDrawingPrim* outer = FindPartOuterRegion(view, {0});
      const int count = view->GetRegionCount(0);
      for (int i = 0; i < count; ++i) {
        CDrawingPrim* region = view->GetRegion(0, i);
        if (region == nullptr || region->Hidden || region->Auxiliary) continue;
        out << "R " << i << ' ' << region->GetLineHeight() << ' ' << (region == outer ? 1 : 0) << '\n';
        for (CGraphic* member : Members(region)) {
          out << "L ";
          WritePoints(out, member);
        }
      }
      for (int i = 0; i < count; ++i) {
        CDrawingPrim* region = view->GetRegion(0, i);
        CMillOperationParams* ops = Ops(region);
        if (ops == nullptr || region->Hidden || region->Auxiliary) continue;
        for (int z = 0; z < ops->GetZoneCount(); ++z) {
          CBaseTreatmentZone* zone = ops->GetZoneAt(z);
          if (!zone->HasTool()) continue;
          CGroup* path = zone->BuildToolpath(view);
          const bool plunge = zone->IsPlungeOperation();
          out << "Z " << i << ' ' << int(zone->GetOperationKind()) << ' ' << zone->GetBottomZ() << ' '
              << zone->Tool.Diameter << ' ' << (plunge ? 1 : 0) << '\n';
          for (int m = 0; path != nullptr && m < path->GetItemsCount(); ++m) {
            auto* move = dynamic_cast<CGraphic*>(path->GetItem(m));
            if (move == nullptr || move->DrawAttributes.Colour != zone->GetWorkColor()) continue;
            if (plunge) {
              if (auto* disc = dynamic_cast<CCircle*>(move)) out << "P " << disc->PositionX << ' ' << disc->PositionY << '\n';
              continue;
            }
            out << "M ";
            WritePoints(out, move);
          }
          ++Zones;
          zone->DeleteToolpath();
        }
      }
    }
    return out.str();
  }

  TCryptIniFile Price{price_test::SampleFolder() + "/zov.dat", false, price_test::SampleKeys()};
  std::unique_ptr<AluminiumAssigner> Sample;
  int Zones = 0;

private:
  sample_plan::ScopedMillPlanning planning_;
};

// The distinct tool codes and the zone kinds of the Top view's plan, with the zones of a kind.
struct PlanFacts {
  std::set<int> Tools;
  std::vector<CBaseTreatmentZone*> Zones;
  std::vector<std::string> Errors;
};
PlanFacts Facts(CMachineCollectionDrawingContainer& design) {
  PlanFacts facts;
  CMachineDrawingContainer* top = GetMachineView(design, 0);
  for (int i = 0; i < top->GetRegionCount(0); ++i) {
    CMillOperationParams* ops = CMillOperationAssigner::OperationsOf(top->GetRegion(0, i));
    if (ops == nullptr) continue;
    if (!ops->GetPlannerError().empty()) facts.Errors.push_back(ops->GetPlannerError());
    for (int z = 0; z < ops->GetZoneCount(); ++z) {
      CBaseTreatmentZone* zone = ops->GetZoneAt(z);
      facts.Zones.push_back(zone);
      if (zone->HasTool()) facts.Tools.insert(zone->Tool.Code);
    }
  }
  return facts;
}

TEST_F(SamplePlan, TheWholePlanKeepsOffIslandsAndWallsAndItsPocketLayersInsideTheirPockets) {
  std::string input;
  std::size_t toolsWithChanger = 0;
  for (const bool manual : {false, true}) {
    SCOPED_TRACE(manual ? "manual machine" : "8-tool changer");
    AluminiumAssigner& a = Plan(manual);
    const PlanFacts facts = Facts(Design);
    EXPECT_TRUE(facts.Errors.empty()) << ::testing::PrintToString(facts.Errors);
    EXPECT_FALSE(a.FErrorReported);
    EXPECT_EQ(a.SequenceBuilds, 1);

    // Deep walls and pockets in layers, each pocket roughing over its finishing layer.
    int layered = 0, finishing = 0;
    for (CBaseTreatmentZone* zone : facts.Zones) {
      layered += zone->LayerCount > 1 ? 1 : 0;
      finishing += zone->GetOperationKind() == mzVolumeRemoval && zone->IsFinishing() ? 1 : 0;
      EXPECT_GT(zone->GetHeight(), 0.0) << zone->GetName();
    }
    EXPECT_GT(layered, 0);
    EXPECT_GE(finishing, 2 + sample_design::kSmallPockets) << "every pocket's floor is finished";
    // The tool holder: the sample's 20 places hold every tool of this plan.
    for (CBaseTreatmentZone* zone : facts.Zones) {
      if (zone->HasTool()) {
        EXPECT_EQ(zone->ToolInHolder, 1) << zone->GetName();
      }
    }
    if (!manual) {
      toolsWithChanger = facts.Tools.size();
    } else {
      EXPECT_LE(facts.Tools.size(), toolsWithChanger) << "the manual machine reuses end mills";
    }

    Zones = 0;
    input += Records(manual ? "manual" : "changer");
    EXPECT_GT(Zones, 100);
  }
  const std::vector<std::string> verdicts = RunPythonChecker("sample_plan_check.py", input, "toolpaths");
  ASSERT_EQ(verdicts.size(), 2u) << "the checker did not run";
  for (const std::string& v : verdicts) EXPECT_EQ(v.rfind("OK", 0), 0u) << v;
}


int ItemCount(CMachineDrawingContainer& view) { return view.GetGraphObjCount() + view.GetGroupObjCount(); }

TEST_F(SamplePlan, EveryMachinesPassesBuildInTheSequencedViewAndAPassRefusesAViewWithoutItsRegions) {
  ScopedThrowingAssertions assertions;
  Plan(false);
  CMachineDrawingContainer& top = *GetMachineView(Design, 0);
  SampleSequencerMachine machine(Price, *Library, {9, 12});
  CMillOperationSequencer sequencer(&Design, machine);
  sequencer.Build();
  sequencer.CalculateTiming();  // the entry selected last: the second machine
  const int items = ItemCount(top);

  // The NC code view's way: the first machine's program (its passes built for it), the
  // second's, the first's again; each whole, each naming its machine in its tool lines' order.
  for (std::int32_t id : {9, 12, 9}) {
    SCOPED_TRACE(id);
    machine.SelectMachineId(id);
    const std::unique_ptr<std::vector<AnsiString>> program = sequencer.GetNCProgram(0);
    ASSERT_NE(program, nullptr);
    EXPECT_GT(program->size(), 100u);
    EXPECT_EQ(program->back().substr(5), " M02");
  }

  // Every machine's passes built again where the sequencer built them: toolpaths for every
  // pass, the view as it was afterwards.
  for (std::int32_t id : {9, 12}) {
    SCOPED_TRACE(id);
    machine.SelectMachineId(id);
    COperationSequence* sequence = sequencer.GetFaceSequence(0);
    ASSERT_NE(sequence, nullptr);
    ASSERT_GT(sequence->GetPassCount(), 5);
    for (int p = 0; p < sequence->GetPassCount(); ++p) {
      EXPECT_NE(sequence->GetPass(p)->BuildToolpath(&top), nullptr) << p;
      sequence->GetPass(p)->ClearToolpath();
    }
  }
  EXPECT_EQ(ItemCount(top), items);

  // A view that does not hold the pass's regions (another copy of the design, as the editor's
  // design is to the part's manufacturing copy the mill sequenced): the pass says so before it
  // draws anything, instead of a region lookup failing deep inside a zone's build.
  CMachineCollectionDrawingContainer other;
  for (int i = 0; i < 6; ++i) other.AddContainer();
  ASSERT_TRUE(sample_design::ReadSampleMilledDesign(other));
  CMachineDrawingContainer& otherTop = *GetMachineView(other, 0);
  const int otherItems = ItemCount(otherTop);
  COperationPass& pass = *sequencer.GetFaceSequence(0)->GetPass(0);
  try {
    pass.BuildToolpath(&otherTop);
    ADD_FAILURE() << "built in a view without the pass's regions";
  } catch (const EAssertionFailed& e) {
    EXPECT_NE(e.Message().find("Region->Parent == Container"), AnsiString::npos) << e.Message();
  }
  EXPECT_EQ(ItemCount(otherTop), otherItems);
  EXPECT_NE(pass.BuildToolpath(&top), nullptr) << "the pass still builds in its own view";
  pass.ClearToolpath();
  other.Clear();
}


// The pricing's sequencer and the simulator's may sequence at once, each on its own drawing: two
// copies of the sample planned alike and sequenced on two threads time their passes as each does
// alone (the ratio, the reference and start points belong to each sequencer).
TEST_F(SamplePlan, TwoSequencersOnTwoThreadsTimeTheirDrawingsAsEachDoesAlone) {
  Plan(false);
  CMachineCollectionDrawingContainer second;
  for (int i = 0; i < 6; ++i) second.AddContainer();
  ASSERT_TRUE(sample_design::ReadSampleMilledDesign(second));
  AluminiumAssigner planner(*Library, &Price, &second);
  planner.AddMachine(9, 1, 8, 1, 3, 2.5);
  planner.Assign(0);
  ASSERT_FALSE(planner.FErrorReported);
  SampleSequencerMachine machineOne(Price, *Library, {9}), machineTwo(Price, *Library, {9});
  const auto sequence = [](CCollectionDrawingContainer& design, SampleSequencerMachine& machine) {
    CMillOperationSequencer sequencer(&design, machine);
    sequencer.Build();
    const TMillSequenceTiming timing = sequencer.CalculateTiming();
    return std::make_pair(timing.Total, sequencer.GetNCWordCount());
  };
  const auto alone = sequence(Design, machineOne);
  EXPECT_EQ(sequence(second, machineTwo), alone) << "the copies are planned alike";
  for (int round = 0; round < 3; ++round) {
    std::pair<double, std::int32_t> one, two;
    std::thread other([&] { two = sequence(second, machineTwo); });
    one = sequence(Design, machineOne);
    other.join();
    EXPECT_EQ(one, alone) << round;
    EXPECT_EQ(two, alone) << round;
  }
  second.Clear();
}

}  // namespace
