// A pocket clearing toolpath in the running program: built into the open design's Top view for a
// milled plate's pocket with a round island, it is drawn in the editor once shown (the tool's
// bands fill the pocket), and the design neither gains an undo step nor counts as modified.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QString>
#include <QTest>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/ui/main_form.h"
#include "drawing/circular.h"
#include "drawing/collection.h"
#include "drawing/group.h"
#include "drawing/machine_drawing_container.h"
#include "editor/editor_control.h"
#include "editor/ui/editor_panel.h"
#include "toolpaths/toolpath_lines.h"
#include "toolpaths/volume_toolpath.h"
#include "program/support/plate_job.h"
#include "program/support/run_program.h"

using namespace program_test;

namespace {

// Pixels of the paper tinted blue: the tool's bands are drawn at alpha 0.2 over white, so only the
// hue is sure.
int CountBluish(const QImage& image) {
  int count = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      count += c.blue() > c.red() + 20 && c.blue() > c.green() + 20 ? 1 : 0;
    }
  return count;
}
}  // namespace

TEST(VolumeToolpathInTheProgram, APocketsClearingToolpathIsDrawnInTheOpenDesignAndChangesNothingOfIt) {
  if (OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  PlainStart();
  RunProgram([&] {
    CMachineDrawingContainer* top = TopView();
    ASSERT_NE(top, nullptr);
    // A plate 20 high with a pocket 8 deep and a round island standing 4 above its floor.
    CGroup* plate = MachineRectangle(*top, {0, 0}, {100, 60}, mtMill);
    plate->SetHeight(1, 20);
    CGroup* pocket = MachineRectangle(*top, {20, 15}, {80, 45}, mtMill);
    pocket->SetHeight(1, 12);
    CCircle* island = top->AddCircleForMachine(mtMill, true, 50, 30, 4);
    island->SetHeight(1, 16);
    MainForm->Works()->UpdateUsedMachines();
    MainForm->Editor().ClearSelection();
    MainForm->Works()->SetModified(false);
    const int undoBefore = top->UndoList->GetCount();
    const bool suspendedBefore = top->UndoSuspended;

    CDrawingPrim* path = BuildVolumeToolpath(top, pocket, plate, 0.5, 6, 12, kToolpathWorkColor, kToolpathSlewColor,
                                             false, nullptr, false);
    ASSERT_NE(path, nullptr);
    EXPECT_TRUE(path->NotSelectable);
    int work = 0, slew = 0;
    for (int i = 0; i < path->GetItemsCount(); ++i) {
      auto* move = dynamic_cast<CGraphic*>(path->GetItem(i));
      ASSERT_NE(move, nullptr);
      EXPECT_TRUE(move->Hidden) << "drawn only when its operation is shown";
      (move->DrawAttributes.Colour == kToolpathWorkColor ? work : slew) += 1;
      // What the operations panel's "Show toolpath" does.
      move->SetHidden(false);
    }
    EXPECT_GT(work, 10);
    EXPECT_GT(slew, 0) << "the lifts over the island and to its pass";
    EXPECT_EQ(top->UndoList->GetCount(), undoBefore);
    EXPECT_EQ(top->UndoSuspended, suspendedBefore);
    EXPECT_FALSE(MainForm->Works()->IsModified());

    ASSERT_NE(MainForm->EditorPanel(), nullptr);
    MainForm->RefreshMachineOverlays();
    MainForm->Editor().ZoomToFitScreen();
    MainForm->Editor().ForcedInvalidate();
    // The bands of the moves, as wide as the tool, fill the pocket.
    QImage picture;
    int blue = 0;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
          picture = MainForm->EditorPanel()->grabFramebuffer();
          blue = CountBluish(picture);
          return blue > 2000;
        },
        10000))
        << blue << " blue pixels";
    if (const char* logs = std::getenv("TEST_LOG_DIR")) {
      std::filesystem::create_directories(logs);
      picture.save(QString(logs) + "/volume-toolpath.png");
    }
  });
}
