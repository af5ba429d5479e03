// The tooltips table: hints written whole or cut to their first line, found in their toolbar
// or panel or the panel's parent, unknown names skipped, the later of two registrations
// winning, and a mode that did not change rewriting nothing.
#include <gtest/gtest.h>

#include <QAction>
#include <QMainWindow>
#include <QPushButton>
#include <QToolBar>

#include <memory>

#include "app/ui/tooltips_manager.h"
#include "foundation/ui/support/qt_application.h"

namespace {

// A main window with a toolbar of actions, a panel with a button, and a button that lives on
// the window beside the panel.
class TooltipsTest : public ::testing::Test {
protected:
  void SetUp() override {
    toolbar = window.addToolBar("Standard");
    toolbar->setObjectName("StandardToolBar");
    undo = toolbar->addAction("Undo");
    undo->setObjectName("UndoBtn");
    redo = toolbar->addAction("Redo");
    redo->setObjectName("RedoBtn");
    auto* central = new QWidget(&window);
    central->setObjectName("Central");
    window.setCentralWidget(central);
    panel = new QWidget(central);
    panel->setObjectName("ViewPanel");
    grid = new QPushButton("Grid", panel);
    grid->setObjectName("GridBtn");
    beside = new QPushButton("Snap", central);
    beside->setObjectName("SnapBtn");

    tips.SetCurrentParent(toolbar);
    tips.AddControlTip("UndoBtn", "Undo (Ctrl + Z)\nUndo the last action.");
    tips.AddControlTip("RedoBtn", "Redo (Ctrl + Y)");
    tips.SetCurrentParent(panel);
    tips.AddControlTip("GridBtn", "Grid\nShow or hide the grid.\nSee also Snap.");
    tips.AddControlTip("NoSuchBtn", "Nothing\nto write.");
    tips.AddControlTip("SnapBtn", "Snap\nSnap to the grid.");
  }

  QMainWindow window;
  QToolBar* toolbar = nullptr;
  QAction* undo = nullptr;
  QAction* redo = nullptr;
  QWidget* panel = nullptr;
  QPushButton* grid = nullptr;
  QPushButton* beside = nullptr;
  CTooltipsManager tips;
};

TEST_F(TooltipsTest, DetailedAndShortHints) {
  tips.ApplyTips();
  EXPECT_EQ(undo->toolTip(), "Undo (Ctrl + Z)\nUndo the last action.");
  EXPECT_EQ(redo->toolTip(), "Redo (Ctrl + Y)");
  EXPECT_EQ(grid->toolTip(), "Grid\nShow or hide the grid.\nSee also Snap.");
  // Not in the panel: found among the controls of the panel's parent.
  EXPECT_EQ(beside->toolTip(), "Snap\nSnap to the grid.");
  // The toolbar's button shows its action's hint.
  EXPECT_EQ(toolbar->widgetForAction(undo)->toolTip(), "Undo (Ctrl + Z)\nUndo the last action.");

  EXPECT_TRUE(tips.ApplyTipsMode(false));
  EXPECT_EQ(undo->toolTip(), "Undo (Ctrl + Z)");
  EXPECT_EQ(redo->toolTip(), "Redo (Ctrl + Y)");
  EXPECT_EQ(grid->toolTip(), "Grid");
  EXPECT_EQ(beside->toolTip(), "Snap");

  EXPECT_TRUE(tips.ApplyTipsMode(true));
  EXPECT_EQ(undo->toolTip(), "Undo (Ctrl + Z)\nUndo the last action.");
}

TEST_F(TooltipsTest, AnUnchangedModeRewritesNothing) {
  tips.ApplyTips();
  undo->setToolTip("set elsewhere");
  EXPECT_FALSE(tips.ApplyTipsMode(true));
  EXPECT_EQ(undo->toolTip(), "set elsewhere");
  ASSERT_TRUE(tips.ApplyTipsMode(false));
  undo->setToolTip("set elsewhere");
  EXPECT_FALSE(tips.ApplyTipsMode(false));
  EXPECT_EQ(undo->toolTip(), "set elsewhere");
}

TEST_F(TooltipsTest, TheLaterOfTwoRegistrationsWins) {
  tips.SetCurrentParent(toolbar);
  tips.AddControlTip("UndoBtn", "Undo step (Ctrl + Z)\nTakes back one change.");
  EXPECT_EQ(tips.ControlTips.size(), 6u);
  tips.ApplyTips();
  EXPECT_EQ(undo->toolTip(), "Undo step (Ctrl + Z)\nTakes back one change.");
}

TEST_F(TooltipsTest, HintsOfAContainerThatIsGoneAreSkipped) {
  auto* other = new QWidget(window.centralWidget());
  auto* button = new QPushButton(other);
  button->setObjectName("GoneBtn");
  tips.SetCurrentParent(other);
  tips.AddControlTip("GoneBtn", "Gone");
  delete other;
  tips.ApplyTips();  // must not touch the deleted controls
  EXPECT_EQ(grid->toolTip(), "Grid\nShow or hide the grid.\nSee also Snap.");
}

TEST(TooltipsManager, ShortHintText) {
  EXPECT_EQ(ShortHintText("Undo (Ctrl + Z)\nUndo the last action."), "Undo (Ctrl + Z)");
  EXPECT_EQ(ShortHintText("No break"), "No break");
  EXPECT_EQ(ShortHintText("\nBody only"), "");
  EXPECT_EQ(ShortHintText(""), "");
}

TEST(TooltipsManager, OneGlobalManager) {
  EXPECT_EQ(TooltipsManager, nullptr);
  CreateTooltipsManager();
  ASSERT_NE(TooltipsManager, nullptr);
  EXPECT_FALSE(TooltipsManager->ShortHints);
  EXPECT_EQ(TooltipsManager->CurrentParent, nullptr);
  DestroyTooltipsManager();
  EXPECT_EQ(TooltipsManager, nullptr);
}

}  // namespace
