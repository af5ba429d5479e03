// A vacuum-formed tray as a new user makes it: a rectangle made a vacuum mold 25 high, formed in
// 3 mm PETG. Its mold is priced from a fresh start, the tooling page of Job | Settings shows and
// changes the mold's material, and Tools | Statistics and Center of Gravity measure the formed
// sheet where it lies. A positive tray drawn as one rectangle or as four lines, its trim line
// drawn by Analyze (F8), is priced by Price (F9) without the question coming back; a new tray is
// negative until Job | Settings makes it positive, and the notice asking for an inner region
// names that setting. A negative tray's inner wall is told its own height and the angles between
// which the mold can be milled, and leads to corners the mold's tools can follow.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QTimer>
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
#include "forming/vacuum_mold_expert.h"
#include "editor/numeric_values.h"
#include "jobs/job_validator.h"
#include "foundation/ui/error_form.h"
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
#include "forming/ui/vac_mold_controls_form.h"
#include "jobs/ui/choose_machine_form.h"
#include "program/support/form_fields.h"
#include "program/support/menu_paths.h"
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

namespace {

constexpr double kHalfPi = 1.5707963267948966;

// The visible child of the window with the name (a chooser holds every machine's panel).
template <class T>
T* Shown(QWidget* window, const char* name) {
  for (T* child : window->findChildren<T*>(name))
    if (child->isVisibleTo(window)) return child;
  return nullptr;
}

// Line | Machine (F5) on the lines, selected first: "Vacuum Mold", the absolute height and the
// side angle typed into its panel, OK. What went wrong, or "".
std::string ChooseVacuumMold(const std::vector<CDrawingPrim*>& lines, double height, double angleDegrees) {
  TListT<CDrawingPrim> selection(false, false);
  for (CDrawingPrim* line : lines) selection.Add(line);
  MainForm->Editor().ClearSelection();
  MainForm->Editor().SelectObjects(&selection, zeNone, false);
  return WalkMachineChooser([&](TChooseMachineToolForm& form) -> std::string {
    const QList<QListWidgetItem*> mold = form.AllMachinesLB->findItems("Vacuum Mold", Qt::MatchExactly);
    if (mold.isEmpty()) return "Vacuum Mold is not offered";
    form.AllMachinesLB->setCurrentItem(mold.front());
    QApplication::processEvents();
    auto* absolute = Shown<QLineEdit>(&form, "HeightFromMilltableEdit");
    auto* angle = Shown<QComboBox>(&form, "AngleCB");
    if (absolute == nullptr || angle == nullptr) return "the mold's panel is not in the chooser";
    Type(absolute, QString::fromStdString(FormatLengthInDisplayUnitsDefault(height)));
    angle->setEditText(QString::fromStdString(FormatAngleInCurrentUnits(angleDegrees * kHalfPi / 90.0)));
    return "";
  });
}

// The side angles the mold's panel offers for the line (Line | Machine, closed unchanged).
std::vector<std::string> OfferedSideAngles(CDrawingPrim* line) {
  std::vector<std::string> angles;
  MainForm->Editor().ClearSelection();
  MainForm->Editor().SelectObjects(line, zeNone, false);
  WalkMachineChooser(
      [&](TChooseMachineToolForm& form) -> std::string {
        const QList<QListWidgetItem*> mold = form.AllMachinesLB->findItems("Vacuum Mold", Qt::MatchExactly);
        if (!mold.isEmpty()) form.AllMachinesLB->setCurrentItem(mold.front());
        QApplication::processEvents();
        if (auto* angle = Shown<QComboBox>(&form, "AngleCB"))
          for (int i = 0; i < angle->count(); ++i) angles.push_back(angle->itemText(i).toStdString());
        return "";
      },
      false);
  return angles;
}

// A w x h outline of the machine's lines from (x, y), its corners rounded by r.
CGroup* RoundedOutline(CMachineDrawingContainer& top, double x, double y, double w, double h, double r,
                       std::uint8_t code) {
  std::vector<CGraphic*> lines = {
      top.AddStraightForMachine(code, true, x + r, y, x + w - r, y),
      top.AddArcForMachine(code, true, x + w - r, y + r, r, -kHalfPi, kHalfPi),
      top.AddStraightForMachine(code, true, x + w, y + r, x + w, y + h - r),
      top.AddArcForMachine(code, true, x + w - r, y + h - r, r, 0, kHalfPi),
      top.AddStraightForMachine(code, true, x + w - r, y + h, x + r, y + h),
      top.AddArcForMachine(code, true, x + r, y + h - r, r, kHalfPi, kHalfPi),
      top.AddStraightForMachine(code, true, x, y + h - r, x, y + r),
      top.AddArcForMachine(code, true, x + r, y + r, r, 2 * kHalfPi, kHalfPi),
  };
  CGroup* group = top.NewGroupFromItems(lines.data(), static_cast<int>(lines.size()));
  group->SetLineMachineTool(code);
  return group;
}

// Job | Analyze (F8): each window's text (a notice's summary, a question's text) in the order
// shown; questions answered Yes.
std::vector<std::string> AnalyzeAnsweringYes() {
  std::vector<std::string> texts;
  {
    ModalSteps steps([&](QWidget* shown) {
      if (auto* form = qobject_cast<TErrorForm*>(shown)) {
        texts.push_back(form->SummaryMemo->toPlainText().toStdString());
      } else if (auto* box = qobject_cast<QMessageBox*>(shown)) {
        texts.push_back(box->text().toStdString());
        if (QAbstractButton* yes = box->button(QMessageBox::Yes)) {
          QTimer::singleShot(0, yes, [yes] { yes->click(); });
          return;
        }
      } else {
        texts.push_back(WindowTexts(shown));
      }
      CloseModal(shown);
    });
    MainForm->FindAction("Analyze1")->trigger();
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeModalWidget() == nullptr; }, 60000));
  }
  return texts;
}

