// Drawing with a real pointer (xdotool on the virtual X screen) into the editor on screen: a
// straight, a circle and a rectangle with grid snapping on, the snap mark in the picture while the
// pointer rests, and the saved design holding every point on the grid.
#include <QApplication>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

#include "drawing/circular.h"
#include "drawing/collection.h"
#include "drawing/drawing_container.h"
#include "drawing/group.h"
#include "drawing/straight.h"
#include "editor/ui/editor_panel.h"
#include "support/qt_application.h"

namespace {

bool Dark(QRgb c) { return qRed(c) < 100 && qGreen(c) < 100 && qBlue(c) < 100; }
// The snap mark's square.
bool Blue(QRgb c) { return qBlue(c) > 200 && qRed(c) < 80 && qGreen(c) < 80; }
template <class Test>
bool Near(const QImage& image, QPoint p, Test test) {
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx)
      if (image.valid(p.x() + dx, p.y() + dy) && test(image.pixel(p.x() + dx, p.y() + dy))) return true;
  return false;
}
bool OnGrid(double v) { return std::fabs(std::remainder(v, 10.0)) < 1e-9; }

class DrawingOnScreen : public ::testing::Test {
protected:
  void SetUp() override {
    window.resize(600, 500);
    panel = new CEditorPanel(&window);
    window.setCentralWidget(panel);
    window.move(0, 0);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(panel->ContextCreated());
    editor = &panel->Editor();
    editor->GetDesign()->SetUndoEnabled(true);
    // One pixel per millimetre, the world origin in the middle of the panel; snapping to a grid
    // of 10.
    editor->SetZoom(1.0 / (panel->GetPixelsPerInch() / 25.4));
    editor->SetDeltaX(0.0);
    editor->SetDeltaY(0.0);
    editor->SetShowGrid(true);
    editor->SetGridStep(10.0);
    editor->SetSnapOptions(kSnapToGrid);
    editor->DrawingViewChange();
    id = QString::number(window.winId());
  }
  // The window pixel of a world point.
  QPoint At(double x, double y) const {
    const QPoint inPanel(static_cast<int>(std::lround(panel->width() / 2.0 + x)),
                        static_cast<int>(std::lround(panel->height() / 2.0 - y)));
    return panel->mapTo(&window, inPanel);
  }
  void MoveTo(double x, double y) {
    const QPoint p = At(x, y);
    RunCommand(QString("xdotool mousemove --window %1 %2 %3").arg(id).arg(p.x()).arg(p.y()));
    QTest::qWait(40);
  }
  // A pointer gliding there in a few steps, as a hand moves it.
  void GlideTo(double x0, double y0, double x1, double y1) {
    for (int i = 1; i <= 6; ++i) MoveTo(x0 + (x1 - x0) * i / 6, y0 + (y1 - y0) * i / 6);
  }
  void Click() {
    RunCommand("xdotool click 1");
    QTest::qWait(150);
  }
  QImage Frame() {
    panel->update();
    QTest::qWait(80);
    return panel->grabFramebuffer();
  }

  QMainWindow window;
  CEditorPanel* panel = nullptr;
  C2DEditor* editor = nullptr;
  QString id;
  QTemporaryDir dir;
};

