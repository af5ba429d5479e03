// The editor's mouse and keys on screen: picking by the graphics library's selection mode in
// Mesa, the toolkit's mouse and key events reaching the state machine, the picture that moves
// with a pan, and the outline of a frame-only drag.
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
bool White(QRgb c) { return qRed(c) > 240 && qGreen(c) > 240 && qBlue(c) > 240; }
// The selection's highlight: red.
bool Red(QRgb c) { return qRed(c) > 200 && qGreen(c) < 80 && qBlue(c) < 80; }
// Whether a pixel within one of (x, y) passes the test.
template <class Test>
bool Near(const QImage& image, QPoint p, Test test) {
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx)
      if (image.valid(p.x() + dx, p.y() + dy) && test(image.pixel(p.x() + dx, p.y() + dy))) return true;
  return false;
}

class EditorMouse : public ::testing::Test {
protected:
  void SetUp() override {
    window.resize(400, 300);
    panel = new CEditorPanel(&window);
    window.setCentralWidget(panel);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(panel->ContextCreated());
    panel->activateWindow();
    panel->setFocus();
    editor = &panel->Editor();
    view = editor->GetCurrDrawingContainer();
    editor->GetDesign()->SetUndoEnabled(true);
    editor->SetHighlightSelection(true);
    // One pixel per millimetre, the world origin in the middle of the panel.
    editor->SetZoom(1.0 / (panel->GetPixelsPerInch() / 25.4));
    editor->SetDeltaX(0.0);
    editor->SetDeltaY(0.0);
    editor->DrawingViewChange();
  }
  // The panel pixel (logical) of a world point.
  QPoint At(double x, double y) const {
    return QPoint(static_cast<int>(std::lround(panel->width() / 2.0 + x)),
                  static_cast<int>(std::lround(panel->height() / 2.0 - y)));
  }
  QImage Frame() {
    panel->update();
    QTest::qWait(60);
    return panel->grabFramebuffer();
  }
  bool Selected(CGraphic* item) { return CGraphic::GetRootGroupOf(item) == editor->GetSelectionGroup(); }

  QMainWindow window;
  CEditorPanel* panel = nullptr;
  C2DEditor* editor = nullptr;
  CDrawingContainer* view = nullptr;
};

TEST_F(EditorMouse, TheGraphicsLibraryPicksHandlesKeyPointsAndLines) {
  CStraight* line = view->AddStraight(true, T2DPoint{0, 0}, T2DPoint{40, 20});
  CStraight* later = view->AddStraight(true, T2DPoint{40, -10}, T2DPoint{80, -10});
  editor->SelectObjects(line, zeNone, false);
  auto pick = [&](double x, double y, int size) {
    const QPoint p = At(x, y);
    return editor->DoSelect(p.x(), p.y(), size);
  };
  EXPECT_EQ(pick(50, -10, 4), kFirstHandleName + 7);
  EXPECT_EQ(pick(-10, 30, 4), kFirstHandleName + 4);
  EXPECT_EQ(pick(5, 30, 4), -1) << "the dashed frame alone";
  EXPECT_EQ(pick(20, 10, 4), line->GetIdent());
  EXPECT_EQ(pick(70, -10, 4), later->GetIdent());
  EXPECT_EQ(pick(70, -13, 4), -1);
  EXPECT_EQ(pick(70, -13, 8), later->GetIdent());
  // While node editing, every key point of an arc, the seventh too.
  CArc* arc = view->AddArc(true, T2DPoint{-80, 0}, 50.0, 0.3, 5.5);
  editor->SetEnableMovingNode(true);
  editor->DrawState().InnerHandles = true;
  editor->SelectObjects(arc, zeNone, false);
  for (int k = 0; k < 7; ++k) {
    double x = 0, y = 0;
    if (!arc->GetKeyPoint(k, x, y)) continue;
    EXPECT_EQ(pick(std::round(x), std::round(y), 4), kFirstKeyPointPickName + k) << "key point " << k;
  }
  // The count of what is visible, with a selection buffer large enough for every hit.
  editor->SetEnableMovingNode(false);
  for (int i = 0; i < 300; ++i) view->AddStraight(true, T2DPoint{-150.0 + i, 60}, T2DPoint{-150.0 + i, 70});
  EXPECT_EQ(editor->GetCountVisibleObjectOnTheWindow(true), 303);
  // The picture on screen is left as it was by the picks.
  const QImage before = Frame();
  pick(20, 10, 4);
  EXPECT_EQ(panel->grabFramebuffer(), before);
}

