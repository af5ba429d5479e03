// The press brake's panel on an X screen: its two pages; the angle edit ("abc" is 0 and a straight
// strip, 1 degree previewed as 2, 180 as a straight strip, -90 as 270) with the preview drawn in
// black and its inside rounded; the radius combo chosen by value (none for a radius that is not
// standard, which storing keeps); reset to 1.5 mm without the mating request; and the
// mating-parts group shown only for several bent parts.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QImage>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <numbers>
#include <string>

#include "forming/ui/section_preview.h"
#include "forming/support/bender_fixture.h"
#include "forming/ui/bender_controls_form.h"
#include "foundation/unit_text.h"
#include "foundation/units.h"
#include "geometry/polygon.h"

namespace {

constexpr double kPi = std::numbers::pi;

int DarkPixels(const QImage& image) {
  int dark = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QRgb c = image.pixel(x, y);
      if (qRed(c) < 60 && qGreen(c) < 60 && qBlue(c) < 60) ++dark;
    }
  return dark;
}

class BenderPanelTest : public BenderTest {
protected:
  BenderPanelTest() {
    SetCurrentAngleUnit(0);
    form = NewControlsForm<TBenderControlsForm>();
    form->SetOwnerMachine(bender.get());
    form->AttachToMachine();
    form->resize(640, 480);
  }
  ~BenderPanelTest() override { delete form; }

  // The preview as the screen shows it, once the polygon is drawn.
  QImage Preview() {
    form->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(form));
    QImage frame;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
          frame = form->PreviewEditor->grab().toImage();
          return !frame.isNull() && DarkPixels(frame) > 200;
        },
        10000))
        << "the section drawn in black";
    return frame;
  }
  // Whether the section is a straight strip along x: its points lie on its bottom or its top.
  bool Straight() const {
    const CPolygon* polygon = form->PreviewPolygon();
    double top = 0;
    for (const auto& p : polygon->Points) top = std::max<double>(top, p.y);
    for (const auto& p : polygon->Points)
      if (std::fabs(p.y) > 1e-6 && std::fabs(p.y - top) > 1e-6) return false;
    return polygon->PointCount >= 4;
  }

  TBenderControlsForm* form = nullptr;
};

TEST_F(BenderPanelTest, ItHasTheLinePageAndTheSpecificationsPage) {
  EXPECT_EQ(form->windowTitle().toStdString(), "Bender Controls");
  ASSERT_EQ(form->PageControl->count(), 2);
  EXPECT_EQ(form->PageControl->tabText(0).toStdString(), "Line Machine");
  EXPECT_EQ(form->PageControl->tabText(1).toStdString(), "Specifications");
  EXPECT_EQ(form->GetRunMachineControlsPanel(), form->BenderControlsPanel);
  EXPECT_EQ(form->GetSpecificationsPanel(), form->BenderSpecsPanel);
  EXPECT_EQ(form->MatingPartsLabel->text().toStdString(), kMatingPartsExplanation);
  EXPECT_EQ(form->Params().InsideRadius, 1.5);
}

TEST_F(BenderPanelTest, TheAngleEditDrivesTheSectionPreview) {
  struct Case {
    const char* Text;
    double Previewed;  // degrees
    bool StraightStrip;
  };
  const Case cases[] = {{"abc", 0, true}, {"1", 2, false}, {"180", 0, true}, {"-90", 270, false}, {"45", 45, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    form->BendAngleEdit->setText(c.Text);
    EXPECT_NEAR(form->PreviewAngle, c.Previewed * kPi / 180, 1e-9);
    ASSERT_NE(form->PreviewPolygon(), nullptr);
    EXPECT_EQ(Straight(), c.StraightStrip);
    const QImage frame = Preview();
    if (const char* logs = std::getenv("TEST_LOG_DIR")) {
      std::filesystem::create_directories(logs);
      frame.save(QString::fromStdString(std::string(logs) + "/bend-preview-" +
                                        std::to_string(static_cast<int>(c.Previewed)) + ".png"));
    }
    // The bent section's inside is rounded: the fillet's arc adds points to the six corners.
    if (!c.StraightStrip) {
      EXPECT_GT(form->PreviewPolygon()->PointCount, 8);
    }
  }
  // Leaving the edit writes the angle back as the formatter writes it; "abc" becomes 0.
  form->BendAngleEdit->setText("abc");
  form->BendAngleEditExit();
  EXPECT_EQ(form->BendAngleEdit->text().toStdString(), FormatAngleInCurrentUnits(0));
  EXPECT_EQ(form->Params().BendAngle, 0.0);

  // The line's angle shows and is given back.
  CBenderParams line;
  line.BendAngle = -kPi / 4;
  form->LoadLineParams(nullptr, &line);
  EXPECT_EQ(form->BendAngleEdit->text().toStdString(), FormatAngleInCurrentUnits(-kPi / 4));
  form->BendAngleEdit->setText("30");
  CBenderParams saved;
  form->SaveLineParams(nullptr, &saved);
  EXPECT_NEAR(saved.BendAngle, kPi / 6, 1e-12);
}

TEST_F(BenderPanelTest, TheRadiusIsChosenByValueAndResetTo15WithoutTheMatingRequest) {
  bender->FBendRadius = 2.5;  // not a standard radius
  form->LoadSpecs();
  ASSERT_EQ(form->RadiusCombo->count(), 8);
  EXPECT_EQ(form->RadiusCombo->currentIndex(), -1);
  form->StoreSpecs();
  EXPECT_EQ(bender->FBendRadius, 2.5);

  // Inch texts of neighbouring radii may read alike: the radius is found by its value.
  const int before = CurrentLengthUnit;
  SetCurrentLengthUnit(1);
  bender->FBendRadius = 1.0;
  form->LoadSpecs();
  EXPECT_EQ(form->RadiusCombo->currentIndex(), 1);
  SetCurrentLengthUnit(before);

  bender->FBendRadius = 5.0;
  bender->FMatingPartsTest = true;
  form->LoadSpecs();
  EXPECT_TRUE(form->MatingPartsCB->isChecked());
  form->SpecsChanged = false;
  form->ResetSpecsToDefaults();
  EXPECT_TRUE(form->SpecsChanged);
  EXPECT_EQ(bender->FBendRadius, 5.0) << "the bender changes only when stored";
  form->StoreSpecs();
  EXPECT_EQ(bender->FBendRadius, 1.5);
  EXPECT_FALSE(bender->FMatingPartsTest);
}

TEST_F(BenderPanelTest, TheMatingGroupShowsOnlyForSeveralBentParts) {
  form->show();
  Rectangle(0, 0, 100, 50);
  Rectangle(200, 0, 300, 50);
  Bend(0, 20, 100, 20);
  Bend(0, 30, 100, 30);
  form->LoadSpecs();
  EXPECT_TRUE(form->MatingPartsGB->isHidden()) << "one bent part";
  Bend(200, 20, 300, 20);
  form->LoadSpecs();
  EXPECT_FALSE(form->MatingPartsGB->isHidden()) << "two bent parts";
}

}  // namespace
