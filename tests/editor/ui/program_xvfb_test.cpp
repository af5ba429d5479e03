// The program as a user starts it: "tessaline design.zov" on an X screen of its own. The window
// is found with xdotool, photographed with ImageMagick's import and the design must fill its
// editor (below the tool bar and the rulers), fitted and centred; the window is then resized as
// a user would. Started plainly, it shows its splash, then its main window, where the Line
// button and two clicks draw a straight.
#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <QStyleHints>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "drawing/circular.h"
#include "drawing/collection.h"
#include "drawing/drawing_container.h"
#include "drawing/straight.h"
#include "support/qt_application.h"
#include "support/running_program.h"

namespace {

class Program : public ::testing::Test {
protected:
  // The pictures are read for dark lines on the 420 x 297 mm sheet.
  void SetUp() override { SetClassicDrawingPreferences(); }
  QString Start(const QStringList& arguments, const QString& title) { return program.Start(arguments, title); }
  QImage Shot(const QString&, bool needDark) { return program.Shot(needDark); }
  // Two clicks closer in time than the double-click time would be one double click: a gap the
  // input needs, not a wait for the program.
  static void PauseBeyondDoubleClick() { QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 100); }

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
  ASSERT_EQ(RunCommand("xdotool windowsize " + program.Id() + " 1200 860"), 0);
  const QImage larger = program.WaitForShot("the window 1200 pixels wide, its drawing centred again", [&](const QImage& shot) {
    const QRect area = EditorArea(shot), drawn = EditorDarkBox(shot);
    return shot.width() == 1200 && area.isValid() && drawn.isValid() &&
           std::abs(drawn.center().x() - area.center().x()) <= 3 && std::abs(drawn.center().y() - area.center().y()) <= 3;
  });
  ASSERT_EQ(larger.width(), 1200);
  const QRect largerEditor = EditorArea(larger);
  const QRect after = EditorDarkBox(larger);
  ASSERT_TRUE(after.isValid());
  EXPECT_NEAR(after.width(), box.width(), 3);
  EXPECT_NEAR(after.center().x(), largerEditor.center().x(), 3);
  EXPECT_NEAR(after.center().y(), largerEditor.center().y(), 3);
  EXPECT_TRUE(program.Running());
}

// The white and the grid's grey pixels of the editor's picture.
std::pair<int, int> WhiteAndGrey(const QImage& window, const QRect& editor) {
  int grey = 0, white = 0;
  for (int y = editor.top(); y <= editor.bottom(); ++y)
    for (int x = editor.left(); x <= editor.right(); ++x) {
      const QRgb c = window.pixel(x, y);
      if (qRed(c) > 240 && qGreen(c) > 240 && qBlue(c) > 240) ++white;
      else if (std::abs(qRed(c) - 127) < 12 && qRed(c) == qGreen(c)) ++grey;
    }
  return {white, grey};
}

TEST_F(Program, StartsWithAnEmptyEditor) {
  const QString id = Start({}, "^Tessaline - Untitled$");
  ASSERT_FALSE(id.isEmpty()) << "no window";
  // White paper with the grey grid (drawn once the view is fitted) and nothing drawn.
  const QImage window = program.WaitForShot("the editor's paper with its grid", [](const QImage& shot) {
    const QRect editor = EditorArea(shot);
    return editor.isValid() && WhiteAndGrey(shot, editor).second > 50;
  });
  ASSERT_FALSE(window.isNull());
  const QRect editor = EditorArea(window);
  ASSERT_TRUE(editor.isValid());
  const auto [white, grey] = WhiteAndGrey(window, editor);
  EXPECT_GT(white, editor.width() * editor.height() * 9 / 10);
  EXPECT_GT(grey, 50);
  EXPECT_FALSE(EditorDarkBox(window).isValid());
}

// The rows of text between two columns (the stacked buttons of a vertical tool bar), each as its
// first and last row.
std::vector<std::pair<int, int>> Rows(const QImage& image, int left, int right, int top, int bottom) {
  std::vector<std::pair<int, int>> rows;
  int gap = 100, start = -1, end = -1;
  for (int y = std::max(0, top); y <= bottom && y < image.height(); ++y) {
    bool dark = false;
    for (int x = std::max(0, left); x <= right && x < image.width() && !dark; ++x) dark = Dark(image.pixel(x, y));
    if (dark) {
      if (gap > 3) {
        if (start >= 0) rows.push_back({start, end});
        start = y;
      }
      end = y;
      gap = 0;
    } else {
      ++gap;
    }
  }
  if (start >= 0) rows.push_back({start, end});
  return rows;
}

