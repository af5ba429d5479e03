// Injection molding in the running program: a design of injection-molded lines, saved and opened
// again, is drawn in the molding's teal; Line | Machine (F5) never offers the machine; Line |
// Properties shows a line's summary; Job | Settings shows the mold's " Repeat Count ", which
// survives saving; and Job | Price (F9) prices the part at the molding run and its mold.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "app/ui/main_form.h"
#include "app/ui/object_properties_form.h"
#include "drawing/circular.h"
#include "drawing/group.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/straight.h"
#include "editor/editor_control.h"
#include "editor/ui/editor_panel.h"
#include "forming/injection_mold.h"
#include "forming/ui/injection_mold_controls_form.h"
#include "foundation/ui/spin_edit.h"
#include "jobs/job.h"
#include "jobs/manufacturing_plan.h"
#include "jobs/part.h"
#include "jobs/single_fab_record.h"
#include "jobs/vellworks.h"
#include "machines/machine_types.h"
#include "ordering/ui/job_settings_dlg.h"
#include "jobs/ui/pricing_info_form.h"
#include "pricing/ui/info_widgets.h"
#include "program/support/dialog_walk.h"
#include "program/support/line_pixels.h"
#include "program/support/mold_simulation.h"
#include "program/support/whole_design.h"
#include "program/support/ordered_part.h"
#include "program/support/plate_job.h"
#include "program/support/pricing_info.h"
#include "program/support/run_program.h"
#include "toolpaths/operation_sequencer.h"
#include "toolpaths/mill_simulator.h"

using namespace program_test;

namespace {

const QColor kInjectionTeal(0, 128, 128);

// A closed box of the machine's lines at the height given, its corners rounded to the radius (sharp
// at 0).
CGroup* MoldedBox(CMachineDrawingContainer& top, double x0, double y0, double x1, double y1, double height,
                  double r = 0.0) {
  const std::uint8_t m = mtInjectionMolding;
  std::vector<CGraphic*> lines = {top.AddStraightForMachine(m, true, x0 + r, y0, x1 - r, y0)};
  if (r > 0) lines.push_back(top.AddArcForMachine(m, true, x1 - r, y0 + r, r, 3 * M_PI / 2, M_PI / 2));
  lines.push_back(top.AddStraightForMachine(m, true, x1, y0 + r, x1, y1 - r));
  if (r > 0) lines.push_back(top.AddArcForMachine(m, true, x1 - r, y1 - r, r, 0, M_PI / 2));
  lines.push_back(top.AddStraightForMachine(m, true, x1 - r, y1, x0 + r, y1));
  if (r > 0) lines.push_back(top.AddArcForMachine(m, true, x0 + r, y1 - r, r, M_PI / 2, M_PI / 2));
  lines.push_back(top.AddStraightForMachine(m, true, x0, y1 - r, x0, y0 + r));
  if (r > 0) lines.push_back(top.AddArcForMachine(m, true, x0 + r, y0 + r, r, M_PI, M_PI / 2));
  CGroup* group = top.NewGroupFromItems(lines.data(), static_cast<int>(lines.size()));
  group->SetLineMachineTool(m);
  group->SetHeight(1, height);
  return group;
}

// Writes the sample design: a 60 x 40 mm plate 6 mm high, its corners rounded to 3 mm (milled
// around the boss, a sharp corner could not be cut), with a 4 mm boss, repeated 3 times in
// its mold; "" when saved.
std::string WriteSampleDesign(const std::filesystem::path& file) {
  CMachineDrawingContainer* top = TopView();
  if (top == nullptr) return "no top view";
  MoldedBox(*top, 0, 0, 60, 40, 6.0, 3.0);
  MoldedBox(*top, 20, 10, 40, 30, 10.0);
  auto* molding = dynamic_cast<CInjectionMolding*>(Vellworks->MachineToolByMTT(mtInjectionMolding));
  if (molding == nullptr) return "no injection molding";
  MainForm->Works()->UpdateUsedMachines();
  if (!Vellworks->GetJob()->GetPart()->UsesMachineType(mtInjectionMolding)) molding->AddToPart();
  molding->GetTool()->FRepeatCount = 3;
  std::filesystem::create_directories(file.parent_path());
  if (!Vellworks->SaveDesign(file.string())) return "not saved";
  return "";
}

}  // namespace

