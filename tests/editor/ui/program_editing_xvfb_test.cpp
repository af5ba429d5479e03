// Editing in the running program with a real pointer and keyboard (xdotool) on an X screen of
// its own: clicks, bands and drags seen in screenshots, the lock question, and two running
// copies that paste each other's lines through the system clipboard, which xclip reads and
// fills from outside.
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QStyleHints>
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
  // The program reads its input in order, so an action needs no wait of its own: what it must
  // show is awaited in a screenshot (TRunningProgram::WaitForShot). The pauses below are what
  // the input itself needs, not waits for the program.
  static void MoveTo(const QString& id, QPoint p) {
    RunCommand(QString("xdotool mousemove --window %1 %2 %3").arg(id).arg(p.x()).arg(p.y()));
  }
  // A click, and a gap longer than the double-click time, so that the next press is its own.
  static void Click(TRunningProgram& program, QPoint p) {
    MoveTo(program.Id(), p);
    RunCommand("xdotool click 1");
    QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 100);
  }
  // A drag in small steps, held longer than a short gesture (a short press and release is a
  // click).
  static void Drag(TRunningProgram& program, QPoint from, QPoint to) {
    MoveTo(program.Id(), from);
    RunCommand("xdotool mousedown 1");
    const int steps = 10;
    for (int i = 1; i <= steps; ++i) {
      MoveTo(program.Id(), from + (to - from) * i / steps);
      QTest::qWait(30);
    }
    QTest::qWait(300);
    RunCommand("xdotool mouseup 1");
  }
  static void Keys(const QString& keys) { TypeKeys(keys); }
  // Puts the program's window on top and gives it the keyboard (there is no window manager).
  static void Front(TRunningProgram& program) { BringToFront(program.Id()); }
  // The bytes of the clipboard in that format, xclip's own when none is named (a checksum of
  // them); empty when it has none.
  static QString ClipboardSum(const QString& type) {
    return CommandOutput("f=$(mktemp) && xclip -o -selection clipboard" + (type.isEmpty() ? QString() : " -t '" + type + "'") +
                         " > \"$f\" && md5sum < \"$f\"; r=$?; rm -f \"$f\"; exit $r");
  }
  // Waits until the clipboard offers that format.
  static bool ClipboardOffers(const QString& type) {
    return WaitUntil([&] { return CommandOutput("xclip -o -selection clipboard -t TARGETS").split('\n').contains(type); },
                     kPictureMs);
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
    ASSERT_TRUE(helper->waitForStarted(kPictureMs));
    helpers.push_back(helper);
    // Served once the clipboard gives these bytes back.
    const QString sum = CommandOutput("md5sum < '" + file + "'");
    ASSERT_TRUE(WaitUntil([&] { return ClipboardSum(type) == sum; }, kPictureMs)) << "xclip took the clipboard";
  }

  QTemporaryDir dir;
  std::vector<QProcess*> helpers;
};

TEST_F(ProgramEditing, ClicksBandsAndDragsSelectAndMoveLines) {
  TRunningProgram program;
  ASSERT_FALSE(program.Start({Design(false)}, "Tessaline - ").isEmpty());
  const QImage start = program.Shot(true);
  const QRect box = EditorDarkBox(start);
  ASSERT_TRUE(box.isValid());
  const TMapping map(box, 0, -50, 150, 50);
  ASSERT_GT(map.PixelsPerMM(), 3.0);

  // A click on the first line: highlighted, with the frame's handles 10 pixels out.
  Click(program, map.At(30, 0));
  QImage shot = program.WaitForShot("the first line highlighted with its frame", [&](const QImage& s) {
    return Count(s, Around(map.At(30, 0), 2), Red) > 0 && Count(s, Around(map.At(100, 0) + QPoint(10, 0), 3), Dark) > 10;
  });
  EXPECT_GT(Count(shot, Around(map.At(30, 0), 2), Red), 0);
  EXPECT_GT(Count(shot, Around(map.At(100, 0) + QPoint(10, 0), 3), Dark), 10) << "right-middle handle";
  EXPECT_EQ(Count(shot, Around(map.At(150, 20), 2), Red), 0) << "the other line is not selected";

  // Dragged 40 pixels down, and back with Ctrl+Z.
  Drag(program, map.At(30, 0), map.At(30, 0) + QPoint(0, 40));
  shot = program.WaitForShot("the first line 40 pixels lower", [&](const QImage& s) {
    return Count(s, Around(map.At(30, 0) + QPoint(0, 40), 2), Red) > 0 && Count(s, Around(map.At(30, 0), 2), Red) == 0;
  });
  EXPECT_GT(Count(shot, Around(map.At(30, 0) + QPoint(0, 40), 2), Red), 0);
  EXPECT_EQ(Count(shot, Around(map.At(30, 0), 2), Red), 0);
  Keys("ctrl+z");
  shot = program.WaitForShot("the first line back where it was", [&](const QImage& s) {
    return Count(s, Around(map.At(30, 0), 2), Red) > 0;
  });
  EXPECT_GT(Count(shot, Around(map.At(30, 0), 2), Red), 0);

  // A band from below right to above left around the second line only (the window shows the
  // drawing up to about x = 158).
  Drag(program, map.At(156, -55), map.At(140, 55));
  shot = program.WaitForShot("the second line selected by the band, the first let go", [&](const QImage& s) {
    return Count(s, Around(map.At(150, 20), 2), Red) > 0 && Count(s, Around(map.At(30, 0), 2), Red) == 0;
  });
  EXPECT_GT(Count(shot, Around(map.At(150, 20), 2), Red), 0);
  EXPECT_EQ(Count(shot, Around(map.At(30, 0), 2), Red), 0);
  EXPECT_GT(Count(shot, Around(map.At(30, 0), 2), Dark), 0);
  EXPECT_TRUE(program.Running());
}

