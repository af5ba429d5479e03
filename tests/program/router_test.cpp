// The CNC router in the running program: a plate drawn for the router in acrylic is saved and
// opened again; its lines read "Router CNC Thru cut" in Line | Properties, Job | Analyze (F8)
// gives the narrow-place advice for its slot, Job | Price (F9) lists priced plans at the sample
// price file's router, and Line | Machine does not offer the router for new lines. The finisher
// and the part's solid come with later subsystems: the test stands in a plain finisher kind and a
// box for the plate.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QListWidget>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <utility>
#include <string>
#include <vector>

#include "app/ui/main_form.h"
#include "app/ui/object_properties_form.h"
#include "drawing/circular.h"
#include "drawing/group.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/straight.h"
#include "editor/editor_control.h"
#include "experts/expert_error.h"
#include "foundation/assertion.h"
#include "foundation/registry_manager.h"
#include "foundation/unit_text.h"
#include "foundation/user_data.h"
#include "jobs/job.h"
#include "jobs/manufacturing_plan.h"
#include "jobs/part.h"
#include "jobs/part_solids.h"
#include "jobs/ui/price_form.h"
#include "jobs/vellworks.h"
#include "shipping/geo_location.h"
#include "machines/fabrication_machine.h"
#include "machines/machine_types.h"
#include "program/support/ordered_part.h"
#include "program/support/plate_job.h"
#include "program/support/run_program.h"
#include "sheet/sheet_machine.h"
#include "sheet/sheet_params.h"

using namespace program_test;