TEST(InjectionMoldInTheProgram, AMoldedDesignOpensDrawnInTealWithItsSummaryRepeatCountAndPrices) {
  if (OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  ToBuildFolder();
  PlainStart();
  RunProgram([&] {
    ASSERT_NE(dynamic_cast<CInjectionMolding*>(Vellworks->MachineToolByMTT(mtInjectionMolding)), nullptr)
        << "the start-up registers the injection molding";
    const char* scratch = std::getenv("TEST_TMPDIR");
    const std::filesystem::path file =
        std::filesystem::path(scratch != nullptr ? scratch : "/tmp") / "injection_mold.zov";
    ASSERT_EQ(WriteSampleDesign(file), "");
    MainForm->Works()->SetModified(false);
    ASSERT_TRUE(MainForm->OpenDesignFile(file.string()));
    auto* molding = dynamic_cast<CInjectionMolding*>(Vellworks->MachineToolByMTT(mtInjectionMolding));
    ASSERT_NE(molding, nullptr);
    EXPECT_EQ(molding->GetTool()->FRepeatCount, 3) << "the repeat count comes back with the design";
    CMachineDrawingContainer* top = TopView();
    ASSERT_NE(top, nullptr);
    ASSERT_GT(top->CountLinesOfMachine(mtInjectionMolding, true), 0);
    CGroup* plate = nullptr;
    for (CGroup* group : *top->GroupObjList)
      if (group->GetLineMachineTool() == mtInjectionMolding && (plate == nullptr || group->GetArea() > plate->GetArea()))
        plate = group;
    ASSERT_NE(plate, nullptr);

    // Drawn in teal.
    MainForm->Editor().ClearSelection();
    ASSERT_NE(MainForm->EditorPanel(), nullptr);
    EXPECT_GT(WaitForLineColours(ShowWholeDesign(), {kInjectionTeal}, 100, "injection-mold-design.png")[0], 100)
        << "the molded lines are drawn in teal";

    // Line | Machine never offers the machine, also not for its own lines.
    const std::vector<std::string> offered = MachinesOffered(plate);
    EXPECT_FALSE(offered.empty());
    EXPECT_EQ(std::find(offered.begin(), offered.end(), "Injection Mold Run"), offered.end())
        << ::testing::PrintToString(offered);

    // Line | Properties: the machine's row names the machine and the line's summary.
    MainForm->Editor().SelectObjects(plate, zeNone, false);
    std::vector<std::string> cells;
    {
      ModalSteps properties([&](QWidget* shown) {
        if (auto* form = qobject_cast<TObjectPropertiesForm*>(shown)) {
          for (int row = 0; row < form->PropertyGrid->GetRowCount(); ++row)
            for (const AnsiString& cell : form->PropertyGrid->GetRowCells(row)) cells.push_back(cell);
        }
        CloseModal(shown);
      });
      MainForm->FindAction("PropertiesMI")->trigger();
      EXPECT_TRUE(QTest::qWaitFor(
          [&] { return !properties.Titles.empty() && QApplication::activeModalWidget() == nullptr; }, 10000));
    }
    const std::string summary = "Injection Mold Run " + InjectionMoldLineSummary(plate);
    EXPECT_NE(InjectionMoldLineSummary(plate).find(" absolute; Strt near; "), std::string::npos);
    EXPECT_NE(std::find(cells.begin(), cells.end(), summary), cells.end()) << ::testing::PrintToString(cells);
    MainForm->Editor().ClearSelection();

    // Job | Settings: the molding's page with " Repeat Count " showing the mold's count.
    EXPECT_EQ(WalkJobSettings([](TJobSettingsDlg& dialog) -> std::string {
                if (!SelectSpecificationsPage(dialog, mtInjectionMolding)) return "no page of the injection molding";
                if (!ShowsGroupBox(dialog, " Repeat Count ")) return "the page lacks \" Repeat Count \"";
                auto* count = dialog.findChild<TCSpinEdit1*>("UpCountSE");
                if (count == nullptr || count->GetValue() != 3) return "the page does not show the count 3";
                return "";
              }),
              "");
    EXPECT_EQ(molding->GetTool()->FRepeatCount, 3) << "OK keeps what the page showed";

    // Job | Price (F9): the part is priced at the molding run and its mold.
    CJob& job = *Vellworks->GetJob();
    GiveJobCustomerAndMaterial(job, 6.0, 3);
    molding->GetTool()->FToolMaterialCode = 91;  // the mold in tool steel D2
    job.GetPart()->SetAllOutdated(true);
    const TPricedPlans priced = PriceThePart(MainForm->FindAction("AnalyzeMI"), 120000);
    ASSERT_FALSE(priced.Rows.empty()) << ::testing::PrintToString(priced.Others);
    // Every plan pairs a press with a mold shop of the sample price file: 53 and 54, 18 and 19, 65 and 66.
    for (const auto& row : priced.Rows) {
      EXPECT_EQ(row[3], "") << row[0];
      EXPECT_TRUE(row[2] == "54, 53" || row[2] == "19, 18" || row[2] == "66, 65") << row[2];
    }
    std::set<std::string> machines;
    for (CManufacturingPlan* plan : priced.Plans) {
      for (std::int32_t p = 0; plan != nullptr && p < plan->GetFabPointsCount(); ++p) {
        CFabricatorPoint* point = plan->GetFabPoint(p);
        for (std::int32_t r = 0; point != nullptr && r < point->GetSFRsCount(); ++r)
          if (CSingleFabRecord* record = point->GetSFR(r); record != nullptr && record->GetMachineTool() != nullptr)
            machines.insert(record->GetMachineTool()->GetName());
      }
    }
    EXPECT_TRUE(machines.count("Injection Mold Run")) << ::testing::PrintToString(machines);
    EXPECT_TRUE(machines.count("Injection Mold Tool")) << ::testing::PrintToString(machines);

    // &Coor | Info...: the mold's "Run simulator" lends the mold to the mill for the simulation,
    // which shows the passes the mill planned for the mold; when the simulation ends the mold
    // comes back and is no flat part again.
    const TMoldSimulation simulation = RunMoldSimulator(
        "Injection Mold Tool", [&] { return molding->GetTool()->IsLentToMill(); }, "injection-mold-simulation.png");
    EXPECT_EQ(simulation.Problem, "");
    EXPECT_GT(simulation.Passes, 0);
    EXPECT_FALSE(molding->GetTool()->IsLentToMill()) << "the end of the simulation hands the mold back";
    EXPECT_FALSE(molding->GetTool()->FFlatPart);
    MainForm->Works()->SetModified(false);
  });
}
