// The tapping machine's panel: a square line is refused, the grid of each thread type with its
// columns and the undefined row (lengths in the grid's unit), the input check of the undefined row,
// a Bottom copy whose Top hole has no thread yet, applying a tap snaps the
// tapping circle and its hole, and a picture of the panel with the metric taps.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QRadioButton>
#include <QTest>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "forming/tap.h"
#include "foundation/preferences.h"
#include "foundation/registry_manager.h"
#include "forming/ui/tap_controls_form.h"
#include "foundation/ui/data_table_grid.h"
#include "foundation/unit_text.h"
#include "mill/support/catalogue_fixture.h"
#include "sheet/support/beam_fixture.h"

namespace {

std::string TapTables() {
  using mill_test::TapRow;
  mill_test::ToolRow m6 = TapRow(21, "M6", "M", "0.23622", "0.03937008", "0.19685");
  m6.Length = "0.75";
  mill_test::ToolRow m8 = TapRow(22, "M8", "M", "0.31496", "0.0492126", "0.267717");
  mill_test::ToolRow unc = TapRow(23, "1/4", "U", "0.25", "20", "0.201");
  unc.Abbreviation = "UNC";
  mill_test::ToolRow npt = TapRow(24, "1/8", "T", "0.405", "27", "0.339");
  npt.Abbreviation = "NPT";
  return mill_test::ToolsSection({m8, m6, unc, npt});
}

class TapPanelTest : public BeamTest {
protected:
  TapPanelTest() {
    // The panel remembers the thread type in the preferences, saved to the test's own settings.
    CreateRegistryManager();
    RegisterTapParamsClass();
    UseTables(TapTables());
    tap = NewMachine<CTap>(owner, 19);
    owner.Shop[mtTap] = tap.get();
    works.Machines[mtTap] = tap.get();
    owner.SetPartMachines({laser.get(), tap.get()});
    panel.reset(NewControlsForm<TTapControlsForm>());
    panel->SetOwnerMachine(tap.get());
    panel->AttachToMachine();
    tap->SetTapControls(panel.get());
    Rectangle(0, 0, 100, 60, kThroughCut, mtLaserCutter);
  }

  ~TapPanelTest() override {
    tap->SetTapControls(nullptr);
    panel.reset();
    FreeRegistryManager();
  }

  std::vector<std::string> Captions() {
    std::vector<std::string> captions;
    for (int col = 0; col < panel->ThreadSG->GetColCount(); ++col) captions.push_back(panel->ThreadSG->GetCell(col, 0));
    return captions;
  }
  int RowOf(const std::string& size) {
    for (int row = 2; row < panel->ThreadSG->GetRowCount(); ++row)
      if (panel->ThreadSG->GetCell(0, row) == size) return row;
    return -1;
  }