TEST_F(EditorMouse, TheToolkitsMouseAndKeysReachTheCommands) {
  CStraight* line = view->AddStraight(true, T2DPoint{-100, 0}, T2DPoint{100, 0});
  QTest::mouseClick(panel, Qt::LeftButton, Qt::NoModifier, At(30, 0));
  EXPECT_TRUE(Selected(line));
  QImage frame = Frame();
  EXPECT_TRUE(Red(frame.pixel(At(30, 0)))) << "the selection is highlighted";
  EXPECT_TRUE(Dark(frame.pixel(At(110, 0)))) << "the right-middle handle";
  // A drag moves the line; Ctrl+Z puts it back.
  QTest::mousePress(panel, Qt::LeftButton, Qt::NoModifier, At(30, 0));
  for (int i = 1; i <= 20; ++i) {
    QMouseEvent move(QEvent::MouseMove, QPointF(At(30 + i, -i)), panel->mapToGlobal(QPointF(At(30 + i, -i))),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(panel, &move);
  }
  QTest::qWait(300);  // longer than a short gesture
  QTest::mouseRelease(panel, Qt::LeftButton, Qt::NoModifier, At(50, -20));
  EXPECT_NEAR(line->GetStartPoint().x, -80.0, 1e-6);
  EXPECT_NEAR(line->GetStartPoint().y, -20.0, 1e-6);
  frame = Frame();
  EXPECT_TRUE(Red(frame.pixel(At(0, -20))));
  EXPECT_TRUE(White(frame.pixel(At(0, 0))));
  QTest::keyClick(panel, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_NEAR(line->GetStartPoint().y, 0.0, 1e-6);
  // Ctrl+A, Delete, and Ctrl+Z again.
  QTest::keyClick(panel, Qt::Key_Delete);
  EXPECT_EQ(view->GetGraphObjCount(), 0);
  QTest::keyClick(panel, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(view->GetGraphObjCount(), 1);
  // A band from right to left around the line.
  editor->ClearSelection();
  QTest::mousePress(panel, Qt::LeftButton, Qt::NoModifier, At(120, 30));
  for (int i = 1; i <= 24; ++i) {
    const QPoint p = At(120 - 10 * i, 30 - 2.5 * i);
    QMouseEvent move(QEvent::MouseMove, QPointF(p), panel->mapToGlobal(QPointF(p)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(panel, &move);
    QTest::qWait(5);
  }
  QTest::mouseRelease(panel, Qt::LeftButton, Qt::NoModifier, At(-120, -30));
  EXPECT_TRUE(Selected(view->GetGraphObj(0)));
}

TEST_F(EditorMouse, APanMovesThePictureUntilItIsDrawnAgain) {
  view->AddStraight(true, T2DPoint{-50, 0}, T2DPoint{50, 0});
  QImage frame = Frame();
  ASSERT_TRUE(Dark(frame.pixel(At(0, 0))));
  editor->SetCurrentEditorMode(edPan);
  QTest::mousePress(panel, Qt::LeftButton, Qt::NoModifier, At(0, 0));
  for (int i = 1; i <= 30; ++i) {
    QMouseEvent move(QEvent::MouseMove, QPointF(At(0, -i)), panel->mapToGlobal(QPointF(At(0, -i))), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(panel, &move);
  }
  ASSERT_TRUE(editor->IsPaintPaused());
  // The picture moved down by 30 pixels at once (the view is not drawn meanwhile); the strip
  // it uncovered is white.
  frame = panel->grabFramebuffer();
  ASSERT_TRUE(editor->IsPaintPaused());
  EXPECT_TRUE(Dark(frame.pixel(At(0, -30))));
  EXPECT_TRUE(White(frame.pixel(At(0, 0))));
  EXPECT_TRUE(White(frame.pixel(10, 10)));
  QTest::mouseRelease(panel, Qt::LeftButton, Qt::NoModifier, At(0, -30));
  // Drawn again once the pointer rests: the line where the pan took it.
  QTest::qWait(200);
  EXPECT_FALSE(editor->IsPaintPaused());
  frame = Frame();
  EXPECT_TRUE(Dark(frame.pixel(At(0, -30))));
  EXPECT_NEAR(editor->GetDeltaY(), -30.0, 1e-6);
}

TEST_F(EditorMouse, AFrameOnlyDragShowsItsOutlineOverThePicture) {
  CStraight* line = view->AddStraight(true, T2DPoint{-50, 0}, T2DPoint{50, 20});
  editor->DraggingType = dtShowOnlyFrame;
  QTest::mousePress(panel, Qt::LeftButton, Qt::NoModifier, At(0, 10));
  QTest::qWait(60);  // the selection is drawn before the drag moves
  for (int i = 1; i <= 20; ++i) {
    QMouseEvent move(QEvent::MouseMove, QPointF(At(i, 10 + i)), panel->mapToGlobal(QPointF(At(i, 10 + i))),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(panel, &move);
  }
  QTest::qWait(100);
  // The screen as the user sees it: the outline around the moved line, the picture unchanged.
  QTemporaryDir dir;
  const QImage screen = ScreenShot(dir.filePath("screen.png"));
  ASSERT_FALSE(screen.isNull());
  auto onScreen = [&](double x, double y) { return panel->mapToGlobal(At(x, y)); };
  int dark = 0;
  const QPoint corner = onScreen(-30, 20);
  for (int d = -1; d <= 1; ++d)
    for (int x = 0; x < 60; ++x)
      if (Dark(screen.pixel(corner.x() + x, corner.y() + d))) ++dark;
  EXPECT_GT(dark, 10) << "the dotted outline along the box's bottom edge";
  EXPECT_TRUE(Near(screen, onScreen(-25, 5), Red)) << "the line still drawn where it was";
  EXPECT_FALSE(Near(screen, onScreen(-10, 24), Red));
  QTest::qWait(300);
  QTest::mouseRelease(panel, Qt::LeftButton, Qt::NoModifier, At(20, 30));
  EXPECT_NEAR(line->GetStartPoint().x, -30.0, 1e-6);
  const QImage after = Frame();
  EXPECT_TRUE(Near(after, At(-10, 24), Red));
  EXPECT_FALSE(Near(after, At(-25, 5), Red));
}

}  // namespace
