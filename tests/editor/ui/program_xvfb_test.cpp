// The program as a user starts it: "tessaline design.zov" on an X screen of its own. The window
// is found with xdotool, photographed with ImageMagick's import and the design must fill its
// editor (below the tool bar and the rulers), fitted and centred; the window is then resized as
// a user would.
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

#include "drawing/circular.h"
#include "drawing/collection.h"
#include "drawing/drawing_container.h"
#include "drawing/straight.h"
#include "support/qt_application.h"
#include "support/running_program.h"

namespace {

class Program : public ::testing::Test {
protected:
  QString Start(const QStringList& arguments, const QString& title) { return program.Start(arguments, title); }
  QImage Shot(const QString&, bool needDark) { return program.Shot(needDark); }

  TRunningProgram program;
  QTemporaryDir dir;
};

TEST_F(Program, OpensADesignFittedAndKeepsItWhenResized) {
  // A rectangle of 200 x 100 mm with a circle in it, placed far from the origin.
  const QString file = dir.filePath("design.zov");
  {
    CMachineCollectionDrawingContainer design;
    for (int i = 0; i < 6; ++i) design.AddContainer();
    CDrawingContainer* top = design.GetContainer(0);
    top->AddRectangle(true, false, T2DPoint{1000, 500}, T2DPoint{1200, 600});
    top->AddCircle(true, T2DPoint{1100, 550}, 30.0);
    ASSERT_TRUE(design.SaveToFile(file.toStdString()));
  }
  const QString id = Start({file}, "Tessaline - ");
  ASSERT_FALSE(id.isEmpty()) << "no window";
  const QImage window = Shot(id, true);
  ASSERT_FALSE(window.isNull());
  // The editor lies below the tool bar and the horizontal ruler, right of the vertical ruler.
  const QRect editor = EditorArea(window);
  ASSERT_TRUE(editor.isValid());
  EXPECT_GT(editor.top(), 20);
  EXPECT_GT(editor.left(), 10);
  EXPECT_EQ(editor.right(), window.width() - 1);
  const QRect box = EditorDarkBox(window);
  ASSERT_TRUE(box.isValid()) << "nothing drawn";
  // Fitted: the extent with 1/30 margins fills 96 % of the editor's width (the limiting side),
  // so the rectangle takes 90 % of it, centred.
  const double expectedWidth = 0.96 * editor.width() * 200.0 / (200.0 * 32.0 / 30.0);
  EXPECT_NEAR(box.width(), expectedWidth, 4.0);
  EXPECT_NEAR(box.center().x(), editor.center().x(), 3.0);
  EXPECT_NEAR(box.center().y(), editor.center().y(), 3.0);
  EXPECT_NEAR(box.height(), expectedWidth / 2.0, 4.0);
  // The circle in the middle: dark at its top, white at its centre.
  const double mm = box.width() / 200.0;
  bool circleTop = false;
  for (int dy = -2; dy <= 2; ++dy)
    circleTop = circleTop || Dark(window.pixel(box.center().x(), static_cast<int>(box.center().y() - 30 * mm) + dy));
  EXPECT_TRUE(circleTop);
  EXPECT_FALSE(Dark(window.pixel(box.center().x(), box.center().y())));

  // A larger window keeps the zoom: the drawing stays centred, as large as before.
  ASSERT_EQ(RunCommand("xdotool windowsize " + id + " 1200 860"), 0);
  QTest::qWait(500);
  const QImage larger = Shot(id, true);
  ASSERT_EQ(larger.width(), 1200);
  const QRect largerEditor = EditorArea(larger);
  const QRect after = EditorDarkBox(larger);
  ASSERT_TRUE(after.isValid());
  EXPECT_NEAR(after.width(), box.width(), 3);
  EXPECT_NEAR(after.center().x(), largerEditor.center().x(), 3);
  EXPECT_NEAR(after.center().y(), largerEditor.center().y(), 3);
  EXPECT_TRUE(program.Running());
}

TEST_F(Program, StartsWithAnEmptyEditor) {
  const QString id = Start({}, "^Tessaline$");
  ASSERT_FALSE(id.isEmpty()) << "no window";
  const QImage window = Shot(id, false);
  ASSERT_FALSE(window.isNull());
  // White paper with the grey grid and nothing drawn.
  const QRect editor = EditorArea(window);
  ASSERT_TRUE(editor.isValid());
  int grey = 0, white = 0;
  for (int y = editor.top(); y <= editor.bottom(); ++y)
    for (int x = editor.left(); x <= editor.right(); ++x) {
      const QRgb c = window.pixel(x, y);
      if (qRed(c) > 240 && qGreen(c) > 240 && qBlue(c) > 240) ++white;
      else if (std::abs(qRed(c) - 127) < 12 && qRed(c) == qGreen(c)) ++grey;
    }
  EXPECT_GT(white, editor.width() * editor.height() * 9 / 10);
  EXPECT_GT(grey, 50);
  EXPECT_FALSE(EditorDarkBox(window).isValid());
}

}  // namespace
