// The 3D preview in the running program on an X screen of its own (Mesa), reached by Ctrl+R
// typed by xdotool: a milled plate shows in the part's colour in the middle of the black
// background, seen from the top it is the plate's rectangle (ImageMagick's compare against a
// rectangle of the plate's proportions, fuzz 10 %), and a turn made with the keys is there
// again when the preview is opened again.
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "drawing/collection.h"
#include "foundation/registry_manager.h"
#include "editor/ui/support/qt_application.h"
#include "editor/ui/support/running_program.h"
#include "support/machined_design.h"

namespace {

constexpr const char* kPreviewTitle = "3D Preview";

bool Black(QRgb c) { return qRed(c) < 16 && qGreen(c) < 16 && qBlue(c) < 16; }

// The box of the pixels that are not black in the picture's middle area (the model).
QRect ModelBox(const QImage& image) {
  int left = image.width(), top = image.height(), right = -1, bottom = -1;
  // The tool bar above and the status bar below are left out.
  for (int y = 60; y < image.height() - 40; ++y)
    for (int x = 0; x < image.width() - 90; ++x)
      if (!Black(image.pixel(x, y))) {
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
      }
  return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

}  // namespace

TEST(ProgramPreview, CtrlRShowsTheMilledPlateFromTheTopAndKeepsItsTurn) {
  QTemporaryDir dir;
  SetClassicDrawingPreferences();
  {
    // The job's 3D check needs a complete job; the preview itself is what is tested.
    CRegistryManager settings(kAppSettingsKey, true);
    settings.WriteBool("DoNotCheckShowingPossibility", true);
  }
  const QString file = dir.filePath("plate.zov");
  {
    machined_design::Design d;
    d.Rect(machined_design::Top, 0, 0, 150, 100, 10);
    ASSERT_TRUE(d.collection.SaveToFile(file.toStdString()));
  }
  TRunningProgram program;
  const QString id = program.Start({file}, "^Tessaline - .*");
  ASSERT_FALSE(id.isEmpty());
  BringToFront(id);
  TypeKeys("ctrl+r");
  const QString preview = WaitForWindowTitled(kPreviewTitle);
  ASSERT_FALSE(preview.isEmpty()) << WindowList().toStdString();
  // No window manager keeps it on top here.
  BringToFront(preview);

  // Once built: the part's colour in the middle, black around it.
  QImage shot;
  ASSERT_TRUE(WaitUntil(
      [&] {
        shot = WindowShot(preview, dir.filePath("screen.png"));
        if (shot.isNull()) return false;
        const QRect box = ModelBox(shot);
        return box.isValid() && box.width() > 100 && !Black(shot.pixel(box.center())) && Black(shot.pixel(4, 64)) &&
               box.contains(QPoint(shot.width() / 2 - 45, shot.height() / 2));
      },
      kPictureMs))
      << SaveBesideLog(shot, "preview").toStdString();
  SaveBesideLog(shot, "preview-top");

  // From the top the plate is its rectangle, 3 : 2: the reference is that rectangle in the
  // model's place and colour.
  const QRect box = ModelBox(shot);
  EXPECT_NEAR(static_cast<double>(box.width()) / box.height(), 1.5, 0.08);
  QImage reference(shot.size(), QImage::Format_RGB32);
  reference.fill(Qt::black);
  {
    QPainter painter(&reference);
    const QRect area(0, 60, shot.width() - 90, shot.height() - 100);
    for (int y = 0; y < shot.height(); ++y)
      for (int x = 0; x < shot.width(); ++x)
        if (!area.contains(x, y)) reference.setPixel(x, y, shot.pixel(x, y));
    painter.fillRect(box, QColor(shot.pixel(box.center())));
  }
  const QString shotFile = dir.filePath("top.png"), referenceFile = dir.filePath("reference.png");
  ASSERT_TRUE(shot.save(shotFile));
  ASSERT_TRUE(reference.save(referenceFile));
  const QString differing =
      CommandOutput("compare -metric AE -fuzz 10% '" + shotFile + "' '" + referenceFile + "' null: 2>&1");
  EXPECT_LT(differing.toDouble(), 0.02 * shot.width() * shot.height()) << differing.toStdString();

  // A turn by the keys, then Escape; Ctrl+R again shows the same turn.
  BringToFront(preview);
  TypeKeys("Up Up Up Left Left");
  QImage turned;
  ASSERT_TRUE(WaitUntil(
      [&] {
        turned = WindowShot(preview, dir.filePath("screen.png"));
        return !turned.isNull() && ModelBox(turned) != box;
      },
      kPictureMs))
      << SaveBesideLog(turned, "turned").toStdString();
  turned = WindowShot(preview, dir.filePath("screen.png"));
  const QRect turnedBox = ModelBox(turned);
  TypeKeys("Escape");
  ASSERT_TRUE(WaitUntil([&] { return CommandOutput("xdotool search --onlyvisible --name '3D Preview'").isEmpty(); },
                        kPictureMs));
  BringToFront(id);
  TypeKeys("ctrl+r");
  const QString again = WaitForWindowTitled(kPreviewTitle);
  ASSERT_FALSE(again.isEmpty());
  BringToFront(again);
  QImage reopened;
  EXPECT_TRUE(WaitUntil(
      [&] {
        reopened = WindowShot(again, dir.filePath("screen.png"));
        const QRect b = reopened.isNull() ? QRect() : ModelBox(reopened);
        return b.isValid() && std::abs(b.width() - turnedBox.width()) <= 3 && std::abs(b.height() - turnedBox.height()) <= 3;
      },
      kPictureMs))
      << SaveBesideLog(reopened, "reopened").toStdString();
  program.Stop();
}
