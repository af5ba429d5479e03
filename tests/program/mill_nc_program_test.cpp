// A face's sequence and NC program over the zones Job | Analyze (F8) plans in the running
// program: the sample milled design's Top view is planned by the planners start-up installs,
// its zones go into passes tool by tool, the face gets its fixture and its program, whose
// header names the open design (made safe) and which LinuxCNC's rs274 reads to the end with
// every block where its segment ends; building the passes leaves the design unedited.
#include <gtest/gtest.h>

#include <QAction>
#include <QTest>

#include <string>
#include <vector>

#include "app/ui/main_form.h"
#include "drawing/circular.h"
#include "drawing/group.h"
#include "drawing/machine_drawing_container.h"
#include "jobs/job.h"
#include "jobs/part.h"
#include "jobs/vellworks.h"
#include "machines/machine_types.h"
#include "mill/mill.h"
#include "millops/mill_operation_params.h"
#include "millops/operation_assigner.h"
#include "millops/part_outline.h"
#include "program/support/ordered_part.h"
#include "program/support/plate_job.h"
#include "program/support/run_program.h"
#include "program/support/shop_mill.h"
#include "toolpaths/operation_sequence.h"
#include "toolpaths/toolpath_lines.h"
#include "toolpaths/support/rs274_check.h"

using namespace program_test;

namespace {

// The sample milled design in the open design's Top view: a 120 x 80 plate 25.4 mm high with a
// round pocket 10 mm deep and an 8 mm hole through it.
void DrawSampleMilledDesign(CMachineDrawingContainer& top) {
  MillPlate(top, 25.4);
  CCircle* pocket = top.AddCircleForMachine(mtMill, true, 85, 40, 15);
  pocket->SetHeight(1, 15.4);
  CCircle* hole = top.AddCircleForMachine(mtMill, true, 30, 40, 4);
  hole->SetHeight(1, 0);
}

// Job | Analyze (F8), every window it shows closed.
void Analyze() {
  ModalSteps close([](QWidget* shown) { CloseModal(shown); });
  MainForm->FindAction("Analyze1")->trigger();
}

}  // namespace

