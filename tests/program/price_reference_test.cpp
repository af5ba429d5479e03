// Prices in the running program against an independent decimal reference: a laser plate, a
// milled block, a block cut out of its blank, a bent plate, a vacuum-molded tray (its mold, knife
// and die cutting), a laser plate with two M6 tapped holes and a wire-EDM part, each at quantities
// 1 and 10, are priced by Job | Price (F9) and explained by &Coor | Info...;
// tests/program/price_reference.py recomputes the chosen plan from
// the plain sample price file (data/price/zov.ini) and the design's facts, and every figure it
// knows of the breakdown, and the plan's price, agree with it to the cent. Every plan of the plan
// search costs what the same plan costs priced afresh, and the fixed punch run's account of its
// run time reaches the breakdown as every kind's does.
//
// The facts the reference takes from the program are the design's geometry and what other
// subsystems decide (the mill's operation sequence and its feed for facing blanks, the chosen
// stock, the plan's fabricator machines, the shipping legs' costs); the prices are its own. The
// formed sheet's facing area, which a molded part's weight follows, it also works out by hand.
#include <gtest/gtest.h>

#include <QAction>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <locale>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/ui/main_form.h"
#include "drawing/circular.h"
#include "drawing/collection.h"
#include "drawing/graphic.h"
#include "drawing/group.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/mill_line_params.h"
#include "drawing/straight.h"
#include "forming/bender.h"
#include "forming/tap.h"
#include "forming/vacuum_mold.h"
#include "forming/vacuum_mold_die_cut.h"
#include "foundation/number_text.h"
#include "foundation/unit_text.h"
#include "jobs/fab_price_calculator.h"
#include "jobs/job.h"
#include "jobs/fabricator_properties.h"
#include "jobs/fabricators_manager.h"
#include "jobs/machine_facts.h"
#include "jobs/manufacturing_plan.h"
#include "jobs/part.h"
#include "jobs/record_binding.h"
#include "jobs/single_fab_record.h"
#include "jobs/ui/choose_mfg_plan_form.h"
#include "jobs/ui/pricing_info_form.h"
#include "jobs/vellworks.h"
#include "machines/fabricator_records.h"
#include "machines/machine_types.h"
#include "machines/material_records.h"
#include "machines/material_shape.h"
#include "mill/mill.h"
#include "mill/mill_params.h"
#include "mill/mill_price_calc.h"
#include "program/support/batch_designs.h"
#include "program/support/blank_block.h"
#include "program/support/breakdown_dump.h"
#include "program/support/ordered_part.h"
#include "program/support/plate_job.h"
#include "program/support/pricing_info.h"
#include "program/support/run_program.h"
#include "program/support/sample_milled_job.h"
#include "program/support/shop_mill.h"
#include "regions/region_analyzer.h"
#include "sheet/punch_fixed.h"
#include "shipping/packing_cost.h"
#include "shipping/shipment_leg.h"

#include "program/support/price_reference_run.h"

using namespace program_test;
using namespace price_reference;