TEST_F(ProgramEditing, ALockedDesignAsksBeforeAChange) {
  TRunningProgram program;
  ASSERT_FALSE(program.Start({Design(true)}, "Tessaline - ").isEmpty());
  const TMapping map(EditorDarkBox(program.Shot(true)), 0, -50, 150, 50);
  Click(program, map.At(30, 0));
  program.WaitForShot("the first line selected", [&](const QImage& s) { return Count(s, Around(map.At(30, 0), 2), Red) > 0; });
  RunCommand("xdotool key Delete");
  const QString findQuestion = "xdotool search --onlyvisible --name '^Confirmation$'";
  QString question;
  if (!WaitUntil([&] { return !(question = CommandOutput(findQuestion)).isEmpty(); }, kPictureMs))
    ADD_FAILURE() << program.Report("the window 'Confirmation'", QImage()).toStdString();
  ASSERT_FALSE(question.isEmpty()) << "the lock question";
  // Cancel is the default: Return keeps the line.
  RunCommand("xdotool windowfocus --sync " + question.split('\n').first() + " key Return");
  EXPECT_TRUE(WaitUntil([&] { return CommandOutput(findQuestion).isEmpty(); }, kPictureMs)) << "the question closes";
  const QImage shot = program.Settled("the editor once the question closed");
  EXPECT_GT(Count(shot, Around(map.At(30, 0), 2), Red), 0) << "still there, still selected";
}

