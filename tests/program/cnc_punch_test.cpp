// The CNC turret punch in the running program: Line | Machine offers "Punch CNC"; a plate of
// 1.5 mm aluminium drawn for it with a rounded corner and four 1/2 inch holes gets the
// convex-curves notice from Job | Price (F9), which lists plans at the sample price file's turret
// punches; and the coordinator's pricing information explains the price with the mounting of the
// used tools and the punching time under its columns. The finisher
// and the part's solid come with later subsystems: the test stands in a plain finisher kind and a
// box for the plate.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "app/ui/main_form.h"
#include "drawing/circular.h"
#include "drawing/group.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/straight.h"
#include "editor/editor_control.h"
#include "experts/expert_error.h"
#include "foundation/number_text.h"
#include "jobs/job.h"
#include "jobs/manufacturing_plan.h"
#include "jobs/part.h"
#include "jobs/part_solids.h"
#include "jobs/ui/choose_mfg_plan_form.h"
#include "jobs/ui/pricing_info_form.h"
#include "jobs/vellworks.h"
#include "machines/machine_types.h"
#include "pricing/info_collection.h"
#include "program/support/ordered_part.h"
#include "program/support/plate_job.h"
#include "program/support/pricing_info.h"
#include "program/support/run_program.h"
#include "sheet/cnc_punch.h"
#include "sheet/cnc_punch_price_calc.h"

using namespace program_test;

namespace {

// A 120 x 80 mm plate of the punch whose top right corner is rounded with radius 10.
CGroup* RoundedPlate(CMachineDrawingContainer& top) {
  std::vector<CGraphic*> lines{
      top.AddStraightForMachine(mtCNCPunch, true, 0, 0, 120, 0),
      top.AddStraightForMachine(mtCNCPunch, true, 120, 0, 120, 70),
      top.AddArcForMachine(mtCNCPunch, true, 110, 70, 10, 0, M_PI / 2),
      top.AddStraightForMachine(mtCNCPunch, true, 110, 80, 0, 80),
      top.AddStraightForMachine(mtCNCPunch, true, 0, 80, 0, 0),
  };
  CGroup* plate = top.NewGroupFromItems(lines.data(), static_cast<int>(lines.size()));
  plate->SetLineMachineTool(mtCNCPunch);
  return plate;
}

}  // namespace

