// A face's sequence and NC program over the zones Job | Analyze (F8) plans in the running
// program: the sample milled design's Top view is planned by the planners start-up installs,
// the mill's sequencer puts its zones into passes and gives the face its fixture and its program, whose
// header names the open design (made safe) and which LinuxCNC's rs274 reads to the end with
// every block where its segment ends, replayed from the blank the price charges for without a
// rapid into metal or a cut into the part; building the passes leaves the design unedited. The sample milled part's Top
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
#include "millops/part_blank.h"
#include "millops/part_outline.h"
#include "program/support/blank_block.h"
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
#include "toolpaths/support/whole_part_replay.h"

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

    // The blank the price charges for, before the passes draw their toolpaths in the view.
    const TMillBlank blank = PricedBlank(job);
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

    // The program replayed from the blank the price charges for (the 31.75 mm bar round the
    // plate, which the plan faces and contours the plate out of) with the catalogue's tools: no
    // rapid move into metal or within a millimetre of it, no cut into the part, and the part left.
    // (The passes' toolpaths leave the view first: the part is the design's lines.)
    EXPECT_EQ(sequence.ClearToolpaths(), sequence.GetPassCount());
    EXPECT_GT(sequence.GetNCWordCount(), 0) << "the passes keep their lines";
    std::vector<std::string> lines(program.begin(), program.end());
    whole_part::TOutcome outcome;
    whole_part::ReplayProgram(lines, sequence, *mill->GetCutToolLibrary(), *top, "", outcome, blank);
    for (const auto& [kind, detail] : outcome.Faults) ADD_FAILURE() << kind << ": " << detail;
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

