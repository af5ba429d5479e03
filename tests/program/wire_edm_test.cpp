// The wire EDM in the running program: Line | Machine offers it and its lines are drawn in its
// colour; Job | Price (F9) prices a plate of aluminium at the sample price file's wire EDMs with
// the component "Cutting cost"; &Coor | Info... shows the cutting cost's entry
// with the interpolation of its rates; &Coor | Fab Info... lists the stacks cut. The finisher and the
// part's solid come with later subsystems: the test stands in a plain finisher kind and a box for
// the plate, as the laser's test does.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "app/ui/main_form.h"
#include "drawing/circular.h"
#include "drawing/machine_drawing_container.h"
#include "editor/editor_control.h"
#include "editor/ui/editor_panel.h"
#include "jobs/job.h"
#include "jobs/manufacturing_plan.h"
#include "jobs/part.h"
#include "jobs/part_solids.h"
#include "jobs/single_fab_record.h"
#include "jobs/ui/choose_mfg_plan_form.h"
#include "jobs/ui/pricing_info_form.h"
#include "pricing/ui/info_grid_view.h"
#include "jobs/vellworks.h"
#include "machines/machine_types.h"
#include "program/support/line_pixels.h"
#include "program/support/ordered_part.h"
#include "program/support/plate_job.h"
#include "program/support/pricing_info.h"
#include "program/support/run_program.h"
#include "sheet/wire_edm.h"

using namespace program_test;


