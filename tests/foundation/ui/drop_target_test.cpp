/*
 * Checks that a window receives dropped files through a drop helper and that widgets are fitted
 * into the screen's work area. The drop tests send the enter and drop events straight to the
 * widget and watch the callback, which fires only while the helper is active and the data names
 * local files. The fitting tests compute positions from the actual work area, so they hold for any
 * screen size.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

#include "foundation/ui/drag_drop.h"
#include "foundation/ui/work_area_fit.h"

namespace {

// Drags the data onto the widget and drops it; true when the widget took the drop.
bool DragAndDrop(QWidget& target, QMimeData& data) {
  // A drag enters before it drops, and both events must be accepted to count. sendEvent returns
  // after the widget has handled the event, so its state can be read at once.
  QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&target, &enter);
  QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&target, &drop);
  return drop.isAccepted() && enter.isAccepted();
}

struct Drops {
  int events = 0;
  int count = 0;
  QStringList names;
};

TEST(DropTarget, DroppedFilesArriveWholeAndInOrder) {
  QWidget window;
  TDragDrop drop(&window);
  EXPECT_FALSE(window.acceptDrops());
  drop.setactive(true);
  EXPECT_TRUE(window.acceptDrops());
  Drops seen;
  drop.onfilesdropped = [&](int n, const QStringList& list) {
    ++seen.events;
    seen.count = n;
    seen.names = list;
  };
  // 5 + 300 + 4 = 309 characters, to show that a long path arrives uncut.
  const QString longName = "/tmp/" + QString(300, 'd') + ".zov";
  const QStringList files = {"/home/u/b.zov", longName, QString::fromUtf8("/home/u/Zahnrad \u00fc.dxf")};
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(files[0]), QUrl::fromLocalFile(files[1]), QUrl::fromLocalFile(files[2])});
  EXPECT_TRUE(DragAndDrop(window, data));
  EXPECT_EQ(seen.events, 1);
  EXPECT_EQ(seen.count, 3);
  EXPECT_EQ(seen.names, files);
  EXPECT_EQ(drop.Files(), files);
}

TEST(DropTarget, NothingHappensWithoutFilesOrWhenInactive) {
  QWidget window;
  TDragDrop drop(&window);
  int events = 0;
  drop.onfilesdropped = [&](int, const QStringList&) { ++events; };
  QMimeData files;
  files.setUrls({QUrl::fromLocalFile("/tmp/a.zov")});
  DragAndDrop(window, files);
  EXPECT_EQ(events, 0) << "inactive";

  drop.setactive(true);
  QMimeData text;
  text.setText("not a file");
  EXPECT_FALSE(DragAndDrop(window, text));
  QMimeData web;
  // A web address is a URL but no local file, so it is refused like plain text.
  web.setUrls({QUrl("https://example.com/a.zov")});
  EXPECT_FALSE(DragAndDrop(window, web));
  EXPECT_EQ(events, 0);

  TDragDrop orphan(nullptr);  // no window: does nothing
  orphan.setactive(true);
  EXPECT_TRUE(orphan.GetActive());
}

TEST(WorkAreaFit, FormsAreMovedAndShrunkIntoTheWorkArea) {
  QWidget probe;
  const TRect area = WorkAreaOf(&probe);
  const int areaW = area.Right - area.Left, areaH = area.Bottom - area.Top;

  QWidget inside;
  inside.setGeometry(area.Left + 10, area.Top + 10, 200, 100);
  EXPECT_FALSE(FitControlToWorkArea(&inside));
  EXPECT_EQ(inside.geometry(), QRect(area.Left + 10, area.Top + 10, 200, 100));

  QWidget overhanging;
  // Sticks out by 200 to the right and 150 below. It fits by size, so it is only moved.
  overhanging.setGeometry(area.Right - 100, area.Bottom - 50, 300, 200);
  EXPECT_TRUE(FitControlToWorkArea(&overhanging));
  EXPECT_EQ(overhanging.geometry(), QRect(area.Right - 300, area.Bottom - 200, 300, 200));

  QWidget left;
  left.setGeometry(area.Left - 20, area.Top + 5, 300, 200);
  EXPECT_TRUE(FitControlToWorkArea(&left));
  EXPECT_EQ(left.x(), area.Left);
  EXPECT_EQ(left.width(), 300);

  QWidget tallSizeable;
  // Taller than the area by 150, so moving can't help and the height is cut to the area's.
  tallSizeable.setGeometry(area.Left, area.Top, 200, areaH + 150);
  EXPECT_TRUE(FitControlToWorkArea(&tallSizeable));
  EXPECT_EQ(tallSizeable.geometry(), QRect(area.Left, area.Top, 200, areaH));

  QWidget tallFixed;
  // A fixed size can't be shrunk; the widget keeps its full height and stays at the area's top
  // left.
  tallFixed.setFixedSize(200, areaH + 150);
  tallFixed.move(area.Left, area.Top);
  FitControlToWorkArea(&tallFixed);
  EXPECT_EQ(tallFixed.geometry(), QRect(area.Left, area.Top, 200, areaH + 150));
  (void)areaW;
}

}  // namespace