TEST(RouterInTheProgram, ADrawnRouterPlateValidatesAndPricesToPlansAtTheSampleRouters) {
  if (OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  ToBuildFolder();
  PlainStart();
  const std::string folder = ScratchFolder("router", "plate");
  const std::string path = folder + "/plate.zov";

  // A 120 x 80 mm plate of 3 mm cast acrylic with a round hole and a slot 1.5 mm wide, saved.
  RunProgram([&] {
    CMachineDrawingContainer* top = TopView();
    ASSERT_NE(top, nullptr);
    // The plate's outline as four loose lines, the slot as a group.
    const T2DPoint corners[] = {{0, 0}, {120, 0}, {120, 80}, {0, 80}};
    CGraphic* edge = nullptr;
    for (int i = 0; i < 4; ++i) {
      CGraphic* line = top->AddStraightForMachine(mtRouterCNC, true, corners[i].x, corners[i].y,
                                                  corners[(i + 1) % 4].x, corners[(i + 1) % 4].y);
      if (i == 0) edge = line;
    }
    MachineRectangle(*top, {20, 20}, {80, 21.5}, mtRouterCNC);
    top->AddCircleForMachine(mtRouterCNC, true, 95, 50, 8);
    ASSERT_NE(SheetParamsOfItem(dynamic_cast<CMachineDrawingPrim*>(edge)), nullptr)
        << "the router's lines carry sheet parameters";
    // A customer in Springfield, Illinois.
    CJob& job = *Vellworks->GetJob();
    program_test::GiveJobCustomerAndMaterial(job, 3.0);
    ASSERT_TRUE(MainForm->Works()->UpdateUsedMachines());
    ASSERT_TRUE(MainForm->SaveDesignTo(false, path));
  });

  RunProgram(
      [&] {
        ASSERT_EQ(MainForm->DesignFileName(), path);
        CMachineDrawingContainer* top = TopView();
        ASSERT_NE(top, nullptr);
        C2DEditor& editor = MainForm->Editor();

        // Line | Properties of the plate's first edge.
        CDrawingPrim* plate = top->GetGraphObj(0);
        ASSERT_EQ(plate->GetItemsCount(), 1);
        std::vector<std::string> properties;
        ModalSteps propertiesWindow([&properties](QWidget* shown) {
          if (auto* form = qobject_cast<TObjectPropertiesForm*>(shown))
            for (int row = 0; row < form->PropertyGrid->GetRowCount(); ++row)
              properties.push_back(form->PropertyGrid->GetCell(0, row) + "|" + form->PropertyGrid->GetCell(1, row));
          CloseModal(shown);
        });
        editor.SelectObjects(plate, zeNone, false);
        MainForm->FindAction("PropertiesMI")->trigger();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !properties.empty(); }, 5000));
        bool named = false;
        for (const std::string& row : properties)
          if (row.find("|Router CNC Thru cut") != std::string::npos) named = true;
        EXPECT_TRUE(named) << ::testing::PrintToString(properties);
      },
      {path});

  RunProgram(
      [&] {
        CMachineDrawingContainer* top = TopView();
        ASSERT_NE(top, nullptr);
        // The slot: the router's region 1.5 mm high.
        CDrawingPrim* slot = nullptr;
        for (int i = 0; i < top->GetRegionCount(mtRouterCNC); ++i) {
          CDrawingPrim* region = top->GetRegion(mtRouterCNC, i);
          double w = 0, h = 0;
          region->GetSize(w, h);
          if (std::fabs(h - 1.5) < 1e-6) slot = region;
        }
        ASSERT_NE(slot, nullptr);

        // Job | Analyze (F8): the slot is too narrow for 3 mm acrylic (ratio 2: 6 mm), as advice.
        QAction* analyze = MainForm->FindAction("Analyze1");
        ASSERT_NE(analyze, nullptr);
        EXPECT_EQ(analyze->shortcut(), QKeySequence(Qt::Key_F8));
        {
          ModalSteps answers(CloseModal);
          analyze->trigger();
        }
        const CExpertErrorsManager* errors = Vellworks->GetJob()->FLastErrors;
        ASSERT_NE(errors, nullptr);
        int narrow = 0;
        std::string all;
        for (int i = 0; i < errors->GetCount(); ++i) {
          const TExpertError* error = errors->GetItem(i);
          all += error->FMessage + "\n";
          if (error->FMessage.rfind("Selected line(s) may be too narrow in one or more places.", 0) != 0) continue;
          ++narrow;
          ASSERT_EQ(error->GetErrorPrimsCount(), 1);
          // The line reported is the slot, at its narrowest place.
          CDrawingPrim* reported = error->GetErrorPrimRecord(0).Prim;
          ASSERT_NE(reported, nullptr);
          double x0, y0, x1, y1, sx0, sy0, sx1, sy1;
          reported->GetBounds(x0, y0, x1, y1);
          slot->GetBounds(sx0, sy0, sx1, sy1);
          EXPECT_NEAR(x0, sx0, 1e-6);
          EXPECT_NEAR(y1, sy1, 1e-6);
          ASSERT_EQ(error->GetErrorPointsCount(), 1);
          EXPECT_NEAR(error->GetErrorPoint(0).y, 20.75, 0.75 + 1e-6);
          EXPECT_NE(error->FMessage.find("at least " + FormatLengthInDisplayUnitsDefault(6.0) + " wide"),
                    AnsiString::npos)
              << error->FMessage;
        }
        EXPECT_EQ(narrow, 1) << all;

        // Job | Price (F9): plans at the two sample routers (machine IDs 24 and 45).
        Vellworks->GetJob()->GetPart()->SetAllOutdated(true);
        QAction* price = MainForm->FindAction("AnalyzeMI");
        ASSERT_NE(price, nullptr);
        EXPECT_EQ(price->shortcut(), QKeySequence(Qt::Key_F9));
        const TPricedPlans priced = PriceThePart(price);
        const auto& rows = priced.Rows;
        const auto& others = priced.Others;
        ASSERT_FALSE(rows.empty()) << ::testing::PrintToString(others);
        std::set<std::string> machines;
        for (const auto& row : rows) {
          // A price with digits, days, and no problem of the plan.
          EXPECT_NE(row[0].find_first_of("0123456789"), std::string::npos) << row[0];
          EXPECT_NE(row[0], " - ");
          EXPECT_NE(row[1].find_first_of("0123456789"), std::string::npos) << row[1];
          EXPECT_EQ(row[3], "") << row[0];
          machines.insert(row[2]);
        }
        // The cheapest plans run on the Chicago fabricator's router.
        EXPECT_EQ(machines.count("24"), 1u) << ::testing::PrintToString(rows);

        // Line | Machine on a plain line: the router is not among the machines offered.
        CStraight* line = top->AddStraight(0, 100, 50, 100);
        const std::vector<std::string> offered = MachinesOffered(line);
        EXPECT_FALSE(offered.empty());
        for (const std::string& name : offered) EXPECT_EQ(name.find("Router"), std::string::npos) << name;
      },
      {path});
  std::filesystem::remove_all(folder);
}

