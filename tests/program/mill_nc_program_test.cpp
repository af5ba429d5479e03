// A face's sequence and NC program over the zones Job | Analyze (F8) plans in the running
// program: the sample milled design's Top view is planned by the planners start-up installs,
// the mill's sequencer puts its zones into passes and gives the face its fixture and its program, whose
// header names the open design (made safe) and which LinuxCNC's rs274 reads to the end with
// every block where its segment ends, replayed on the stock without a rapid into metal or a cut
// into the part; building the passes leaves the design unedited. The sample milled part's Top
// program as the NC code view saves it after Job | Price (F9), read back from the file: a tool's
// length applied after every tool change, the feeds in mm/min as the catalogue gives them, the
// spot drills into the face.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "app/ui/main_form.h"
#include "drawing/circular.h"
#include "drawing/group.h"
#include "drawing/machine_drawing_container.h"
#include "foundation/progress.h"
#include "jobs/job.h"
#include "jobs/part.h"
#include "jobs/vellworks.h"
#include "machines/machine_types.h"
#include "machines/fabricator_records.h"
#include "mill/mill.h"
#include "mill/ui/mill_nc_code_view.h"
#include "millops/mill_operation_params.h"
#include "millops/operation_assigner.h"
#include "millops/part_outline.h"
#include "program/support/nc_code_view_save.h"
#include "program/support/ordered_part.h"
#include "program/support/plate_job.h"
#include "program/support/run_program.h"
#include "program/support/sample_milled_job.h"
#include "program/support/shop_mill.h"
#include "toolpaths/operation_pass.h"
#include "toolpaths/operation_sequence.h"
#include "toolpaths/operation_sequencer.h"
#include "drawing/collection.h"
#include "editor/editor_control.h"
#include "toolpaths/toolpath_lines.h"
#include "toolpaths/support/rs274_check.h"
#include "toolpaths/support/stock_check.h"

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

    // The face's passes and fixture come from the mill's sequencer, which start-up installs.
    MainForm->Works()->SetModified(false);
    const int undo = top->UndoList->GetCount();
    CCollectionDrawingContainer* design = MainForm->Editor().GetDesign();
    ASSERT_NE(design, nullptr);
    CMillOperationSequencer sequencer(design, *mill);
    sequencer.Build();
    mill->SelectMachineId(mill->GetMachineId());
    sequencer.CalculateTiming();
    EXPECT_FALSE(MainForm->Works()->IsModified()) << "sequencing and timing are no edit of the design";
    // Outside the pricing no progress window shows (one shown would stay, refusing to close).
    CProgressManager* progress = Vellworks->GetPartProgress();
    EXPECT_TRUE(progress == nullptr || !progress->IsVisible());
    EXPECT_EQ(top->UndoList->GetCount(), undo);
    COperationSequence& sequence = *sequencer.GetFaceSequence(0);
    CDrawingPrim* outline = FindPartOuterRegion(top, mill->GetMachineToolTypes());
    ASSERT_NE(outline, nullptr);
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    outline->GetBounds(minX, minY, maxX, maxY);
    const double height = top->GetMaxLineHeight(mtMill, true);
    EXPECT_NEAR(sequence.Home.Z, height + 25.4, 1e-9);
    EXPECT_NEAR(sequence.Origin.X, minX, 1e-9);
    EXPECT_NEAR(sequence.Origin.Z, height, 1e-9);
    int zones = 0;
    for (int i = 0; i < sequence.GetPassCount(); ++i) zones += sequence.GetPass(i)->GetOperationCount();
    ASSERT_GT(zones, 2) << "Analyze planned the plate, the pocket and the hole";
    EXPECT_EQ(sequence.IndexOfTool(-1), -1);
    for (int i = 0; i < sequence.GetPassCount(); ++i)
      EXPECT_GE(sequence.IndexOfTool(sequence.GetPass(i)->ToolCode), 0) << "every pass's tool is in the face's list";

    // A plain rectangular plate, no clamping allowance: the vise on its side walls.
    EXPECT_FALSE(mill->NeedsClampingSurcharge());
    ASSERT_EQ(sequence.Fixtures.size(), 1u);
    EXPECT_EQ(sequence.Fixtures.front().GetText(), "Hold side walls with mill vise. Single station.");
    EXPECT_EQ(sequencer.GetFixtureReport().front(), "Recommended workholding fixtures:");

    // The program, its header naming the open design without letting the name out of its comment;
    // the passes build their toolpaths again for the check.
    std::vector<COperationPass*> passes;
    for (int i = 0; i < sequence.GetPassCount(); ++i) {
      sequence.GetPass(i)->BuildToolpath(top);
      passes.push_back(sequence.GetPass(i));
    }
    MainForm->SetDesignFileName(ScratchFolder("nc-program", "name") + "/plate)G0X0.zov");
    const std::vector<std::string> program = sequence.WriteNCProgram();
    ASSERT_GT(program.size(), 12u);
    EXPECT_EQ(program[0].rfind("(Date:", 0), 0u);
    EXPECT_EQ(program[1], "(Fabricator ID = " + std::to_string(mill->GetMachineId()) + ")");
    EXPECT_EQ(program[2], "(Design file:plate]G0X0.zov Machined view:Top)");
    EXPECT_EQ(program.back().substr(5), " M02");

    if (!rs274_check::Available()) FAIL() << "rs274 is missing: scripts/bootstrap installs linuxcnc-uspace";
    int arcs = 0;
    const int blocks = rs274_check::CheckProgram(program, passes, sequence.Origin, &arcs);
    EXPECT_GT(blocks, 10);
    std::printf("rs274 read %d blocks (%d arcs) of the planned face\n", blocks, arcs);

    // The program replayed on the stock (as thick as the plate, which the plan does not face, and
    // 3 mm beyond it all round) with the catalogue's tools: no rapid move into metal, no cut into
    // the part, and the part left.
    std::map<int, stock_check::TTool> tools;
    for (COperationPass* pass : passes)
      tools[sequence.IndexOfTool(pass->ToolCode) + 1] =
          stock_check::ToolOf(mill->GetCutToolLibrary()->GetToolParams(pass->ToolCode));
    const stock_check::TCanonical run =
        stock_check::RunCanonical(program, sequence.Origin.X, sequence.Origin.Y, sequence.Origin.Z);
    EXPECT_TRUE(run.Ended) << run.Error;
    double widest = 0;
    for (const auto& [id, tool] : tools) widest = std::max(widest, tool.Reach());
    const stock_check::CGrid grid(minX - 3, minY - 3, maxX + 3, maxY + 3);
    const stock_check::TPart part = stock_check::PartOf(*top, grid);
    stock_check::CStock stock(grid, part, sequence.Origin.Z);
    stock_check::TReport report = stock.Replay(run.Moves, tools);
    stock.CheckEnd(widest + 0.2, report);
    EXPECT_GT(report.CheckedMoves, 10);
    EXPECT_LE(report.RapidIntoMetal.Depth, stock_check::kTolerance) << report.RapidIntoMetal.Text();
    EXPECT_LE(report.CutIntoPart.Depth, stock_check::kTolerance) << report.CutIntoPart.Text();
    EXPECT_LE(report.LeftStanding.Depth, stock_check::kTolerance) << report.LeftStanding.Text();

    EXPECT_EQ(sequence.ClearToolpaths(), sequence.GetPassCount());
    EXPECT_GT(sequence.GetNCWordCount(), 0) << "the passes keep their lines";
  });
}