TEST_F(DrawingOnScreen, AStraightACircleAndARectangleLandOnGridPoints) {
  // A straight from near (-100, 50) to near (-40, 10).
  editor->SetCurrentEditorMode(edStraight);
  MoveTo(-101, 48);
  Click();
  GlideTo(-101, 48, -43, 12);
  // The pointer rests near (-40, 10): the mark, a blue square with a cross, stands on the point.
  const QImage marked = Frame();
  const QPoint mark = At(-40, 10) - panel->mapTo(&window, QPoint(0, 0));
  EXPECT_TRUE(Near(marked, mark + QPoint(5, 0), Blue)) << "the mark's right side";
  EXPECT_TRUE(Near(marked, mark + QPoint(-5, 0), Blue)) << "the mark's left side";
  Click();
  ASSERT_EQ(editor->GetCurrDrawingContainer()->GetGraphObjCount(), 1) << "the straight was added";

  // A circle about near (20, -20) through near (50, -20).
  editor->SetCurrentEditorMode(edCircle);
  MoveTo(21, -18);
  Click();
  GlideTo(21, -18, 48, -22);
  Click();
  ASSERT_EQ(editor->GetCurrDrawingContainer()->GetGraphObjCount(), 2) << "the circle was added";

  // A rectangle from near (60, 40) to near (120, 90); the editor is back in select mode after it.
  editor->SetCurrentEditorMode(edRectangle);
  MoveTo(58, 41);
  Click();
  GlideTo(58, 41, 122, 88);
  Click();
  EXPECT_EQ(editor->GetCurrentEditorMode(), edSelect);
  ASSERT_EQ(editor->GetCurrDrawingContainer()->GetGraphObjCount(), 6);

  // The picture shows them: the straight's middle and the circle's top are drawn.
  editor->ClearSelection();
  const QImage shot = Frame();
  const QPoint origin = panel->mapTo(&window, QPoint(0, 0));
  EXPECT_TRUE(Near(shot, At(-70, 30) - origin, Dark)) << "the straight";
  EXPECT_TRUE(Near(shot, At(20, 10) - origin, Dark)) << "the circle";
  EXPECT_TRUE(Near(shot, At(90, 90) - origin, Dark)) << "the rectangle's top";

  // Saved and read back: every point on the grid.
  const std::string file = dir.filePath("drawn.zov").toStdString();
  ASSERT_TRUE(editor->SaveDrawing(file));
  CMachineCollectionDrawingContainer design;
  ASSERT_TRUE(design.LoadFromFile(file, false));
  CDrawingContainer* top = design.GetContainer(0);
  ASSERT_EQ(top->GetGraphObjCount(), 6);
  int straights = 0, circles = 0;
  for (int i = 0; i < top->GetGraphObjCount(); ++i) {
    CGraphic* item = top->GetGraphObj(i);
    if (auto* line = dynamic_cast<CStraight*>(item)) {
      ++straights;
      for (const T2DPoint& p : {line->GetStartPoint(), line->GetEndPoint()})
        EXPECT_TRUE(OnGrid(p.x) && OnGrid(p.y)) << p.x << ", " << p.y;
    } else if (auto* circle = dynamic_cast<CCircle*>(item)) {
      ++circles;
      EXPECT_NEAR(circle->PositionX, 20.0, 1e-9);
      EXPECT_NEAR(circle->PositionY, -20.0, 1e-9);
      EXPECT_NEAR(circle->Radius, 30.0, 1e-9);
    }
  }
  EXPECT_EQ(straights, 5);
  EXPECT_EQ(circles, 1);
  auto* first = dynamic_cast<CStraight*>(top->GetGraphObj(0));
  ASSERT_NE(first, nullptr);
  EXPECT_NEAR(first->GetStartPoint().x, -100.0, 1e-9);
  EXPECT_NEAR(first->GetStartPoint().y, 50.0, 1e-9);
  EXPECT_NEAR(first->GetEndPoint().x, -40.0, 1e-9);
  EXPECT_NEAR(first->GetEndPoint().y, 10.0, 1e-9);
  EXPECT_EQ(top->GetGroupObjCount(), 1) << "the rectangle is a group";
  double x0, y0, x1, y1;
  top->GetGroupObj(0)->GetBounds(x0, y0, x1, y1);
  EXPECT_NEAR(x0, 60.0, 1e-9);
  EXPECT_NEAR(y0, 40.0, 1e-9);
  EXPECT_NEAR(x1, 120.0, 1e-9);
  EXPECT_NEAR(y1, 90.0, 1e-9);
}

}  // namespace
