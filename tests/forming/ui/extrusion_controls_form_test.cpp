// The extrusion's panel: the length loads in the display unit with 2 decimals and is rewritten
// with 3 when left; a text that does not read keeps the stored length; storing gives the
// outline the length and picks the chosen tolerance; a tolerance no fabricator offers shows no
// selection and stays; Reset shows length 0, the constant's tolerance and the coarsest
// cross-section tolerance; a picture of the specifications page.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>

#include <cstdlib>
#include <memory>
#include <string>

#include "forming/ui/extrusion_controls_form.h"
#include "foundation/unit_text.h"
#include "foundation/units.h"
#include "support/extrusion_fixture.h"

namespace {

class ExtrusionPanelTest : public ExtrusionTest {
protected:
  ExtrusionPanelTest() {
    // Two presses offer 0.1 and 0.25 mm across the section; the extrusion reads them when made.
    owner.Fabricators.Add(5, 16, {{7, 50}, {10, 6000}, {11, 0.1}, {31, 400}});
    owner.Fabricators.Add(5, 48, {{7, 50}, {10, 5000}, {11, 0.25}, {31, 250}});
    RemakeExtrusion();
    panel.reset(NewControlsForm<TExtrusionControlsForm>());
    panel->SetOwnerMachine(extrusion.get());
    panel->AttachToMachine();
    outline = Bar(0, 0, 30, 10);
    hole = Bar(10, 3, 20, 7);
  }
  ~ExtrusionPanelTest() override {
    panel.reset();
    SetCurrentLengthUnit(unit_);
  }