TEST_F(ProgramEditing, TwoRunningCopiesPasteEachOthersLines) {
  TRunningProgram first, second;
  const QString a = first.Start({Design(false)}, "Tessaline - ");
  ASSERT_FALSE(a.isEmpty());
  const TMapping mapA(EditorDarkBox(first.Shot(true)), 0, -50, 150, 50);
  const QString b = second.Start({}, "^Tessaline - Untitled$");
  ASSERT_FALSE(b.isEmpty());
  ASSERT_FALSE(second.Shot(false).isNull());
  // The second copy shows its empty drawing window (420 x 297 mm) fitted by height. A loaded
  // machine may show the window before its last layout: the editor's place is read again from
  // every screenshot looked at, and from a settled one before a click.
  QRect editorB = EditorArea(second.Settled("the second copy's empty window"));
  ASSERT_TRUE(editorB.isValid());
  auto seen = [&](const QImage& shot) {
    if (const QRect area = EditorArea(shot); area.isValid()) editorB = area;
    return true;
  };
  auto atB = [&](double x, double y) {
    const double s = 0.96 * editorB.height() / 297.0;
    return QPoint(static_cast<int>(std::lround(editorB.left() + editorB.width() / 2.0 + (x - 210.0) * s)),
                  static_cast<int>(std::lround(editorB.top() + editorB.height() / 2.0 - (y - 148.5) * s)));
  };

  // Copy everything in the first: both formats on the system clipboard.
  Front(first);
  Click(first, mapA.At(75, 40));
  Keys("ctrl+a ctrl+c");
  ASSERT_TRUE(ClipboardOffers(kPrivateFormat)) << first.Report("the first copy's lines on the clipboard", QImage()).toStdString();
  const QString targets = CommandOutput("xclip -o -selection clipboard -t TARGETS");
  EXPECT_TRUE(targets.split('\n').contains(kPrivateFormat)) << targets.toStdString();
  EXPECT_TRUE(targets.split('\n').contains("text/plain")) << targets.toStdString();
  EXPECT_EQ(CommandOutput("xclip -o -selection clipboard -t text/plain"), "HI");

  // Paste into the second: the lines arrive selected, where they were copied from.
  Front(second);
  seen(second.Settled("the second copy in front"));
  Click(second, atB(300, 200));
  Keys("ctrl+v");
  QImage shot = second.WaitForShot("both lines pasted, selected", [&](const QImage& s) {
    return seen(s) && Count(s, Around(atB(25, 0), 3), Red) > 0 && Count(s, Around(atB(150, 30), 3), Red) > 0;
  });
  EXPECT_GT(Count(shot, Around(atB(25, 0), 3), Red), 0) << "the first line";
  EXPECT_GT(Count(shot, Around(atB(150, 30), 3), Red), 0) << "the second line";
  // Moved 20 mm to the left with the arrow key and copied back into the first.
  Keys("--repeat 20 Left");
  second.WaitForShot("the pasted lines 20 mm to the left", [&](const QImage& s) {
    return seen(s) && Count(s, Around(atB(130, 30), 3), Red) > 0 && Count(s, Around(atB(150, 30), 1), Red) == 0;
  });
  const QString copied = ClipboardSum(kPrivateFormat);
  Keys("ctrl+c");
  EXPECT_TRUE(WaitUntil([&] { return ClipboardSum(kPrivateFormat) != copied; }, kPictureMs)) << "the moved lines copied";
  Front(first);
  Click(first, mapA.At(75, 40));
  Keys("ctrl+v");
  shot = first.WaitForShot("the moved copy pasted beside the original", [&](const QImage& s) {
    return Count(s, Around(mapA.At(150 - 20, 30), 2), Red) > 0;
  });
  EXPECT_GT(Count(shot, Around(mapA.At(150 - 20, 30), 2), Red), 0) << "the pasted copy, 20 mm on";
  EXPECT_GT(Count(shot, Around(mapA.At(150, 30), 2), Dark), 0) << "the original beside it";

  // Plain text from another program: one stroke text per line down from the window's top.
  Offer("alpha\nbeta", "");
  Front(second);
  seen(second.Settled("the second copy in front again"));
  Click(second, atB(300, 200));
  const QImage before = second.WaitForShot("the second copy's lines let go by the click", [&](const QImage& s) {
    return seen(s) && Count(s, Around(atB(130, 30), 3), Red) == 0 && Count(s, Around(atB(130, 30), 3), Dark) > 0;
  });
  const QRect texts(atB(10, 296), atB(40, 287));
  EXPECT_EQ(Count(before, texts, Dark), 0);
  Keys("ctrl+v");
  // Drawn as their machine draws them (the comment's grey), wherever they are.
  const QImage withTexts = second.WaitForShot("the texts pasted at the window's top", [&](const QImage& s) {
    return Changed(before, s, texts) > 20;
  });
  EXPECT_GT(Changed(before, withTexts, texts), 20);

  // Drawing data that does not read: nothing pasted, nothing said, nothing left to undo.
  Offer(QByteArray("\x01\x00\x00\x00garbage that is no drawing", 30), kPrivateFormat);
  EXPECT_TRUE(CommandOutput("xclip -o -selection clipboard -t TARGETS").contains(kPrivateFormat));
  Front(second);
  Keys("ctrl+v");
  // The last step is still the texts' paste: once Ctrl+Z, read after the refused paste, takes
  // the texts away, the paste was read and added nothing.
  Keys("ctrl+z");
  const QImage undone = second.WaitForShot("the texts taken away again by Ctrl+Z", [&](const QImage& s) {
    return Changed(before, s, texts) == 0;
  });
  EXPECT_EQ(Changed(before, undone, texts), 0);
  EXPECT_TRUE(CommandOutput("xdotool search --onlyvisible --name '^Error$'").isEmpty());
  EXPECT_TRUE(first.Running() && second.Running());
}

}  // namespace