TEST(MillNCProgramInTheProgram, TheZonesAnalyzePlansMakeAFacesPassesFixtureAndAProgramRs274Reads) {
  if (OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  PlainStart();
  RunProgram([&] {
    CMachineDrawingContainer* top = TopView();
    ASSERT_NE(top, nullptr);
    DrawSampleMilledDesign(*top);
    CJob& job = *Vellworks->GetJob();
    GiveJobCustomerAndMaterial(job, 31.75, 1);
    ASSERT_TRUE(MainForm->Works()->UpdateUsedMachines());
    CMill* mill = ShopMill();
    ASSERT_NE(mill, nullptr);
    TakeOfferedTolerances(*mill);

    // The planners start-up installs; a slot still empty plans nothing.
    const TMillPlanningSteps installed = GetMillPlanningSteps();
    TMillPlanningSteps steps = installed;
    const auto nothing = [](CMillOperationAssigner&) { return true; };
    for (TMillPlanningSteps::TStep* step :
         {&steps.PlanStockFacing, &steps.BuildDrillZones, &steps.BuildContourZones, &steps.BuildVolumeRemovalZones,
          &steps.BuildGrooveZones, &steps.BuildEdgeEffectZones, &steps.BuildHelperDrills,
          &steps.BuildCenteringDrills, &steps.ConsolidateTools, &steps.LayerZones})
      if (!*step) *step = nothing;
    SetMillPlanningSteps(steps);
    Analyze();
    SetMillPlanningSteps(installed);
    mill->SelectMachineId(mill->GetMachineId());

    // The face's passes: the planned zones region by region, a new pass where the tool changes.
    COperationSequence sequence(*mill, top);
    sequence.Face = 0;
    CDrawingPrim* outline = FindPartOuterRegion(top, mill->GetMachineToolTypes());
    ASSERT_NE(outline, nullptr);
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    outline->GetBounds(minX, minY, maxX, maxY);
    const double height = top->GetMaxLineHeight(mtMill, true);
    ASSERT_TRUE(GetToolRestPoint(mtMill, top, sequence.Home.X, sequence.Home.Y, sequence.Home.Z));
    EXPECT_NEAR(sequence.Home.Z, height + 25.4, 1e-9);
    sequence.Origin = {minX, minY, height};
    sequence.PartSize = {maxX - minX, maxY - minY, height};
    int zones = 0;
    for (int r = 0; r < top->GetRegionCount(mtMill); ++r) {
      CDrawingPrim* region = top->GetRegion(mtMill, r);
      CMillOperationParams* ops = CMillOperationAssigner::OperationsOf(region);
      for (int z = 0; ops != nullptr && z < ops->GetZoneCount(); ++z) {
        CBaseTreatmentZone* zone = ops->GetZoneAt(z);
        if (!zone->HasTool()) continue;
        COperationPass* last = sequence.GetPass(sequence.GetPassCount() - 1);
        if (last == nullptr || last->ToolCode != zone->Tool.Code) {
          last = new COperationPass(zone->Tool.Code);
          last->Tool = mill->GetCutToolLibrary()->GetToolParams(zone->Tool.Code);
          sequence.AddPass(last);
        }
        last->AddOperation(region, z);
        ++zones;
      }
    }
    ASSERT_GT(zones, 2) << "Analyze planned the plate, the pocket and the hole";
    EXPECT_EQ(sequence.IndexOfTool(-1), -1);
    for (int i = 0; i < sequence.GetPassCount(); ++i)
      EXPECT_GE(sequence.IndexOfTool(sequence.GetPass(i)->ToolCode), 0) << "every pass's tool is in the face's list";

    // A plain rectangular plate, no clamping allowance: the vise on its side walls, nothing for
    // the Bottom face.
    EXPECT_FALSE(mill->NeedsClampingSurcharge());
    CFixtureTypeList bottom;
    sequence.ChooseFixtures(&bottom);
    ASSERT_EQ(sequence.Fixtures.size(), 1u);
    EXPECT_EQ(sequence.Fixtures.front().GetText(), "Hold side walls with mill vise. Single station.");
    EXPECT_TRUE(bottom.empty());

    // The program, its header naming the open design without letting the name out of its comment.
    MainForm->Works()->SetModified(false);
    const int undo = top->UndoList->GetCount();
    std::vector<COperationPass*> passes;
    for (int i = 0; i < sequence.GetPassCount(); ++i) {
      sequence.GetPass(i)->BuildToolpath(top);
      passes.push_back(sequence.GetPass(i));
    }
    EXPECT_FALSE(MainForm->Works()->IsModified()) << "building the passes is no edit of the design";
    EXPECT_EQ(top->UndoList->GetCount(), undo);
    MainForm->SetDesignFileName(ScratchFolder("nc-program", "name") + "/plate)G0X0.zov");
    const std::vector<std::string> program = sequence.WriteNCProgram();
    ASSERT_GT(program.size(), 12u);
    EXPECT_EQ(program[0].rfind("(Date:", 0), 0u);
    EXPECT_EQ(program[1], "(Fabricator ID = " + std::to_string(mill->GetMachineId()) + ")");
    EXPECT_EQ(program[2], "(Design file:plate]G0X0.zov Machined view:Top");
    EXPECT_EQ(program.back().substr(5), " M02");

    if (!rs274_check::Available()) FAIL() << "rs274 is missing: scripts/bootstrap installs linuxcnc-uspace";
    rs274_check::TRewrites rewrites;
    int arcs = 0;
    const int blocks = rs274_check::CheckProgram(program, passes, sequence.Origin, rewrites, &arcs);
    EXPECT_GT(blocks, 10);
    EXPECT_EQ(rewrites.OpenHeaderComments, 1);
    EXPECT_EQ(rewrites.NestedPartSizeComments, 1);
    std::printf("rs274 read %d blocks (%d arcs) of the planned face; rewritten: %d header, %d part size, %d full "
                "circle(s), %d G86\n",
                blocks, arcs, rewrites.OpenHeaderComments, rewrites.NestedPartSizeComments, rewrites.FullCircles,
                rewrites.G86Cycles);
    EXPECT_EQ(sequence.ClearToolpaths(), sequence.GetPassCount());
    EXPECT_GT(sequence.GetNCWordCount(), 0) << "the passes keep their lines";
  });
}
