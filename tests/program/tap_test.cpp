// Tapping in the running program: a hole of a laser plate gets its thread through Line | Machine
// (F5) with the tapping machine's panel (Metric, the M6 row), which puts a tapping circle around
// the hole and snaps the hole to the tap's drill; the main window marks the hole (its pixels) and its status
// bar names the tap; Job | Price (F9) lists plans with the sample price file's tapping machines;
// and the purchase order asks for the taps. A stainless laser plate's hole is offered Tapping and
// priced at the sample's tapping machines.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "app/shell_services.h"
#include "app/ui/main_form.h"
#include "drawing/circular.h"
#include "drawing/machine_drawing_container.h"
#include "editor/editor_control.h"
#include "forming/tap.h"
#include "foundation/ui/data_table_grid.h"
#include "jobs/job.h"
#include "jobs/part.h"
#include "jobs/part_solids.h"
#include "jobs/ui/choose_machine_form.h"
#include "jobs/ui/choose_mfg_plan_form.h"
#include "jobs/vellworks.h"
#include "machines/machine_types.h"
#include "editor/ui/editor_panel.h"
#include "program/support/line_pixels.h"
#include "program/support/ordered_part.h"
#include "program/support/dialog_walk.h"
#include "program/support/plate_job.h"
#include "program/support/pricing_info.h"
#include "program/support/form_fields.h"
#include "program/support/run_program.h"

using namespace program_test;

namespace {

const QColor kTapMarkGreen(0, 128, 0);

// The dark green pixels of the tapped-hole mark, a small ring the main window draws at the
// upper right corner of a tapped hole, on the whole design shown; the picture goes to the log
// folder as `shot`.
int TapMarkPixels(CCircle* hole, bool expectMark, const std::string& shot) {
  MainForm->Editor().ZoomToFitScreen();
  MainForm->Editor().ForcedInvalidate();
  CEditorPanel& panel = *MainForm->EditorPanel();
  QImage picture;
  int count = 0;
  (void)QTest::qWaitFor(
      [&] {
        int px = 0, py = 0;
        MainForm->Editor().WorldToClientPixel(hole->PositionX + hole->Radius, hole->PositionY + hole->Radius, px, py);
        picture = panel.grabFramebuffer();
        count = CountLinePixels(picture.copy(px - 10, py - 10, 24, 20), kTapMarkGreen.red(), kTapMarkGreen.green(),
                                kTapMarkGreen.blue());
        return expectMark ? count > 10 : picture.width() > 0;
      },
      10000);
  if (const char* logs = std::getenv("TEST_LOG_DIR")) {
    std::filesystem::create_directories(logs);
    picture.save(QString::fromStdString(std::string(logs) + "/" + shot));
  }
  return count;
}

// Line | Machine on the selected line: Tapping, the metric taps, the row of the size; OK.
std::string ChooseTap(CDrawingPrim* line, const std::string& size) {
  MainForm->Editor().SelectObjects(line, zeNone, false);
  return WalkMachineChooser([&](TChooseMachineToolForm& form) -> std::string {
    int tapping = -1;
    for (int i = 0; i < form.AllMachinesLB->count(); ++i)
      if (form.AllMachinesLB->item(i)->text() == "Tapping") tapping = i;
    if (tapping < 0) return "Tapping is not offered";
    form.AllMachinesLB->setCurrentRow(tapping);
    auto* metric = form.findChild<QRadioButton*>("MetricRadioBtn");
    auto* grid = form.findChild<TDataTableGrid*>("ThreadSG");
    if (metric == nullptr || grid == nullptr) return "the tapping panel is not in the chooser";
    metric->click();
    int row = -1;
    for (int r = 2; r < grid->GetRowCount(); ++r)
      if (grid->GetCell(0, r) == size) row = r;
    if (row < 0) return "no row " + size;
    grid->SetRow(row);
    return "";
  });
}

}  // namespace