TEST(CNCPunchInTheProgram, ADrawnTurretPlateGetsItsNoticeAndPricesAtTheTurretPunches) {
  if (OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  RunOnTopView([&](CMachineDrawingContainer* top) {
    auto* turret = dynamic_cast<CCNCPunch*>(Vellworks->MachineToolByMTT(mtCNCPunch));
    ASSERT_NE(turret, nullptr) << "the start-up registers the CNC punch";
    ASSERT_NE(turret->GetToolsLibrary(), nullptr);

    // Line | Machine offers the turret for new lines.
    CStraight* probe = top->AddStraight(0, 100, 50, 100);
    const std::vector<std::string> offered = MachinesOffered(probe);
    EXPECT_NE(std::find(offered.begin(), offered.end(), "Punch CNC"), offered.end())
        << ::testing::PrintToString(offered);
    MainForm->Editor().ClearSelection();
    top->DeleteItem(probe);

    // The plate and four holes of the 1/2 inch tool, in 1.5 mm aluminium.
    CGroup* plate = RoundedPlate(*top);
    auto* corner = dynamic_cast<CArc*>(plate->GetItem(2));
    ASSERT_NE(corner, nullptr);
    for (double x : {25.0, 50.0, 75.0, 100.0}) top->AddCircleForMachine(mtCNCPunch, true, x, 40, 6.35);
    CJob& job = *Vellworks->GetJob();
    GiveJobCustomerAndMaterial(job, 1.5, 1);
    // (New lines are the turret's by default: the probe may have brought it into the part.)
    MainForm->Works()->UpdateUsedMachines();
    ASSERT_TRUE(job.GetPart()->UsesMachineType(mtCNCPunch));

    // Job | Price (F9): the convex corner's notice, and plans at the turrets 22 and 46.
    job.GetPart()->SetAllOutdated(true);
    QAction* price = MainForm->FindAction("AnalyzeMI");
    ASSERT_NE(price, nullptr);
    const TPricedPlans priced = PriceThePart(price, 60000);
    std::string notices;
    for (const std::string& other : priced.Others) notices += other + "\n";
    ASSERT_FALSE(priced.Rows.empty()) << notices;
    // The notice does not block the price: each plan carries it among its messages.
    for (CManufacturingPlan* plan : priced.Plans) {
      ASSERT_NE(plan, nullptr);
      CExpertErrorsManager messages;
      plan->CollectMessages(&messages);
      std::string texts;
      for (int i = 0; i < messages.GetCount(); ++i) texts += messages.GetItem(i)->FMessage + "\n";
      EXPECT_NE(texts.find("Convex curves are time-consuming on this machine.\nConsider lowering your cost by "
                           "chamfering corners instead."),
                std::string::npos)
          << texts;
    }
    const std::set<std::string> turrets{"22", "46"};
    bool atTurret = false;
    for (const auto& row : priced.Rows) {
      EXPECT_NE(row[0].find_first_of("0123456789"), std::string::npos) << row[0];
      EXPECT_EQ(row[3], "") << row[0];
      for (const std::string& id : turrets)
        if (row[2].find(id) != std::string::npos) atTurret = true;
    }
    EXPECT_TRUE(atTurret) << ::testing::PrintToString(priced.Rows);
    // The punching counted: four one-hit holes and the outline's hits, with three tools.
    auto* calculator = dynamic_cast<CCNCPunchPriceCalculator*>(turret->GetPriceCalculator());
    ASSERT_NE(calculator, nullptr);
    EXPECT_GT(calculator->GetToolsUsingInfo().Hits, 4.0);
    EXPECT_EQ(calculator->GetToolsUsingInfo().Tools.size(), 3u);

    // The coordinator's pricing information: the price explained, the tools' mounting among the
    // setup rows. (The Info... item of the coordinators' menu runs the empty job command 55.)
    bool infoShown = false;
    const std::vector<std::string> captions = PricingInfoCaptions(*Vellworks->GetJob(), infoShown);
    EXPECT_TRUE(infoShown);
    EXPECT_NE(std::find(captions.begin(), captions.end(), "SETUP: Used tools"), captions.end())
        << ::testing::PrintToString(captions);

    // The punch's account of its run time stands under the breakdown's columns: "Machining"
    // under Parameter and the punching time under the time's column, as every row of the
    // machining step; nothing of it under Qty.
    const CInfoCollection* breakdown = Vellworks->GetJob()->GetInfoCollection();
    ASSERT_NE(breakdown, nullptr);
    const std::string punching = FormatDuration(calculator->GetToolsUsingInfo().Time);
    std::vector<std::string> misplaced;
    bool account = false;
    for (std::int32_t i = 0; i < breakdown->ControlCount(); ++i) {
      const CInfoGrid* grid = breakdown->GetControl(i)->Grid();
      if (grid == nullptr) continue;
      auto column = [grid](const std::string& caption) {
        for (std::int32_t col = 0; col < grid->GetColCount(); ++col)
          if (grid->GetCell(col, 0) == caption) return col;
        return -1;
      };
      const std::int32_t parameter = column("Parameter"), time = column("Time"), amount = column("Amount");
      for (std::int32_t row = 1; row < grid->GetRowCount(); ++row)
        for (std::int32_t col = 0; col < grid->GetColCount(); ++col) {
          if (grid->GetCell(col, row) != "Machining") continue;
          if (col != parameter) misplaced.push_back(grid->GetCell(col, 0) + " of row " + std::to_string(row));
          for (std::int32_t at : {time, amount})
            if (at >= 0 && grid->GetCell(at, row) == punching) account = true;
        }
    }
    EXPECT_TRUE(misplaced.empty()) << ::testing::PrintToString(misplaced);
    EXPECT_TRUE(account) << "a row \"Machining\" with the punching time " << punching;
  });
}
