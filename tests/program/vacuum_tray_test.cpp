// A vacuum-formed tray as a new user makes it: a rectangle made a vacuum mold 25 high, formed in
// 3 mm PETG. Its mold is priced from a fresh start, the tooling page of Job | Settings shows and
// changes the mold's material, and Tools | Statistics and Center of Gravity measure the formed
// sheet where it lies.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QMessageBox>
#include <QTest>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/ui/main_form.h"
#include "drawing/group.h"
#include "drawing/machine_drawing_container.h"
#include "editor/editor_control.h"
#include "forming/vacuum_mold.h"
#include "foundation/unit_text.h"
#include "jobs/job.h"
#include "jobs/manufacturing_plan.h"
#include "jobs/part.h"
#include "jobs/single_fab_record.h"
#include "jobs/ui/statistics_form.h"
#include "jobs/vellworks.h"
#include "machines/machine_types.h"
#include "machines/material_records.h"
#include "mill/mill_params.h"
#include "ordering/ui/job_settings_dlg.h"
#include "ordering/ui/js_other_pages.h"
#include "program/support/dialog_walk.h"
#include "program/support/ordered_part.h"
#include "program/support/plate_job.h"
#include "program/support/run_program.h"

using namespace program_test;

namespace {

constexpr std::int32_t kPETG = 6;
constexpr std::int32_t kAluminium6061 = 1;
constexpr std::int32_t kToolSteelD2 = 91;

// The tray's mold: a 100 x 80 rectangle from (10, 10), 25 high, its walls leaning out at
// `angle` degrees; formed over it (a negative mold would need a pocket to press the sheet into).
CGroup* TrayMold(CMachineDrawingContainer& top, CVacMold& mold, double angle) {
  CGroup* tray = MachineRectangle(top, {10, 10}, {110, 90}, mtMill);
  tray->SetLineMachineTool(mtVacMold);
  for (int i = 0; i < tray->GetItemsCount(); ++i) {
    auto* params = new CVacMoldParams();
    params->FNearSide.SideWallAngle = angle * 3.14159265358979323846 / 180.0;
    tray->GetItem(i)->ReplaceMachineParams(params, true);
  }
  tray->SetHeight(1, 25);
  mold.GetRun()->FProcessType = kPositiveMolding;
  return tray;
}

// The tray's job: its mold drawn, a customer, 3 mm PETG formed over it; whether the part's
// machines were taken.
bool TrayJob(CMachineDrawingContainer& top, CVacMold& mold, double angle) {
  TrayMold(top, mold, angle);
  GiveJobCustomerAndMaterial(*Vellworks->GetJob(), 3.0, kPETG);
  return MainForm->Works()->UpdateUsedMachines();
}

bool Mentions(const std::vector<std::string>& texts, const std::string& part) {
  return std::any_of(texts.begin(), texts.end(), [&](const std::string& t) { return t.find(part) != std::string::npos; });
}

// F9's plans of which one, at least, has no problem and prices the mold.
std::string PricesTheMold(CVacMold& mold) {
  Vellworks->GetJob()->GetPart()->SetAllOutdated(true);
  const TPricedPlans priced = PriceThePart(MainForm->FindAction("AnalyzeMI"), 120000);
  if (priced.Rows.empty()) return "no plans; other windows: " + ::testing::PrintToString(priced.Others);
  for (std::size_t i = 0; i < priced.Rows.size(); ++i) {
    CManufacturingPlan* plan = priced.Plans[i];
    if (plan == nullptr || !priced.Rows[i][3].empty()) continue;
    for (std::int32_t k = 0; k < plan->GetSFRsCount(); ++k)
      if (plan->GetSFR(k)->GetMachineTool() == mold.GetTool() &&
          plan->GetSFR(k)->PriceComponentsManager.GetTotal() > 0.0)
        return "";
  }
  return "no plan prices the mold: " + ::testing::PrintToString(priced.Rows);
}

void SaveShot(const QImage& picture, const std::string& name) {
  if (const char* logs = std::getenv("TEST_LOG_DIR")) {
    std::filesystem::create_directories(logs);
    picture.save(QString::fromStdString(std::string(logs) + "/" + name));
  }
}

// Pixels darker than the background in the widget's picture: its text.
int DarkPixels(const QImage& picture, const QRect& box) {
  int dark = 0;
  const QRect inside = box.intersected(picture.rect());
  for (int y = inside.top(); y <= inside.bottom(); ++y)
    for (int x = inside.left(); x <= inside.right(); ++x)
      if (qGray(picture.pixel(x, y)) < 100) ++dark;
  return dark;
}

}  // namespace

