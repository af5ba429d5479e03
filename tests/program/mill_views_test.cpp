// A milled block in the running program: View | Front shows the walls of the Top view's pocket,
// its floor at the pocket's depth, as a picture of the other views that the design does not keep:
// the view's undo list, the modified flag and the saved file stay as they were. Two L pockets that
// cross: the 3D preview (Ctrl+R and its tool button) does not open and says why, and the notice
// sends the user to Tools | Intersect, a command the menus have.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QColor>
#include <QImage>
#include <QTest>
#include <QWidget>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/ui/main_form.h"
#include "app/shell_services.h"
#include "drawing/group.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/straight.h"
#include "editor/editor_control.h"
#include "editor/ui/editor_panel.h"
#include "jobs/job.h"
#include "jobs/part.h"
#include "jobs/vellworks.h"
#include "machines/machine_types.h"
#include "foundation/ui/error_form.h"
#include "part3d/ui/render_viewer_form.h"
#include "program/support/form_fields.h"
#include "program/support/line_pixels.h"
#include "program/support/menu_paths.h"
#include "program/support/shop_mill.h"
#include "program/support/ordered_part.h"
#include "program/support/plate_job.h"
#include "program/support/run_program.h"

using namespace program_test;

namespace {

std::vector<char> FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The line pixels of the colour in a square of the picture around the point of the drawing.
int LinePixelsAround(C2DEditor& editor, const QImage& picture, double x, double y, const QColor& colour) {
  int px = 0, py = 0;
  editor.WorldToClientPixel(x, y, px, py);
  const int half = 4;
  const QRect square(px - half, py - half, 2 * half + 1, 2 * half + 1);
  return CountLinePixels(picture.copy(square.intersected(picture.rect())), colour.red(), colour.green(),
                         colour.blue());
}

// The view's zoom and place, which the file keeps and a fit sets by what the view shows: the same
// in both runs compared.
void SameViewSettings(C2DEditor& editor) {
  editor.SetZoom(2.0);
  editor.SetDeltaX(-10.0);
  editor.SetDeltaY(-20.0);
}

}  // namespace

