// Editing in the running program with a real pointer and keyboard (xdotool) on an X screen of
// its own: clicks, bands and drags seen in screenshots, the lock question, and two running
// copies that paste each other's lines through the system clipboard, which xclip reads and
// fills from outside.
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

#include "drawing/collection.h"
#include "drawing/drawing_container.h"
#include "drawing/stroke_font.h"
#include "drawing/straight.h"
#include "support/qt_application.h"
#include "support/running_program.h"

namespace {

constexpr const char* kPrivateFormat = "Remote Zov CAD Component";

bool Red(QRgb c) { return qRed(c) > 200 && qGreen(c) < 80 && qBlue(c) < 80; }

// How many pixels of the rectangle pass the test.
template <class Test>
int Count(const QImage& image, const QRect& area, Test test) {
  int n = 0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      if (image.valid(x, y) && test(image.pixel(x, y))) ++n;
  return n;
}

// The pixels of the area that differ between two pictures of the window.
int Changed(const QImage& before, const QImage& after, const QRect& area) {
  int n = 0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      if (before.valid(x, y) && after.valid(x, y) && before.pixel(x, y) != after.pixel(x, y)) ++n;
  return n;
}

// World millimetres to window pixels, from where a drawing of known extent shows.
class TMapping {
public:
  TMapping(const QRect& box, double minX, double minY, double maxX, double maxY)
      : box_(box), minX_(minX), minY_(minY), maxX_(maxX), maxY_(maxY) {}
  QPoint At(double x, double y) const {
    return QPoint(static_cast<int>(std::lround(box_.left() + (x - minX_) / (maxX_ - minX_) * box_.width())),
                  static_cast<int>(std::lround(box_.top() + (maxY_ - y) / (maxY_ - minY_) * box_.height())));
  }
  double PixelsPerMM() const { return box_.width() / (maxX_ - minX_); }

private:
  QRect box_;
  double minX_, minY_, maxX_, maxY_;
};

// A square of pixels about a point.
QRect Around(QPoint p, int half) { return QRect(p.x() - half, p.y() - half, 2 * half + 1, 2 * half + 1); }

class ProgramEditing : public ::testing::Test {
protected:
  // The pictures are read on the 420 x 297 mm sheet with dark lines; the arrow keys move 1 mm.
  void SetUp() override { SetClassicDrawingPreferences(); }
  void TearDown() override {
    // The helper processes this test started, by their ids.
    for (QProcess* helper : helpers) {
      helper->kill();
      helper->waitForFinished(3000);
      delete helper;
    }
  }
  // A design with two lines and a text (inside the lines' extent), saved for the program.
  QString Design(bool locked) {
    const QString file = dir.filePath(locked ? "locked.zov" : "design.zov");
    CMachineCollectionDrawingContainer design;
    for (int i = 0; i < 6; ++i) design.AddContainer();
    CDrawingContainer* top = design.GetContainer(0);
    top->AddStraight(true, T2DPoint{0, 0}, T2DPoint{100, 0});
    top->AddStraight(true, T2DPoint{150, -50}, T2DPoint{150, 50});
    top->AddText(false, false, T2DPoint{0, 30}, 10.0, "HI", &RomanStrokeFont, true);
    design.Locked = locked;
    EXPECT_TRUE(design.SaveToFile(file.toStdString()));
    return file;
  }
  static int Xdo(const QString& id, const QString& command) {
    return RunCommand("xdotool " + command.arg(id));
  }
  static void MoveTo(const QString& id, QPoint p) {
    RunCommand(QString("xdotool mousemove --window %1 %2 %3").arg(id).arg(p.x()).arg(p.y()));
  }
  // A click, and a wait longer than the double-click time, so that the next press is its own.
  static void Click(const QString& id, QPoint p) {
    MoveTo(id, p);
    RunCommand("xdotool click 1");
    QTest::qWait(600);
  }
  // A drag in small steps, held longer than a short gesture.
  static void Drag(const QString& id, QPoint from, QPoint to) {
    MoveTo(id, from);
    RunCommand("xdotool mousedown 1");
    const int steps = 10;
    for (int i = 1; i <= steps; ++i) {
      MoveTo(id, from + (to - from) * i / steps);
      QTest::qWait(30);
    }
    QTest::qWait(300);
    RunCommand("xdotool mouseup 1");
    QTest::qWait(300);
  }
  static void Keys(const QString& keys) {
    RunCommand("xdotool key --delay 30 " + keys);
    QTest::qWait(300);
  }
  // Puts the program's window on top and gives it the keyboard (there is no window manager).
  static void Front(TRunningProgram& program) {
    Xdo(program.Id(), "windowraise %1");
    Xdo(program.Id(), "windowfocus --sync %1");
    QTest::qWait(200);
  }
  // xclip serving a file to the clipboard as the given type until the test ends.
  void Offer(const QByteArray& bytes, const QString& type) {
    const QString file = dir.filePath("offer" + QString::number(helpers.size()));
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes);
    out.close();
    auto* helper = new QProcess;
    QStringList arguments{"-quiet", "-selection", "clipboard"};
    if (!type.isEmpty()) arguments << "-t" << type;
    arguments << "-i" << file;
    helper->start("xclip", arguments);
    ASSERT_TRUE(helper->waitForStarted(5000));
    helpers.push_back(helper);
    QTest::qWait(300);
  }

