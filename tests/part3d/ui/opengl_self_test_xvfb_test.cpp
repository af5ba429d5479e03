// The OpenGL self-test wizard on an X screen (Mesa): its built-in design, its steps and buttons
// with their texts, the preview it opens and closes, and the ways it ends.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <set>


#include "drawing/circular.h"
#include "drawing/collection.h"
#include "drawing/drawing_container.h"
#include "editor/editor_control.h"
#include "editor/ui/editor_panel.h"
#include "foundation/adv_thread.h"
#include "foundation/streams.h"
#include "part3d/ui/opengl_error_form.h"
#include "part3d/ui/opengl_self_test.h"
#include "part3d/ui/render_viewer_form.h"
#include "support/machined_design.h"

namespace {

// An upper limit in milliseconds for building the model and for the threads to end; qWaitFor
// returns as soon as its condition holds.
constexpr int kBuildMs = 60000;

// Asks whether the widget would show if its window did, so the answer does not depend on the
// window itself being on screen.
bool Shown(const QWidget* w) { return w->isVisibleTo(w->window()); }

// The Top view's items and their box, as the editor holds them.
QRectF DrawingBox(TTestOGL& wizard) {
  CDrawingContainer* view = wizard.Editor().GetCurrDrawingContainer();
  // Without a current view the rectangle is null and not valid, which the ASSERT on the built box
  // catches before any step is compared.
  if (view == nullptr) return QRectF();
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  view->GetDrawingExtent(x0, y0, x1, y1);
  return QRectF(QPointF(x0, y0), QPointF(x1, y1));
}

}  // namespace

TEST(OpenGLSelfTest, TheBuiltInDesignHoldsFourMillShapesInTheTopView) {
  const std::vector<std::uint8_t> bytes = SelfTestDesign();
  // Guards the next line, which reads the first five bytes.
  ASSERT_GT(bytes.size(), 8u);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 5), kDesignMagic);
  CMachineCollectionDrawingContainer design;
  TMemoryStream stream(bytes);
  // Zero is the result expected of a successful load.
  ASSERT_EQ(design.LoadFromStream(&stream), 0);
  ASSERT_EQ(design.GetCount(), 6);
  // Four shapes: the circle alone, the square, the oval (two straights, two arcs) and the
  // diamond as groups; every line a mill line.
  CDrawingContainer* top = design.GetContainer(0);
  // A set, because the lines of one group share a root: 13 lines come down to 4 entries.
  std::set<CDrawingPrim*> shapes;
  int circles = 0, arcs = 0;
  for (int i = 0; i < top->GraphObjList->GetCount(); ++i) {
    CGraphic* line = (*top->GraphObjList)[i];
    EXPECT_EQ(line->MachineType, machined_design::kMillType);
    CDrawingPrim* root = CGraphic::GetRootGroupOf(line);
    // The circle belongs to no group, so it stands for itself.
    shapes.insert(root != nullptr ? root : line);
    circles += dynamic_cast<CCircle*>(line) != nullptr ? 1 : 0;
    arcs += dynamic_cast<CArc*>(line) != nullptr ? 1 : 0;
  }
  EXPECT_EQ(shapes.size(), 4u);
  // The circle, then four lines each for the square, the oval and the diamond: 13 in all.
  EXPECT_EQ(top->GraphObjList->GetCount(), 1 + 4 + 4 + 4);
  EXPECT_EQ(circles, 1);
  EXPECT_EQ(arcs, 2);
  for (int v = 1; v < 6; ++v) EXPECT_EQ(design.GetContainer(v)->GraphObjList->GetCount(), 0) << v;
}

