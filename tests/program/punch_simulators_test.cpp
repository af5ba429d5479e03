// The punches' simulator pages in the running program, tried as the maker's staff would: a
// drawn part, Price, Coor | Info..., the punch's "Run simulator" link under "Simulators".
// - The fixed punch: the page is the tool page with the part's tool sets (the outer set and the
//   hole's inner set) and the sets drawn in the window's simulation viewer; a second run, with the
//   viewer left on a view of the part's manufacturing copy, draws the sets in the viewer's own
//   design and leaves the copy's lines alone; closing the window gives the page back.
// - The CNC punch: the page lists every region with the totals in "Strokes:" and "Time:", and a
//   row click selects its line.
// Each page's picture goes to the test log folder and is checked for its texts.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QTest>
#include <QTreeWidget>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/ui/main_form.h"
#include "drawing/circular.h"
#include "drawing/collection.h"
#include "drawing/graphic.h"
#include "drawing/machine_drawing_container.h"
#include "editor/editor_control.h"
#include "editor/ui/editor_panel.h"
#include "foundation/ui/string_grid.h"
#include "jobs/job.h"
#include "jobs/part.h"
#include "jobs/ui/pricing_info_form.h"
#include "jobs/vellworks.h"
#include "machines/machine_simulator.h"
#include "machines/machine_types.h"
#include "machines/ui/radio_group.h"
#include "pricing/ui/info_widgets.h"
#include "program/support/form_fields.h"
#include "program/support/ordered_part.h"
#include "program/support/plate_job.h"
#include "program/support/pricing_info.h"
#include "program/support/run_program.h"
#include "sheet/cnc_punch.h"
#include "sheet/punch_fixed.h"
#include "sheet/ui/cnc_punch_controls_form.h"
#include "sheet/ui/punch_run_tool_controls_form.h"

using namespace program_test;

namespace {

void SaveShot(const QImage& picture, const std::string& name) {
  if (const char* logs = std::getenv("TEST_LOG_DIR")) {
    std::filesystem::create_directories(logs);
    picture.save(QString::fromStdString(std::string(logs) + "/" + name));
  }
}

// Clicks the first "Run simulator" link under "Simulators"; false when there is none.
bool ClickRunSimulator(TPricingInfoForm* form) {
  for (QTreeWidgetItem* node : form->TreeView->findItems("Simulators", Qt::MatchRecursive | Qt::MatchExactly))
    for (int i = 0; i < node->childCount(); ++i) {
      form->TreeView->setCurrentItem(node->child(i));
      QApplication::processEvents();
      for (CInfoShortCutLabel* label : form->findChildren<CInfoShortCutLabel*>())
        if (label->isVisibleTo(form) && label->text() == "Run simulator") {
          QTest::mouseClick(label, Qt::LeftButton);
          return true;
        }
    }
  return false;
}

// Runs Coor | Info... and the steps on the pricing information window, then closes it.
void OnPricingInfo(const std::function<void(TPricingInfoForm*)>& steps, std::string& failure) {
  bool done = false;
  failure = "the pricing information did not show";
  ModalSteps windows([&](QWidget* shown) {
    if (ChooseFirstPlan(shown)) return;
    auto* form = qobject_cast<TPricingInfoForm*>(shown);
    if (form != nullptr) {
      failure.clear();
      steps(form);
    } else {
      failure = "unexpected window " + WindowTexts(shown);
    }
    CloseModal(shown);
    done = true;
  });
  QAction* info = MainForm->FindAction("PricingInfoItem");
  ASSERT_NE(info, nullptr);
  info->trigger();
  ASSERT_TRUE(QTest::qWaitFor([&] { return done && QApplication::activeModalWidget() == nullptr; }, 120000))
      << ::testing::PrintToString(windows.Titles);
}

int LinesOf(CDrawingContainer* view) { return view != nullptr ? view->GetGraphObjCount() : -1; }

bool IsSelected(CDrawingPrim* line) {
  auto* item = dynamic_cast<CGraphic*>(line);
  CDrawingPrim* root = item != nullptr ? CGraphic::GetRootGroupOf(item) : nullptr;
  return root != nullptr && root->GetIdent() == kSelectionGroupIdent;
}

}  // namespace