TEST_F(Program, ShowsTheSplashThenTheWindowWhereAStraightIsDrawn) {
  // Another copy building its window holds the start lock: this one waits, showing its splash.
  const char* data = std::getenv("XDG_DATA_HOME");
  ASSERT_NE(data, nullptr);
  const QString folder = QString(data) + "/tessaline";
  ::mkdir(data, 0700);
  ::mkdir(folder.toLocal8Bit().constData(), 0700);
  const int lock = ::open((folder + "/MainFormCreateEvent").toLocal8Bit().constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(lock, 0);
  ASSERT_EQ(::flock(lock, LOCK_EX), 0);
  QString splash;
  const QString id = program.Start({}, "^Tessaline - Untitled$", [&](qint64 pid) {
    const QString search = "xdotool search --all --onlyvisible --pid " + QString::number(pid) +
                           " --name '^Tessaline - loading...$'";
    if (!WaitUntil([&] { return !(splash = CommandOutput(search)).isEmpty(); }, kProgramStartMs))
      ADD_FAILURE() << program.Report("the splash of pid " + QString::number(pid), QImage()).toStdString();
    ::close(lock);  // the other copy is done
    // The splash goes once the window is built (its window id may come back for another window).
    WaitUntil([&] { return CommandOutput(search).isEmpty(); }, kProgramStartMs);
  });
  EXPECT_FALSE(splash.isEmpty()) << "the splash while the window waits";
  ASSERT_FALSE(id.isEmpty()) << "no main window";
  EXPECT_EQ(CommandOutput("xdotool getwindowname " + id), "Tessaline - Untitled");
  EXPECT_TRUE(CommandOutput("xdotool search --onlyvisible --name '^Tessaline - loading...$'").isEmpty())
      << "the splash is gone";

  // The Line button: the second of the mode buttons stacked left of the editor.
  auto buttonRows = [](const QImage& shot) {
    const QRect area = EditorArea(shot);
    return area.isValid() ? Rows(shot, 0, area.left() - 25, 50, area.bottom()) : std::vector<std::pair<int, int>>();
  };
  const QImage before = program.WaitForShot("the mode buttons painted left of the editor",
                                            [&](const QImage& shot) { return buttonRows(shot).size() >= 9; });
  ASSERT_FALSE(before.isNull());
  const QRect editor = EditorArea(before);
  ASSERT_TRUE(editor.isValid());
  const auto rows = buttonRows(before);
  ASSERT_GE(rows.size(), 9u) << "Select Line Arc Spline Circle Rectangle Text Scroll Line Edit";
  const auto line = rows[1];
  int lineLeft = editor.left(), lineRight = 0;
  for (int x = 0; x < editor.left() - 25; ++x)
    for (int y = line.first; y <= line.second; ++y)
      if (Dark(before.pixel(x, y))) {
        lineLeft = std::min(lineLeft, x);
        lineRight = std::max(lineRight, x);
      }
  const QPoint button((lineLeft + lineRight) / 2, (line.first + line.second) / 2);
  // The program reads its input in order: the clicks that follow reach the editor in line mode.
  RunCommand(QString("xdotool mousemove --window %1 %2 %3 click 1").arg(program.Id()).arg(button.x()).arg(button.y()));
  PauseBeyondDoubleClick();

  // Two clicks draw a straight across the editor.
  const int y = editor.center().y() + 3;
  const int x0 = editor.left() + 300, x1 = editor.left() + 600;
  for (int row = y - 2; row <= y + 2; ++row)
    for (int x = x0; x <= x1; ++x) ASSERT_FALSE(Dark(before.pixel(x, row))) << "nothing drawn there yet";
  for (const int x : {x0, x1}) {
    RunCommand(QString("xdotool mousemove --window %1 %2 %3 click 1").arg(program.Id()).arg(x).arg(y));
    PauseBeyondDoubleClick();
  }
  // The new straight ends selected, in select mode: a click on empty paper lets it go.
  RunCommand(QString("xdotool mousemove --window %1 %2 %3 click 1").arg(program.Id()).arg(editor.left() + 40).arg(editor.top() + 40));
  auto darkColumns = [&](const QImage& shot) {
    int columns = 0;
    for (int x = x0 + 20; x <= x1 - 20; ++x) {
      bool dark = false;
      for (int row = y - 6; row <= y + 6 && !dark; ++row) dark = shot.valid(x, row) && Dark(shot.pixel(x, row));
      columns += dark ? 1 : 0;
    }
    return columns;
  };
  const QImage after = program.WaitForShot("the straight drawn dark from one click to the other",
                                           [&](const QImage& shot) { return darkColumns(shot) >= 255; });
  EXPECT_GE(darkColumns(after), 255) << "the straight, from one click to the other";
  const QRect box = EditorDarkBox(after);
  EXPECT_NEAR(box.left(), x0, 12);
  EXPECT_NEAR(box.right(), x1, 12);
  EXPECT_LE(box.height(), 13);
}

}  // namespace
