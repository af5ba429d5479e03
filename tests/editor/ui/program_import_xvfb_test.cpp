// File | Import in the program as a user reaches it: the File menu by its keys, the import
// dialog given the name of a DXF drawing, the units question and the report answered with
// Enter; the drawing (a rectangle whose last corner misses by 0.01 mm, and a circle, far from
// the origin) then fills the editor of the untitled design, fitted and centred, in a
// screenshot.
#include <QFile>
#include <QGuiApplication>
#include <QStyleHints>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

#include "support/qt_application.h"
#include "support/running_program.h"

namespace {

class ProgramImport : public ::testing::Test {
protected:
  void SetUp() override { SetClassicDrawingPreferences(); }

  static void Keys(const QString& keys) { TypeKeys(keys); }
  static void Front(const QString& id) { BringToFront(id); }
  static QString WaitForWindow(const QString& title) { return WaitForWindowTitled(title); }

  TRunningProgram program;
  QTemporaryDir dir;
};

TEST_F(ProgramImport, TheMenuImportsADrawingFittedIntoTheUntitledDesign) {
  // A 200 x 100 mm rectangle at (1000, 500) with a circle of radius 30 in it.
  const QString file = dir.filePath("outline.dxf");
  {
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("0\nSECTION\n2\nHEADER\n9\n$INSUNITS\n70\n4\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n"
              "0\nLINE\n8\n0\n10\n1000\n20\n500\n11\n1200\n21\n500\n"
              "0\nLINE\n8\n0\n10\n1200\n20\n500\n11\n1200\n21\n600\n"
              "0\nLINE\n8\n0\n10\n1200\n20\n600\n11\n1000\n21\n600\n"
              "0\nLINE\n8\n0\n10\n1000\n20\n600\n11\n1000\n21\n500.01\n"
              "0\nCIRCLE\n8\n0\n10\n1100\n20\n550\n40\n30\n0\nENDSEC\n0\nEOF\n");
  }
  const QString id = program.Start({}, "^Tessaline - Untitled$");
  ASSERT_FALSE(id.isEmpty()) << "no window";
  const QImage empty = program.Shot(false);
  ASSERT_FALSE(empty.isNull());
  EXPECT_FALSE(EditorDarkBox(empty).isValid()) << "an empty design at first";

  Front(id);
  Keys("alt+f i");
  const QString dialog = WaitForWindow("^Import$");
  ASSERT_FALSE(dialog.isEmpty()) << "no import dialog\n" << program.Report("the Import dialog", program.ShotNow()).toStdString();
  Front(dialog);
  RunCommand("xdotool type --delay 10 '" + file + "'");
  Keys("Return");
  const QString units = WaitForWindow("^DXF Import$");
  ASSERT_FALSE(units.isEmpty()) << "no units question\n" << WindowList().toStdString();
  Front(units);
  Keys("Return");
  const QString report = WaitForWindow("^Information$");
  ASSERT_FALSE(report.isEmpty()) << "no report\n" << WindowList().toStdString();
  Front(report);
  Keys("Return");
  ASSERT_TRUE(WaitUntil([&] { return CommandOutput("xdotool search --onlyvisible --name '^Information$'").isEmpty(); },
                        kPictureMs))
      << WindowList().toStdString();

  // Fitted and centred: the rectangle takes 90 % of the editor's width (the extent with 1/30
  // margins fills 96 % of it), half as high; the circle's top is drawn, its centre is not.
  const QImage window = program.WaitForShot("the imported drawing fitted and centred", [](const QImage& shot) {
    const QRect area = EditorArea(shot), drawn = EditorDarkBox(shot);
    return area.isValid() && drawn.isValid() && std::abs(drawn.center().x() - area.center().x()) <= 3 &&
           drawn.width() > area.width() / 2;
  });
  ASSERT_FALSE(window.isNull());
  SaveBesideLog(window, "imported");
  const QRect editor = EditorArea(window);
  const QRect box = EditorDarkBox(window);
  ASSERT_TRUE(editor.isValid());
  ASSERT_TRUE(box.isValid());
  const double expectedWidth = 0.96 * editor.width() * 200.0 / (200.0 * 32.0 / 30.0);
  EXPECT_NEAR(box.width(), expectedWidth, 4.0);
  EXPECT_NEAR(box.height(), expectedWidth / 2.0, 4.0);
  EXPECT_NEAR(box.center().x(), editor.center().x(), 3.0);
  EXPECT_NEAR(box.center().y(), editor.center().y(), 3.0);
  const double mm = box.width() / 200.0;
  bool circleTop = false;
  for (int dy = -2; dy <= 2; ++dy)
    circleTop = circleTop || Dark(window.pixel(box.center().x(), static_cast<int>(box.center().y() - 30 * mm) + dy));
  EXPECT_TRUE(circleTop);
  EXPECT_FALSE(Dark(window.pixel(box.center().x(), box.center().y())));
  // The new design is the untitled one, modified (the caption's mark).
  EXPECT_TRUE(WaitUntil(
      [] { return !CommandOutput("xdotool search --onlyvisible --name '^Tessaline - Untitled\\*$'").isEmpty(); },
      kPictureMs))
      << WindowList().toStdString();
  EXPECT_TRUE(program.Running());
}

}  // namespace