// A design file may carry the router's lines beside lines of another machine (the router is not
// offered for new lines, but older designs and imports keep it): Job | Analyze (F8) and Job |
// Price (F9) refuse the pair by name, as any two machines that cannot be combined, and leave the
// design as it was.
TEST(RouterInTheProgram, RouterLinesBesideLaserLinesAreRefusedAsAPairByAnalyzeAndPrice) {
  if (OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  RunOnTopView([&](CMachineDrawingContainer* top) {
    MachineRectangle(*top, {0, 0}, {120, 80}, mtLaserCutter);
    ASSERT_NE(top->AddCircleForMachine(mtRouterCNC, true, 60, 40, 8), nullptr);
    CJob& job = *Vellworks->GetJob();
    program_test::GiveJobCustomerAndMaterial(job, 3.0);
    ASSERT_TRUE(MainForm->Works()->UpdateUsedMachines());
    ASSERT_TRUE(job.GetPart()->UsesMachineType(mtRouterCNC));
    MainForm->Works()->SetModified(false);
    const auto lines = [top] {
      std::vector<std::uint8_t> kinds;
      for (CGraphic* line : *top->GraphObjList) kinds.push_back(line->GetLineMachineTool());
      return kinds;
    };
    const std::vector<std::uint8_t> before = lines();

    // Either order of the two names, as the part's sequence puts them.
    const std::string router = Vellworks->MachineToolByMTT(mtRouterCNC)->GetName();
    const std::string laser = Vellworks->MachineToolByMTT(mtLaserCutter)->GetName();
    const auto namesThePair = [&](const std::string& text) {
      for (const auto& [first, second] : {std::pair{router, laser}, std::pair{laser, router}})
        if (text.rfind("Error: \"" + first + "\" and \"" + second + "\" can't be used in one design.\n", 0) == 0)
          return true;
      return false;
    };
    std::vector<std::string> failures;
    const TAssertionHandler previous = SetAssertionHandler([&failures](const AnsiString& text) {
      failures.push_back(text);
      throw EAssertionFailed(text);
    });

    // Job | Analyze (F8).
    job.GetPart()->SetAllOutdated(true);
    const std::vector<std::string> notices = AnalyzeNotices();
    const CExpertErrorsManager* errors = job.FLastErrors;
    ASSERT_NE(errors, nullptr);
    int named = 0;
    std::string all;
    for (int i = 0; i < errors->GetCount(); ++i) {
      all += errors->GetItem(i)->FMessage + "\n";
      if (namesThePair(errors->GetItem(i)->FMessage)) ++named;
    }
    EXPECT_EQ(named, 1) << all;
    EXPECT_FALSE(notices.empty());

    // Job | Price (F9): no price, the same refusal as the plan's problem.
    job.GetPart()->SetAllOutdated(true);
    const TPricedPlans priced = PriceThePart(MainForm->FindAction("AnalyzeMI"));
    ASSERT_FALSE(priced.Rows.empty()) << ::testing::PrintToString(priced.Others);
    for (const auto& row : priced.Rows) {
      EXPECT_EQ(row[0].find_first_of("0123456789"), std::string::npos) << row[0];
      EXPECT_TRUE(namesThePair(row[3])) << row[3];
    }
    bool listed = false;
    for (int i = 0; job.FLastErrors != nullptr && i < job.FLastErrors->GetCount(); ++i)
      listed = listed || namesThePair(job.FLastErrors->GetItem(i)->FMessage);
    EXPECT_TRUE(listed);

    SetAssertionHandler(previous);
    EXPECT_TRUE(failures.empty()) << ::testing::PrintToString(failures);
    EXPECT_EQ(lines(), before);
    EXPECT_FALSE(MainForm->Works()->IsModified());
  });
}