TEST(OpenGLSelfTest, StepsButtonsAndTexts) {
  TTestOGL wizard;
  wizard.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&wizard));
  EXPECT_EQ(wizard.windowTitle(), "Tessaline");
  EXPECT_EQ(wizard.size(), QSize(383, 304));
  EXPECT_EQ(wizard.BottomPanel()->height(), 103);
  const auto label = [&](const char* name) { return wizard.WelcomeScreenPanel()->findChild<QLabel*>(name)->text(); };
  EXPECT_EQ(label("Label2"), "Welcome to Tessaline!");
  EXPECT_EQ(label("Label3"), "This wizard determines if your video card driver software is working properly.");
  EXPECT_EQ(label("Label1"), "For this software to work your video driver must be working properly.");
  EXPECT_EQ(label("Label4"), "Press Next to start.");
  EXPECT_EQ(wizard.ErrorBtn()->text(), "&Error");
  EXPECT_EQ(wizard.BackBtn()->text(), "<< &Back");
  EXPECT_EQ(wizard.CancelBtn()->text(), "Cancel");

  // Each row: the state after the button; step 4 is the end.
  struct Row {
    // Empty in the first row: nothing is pressed and the wizard is checked as it opens.
    const char* press;
    int step;
    bool welcome, memo, error, back, editor, cancel, preview;
    const char* next;
    const char* text;
  };
  // The walk is 1, 2, 1, 2, 3, 2, 3, so each step is also reached by going back where that is
  // possible. After Back to step 1 the hidden memo keeps step 2's text and the editor stays
  // enabled, unlike at the start; the third row pins both down.
  const Row rows[] = {
      {"", 1, true, false, false, false, false, true, false, kTestOGLNextCaption, ""},
      {"Next", 2, false, true, true, true, true, true, false, kTestOGLNextCaption, kTestOGLStep2Text},
      {"Back", 1, true, false, false, false, true, true, false, kTestOGLNextCaption, kTestOGLStep2Text},
      {"Next", 2, false, true, true, true, true, true, false, kTestOGLNextCaption, kTestOGLStep2Text},
      {"Next", 3, false, true, true, true, false, false, true, kTestOGLDoneCaption, kTestOGLStep3Text},
      {"Back", 2, false, true, true, true, true, true, false, kTestOGLNextCaption, kTestOGLStep2Text},
      {"Next", 3, false, true, true, true, false, false, true, kTestOGLDoneCaption, kTestOGLStep3Text},
  };
  // Taken before the first press, as the reference for the design in its unchanged state.
  const QRectF built = DrawingBox(wizard);
  ASSERT_TRUE(built.isValid());
  for (const Row& r : rows) {
    // Added to the checks in the loop, since the same step occurs in several rows.
    const std::string at = std::string(r.press) + " to step " + std::to_string(r.step);
    if (std::string(r.press) == "Next") wizard.NextBtn()->click();
    if (std::string(r.press) == "Back") wizard.BackBtn()->click();
    EXPECT_EQ(wizard.Step(), r.step) << at;
    EXPECT_EQ(wizard.StepLabel()->text(), QString("Step %1 of 3").arg(r.step)) << at;
    EXPECT_TRUE(Shown(wizard.StepLabel())) << at;
    EXPECT_EQ(Shown(wizard.WelcomeScreenPanel()), r.welcome) << at;
    EXPECT_EQ(Shown(wizard.TextMemo()), r.memo) << at;
    EXPECT_EQ(wizard.TextMemo()->toPlainText(), r.text) << at;
    EXPECT_EQ(Shown(wizard.ErrorBtn()), r.error) << at;
    EXPECT_EQ(wizard.BackBtn()->isEnabled(), r.back) << at;
    EXPECT_EQ(wizard.EditorPanel()->isEnabled(), r.editor) << at;
    EXPECT_EQ(Shown(wizard.CancelBtn()), r.cancel) << at;
    EXPECT_EQ(wizard.NextBtn()->text(), r.next) << at;
    // A closed preview goes once the events run.
    EXPECT_TRUE(QTest::qWaitFor([&] { return (wizard.Preview() != nullptr) == r.preview; }, 5000)) << at;
    // Holds for the second and fourth rows. The fourth is followed directly by step 3, so the
    // reload there has an added line to undo.
    if (r.step == 2 && std::string(r.press) == "Next") {
      // What the user drags in step 2 is undone when step 3 loads the design again.
      wizard.Editor().GetCurrDrawingContainer()->AddStraight(-100.0, -100.0, 500.0, 300.0);
      // The line runs from -100, -100 to 500, 300 and stretches the box; without this check the
      // comparison in step 3 could pass although nothing had been changed.
      EXPECT_NE(DrawingBox(wizard), built);
    }
    if (r.step == 3) {
      // The box equals the first one again, so the added lines are gone from the editor.
      EXPECT_EQ(DrawingBox(wizard), built) << at;
      TRenderViewerForm* preview = wizard.Preview();
      ASSERT_NE(preview, nullptr);
      EXPECT_EQ(preview->BuilderKind, kPreviewMachinedModel);
      EXPECT_TRUE(preview->isVisible());
      // The preview lies over the wizard's area above the bottom panel with a margin of 5 on each
      // side: 383 - 10 = 373 wide and 304 - 103 - 10 = 191 high.
      EXPECT_EQ(preview->geometry().left(), wizard.geometry().left() + 5);
      EXPECT_EQ(preview->geometry().top(), wizard.geometry().top() + 5);
      EXPECT_EQ(preview->geometry().width(), 383 - 10);
      EXPECT_EQ(preview->geometry().height(), 304 - 103 - 10);
    }
  }
  // The four shapes are built.
  ASSERT_TRUE(QTest::qWaitFor([&] { return wizard.Preview()->ModelReady() && !wizard.Preview()->RebuildRunning(); },
                              kBuildMs));
  // The check asks for at least one entry in the finished model, not for one per shape.
  EXPECT_GE(wizard.Preview()->GetModel()->GetCount(), 1);

  // Closing the preview by itself leaves the wizard on step 3; Done ends it with result 1.
  wizard.Preview()->close();
  // The pointer does not clear at once when the preview closes, so the events have to run before
  // it is checked.
  EXPECT_TRUE(QTest::qWaitFor([&] { return wizard.Preview() == nullptr; }, 5000));
  EXPECT_EQ(wizard.Step(), 3);
  EXPECT_TRUE(wizard.isVisible());
  // On step 3 this same button carries the Done caption.
  wizard.NextBtn()->click();
  EXPECT_FALSE(wizard.isVisible());
  EXPECT_EQ(wizard.result(), 1);
  // Building uses background threads that may outlast the wizard; waiting for none to be
  // registered keeps them out of the next test.
  EXPECT_TRUE(QTest::qWaitFor([] { return RegisteredAdvThreadCount() == 0; }, kBuildMs));
}

