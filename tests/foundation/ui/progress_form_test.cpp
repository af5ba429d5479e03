/*
 * Drives a progress manager and checks the form it shows through the form's own widgets. Announced
 * work adds up to the bar's maximum, steps move its value, and the text given to Show lands in
 * both the label and the log. Most tests reach the form through FormOf, after Show has been
 * called.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTest>

#include "foundation/adv_thread.h"
#include "foundation/progress.h"
#include "foundation/ui/foundation_ui.h"
#include "foundation/ui/progress_form.h"
#include "ui/support/qt_application.h"
#include "support/worker.h"

namespace {

// Initialising this constant records the file name before main starts, which is how the Qt
// environment later knows to create the foundation's UI services.
const bool kFoundationUi = UseFoundationUi();

TProgressForm& FormOf(const CProgressManager& m) { return *dynamic_cast<TProgressForm*>(m.Window()); }

TEST(ProgressFormUi, SingleBarFormHidesTheSecondStage) {
  TProgressForm form(nullptr, 0);
  EXPECT_EQ(form.height(), 140);
  EXPECT_EQ(form.width(), 419);
  EXPECT_TRUE(form.ProgressBar2->isHidden());
  EXPECT_TRUE(form.ProgressCommentLabel2->isHidden());
  EXPECT_EQ(form.ProgressCommentLabel1->text(), "Please wait...");
  EXPECT_EQ(form.windowTitle(), "Progress");
}

TEST(ProgressFormUi, BarFillsToTheAnnouncedWorkAndNoFurther) {
  CProgressManager progress;
  progress.AddToMax(10);
  progress.AddToMax(5);
  progress.Show("Computing properties ...");
  // The announced work is 10 + 5 = 15, so 20 steps must stop at 15.
  progress.StepBy(20);
  TProgressForm& form = FormOf(progress);
  EXPECT_EQ(form.ProgressBar1->minimum(), 0);
  EXPECT_EQ(form.ProgressBar1->maximum(), 15);
  EXPECT_EQ(form.ProgressBar1->value(), 15);
  EXPECT_TRUE(form.isVisible());
  EXPECT_EQ(form.ProgressCommentLabel1->text(), "Computing properties ...");
  EXPECT_EQ(form.ProgressLogMemo->toPlainText(), "Computing properties ...");

  progress.Hide();
  EXPECT_FALSE(form.isVisible());
  EXPECT_TRUE(form.ProgressLogMemo->toPlainText().isEmpty());
}

TEST(ProgressFormUi, UserCannotCloseTheWindow) {
  CProgressManager progress;
  progress.Show("Working");
  TProgressForm& form = FormOf(progress);
  ASSERT_TRUE(form.isVisible());
  QTest::keyClick(&form, Qt::Key_Escape);
  QTest::keyClick(&form, Qt::Key_F4, Qt::AltModifier);
  EXPECT_FALSE(form.close());
  EXPECT_TRUE(form.isVisible());
}

TEST(ProgressFormUi, WorkerMovesTheBarThroughTheMainThread) {
  CProgressManager progress;
  Worker worker([&] {
    progress.AddToMax(4);
    progress.Show("Validating ...");
    for (int i = 0; i < 3; ++i) progress.StepBy(1);
  });
  // qWaitFor keeps processing main-thread events while the worker runs. Three of four announced
  // steps leave the bar at 3.
  EXPECT_TRUE(QTest::qWaitFor([&] { return worker.Finished(); }, 10000));
  EXPECT_EQ(FormOf(progress).ProgressBar1->value(), 3);
  EXPECT_EQ(FormOf(progress).ProgressCommentLabel1->text(), "Validating ...");
}

}  // namespace