TEST(MillViewsInTheProgram, TheFrontViewShowsTheTopPocketAtItsDepthAndKeepsTheDesign) {
  if (OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  PlainStart();
  const std::string folder = ScratchFolder("mill-views", "block");
  const std::string drawn = folder + "/block.zov", plain = folder + "/plain.zov", projected = folder + "/projected.zov";
  std::int32_t pocketIdent = -1;
  RunProgram([&] {
    CMachineDrawingContainer* top = TopView();
    ASSERT_NE(top, nullptr);
    // New lines are the CNC punch's: the block and its pocket are made mill lines.
    CGroup* block = MachineRectangle(*top, {0, 0}, {120, 80}, mtMill);
    block->SetHeight(1, 10);
    CGroup* pocket = MachineRectangle(*top, {40, 30}, {80, 50}, mtMill);
    pocket->SetHeight(1, 6);
    pocketIdent = pocket->GetIdent();
    GiveJobCustomerAndMaterial(*Vellworks->GetJob(), 10, 1);
    ASSERT_TRUE(MainForm->Works()->UpdateUsedMachines());
    ASSERT_TRUE(MainForm->SaveDesignTo(false, drawn));
  });

  // The switch as it is without the projection: the reference for the design file (the switch
  // itself fits the view and refreshes the linked outlines).
  RunProgram(
      [&] {
        TShellSlots shell = ShellSlots();
        shell.ProjectOtherViews = nullptr;
        const TShellSlots kept = SetShellSlots(shell);
        MainForm->FindAction("FrontViewItem")->trigger();
        SetShellSlots(kept);
        SameViewSettings(MainForm->Editor());
        ASSERT_TRUE(MainForm->SaveDesignTo(false, plain));
      },
      {drawn});

  RunProgram(
      [&] {
        ASSERT_TRUE(Vellworks->GetJob()->GetPart()->HasMachineWithFlagCleared());
        ASSERT_FALSE(MainForm->Works()->IsModified());
        CCollectionDrawingContainer* design = MainForm->Editor().GetDesign();
        auto* front = dynamic_cast<CMachineDrawingContainer*>(design->GetContainer(vFront));
        ASSERT_NE(front, nullptr);
        const int undo = front->UndoList->GetCount();
        QAction* item = MainForm->FindAction("FrontViewItem");
        ASSERT_NE(item, nullptr);
        item->trigger();
        ASSERT_EQ(MainForm->Editor().GetCurrDrawingContainer(), front);

        // The pocket's walls: 40 to 80 across, from the top face (10) down to its floor at 6.
        CGroup* section = nullptr;
        for (int i = 0; i < front->GetGroupObjCount(); ++i) {
          CGroup* g = front->GetGroupObj(i);
          if (g->Auxiliary && g->LinkView == vTop && g->LinkIdent == pocketIdent) section = g;
        }
        ASSERT_NE(section, nullptr);
        double b[4];
        section->GetBounds(b[0], b[1], b[2], b[3]);
        EXPECT_NEAR(b[0], 40, 1e-4);
        EXPECT_NEAR(b[1], 6, 1e-4);
        EXPECT_NEAR(b[2], 80, 1e-4);
        EXPECT_NEAR(b[3], 10, 1e-4);

        // The screenshot: the floor's line at the pocket's depth in the generated lines' colour,
        // and nothing of it halfway up the pocket.
        const TColorRef c = section->GetItem(0)->DrawAttributes.Colour;
        const QColor colour(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
        MainForm->Editor().ZoomToFitScreen();
        MainForm->Editor().ForcedInvalidate();
        CEditorPanel* panel = MainForm->EditorPanel();
        ASSERT_NE(panel, nullptr);
        C2DEditor& editor = MainForm->Editor();
        QImage picture;
        const bool floorShown = QTest::qWaitFor(
            [&] {
              picture = panel->grabFramebuffer();
              return LinePixelsAround(editor, picture, 60, 6, colour) > 2;
            },
            10000);
        if (const char* logs = std::getenv("TEST_LOG_DIR")) {
          std::filesystem::create_directories(logs);
          picture.save(QString::fromStdString(std::string(logs) + "/front-pocket.png"));
        }
        EXPECT_TRUE(floorShown) << "the pocket's floor at depth 4";
        EXPECT_EQ(LinePixelsAround(editor, picture, 60, 8, colour), 0) << "halfway up the pocket";

        EXPECT_EQ(front->UndoList->GetCount(), undo);
        EXPECT_FALSE(MainForm->Works()->IsModified());
        SameViewSettings(editor);
        ASSERT_TRUE(MainForm->SaveDesignTo(false, projected));
      },
      {drawn});
  const std::vector<char> first = FileBytes(plain), second = FileBytes(projected);
  EXPECT_FALSE(first.empty());
  EXPECT_TRUE(first == second) << "the projection changed the design file";
  if (first == second) std::filesystem::remove_all(folder);
}

// A 120 x 80 plate 20 high with two L pockets that cross, 4 and 8 deep. View | 3D Preview (Ctrl+R)
// and the 3D tool button each show the notice of the crossing instead of nothing, and open no
// preview; the notice names Tools | Intersect, which divides the outlines where they cross.
TEST(MillViewsInTheProgram, CrossingPocketsKeepThePreviewClosedAndSayWhy) {
  if (OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  RunOnTopView([&](CMachineDrawingContainer* top) {
    MillPlate(*top, 20);
    const auto pocket = [&](std::vector<T2DPoint> corners, double floor) {
      std::vector<CGraphic*> lines;
      for (std::size_t i = 0; i < corners.size(); ++i) {
        const T2DPoint a = corners[i], b = corners[(i + 1) % corners.size()];
        lines.push_back(top->AddStraightForMachine(mtMill, true, a.x, a.y, b.x, b.y));
      }
      CGroup* group = top->NewGroupFromItems(lines.data(), static_cast<int>(lines.size()));
      group->SetLineMachineTool(mtMill);
      group->SetHeight(1, floor);
    };
    pocket({{20, 20}, {60, 20}, {60, 30}, {30, 30}, {30, 60}, {20, 60}}, 16);
    pocket({{40, 10}, {50, 10}, {50, 50}, {10, 50}, {10, 40}, {40, 40}}, 12);
    ASSERT_NE(MillTheDrawnPart(*Vellworks->GetJob(), 25.4), nullptr);
    const std::string notice =
        "Error: Selected lines intersect. If the problem is not visible, zoom in for a close view.\nPlease revise the "
        "design, or select both lines and choose Tools | Intersect to divide them where they cross.";
    EXPECT_EQ(AnalyzeNotices(), std::vector<std::string>{notice});
    EXPECT_EQ(MissingMenuPaths(notice), std::vector<std::string>{});

    for (const char* command : {"N3DPreviewMI", "PreviewNew3DBtn"}) {
      SCOPED_TRACE(command);
      std::vector<std::string> shown;
      bool pictured = false;
      {
        ModalSteps steps([&](QWidget* window) {
          if (auto* form = qobject_cast<TErrorForm*>(window)) {
            shown.push_back(form->SummaryMemo->toPlainText().toStdString());
            const QImage shot = form->grab().toImage();
            if (const char* logs = std::getenv("TEST_LOG_DIR")) {
              std::filesystem::create_directories(logs);
              shot.save(QString::fromStdString(std::string(logs) + "/mill-crossing-pockets-preview.png"));
            }
            pictured = HoldsText(shot, form, form->SummaryMemo);
          } else {
            shown.push_back(WindowTexts(window));
          }
          CloseModal(window);
        });
        QAction* action = MainForm->findChild<QAction*>(command);
        ASSERT_NE(action, nullptr);
        action->trigger();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !shown.empty() && QApplication::activeModalWidget() == nullptr; },
                                    30000));
      }
      EXPECT_EQ(shown, std::vector<std::string>{notice});
      EXPECT_TRUE(pictured) << "the notice shows its text";
      TRenderViewerForm* preview = OpenPreview3D();
      EXPECT_TRUE(preview == nullptr || !preview->isVisible()) << "no preview opens";
    }
    MainForm->Works()->SetModified(false);
  });
}