  QTemporaryDir dir;
  std::vector<QProcess*> helpers;
};

TEST_F(ProgramEditing, ClicksBandsAndDragsSelectAndMoveLines) {
  TRunningProgram program;
  const QString id = program.Start({Design(false)}, "Tessaline - ");
  ASSERT_FALSE(id.isEmpty());
  const QImage start = program.Shot(true);
  const QRect box = EditorDarkBox(start);
  ASSERT_TRUE(box.isValid());
  const TMapping map(box, 0, -50, 150, 50);
  ASSERT_GT(map.PixelsPerMM(), 3.0);

  // A click on the first line: highlighted, with the frame's handles 10 pixels out.
  Click(id, map.At(30, 0));
  QImage shot = program.ShotNow();
  EXPECT_GT(Count(shot, Around(map.At(30, 0), 2), Red), 0);
  EXPECT_GT(Count(shot, Around(map.At(100, 0) + QPoint(10, 0), 3), Dark), 10) << "right-middle handle";
  EXPECT_EQ(Count(shot, Around(map.At(150, 20), 2), Red), 0) << "the other line is not selected";

  // Dragged 40 pixels down, and back with Ctrl+Z.
  Drag(id, map.At(30, 0), map.At(30, 0) + QPoint(0, 40));
  shot = program.ShotNow();
  EXPECT_GT(Count(shot, Around(map.At(30, 0) + QPoint(0, 40), 2), Red), 0);
  EXPECT_EQ(Count(shot, Around(map.At(30, 0), 2), Red), 0);
  Keys("ctrl+z");
  shot = program.ShotNow();
  EXPECT_GT(Count(shot, Around(map.At(30, 0), 2), Red), 0);

  // A band from below right to above left around the second line only (the window shows the
  // drawing up to about x = 158).
  Drag(id, map.At(156, -55), map.At(140, 55));
  shot = program.ShotNow();
  EXPECT_GT(Count(shot, Around(map.At(150, 20), 2), Red), 0);
  EXPECT_EQ(Count(shot, Around(map.At(30, 0), 2), Red), 0);
  EXPECT_GT(Count(shot, Around(map.At(30, 0), 2), Dark), 0);
  EXPECT_TRUE(program.Running());
}

TEST_F(ProgramEditing, ALockedDesignAsksBeforeAChange) {
  TRunningProgram program;
  const QString id = program.Start({Design(true)}, "Tessaline - ");
  ASSERT_FALSE(id.isEmpty());
  const TMapping map(EditorDarkBox(program.Shot(true)), 0, -50, 150, 50);
  Click(id, map.At(30, 0));
  RunCommand("xdotool key Delete");
  const QString question = CommandOutput("timeout 10 xdotool search --sync --onlyvisible --name '^Confirmation$'");
  ASSERT_FALSE(question.isEmpty()) << "the lock question";
  // Cancel is the default: Return keeps the line.
  RunCommand("xdotool windowfocus --sync " + question.split('\n').first() + " key Return");
  QTest::qWait(500);
  const QImage shot = program.ShotNow();
  EXPECT_GT(Count(shot, Around(map.At(30, 0), 2), Red), 0) << "still there, still selected";
  EXPECT_TRUE(CommandOutput("xdotool search --onlyvisible --name '^Confirmation$'").isEmpty());
}