TEST(VacuumTray, ItsMoldHasAMaterialFromAFreshStartAndTheToolingPageChangesIt) {
  if (OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  RunOnTopView([&](CMachineDrawingContainer* top) {
    auto* mold = dynamic_cast<CVacMold*>(Vellworks->MachineToolByMTT(mtVacMold));
    ASSERT_NE(mold, nullptr);
    ASSERT_TRUE(TrayJob(*top, *mold, 100));
    CJob& job = *Vellworks->GetJob();
    ASSERT_TRUE(job.GetPart()->UsesMachineType(mtVacMold));
    EXPECT_EQ(mold->GetTool()->GetMaterialCode(), kAluminium6061) << "the first material the sample fits for a mold";

    // F8 asks for the trim line (Yes draws it) and says nothing of the mold's material; F9 prices.
    std::vector<std::string> questions;
    {
      ModalSteps answers(AnswerQuestions(questions, QMessageBox::Yes));
      MainForm->FindAction("Analyze1")->trigger();
      EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeModalWidget() == nullptr; }, 30000));
    }
    EXPECT_FALSE(Mentions(questions, "Tool material")) << ::testing::PrintToString(questions);
    EXPECT_EQ(PricesTheMold(*mold), "");

    // A design whose mold has no material (saved so, or its material left the price file): F8
    // names the page, and the page is there with the materials to choose from.
    mold->GetTool()->SetMaterialCode(-1);
    job.GetPart()->SetAllOutdated(true);
    const std::string notice = "Tool material for " + mold->GetTool()->GetName() +
                               " is not specified.\nPlease select it using Job | Settings | " +
                               mold->GetTool()->GetName() + ".";
    EXPECT_TRUE(Mentions(AnalyzeNotices(), notice)) << notice;
    std::vector<std::string> nodes, materials;
    std::string shown;
    const std::string failure = WalkJobSettings([&](TJobSettingsDlg& dialog) -> std::string {
      nodes = JobSettingsNodes(dialog);
      if (!dialog.SelectNode(static_cast<int>(jsnToolingBase) + static_cast<int>(mtVacMold)))
        return "no tooling node for the mold";
      QApplication::processEvents();
      TJS_Tooling_Panel& page = *dialog.ToolingPage();
      for (const char* title : {" Tool origin ", " Tool to be made ", " After the job "})
        if (!ShowsGroupBox(dialog, title)) return std::string("the page lacks \"") + title + "\"";
      QComboBox& combo = *page.ToolMaterialCombo;
      for (int i = 0; i < combo.count(); ++i) materials.push_back(combo.itemText(i).toStdString());
      const int steel = combo.findText("Tool steel D2");
      if (steel < 0 || !combo.isEnabled()) return "tool steel D2 cannot be chosen";
      combo.setCurrentIndex(steel);
      // The picture of the page: the chosen material is written in its box.
      const QImage picture = dialog.grab().toImage();
      SaveShot(picture, "vacuum-tray-tooling-page.png");
      const QRect box(combo.mapTo(&dialog, QPoint(0, 0)), combo.size());
      if (DarkPixels(picture, box) < 20) return "the material box shows no text";
      shown = combo.currentText().toStdString();
      return "";
    });
    ASSERT_EQ(failure, "") << ::testing::PrintToString(nodes);
    EXPECT_TRUE(std::find(nodes.begin(), nodes.end(), mold->GetTool()->GetName()) != nodes.end())
        << "the node the notice names: " << ::testing::PrintToString(nodes);
    EXPECT_EQ(materials, (std::vector<std::string>{"Aluminium 6061-T6", "Tool steel D2"}));
    EXPECT_EQ(shown, "Tool steel D2");
    EXPECT_EQ(mold->GetTool()->GetMaterialCode(), kToolSteelD2) << "OK stores the choice in the mold";
    job.GetPart()->SetAllOutdated(true);
    EXPECT_FALSE(Mentions(AnalyzeNotices(), "Tool material"));
    EXPECT_EQ(PricesTheMold(*mold), "");
    MainForm->Works()->SetModified(false);
  });
}