  std::unique_ptr<CTap> tap;
  std::unique_ptr<TTapControlsForm> panel;
};

TEST_F(TapPanelTest, ASquareLineIsRefusedAndARoundHoleShowsTheGrid) {
  CGroup* square = Rectangle(20, 20, 26, 26, kThroughCut, mtLaserCutter);
  panel->ShowLine(square->GetItem(0), nullptr);
  EXPECT_TRUE(panel->IsSelectionDisabled());
  EXPECT_EQ(panel->WarningLabel->text().toStdString(), "For this machine please select a round hole.");
  EXPECT_TRUE(panel->TapPanel->isHidden());

  CCircle* hole = Circle(30, 30, 2.0, kThroughCut, mtLaserCutter);
  panel->ShowLine(hole, nullptr);
  EXPECT_FALSE(panel->IsSelectionDisabled());
  EXPECT_TRUE(panel->WarningLabel->isHidden());
  EXPECT_FALSE(panel->TapPanel->isHidden());
  EXPECT_EQ(panel->ThreadSG->GetCell(0, 1), kUndefinedTapRow);
  EXPECT_EQ(panel->ThreadSG->GetRow(), 1);
  // The undefined row is no tap.
  EXPECT_TRUE(panel->CheckInput());
  ASSERT_FALSE(dialogs.Messages.empty());
  EXPECT_EQ(dialogs.Messages.back().Text, "Tapping parameters are not specified.\nPlease select appropriate settings.");
}

TEST_F(TapPanelTest, EachThreadTypeHasItsColumnsAndItsTapsByDiameter) {
  panel->ShowLine(Circle(30, 30, 2.0, kThroughCut, mtLaserCutter), nullptr);
  struct Case {
    QRadioButton* Button;
    std::vector<std::string> Captions;
    std::vector<std::string> Sizes;
  };
  const Case cases[] = {
      {panel->MetricRadioBtn,
       {"Size", "Pitch", "Major diameter", "Minor diameter", "Drill diameter", "Hand", "Max length"},
       {"M6", "M8"}},
      {panel->InchRadioBtn,
       {"Size", "TPI", "Major diameter", "Minor diameter", "Drill diameter", "Hand", "Max length"},
       {"1/4"}},
      {panel->TaperRadioBtn, {"Size", "TPI", "Drill diameter", "Hand", "Max length"}, {"1/8"}},
  };
  for (const Case& c : cases) {
    c.Button->click();
    EXPECT_EQ(Captions(), c.Captions) << c.Button->text().toStdString();
    ASSERT_EQ(panel->ThreadSG->GetRowCount(), static_cast<int>(c.Sizes.size()) + 2);
    for (std::size_t i = 0; i < c.Sizes.size(); ++i)
      EXPECT_EQ(panel->ThreadSG->GetCell(0, static_cast<int>(i) + 2), c.Sizes[i]);
    EXPECT_EQ(panel->TaperedLengthLabel->isHidden(), c.Button != panel->TaperRadioBtn);
  }
  // The inch grid shows inches: the 1/4 tap's major diameter.
  panel->InchRadioBtn->click();
  EXPECT_EQ(panel->GetThreadType(), kThreadUnified);
  ASSERT_NE(GlobalPreferences, nullptr);
  EXPECT_EQ(GlobalPreferences->GetIntOption("Thread type"), 0);
  panel->MetricRadioBtn->click();
  EXPECT_EQ(GlobalPreferences->GetIntOption("Thread type"), 1);
  panel->InchRadioBtn->click();
  EXPECT_EQ(panel->ThreadSG->GetCell(2, 2), FormatLengthInUnit(6.35, 1, false, 3));
  EXPECT_EQ(panel->ThreadSG->GetCell(5, 2), "Right");
  // Every length of the inch grid is in inches, of the metric grid in millimetres: the 1/4 tap's
  // drill diameter (the tap-drill table's #3, 0.213 in) and its working length of 0.5 in, the M6 tap's 0.75 in.
  EXPECT_EQ(panel->ThreadSG->GetCell(4, 2), FormatLengthInUnit(0.213 * 25.4, 1, false, 3));
  EXPECT_EQ(panel->ThreadSG->GetCell(6, 2), FormatLengthInUnit(12.7, 1, false, 3));
  panel->MetricRadioBtn->click();
  EXPECT_EQ(panel->ThreadSG->GetCell(6, RowOf("M6")), FormatLengthInUnit(19.05, 0, false, 3));
}

TEST_F(TapPanelTest, ABottomCopyOfAnUnthreadedHoleSendsTheUserToTheTopHole) {
  CCircle* hole = Circle(30, 30, 2.5, kThroughCut, mtLaserCutter);
  auto* bottom = dynamic_cast<CMachineDrawingContainer*>(design->GetContainer(vBottom));
  ASSERT_NE(bottom, nullptr);
  CDrawingPrim* copy = bottom->InsertCopyOfPrim(hole);
  ASSERT_NE(copy, nullptr);
  copy->LinkToCopySource(hole);
  panel->ShowLine(copy, nullptr);
  EXPECT_TRUE(panel->IsSelectionDisabled());
  EXPECT_FALSE(panel->WarningLabel->isHidden());
  EXPECT_EQ(panel->WarningLabel->text().toStdString(),
            "Please, assign thread to original hole line at the Top view\nusing Line | Machine | Tapping.");
  EXPECT_TRUE(panel->TapPanel->isHidden());
  // The master hole itself is offered its taps.
  panel->ShowLine(hole, nullptr);
  EXPECT_FALSE(panel->IsSelectionDisabled());
  EXPECT_TRUE(panel->WarningLabel->isHidden());
}

TEST_F(TapPanelTest, ApplyingATapSnapsTheTappingCircleAndCentresTheHoleOnIt) {
  CCircle* hole = Circle(30.2, 30, 2.2, kThroughCut, mtLaserCutter);
  panel->ShowLine(hole, nullptr);
  panel->MetricRadioBtn->click();
  panel->ThreadSG->SetRow(RowOf("M6"));
  EXPECT_FALSE(panel->CheckInput());
  // The line command gives the hole a tapping circle of its own; the hole keeps its machine.
  EXPECT_FALSE(tap->AssignToLine(hole));
  ASSERT_EQ(Top()->GetRegionCount(mtTap), 1);
  auto* circle = dynamic_cast<CCircle*>(Top()->GetRegion(mtTap, 0));
  ASSERT_NE(circle, nullptr);
  EXPECT_NEAR(circle->Radius, 3.0, 1e-3);
  EXPECT_NEAR(hole->Radius, 2.5, 1e-3);
  EXPECT_DOUBLE_EQ(hole->PositionX, circle->PositionX);
  EXPECT_DOUBLE_EQ(hole->PositionY, circle->PositionY);
  EXPECT_EQ(hole->GetLineMachineTool(), mtLaserCutter);
  CTapParams* params = TapParamsOf(circle);
  ASSERT_NE(params, nullptr);
  EXPECT_EQ(params->Specified, 1);
  EXPECT_EQ(params->Thread.ThreadType, kThreadMetric);
  EXPECT_NEAR(params->Thread.Pitch, 1.0, 1e-6);
  EXPECT_EQ(tap->GetLineKindText(circle), "M6x1 thru");

  // Shown again, the circle's tap is the selected row; the undefined row leaves it unspecified.
  panel->ShowLine(circle, params);
  EXPECT_EQ(panel->ThreadSG->GetRow(), RowOf("M6"));
  EXPECT_TRUE(panel->MetricRadioBtn->isChecked());
  panel->ThreadSG->SetRow(1);
  panel->ApplyToLine(circle, params);
  EXPECT_EQ(params->Specified, 0);
}

TEST_F(TapPanelTest, APictureOfThePanelShowsTheMetricTaps) {
  panel->ShowLine(Circle(30, 30, 2.0, kThroughCut, mtLaserCutter), nullptr);
  panel->MetricRadioBtn->click();
  panel->ThreadSG->SetRow(RowOf("M6"));
  panel->resize(640, 520);
  panel->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get(), 5000));
  QImage picture;
  int dark = 0;
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        picture = panel->grab().toImage();
        dark = 0;
        for (int y = 0; y < picture.height(); y += 2)
          for (int x = 0; x < picture.width(); x += 2)
            if (qGray(picture.pixel(x, y)) < 80) ++dark;
        return dark > 200;
      },
      5000))
      << "dark pixels " << dark;
  if (const char* logs = std::getenv("TEST_LOG_DIR")) {
    std::filesystem::create_directories(logs);
    picture.save(QString::fromStdString(std::string(logs) + "/tap-panel.png"));
  }
  EXPECT_EQ(picture.size(), panel->size() * panel->devicePixelRatio());
  EXPECT_FALSE(panel->ThreadTypeNoteLabel->isHidden());
  EXPECT_EQ(panel->ThreadSG->GetCell(0, panel->ThreadSG->GetRow()), "M6");
}

}  // namespace
