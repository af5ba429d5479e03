// The mill's operation assigner in the running program: start-up gives it to the mill, and Job |
// Analyze (F8) plans a milled plate through the milling expert's validation. With plain planning
// steps that equip every wall with a catalogue end mill and drill every hole with a drill of its
// own size, the plate's line gets its zone and tool from the sample catalogue, the 2 mm hole the
// planner's explanation, which the expert reports; with the steps start-up installs, the outline
// is planned without an error. A 6 mm hole is drilled with the sample's 6 mm drill; a slender
// hole's Auto Correct makes it a size its notice offered. The common holes of M3 to M12 screws
// are drilled with the sample's drills of their size; a hole smaller than every drill is offered
// the nearest size a drill makes, and its Auto Correct shows the new size in the numeric panel. A
// pocket whose corners no tool gets into is told the smallest radius one does.
#include <gtest/gtest.h>

#include <QAction>
#include <QLineEdit>
#include <QImage>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QToolBar>
#include <QTimer>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/ui/main_form.h"
#include "drawing/circular.h"
#include "drawing/group.h"
#include "drawing/machine_drawing_container.h"
#include "experts/expert_error.h"
#include "foundation/angles.h"
#include "foundation/ui/error_form.h"
#include "foundation/unit_text.h"
#include "foundation/units.h"
#include "jobs/job.h"
#include "jobs/part.h"
#include "jobs/vellworks.h"
#include "machines/machine_types.h"
#include "mill/mill.h"
#include "mill/mill_params.h"
#include "mill/milling_expert.h"
#include "millops/mill_operation_params.h"
#include "millops/operation_assigner.h"
#include "editor/editor_control.h"
#include "editor/numeric_values.h"
#include "editor/ui/numeric_coordinates_form.h"
#include "jobs/job_validator.h"
#include "program/support/form_fields.h"
#include "program/support/ordered_part.h"
#include "program/support/plate_job.h"
#include "program/support/run_program.h"
#include "program/support/shop_mill.h"

using namespace program_test;

namespace {

// Every slot filled: the walls get an outer-contour zone with the choice's end mill, the holes a
// drill zone asking a drill of exactly their diameter.
TMillPlanningSteps PlainPlanningSteps() {
  const auto nothing = [](CMillOperationAssigner&) { return true; };
  TMillPlanningSteps steps;
  steps.PlanStockFacing = steps.BuildDrillZones = steps.BuildVolumeRemovalZones = steps.BuildGrooveZones =
      steps.BuildEdgeEffectZones = steps.BuildHelperDrills = steps.BuildCenteringDrills = steps.ConsolidateTools =
          steps.LayerZones = nothing;
  steps.BuildContourZones = [](CMillOperationAssigner& assigner) {
    CMachineDrawingContainer* view = assigner.FContainer;
    const int count = view->GetRegionCount(mtMill);
    for (int i = 0; i < count; ++i) {
      CDrawingPrim* region = view->GetRegion(mtMill, i);
      CMillOperationParams* ops = CMillOperationAssigner::OperationsOf(region);
      if (ops == nullptr) continue;
      if (auto* circle = dynamic_cast<CCircle*>(region)) {
        auto* drill = dynamic_cast<CDrillZone*>(ops->CreateZone(mzDrill));
        ops->InsertZone(drill, -1);
        drill->Diameter = 2 * circle->Radius;
        assigner.ChooseTool(drill, cttDrill, -1, 0, nullptr, kPi / 2, 0, 1, 0, 0, 0, drill->Diameter);
      } else {
        CBaseTreatmentZone* wall = ops->CreateZone(mzOuterContour);
        ops->InsertZone(wall, -1);
        wall->TopZ = region->GetLineHeight();
        wall->ZoneHeight = region->GetLineHeight();
        assigner.ChooseTool(wall, cttEndMill, -1, 0, nullptr, kPi / 2, 0, 0, 0, 0, 0, DBL_MAX);
      }
    }
    return true;
  };
  return steps;
}

CMillOperationParams* OperationsOf(CDrawingPrim* line) { return CMillOperationAssigner::OperationsOf(line); }

// The sample's aluminium stock the plates are milled from.
constexpr double kSampleStock = 31.75;

// What Job | Analyze (F8) showed: every notice, and whether the one offering a size showed its
// text and its Auto Correct.
struct TOfferNotices {
  std::vector<std::string> Notices;
  bool Shot = false;
};

// Job | Analyze (F8); the notice holding `offered` is pictured into the test's log as `picture`
// and, when `accept`, answered with its Auto Correct; every other window is closed.
TOfferNotices AnalyzeWithOffer(const std::string& offered, const std::string& picture, bool accept) {
  TOfferNotices seen;
  ModalSteps steps([&](QWidget* shown) {
    auto* form = qobject_cast<TErrorForm*>(shown);
    if (form != nullptr) seen.Notices.push_back(form->SummaryMemo->toPlainText().toStdString());
    if (form != nullptr && seen.Notices.back().find(offered) != std::string::npos) {
      const QImage shot = form->grab().toImage();
      if (const char* logs = std::getenv("TEST_LOG_DIR")) {
        std::filesystem::create_directories(logs);
        shot.save(QString::fromStdString(std::string(logs) + "/" + picture));
      }
      seen.Shot = HoldsText(shot, form, form->SummaryMemo) && form->AutoCorrectBtn->isVisible();
      if (accept) {
        QTimer::singleShot(0, form, [form] { form->AutoCorrectBtn->click(); });
        return;
      }
    }
    CloseModal(shown);
  });
  MainForm->FindAction("Analyze1")->trigger();
  return seen;
}

}  // namespace