// The formed sheet of the tray: the sheet over the mold's top, 100 x 80 and 3 mm thick, 24000 mm3
// (a mold of one height drapes its top only), weighing 24000 / 16387.064 in3 x 0.0459 lb/in3
// (PETG); its centre lies over the middle of the rectangle, (60, 50), and Center of Gravity marks
// it there.
TEST(VacuumTray, StatisticsAndTheCentreOfGravityAreTheFormedSheets) {
  if (OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  RunOnTopView([&](CMachineDrawingContainer* top) {
    auto* mold = dynamic_cast<CVacMold*>(Vellworks->MachineToolByMTT(mtVacMold));
    ASSERT_NE(mold, nullptr);
    TrayJob(*top, *mold, 90);
    CJob& job = *Vellworks->GetJob();
    ASSERT_TRUE(job.GetPart()->UsesMachineType(mtVacMold));
    job.GetPart()->SetAllOutdated(true);

    const double volume = 100.0 * 80.0 * 3.0;
    const double pounds = volume / 16387.064 * 0.0459;
    std::string volumeText, weightText;
    {
      ModalSteps answers([&](QWidget* shown) {
        if (auto* form = qobject_cast<TStatisticsForm*>(shown)) {
          volumeText = form->VolumeValueLabel->text().toStdString();
          weightText = form->WeightValueLabel->text().toStdString();
        }
        CloseModal(shown);
      });
      MainForm->FindAction("Statistics1")->trigger();
    }
    TPartProperties facts;
    job.GetPart()->ComputeProperties(nullptr, facts, false, false);
    EXPECT_NEAR(facts.Volume, volume, 0.01 * volume);
    EXPECT_NEAR(facts.Weight, pounds, 0.01 * pounds);
    EXPECT_EQ(volumeText, "~" + std::string(Vellworks->VolumeToText(facts.Volume)));
    EXPECT_EQ(weightText, "~" + FormatWeight(facts.Weight));
    EXPECT_NEAR(facts.CenterOfMass[0], 60.0, 0.5);
    EXPECT_NEAR(facts.CenterOfMass[1], 50.0, 0.5);

    // Tools | Center of Gravity marks the middle of the tray with a cross.
    MainForm->Editor().ClearSelection();
    MainForm->FindAction("CenterofGravity1")->trigger();
    QApplication::processEvents();
    CGroup* cross = MainForm->Editor().GetSelectionGroup();
    ASSERT_NE(cross, nullptr);
    ASSERT_EQ(cross->GetItemsCount(), 2) << "the cross's two arms";
    for (int i = 0; i < 2; ++i) {
      double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
      cross->GetItem(i)->GetBounds(x0, y0, x1, y1);
      EXPECT_NEAR((x0 + x1) / 2, 60.0, 1e-3);
      EXPECT_NEAR((y0 + y1) / 2, 50.0, 1e-3);
    }
    MainForm->Works()->SetModified(false);
  });
}