TEST_F(ProgramEditing, TwoRunningCopiesPasteEachOthersLines) {
  TRunningProgram first, second;
  const QString a = first.Start({Design(false)}, "Tessaline - ");
  ASSERT_FALSE(a.isEmpty());
  const TMapping mapA(EditorDarkBox(first.Shot(true)), 0, -50, 150, 50);
  const QString b = second.Start({}, "^Tessaline - Untitled$");
  ASSERT_FALSE(b.isEmpty());
  const QImage empty = second.Shot(false);
  ASSERT_FALSE(empty.isNull());
  // The second copy shows its empty drawing window (420 x 297 mm) fitted by height.
  const QRect editorB = EditorArea(empty);
  ASSERT_TRUE(editorB.isValid());
  const double s = 0.96 * editorB.height() / 297.0;
  auto atB = [&](double x, double y) {
    return QPoint(static_cast<int>(std::lround(editorB.left() + editorB.width() / 2.0 + (x - 210.0) * s)),
                  static_cast<int>(std::lround(editorB.top() + editorB.height() / 2.0 - (y - 148.5) * s)));
  };

  // Copy everything in the first: both formats on the system clipboard.
  Front(first);
  Click(a, mapA.At(75, 40));
  Keys("ctrl+a ctrl+c");
  const QString targets = CommandOutput("xclip -o -selection clipboard -t TARGETS");
  EXPECT_TRUE(targets.split('\n').contains(kPrivateFormat)) << targets.toStdString();
  EXPECT_TRUE(targets.split('\n').contains("text/plain")) << targets.toStdString();
  EXPECT_EQ(CommandOutput("xclip -o -selection clipboard -t text/plain"), "HI");

  // Paste into the second: the lines arrive selected, where they were copied from.
  Front(second);
  Click(b, atB(300, 200));
  Keys("ctrl+v");
  QImage shot = second.ShotNow();
  EXPECT_GT(Count(shot, Around(atB(25, 0), 3), Red), 0) << "the first line";
  EXPECT_GT(Count(shot, Around(atB(150, 30), 3), Red), 0) << "the second line";
  // Moved 20 mm to the left with the arrow key and copied back into the first.
  Keys("--repeat 20 Left");
  Keys("ctrl+c");
  Front(first);
  Click(first.Id(), mapA.At(75, 40));
  Keys("ctrl+v");
  shot = first.ShotNow();
  EXPECT_GT(Count(shot, Around(mapA.At(150 - 20, 30), 2), Red), 0) << "the pasted copy, 20 mm on";
  EXPECT_GT(Count(shot, Around(mapA.At(150, 30), 2), Dark), 0) << "the original beside it";

  // Plain text from another program: one stroke text per line down from the window's top.
  Offer("alpha\nbeta", "");
  Front(second);
  Click(b, atB(300, 200));
  const QImage before = second.ShotNow();
  const QRect texts(atB(10, 296), atB(40, 287));
  EXPECT_EQ(Count(before, texts, Dark), 0);
  Keys("ctrl+v");
  const QImage withTexts = second.ShotNow();
  // Drawn as their machine draws them (the comment's grey), wherever they are.
  EXPECT_GT(Changed(before, withTexts, texts), 20);

  // Drawing data that does not read: nothing pasted, nothing said, nothing left to undo.
  Offer(QByteArray("\x01\x00\x00\x00garbage that is no drawing", 30), kPrivateFormat);
  EXPECT_TRUE(CommandOutput("xclip -o -selection clipboard -t TARGETS").contains(kPrivateFormat));
  Front(second);
  Keys("ctrl+v");
  const QImage afterBad = second.ShotNow();
  EXPECT_EQ(afterBad, withTexts);
  EXPECT_TRUE(CommandOutput("xdotool search --onlyvisible --name '^Error$'").isEmpty());
  // The last step is still the texts' paste.
  Keys("ctrl+z");
  EXPECT_EQ(Changed(before, second.ShotNow(), texts), 0);
  EXPECT_TRUE(first.Running() && second.Running());
}

}  // namespace
