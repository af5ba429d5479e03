// Zooming the editor's view: limits and their message, the history of previous views,
// zooming to rectangles and fitting (also in a turned view), scrolling at the window edge and
// the temporary pan.
#include <gtest/gtest.h>

#include <cmath>

#include "common/recording_dialogs.h"
#include "drawing/group.h"
#include "drawing/straight.h"
#include "support/editor_fixture.h"

namespace {

class EditorZoom : public EditorTest {
protected:
  void SetUp() override {
    EditorTest::SetUp();
    SetMessageDialogService(&dialogs);
    TrueSize();
  }
  void TearDown() override {
    SetMessageDialogService(nullptr);
    EditorTest::TearDown();
  }
  int Messages(const char* text) {
    int n = 0;
    for (const auto& m : dialogs.Messages) n += m.second == text && m.first == mkInformation ? 1 : 0;
    return n;
  }
  RecordingDialogs dialogs;
};

TEST_F(EditorZoom, LimitsAndTheirMessageAtTheNextCommand) {
  editor->SetZoom(9000.0);
  editor->ZoomIn(0.75);
  EXPECT_EQ(editor->GetZoom(), 10000.0);
  EXPECT_EQ(Messages("Maximum magnification achieved."), 1);
  editor->ZoomIn(0.75);
  EXPECT_EQ(editor->GetZoom(), 10000.0);
  EXPECT_EQ(Messages("Maximum magnification achieved."), 2);

  // The property alone leaves the message waiting for the next zoom command.
  editor->SetZoom(0.00001);
  EXPECT_EQ(editor->GetZoom(), 0.0001);
  EXPECT_EQ(Messages("Minimum magnification achieved."), 0);
  EXPECT_TRUE(editor->FZoomLimitMessagePending);
  editor->ShowZoomRegion(0, 0, 10, 10);
  EXPECT_EQ(Messages("Minimum magnification achieved."), 1);
  EXPECT_EQ(dialogs.Messages.size(), 3u);

  // Unchecked, the zoom goes beyond; the never-fitted mark is always taken.
  editor->CheckMinMaxZoom = false;
  editor->SetZoom(20000.0);
  EXPECT_EQ(editor->GetZoom(), 20000.0);
  editor->CheckMinMaxZoom = true;
  editor->SetZoom(kZoomNotFitted);
  EXPECT_EQ(editor->GetZoom(), kZoomNotFitted);
  EXPECT_EQ(dialogs.Messages.size(), 3u);
  // A zoom of nothing is no view at all.
  editor->SetZoom(2.0);
  editor->ZoomIn(0.0);
  editor->ZoomOut(0.0);
  EXPECT_EQ(editor->GetZoom(), 2.0);
}

TEST_F(EditorZoom, PreviousViewsComeBackInReverse) {
  editor->ZoomToFitScreen();
  struct View {
    double zoom, dx, dy;
  };
  std::vector<View> views;
  for (int i = 0; i < 3; ++i) {
    views.push_back({editor->GetZoom(), editor->GetDeltaX(), editor->GetDeltaY()});
    editor->ZoomIn(0.75);
    editor->SetDeltaX(editor->GetDeltaX() + 10);  // panning is not recorded
  }
  for (int i = 2; i >= 0; --i) {
    EXPECT_TRUE(editor->ShowZoomPrevious(true));
    EXPECT_DOUBLE_EQ(editor->GetZoom(), views[i].zoom);
    EXPECT_EQ(editor->GetDeltaX(), views[i].dx);
  }
  const double before = editor->GetZoom();
  EXPECT_FALSE(editor->ShowZoomPrevious(true));
  EXPECT_DOUBLE_EQ(editor->GetZoom(), before * 0.75);
  EXPECT_FALSE(editor->ShowZoomPrevious(false));
}

TEST_F(EditorZoom, ACloserRecordedViewDiscardsTheHistory) {
  editor->ZoomIn(0.75);
  editor->ZoomOut(0.75);
  const double z = editor->GetZoom();
  EXPECT_FALSE(editor->ShowZoomPrevious(true));
  EXPECT_DOUBLE_EQ(editor->GetZoom(), z * 0.75);
  EXPECT_EQ(editor->GetZoomHistoryCount(), 1) << "only the zoom out just made";
}

TEST_F(EditorZoom, TheHistoryKeepsItsOldestViews) {
  editor->CheckMinMaxZoom = false;
  for (int i = 0; i < 250; ++i) editor->SetZoom(1.0 + (i + 1) * 0.01);
  EXPECT_EQ(editor->GetZoomHistoryCount(), 199);
  for (int i = 1; i <= 198; ++i) EXPECT_DOUBLE_EQ(editor->FZoomHistory[i].Zoom, 1.0 + (i - 1) * 0.01);
  // The newest slot is written over each time.
  EXPECT_DOUBLE_EQ(editor->FZoomHistory[199].Zoom, 1.0 + 249 * 0.01);
}

TEST_F(EditorZoom, RegionsFitWithTwoPercentFree) {
  struct Case {
    double x1, y1, x2, y2;
    double minX, minY, maxX, maxY;  // what must be in view
  };
  // A vertical line widens to 2 units; a wide rectangle fits by its width.
  for (const Case& c : {Case{5, 5, 5, 20, 4, 5, 6, 20}, Case{0, 0, 400, 10, 0, 0, 400, 10}}) {
    editor->ShowZoomRegion(c.x1, c.y1, c.x2, c.y2);
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    editor->RetWindowMinMax(minX, minY, maxX, maxY);
    EXPECT_LE(minX, c.minX + 1e-9);
    EXPECT_GE(maxX, c.maxX - 1e-9);
    EXPECT_LE(minY, c.minY + 1e-9);
    EXPECT_GE(maxY, c.maxY - 1e-9);
    // The limiting axis keeps 2 % free on each side.
    const bool tall = (c.maxY - c.minY) * 800 >= 600 * (c.maxX - c.minX);
    if (tall) {
      EXPECT_NEAR((maxY - minY) * 0.96, c.maxY - c.minY, 1e-9);
    } else {
      EXPECT_NEAR((maxX - minX) * 0.96, c.maxX - c.minX, 1e-9);
    }
  }
}

TEST_F(EditorZoom, FitsHonourTheViewsRotation) {
  // A wide design in a view turned a quarter: it stands upright on screen and must fit.
  View().AddStraight(true, T2DPoint{0, 0}, T2DPoint{300, 0});
  View().AddStraight(true, T2DPoint{0, 0}, T2DPoint{0, 20});
  editor->SetzRotation(std::acos(-1.0) / 2);
  editor->ZoomToFitScreen();
  for (T2DPoint p : {T2DPoint{0, 0}, T2DPoint{300, 0}, T2DPoint{0, 20}, T2DPoint{300, 20}}) {
    int x = 0, y = 0;
    editor->retcurrentWinXY(p.x, p.y, x, y);
    EXPECT_TRUE(x >= 0 && x <= 800 && y >= 0 && y <= 600) << p.x << "," << p.y << " at " << x << "," << y;
  }
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  editor->retcurrentWinXY(0, 0, x0, y0);
  editor->retcurrentWinXY(300, 0, x1, y1);
  EXPECT_NEAR(std::abs(y1 - y0), 600 * 0.96 * 300 / 320.0, 2) << "the long side fills the height";
}

TEST_F(EditorZoom, NoClientAreaNoDivision) {
  surface.Width = 0;
  surface.Height = 0;
  const double z = editor->GetZoom();
  editor->ShowZoomRegion(10, 10, 30, 50);
  EXPECT_EQ(editor->GetZoom(), z);
  EXPECT_TRUE(std::isfinite(editor->GetDeltaX()));
  EXPECT_EQ(editor->GetDeltaX(), -20.0);
}

TEST_F(EditorZoom, MaximumZoomAtAPoint) {
  editor->ShowMaxZoomToPoint(T2DPoint{12, 34});
  EXPECT_EQ(editor->GetZoom(), 10000.0);
  int x = 0, y = 0;
  editor->retcurrentWinXY(12, 34, x, y);
  EXPECT_EQ(x, 400);
  EXPECT_EQ(y, 300);
  // Its history entry holds the new pan with the previous zoom.
  EXPECT_EQ(editor->FZoomHistory[editor->GetZoomHistoryCount()].DeltaX, -12.0);
  EXPECT_EQ(editor->FZoomHistory[editor->GetZoomHistoryCount()].Zoom, 1.0);
}

TEST_F(EditorZoom, EdgeScrollMovesTheViewAndTheDraggedSelection) {
  CStraight* s = View().AddStraight(true, T2DPoint{0, 0}, T2DPoint{10, 0});
  View().SelectItem(s);
  int modifications = 0;
  editor->OnSelectionModification = [&](C2DEditor*, bool converted) {
    EXPECT_FALSE(converted);
    ++modifications;
  };
  editor->FCurrMouseMoveCommand = mmobjMove;
  editor->FCurPixel = {795, 300};
  // A move that has not started moving waits.
  editor->FScrollTimer->SetEnabled(true);
  editor->ScrollTimerEvent();
  EXPECT_EQ(editor->GetDeltaX(), 0.0);
  editor->FDragStarted = true;
  const double step = 0.025 * 800 * editor->GetPixelSize();
  for (int tick = 1; tick <= 3; ++tick) {
    editor->ScrollTimerEvent();
    EXPECT_NEAR(editor->GetDeltaX(), -step * tick, 1e-9);
    EXPECT_NEAR(s->PositionX, step * tick, 1e-9) << "the selection keeps following the cursor";
  }
  EXPECT_EQ(editor->FScrollTimer->GetInterval(), 50u);
  EXPECT_TRUE(editor->FScrollTimer->GetEnabled());
  EXPECT_EQ(modifications, 3);
  // Away from the edges the timer slows down and nothing moves.
  editor->FCurPixel = {400, 300};
  editor->ScrollTimerEvent();
  EXPECT_EQ(editor->FScrollTimer->GetInterval(), 100u);
  EXPECT_NEAR(editor->GetDeltaX(), -step * 3, 1e-9);
  // Near the top the view moves down by 2.5 % of the height.
  editor->FCurPixel = {400, 5};
  editor->ScrollTimerEvent();
  EXPECT_NEAR(editor->GetDeltaY(), -0.025 * 600 * editor->GetPixelSize(), 1e-9);
}

TEST_F(EditorZoom, TemporaryPanAfterHoldingStill) {
  editor->FDownPixel = {100, 100};
  editor->FCurPixel = {102, 101};
  int modeChanges = 0;
  editor->OnEditorModeChanged = [&](C2DEditor*) { ++modeChanges; };
  editor->FTmpPanTimer->SetEnabled(true);
  editor->FTmpPanTimer->Fire();
  EXPECT_EQ(editor->GetCurrentEditorMode(), edSelect) << "auto pan is off";
  editor->AutoPanEnabled = true;
  editor->FCurPixel = {104, 100};
  editor->FTmpPanTimer->SetEnabled(true);
  editor->FTmpPanTimer->Fire();
  EXPECT_EQ(editor->GetCurrentEditorMode(), edSelect) << "moved 4 pixels";
  editor->FCurPixel = {103, 97};
  editor->FTmpPanTimer->SetEnabled(true);
  editor->FTmpPanTimer->Fire();
  EXPECT_EQ(editor->GetCurrentEditorMode(), edPan);
  EXPECT_TRUE(editor->FTemporaryPan);
  EXPECT_EQ(surface.Cursor, 102);
  EXPECT_EQ(editor->Commands, (std::vector<cpMouseCommandEnum>{cpMouseDown}));
  EXPECT_EQ(modeChanges, 0);
  EXPECT_FALSE(editor->FTmpPanTimer->GetEnabled());
}

}  // namespace