// The sample milled part (pockets round islands, a grooved and chamfered boss, drilled and tapped
// holes) priced and its Top program saved from the NC code view, as a machinist takes it to the
// machine, and read back from the file as it stands.
TEST(MillNCProgramInTheProgram, TheSavedProgramLoadsOnlyCuttingToolsWithTheirLengthAndFeedsInMillimetres) {
  if (OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  PlainStart();
  RunProgram([&] {
    ASSERT_EQ(OpenSampleMilledJob(), "");
    CMill* mill = ShopMill();
    ASSERT_NE(mill, nullptr);
    const TPricedPlans priced = PriceThePart(MainForm->FindAction("AnalyzeMI"), 240000);
    ASSERT_FALSE(priced.Rows.empty()) << ::testing::PrintToString(priced.Others);
    auto* sequencer = dynamic_cast<CMillOperationSequencer*>(mill->GetSequence());
    ASSERT_NE(sequencer, nullptr) << "start-up installs the sequencer";

    // NC... : Top on the mill's machine, generated and saved to a file.
    const std::string folder = ScratchFolder("nc-program", "saved");
    const TSavedNCProgram saved = SaveTopProgram(*mill, folder, "top.nc");
    ASSERT_TRUE(saved.Written) << folder << "/top.nc";
    const std::vector<std::string>& program = saved.Lines;
    std::string text;
    for (const std::string& line : program) text += line + "\n";
    ASSERT_GT(program.size(), 50u);

    // Every tool change loads a tool of the table, whose length the very next block applies: no
    // tool is loaded only to be put away again.
    const std::map<int, rs274_check::TToolSize> table = rs274_check::ToolSizesOf(program);
    static const std::regex change(R"(^N\d{4} M06T(\d\d) )");
    int changes = 0;
    std::set<int> loaded;
    for (std::size_t i = 0; i + 1 < program.size(); ++i) {
      std::smatch m;
      if (!std::regex_search(program[i], m, change)) continue;
      ++changes;
      loaded.insert(std::stoi(m[1].str()));
      EXPECT_EQ(table.count(std::stoi(m[1].str())), 1u) << program[i];
      EXPECT_EQ(program[i + 1].rfind("G43H" + m[1].str()), 6u) << program[i] << "\n" << program[i + 1];
    }
    EXPECT_GE(changes, 5) << text;

    // rs274 reads the file as it stands to its end; every move with a tool in the spindle runs
    // with that tool's length.
    if (!rs274_check::Available()) FAIL() << "rs274 is missing: scripts/bootstrap installs linuxcnc-uspace";
    const rs274_check::TInterpreted run = rs274_check::Run(text, rs274_check::ToolTableOf(program));
    ASSERT_TRUE(run.Error.empty()) << run.Error;
    EXPECT_TRUE(run.Ended);
    for (const auto& [block, end] : run.Ends)
      if (end.Tool != 0) {
        EXPECT_NEAR(end.Length, table.at(end.Tool).Length, 0.001) << "N" << block;
      }

    // The feeds as rs274 reads them, in mm/min: each feed move of a tool runs at the catalogue's
    // feed of one of the zones its pass cuts (an arc of a wall at 0.6 of it, a plunge at half),
    // or leaves the cut at the machine's Z idle feed.
    COperationSequence* top = sequencer->GetFaceSequence(0);
    ASSERT_NE(top, nullptr);
    IMachineProperties* machine = FindPassFabricatorMachine(*mill);
    ASSERT_NE(machine, nullptr);
    const double zIdle = machine->GetFloatProperty(kToolZIdleFeedProperty, true) > 0
                             ? machine->GetFloatProperty(kToolZIdleFeedProperty, true)
                             : machine->GetFloatProperty(kToolIdleFeedProperty, true);
    std::map<int, std::set<double>> feeds;  // by the tool's id, mm/min
    for (int p = 0; p < top->GetPassCount(); ++p) {
      COperationPass* pass = top->GetPass(p);
      const int id = top->IndexOfTool(pass->ToolCode) + 1;
      feeds[id].insert(zIdle * 25.4);
      for (int z = 0; z < pass->GetOperationCount(); ++z)
        if (CBaseTreatmentZone* zone = pass->GetZone(z)) {
          const double catalogue = zone->GetSpeedAndFeedRecord(mill->GetMachineId()).Feed;
          for (double share : {1.0, 0.6, 0.5}) feeds[id].insert(catalogue * share * 25.4);
        }
    }
    int feedMoves = 0;
    std::set<int> cutting;
    for (const auto& [block, end] : run.Ends) {
      if (!end.Feed) continue;
      ++feedMoves;
      cutting.insert(end.Tool);
      const std::set<double>& allowed = feeds[end.Tool];
      EXPECT_TRUE(std::any_of(allowed.begin(), allowed.end(), [&](double f) { return std::fabs(f - end.Rate) < 0.051; }))
          << "N" << block << " of tool " << end.Tool << " at F" << end.Rate << " of " << ::testing::PrintToString(allowed);
    }
    EXPECT_GT(feedMoves, 100);
    EXPECT_EQ(cutting, loaded) << "every tool loaded cuts";

    // The spot drills go into the face they centre on: none lies above the part's top (Z0). A spot
    // is fed down in steps (the approach above the hole first), so its deepest point counts.
    std::map<std::pair<long, long>, std::pair<double, int>> spots;  // by the hole's place: deepest Z, block
    for (const auto& [id, size] : table) {
      const std::string word = "(id:" + std::string(id < 10 ? "0" : "") + std::to_string(id) + " CENTER DRILL ";
      if (text.find(word) == std::string::npos) continue;
      for (const auto& [block, end] : run.Ends)
        if (end.Tool == id && end.Feed && end.Z < end.FromZ) {
          const std::pair<long, long> at{std::lround(end.X * 100), std::lround(end.Y * 100)};
          auto [it, fresh] = spots.try_emplace(at, end.Z, block);
          if (!fresh && end.Z < it->second.first) it->second = {end.Z, block};
        }
    }
    for (const auto& [at, deepest] : spots)
      EXPECT_LT(deepest.first, -0.001) << "N" << deepest.second << ": the spot ends in the air";
    EXPECT_GT(spots.size(), 0u) << "the sample's holes are spotted";
  });
}