// Step 2 asks the user to drag "one of the blue lines": the editor draws the shapes blue, with no
// line of another colour.
TEST(OpenGLSelfTest, TheShapesAreTheBlueLinesStepTwoNames) {
  TTestOGL wizard;
  wizard.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&wizard));
  wizard.NextBtn()->click();
  ASSERT_NE(wizard.TextMemo()->toPlainText().indexOf("blue lines"), -1);
  int blue = 0, other = 0;
  // Polls, because the first pictures may be taken before the shapes are drawn.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        const QImage picture = wizard.EditorPanel()->grabFramebuffer();
        // Reset for each picture, so the counts after the wait belong to the last one alone.
        blue = other = 0;
        for (int y = 0; y < picture.height(); ++y)
          for (int x = 0; x < picture.width(); ++x) {
            const QRgb c = picture.pixel(x, y);
            // Nearly white pixels are skipped. Of the rest, a pixel is blue when its blue exceeds
            // both red and green by more than 40; edges blended with the paper can fall under
            // other.
            if (qRed(c) > 235 && qGreen(c) > 235 && qBlue(c) > 235) continue;  // paper
            (qBlue(c) > qRed(c) + 40 && qBlue(c) > qGreen(c) + 40 ? blue : other) += 1;
          }
        return blue > 200;
      },
      5000))
      << blue << " blue pixels, " << other << " others";
  // Leaves room for blended edge pixels, just under a twentieth of the blue ones: with 400 blue
  // pixels at most 19 others pass.
  EXPECT_LT(other, blue / 20) << "lines of another colour";
}

TEST(OpenGLSelfTest, CancelAndErrorEndTheWizardWithoutDone) {
  {
    TTestOGL wizard;
    // Queued before exec(), which blocks; the clicks run inside the wizard's own event loop.
    QTimer::singleShot(0, &wizard, [&] {
      wizard.NextBtn()->click();
      wizard.CancelBtn()->click();
    });
    // The test asks for a result other than 1, the one Done gives, without fixing which.
    EXPECT_NE(wizard.exec(), 1);
  }
  {
    // Error on step 3: the preview goes, the failure dialog comes (closed here with its OK), the
    // wizard ends.
    TTestOGL wizard;
    QString failureTitle;
    bool previewGone = false;
    QTimer watcher;
    // The failure dialog blocks inside the Error click, so a timer looks for it from within the
    // dialog's loop and closes it.
    QObject::connect(&watcher, &QTimer::timeout, [&] {
      auto* form = qobject_cast<TOGLErrorForm*>(QApplication::activeModalWidget());
      if (form == nullptr) return;
      failureTitle = form->windowTitle();
      // Read while the failure dialog is still open, which shows that the preview went first and
      // not with the wizard's end.
      previewGone = wizard.Preview() == nullptr;
      form->OkBtn()->click();
    });
    watcher.start(20);
    // Two presses of Next reach step 3, where the preview opens; the Error click then returns
    // after the watcher has closed the dialog.
    QTimer::singleShot(0, &wizard, [&] {
      wizard.NextBtn()->click();
      wizard.NextBtn()->click();
      wizard.ErrorBtn()->click();
    });
    EXPECT_NE(wizard.exec(), 1);
    EXPECT_EQ(failureTitle, "Information");
    EXPECT_TRUE(previewGone);
  }
  // Waits for the threads of both wizards above, the second of which had opened a preview.
  EXPECT_TRUE(QTest::qWaitFor([] { return RegisteredAdvThreadCount() == 0; }, kBuildMs));
}
