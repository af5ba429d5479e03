// Extrusion in the running program: a 30 x 20 mm cross-section with rounded corners is given
// to "Extrude" through Line | Machine (F5) and drawn in the extrusion's magenta; Job | Settings
// lists its specifications page, where the length 1000 mm is typed, and its die under Tooling
// with the die note; Job | Price (F9) prices plans at the sample price file's extrusion presses
// and die shops, and the pricing information lists "Cutting cost" and "Extrude tool cost".
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/ui/main_form.h"
#include "drawing/circular.h"
#include "drawing/group.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/straight.h"
#include "drawing/text_objects.h"
#include "editor/editor_control.h"
#include "editor/ui/editor_panel.h"
#include "forming/extrusion.h"
#include "forming/ui/extrusion_controls_form.h"
#include "foundation/number_text.h"
#include "foundation/unit_text.h"
#include "jobs/job.h"
#include "jobs/manufacturing_plan.h"
#include "jobs/single_fab_record.h"
#include "jobs/part.h"
#include "jobs/part_solids.h"
#include "jobs/ui/choose_machine_form.h"
#include "jobs/ui/pricing_info_form.h"
#include "jobs/vellworks.h"
#include "machines/machine_types.h"
#include "ordering/ui/job_settings_dlg.h"
#include "program/support/line_pixels.h"
#include "program/support/menu_paths.h"
#include "program/support/whole_design.h"
#include "program/support/ordered_part.h"
#include "program/support/dialog_walk.h"
#include "program/support/plate_job.h"
#include "program/support/pricing_info.h"
#include "program/support/run_program.h"

using namespace program_test;

namespace {

const QColor kExtrusionMagenta(255, 0, 255);

// Line | Machine on the selected outline: "Extrude", OK. Empty when it went so.
std::string ChooseExtrude(CDrawingPrim* outline) {
  MainForm->Editor().SelectObjects(outline, zeNone, false);
  return WalkMachineChooser([](TChooseMachineToolForm& form) -> std::string {
    const auto found = form.AllMachinesLB->findItems("Extrude", Qt::MatchExactly);
    if (found.empty()) return "Extrude is not offered";
    form.AllMachinesLB->setCurrentItem(found.front());
    return "";
  });
}

// A w x h rectangle with corners rounded by r, as one outline of the machine's lines (an
// extruded section has no sharp corner).
CGroup* RoundedRectangle(CMachineDrawingContainer& top, double w, double h, double r, std::uint8_t code) {
  const double kHalfPi = 1.5707963267948966;
  std::vector<CGraphic*> lines = {
      top.AddStraightForMachine(code, true, r, 0, w - r, 0),
      top.AddArcForMachine(code, true, w - r, r, r, -kHalfPi, kHalfPi),
      top.AddStraightForMachine(code, true, w, r, w, h - r),
      top.AddArcForMachine(code, true, w - r, h - r, r, 0, kHalfPi),
      top.AddStraightForMachine(code, true, w - r, h, r, h),
      top.AddArcForMachine(code, true, r, h - r, r, kHalfPi, kHalfPi),
      top.AddStraightForMachine(code, true, 0, h - r, 0, r),
      top.AddArcForMachine(code, true, r, r, r, 2 * kHalfPi, kHalfPi),
  };
  CGroup* group = top.NewGroupFromItems(lines.data(), static_cast<int>(lines.size()));
  group->SetLineMachineTool(code);
  return group;
}

// A letter 40 mm high in DejaVu Sans, traced into its contours and given to the extrusion, the
// part of 20 mm aluminium and a run of one metre; the extrusion, or null where a step failed.
CExtrusion* ExtrudedLetter(CMachineDrawingContainer& top, const char* text) {
  auto* extrusion = dynamic_cast<CExtrusion*>(Vellworks->MachineToolByMTT(mtExtrusion));
  COutLineTTFText* letter = top.AddTTFText(false, false, T2DPoint{0, 0}, 40, 0, text, "DejaVu Sans", true);
  if (extrusion == nullptr || letter == nullptr) return nullptr;
  letter->SetLineMachineTool(mtExtrusion);
  GiveJobCustomerAndMaterial(*Vellworks->GetJob(), 20.0, 1);
  if (!MainForm->Works()->UpdateUsedMachines()) return nullptr;
  extrusion->GetRun()->SetLength(1000.0);
  return extrusion;
}

}  // namespace

