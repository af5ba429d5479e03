// The 3D preview window on an X screen (Mesa): its first show, the keys and buttons, the model
// built on the worker and drawn, a rebuild abandoned by closing, and the rotation and zoom left
// in the design for the next preview.
#include <gtest/gtest.h>

#include <QImage>
#include <QPointer>
#include <QSlider>
#include <QTest>
#include <QToolButton>

#include "drawing/collection.h"
#include "editor/ui/opengl_panel.h"
#include "foundation/adv_thread.h"
#include "foundation/registry_manager.h"
#include "part3d/ui/render_viewer_form.h"
#include "support/machined_design.h"

using machined_design::Design;

namespace {

constexpr int kBuildMs = 60000;

struct TPreview {
  Design D;
  QPointer<TRenderViewerForm> Form;
  TPreview() {
    D.Rect(machined_design::Top, 0, 0, 300, 200, 20);
    D.Circle(machined_design::Top, 150, 100, 40, 10);
    Form = new TRenderViewerForm(nullptr, DBL_MAX, &D.collection.PreviewScale, D.collection.PreviewRotation, nullptr,
                                 nullptr, &D.collection);
    Form->resize(800, 600);
    Form->show();
  }
  ~TPreview() {
    if (Form != nullptr) {
      Form->close();
      delete Form.data();
    }
    // An abandoned worker ends by itself; its result is dropped on the main thread.
    EXPECT_TRUE(QTest::qWaitFor([] { return RegisteredAdvThreadCount() == 0; }, kBuildMs));
  }
  bool WaitForModel() {
    return QTest::qWaitFor([&] { return Form->ModelReady() && !Form->RebuildRunning(); }, kBuildMs);
  }
};

QRgb Centre(const QImage& image) { return image.pixel(image.width() / 2, image.height() / 2); }

}  // namespace

TEST(RenderViewerForm, FirstShowKeysAndButtons) {
  {
    CRegistryManager settings(kAppSettingsKey, true);
    for (const char* name : {kViewModeValue, kShowAxesValue, kBackgroundColourValue})
      if (settings.ValueExists(name)) settings.DeleteValue(name);
  }
  TPreview p;
  TRenderViewerForm& form = *p.Form;
  EXPECT_EQ(form.windowTitle(), "www.tessaline.com 3D Preview ");
  EXPECT_EQ(form.GetViewMode(), 1);
  EXPECT_TRUE(form.Button("btnFilledMode")->isChecked());
  EXPECT_FALSE(form.SlidersPanel()->isVisible());
  EXPECT_EQ(form.GetBackgroundColour(), 0u);
  EXPECT_FALSE(form.GridItem()->isChecked());
  EXPECT_FALSE(form.Button("OrthoPerspButton")->isVisible()) << "debug only";
  EXPECT_FALSE(form.Button("SetPartCorButton")->isVisible()) << "debug only";

  // The first poll starts the build at once.
  ASSERT_TRUE(QTest::qWaitFor([&] { return form.RebuildRunning() || form.ModelReady(); }, kBuildMs));
  if (form.RebuildRunning()) {
    EXPECT_EQ(form.StatusText(0), "Rendering...");
  }
  ASSERT_TRUE(p.WaitForModel());
  EXPECT_EQ(form.StatusText(0), "") << "a complete model leaves no warning";
  ASSERT_NE(form.GetModel(), nullptr);
  EXPECT_EQ(form.GetModel()->GetCount(), 1);
  EXPECT_EQ(form.GetPartColour(), kPreviewGreyColour);

  // The part, lit, in the middle of a black background.
  QImage shot;
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        shot = form.Panel()->grabFramebuffer();
        return qGray(Centre(shot)) > 40 && shot.pixel(2, 2) == qRgb(0, 0, 0);
      },
      kBuildMs))
      << std::hex << Centre(shot);

  // Up with the X slider at 0 wraps to 3599 - 35.
  form.XSlider()->setValue(0);
  QTest::keyClick(&form, Qt::Key_Up);
  EXPECT_EQ(form.XSlider()->value(), 3564);
  // Down steps back up to the range's end (the step wraps by the range, 3599).
  QTest::keyClick(&form, Qt::Key_Down);
  EXPECT_EQ(form.XSlider()->value(), 3599);

  form.Button("btnResetToTopView")->click();
  const TQuaternion q = form.GetRotation();
  EXPECT_EQ(q.x, 0.0f);
  EXPECT_EQ(q.y, 0.0f);
  EXPECT_EQ(q.z, 0.0f);
  EXPECT_EQ(q.w, 1.0f);

  form.Button("SetContrastColorButton")->click();
  EXPECT_EQ(form.GetPartColour(), kContrastPartColour);
  EXPECT_EQ(form.GetBackgroundColour(), kContrastBackgroundColour);
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        shot = form.Panel()->grabFramebuffer();
        return shot.pixel(2, 2) == qRgb(0, 0, 255);
      },
      kBuildMs));
  form.Button("SetContrastColorButton")->click();
  EXPECT_EQ(form.GetPartColour(), kPreviewGreyColour);
  EXPECT_EQ(form.GetBackgroundColour(), 0u);

  form.Button("btnWireframeMode")->click();
  EXPECT_EQ(form.GetViewMode(), 2);
  form.Button("AxesTrackbarButton")->click();
  EXPECT_TRUE(form.SlidersPanel()->isVisible());

  // Esc closes; the settings are kept under their names.
  QTest::keyClick(&form, Qt::Key_Escape);
  EXPECT_TRUE(QTest::qWaitFor([&] { return p.Form.isNull(); }, 5000));
  CRegistryManager settings(kAppSettingsKey, false);
  ASSERT_TRUE(settings.FOpened);
  EXPECT_EQ(settings.ReadInteger("View mode"), 2);
  EXPECT_TRUE(settings.ReadBool("Show axes RW"));
  EXPECT_EQ(settings.ReadInteger("Backround Color RW"), 0);
}