  std::unique_ptr<TExtrusionControlsForm> panel;
  CGroup* outline = nullptr;
  CGroup* hole = nullptr;

private:
  int unit_ = CurrentLengthUnit;
};

TEST_F(ExtrusionPanelTest, ThePanelHandsOutItsToolAndSpecificationsPanels) {
  EXPECT_EQ(panel->GetToolMachineControlsPanel(), panel->ToolControlsPanel);
  EXPECT_EQ(panel->GetSpecificationsPanel(), panel->ExSpecsPanel);
  EXPECT_EQ(panel->GetRunMachineControlsPanel(), nullptr);
  EXPECT_EQ(panel->Label4->text().toStdString(), kExtrusionDieNote);
  EXPECT_EQ(panel->windowTitle(), "Tool");
  EXPECT_TRUE(panel->Label7->isHidden() && !panel->Label7->isEnabled());
  EXPECT_TRUE(panel->FillerComboBox->isHidden() && !panel->FillerComboBox->isEnabled());
}

TEST_F(ExtrusionPanelTest, AnInchDisplayLoads254MmAsTenInchesAndLeavingRewritesWithThreeDecimals) {
  SetCurrentLengthUnit(1);
  Run().SetLength(254);
  panel->LoadSpecifications();
  EXPECT_EQ(panel->LengthEdit->text().toStdString(), FormatLengthInDisplayUnits(254, 2));
  EXPECT_EQ(panel->LengthEdit->text().toStdString().substr(0, 5), "10.00");
  EXPECT_EQ(panel->DimensionalAccuracyLabel->text().toStdString(), kDimensionalAccuracyText);
  EXPECT_EQ(panel->AccuracyEdit->text().toStdString(), FormatLengthInDisplayUnits(12.7, 3));
  panel->LengthEditExit();
  EXPECT_EQ(panel->LengthEdit->text().toStdString(), FormatLengthInDisplayUnits(254, 3));
  EXPECT_TRUE(panel->LengthEdit->isModified());
}

TEST_F(ExtrusionPanelTest, AnUnreadableLengthKeepsTheStoredLengthAndItsText) {
  SetCurrentLengthUnit(0);
  Run().SetLength(500);
  panel->LoadSpecifications();
  panel->LengthEdit->setText("abc");
  panel->LengthEditExit();
  EXPECT_EQ(panel->LengthEdit->text(), "abc");
  panel->StoreSpecifications();
  EXPECT_DOUBLE_EQ(Run().GetLength(), 500);
  // The other fields are still stored.
  EXPECT_DOUBLE_EQ(Run().FLengthTolerance, 12.7);
}

TEST_F(ExtrusionPanelTest, StoringGivesTheOutlineTheLengthAndTakesTheChosenTolerance) {
  SetCurrentLengthUnit(0);
  panel->LoadSpecifications();
  ASSERT_EQ(panel->PartAccuracyCombo->count(), 2);
  EXPECT_EQ(panel->PartAccuracyCombo->itemText(0).toStdString(), FormatLengthSignificant(0.1, 0));
  EXPECT_EQ(panel->PartAccuracyCombo->itemText(1).toStdString(), FormatLengthSignificant(0.25, 0));
  // Prepared to the coarsest tolerance.
  EXPECT_EQ(panel->PartAccuracyCombo->currentIndex(), 1);
  panel->LengthEdit->setText("1000");
  panel->AccuracyEdit->setText("5");
  panel->PartAccuracyCombo->setCurrentIndex(0);
  panel->StoreSpecifications();
  EXPECT_DOUBLE_EQ(outline->GetLineHeight(), 1000);
  EXPECT_DOUBLE_EQ(hole->GetLineHeight(), 0);
  EXPECT_DOUBLE_EQ(Run().GetLength(), 1000);
  EXPECT_DOUBLE_EQ(Run().FLengthTolerance, 5);
  EXPECT_DOUBLE_EQ(Run().FAccuracy, 0.1);

  // A tolerance no fabricator offers: no selection, and storing leaves it.
  Run().FAccuracy = 0.05;
  panel->LoadSpecifications();
  EXPECT_EQ(panel->PartAccuracyCombo->currentIndex(), -1);
  panel->StoreSpecifications();
  EXPECT_DOUBLE_EQ(Run().FAccuracy, 0.05);
}

TEST_F(ExtrusionPanelTest, ResetShowsNoLengthTheConstantsToleranceAndTheCoarsestSectionTolerance) {
  SetCurrentLengthUnit(0);
  Run().SetLength(700);
  Run().FAccuracy = 0.1;
  panel->LoadSpecifications();
  ASSERT_EQ(panel->PartAccuracyCombo->currentIndex(), 0);
  panel->ResetSpecifications();
  EXPECT_EQ(panel->LengthEdit->text().toStdString(), FormatLengthInDisplayUnits(0, 2));
  EXPECT_EQ(panel->AccuracyEdit->text().toStdString().substr(0, 6), "12.700");  // 0.5 in
  EXPECT_EQ(panel->PartAccuracyCombo->currentIndex(), 1);
  EXPECT_TRUE(panel->SpecsChanged);
  // Storing afterwards leaves the part without a length, which the expert reports.
  panel->StoreSpecifications();
  EXPECT_DOUBLE_EQ(Run().GetLength(), 0);
  EXPECT_DOUBLE_EQ(Run().FAccuracy, 0.25);
}

TEST_F(ExtrusionPanelTest, APictureOfTheSpecificationsPage) {
  SetCurrentLengthUnit(0);
  Run().SetLength(1200);
  panel->LoadSpecifications();
  panel->PageControl1->setCurrentWidget(panel->Specifications);
  panel->resize(560, 420);
  panel->show();
  QImage picture;
  int dark = 0;
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        QApplication::processEvents();
        picture = panel->grab().toImage();
        dark = 0;
        for (int y = 0; y < picture.height(); ++y)
          for (int x = 0; x < picture.width(); ++x)
            if (qGray(picture.pixel(x, y)) < 80) ++dark;
        return dark > 500;
      },
      5000))
      << "the page shows its texts; dark pixels " << dark;
  EXPECT_TRUE(panel->LengthEdit->isVisible());
  EXPECT_TRUE(panel->PartAccuracyCombo->isVisible());
  if (const char* logs = std::getenv("TEST_LOG_DIR"))
    picture.save(QString::fromStdString(std::string(logs) + "/extrusion-specifications.png"));
}

}  // namespace