TEST(ExtrusionInTheProgram, ACrossSectionIsExtrudedToLengthAndPricedWithItsDie) {
  if (OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  RunOnTopView([&](CMachineDrawingContainer* top) {
    auto* extrusion = dynamic_cast<CExtrusion*>(Vellworks->MachineToolByMTT(mtExtrusion));
    ASSERT_NE(extrusion, nullptr) << "the start-up registers the extrusion";

    // A 30 x 20 section with rounded corners, drawn for the laser first, is given to the
    // extrusion by Line | Machine.
    CGroup* section = RoundedRectangle(*top, 30, 20, 3, mtLaserCutter);
    const std::vector<std::string> offered = MachinesOffered(section);
    EXPECT_NE(std::find(offered.begin(), offered.end(), "Extrude"), offered.end())
        << ::testing::PrintToString(offered);
    ASSERT_EQ(ChooseExtrude(section), "");
    EXPECT_EQ(section->GetLineMachineTool(), mtExtrusion);
    CJob& job = *Vellworks->GetJob();
    GiveJobCustomerAndMaterial(job, 20.0, 1);
    // The chooser made the extrusion a machine of the part already.
    MainForm->Works()->UpdateUsedMachines();
    EXPECT_TRUE(job.GetPart()->UsesMachineType(mtExtrusion));
    MainForm->Editor().ClearSelection();
    ASSERT_NE(MainForm->EditorPanel(), nullptr);
    EXPECT_GT(WaitForLineColours(ShowWholeDesign(), {kExtrusionMagenta}, 100, "extrusion-section.png")[0], 100)
        << "the section is drawn in magenta";

    // Job | Settings: the specifications page takes the length; the die's note is under Tooling.
    std::vector<std::string> nodes;
    bool dieNote = false;
    const std::string failure = WalkJobSettings([&](TJobSettingsDlg& dialog) -> std::string {
      nodes = JobSettingsNodes(dialog);
      if (dialog.SelectNode(static_cast<int>(jsnToolingBase) + static_cast<int>(mtExtrusion))) {
        auto* note = dialog.findChild<QLabel*>("Label4");
        dieNote = note != nullptr && note->isVisibleTo(&dialog) && note->text().toStdString() == kExtrusionDieNote;
      }
      const bool selected = SelectSpecificationsPage(dialog, mtExtrusion);
      auto* length = dialog.findChild<QLineEdit*>("LengthEdit");
      if (!selected || length == nullptr || !length->isVisibleTo(&dialog))
        return "the extrusion's specifications page is missing";
      // 1000 mm, long and heavy enough for a wood box, in the display unit (inches in this run's settings).
      length->setText(QString::fromStdString(FormatLengthInDisplayUnits(1000.0, 3)));
      length->setModified(true);
      return "";
    });
    ASSERT_EQ(failure, "") << ::testing::PrintToString(nodes);
    EXPECT_TRUE(dieNote) << ::testing::PrintToString(nodes);
    EXPECT_NEAR(extrusion->GetRun()->GetLength(), 1000.0, 0.03) << "as typed with 3 decimals";

    // Job | Price (F9): plans at the sample price file's extrusion presses (16, 48) and die shops.
    extrusion->GetTool()->FToolMaterialCode = 91;  // the die in tool steel D2
    job.GetPart()->SetAllOutdated(true);
    const TPricedPlans priced = PriceThePart(MainForm->FindAction("AnalyzeMI"), 60000);
    ASSERT_FALSE(priced.Rows.empty()) << ::testing::PrintToString(priced.Others);
    bool atPress = false;
    for (const auto& row : priced.Rows) {
      EXPECT_EQ(row[3], "") << row[0];
      if ((row[2].find("16") != std::string::npos && row[2].find("17") != std::string::npos) ||
          (row[2].find("48") != std::string::npos && row[2].find("49") != std::string::npos))
        atPress = true;
    }
    EXPECT_TRUE(atPress) << ::testing::PrintToString(priced.Rows);

    // The priced plans carry the two components under their captions.
    std::set<std::string> components;
    for (CManufacturingPlan* plan : priced.Plans) {
      ASSERT_NE(plan, nullptr);
      for (std::int32_t p = 0; p < plan->GetFabPointsCount(); ++p) {
        CFabricatorPoint* point = plan->GetFabPoint(p);
        for (std::int32_t r = 0; point != nullptr && r < point->GetSFRsCount(); ++r) {
          CSingleFabRecord* record = point->GetSFR(r);
          for (std::int32_t c = 0; record != nullptr && c < record->GetPriceComponentsCount(); ++c)
            components.insert(record->GetPriceComponent(c).Caption);
        }
      }
    }
    EXPECT_TRUE(components.count("Cutting cost")) << ::testing::PrintToString(components);
    EXPECT_TRUE(components.count("Extrude tool cost")) << ::testing::PrintToString(components);

    // &Coor | Info...: the die's and the cut's rows.
    bool shown = false;
    const std::vector<std::string> captions = PricingInfoCaptions(job, shown);
    EXPECT_TRUE(shown) << "the pricing information shows";
    const auto has = [&captions](const std::string& text) {
      return std::find(captions.begin(), captions.end(), text) != captions.end();
    };
    EXPECT_TRUE(has("Cutting")) << ::testing::PrintToString(captions);
    EXPECT_TRUE(has("Contour cost")) << ::testing::PrintToString(captions);
    EXPECT_TRUE(has("Base cost for solid shape (curve fit to 20mm, 40mm, 60mm)"));
    // The run's own account of its run time: the press's rate and the pounds it extrudes.
    EXPECT_TRUE(has("Productivity")) << ::testing::PrintToString(captions);
    EXPECT_TRUE(has("Extrude time, lbs")) << ::testing::PrintToString(captions);
  });
}

// A tube drawn as the outline letter "O" and given to the extrusion: the die is priced from the
// section as it is made, the letter traced into its two contours (as every machine sees it), so
// that the die has a hollow, a contour of their length and their lines counted one by one.
TEST(ExtrusionInTheProgram, TheDieIsPricedFromTheSectionAsItIsMade) {
  if (OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  RunOnTopView([&](CMachineDrawingContainer* top) {
    CExtrusion* extrusion = ExtrudedLetter(*top, "O");
    ASSERT_NE(extrusion, nullptr);
    CJob& job = *Vellworks->GetJob();
    extrusion->GetTool()->FToolMaterialCode = 91;

    job.GetPart()->SetAllOutdated(true);
    const TPricedPlans priced = PriceThePart(MainForm->FindAction("AnalyzeMI"), 60000);
    ASSERT_FALSE(priced.Rows.empty()) << ::testing::PrintToString(priced.Others);
    for (const auto& row : priced.Rows) EXPECT_EQ(row[3], "") << row[0];

    // &Coor | Info...: the die's rows with their quantities.
    std::vector<std::pair<std::string, std::string>> rows;
    {
      bool shown = false;
      ModalSteps info([&](QWidget* window) {
        if (ChooseFirstPlan(window)) return;
        if (qobject_cast<TPricingInfoForm*>(window) != nullptr) {
          shown = true;
          const CInfoCollection* collection = job.GetInfoCollection();
          for (std::int32_t i = 0; collection != nullptr && i < collection->ControlCount(); ++i)
            if (const CInfoGrid* grid = collection->GetControl(i)->Grid())
              for (std::int32_t row = 0; row < grid->GetRowCount(); ++row)
                rows.emplace_back(grid->GetCell(1, row), grid->GetCell(0, row));
        }
        CloseModal(window);
      });
      MainForm->FindAction("PricingInfoItem")->trigger();
      ASSERT_TRUE(QTest::qWaitFor([&] { return shown; }, 60000)) << ::testing::PrintToString(info.Titles);
    }
    const auto quantity = [&rows](const std::string& caption) {
      for (const auto& [text, amount] : rows)
        if (text == caption) return amount;
      return std::string("(no row)");
    };
    // The section as it is made: the letter's contours traced into the extrusion's lines.
    CDrawingContainer* made = job.GetPart()->GetFirstManufacturingView();
    ASSERT_NE(made, nullptr);
    int lines = 0;
    double length = 0.0;
    for (CGraphic* line : *made->GraphObjList)
      if (line->GetLineMachineTool() == mtExtrusion) {
        ++lines;
        length += line->GetLength();
      }
    EXPECT_GT(lines, 2);
    EXPECT_EQ(quantity("Cost per line in shape"), std::to_string(lines)) << ::testing::PrintToString(rows);
    EXPECT_EQ(quantity("Cost per unique line in shape"), "2") << "the two contours";
    EXPECT_EQ(quantity("Contour cost"), FormatNumber(length, 2, -1)) << ::testing::PrintToString(rows);
    EXPECT_NE(quantity("Extra cost for hollow shape (curve fit to 20mm, 40mm, 60mm)"), "(no row)")
        << ::testing::PrintToString(rows);
  });
}

// The letter "T" has sharp corners, which no extrusion die makes: the section cannot be priced,
// and &Coor | Info... then has nothing to explain. It leaves no window behind (a progress window
// left up would keep the program from ending).
TEST(ExtrusionInTheProgram, InfoOnASectionThatCannotBePricedLeavesNoWindowBehind) {
  if (OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  RunOnTopView([&](CMachineDrawingContainer* top) {
    CExtrusion* extrusion = ExtrudedLetter(*top, "T");
    ASSERT_NE(extrusion, nullptr);
    CJob& job = *Vellworks->GetJob();

    job.GetPart()->SetAllOutdated(true);
    const TPricedPlans priced = PriceThePart(MainForm->FindAction("AnalyzeMI"), 60000);
    ASSERT_EQ(priced.Rows.size(), 1u) << ::testing::PrintToString(priced.Others);
    EXPECT_EQ(priced.Rows[0][3].rfind("Error: The indicated corner is sharp", 0), 0u) << priced.Rows[0][3];
    // The command it names to round the corner is one the window has.
    EXPECT_NE(priced.Rows[0][3].find(" | "), std::string::npos);
    EXPECT_EQ(MissingMenuPaths(priced.Rows[0][3]), std::vector<std::string>{}) << priced.Rows[0][3];

    const auto shownWindows = [] {
      std::vector<std::string> shown;
      for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible() && window != MainForm) shown.push_back(window->windowTitle().toStdString());
      return shown;
    };
    ASSERT_EQ(shownWindows(), std::vector<std::string>{});
    {
      ModalSteps closing(CloseModal);
      MainForm->FindAction("PricingInfoItem")->trigger();
      QApplication::processEvents();
    }
    EXPECT_EQ(shownWindows(), std::vector<std::string>{});
    // Whatever stayed goes, so that the program still ends when the check fails.
    for (QWidget* window : QApplication::topLevelWidgets())
      if (window->isVisible() && window != MainForm) window->hide();
  });
}
