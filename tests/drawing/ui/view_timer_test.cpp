// The change timer of a view on the Qt event loop: a burst of records gives one notification.
#include <QCoreApplication>
#include <QTest>

#include <gtest/gtest.h>

#include "drawing/drawing_classes.h"
#include "drawing/drawing_container.h"
#include "drawing/straight.h"
#include "drawing/ui/qt_view_timer.h"

// Runs a view on a real Qt event loop, where three additions recorded back to back must reach
// OnChange as one call. The timer factory is installed before the view is built, because the view
// already holds its ChangeTimer after construction.
TEST(QtViewTimer, BurstOfRecordsGivesOneNotification) {
  int argc = 1;
  char name[] = "view_timer_test";
  char* argv[] = {name, nullptr};
  QCoreApplication app(argc, argv);
  RegisterDrawingClasses();
  InstallQtViewTimers();
  {
    CDrawingContainer view(nullptr);
    ASSERT_NE(dynamic_cast<TQtViewTimer*>(view.ChangeTimer.get()), nullptr);
    view.UndoEnabled = true;
    int notifications = 0;
    view.OnChange = [&](CDrawingContainer*) { ++notifications; };
    for (int i = 0; i < 3; ++i) {
      CStraight* s = view.AddStraight(true, T2DPoint{0, double(i)}, T2DPoint{1, double(i)});
      view.UndoRecordObjAdded(s, true);
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return notifications > 0; }, 5000));
    // The first wait ends at the first notification, so these extra milliseconds let a second one
    // show itself.
    QTest::qWait(120);
    EXPECT_EQ(notifications, 1);
    EXPECT_FALSE(view.ChangeTimer->GetEnabled());
  }
  SetViewTimerFactory(nullptr);
}