TEST(PunchSimulatorsInTheProgram, RunSimulatorShowsTheFixedPunchsToolSetsAndTheCNCPunchsOperations) {
  if (OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  PlainStart();

  // ---- the fixed punch: a plate with a hole
  RunProgram([&] {
    CMachineDrawingContainer* top = TopView();
    ASSERT_NE(top, nullptr);
    MachineRectangle(*top, T2DPoint(0, 0), T2DPoint(120, 80), mtPunch);
    ASSERT_NE(top->AddCircleForMachine(mtPunch, true, 60, 40, 6.35), nullptr);
    GiveJobCustomerAndMaterial(*Vellworks->GetJob(), 1.5, 1);
    MainForm->Works()->UpdateUsedMachines();
    ASSERT_TRUE(Vellworks->GetJob()->GetPart()->UsesMachineType(mtPunch));
    auto* punch = dynamic_cast<CPunch*>(Vellworks->MachineToolByMTT(mtPunch));
    ASSERT_NE(punch, nullptr);
    CPunchFixedTool* tool = punch->GetPunchTool();
    ASSERT_NE(tool, nullptr);
    tool->FToolMaterialCode = 91;  // tool steel D2, as Job | Settings would choose it
    const TPricedPlans priced = PriceThePart(MainForm->FindAction("AnalyzeMI"), 120000);
    ASSERT_FALSE(priced.Rows.empty()) << ::testing::PrintToString(priced.Others);
    auto* page = dynamic_cast<TPunchRunToolControlsForm*>(punch->GetControlsForm());
    ASSERT_NE(page, nullptr);

    std::string failure, problem;
    bool pageShown = false, textsShown = false, setsDrawn = false, ownAgain = false;
    int rows = 0, copyBefore = -1, copyAfter = -2;
    std::string outerCaption;
    OnPricingInfo(
        [&](TPricingInfoForm* form) {
          if (!ClickRunSimulator(form)) {
            problem = "no Run simulator link";
            return;
          }
          pageShown = form->SimulatorPage() == page->ToolSimulatorPanel && page->ToolSimulatorPanel->isVisibleTo(form);
          rows = page->ToolSimulatorGrid->GetRowCount();
          outerCaption = page->ToolSimulatorGrid->GetCell(0, 2);
          C2DEditor& viewer = form->SimulationViewer()->Editor();
          setsDrawn = viewer.GetDesign() == viewer.GetOwnDesign() && LinesOf(viewer.GetCurrDrawingContainer()) > 0;
          QApplication::processEvents();
          const QImage shot = form->grab().toImage();
          SaveShot(shot, "punch-fixed-simulator.png");
          textsShown = HoldsText(shot, form, page->ToolSimulatorGrid) && HoldsText(shot, form, page->ToolSimulatorViewRG);

          // The viewer left on the manufacturing copy's top view (as another machine's
          // simulation leaves it): the next run must not draw the sets over the copy's lines.
          CCollectionDrawingContainer* copy = Vellworks->GetJob()->GetPart()->GetManufacturingDrawing();
          CDrawingContainer* copyTop = copy != nullptr && copy->GetCount() > 0 ? copy->GetContainer(0) : nullptr;
          if (copyTop == nullptr || !viewer.SetNewDrawingContainer(copyTop)) {
            problem = "the viewer cannot show the copy's top view";
            return;
          }
          copyBefore = LinesOf(copyTop);
          if (!ClickRunSimulator(form)) {
            problem = "no Run simulator link the second time";
            return;
          }
          copyAfter = LinesOf(copyTop);
          ownAgain = viewer.GetDesign() == viewer.GetOwnDesign() && LinesOf(viewer.GetCurrDrawingContainer()) > 0;
        },
        failure);
    ASSERT_EQ(failure, "");
    ASSERT_EQ(problem, "");
    EXPECT_TRUE(pageShown) << "the tool page in place of the entry's values";
    EXPECT_EQ(rows, 16) << "the outer set and the hole's inner set";
    EXPECT_EQ(outerCaption, "Outer region length:");
    EXPECT_TRUE(setsDrawn) << "the sets in the viewer's own drawing";
    EXPECT_TRUE(textsShown) << "the picture shows the sets' sizes and the view choice";
    EXPECT_GT(copyBefore, 0);
    EXPECT_EQ(copyAfter, copyBefore) << "the copy keeps its lines";
    EXPECT_TRUE(ownAgain);
    EXPECT_EQ(page->ToolSimulatorPanel->parentWidget(), page->ToolSimulatorTS) << "closing gives the page back";
    EXPECT_EQ(TopView()->GetRegionCount(mtPunch), 2) << "the design keeps its plate and hole";
  });

  // ---- the CNC punch: a plate with two holes
  RunProgram([&] {
    CMachineDrawingContainer* top = TopView();
    ASSERT_NE(top, nullptr);
    MachineRectangle(*top, T2DPoint(0, 0), T2DPoint(120, 80), mtCNCPunch);
    CCircle* holes[2] = {top->AddCircleForMachine(mtCNCPunch, true, 40, 40, 6.35),
                         top->AddCircleForMachine(mtCNCPunch, true, 80, 40, 6.35)};
    ASSERT_NE(holes[0], nullptr);
    ASSERT_NE(holes[1], nullptr);
    GiveJobCustomerAndMaterial(*Vellworks->GetJob(), 1.5, 1);
    MainForm->Works()->UpdateUsedMachines();
    ASSERT_TRUE(Vellworks->GetJob()->GetPart()->UsesMachineType(mtCNCPunch));
    MainForm->Editor().ClearSelection();
    const TPricedPlans priced = PriceThePart(MainForm->FindAction("AnalyzeMI"), 120000);
    ASSERT_FALSE(priced.Rows.empty()) << ::testing::PrintToString(priced.Others);
    auto* turret = dynamic_cast<CCNCPunch*>(Vellworks->MachineToolByMTT(mtCNCPunch));
    ASSERT_NE(turret, nullptr);
    auto* page = dynamic_cast<TCNCPunchControlsForm*>(turret->GetControlsForm());
    ASSERT_NE(page, nullptr);

    std::string failure, problem, strokes, time, position, listing;
    bool pageShown = false, textsShown = false, holeSelected = false, otherSelected = true;
    int rows = 0, circleRows = 0;
    long sum = 0;
    OnPricingInfo(
        [&](TPricingInfoForm* form) {
          if (!ClickRunSimulator(form)) {
            problem = "no Run simulator link";
            return;
          }
          pageShown = form->SimulatorPage() == page->SimulatorPanel && page->SimulatorPanel->isVisibleTo(form);
          CCADStringGrid* grid = page->OperationsGrid;
          rows = grid->GetRowCount();
          int holeRow = -1;
          for (int row = 1; row < rows; ++row) {
            sum += std::strtol(grid->GetCell(4, row).c_str(), nullptr, 10);
            if (grid->GetCell(1, row).rfind("Circle", 0) == 0) {
              ++circleRows;
              holeRow = row;
            }
          }
          strokes = page->StrokesLabel->text().toStdString();
          time = page->TimeLabel->text().toStdString();
          QApplication::processEvents();
          const QImage shot = form->grab().toImage();
          SaveShot(shot, "cnc-punch-simulator.png");
          textsShown = HoldsText(shot, form, grid) && HoldsText(shot, form, page->StrokesLabel);
          if (holeRow < 0) {
            problem = "no hole row";
            return;
          }
          // A click on the hole's row.
          const QModelIndex index = grid->Model()->index(grid->Model()->ViewRowOf(holeRow), 1);
          grid->scrollTo(index);
          QApplication::processEvents();
          const QRect cell = grid->visualRect(index);
          QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
          QApplication::processEvents();
          int selectedHoles = 0;
          for (CCircle* hole : holes) selectedHoles += IsSelected(hole) ? 1 : 0;
          holeSelected = selectedHoles == 1;
          otherSelected = false;
          for (int i = 0; i < TopView()->GetGraphObjCount(); ++i) {
            CDrawingPrim* line = TopView()->GetGraphObj(i);
            if (line != holes[0] && line != holes[1] && IsSelected(line)) otherSelected = true;
          }
          position = page->RegionPositionLabel->text().toStdString();
          listing = "clicked row " + std::to_string(holeRow) + ", current " + std::to_string(grid->GetRow()) + ":";
          for (int row = 0; row < rows; ++row) listing += " | " + grid->GetCell(0, row) + " " + grid->GetCell(1, row);
        },
        failure);
    ASSERT_EQ(failure, "");
    ASSERT_EQ(problem, "");
    EXPECT_TRUE(pageShown) << "the punching page in place of the entry's values";
    EXPECT_EQ(circleRows, 2) << "every region: both holes";
    EXPECT_GE(rows, 1 + 3) << "the plate's row(s) and both holes";
    EXPECT_EQ(strokes, std::to_string(sum)) << "the total of the rows' strokes";
    EXPECT_FALSE(time.empty());
    EXPECT_TRUE(textsShown);
    EXPECT_TRUE(holeSelected) << "the row's hole is selected; " << listing;
    EXPECT_FALSE(otherSelected) << "and nothing else";
    EXPECT_EQ(position, "Inner");
    EXPECT_EQ(page->SimulatorPanel->parentWidget(), page->SimulatorTS) << "closing gives the page back";
  });
}