TEST(WireEDMInTheProgram, LineMachineOffersTheWireEDMAndItsLinesShowItsColour) {
  if (OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  RunOnTopView([&](CMachineDrawingContainer* top) {
    // Made with the shop, its table read from the sample price file.
    auto* wire = dynamic_cast<CWireEDM*>(Vellworks->MachineToolByMTT(mtWireEDM));
    ASSERT_NE(wire, nullptr) << "the start-up registers the wire EDM";
    EXPECT_EQ(wire->GetMTI(), 26);
    EXPECT_FALSE(wire->GetSpeedsRows().empty());
    EXPECT_TRUE(wire->FindCostsRow(44, 1, 1));

    CStraight* line = top->AddStraight(0, 100, 50, 100);
    const std::vector<std::string> offered = MachinesOffered(line);
    const std::set<std::string> names(offered.begin(), offered.end());
    EXPECT_EQ(names.count("Wire EDM"), 1u) << ::testing::PrintToString(offered);
    MainForm->Editor().ClearSelection();
    top->DeleteItem(line);

    // A plate of the wire, drawn in red 119, green 170, blue 255.
    MachineRectangle(*top, {0, 0}, {60, 40}, mtWireEDM);
    top->AddCircleForMachine(mtWireEDM, true, 30, 20, 8);
    // The part's machines give their lines their look, as after Line | Machine.
    ASSERT_TRUE(MainForm->Works()->UpdateUsedMachines());
    MainForm->RefreshMachineOverlays();
    C2DEditor& editor = MainForm->Editor();
    editor.ZoomToFitScreen();
    editor.ForcedInvalidate();
    CEditorPanel* panel = MainForm->EditorPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_GT(WaitForLineColours(*panel, {QColor(119, 170, 255)}, 40, "wire-edm.png").front(), 40) << "pixels of the colour";
  });
}

TEST(WireEDMInTheProgram, AWirePlateIsPricedByItsStacksAndExplainedToTheCoordinator) {
  if (OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  RunOnTopView([&](CMachineDrawingContainer* top) {
    // Five 60 x 40 mm plates of 6.35 mm aluminium with two holes of 3 mm radius.
    MachineRectangle(*top, {0, 0}, {60, 40}, mtWireEDM);
    top->AddCircleForMachine(mtWireEDM, true, 15, 20, 3.0);
    top->AddCircleForMachine(mtWireEDM, true, 45, 20, 3.0);
    CJob& job = *Vellworks->GetJob();
    GiveJobCustomerAndMaterial(job, 6.35, 1);
    job.SetQuantity(5);
    ASSERT_TRUE(MainForm->Works()->UpdateUsedMachines());
    ASSERT_TRUE(job.GetPart()->UsesMachineType(mtWireEDM));

    // Job | Price (F9): plans at the sample wire EDMs, each with its cutting cost.
    job.GetPart()->SetAllOutdated(true);
    const TPricedPlans priced = PriceThePart(MainForm->FindAction("AnalyzeMI"));
    ASSERT_FALSE(priced.Rows.empty()) << ::testing::PrintToString(priced.Others);
    const std::set<std::string> wires{"44", "14"};
    std::set<std::string> machines;
    for (std::size_t i = 0; i < priced.Rows.size(); ++i) {
      const auto& row = priced.Rows[i];
      EXPECT_EQ(row[3], "") << row[0];
      EXPECT_EQ(wires.count(row[2]), 1u) << ::testing::PrintToString(priced.Rows);
      machines.insert(row[2]);
      CManufacturingPlan* plan = priced.Plans[i];
      ASSERT_NE(plan, nullptr);
      const TPriceComponent* cutting = nullptr;
      for (std::int32_t k = 0; k < plan->GetSFRsCount(); ++k)
        if (const TPriceComponent* c =
                plan->GetSFR(k)->PriceComponentsManager.GetComponent(kWireEDMCuttingComponentId))
          cutting = c;
      ASSERT_NE(cutting, nullptr) << row[2];
      EXPECT_EQ(cutting->Caption, "Cutting cost");
      EXPECT_GT(cutting->Cost.GetTotal(), 0.0);
    }
    EXPECT_EQ(machines, wires) << "both sample wire EDMs price the plate";

    // The pricing information: the cutting cost's entry, with how its rates were interpolated.
    std::vector<std::string> tree, shown;
    {
      ModalSteps window([&](QWidget* modal) {
        if (ChooseFirstPlan(modal)) return;
        if (auto* form = qobject_cast<TPricingInfoForm*>(modal)) {
          // Every entry in turn, with what the right side shows of it: grid cells, memos and texts.
          std::vector<QTreeWidgetItem*> items;
          std::function<void(QTreeWidgetItem*)> walk = [&](QTreeWidgetItem* item) {
            items.push_back(item);
            tree.push_back(item->text(0).toStdString());
            for (int i = 0; i < item->childCount(); ++i) walk(item->child(i));
          };
          for (int i = 0; i < form->TreeView->topLevelItemCount(); ++i) walk(form->TreeView->topLevelItem(i));
          for (QTreeWidgetItem* item : items) {
            form->TreeView->setCurrentItem(item);
            std::string entry = item->text(0).toStdString() + ":";
            for (CInfoGridView* grid : form->GridViews())
              for (int r = 0; r < grid->model()->rowCount(); ++r)
                for (int c = 0; c < grid->model()->columnCount(); ++c)
                  entry += " | " + grid->model()->index(r, c).data().toString().toStdString();
            for (QPlainTextEdit* memo : form->findChildren<QPlainTextEdit*>())
              if (memo->isVisibleTo(form)) entry += " | " + memo->toPlainText().toStdString();
            for (QLabel* label : form->findChildren<QLabel*>())
              if (label->isVisibleTo(form)) entry += " | " + label->text().toStdString();
            shown.push_back(entry);
          }
          shown.push_back("(closed)");
        }
        CloseModal(modal);
      });
      // &Coor | Info...: the pricing information.
      QAction* info = MainForm->FindAction("PricingInfoItem");
      ASSERT_NE(info, nullptr);
      info->trigger();
      EXPECT_TRUE(QTest::qWaitFor([&] { return !shown.empty(); }, 30000)) << ::testing::PrintToString(window.Titles);
    }
    std::string texts;
    for (const std::string& text : shown) texts += text + "\n--\n";
    // The window keeps two levels of entries: the cutting cost is a row of its fabricator's entry,
    // its explanation beside it.
    bool entry = false;
    for (const std::string& text : shown)
      entry = entry || (text.find(" | Cutting cost") != std::string::npos &&
                        text.find("Interpolation nodes from table:") != std::string::npos);
    EXPECT_TRUE(entry) << ::testing::PrintToString(tree) << texts;
    EXPECT_NE(texts.find("Cutting rate calculation for Aluminium 6061-T6:"), std::string::npos) << texts;
    EXPECT_NE(texts.find("Interpolation nodes from table:"), std::string::npos) << texts;
    EXPECT_NE(texts.find("Interpolated cutting rate for cutting 1 stack "), std::string::npos) << texts;
    EXPECT_NE(texts.find("Interpolated cost of start inner region in 1 stack "), std::string::npos) << texts;

    // &Coor | Fab Info...: the stacks cut and their starts.
    const std::string fabInfo = FabInfoText();
    EXPECT_FALSE(fabInfo.empty());
    EXPECT_NE(fabInfo.find("inner region(s) x "), std::string::npos) << fabInfo;
    EXPECT_NE(fabInfo.find(" m @ "), std::string::npos) << fabInfo;
    EXPECT_NE(fabInfo.find(" thick of 5 parts)"), std::string::npos) << fabInfo;
  });
}