TEST(TappingInTheProgram, ALaserHoleIsTappedMarkedPricedAndItsTapsOrdered) {
  if (program_test::OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  program_test::ToBuildFolder();
  program_test::PlainStart();
  RunProgram([&] {
    CMachineDrawingContainer* top = TopView();
    ASSERT_NE(top, nullptr);
    ASSERT_NE(CurrentTap(), nullptr) << "the tapping kind is registered";
    MachineRectangle(*top, {0, 0}, {120, 80}, mtLaserCutter);
    CCircle* hole = top->AddCircleForMachine(mtLaserCutter, true, 60, 40, 2.0);
    ASSERT_NE(hole, nullptr);
    CJob& job = *Vellworks->GetJob();
    program_test::GiveJobCustomerAndMaterial(job, 1.5, 1);
    ASSERT_TRUE(MainForm->Works()->UpdateUsedMachines());
    ASSERT_NE(MainForm->EditorPanel(), nullptr);
    EXPECT_LT(TapMarkPixels(hole, false, "tap-before.png"), 4) << "an untapped hole has no mark";

    const std::string failure = ChooseTap(hole, "M6");
    ASSERT_EQ(failure, "");
    ASSERT_TRUE(QTest::qWaitFor([&] { return top->GetRegionCount(mtTap) == 1; }, 10000)) << "a tapping circle";
    auto* tapCircle = dynamic_cast<CCircle*>(top->GetRegion(mtTap, 0));
    ASSERT_NE(tapCircle, nullptr);
    // The tapping circle is the thread's nominal size, the hole the tap's drill, both centred.
    EXPECT_NEAR(tapCircle->Radius, 3.0, 1e-3);
    EXPECT_NEAR(hole->Radius, 2.5, 1e-3);
    EXPECT_DOUBLE_EQ(tapCircle->PositionX, 60.0);
    EXPECT_EQ(hole->GetLineMachineTool(), mtLaserCutter);
    EXPECT_TRUE(job.GetPart()->UsesMachineType(mtTap));
    // The main window marks the hole; the status bar names the tap of the selected circle.
    ASSERT_TRUE(ShellSlots().IsTappedHole);
    EXPECT_TRUE(ShellSlots().IsTappedHole(hole));
    EXPECT_GT(TapMarkPixels(hole, true, "tap-marked.png"), 10) << "the tapped hole's mark is drawn";
    MainForm->Editor().SelectObjects(tapCircle, zeNone, false);
    EXPECT_TRUE(QTest::qWaitFor([&] { return MainForm->Status()->PanelText(1) == "M6x1 thru"; }, 5000))
        << "status: " << MainForm->Status()->PanelText(1);

    // Job | Price (F9): the plans take a tapping machine of the sample price file.
    job.GetPart()->SetAllOutdated(true);
    const TPricedPlans priced = PriceThePart(MainForm->FindAction("AnalyzeMI"));
    ASSERT_FALSE(priced.Rows.empty()) << ::testing::PrintToString(priced.Others);
    const std::set<std::string> tappers{"15", "55", "93"};
    bool tapped = false;
    for (const auto& row : priced.Rows)
      for (const std::string& machine : tappers)
        if (row[2].find(machine) != std::string::npos) tapped = true;
    EXPECT_TRUE(tapped) << ::testing::PrintToString(priced.Rows);

    // The purchase order asks the tapping fabricator for the taps.
    const std::string fabInfo = FabInfoText();
    EXPECT_FALSE(fabInfo.empty());
    EXPECT_NE(fabInfo.find("Need taps: M6x1"), std::string::npos) << fabInfo;
  });
}

// A laser plate of stainless steel 304, 1.5 mm, with one hole: Line | Machine offers the hole
// Tapping (the chooser's picture shows it), the M6 tap is taken, and Job | Price (F9) lists plans
// that tap it at the sample's tapping machines, without refusing the stainless steel (the sample
// holds stainless tapping speeds and mills stainless; it rated the steel unmachinable).
TEST(TappingInTheProgram, AStainlessLaserPlatesHoleIsOfferedTappingAndPricedAtATapper) {
  if (program_test::OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  program_test::ToBuildFolder();
  program_test::PlainStart();
  RunProgram([&] {
    CMachineDrawingContainer* top = TopView();
    ASSERT_NE(top, nullptr);
    MachineRectangle(*top, {0, 0}, {120, 80}, mtLaserCutter);
    CCircle* hole = top->AddCircleForMachine(mtLaserCutter, true, 60, 40, 3.0);
    ASSERT_NE(hole, nullptr);
    CJob& job = *Vellworks->GetJob();
    program_test::GiveJobCustomerAndMaterial(job, 1.5, 2);  // "Stainless steel 304"
    ASSERT_TRUE(MainForm->Works()->UpdateUsedMachines());

    MainForm->Editor().SelectObjects(hole, zeNone, false);
    bool chooserShot = false;
    const std::string failure = WalkMachineChooser([&](TChooseMachineToolForm& form) -> std::string {
      const QList<QListWidgetItem*> tapping = form.AllMachinesLB->findItems("Tapping", Qt::MatchExactly);
      if (tapping.isEmpty()) return "Tapping is not offered for the laser hole";
      const QImage shot = form.grab().toImage();
      if (const char* logs = std::getenv("TEST_LOG_DIR")) {
        std::filesystem::create_directories(logs);
        shot.save(QString::fromStdString(std::string(logs) + "/tap-stainless-chooser.png"));
      }
      chooserShot = HoldsText(shot, &form, form.AllMachinesLB);
      form.AllMachinesLB->setCurrentItem(tapping.front());
      auto* metric = form.findChild<QRadioButton*>("MetricRadioBtn");
      auto* grid = form.findChild<TDataTableGrid*>("ThreadSG");
      if (metric == nullptr || grid == nullptr) return "the tapping panel is not in the chooser";
      metric->click();
      for (int r = 2; r < grid->GetRowCount(); ++r)
        if (grid->GetCell(0, r) == "M6") {
          grid->SetRow(r);
          return "";
        }
      return "no row M6";
    });
    ASSERT_EQ(failure, "");
    EXPECT_TRUE(chooserShot) << "the chooser's list shows its machines";
    ASSERT_TRUE(QTest::qWaitFor([&] { return top->GetRegionCount(mtTap) == 1; }, 10000)) << "a tapping circle";
    EXPECT_NEAR(hole->Radius, 2.5, 1e-3) << "the hole is the M6 tap's drill";

    job.GetPart()->SetAllOutdated(true);
    const TPricedPlans priced = PriceThePart(MainForm->FindAction("AnalyzeMI"), 60000);
    for (const std::string& other : priced.Others)
      EXPECT_EQ(other.find("is not compatible with Tapping"), std::string::npos) << other;
    const std::set<std::string> tappers{"15", "55", "93"};
    int tapped = 0;
    for (const auto& row : priced.Rows) {
      EXPECT_EQ(row[3].find("is not compatible"), std::string::npos) << row[3];
      for (const std::string& machine : tappers)
        if (row[3].empty() && row[2].find(machine) != std::string::npos) ++tapped;
    }
    EXPECT_GT(tapped, 0) << ::testing::PrintToString(priced.Rows) << ::testing::PrintToString(priced.Others);
  });
}