TEST(RenderViewerForm, RotationAndZoomSurviveReopening) {
  float zoom = 0;
  TQuaternion turned;
  {
    TPreview p;
    ASSERT_TRUE(p.WaitForModel());
    turned = TQuaternion{0.2f, 0.1f, 0.0f, 0.9746794f};
    p.Form->SetRotation(turned);
    p.Form->ZoomSlider()->setValue(p.Form->ZoomSlider()->value() + 40);
    zoom = static_cast<float>(p.Form->ZoomSlider()->value());
    p.Form->close();
    EXPECT_EQ(p.D.collection.PreviewRotation[0], turned.x);
    EXPECT_EQ(p.D.collection.PreviewRotation[3], turned.w);
    EXPECT_EQ(p.D.collection.PreviewScale, zoom);
    // Reopened on the same design.
    QPointer<TRenderViewerForm> again = new TRenderViewerForm(
        nullptr, DBL_MAX, &p.D.collection.PreviewScale, p.D.collection.PreviewRotation, nullptr, nullptr, &p.D.collection);
    again->show();
    EXPECT_EQ(again->GetRotation().x, turned.x);
    EXPECT_EQ(again->GetRotation().w, turned.w);
    ASSERT_TRUE(QTest::qWaitFor([&] { return again->ModelReady() && !again->RebuildRunning(); }, kBuildMs));
    EXPECT_EQ(again->ZoomSlider()->value(), static_cast<int>(zoom));
    again->close();
  }
}

TEST(RenderViewerForm, ClosingWhileTheModelBuildsDropsTheResult) {
  TPreview p;
  ASSERT_TRUE(QTest::qWaitFor([&] { return p.Form->RebuildRunning() || p.Form->ModelReady(); }, kBuildMs));
  p.Form->close();
  EXPECT_TRUE(QTest::qWaitFor([&] { return p.Form.isNull(); }, 5000)) << "closed at once, the worker still running";
  // The destructor of p waits until the worker has ended and its result was dropped.
}

TEST(RenderViewerForm, AnAddedPocketIsBuiltAfterTheNextPolls) {
  TPreview p;
  p.D.collection.SetUndoEnabled(true);
  ASSERT_TRUE(p.WaitForModel());
  const int facesBefore = (*p.Form->GetModel())[0]->Faces.GetCount();
  const int compiledBefore = p.Form->CompiledLists();
  // An edit recorded for undo: the poll sees the view's state change and builds again.
  CGroup* pocket = p.D.View(machined_design::Top).AddRectangle(true, true, T2DPoint{20, 20}, T2DPoint{60, 60});
  Design::GiveMillParams(pocket);
  pocket->SetHeight(1, 12);
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        return !p.Form->RebuildRunning() && p.Form->GetModel()->GetCount() == 1 &&
               (*p.Form->GetModel())[0]->Faces.GetCount() > facesBefore;
      },
      kBuildMs));
  EXPECT_TRUE(QTest::qWaitFor([&] { return p.Form->CompiledLists() > compiledBefore; }, kBuildMs))
      << "the new model is drawn";
}

TEST(RenderViewerForm, ABuildThatFailsSaysSoAndWaitsForAChange) {
  Design d;
  d.View(machined_design::Top).AddStraight(true, T2DPoint{0, 0}, T2DPoint{100, 0});
  QPointer<TRenderViewerForm> form =
      new TRenderViewerForm(nullptr, DBL_MAX, &d.collection.PreviewScale, d.collection.PreviewRotation, nullptr,
                            nullptr, &d.collection);
  form->show();
  ASSERT_TRUE(QTest::qWaitFor([&] { return form->ModelReady() && !form->RebuildRunning(); }, kBuildMs));
  EXPECT_EQ(form->StatusText(0), "No 3D model could be built from this design.");
  EXPECT_EQ(form->GetModel()->GetCount(), 0) << "the background only";
  // No change, no new build: the next two polls (one a second) pass without starting one.
  EXPECT_FALSE(QTest::qWaitFor([&] { return form->RebuildRunning(); }, 2500));
  form->close();
  EXPECT_TRUE(QTest::qWaitFor([&] { return form.isNull() && RegisteredAdvThreadCount() == 0; }, kBuildMs));
}