namespace {

// The tapping circles of the manufacturing copy's views as the tapper prices them: each one's view,
// its diameter and thread (type, pitch, whether the thread runs the hole's depth, the length
// given), and its hole (diameter and machine type; none: 0 and -1); the tapper's programming
// points.
void WriteTapFacts(CJob& job, std::ostream& out) {
  auto* tap = dynamic_cast<CTap*>(Vellworks->MachineToolByMTT(mtTap));
  CCollectionDrawingContainer* drawing = job.GetPart()->GetManufacturingDrawing();
  if (tap == nullptr || drawing == nullptr) return;
  for (int v = 0; v < std::min<int>(drawing->GetCount(), 6); ++v) {
    auto* view = dynamic_cast<CMachineDrawingContainer*>(drawing->GetContainer(v));
    for (int i = 0; view != nullptr && i < view->GetRegionCount(mtTap); ++i) {
      CDrawingPrim* region = view->GetRegion(mtTap, i);
      CDrawingPrim* first = region != nullptr && region->GetItemsCount() > 0 ? region->GetItem(0) : region;
      auto* circle = dynamic_cast<CCircle*>(first);
      CTapParams* params = region != nullptr ? TapParamsOf(region) : nullptr;
      if (circle == nullptr || params == nullptr) continue;
      auto* hole = dynamic_cast<CCircle*>(tap->FindHoleForTap(region));
      out << "F\ttap\t" << v << '\t' << 2 * circle->Radius << '\t' << int(params->Thread.ThreadType) << '\t'
          << params->Thread.Pitch << '\t' << int(params->FullThread) << '\t' << params->ThreadLength << '\t'
          << (hole != nullptr ? 2 * hole->Radius : 0.0) << '\t'
          << (hole != nullptr ? int(hole->GetLineMachineTool()) : -1) << '\n';

    }
  }
  out << "F\ttap points\t" << job.GetPart()->GetProgrammingPoints(drawing, mtTap) << '\n';
}

// The vacuum-formed tray: a negative mold of a rim and a round recess, their walls drafted, and a
// trim line round it with sharp corners (mm, degrees).
struct TVacuumTray {
  double RimX = 120, RimY = 90, RimHeight = 24, WallAngle = 100;
  double RecessX = 60, RecessY = 45, RecessRadius = 25, RecessHeight = 10;
  double TrimMargin = 15;
};
constexpr TVacuumTray kTray;

// The vacuum-molded part's facts: the tray as drawn; the part's properties as the program
// computed them (the formed volume, the facing area times the thickness; the formed surface; the
// piece's plan); the forming run's plan and the repeat count, the sheet's thickness and the
// mold's height; the mold's plan and height; the die cutter's plan, its trim line's length and
// sharp corners; the programming points of the mold's and the trim line's lines; the stock, the
// mold's and the knife's materials; the outlines of the manufacturing copy's Top view (the blanks
// of the part's material); then the mill's facts of the mold, taken while the mold is lent to it
// as its price is.
void WriteVacMoldFacts(CJob& job, std::ostream& out) {
  CPart& part = *job.GetPart();
  auto* mold = dynamic_cast<CVacMold*>(Vellworks->MachineToolByMTT(mtVacMold));
  auto* dieCut = dynamic_cast<CVacMoldDieCut*>(Vellworks->MachineToolByMTT(mtVacMoldDieCut));
  if (mold == nullptr || dieCut == nullptr) return;
  out << "F\ttray\t" << kTray.RimX << '\t' << kTray.RimY << '\t' << kTray.RimHeight << '\t' << kTray.WallAngle << '\t'
      << kTray.RecessRadius << '\t' << kTray.RecessHeight << '\n';
  TPartProperties facts;
  part.ComputeProperties(nullptr, facts, false, false);
  out << "F\tvac part\t" << facts.Volume << '\t' << facts.SurfaceArea << '\t' << facts.Weight << '\t'
      << facts.MoldedVolume << '\t' << facts.StockSize[0] << '\t' << facts.StockSize[1] << '\t' << facts.StockSize[2]
      << '\t' << facts.ModelExtent[0] << '\t' << facts.ModelExtent[1] << '\t' << facts.ModelExtent[2] << '\n';
  double w = 0, l = 0, h = 0;
  mold->GetRun()->GetExtents(w, l, h);
  out << "F\tvac run\t" << w << '\t' << l << '\t' << h << '\t' << mold->GetRun()->GetRepeatCount() << '\t'
      << mold->GetRun()->GetSheetThickness() << '\t' << mold->GetTool()->GetPartHeight() << '\n';
  mold->GetTool()->GetExtents(w, l, h);
  out << "F\tvac tool\t" << w << '\t' << l << '\t' << h << '\n';
  dieCut->GetExtents(w, l, h);
  out << "F\tdie cut\t" << w << '\t' << l << '\t' << h << '\n';
  CCollectionDrawingContainer* drawing = part.GetManufacturingDrawing();
  CCollectionDrawingContainer* design = Vellworks->GetDesign();
  auto* top = design != nullptr ? dynamic_cast<CMachineDrawingContainer*>(design->GetContainer(0)) : nullptr;
  double trim = 0.0;
  for (int i = 0; top != nullptr && i < top->GetRegionCount(mtVacMoldDieCut); ++i)
    if (CDrawingPrim* region = top->GetRegion(mtVacMoldDieCut, i)) trim += region->GetLength();
  C2DAnalyzer analyzer;
  out << "F\ttrim\t" << trim << '\t' << analyzer.CountSharpCorners(top, mtVacMoldDieCut) << '\n';
  out << "F\tpoints\t" << part.GetProgrammingPoints(drawing, mtVacMold) << '\t'
      << part.GetProgrammingPoints(drawing, mtVacMoldDieCut) << '\n';
  if (TShapedMaterial* stock = part.GetShapedMaterial())
    out << "F\tstock\t" << int(stock->ShapeKind) << '\t' << stock->Width << '\t' << stock->Length << '\t'
        << stock->Thickness << '\t' << stock->RawMaterialCode << '\n';
  out << "F\tmold material\t" << mold->GetTool()->GetMaterialCode() << '\t' << dieCut->ToolMachine()->GetMaterialCode()
      << '\n';
  for (CDrawingPrim* region : OuterRegionsOf(drawing)) {
    double length = 0.0, width = 0.0;
    region->GetMinimalRectangle(length, width);
    out << "F\touter\t" << length << '\t' << width << '\n';
  }
  CMill* mill = ShopMill();
  if (mill == nullptr) return;
  // The mill's facts as the price saw them: the mold bound to its fabricator's record (so lent
  // with its process, whose fabricator machines are the mill's entries), lent to the mill.
  CSingleFabRecord* moldRecord = nullptr;
  if (CManufacturingPlan* plan = job.GetSelectedMfgPlan())
    for (std::int32_t i = 0; i < plan->GetSFRsCount(); ++i)
      if (plan->GetSFR(i)->GetMachineTool() == mold->GetTool()) moldRecord = plan->GetSFR(i);
  if (moldRecord == nullptr) {
    ADD_FAILURE() << "the plan has no record of the mold";
    return;
  }
  const TRecordBinding binding(moldRecord);
  const CMillLoan loan(*mold->GetTool(), *mill, kVacMoldToolMTI);
  std::ostringstream millFacts;
  millFacts.imbue(std::locale::classic());
  millFacts.precision(17);
  WriteMillFacts(job, millFacts);
  std::istringstream lines(millFacts.str());
  for (std::string line; std::getline(lines, line);) out << "F\tmold " << line.substr(2) << '\n';
}


// The milled block: 60 x 40 x 10 mm of aluminium 6061 from the sample's 25.4 mm bar, with a
// 10 mm hole through it and a pocket of 22 x 20 mm, 4 mm deep, its corners rounded to 3 mm.
void DrawMilledBlock(CMachineDrawingContainer& top) {
  CGroup* block = top.AddRectangle(true, false, {0, 0}, {60, 40});
  block->SetLineMachineTool(mtMill);
  for (int i = 0; i < block->GetItemsCount(); ++i) block->GetItem(i)->SetHeight(1, 10.0);
  const double r = 3, x0 = 30, y0 = 10, x1 = 52, y1 = 30;
  std::vector<CGraphic*> lines = {
      top.AddStraight(true, {x0 + r, y0}, {x1 - r, y0}),
      top.AddArcForMachine(mtMill, true, x1 - r, y0 + r, r, 3 * M_PI / 2, M_PI / 2),
      top.AddStraight(true, {x1, y0 + r}, {x1, y1 - r}),
      top.AddArcForMachine(mtMill, true, x1 - r, y1 - r, r, 0, M_PI / 2),
      top.AddStraight(true, {x1 - r, y1}, {x0 + r, y1}),
      top.AddArcForMachine(mtMill, true, x0 + r, y1 - r, r, M_PI / 2, M_PI / 2),
      top.AddStraight(true, {x0, y1 - r}, {x0, y0 + r}),
      top.AddArcForMachine(mtMill, true, x0 + r, y0 + r, r, M_PI, M_PI / 2)};
  CGroup* pocket = top.NewGroupFromItems(lines.data(), static_cast<int>(lines.size()));
  pocket->SetLineMachineTool(mtMill);
  for (int i = 0; i < pocket->GetItemsCount(); ++i) pocket->GetItem(i)->SetHeight(1, 6.0);
  CCircle* hole = top.AddCircleForMachine(mtMill, true, 15, 20, 5);
  hole->SetHeight(1, 0.0);
}

// The tray's mold and trim line: the mold's lines drafted at the wall angle, the rim and the
// recess at their heights.
void DrawVacuumTray(CMachineDrawingContainer& top) {
  auto mold = [](CDrawingPrim* item, double height) {
    item->SetLineMachineTool(mtVacMold);
    std::vector<CDrawingPrim*> lines;
    for (int i = 0; i < item->GetItemsCount(); ++i) lines.push_back(item->GetItem(i));
    if (lines.empty()) lines.push_back(item);
    for (CDrawingPrim* line : lines) {
      auto* params = new CVacMoldParams();
      params->FNearSide.SideWallAngle = kTray.WallAngle * M_PI / 180.0;
      line->ReplaceMachineParams(params, true);
    }
    item->SetHeight(1, height);
  };
  mold(top.AddRectangle(true, false, {0, 0}, {kTray.RimX, kTray.RimY}), kTray.RimHeight);
  mold(top.AddCircleForMachine(mtMill, true, kTray.RecessX, kTray.RecessY, kTray.RecessRadius), kTray.RecessHeight);
  const double m = kTray.TrimMargin;
  top.AddRectangle(true, false, {-m, -m}, {kTray.RimX + m, kTray.RimY + m})->SetLineMachineTool(mtVacMoldDieCut);
}

}  // namespace