std::size_t Count(const std::vector<std::string>& texts, const std::string& text) {
  return static_cast<std::size_t>(std::count(texts.begin(), texts.end(), text));
}

// The rows of F9 that price the part (a price, no problem).
std::size_t PricedRows(const TPricedPlans& priced) {
  std::size_t n = 0;
  for (const auto& row : priced.Rows)
    if (row[3].empty() && row[0].find('$') != std::string::npos) ++n;
  return n;
}

}  // namespace

// The tray of the issue: a rectangle 120 x 80 at the origin (one rectangle, or four lines), Vacuum
// Mold at absolute 25 with walls at 95 degrees, PETG 3 mm. A new tray is negative: F8 asks for an
// inner region and names where the process type is chosen. Made positive there, F8 offers the
// trim line once, Yes draws it and the design is OK; F9 then prices it, without the question.
TEST(VacuumTray, APositiveTrayThatAnalyzeAcceptsIsPriced) {
  if (OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  for (const bool fourLines : {false, true}) {
    SCOPED_TRACE(fourLines ? "four lines" : "one rectangle");
    RunOnTopView([&](CMachineDrawingContainer* top) {
      auto* mold = dynamic_cast<CVacMold*>(Vellworks->MachineToolByMTT(mtVacMold));
      ASSERT_NE(mold, nullptr);
      std::vector<CDrawingPrim*> lines;
      if (fourLines) {
        const T2DPoint corners[] = {{0, 0}, {120, 0}, {120, 80}, {0, 80}};
        for (int i = 0; i < 4; ++i)
          lines.push_back(top->AddStraightForMachine(mtLaserCutter, true, corners[i].x, corners[i].y,
                                                     corners[(i + 1) % 4].x, corners[(i + 1) % 4].y));
      } else {
        lines.push_back(MachineRectangle(*top, {0, 0}, {120, 80}, mtLaserCutter));
      }
      ASSERT_EQ(ChooseVacuumMold(lines, 25, 95), "");
      GiveJobCustomerAndMaterial(*Vellworks->GetJob(), 3.0, kPETG);
      MainForm->Works()->UpdateUsedMachines();
      ASSERT_TRUE(Vellworks->GetJob()->GetPart()->UsesMachineType(mtVacMold));
      ASSERT_EQ(top->CountLinesOfMachine(mtVacMold, true), 4);
      EXPECT_EQ(mold->GetRun()->FProcessType, kNegativeMolding) << "a new tray is negative";

      // F8 asks for the inner region a negative mold presses the sheet into, and names the
      // setting that makes the tray positive: a node of Job | Settings.
      const std::vector<std::string> negative = AnalyzeNotices();
      ASSERT_EQ(negative.size(), 1u);
      EXPECT_EQ(negative[0].rfind("Error: At least one inner region should be present", 0), 0u) << negative[0];
      EXPECT_NE(negative[0].find("choose Positive molding as the Process type using Job | Settings | Specifications: "),
                std::string::npos)
          << negative[0];

      // Job | Settings: the mold's page, Positive; its note names the sheet chosen.
      std::vector<std::string> nodes;
      std::string note;
      ASSERT_EQ(WalkJobSettings([&](TJobSettingsDlg& dialog) -> std::string {
                  nodes = JobSettingsNodes(dialog);
                  if (!SelectSpecificationsPage(dialog, mtVacMold)) return "no page of the vacuum mold";
                  auto* positive = Shown<QRadioButton>(&dialog, "PositiveRB");
                  auto* label = Shown<QLabel>(&dialog, "Label_Thickness_Note");
                  if (positive == nullptr || label == nullptr) return "the page lacks the process type";
                  positive->click();
                  note = label->text().toStdString();
                  const QImage shot = dialog.grab().toImage();
                  SaveShot(shot, fourLines ? "vacuum-tray-positive-4.png" : "vacuum-tray-positive.png");
                  if (!HoldsText(shot, &dialog, label)) return "the note is not shown";
                  return "";
                }),
                "");
      EXPECT_EQ(MissingWindowSteps(negative[0], "Job | Settings | ", nodes), std::vector<std::string>{})
          << negative[0] << " " << ::testing::PrintToString(nodes);
      EXPECT_EQ(MissingMenuPaths(negative[0]), std::vector<std::string>{});
      EXPECT_EQ(note, "Sheet thickness " + std::string(FormatLengthInDisplayUnitsDefault(3.0)) + ", set in Job | Material.");
      EXPECT_EQ(mold->GetRun()->FProcessType, kPositiveMolding);

      // F8: the trim line is offered once, Yes draws it, and the design is OK.
      const std::string question = kVacMoldNoTrimLine;
      const std::vector<std::string> analyzed = AnalyzeAnsweringYes();
      EXPECT_EQ(Count(analyzed, question), 1u) << ::testing::PrintToString(analyzed);
      ASSERT_FALSE(analyzed.empty());
      EXPECT_EQ(analyzed.back(), kDesignOkText) << ::testing::PrintToString(analyzed);
      EXPECT_GT(top->CountLinesOfMachine(mtVacMoldDieCut, true), 0) << "the trim line drawn";

      // F9 prices what F8 accepted: no question, a plan with a price.
      const TPricedPlans priced = PriceThePart(MainForm->FindAction("AnalyzeMI"), 120000);
      EXPECT_EQ(priced.Others, std::vector<std::string>{});
      EXPECT_GT(PricedRows(priced), 0u) << ::testing::PrintToString(priced.Rows);
      MainForm->Works()->SetModified(false);
    });
  }
}

// The negative tray: the rim 120 x 80 at 25, a pocket 100 x 60 to 5 (a wall of 20) with 3 mm
// corners. Its wall must lean out at least 95.20 degrees, and the mold's milling lets the 3 mm
// corners lean at most 97.55: the notice names the wall's own height and both angles, and that
// the mold's tools cut none between them (the panel offers only its tools' angles). With 8 mm
// corners the range reaches 110.69, an offered angle lies in it, and the tray is priced at 100.
TEST(VacuumTray, TheNegativeTraysWallIsToldItsHeightAndTheAnglesItsMoldAllows) {
  if (OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  const auto angle = [](double degrees) { return std::string(FormatAngleInCurrentUnits(degrees * kHalfPi / 90.0)); };
  for (const double corner : {3.0, 8.0}) {
    SCOPED_TRACE(corner);
    RunOnTopView([&](CMachineDrawingContainer* top) {
      auto* mold = dynamic_cast<CVacMold*>(Vellworks->MachineToolByMTT(mtVacMold));
      ASSERT_NE(mold, nullptr);
      CGroup* rim = MachineRectangle(*top, {0, 0}, {120, 80}, mtLaserCutter);
      CGroup* pocket = RoundedOutline(*top, 10, 10, 100, 60, corner, mtLaserCutter);
      ASSERT_EQ(ChooseVacuumMold({rim}, 25, 95), "");
      ASSERT_EQ(ChooseVacuumMold({pocket}, 5, 95), "");
      GiveJobCustomerAndMaterial(*Vellworks->GetJob(), 3.0, kPETG);
      MainForm->Works()->UpdateUsedMachines();
      ASSERT_TRUE(Vellworks->GetJob()->GetPart()->UsesMachineType(mtVacMold));
      ASSERT_EQ(mold->GetRun()->FProcessType, kNegativeMolding);

      const std::string wall = FormatLengthInDisplayUnitsDefault(20.0);
      const std::vector<std::string> offered = OfferedSideAngles(pocket);
      ASSERT_FALSE(offered.empty());
      const std::vector<std::string> notices = AnalyzeNotices();
      ASSERT_FALSE(notices.empty());
      const std::vector<std::string> listed = MachinesOffered(pocket);
      EXPECT_EQ(MissingWindowSteps(notices[0], "Line | Machine | ", listed), std::vector<std::string>{})
          << ::testing::PrintToString(listed);
      if (corner == 3.0) {
        // The mold's tools cut the angles the panel offers; none lies between 95.20 and 97.55.
        EXPECT_EQ(notices[0], "Error: For a wall of height " + wall + " the edge side angle should be between " +
                                  angle(95.2) + " and " + angle(97.55) +
                                  ", and the mold's tools cut none of the side angles between them.\nPlease make the "
                                  "wall lower, or the region wider with larger corner radii using Line | Machine | "
                                  "Vacuum Mold.");
        for (const std::string& a : offered) EXPECT_TRUE(a < angle(95.2) || a > angle(97.55)) << a;
      } else {
        // With 8 mm corners the wall may lean to 110.69; 100 is offered, and the tray is priced.
        EXPECT_EQ(notices[0], "Error: For a wall of height " + wall + " the edge side angle should be between " +
                                  angle(95.2) + " and " + angle(110.69) +
                                  ".\nPlease revise using Line | Machine | Vacuum Mold");
        EXPECT_NE(std::find(offered.begin(), offered.end(), angle(100)), offered.end());
        ASSERT_EQ(ChooseVacuumMold({pocket}, 5, 100), "");
        const std::vector<std::string> analyzed = AnalyzeAnsweringYes();
        ASSERT_FALSE(analyzed.empty());
        EXPECT_EQ(analyzed.back(), kDesignOkText) << ::testing::PrintToString(analyzed);
        const TPricedPlans priced = PriceThePart(MainForm->FindAction("AnalyzeMI"), 120000);
        EXPECT_GT(PricedRows(priced), 0u) << ::testing::PrintToString(priced.Rows)
                                          << ::testing::PrintToString(priced.Others);
      }
      MainForm->Works()->SetModified(false);
    });
  }
}