// The block of support/blank_block.h (80 x 50 mm drawn at 20 mm, a pocket round an island, a hole
// through it, a slot) priced in the running program with the mill's settings as they come, every
// surface and the pre-cut surfaces machined: it is cut from the blank its price's material line
// charges for (94.7 x 52 x 25.4 mm). The Top face faces off half the blank's excess above the
// design and the Bottom face the other half; the outline is contoured out of the blank, its zones
// taking what stands round it; the price's run carries both. The saved Top program states the
// blank, faces it first, comes down fast only a millimetre above the metal still standing (a
// drill's peck included), spots nothing already gone; rs274 reads it as saved, and replayed from
// the blank it leaves the part at its drawn size.
TEST(MillNCProgramInTheProgram, TheBlockIsFacedAndContouredOutOfTheBlankItIsPricedOnAndItsProgramCutsIt) {
  if (OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  if (!rs274_check::Available()) FAIL() << "rs274 is missing: scripts/bootstrap installs linuxcnc-uspace";
  PlainStart();
  RunProgram([&] {
    CMachineDrawingContainer* top = TopView();
    ASSERT_NE(top, nullptr);
    DrawBlankBlock(*top);
    CJob& job = *Vellworks->GetJob();
    GiveJobCustomerAndMaterial(job, kBlockStock, 1);
    ASSERT_TRUE(MainForm->Works()->UpdateUsedMachines());
    CMill* mill = ShopMill();
    ASSERT_NE(mill, nullptr);
    TakeOfferedTolerances(*mill);
    const TPricedPlans priced = PriceThePart(MainForm->FindAction("AnalyzeMI"), 240000);
    ASSERT_FALSE(priced.Rows.empty()) << ::testing::PrintToString(priced.Others);
    for (const auto& row : priced.Rows) EXPECT_EQ(row[3], "") << ::testing::PrintToString(row);
    // The settings as they come for the material.
    EXPECT_TRUE(mill->GetMachineAllSurfaces()) << "Machine non-essential raw-stock surfaces";
    EXPECT_TRUE(mill->GetMachinePreCutSurfaces()) << "Machine non-essential pre-cut surfaces";

    // The blank the material line charges for is the mill's: the plan with the blank finish and
    // the vise's clamping allowance along x, the thickness of the bar.
    const TMillBlank blank = PricedBlank(job);
    EXPECT_NEAR(blank.X, kBlockWidth + 2 + 12.7, 1e-9);
    EXPECT_NEAR(blank.Y, kBlockLength + 2, 1e-9);
    EXPECT_NEAR(blank.Z, kBlockStock, 1e-9);
    const TMillBlank milled = mill->GetPartBlank();
    EXPECT_NEAR(milled.X, blank.X, 1e-9);
    EXPECT_NEAR(milled.Y, blank.Y, 1e-9);
    EXPECT_NEAR(milled.Z, blank.Z, 1e-9);

    // The planning of the part's manufacturing copy: 2.7 mm faced off the Top and 2.7 off the
    // Bottom, the Top's outline contoured out of the blank.
    CCollectionDrawingContainer* drawing = job.GetPart()->GetManufacturingDrawing();
    ASSERT_NE(drawing, nullptr);
    const double excess = kBlockStock - kBlockHeight;
    for (int v = 0; v < 2; ++v) {
      SCOPED_TRACE(ViewName(static_cast<std::uint8_t>(v)));
      auto* view = dynamic_cast<CMachineDrawingContainer*>(drawing->GetContainer(v));
      ASSERT_NE(view, nullptr);
      double faceTop = 0, faceBottom = 0;
      ASSERT_TRUE(FindOutlineFaceTop(view, mill->GetMachineToolTypes(), faceTop, faceBottom));
      EXPECT_NEAR(faceTop - faceBottom, excess / 2, 1e-9);
      EXPECT_NEAR(faceBottom, kBlockHeight, 1e-9);
    }
    auto* design = dynamic_cast<CMachineDrawingContainer*>(drawing->GetContainer(0));
    CDrawingPrim* outline = FindPartOuterRegion(design, mill->GetMachineToolTypes());
    CMillOperationParams* ops = CMillOperationAssigner::OperationsOf(outline);
    ASSERT_NE(ops, nullptr);
    EXPECT_EQ(ops->Text, "") << "no raw-finish note: the blank is thicker than the design";
    double contoured = 0.0;
    int contours = 0;
    for (int z = 0; z < ops->GetZoneCount(); ++z) {
      CBaseTreatmentZone* zone = ops->GetZoneAt(z);
      if (zone->GetOperationKind() == mzPlainSurface) {
        EXPECT_EQ(zone->Tool.ToolType, cttFaceMill) << zone->GetName();
        EXPECT_GT(zone->GetWorkingTime(), 0.0) << zone->GetName();
      }
      if (zone->GetOperationKind() != mzOuterContour) continue;
      ++contours;
      contoured += zone->GetVolume();
      EXPECT_GT(zone->GetVolume(), 0.0) << zone->GetName();
      EXPECT_GT(zone->GetWorkingTime(), 0.0) << zone->GetName();
    }
    EXPECT_GE(contours, 2) << "roughing and finishing";
    EXPECT_NEAR(contoured, (blank.X * blank.Y - kBlockWidth * kBlockLength) * kBlockHeight, 1e-6)
        << "the outline's zones take what stands round it";

    // The price's run is the sequence's: the Top face's first pass faces the blank, a pass
    // contours the outline, both with their times.
    IMillOperationSequence* sequence = mill->GetSequence();
    ASSERT_NE(sequence, nullptr);
    ASSERT_GT(sequence->GetPassCount(0), 2);
    const TMillPass first = sequence->GetPass(0, 0);
    EXPECT_EQ(first.Zone.Kind, mzPlainSurface);
    EXPECT_GT(first.Timing.Cutting, 0.0);
    bool contourPass = false;
    for (int p = 0; p < sequence->GetPassCount(0); ++p)
      if (const TMillPass pass = sequence->GetPass(0, p); pass.Zone.Kind == mzOuterContour && pass.Timing.Cutting > 0)
        contourPass = true;
    EXPECT_TRUE(contourPass);
    ASSERT_GT(sequence->GetPassCount(1), 0) << "the Bottom is faced";
    EXPECT_EQ(sequence->GetPass(1, 0).Zone.Kind, mzPlainSurface);

    // The saved Top program: the blank stated, faced first.
    const std::string folder = ScratchFolder("nc-program", "blank-block");
    const TSavedNCProgram saved = SaveTopProgram(*mill, folder, "top.nc");
    ASSERT_TRUE(saved.Written);
    const std::vector<std::string>& program = saved.Lines;
    ASSERT_GT(program.size(), 40u);
    EXPECT_EQ(program[3], "(SetPartSize 94.70, 52.00, 25.40, 1)");
    EXPECT_EQ(program[5], ";STOCK/BLOCK,94.70,52.00,25.40,-7.35,-1.00,2.70");
    const std::map<int, rs274_check::TToolSize> table = rs274_check::ToolSizesOf(program);
    int firstTool = 0;
    for (const std::string& line : program)
      if (std::smatch m; std::regex_search(line, m, std::regex(R"(^N\d{4} M06T(\d\d) )"))) {
        firstTool = std::stoi(m[1].str());
        break;
      }
    std::string faceMill;
    for (const std::string& line : program)
      if (line.find("(id:" + std::string(firstTool < 10 ? "0" : "") + std::to_string(firstTool) + " ") == 0)
        faceMill = line;
    EXPECT_NE(faceMill.find(" FACE MILL "), std::string::npos) << faceMill;

    // rs274 reads it as saved; replayed from the blank: no rapid into the metal or within a
    // millimetre of it, no idle spot, the part left at its drawn size and out of the blank.
    auto* sequencer = dynamic_cast<CMillOperationSequencer*>(mill->GetSequence());
    ASSERT_NE(sequencer, nullptr);
    COperationSequence* face = sequencer->GetFaceSequence(0);
    ASSERT_NE(face, nullptr);
    whole_part::TOutcome outcome;
    whole_part::ReplayProgram(program, *face, *mill->GetCutToolLibrary(), *top, "", outcome, blank);
    for (const auto& [kind, detail] : outcome.Faults) ADD_FAILURE() << kind << ": " << detail;

    // The Bottom's program faces the other half of the excess off a blank 2.7 mm proud of it.
    const TSavedNCProgram bottom = SaveFromNCCodeView(*mill, folder, "bottom.nc", [](TMillNCCodeViewForm& view) {
      view.ViewCombo->setCurrentText("Bottom");
      view.GenerateBtn->click();
      view.SaveToFileBtn->click();
      view.OKBtn->click();
    });
    ASSERT_TRUE(bottom.Written);
    ASSERT_GT(bottom.Lines.size(), 6u);
    EXPECT_EQ(bottom.Lines[5].substr(0, 28), ";STOCK/BLOCK,94.70,52.00,25.");
    EXPECT_EQ(bottom.Lines[5].substr(bottom.Lines[5].size() - 5), ",2.70");
  });
}

// A design as high as the stock it is cut from, its raw surfaces left raw: the blank is the part's
// box at the stock's thickness, so nothing is faced (the outline carries the note that its faces
// keep the raw material's finish) and nothing stands round the outline to contour; the program
// states that blank standing on the part's top.
TEST(MillNCProgramInTheProgram, ADesignAsHighAsItsStockIsNeitherFacedNorContouredAndKeepsTheRawFinishNote) {
  if (OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  if (!rs274_check::Available()) FAIL() << "rs274 is missing: scripts/bootstrap installs linuxcnc-uspace";
  PlainStart();
  RunProgram([&] {
    CMachineDrawingContainer* top = TopView();
    ASSERT_NE(top, nullptr);
    DrawBlankBlock(*top, kBlockStock);
    CJob& job = *Vellworks->GetJob();
    GiveJobCustomerAndMaterial(job, kBlockStock, 1);
    ASSERT_TRUE(MainForm->Works()->UpdateUsedMachines());
    CMill* mill = ShopMill();
    ASSERT_NE(mill, nullptr);
    TakeOfferedTolerances(*mill);
    mill->SetMachineAllSurfaces(false);
    const TPricedPlans priced = PriceThePart(MainForm->FindAction("AnalyzeMI"), 240000);
    ASSERT_FALSE(priced.Rows.empty()) << ::testing::PrintToString(priced.Others);
    for (const auto& row : priced.Rows) EXPECT_EQ(row[3], "") << ::testing::PrintToString(row);
    const TMillBlank blank = PricedBlank(job);
    EXPECT_NEAR(blank.X, kBlockWidth, 1e-9);
    EXPECT_NEAR(blank.Y, kBlockLength, 1e-9);
    EXPECT_NEAR(blank.Z, kBlockStock, 1e-9);

    CCollectionDrawingContainer* drawing = job.GetPart()->GetManufacturingDrawing();
    ASSERT_NE(drawing, nullptr);
    auto* design = dynamic_cast<CMachineDrawingContainer*>(drawing->GetContainer(0));
    double faceTop = 0, faceBottom = 0;
    EXPECT_FALSE(FindOutlineFaceTop(design, mill->GetMachineToolTypes(), faceTop, faceBottom));
    CMillOperationParams* ops =
        CMillOperationAssigner::OperationsOf(FindPartOuterRegion(design, mill->GetMachineToolTypes()));
    ASSERT_NE(ops, nullptr);
    EXPECT_EQ(ops->Text.rfind("Top and Bottom surface will have raw material finish", 0), 0u) << ops->Text;
    for (int z = 0; z < ops->GetZoneCount(); ++z) {
      if (ops->GetZoneAt(z)->GetOperationKind() == mzOuterContour) {
        EXPECT_NEAR(ops->GetZoneAt(z)->GetVolume(), 0.0, 1e-9) << "nothing stands round the outline";
      }
    }

    const std::string folder = ScratchFolder("nc-program", "as-high");
    const TSavedNCProgram saved = SaveTopProgram(*mill, folder, "top.nc");
    ASSERT_TRUE(saved.Written);
    ASSERT_GT(saved.Lines.size(), 20u);
    EXPECT_EQ(saved.Lines[5], ";STOCK/BLOCK,80.00,50.00,25.40,0.00,0.00,0.00");
    EXPECT_EQ(std::count_if(saved.Lines.begin(), saved.Lines.end(),
                            [](const std::string& line) { return line.find(" FACE MILL ") != std::string::npos; }),
              0);
    auto* sequencer = dynamic_cast<CMillOperationSequencer*>(mill->GetSequence());
    ASSERT_NE(sequencer, nullptr);
    whole_part::TOutcome outcome;
    whole_part::ReplayProgram(saved.Lines, *sequencer->GetFaceSequence(0), *mill->GetCutToolLibrary(), *top, "", outcome,
                              blank);
    for (const auto& [kind, detail] : outcome.Faults) ADD_FAILURE() << kind << ": " << detail;
  });
}