TEST(MillAssignerInTheProgram, AnalyzePlansThePlateAndExplainsTheHoleNoDrillMakes) {
  if (OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  RunOnTopView([&](CMachineDrawingContainer* top) {
    // A 120 x 80 mm plate, 25.4 mm high, from the sample's 31.75 mm aluminium, with a 2 mm hole
    // 10 mm deep that no catalogue drill makes.
    CGroup* plate = MillPlate(*top, 25.4);
    CCircle* hole = top->AddCircleForMachine(mtMill, true, 60, 40, 1.0);
    hole->SetHeight(1, 15.4);
    CJob& job = *Vellworks->GetJob();
    CMill* mill = MillTheDrawnPart(job, kSampleStock);
    ASSERT_NE(mill, nullptr);

    const TMillPlanningSteps previous = SetMillPlanningSteps(PlainPlanningSteps());
    const std::vector<std::string> notices = AnalyzeNotices();
    SetMillPlanningSteps(previous);

    // The plate's wall: finishing searches carbide first, and the largest plain carbide end mill
    // of the sample is the half-inch one (code 3).
    CMillOperationParams* wall = OperationsOf(plate);
    ASSERT_NE(wall, nullptr);
    ASSERT_EQ(wall->GetZoneCount(), 1) << "the plan is copied back into the design's line";
    EXPECT_EQ(wall->GetZoneAt(0)->GetOperationKind(), mzOuterContour);
    EXPECT_EQ(wall->GetZoneAt(0)->Tool.Code, 3);
    EXPECT_EQ(wall->GetPlannerError(), "");

    // The hole: smaller than the smallest drill (drill sizes with 6 decimals in inches).
    const int decimals = CurrentLengthUnit.load() == 1 ? 6 : 4;
    const std::string expected = "Selected hole is too small (" + FormatLengthInDisplayUnits(2.0, decimals) +
                                 "). Set hole diameter to at least " + FormatLengthInDisplayUnits(2.5, decimals) + ".";
    CMillOperationParams* drilled = OperationsOf(hole);
    ASSERT_NE(drilled, nullptr);
    ASSERT_EQ(drilled->GetZoneCount(), 1);
    EXPECT_FALSE(drilled->GetZoneAt(0)->HasTool());
    EXPECT_EQ(drilled->GetPlannerError(), expected + " ");
    bool reported = false;
    for (int i = 0; job.FLastErrors != nullptr && i < job.FLastErrors->GetCount(); ++i)
      reported = reported || job.FLastErrors->GetItem(i)->FMessage.rfind(expected, 0) == 0;
    EXPECT_TRUE(reported) << ::testing::PrintToString(notices);
    bool shown = false;
    for (const std::string& notice : notices) shown = shown || notice.find("Selected hole is too small") != std::string::npos;
    EXPECT_TRUE(shown) << ::testing::PrintToString(notices);

    // Job | Price (F9) plans the part again on the plan-calculation worker and copies the plan
    // back into the design.
    wall->RemoveZoneAt(0);
    ASSERT_EQ(OperationsOf(plate)->GetZoneCount(), 0);
    SetMillPlanningSteps(PlainPlanningSteps());
    job.GetPart()->SetAllOutdated(true);
    const TPricedPlans priced = PriceThePart(MainForm->FindAction("AnalyzeMI"), 60000);
    SetMillPlanningSteps(previous);
    EXPECT_FALSE(priced.Rows.empty() && priced.Others.empty()) << "Price shows its plans or its errors";
    ASSERT_EQ(OperationsOf(plate)->GetZoneCount(), 1) << ::testing::PrintToString(priced.Others);
    EXPECT_EQ(OperationsOf(plate)->GetZoneAt(0)->Tool.Code, 3);

    // With the steps start-up installs no step is missing: the outline is contoured (a roughing
    // and a finishing pass, each in layers as deep as the end mill may cut) without an error.
    AnalyzeNotices();
    EXPECT_GE(OperationsOf(plate)->GetZoneCount(), 2);
    EXPECT_EQ(OperationsOf(plate)->GetPlannerError(), "");
  });
}

// The walls are contoured by the planning step start-up installs: a boss standing 1 mm off the
// wall of the pocket it rises in leaves no end mill room, and Analyze reports the lines as too
// close, the boss naming the pocket.
TEST(MillAssignerInTheProgram, ABossTooCloseToItsPocketsWallCarriesTheError) {
  if (OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  RunOnTopView([&](CMachineDrawingContainer* top) {
    // A 120 x 80 mm plate 25.4 mm high, a pocket 10 mm deep with corners of 5 mm radius, and a
    // boss up to the plate's top 1 mm from the pocket's left wall.
    MillPlate(*top, 25.4);
    const double r = 5;
    std::vector<CGraphic*> lines = {
        top->AddStraight(true, {10 + r, 10}, {110 - r, 10}),
        top->AddArcForMachine(mtMill, true, 110 - r, 10 + r, r, 3 * kPi / 2, kPi / 2),
        top->AddStraight(true, {110, 10 + r}, {110, 70 - r}),
        top->AddArcForMachine(mtMill, true, 110 - r, 70 - r, r, 0, kPi / 2),
        top->AddStraight(true, {110 - r, 70}, {10 + r, 70}),
        top->AddArcForMachine(mtMill, true, 10 + r, 70 - r, r, kPi / 2, kPi / 2),
        top->AddStraight(true, {10, 70 - r}, {10, 10 + r}),
        top->AddArcForMachine(mtMill, true, 10 + r, 10 + r, r, kPi, kPi / 2)};
    CGroup* pocket = top->NewGroupFromItems(lines.data(), static_cast<int>(lines.size()));
    CGroup* boss = top->AddRectangle(true, false, {11, 30}, {40, 50});
    for (CGroup* g : {pocket, boss}) {
      g->SetLineMachineTool(mtMill);
      for (int i = 0; i < g->GetItemsCount(); ++i) g->GetItem(i)->SetHeight(1, g == pocket ? 15.4 : 25.4);
    }
    CJob& job = *Vellworks->GetJob();
    CMill* mill = MillTheDrawnPart(job, kSampleStock);
    ASSERT_NE(mill, nullptr);

    // Start-up's steps face the stock and contour the walls; the steps later work builds pass.
    const TMillPlanningSteps installed = GetMillPlanningSteps();
    ASSERT_TRUE(installed.PlanStockFacing);
    ASSERT_TRUE(installed.BuildContourZones);
    TMillPlanningSteps steps = installed;
    const auto nothing = [](CMillOperationAssigner&) { return true; };
    for (TMillPlanningSteps::TStep* step :
         {&steps.BuildDrillZones, &steps.BuildVolumeRemovalZones, &steps.BuildGrooveZones, &steps.BuildEdgeEffectZones,
          &steps.BuildHelperDrills, &steps.BuildCenteringDrills, &steps.ConsolidateTools, &steps.LayerZones})
      if (!*step) *step = nothing;
    SetMillPlanningSteps(steps);
    const std::vector<std::string> notices = AnalyzeNotices();
    SetMillPlanningSteps(installed);

    CMillOperationParams* ops = OperationsOf(boss);
    ASSERT_NE(ops, nullptr);
    CBaseTreatmentZone* wall = ops->FindZoneByKind(mzOuterContour);
    ASSERT_NE(wall, nullptr) << "the boss's wall is contoured";
    EXPECT_FALSE(wall->HasTool());
    EXPECT_NEAR(wall->MaxToolDiameter, 1, 0.01) << "the gap to the pocket's wall";
    const std::string tooClose = "Selected lines are too close. ";
    EXPECT_EQ(ops->GetPlannerError().rfind(tooClose, 0), 0u) << ops->GetPlannerError();
    auto* error = dynamic_cast<TExpertError*>(ops->ExpertError.get());
    ASSERT_NE(error, nullptr);
    // The plan comes back from the part's manufacturing copy: its lines are the design's by ident.
    ASSERT_NE(error->FSecondErrorPrim, nullptr);
    EXPECT_EQ(error->FSecondErrorPrim->GetIdent(), pocket->GetIdent());
    EXPECT_EQ(OperationsOf(pocket)->GetPlannerError().rfind(tooClose, 0), 0u) << OperationsOf(pocket)->GetPlannerError();
    // The plate's outline is contoured without an error.
    EXPECT_EQ(OperationsOf(top->GetRegion(mtMill, 0))->GetPlannerError(), "");
    bool reported = false;
    for (int i = 0; job.FLastErrors != nullptr && i < job.FLastErrors->GetCount(); ++i)
      reported = reported || job.FLastErrors->GetItem(i)->FMessage.rfind(tooClose, 0) == 0;
    EXPECT_TRUE(reported) << "the milling expert reports it";
    bool shown = false;
    for (const std::string& notice : notices) shown = shown || notice.find("Selected lines are too close") != std::string::npos;
    EXPECT_TRUE(shown) << ::testing::PrintToString(notices);
  });
}

// The planners installed at start-up plan holes and pockets; a through cut-out with a circle
// drawn inside it is explained on Analyze and on Price. The steps of the walls and the stock,
// and the entries' steps, are given plainly when start-up has not filled them.
TEST(MillAssignerInTheProgram, ACircleInsideAThroughCutOutIsAnErrorOnAnalyzeAndPrice) {
  if (OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  PlainStart();
  RunProgram([&] {
    const TMillPlanningSteps installed = GetMillPlanningSteps();
    ASSERT_TRUE(installed.BuildDrillZones && installed.BuildVolumeRemovalZones && installed.BuildGrooveZones &&
                installed.BuildEdgeEffectZones && installed.BuildHelperDrills && installed.BuildCenteringDrills)
        << "start-up installs the hole, pocket, groove and edge planners";
    TMillPlanningSteps steps = installed;
    const auto nothing = [](CMillOperationAssigner&) { return true; };
    for (TMillPlanningSteps::TStep* step :
         {&steps.PlanStockFacing, &steps.BuildContourZones, &steps.ConsolidateTools, &steps.LayerZones})
      if (!*step) *step = nothing;

    CMachineDrawingContainer* top = TopView();
    ASSERT_NE(top, nullptr);
    CGroup* plate = MillPlate(*top, 25.4);
    // A round 30 mm cut-out through the plate (a sharp corner would be its wall's error first),
    // and a 6 mm circle inside it.
    CCircle* cutout = top->AddCircleForMachine(mtMill, true, 40, 35, 15);
    cutout->SetHeight(1, 0);
    CCircle* inside = top->AddCircleForMachine(mtMill, true, 40, 35, 3);
    inside->SetHeight(1, 0);
    CJob& job = *Vellworks->GetJob();
    CMill* mill = MillTheDrawnPart(job, kSampleStock);
    ASSERT_NE(mill, nullptr);

    const std::string text =
        "Error: Lines are found inside holes or cutouts.\nPlease move the line outside the hole or cutout.";
    std::string oneLine = text;
    std::replace(oneLine.begin(), oneLine.end(), '\n', ' ');
    // The lines of the job's error of the analysis with the text (the plan's errors read as one
    // line): the circle the user must move and the cut-out it lies in.
    const auto reported = [&] {
      std::vector<std::int32_t> lines;
      for (int i = 0; job.FLastErrors != nullptr && i < job.FLastErrors->GetCount(); ++i) {
        TExpertError* error = job.FLastErrors->GetItem(i);
        if (error->FMessage.rfind(text, 0) != 0 && error->FMessage.rfind(oneLine, 0) != 0) continue;
        for (int k = 0; k < error->GetErrorPrimsCount(); ++k) lines.push_back(error->GetErrorPrimRecord(k).ItemIdent);
      }
      std::sort(lines.begin(), lines.end());
      return lines;
    };
    std::vector<std::int32_t> both = {inside->GetIdent(), cutout->GetIdent()};
    std::sort(both.begin(), both.end());

    const TMillPlanningSteps previous = SetMillPlanningSteps(steps);
    const std::vector<std::string> notices = AnalyzeNotices();
    SetMillPlanningSteps(previous);
    ASSERT_NE(OperationsOf(cutout), nullptr);
    EXPECT_EQ(OperationsOf(cutout)->FindZoneByKind(mzVolumeRemoval), nullptr) << "a cut-out gets no layers";
    bool shown = false;
    for (const std::string& notice : notices) shown = shown || notice.find(text) != std::string::npos;
    EXPECT_TRUE(shown) << ::testing::PrintToString(notices);
    EXPECT_EQ(reported(), both) << ::testing::PrintToString(notices);
    EXPECT_NE(OperationsOf(plate), nullptr);

    // Price plans again on the plan-calculation worker: the same error on the cut-out.
    SetMillPlanningSteps(steps);
    job.GetPart()->SetAllOutdated(true);
    const TPricedPlans priced = PriceThePart(MainForm->FindAction("AnalyzeMI"), 60000);
    SetMillPlanningSteps(previous);
    bool listed = false;
    for (const std::string& other : priced.Others) listed = listed || other.find("Lines are found inside holes") != std::string::npos;
    EXPECT_TRUE(listed) << ::testing::PrintToString(priced.Others);

    // The milling expert finds the circle before any planning. With that check passing the
    // planner meets it: its error comes back from the manufacturing copy to the design's cut-out,
    // and the expert's report of the plan names both lines.
    TMillingCheckFamilies families = SetMillingCheckFamilies({});
    TMillingCheckFamilies withoutInnerLines = families;
    withoutInnerLines.LinesInsideInnerLines = [](CMillingExpert&) { return true; };
    SetMillingCheckFamilies(withoutInnerLines);
    SetMillPlanningSteps(steps);
    // Standing 10 mm high, so that no height check stops it either.
    inside->SetHeight(1, 10);
    job.GetPart()->SetAllOutdated(true);
    const std::vector<std::string> planned = AnalyzeNotices();
    SetMillPlanningSteps(previous);
    SetMillingCheckFamilies(families);
    EXPECT_EQ(OperationsOf(cutout)->GetPlannerError(), oneLine) << ::testing::PrintToString(planned);
    EXPECT_EQ(reported(), both) << ::testing::PrintToString(planned);
  });
}

// A 20 mm aluminium block with two through holes: 6 mm, which the sample's 6 mm drill makes in
// one plunge, and 6.2 mm, which no drill makes and the only end mill that fits it (1/8 in) cannot
// bore that deep. The latter's notice offers the next larger drill (6.6 mm) and the drill it is
// drilled with; its Auto Correct makes the hole the first of them, not a size the notice never named.
TEST(MillAssignerInTheProgram, ASixMillimetreHoleIsDrilledAndAutoCorrectTakesASizeTheNoticeOffered) {
  if (OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  RunOnTopView([&](CMachineDrawingContainer* top) {
    MillPlate(*top, 20);
    CCircle* drilled = top->AddCircleForMachine(mtMill, true, 40, 40, 3.0);
    CCircle* slender = top->AddCircleForMachine(mtMill, true, 80, 40, 3.1);
    drilled->SetHeight(1, 0);
    slender->SetHeight(1, 0);
    CJob& job = *Vellworks->GetJob();
    ASSERT_NE(MillTheDrawnPart(job, 25.4), nullptr);

    // Drill sizes are printed with 6 decimals in inches.
    const int decimals = CurrentLengthUnit.load() == 1 ? 6 : 4;
    const std::string offered = "The combination of hole diameter and depth is impractical for milling. Consider "
                                "reducing the depth or drilling the hole at size " +
                                FormatLengthInDisplayUnits(6.6, decimals) + " or " +
                                FormatLengthInDisplayUnits(6.0, decimals) + ".";
    const TOfferNotices analyzed = AnalyzeWithOffer(offered, "mill-slender-hole-notice.png", false);
    const std::vector<std::string>& notices = analyzed.Notices;
    bool named = false;
    for (const std::string& notice : notices) named = named || notice.find(offered) != std::string::npos;
    EXPECT_TRUE(named) << ::testing::PrintToString(notices);
    EXPECT_TRUE(analyzed.Shot) << "the notice shows its text and its Auto Correct";

    // The 6 mm hole: one drill of its own size, no bore and no error.
    CMillOperationParams* plain = OperationsOf(drilled);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->GetPlannerError(), "");
    CBaseTreatmentZone* drill = plain->FindZoneByKind(mzDrill);
    ASSERT_NE(drill, nullptr);
    ASSERT_TRUE(drill->HasTool());
    EXPECT_NEAR(drill->Tool.Diameter, 6.0, 1e-3);
    EXPECT_EQ(plain->FindZoneByKind(mzInnerContour), nullptr) << "nothing left to bore";

    // F8 again with the notice's Auto Correct: the hole becomes 6.6 mm, the first size offered (not
    // 6.8 mm, a size the notice never named), and is then drilled without a notice.
    const std::vector<std::string> corrected = AnalyzeWithOffer(offered, "mill-slender-hole-notice.png", true).Notices;
    EXPECT_NEAR(2 * slender->Radius, 6.6, 1e-9) << ::testing::PrintToString(corrected);
    EXPECT_EQ(OperationsOf(slender)->GetPlannerError(), "");
    // One step of Undo puts it back.
    MainForm->Editor().MakeUndo();
    EXPECT_NEAR(2 * slender->Radius, 6.2, 1e-9);
  });
}

// The holes a shop drills for M3 to M12 screws, through a 20 mm aluminium block: each tap drill
// and clearance size is drilled in one plunge with the sample's drill of its size, with no bore
// and no notice (the 3 mm hole was refused before as deeper than wide). A 2 mm hole, smaller than
// every drill, is refused with the nearest size a drill makes; its Auto Correct makes it that size,
// after which it is drilled too.
TEST(MillAssignerInTheProgram, ScrewHolesAreDrilledWithTheirOwnDrillAndASmallerHoleIsOfferedTheNearest) {
  if (OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  RunOnTopView([&](CMachineDrawingContainer* top) {
    MillPlate(*top, 20);
    const double sizes[] = {2.5, 3.0, 3.3, 3.4, 4.2, 4.5, 5.5, 6.6, 8.5, 9.0, 10.2, 11.0, 13.5};
    // Two rows 15 mm apart each way, the tap drills and the clearance sizes taking turns.
    std::vector<CCircle*> holes;
    for (std::size_t i = 0; i < std::size(sizes); ++i) {
      const double x = 12 + 15 * static_cast<double>(i / 2), y = i % 2 == 0 ? 22 : 58;
      holes.push_back(top->AddCircleForMachine(mtMill, true, x, y, sizes[i] / 2));
      holes.back()->SetHeight(1, 0);
    }
    CCircle* small = top->AddCircleForMachine(mtMill, true, 105, 58, 1.0);
    small->SetHeight(1, 0);
    CJob& job = *Vellworks->GetJob();
    ASSERT_NE(MillTheDrawnPart(job, 25.4), nullptr);

    const int decimals = CurrentLengthUnit.load() == 1 ? 6 : 4;
    const std::string offered = "The nearest hole size a drill makes is " + FormatLengthInDisplayUnits(2.5, decimals) + ".";
    const TOfferNotices analyzed = AnalyzeWithOffer(offered, "mill-small-hole-nearest-drill.png", false);
    const std::vector<std::string>& notices = analyzed.Notices;
    ASSERT_EQ(notices.size(), 1u) << ::testing::PrintToString(notices);
    EXPECT_NE(notices.front().find(offered), std::string::npos) << notices.front();
    EXPECT_TRUE(analyzed.Shot) << "the notice shows its text and its Auto Correct";

    for (std::size_t i = 0; i < holes.size(); ++i) {
      SCOPED_TRACE(testing::Message() << sizes[i] << " mm");
      CMillOperationParams* ops = OperationsOf(holes[i]);
      ASSERT_NE(ops, nullptr);
      EXPECT_EQ(ops->GetPlannerError(), "");
      CBaseTreatmentZone* drill = ops->FindZoneByKind(mzDrill);
      ASSERT_NE(drill, nullptr);
      ASSERT_TRUE(drill->HasTool());
      EXPECT_NEAR(drill->Tool.Diameter, sizes[i], 1e-3);
      EXPECT_EQ(ops->FindZoneByKind(mzInnerContour), nullptr) << "nothing left to bore";
    }

    // F8 with the notice's Auto Correct: the 2 mm hole becomes 2.5 mm and is drilled; F8 is then
    // quiet.
    const std::vector<std::string> corrected =
        AnalyzeWithOffer(offered, "mill-small-hole-nearest-drill.png", true).Notices;
    EXPECT_NEAR(2 * small->Radius, 2.5, 1e-9) << ::testing::PrintToString(corrected);
    EXPECT_EQ(OperationsOf(small)->GetPlannerError(), "");
    CBaseTreatmentZone* drill = OperationsOf(small)->FindZoneByKind(mzDrill);
    ASSERT_NE(drill, nullptr);
    EXPECT_TRUE(drill->HasTool());
  });
}

// A 2.2 mm hole through the 20 mm plate, selected as the notice selects it: the numeric panel
// shows its size (a circle's box shows the diameter), and after the notice's Auto Correct (2.5
// mm, the nearest drill) it shows the corrected size, not the old one. The box is read to the
// hundredth of a millimetre its decimals give.
TEST(MillAssignerInTheProgram, AutoCorrectShowsTheCorrectedHoleInTheNumericPanel) {
  if (OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  RunOnTopView([&](CMachineDrawingContainer* top) {
    MillPlate(*top, 20);
    CCircle* hole = top->AddCircleForMachine(mtMill, true, 60, 40, 1.1);
    hole->SetHeight(1, 0);
    ASSERT_NE(MillTheDrawnPart(*Vellworks->GetJob(), 25.4), nullptr);
    auto* numeric = MainForm->findChild<TNumericCoordinatesForm*>();
    QLineEdit* radius = numeric != nullptr ? numeric->Edit("RadiusCircleEdit") : nullptr;
    ASSERT_NE(radius, nullptr);
    const auto shown = [radius] {
      double mm = 0.0;
      return ParseLengthInCurrentUnits(radius->text().toStdString(), mm) ? mm : -1.0;
    };
    MainForm->Editor().SelectObjects(hole, zeNone, false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return std::fabs(shown() - 2.2) < 0.02; }, 5000)) << radius->text().toStdString();

    const int decimals = CurrentLengthUnit.load() == 1 ? 6 : 4;
    const std::string offered = "The nearest hole size a drill makes is " + FormatLengthInDisplayUnits(2.5, decimals) + ".";
    const std::vector<std::string> notices = AnalyzeWithOffer(offered, "mill-auto-correct-numeric.png", true).Notices;
    ASSERT_NEAR(2 * hole->Radius, 2.5, 1e-9) << ::testing::PrintToString(notices);
    EXPECT_TRUE(QTest::qWaitFor([&] { return std::fabs(shown() - 2.5) < 0.02; }, 5000))
        << "the panel shows " << radius->text().toStdString();
    MainForm->Works()->SetModified(false);
  });
}

// A pocket 40 x 20, 5 deep in the 20 mm plate, with corners of 1.5 mm: the wall's 1/8 inch end
// mill does not get into them and no finishing mill of the sample does, so the notice names the
// radius the wall's mill gets into (1.5875 mm, half its diameter); with 1.59 mm corners the design
// is OK.
TEST(MillAssignerInTheProgram, CornersTooSmallForEveryToolAreToldTheSmallestRadiusThatIsNot) {
  if (OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  for (const double r : {1.5, 1.59}) {
    SCOPED_TRACE(r);
    RunOnTopView([&](CMachineDrawingContainer* top) {
      MillPlate(*top, 20);
      const double x = 30, y = 20, w = 40, h = 20, half = 1.5707963267948966;
      std::vector<CGraphic*> lines = {
          top->AddStraightForMachine(mtMill, true, x + r, y, x + w - r, y),
          top->AddArcForMachine(mtMill, true, x + w - r, y + r, r, -half, half),
          top->AddStraightForMachine(mtMill, true, x + w, y + r, x + w, y + h - r),
          top->AddArcForMachine(mtMill, true, x + w - r, y + h - r, r, 0, half),
          top->AddStraightForMachine(mtMill, true, x + w - r, y + h, x + r, y + h),
          top->AddArcForMachine(mtMill, true, x + r, y + h - r, r, half, half),
          top->AddStraightForMachine(mtMill, true, x, y + h - r, x, y + r),
          top->AddArcForMachine(mtMill, true, x + r, y + r, r, 2 * half, half),
      };
      CGroup* pocket = top->NewGroupFromItems(lines.data(), static_cast<int>(lines.size()));
      pocket->SetLineMachineTool(mtMill);
      pocket->SetHeight(1, 15);
      ASSERT_NE(MillTheDrawnPart(*Vellworks->GetJob(), 25.4), nullptr);
      const std::vector<std::string> notices = AnalyzeNotices();
      ASSERT_EQ(notices.size(), 1u);
      if (r == 1.5)
        EXPECT_EQ(notices[0], "Selected line includes an arc with a radius too small to be machined. Current smallest "
                              "arc radius is " + FormatLengthInDisplayUnits(1.5, 4) + ". Minimal arc radius is " +
                                  FormatLengthInDisplayUnits(1.5875, 4) + ".");
      else
        EXPECT_EQ(notices[0], kDesignOkText);
      MainForm->Works()->SetModified(false);
    });
  }
}
