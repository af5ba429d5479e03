// The program's prices set beside the decimal reference (tests/program/price_reference.py): Job |
// Price (F9) at a quantity, &Coor | Info... for a plan, the facts the reference reads (the sheet
// machine's lines, the mill's sequence and lines, the bend lines) and the run of the reference on
// what the program showed.
#pragma once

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

namespace price_reference {

using namespace program_test;

// What one price of the design showed: the plan search's row of the plan the breakdown explains,
// and the breakdown.
struct TReferencePrice {
  std::string SearchPrice;  // the Price window's price of the plan
  std::string Dump;         // the breakdown's lines and the plan's records
  bool Shown = false;
  // Asked for a design the planner may refuse: what it said when every plan was refused.
  std::string Refused;
};

// &Coor | Info... for the plan whose machines include the one given (the first plan when none
// is): whether the pricing information showed.
inline bool ExplainPlanWithMachine(const std::string& machine) {
  const auto choose = [&machine](QWidget* window) {
    auto* plans = qobject_cast<TChooseMfgPlanForm*>(window);
    if (plans == nullptr) return false;
    QTreeWidgetItem* chosen = plans->PriceOptionsLV->topLevelItemCount() > 0 ? plans->PriceOptionsLV->topLevelItem(0) : nullptr;
    bool found = machine.empty();
    std::vector<std::string> rows;
    for (int i = 0; !machine.empty() && i < plans->PriceOptionsLV->topLevelItemCount(); ++i) {
      QTreeWidgetItem* item = plans->PriceOptionsLV->topLevelItem(i);
      rows.push_back(item->text(1).toStdString() + " | " + item->text(2).toStdString());
      for (const QString& id : item->text(2).split(QRegularExpression("[^0-9]+"), Qt::SkipEmptyParts))
        if (id.toStdString() == machine) {
          chosen = item;
          found = true;
        }
    }
    // A plan asked for by its machine is that plan, not the cheapest one in its stead.
    EXPECT_TRUE(found) << "no plan with machine " << machine << ": " << ::testing::PrintToString(rows);
    if (chosen != nullptr) plans->PriceOptionsLV->setCurrentItem(chosen);
    QTimer::singleShot(0, plans, [plans] { plans->OkBtn->click(); });
    return true;
  };
  return ShowPricingInfo([](TPricingInfoForm*) {}, choose);
}

// Job | Price (F9) at the quantity, then &Coor | Info... for a plan (with the machine, else the
// first): the plan's price as the plan search showed it and the breakdown of its fresh
// calculation.
inline TReferencePrice PriceForReference(CJob& job, std::int32_t quantity, int timeoutMs,
                                         const std::function<void(std::ostream&)>& facts,
                                         const std::string& machine = "", bool mayRefuse = false) {
  TReferencePrice result;
  job.SetQuantity(quantity);
  job.GetPart()->SetAllOutdated(true);
  const TPricedPlans priced = PriceThePart(MainForm->FindAction("AnalyzeMI"), timeoutMs);
  if (mayRefuse) {
    // A customer's design whose first plan cannot make it is refused with the planner's reason
    // (the plans' window shows the first plan first, and it is the one explained).
    const auto made = std::find_if(priced.Rows.begin(), priced.Rows.end(), [](const auto& row) { return row[3].empty(); });
    if (priced.Rows.empty() || made != priced.Rows.begin()) {
      result.Refused = made != priced.Rows.end()  ? "the first plan: " + priced.Rows.front()[3]
                       : !priced.Rows.empty() ? priced.Rows.front()[3]
                       : !priced.Others.empty() ? priced.Others.front()
                                                : std::string("no price in time");
      return result;
    }
  } else {
    EXPECT_FALSE(priced.Rows.empty()) << ::testing::PrintToString(priced.Others);
    if (priced.Rows.empty()) return result;
    for (const auto& row : priced.Rows) EXPECT_EQ(row[3], "") << ::testing::PrintToString(row);
  }

  result.Shown = ExplainPlanWithMachine(machine);
  EXPECT_TRUE(result.Shown) << "the pricing information shows";
  CManufacturingPlan* plan = job.GetSelectedMfgPlan();
  EXPECT_NE(plan, nullptr);
  if (plan == nullptr) return result;
  for (std::size_t i = 0; i < priced.Plans.size(); ++i)
    if (priced.Plans[i] == plan) result.SearchPrice = priced.Rows[i][0];
  EXPECT_NE(result.SearchPrice, "") << "the explained plan is one of the search's";

  std::ostringstream out;
  // The facts in the plain notation; the breakdown's texts stay as the program shows them.
  out.imbue(std::locale::classic());
  out.precision(17);
  out << "Q\t" << quantity << '\n';
  out << "P\t" << result.SearchPrice << '\n';
  for (std::int32_t i = 0; i < plan->GetSFRsCount(); ++i) {
    CSingleFabRecord* record = plan->GetSFR(i);
    CMachineTool* machine = record->GetMachineTool();
    out << "S\t" << record->GetMachineID() << '\t' << record->GetFabID() << '\t'
        << (machine != nullptr ? static_cast<int>(machine->GetMTT()) : -1) << '\t'
        << (machine != nullptr ? machine->GetTotalQuantity() : 0) << '\t' << record->IsRush() << '\n';
  }
  // The shipping legs of each point as the shipping calculation priced them (packing and
  // carriage are the shipping subsystem's; the reference adds them up).
  for (std::int32_t p = 0; p < plan->GetFabPointsCount(); ++p) {
    CFabricatorPoint* point = plan->GetFabPoint(p);
    for (std::int32_t i = 0; i < point->GetShippingsCount(); ++i) {
      CShipping* leg = point->GetShipping(i);
      const TPackingCost* packing = leg->ShCosts.Packing.get();
      const double packed = packing != nullptr && leg->SourceID == point->GetFabID()
                                ? RoundTo(packing->GetTotalTime() * packing->HourlyRate, 2) + packing->BoxCost +
                                      packing->GetBubbleWrapCost()
                                : -1.0;
      out << "F\tleg\t" << point->GetFabID() << '\t' << leg->SourceID << '\t' << leg->DestinationID << '\t'
          << leg->IsPartsShipment() << '\t' << packed << '\t' << LegPaidByFabricator(job, *leg) << '\t'
          << leg->ShCosts.GetTotal(true, true) << '\t' << leg->ShCosts.ConsolidationQty << '\t'
          << leg->ShCosts.CoorMarkupPercent << '\t' << leg->ShCosts.GetMarkup() << '\n';
    }
  }
  out << "F\ttolerance\t" << job.GetPart()->FTolerance << '\n';
  out << "F\tpayment\t" << int(job.GetJobSettingsInfo().PaymentMethod) << '\t' << job.GetShippingAddress().Country << '\t'
      << job.GetShippingAddress().State << '\n';
  facts(out);
  DumpBreakdown(job.GetInfoCollection(), out);
  result.Dump = out.str();
  return result;
}

// The facts of the sheet machine's lines in the manufacturing copy's Top view, in the order the
// calculators walk them: each region's length, area, plan size, first and last points, whether it
// is one circle, whether it is outer, whether it is a tapped hole; the sharp corners; the part's
// pieces' volumes, its programming points for the machine and its stock.
inline void WriteSheetFacts(CJob& job, std::uint8_t code, std::ostream& out) {
  CPart& part = *job.GetPart();
  CCollectionDrawingContainer* drawing = part.GetManufacturingDrawing();
  auto* top = drawing != nullptr ? dynamic_cast<CMachineDrawingContainer*>(drawing->GetContainer(0)) : nullptr;
  if (top == nullptr) return;
  out << "F\tpoints\t" << part.GetProgrammingPoints(drawing, code) << '\n';
  for (const auto& piece : part.Get3DModel(false)) out << "F\tpiece\t" << piece->Volume << '\n';
  // Whether a hole is tapped is the tapping machine's to say.
  auto* tap = dynamic_cast<CTap*>(Vellworks->MachineToolByMTT(mtTap));
  const int count = top->GetRegionCount(code);
  for (int k = 0; k < count; ++k) {
    CDrawingPrim* region = top->GetRegion(code, k);
    if (region == nullptr) continue;
    double width = 0.0, height = 0.0;
    region->GetSize(width, height);
    T2DPoint first{}, last{};
    const int items = region->GetItemsCount();
    auto* head = dynamic_cast<CGraphic*>(items > 0 ? region->GetItem(0) : region);
    auto* tail = dynamic_cast<CGraphic*>(items > 0 ? region->GetItem(items - 1) : region);
    const bool hasFirst = head != nullptr && CGraphic::GetDefinedEndPoint(head, 0, first);
    const bool hasLast = tail != nullptr && CGraphic::GetDefinedEndPoint(tail, 1, last);
    CDrawingPrim* only = items == 1 ? region->GetItem(0) : region;
    const bool circle = dynamic_cast<CCircle*>(only) != nullptr;
    out << "F\tregion\t" << region->GetLength() << '\t' << std::fabs(region->GetArea()) << '\t' << width << '\t'
        << height << '\t' << hasFirst << '\t' << first.x << '\t' << first.y << '\t' << hasLast << '\t' << last.x
        << '\t' << last.y << '\t' << circle << '\t' << (top->GetOuterRegionOf(region) == nullptr) << '\t'
        << (circle && tap != nullptr && tap->GetTapCircle(only) != nullptr) << '\n';
    // Where copies tiled on a sheet may share their cut: the outline's box and its straight lines.
    if (top->GetOuterRegionOf(region) != nullptr) continue;
    double x0 = 0.0, y0 = 0.0, x1 = 0.0, y1 = 0.0;
    region->GetBounds(x0, y0, x1, y1);
    out << "F\tbounds\t" << x0 << '\t' << y0 << '\t' << x1 << '\t' << y1 << '\n';
    for (int i = 0; i < std::max(items, 1); ++i)
      if (auto* straight = dynamic_cast<CStraight*>(items > 0 ? region->GetItem(i) : region)) {
        const T2DPoint a = straight->GetStartPoint(), b = straight->GetEndPoint();
        out << "F\tedge\t" << a.x << '\t' << a.y << '\t' << b.x << '\t' << b.y << '\n';
      }
  }
  C2DAnalyzer analyzer;
  out << "F\tcorners\t" << analyzer.CountSharpCorners(top, code) << '\n';
  if (TShapedMaterial* stock = part.GetShapedMaterial())
    out << "F\tstock\t" << int(stock->ShapeKind) << '\t' << stock->Width << '\t' << stock->Length << '\t'
        << stock->Thickness << '\t' << stock->RawMaterialCode << '\n';
}

// The outer regions of the Top view of a drawing (the pieces the calculators price).
inline std::vector<CDrawingPrim*> OuterRegionsOf(CCollectionDrawingContainer* drawing) {
  std::vector<CDrawingPrim*> regions;
  auto* top = drawing != nullptr ? dynamic_cast<CMachineDrawingContainer*>(drawing->GetContainer(0)) : nullptr;
  if (top == nullptr) return regions;
  TListT<CDrawingPrim> list{false, true};
  top->GetOuterRegions(&list, false);
  for (std::int32_t i = 0; i < list.GetCount(); ++i) regions.push_back(list.GetItem(i));
  return regions;
}

// The milled part's facts: the operation sequence of the machine priced last (its passes, each
// with the kind of its first zone, and fixtures per face), the mill's lines per view as the price
// counts them, the arcs, the facing of part blanks on that machine, the pieces' volumes, the
// programming points and the stock.
inline void WriteMillFacts(CJob& job, std::ostream& out) {
  CMill* mill = ShopMill();
  if (mill == nullptr || mill->GetSequence() == nullptr) return;
  CPart& part = *job.GetPart();
  IMillOperationSequence& sequence = *mill->GetSequence();
  out << "F\tmill machine\t" << mill->GetMachineId() << '\t' << mill->IsMilled() << '\t' << mill->IsTurned() << '\t'
      << mill->MachinesAllSurfacesOfView(0) << '\t' << mill->GetRejectionMultiplier() << '\t'
      << mill->GetMachinePreCutSurfaces() << '\n';
  for (std::uint8_t face = 0; face < 6; ++face) {
    for (int i = 0; i < sequence.GetPassCount(face); ++i) {
      const TMillPass pass = sequence.GetPass(face, i);
      out << "F\tpass\t" << int(face) << '\t' << pass.ToolCode << '\t' << pass.CutLength << '\t' << pass.Timing.Cutting
          << '\t' << pass.Timing.Rapid << '\t' << pass.Timing.ToolChange << '\t' << pass.Timing.Total << '\t'
          << pass.Moves << '\t' << int(pass.Zone.Kind) << '\n';
    }
    std::vector<TFixtureType> fixtures;
    sequence.GetFixtures(face, fixtures);
    for (const TFixtureType& f : fixtures)
      out << "F\tfixture\t" << int(face) << '\t' << int(f.Class) << '\t' << f.DualStation << '\t' << f.Reused << '\t'
          << int(f.ReusedFace) << '\t' << f.GetCreateTime() << '\t' << f.GetSetupTime() << '\n';
  }
  CCollectionDrawingContainer* drawing = part.GetManufacturingDrawing();
  for (int v = 0; drawing != nullptr && v < std::min<int>(drawing->GetCount(), 6); ++v) {
    auto* view = dynamic_cast<CMachineDrawingContainer*>(drawing->GetContainer(v));
    if (view == nullptr) continue;
    const std::vector<std::uint8_t>& types = mill->GetMachineToolTypes();
    CDrawingPrim* outer = FindPartOuterRegion(*view, types);
    const TMillFaceLines lines = ClassifyMillFaceLines(*view, types, outer, [](CDrawingPrim* region) {
      return region->CopySourceIdent == -1 && !(region->Linked && region->Auxiliary);
    });
    out << "F\tface\t" << v << '\t' << lines.Milled << '\t' << lines.Turned << '\t' << lines.Flagged << '\t'
        << lines.OuterFromLayer << '\n';
    for (std::uint8_t type : types)
      for (int i = 0; i < view->GetRegionCount(type); ++i) {
        CDrawingPrim* region = view->GetRegion(type, i);
        if (region == nullptr) continue;
        int circles = 0, arcs = 0, others = 0;
        for (int k = 0; k < region->GetItemsCount(); ++k) {
          CDrawingPrim* item = region->GetItem(k);
          if (dynamic_cast<CCircle*>(item) != nullptr)
            ++circles;
          else if (dynamic_cast<CArc*>(item) != nullptr)
            ++arcs;
          else
            ++others;
        }
        IMillRegionOperations* operations = MillOperationsOf(region->GetMachineParams());
        IMillLineParams* params = MillParamsOf(region->GetMachineParams());
        out << "F\tmill region\t" << v << '\t' << int(type) << '\t' << circles << '\t' << arcs << '\t' << others << '\t'
            << (params != nullptr && std::fabs(params->NearEdge().SideWallAngle - M_PI / 2) > 0.0001) << '\t'
            << (params != nullptr && params->GetTopEdgeKind() != kTopEdgeStraight) << '\t'
            << (params != nullptr ? params->NearEdge().Grooves.size() : 0) << '\t' << region->GetLineHeight() << '\t'
            << (operations != nullptr ? operations->GetZoneCount() : 0) << '\t'
            << (region->CopySourceIdent == -1 && !(region->Linked && region->Auxiliary)) << '\n';
        // Its zones' kinds and tools: a pass names only its first zone, and one tool's pass may
        // run several kinds.
        for (int z = 0; operations != nullptr && z < operations->GetZoneCount(); ++z) {
          const TMillZone zone = operations->GetZone(z);
          out << "F\tmill zone\t" << v << '\t' << int(zone.Kind) << '\t' << zone.ToolCode << '\n';
        }
      }
  }
  const CMill::TArcCensus arcs = mill->CountArcs();
  out << "F\tarcs\t" << arcs.Rotary << '\t' << arcs.AdjustedDiameters << '\n';
  double width = 0.0, length = 0.0;
  mill->GetPlanSize(width, length);
  out << "F\tpart size\t" << width << '\t' << length << '\t' << mill->GetPartHeight() << '\n';
  const TRawMaterial* raw = mill->GetRawMaterial();
  const TMillFacing facing = FindMillFacing(mill->GetCutToolLibrary(), mill->GetMachineId(), raw != nullptr ? raw->Code : -1,
                                            mill->GetRealConstant("PartBlankFinishThickness"));
  out << "F\tfacing\t" << facing.Tool << '\t' << facing.Diameter << '\t' << facing.Feed << '\n';
  for (const auto& piece : part.Get3DModel(false)) out << "F\tpiece\t" << piece->Volume << '\n';
  out << "F\tpoints\t" << part.GetProgrammingPoints(drawing, mtMill) << '\n';
  if (TShapedMaterial* shaped = part.GetShapedMaterial())
    out << "F\tstock\t" << int(shaped->ShapeKind) << '\t' << shaped->Width << '\t' << shaped->Length << '\t'
        << shaped->Thickness << '\t' << shaped->RawMaterialCode << '\n';
}

// The bend lines of the manufacturing copy's Top view: whether each is internal, and whether the
// press brake's punch is blocked by the folded part.
inline void WriteBendFacts(CJob& job, std::ostream& out) {
  auto* bender = dynamic_cast<CBender*>(Vellworks->MachineToolByMTT(mtBending));
  CCollectionDrawingContainer* drawing = job.GetPart()->GetManufacturingDrawing();
  auto* top = drawing != nullptr ? dynamic_cast<CMachineDrawingContainer*>(drawing->GetContainer(0)) : nullptr;
  if (bender == nullptr || top == nullptr) return;
  std::vector<CDrawingPrim*> lines;
  bender->GetBendLines(lines, top);
  for (CDrawingPrim* line : lines) out << "F\tbend\t" << bender->IsInternalBend(line, top) << '\n';
  out << "F\tblocked\t" << bender->FToolBlocked << '\n';
  out << "F\tbend points\t" << job.GetPart()->GetProgrammingPoints(drawing, mtBending) << '\n';
}

// Runs the reference on what the program showed; its report, and whether it agreed.
inline bool RunPriceReference(const std::string& design, const std::string& dump, std::string& report) {
  const std::string folder = ScratchFolder("price-reference", design);
  const std::string input = folder + "/" + design + ".txt";
  {
    std::ofstream file(input);
    file << dump;
  }
  if (const char* logs = std::getenv("TEST_LOG_DIR")) {
    std::filesystem::create_directories(logs);
    std::filesystem::copy_file(input, std::string(logs) + "/price-reference-" + design + ".txt",
                               std::filesystem::copy_options::overwrite_existing);
  }
  // The source folder as the build folder sees it, whatever folder the program moved to.
  const std::filesystem::path source =
      std::filesystem::canonical("/proc/self/exe").parent_path().parent_path() / TESS_SOURCE_DIR;
  const std::string command = "/usr/bin/python3 " + (source / "tests/program/price_reference.py").string() + " " +
                              (source / "data/price/zov.ini").string() + " " + design + " " + input + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) {
    report = "python3 does not start";
    return false;
  }
  char buffer[1024];
  while (fgets(buffer, sizeof buffer, pipe) != nullptr) report += buffer;
  return pclose(pipe) == 0;
}

// Job | Price (F9) at 1 and at 10 parts, each plan's breakdown (the machine's, else the first)
// checked by the reference as the design "<design>-q<quantity>".
inline void ExpectTheReferenceAgreesAtOneAndTenParts(CJob& job, const std::string& design, int timeoutMs,
                                             const std::function<void(std::ostream&)>& facts,
                                             const std::string& machine = "") {
  for (std::int32_t quantity : {1, 10}) {
    SCOPED_TRACE(quantity);
    const TReferencePrice priced = PriceForReference(job, quantity, timeoutMs, facts, machine);
    ASSERT_TRUE(priced.Shown);
    std::string report;
    EXPECT_TRUE(RunPriceReference(design + "-q" + std::to_string(quantity), priced.Dump, report)) << report;
  }
}

}  // namespace price_reference