TEST(PriceReferenceInTheProgram, ALaserPlateAgreesWithTheDecimalReferenceAtOneAndTenParts) {
  if (OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  RunOnTopView([&](CMachineDrawingContainer* top) {
    // A 100 x 60 mm plate of stainless steel 304, 1.5 mm thick, with a hole of 20 mm.
    MachineRectangle(*top, {0, 0}, {100, 60}, mtLaserCutter);
    ASSERT_NE(top->AddCircleForMachine(mtLaserCutter, true, 50, 30, 10.0), nullptr);
    CJob& job = *Vellworks->GetJob();
    GiveJobCustomerAndMaterial(job, 1.5, 2);
    ASSERT_TRUE(MainForm->Works()->UpdateUsedMachines());
    ExpectTheReferenceAgreesAtOneAndTenParts(
        job, "laser-plate", 60000, [&job](std::ostream& out) { WriteSheetFacts(job, mtLaserCutter, out); });
  });
}

// Every plan of the plan search costs what the same plan costs priced afresh, to the cent: for
// the sample designs of the batch runs (a laser plate, bent, tapped, both, and a milled plate),
// the sample milled plate of the tests' data and the milled block, at 1 and 10 parts. A price the search shares between the fabricators of one
// process (or keeps from an earlier record) must not change what a plan costs.
TEST(PriceReferenceInTheProgram, EveryPlanOfTheSearchCostsWhatItCostsPricedAfresh) {
  if (OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  struct TDesignCase {
    const char* Name;
    std::function<std::string(CMachineDrawingContainer&)> Draw;
  };
  const std::string folder = ScratchFolder("price-reference", "fresh");
  std::vector<TDesignCase> designs;
  for (TBatchDesign kind : {TBatchDesign::Laser, TBatchDesign::Bent, TBatchDesign::Tapped, TBatchDesign::BentAndTapped,
                            TBatchDesign::Milled})
    designs.push_back({BatchDesignName(kind), [kind, folder](CMachineDrawingContainer&) {
                         return SaveBatchDesign(folder + "/" + BatchDesignName(kind) + ".zov", kind);
                       }});
  designs.push_back({"sample milled plate", [](CMachineDrawingContainer&) { return OpenSampleMilledJob(); }});
  designs.push_back({"milled block", [](CMachineDrawingContainer& top) {
                       DrawMilledBlock(top);
                       CJob& job = *Vellworks->GetJob();
                       GiveJobCustomerAndMaterial(job, 25.4, 1);
                       if (!MainForm->Works()->UpdateUsedMachines()) return std::string("no machines");
                       return TakeMillTolerances();
                     }});
  ToBuildFolder();
  for (const TDesignCase& design : designs) {
    SCOPED_TRACE(design.Name);
    PlainStart();
    RunProgram([&] {
      CMachineDrawingContainer* top = TopView();
      ASSERT_NE(top, nullptr);
      ASSERT_EQ(design.Draw(*top), "");
      CJob& job = *Vellworks->GetJob();
      for (std::int32_t quantity : {1, 10}) {
        SCOPED_TRACE(quantity);
        job.SetQuantity(quantity);
        job.GetPart()->SetAllOutdated(true);
        const TPricedPlans priced = PriceThePart(MainForm->FindAction("AnalyzeMI"), 240000);
        ASSERT_FALSE(priced.Rows.empty()) << ::testing::PrintToString(priced.Others);
        std::vector<double> searched;
        for (CManufacturingPlan* plan : priced.Plans) searched.push_back(plan != nullptr ? plan->OrderCost.GrandTotal : 0.0);
        for (std::size_t i = 0; i < priced.Plans.size(); ++i) {
          CManufacturingPlan* plan = priced.Plans[i];
          ASSERT_NE(plan, nullptr);
          if (plan->HasErrors()) continue;
          plan->SetSFRsPriced(false);
          plan->CalculateOrderCost();
          EXPECT_NEAR(plan->OrderCost.GrandTotal, searched[i], 0.005)
              << "plan " << priced.Rows[i][2] << " at " << priced.Rows[i][0] << " in the search";
        }
      }
    });
  }
}

TEST(PriceReferenceInTheProgram, AMilledBlockAgreesWithTheDecimalReferenceAtOneAndTenParts) {
  if (OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  RunOnTopView([&](CMachineDrawingContainer* top) {
    DrawMilledBlock(*top);
    CJob& job = *Vellworks->GetJob();
    GiveJobCustomerAndMaterial(job, 25.4, 1);
    ASSERT_TRUE(MainForm->Works()->UpdateUsedMachines());
    ASSERT_EQ(TakeMillTolerances(), "");
    // The cheapest plan, and the plan of the sample's mill that finishes part blanks (#61). At a
    // job shop's rates the home shops' mills (fabricators 101 and 103) undercut the offshore ones
    // once shipping and the international overhead are added, so they take no work for the
    // second plan: a plan the search would drop is otherwise never shown.
    CFabricatorsManager* fabricators = Vellworks->GetFabricatorsManager();
    ASSERT_NE(fabricators, nullptr);
    for (const std::string machine : {"", "61"}) {
      SCOPED_TRACE(machine);
      std::vector<std::pair<TFabricatorProperties*, std::uint8_t>> suspended;
      for (std::int32_t id : {101, 103})
        if (TFabricatorProperties* home = fabricators->FabricatorByID(id); home != nullptr && !machine.empty()) {
          suspended.emplace_back(home, home->Status);
          home->Status = 2;
        }
      ExpectTheReferenceAgreesAtOneAndTenParts(
          job, "milled-block" + (machine.empty() ? "" : "-" + machine), 240000,
          [&job](std::ostream& out) { WriteMillFacts(job, out); }, machine);
      for (const auto& [home, status] : suspended) home->Status = status;
      // The breakdown's dimensions are those the mill reports for the part: the block's 60 x 40 x
      // 10 mm, not the bar's 25.4 mm.
      EXPECT_EQ(BreakdownValue(job.GetInfoCollection(), "Dimensions"),
                FormatLengthForKind(60, 0) + " x " + FormatLengthForKind(40, 0) + " x " + FormatLengthForKind(10, 0));
    }
  });
}

// The block of support/blank_block.h on the sample's 25.4 mm bar, the mill's settings as they
// come: the mill faces the bar's excess above it and contours it out of the blank the material
// line charges for (94.7 x 52 x 25.4 mm); the run holds both, and every figure of the cheapest
// plan agrees with the reference.
TEST(PriceReferenceInTheProgram, ABlockCutOutOfItsBlankAgreesWithTheDecimalReferenceAtOneAndTenParts) {
  if (OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  RunOnTopView([&](CMachineDrawingContainer* top) {
    DrawBlankBlock(*top);
    CJob& job = *Vellworks->GetJob();
    GiveJobCustomerAndMaterial(job, kBlockStock, 1);
    ASSERT_TRUE(MainForm->Works()->UpdateUsedMachines());
    ASSERT_EQ(TakeMillTolerances(), "");
    ExpectTheReferenceAgreesAtOneAndTenParts(job, "blank-block", 240000,
                                             [&job](std::ostream& out) { WriteMillFacts(job, out); });
  });
}

TEST(PriceReferenceInTheProgram, ABentPlateAgreesWithTheDecimalReferenceAtOneAndTenParts) {
  if (OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  RunOnTopView([&](CMachineDrawingContainer* top) {
    // A 120 x 160 mm plate of aluminium 6061, 1.5 mm thick, bent along two lines across it.
    MachineRectangle(*top, {0, 0}, {120, 160}, mtLaserCutter);
    ASSERT_NE(top->AddStraightForMachine(mtBending, true, 0, 40, 120, 40), nullptr);
    ASSERT_NE(top->AddStraightForMachine(mtBending, true, 0, 120, 120, 120), nullptr);
    CJob& job = *Vellworks->GetJob();
    GiveJobCustomerAndMaterial(job, 1.5, 1);
    ASSERT_TRUE(MainForm->Works()->UpdateUsedMachines());
    ExpectTheReferenceAgreesAtOneAndTenParts(job, "bent-plate", 60000, [&job](std::ostream& out) {
      WriteSheetFacts(job, mtLaserCutter, out);
      WriteBendFacts(job, out);
    });
  });
}

// The fixed-tool punch's run explains its time per part in the coordinator's breakdown: the press
// tonnage the part's cut needs and the strokes per minute the press makes at it.
TEST(PriceReferenceInTheProgram, TheFixedPunchRunExplainsItsTonnageAndProductivity) {
  if (OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  RunOnTopView([&](CMachineDrawingContainer* top) {
    // A 120 x 80 mm plate of 6.35 mm aluminium with two round holes; the punch and die of tool
    // steel D2.
    const T2DPoint corners[] = {{0, 0}, {120, 0}, {120, 80}, {0, 80}};
    for (int i = 0; i < 4; ++i)
      top->AddStraightForMachine(mtPunch, true, corners[i].x, corners[i].y, corners[(i + 1) % 4].x,
                                 corners[(i + 1) % 4].y);
    top->AddCircleForMachine(mtPunch, true, 30, 40, 5);
    top->AddCircleForMachine(mtPunch, true, 90, 40, 5);
    CJob& job = *Vellworks->GetJob();
    GiveJobCustomerAndMaterial(job, 6.35, 1);
    ASSERT_TRUE(MainForm->Works()->UpdateUsedMachines());
    auto* punch = dynamic_cast<CPunch*>(Vellworks->MachineToolByMTT(mtPunch));
    ASSERT_NE(punch, nullptr);
    punch->GetPunchTool()->FToolMaterialCode = 91;

    job.GetPart()->SetAllOutdated(true);
    const TPricedPlans priced = PriceThePart(MainForm->FindAction("AnalyzeMI"), 60000);
    ASSERT_FALSE(priced.Rows.empty()) << ::testing::PrintToString(priced.Others);
    bool shown = false;
    const std::vector<std::string> captions = PricingInfoCaptions(job, shown);
    ASSERT_TRUE(shown);
    for (const char* row : {"Feed time:*", "Punching:", "Part punching:", "Used tonnage", "Productivity"})
      EXPECT_NE(std::find(captions.begin(), captions.end(), row), captions.end())
          << row << " in " << ::testing::PrintToString(captions);
  });
}

// A vacuum-formed tray of 3 mm polycarbonate (the sample's predried forming plastic): a negative
// mold of 120 x 90 mm standing 24 high, its walls drafted at 100 degrees, with a round recess of
// 25 mm radius to 10 high in it, and a trim line 15 mm round it with sharp corners; the mold is
// milled of aluminium, the knife of tool steel. One fabricator makes all of it: the forming per
// sheet, the mold (through the mill), the knife and the die cutting, each part's sheet weighed
// by its facing area, which the reference checks against its own hand computation.
TEST(PriceReferenceInTheProgram, AVacuumMoldedTrayAgreesWithTheDecimalReferenceAtOneAndTenParts) {
  if (OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  RunOnTopView([&](CMachineDrawingContainer* top) {
    DrawVacuumTray(*top);
    CJob& job = *Vellworks->GetJob();
    GiveJobCustomerAndMaterial(job, 3.0, 5);
    auto* mold = dynamic_cast<CVacMold*>(Vellworks->MachineToolByMTT(mtVacMold));
    auto* dieCut = dynamic_cast<CVacMoldDieCut*>(Vellworks->MachineToolByMTT(mtVacMoldDieCut));
    ASSERT_NE(mold, nullptr);
    ASSERT_NE(dieCut, nullptr);
    mold->GetTool()->SetMaterialCode(1);
    dieCut->ToolMachine()->SetMaterialCode(91);
    ASSERT_TRUE(MainForm->Works()->UpdateUsedMachines());
    ASSERT_TRUE(job.GetPart()->UsesMachineType(mtVacMold));
    ASSERT_TRUE(job.GetPart()->UsesMachineType(mtVacMoldDieCut));
    ExpectTheReferenceAgreesAtOneAndTenParts(job, "vacuum-tray", 120000,
                                             [&job](std::ostream& out) { WriteVacMoldFacts(job, out); });
  });
}

// A 100 x 60 mm laser plate of stainless steel 304, 1.5 mm thick, with two M6 tapped holes: the
// laser cuts the outline and leaves the holes' drills for the tapper, which predrills them and
// threads them through the sheet.
TEST(PriceReferenceInTheProgram, ATappedLaserPlateAgreesWithTheDecimalReferenceAtOneAndTenParts) {
  if (OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  RunOnTopView([&](CMachineDrawingContainer* top) {
    MachineRectangle(*top, {0, 0}, {100, 60}, mtLaserCutter);
    for (double x : {30.0, 70.0}) {
      ASSERT_NE(top->AddCircleForMachine(mtLaserCutter, true, x, 30, kM6Drill / 2), nullptr);
      CCircle* thread = top->AddCircleForMachine(mtTap, true, x, 30, kM6Nominal / 2);
      CTapParams* params = thread != nullptr ? TapParamsOf(thread) : nullptr;
      ASSERT_NE(params, nullptr);
      params->Thread.ThreadType = kThreadMetric;
      params->Thread.NominalDiameter = kM6Nominal;
      params->Thread.Pitch = 1.0;
      params->Thread.LastFlag = 1;
    }
    CJob& job = *Vellworks->GetJob();
    GiveJobCustomerAndMaterial(job, 1.5, 2);
    ASSERT_TRUE(MainForm->Works()->UpdateUsedMachines());
    ASSERT_TRUE(job.GetPart()->UsesMachineType(mtTap));
    ExpectTheReferenceAgreesAtOneAndTenParts(job, "tapped-plate", 120000, [&job](std::ostream& out) {
      WriteSheetFacts(job, mtLaserCutter, out);
      WriteTapFacts(job, out);
    });
  });
}

// A 60 x 40 mm plate of aluminium 6061, 6.35 mm thick, with two holes of 6 mm, cut by wire EDM:
// priced by its cut and its starts in the cheapest stacks, with no preparation.
TEST(PriceReferenceInTheProgram, AWireEDMPartAgreesWithTheDecimalReferenceAtOneAndTenParts) {
  if (OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  RunOnTopView([&](CMachineDrawingContainer* top) {
    MachineRectangle(*top, {0, 0}, {60, 40}, mtWireEDM);
    ASSERT_NE(top->AddCircleForMachine(mtWireEDM, true, 15, 20, 3.0), nullptr);
    ASSERT_NE(top->AddCircleForMachine(mtWireEDM, true, 45, 20, 3.0), nullptr);
    CJob& job = *Vellworks->GetJob();
    GiveJobCustomerAndMaterial(job, 6.35, 1);
    ASSERT_TRUE(MainForm->Works()->UpdateUsedMachines());
    ASSERT_TRUE(job.GetPart()->UsesMachineType(mtWireEDM));
    ExpectTheReferenceAgreesAtOneAndTenParts(
        job, "wire-edm-part", 60000, [&job](std::ostream& out) { WriteSheetFacts(job, mtWireEDM, out); });
  });
}

// Of the machines the program makes, only those that have a drawing, programming and planning step
// of their own price it: not the fixed punch's run, the extrusion run, the press brake, the
// vacuum former, the die-cutting run, the tapper, the wire EDM and the injection press (by their
// price-file machine types).
TEST(PriceReferenceInTheProgram, OnlyTheMachinesWithAPreparationStepPriceOne) {
  if (OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  ToBuildFolder();
  PlainStart();
  RunProgram([&] {
    const std::set<std::int32_t> without{3, 5, 10, 11, 16, 18, 19, 26};
    ASSERT_GT(Vellworks->MTIMachinesCount(), 0);
    std::set<std::int32_t> seen;
    for (int i = 0; i < Vellworks->MTIMachinesCount(); ++i) {
      CMachineTool* machine = Vellworks->MTIMachines(i);
      if (machine == nullptr || machine->GetMTI() < 0) continue;
      seen.insert(machine->GetMTI());
      EXPECT_EQ(machine->MachineOptions.Calculator.PriceSetupJob, without.count(machine->GetMTI()) == 0)
          << machine->GetMTI() << " " << machine->GetName();
    }
    for (std::int32_t mti : without) EXPECT_EQ(seen.count(mti), 1u) << mti << " is made";
  });
}
