// The sheet machines' panels in the running program: a plate with a hole, both punched by the
// CNC punch; Job | Settings on "Specifications: Punch CNC" shows the fabricators' placement
// tolerances, Reset picks the largest and OK stores it; View | Line Parameters with the hole
// selected docks its punching page. Each window's picture goes to the test log folder and is
// checked for what it must show.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QPushButton>
#include <QTest>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/ui/line_parameters_dock.h"
#include "app/ui/main_form.h"
#include "drawing/circular.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/machine_services.h"
#include "foundation/ui/string_grid.h"
#include "foundation/unit_text.h"
#include "jobs/vellworks.h"
#include "machines/machine_properties.h"
#include "machines/machine_types.h"
#include "ordering/ui/job_settings_dlg.h"
#include "program/support/form_fields.h"
#include "program/support/ordered_part.h"
#include "program/support/plate_job.h"
#include "program/support/run_program.h"
#include "sheet/cnc_punch.h"
#include "sheet/ui/cnc_punch_controls_form.h"

using namespace program_test;

namespace {

void SaveSheetShot(const QImage& picture, const std::string& name) {
  if (const char* logs = std::getenv("TEST_LOG_DIR")) {
    std::filesystem::create_directories(logs);
    picture.save(QString::fromStdString(std::string(logs) + "/" + name));
  }
}

CCNCPunch* ShopPunch() {
  CMachineWorks* works = GetMachineWorks();
  return works != nullptr ? dynamic_cast<CCNCPunch*>(works->MachineToolByMTT(mtCNCPunch)) : nullptr;
}

struct TSpecsWalk {
  std::string Failure = "Job | Settings did not show";
  int Offered = 0;
  std::string ResetText;
  bool Shot = false;
};

// Job | Settings on the CNC punch's specifications: Reset, the picture, OK.
void WalkPunchSpecifications(TSpecsWalk& walk) {
  ModalSteps settings([&](QWidget* shown) {
    auto* dialog = qobject_cast<TJobSettingsDlg*>(shown);
    if (dialog == nullptr) {
      walk.Failure = "unexpected window " + WindowTexts(shown);
      CloseModal(shown);
      return;
    }
    const bool selected = dialog->SelectNode(static_cast<int>(jsnSpecsBase) + static_cast<int>(mtCNCPunch));
    auto* combo = dialog->findChild<QComboBox*>("PartAccuracyCombo");
    if (!selected || combo == nullptr || !combo->isVisibleTo(dialog)) {
      walk.Failure = "the CNC punch's specifications page is missing";
      CloseModal(shown);
      return;
    }
    walk.Offered = combo->count();
    combo->setCurrentIndex(0);
    if (dialog->ResetSpecsToDefaultBtn != nullptr && dialog->ResetSpecsToDefaultBtn->isEnabled())
      dialog->ResetSpecsToDefaultBtn->click();
    QApplication::processEvents();
    walk.ResetText = combo->currentText().toStdString();
    const QImage shot = dialog->grab().toImage();
    SaveSheetShot(shot, "cnc-punch-specifications.png");
    walk.Shot = HoldsText(shot, dialog, combo);
    walk.Failure.clear();
    dialog->OKBtn->click();
  });
  MainForm->FindAction("Settings1")->trigger();
  EXPECT_TRUE(
      QTest::qWaitFor([&] { return !settings.Titles.empty() && QApplication::activeModalWidget() == nullptr; }, 10000));
}

}  // namespace

TEST(SheetPanelsInTheProgram, TheCNCPunchsSpecificationsAndPunchingPageAreShownAndStored) {
  if (OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  PlainStart();
  RunProgram([&] {
    CMachineDrawingContainer* top = TopView();
    ASSERT_NE(top, nullptr);
    MachineRectangle(*top, T2DPoint(0, 0), T2DPoint(120, 80), mtCNCPunch);
    CCircle* hole = top->AddCircleForMachine(mtCNCPunch, true, 60, 40, 6.35);
    ASSERT_NE(hole, nullptr);
    GiveJobCustomerAndMaterial(*Vellworks->GetJob(), 1.5, 1);
    ASSERT_TRUE(MainForm->Works()->UpdateUsedMachines());
    CCNCPunch* punch = ShopPunch();
    ASSERT_NE(punch, nullptr);

    TSpecsWalk walk;
    WalkPunchSpecifications(walk);
    ASSERT_EQ(walk.Failure, "");
    EXPECT_GT(walk.Offered, 0) << "the fabricators' tolerances";
    const double largest = punch->GetPropertiesManager().GetMaxValue(kPunchPlacementToleranceProperty, false);
    EXPECT_EQ(walk.ResetText, FormatLengthSignificant(largest, 0));
    EXPECT_TRUE(walk.Shot) << "the page shows the tolerance";
    EXPECT_NEAR(punch->GetToleranceOfPunchPlacement(), largest, 1e-9) << "OK stored the choice";

    // View | Line Parameters with the hole selected: its punching, one row.
    MainForm->FindAction("LineParametersMI")->trigger();
    TLineParametersDock* dock = MainForm->LineParameters();
    ASSERT_NE(dock, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dock->isVisible(); }, 5000));
    MainForm->Editor().ClearSelection();
    MainForm->Editor().SelectObjects(hole, zeNone, false);
    MainForm->RefreshLineParameters();
    ASSERT_TRUE(QTest::qWaitFor([&] { return dock->OperationsPanel() != nullptr; }, 5000));
    auto* grid = dock->OperationsPanel()->findChild<CCADStringGrid*>("OperationsGrid");
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->GetRowCount(), 2);
    EXPECT_EQ(grid->GetCell(1, 0), "Primitive/region");
    // The parameters page is the punch's empty one; the punching is on the other tab.
    EXPECT_TRUE(dock->Pages->isTabEnabled(1));
    dock->Pages->setCurrentWidget(dock->OperationsPage);
    QApplication::processEvents();
    const QImage shot = dock->grab().toImage();
    SaveSheetShot(shot, "cnc-punch-operations.png");
    EXPECT_TRUE(HoldsText(shot, dock, grid)) << "the dock shows the punching table";
  });
}
