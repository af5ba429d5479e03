// The mill simulator's window offscreen: its controls follow the run (captions, enabled buttons,
// the scale's radio buttons), the depth gauge draws the hatched part band, the green depth bar
// and the red marker, the section views hold the part's copy and the tool's grey silhouette,
// the power's load colour; a part drawn in its Top view alone shows its stock in both section
// views and the gauge the whole blank it is cut from; with its own timers (QTimer and
// QElapsedTimer) Go All at 16x reaches the job's end; the depth gauge is a plain panel without
// its paint handler.
#include <gtest/gtest.h>

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <cmath>

#include "editor/ui/preview_panel.h"
#include "foundation/unit_text.h"
#include "machines/fabrication_machine.h"
#include "toolpaths/support/colour_pixels.h"
#include "toolpaths/support/simulator_fixture.h"
#include "toolpaths/ui/mill_simulator_form.h"

namespace {

// Bases are built in the order they are listed and destroyed in reverse. Held here, in a base
// listed ahead of the form, the timers exist before the form's constructor runs and until after
// its destructor has ended. As a member of HandTimedForm they would be built only after the form
// that is given their address.
struct TimersFirst {
  HandTimers Timers;
};
// The order of the two bases matters: with the form first, it would be handed a pointer to timers
// not yet constructed.
class HandTimedForm : public TimersFirst, public TMillSimulatorFrom {
public:
  HandTimedForm() : TMillSimulatorFrom(&Timers) {}
};

using MillSimulatorFormTest = SimulatorTest<HandTimedForm>;

TEST_F(MillSimulatorFormTest, ControlsFollowTheRunAndTheViewsShowTheToolAndTheDepth) {
  Part(0, {{1, 2}});
  CGroup* side = Face(4)->AddRectangle(true, false, T2DPoint{0, 0}, T2DPoint{100, 20});
  side->SetLineMachineTool(kMill);
  Start();
  ASSERT_EQ(simulator->TakeControlPanel(), panel.MillSimulatorPanel);
  EXPECT_EQ(panel.RunSimulationBtn->text(), "Go All");
  EXPECT_EQ(panel.TotalToolChangesValue->text(), "2 times");
  EXPECT_EQ(panel.MachineIDLabel->text(), "Machine ID: 7");
  EXPECT_TRUE(panel.AccelerationButtons->button(1)->isChecked());
  EXPECT_FALSE(panel.NextSegmentBtn->isEnabled()) << "until the toolpath is shown";
  EXPECT_EQ(panel.AASectionLabel->text(), "Front view");
  EXPECT_EQ(panel.BBSectionLabel->text(), "Right view");

  panel.AccelerationButtons->button(5)->click();
  EXPECT_EQ(panel.ScaleItem, 1) << "the scale waits for the toolpath";
  QTest::mouseClick(panel.NextSegmentBtn, Qt::LeftButton);  // disabled: nothing happens
  EXPECT_FALSE(panel.Timers.SegmentRunning);
  panel.ShowToolpathCheck->setChecked(true);
  EXPECT_TRUE(panel.ShowToolpath);
  // The same click as before, repeated now that the toolpath is shown: this time the scale moves
  // from 1 to 5. Item 5 goes with the factor 16 used for the timer's interval below.
  panel.AccelerationButtons->button(5)->click();
  EXPECT_EQ(panel.ScaleItem, 5);
  EXPECT_EQ(panel.MillOperationsList->topLevelItemCount(), 1) << "the pass, in the list emptied when shown";
  QTest::mouseClick(panel.NextSegmentBtn, Qt::LeftButton);
  EXPECT_EQ(panel.Timers.Interval, SegmentTimerInterval(simulator->GetSegmentDurationMs(), 16));
  // On to a cutting segment below the part's top, half way.
  while (simulator->GetCurrentSegment()->Kind != kSegmentXY || simulator->GetCurrentSegment()->Rapid)
    ASSERT_TRUE(simulator->NextSegment());
  simulator->SetAnimating(true);
  simulator->RefreshPass();
  // The search is made again because RefreshPass may leave the simulator on another segment; if it
  // already stands on an X-Y cutting one, the loop does nothing. The assertion inside ends the
  // test when the segments run out, so the loop cannot go on for ever.
  while (simulator->GetCurrentSegment()->Kind != kSegmentXY || simulator->GetCurrentSegment()->Rapid)
    ASSERT_TRUE(simulator->NextSegment());
  simulator->AnimateSegment(0.5);
  EXPECT_EQ(panel.MachineStatus->text(), "X-Y CUTTING");
  EXPECT_TRUE(panel.ToolGroup->isVisibleTo(&panel));
  EXPECT_EQ(panel.ToolName->text(), "(#1) Mill 1 ");
  EXPECT_FALSE(panel.DOCValue->text().isEmpty());
  EXPECT_TRUE(panel.DetailsBtn->isEnabled());

  // The window gets a fixed size before the grabs, and the pixel counts below are lower bounds
  // only, so they do not hang on the exact layout.
  panel.resize(1000, 700);
  panel.show();
  const QImage gauge = panel.ZDepthPanel->grab().toImage();
  EXPECT_GT(PixelsOf(gauge, qRgb(255, 0, 0)), 20) << "the red Z marker";
  EXPECT_GT(PixelsOf(gauge, qRgb(0, 0, 255)), 20) << "the hatched part band";
  EXPECT_GT(PixelsOf(gauge, qRgb(0, 128, 0)), 5) << "the depth of cut";
  ASSERT_TRUE(panel.AAViewEditor->HasTool());
  ASSERT_TRUE(panel.BBViewEditor->HasTool());
  EXPECT_FALSE(panel.AAViewEditor->Lines().empty()) << "the Front view's copy";
  EXPECT_GT(PixelsOf(panel.AAViewEditor->grab().toImage(), qRgb(0x80, 0x80, 0x80), 40), 10);

  // The overload comes first and the ordinary load second, so that the check also shows the red
  // being taken back. The pair puts the change of colour somewhere from 1.0 up to 1.9 and no
  // closer.
  panel.ShowRates("", 1.9, 10, 1000);
  EXPECT_EQ(panel.SpindlePower->palette().color(QPalette::WindowText), QColor(255, 0, 0));
  panel.ShowRates("", 1.0, 10, 1000);
  EXPECT_EQ(panel.SpindlePower->palette().color(QPalette::WindowText), panel.palette().color(QPalette::Highlight));

  // Stop has to undo what the run set up: the box is unticked, the tool leaves the section view,
  // and the panel handed out by TakeControlPanel is a child of the form again, which in Qt also
  // makes the form its owner.
  simulator->Stop();
  EXPECT_FALSE(panel.ShowToolpathCheck->isChecked());
  EXPECT_FALSE(panel.AAViewEditor->HasTool());
  EXPECT_EQ(panel.MillSimulatorPanel->parentWidget(), &panel);
}

// This test never shows the window, so isVisible would be false for every widget. isVisibleTo asks
// instead whether the widget would appear if the form were shown.
TEST_F(MillSimulatorFormTest, TheShownToolsPictureAloneIsVisibleWithItsHint) {
  const std::array<QLabel*, 10> all = {panel.imEndMill,       panel.imFaceMill,       panel.imGroovingMill,
                                       panel.imRoundingMillC, panel.imRoundingMillX,  panel.imAngularMillL90,
                                       panel.imAngularMillG90, panel.imDrill,         panel.imReamer,
                                       panel.imTap};
  for (QLabel* picture : all) {
    EXPECT_FALSE(picture->isVisibleTo(&panel)) << picture->objectName().toStdString() << " before any tool";
    EXPECT_FALSE(picture->pixmap().isNull()) << picture->objectName().toStdString();
  }
  // ToolImages() has an order of its own, not that of the array above: there place 8 is imReamer,
  // place 9 is imTap and place 10 does not exist.
  EXPECT_EQ(panel.ToolImages()[8], panel.imDrill) << "the centering drill's place";
  EXPECT_EQ(panel.ToolImages()[9], panel.imRoundingMillX);
  EXPECT_EQ(panel.ToolImages()[10], panel.imAngularMillG90);
  Part(0, {{1}});
  Start();
  ASSERT_NE(simulator->TakeControlPanel(), nullptr);
  CGroup* pocket = Face(0)->AddRectangle(true, false, T2DPoint{60, 40}, T2DPoint{80, 60});
  // One zone serves all the cases. It is held by reference, so the changes made to its tool below
  // are what ShowOperation reads through the pointer.
  auto& zone = Add<HandZone<CVolumeRemovalZone>>(OnLine(pocket), ToolOf(3, 6, cttEndMill), 20, 10);
  // The type alone does not settle the picture. A rounding mill goes by its subtype, C or V, and
  // an angular mill of subtype T by its angle: 90 still shows imAngularMillL90, 95 shows
  // imAngularMillG90. A centering drill shares the drill's picture and hint.
  const struct {
    std::uint8_t Type;
    char SubType;
    double Angle;
    QLabel* Shown;
    const char* Hint;
  } cases[] = {
      {cttEndMill, 'D', 90, panel.imEndMill, "Creates vertical walls and flat bottom holes"},
      {cttFaceMill, 'F', 90, panel.imFaceMill, "Cuts and polishes flat surfaces"},
      {cttGroovingMill, ' ', 90, panel.imGroovingMill, "Creates gooves in side walls"},
      {cttRoundingMill, 'C', 90, panel.imRoundingMillC, "Creates rounded edges"},
      {cttRoundingMill, 'V', 90, panel.imRoundingMillX, "Creates rounded edges"},
      {cttAngularMill, 'C', 45, panel.imAngularMillL90, "Creates angular walls and often used to chamfer holes"},
      {cttAngularMill, 'T', 90, panel.imAngularMillL90, "Creates angular walls and often used to chamfer holes"},
      {cttAngularMill, 'T', 95, panel.imAngularMillG90, ""},
      {cttDrill, ' ', 118, panel.imDrill, "Creates round holes with conical bottom"},
      {cttReamer, ' ', 90, panel.imReamer, ""},
      {cttTap, 'M', 90, panel.imTap, "Creates threads on drilled holes"},
      {cttCenteringDrill, ' ', 90, panel.imDrill, "Creates round holes with conical bottom"},
  };
  for (const auto& c : cases) {
    zone.Tool.ToolType = c.Type;
    zone.Tool.ToolSubType = c.SubType;
    zone.Tool.Angle = c.Angle;
    panel.ShowOperation(&zone);
    // The type is written as a number, the subtype as its character and the angle with six
    // decimals, so the angular mill at 95 ends in "T 95.000000".
    const std::string what = std::to_string(c.Type) + c.SubType + " " + std::to_string(c.Angle);
    EXPECT_TRUE(panel.ToolGroup->isVisibleTo(&panel)) << what;
    // Comparing every label with the expected one checks both that it is visible and that the
    // other nine are hidden, the picture left by the previous case among them.
    for (QLabel* picture : all)
      EXPECT_EQ(picture->isVisibleTo(&panel), picture == c.Shown) << what << " " << picture->objectName().toStdString();
    EXPECT_EQ(c.Shown->toolTip(), c.Hint) << what;
  }
  // The last case left the drill's picture showing, so this also checks that a picture already on
  // view is taken away.
  zone.Tool.Code = -1;
  panel.ShowOperation(&zone);
  EXPECT_FALSE(panel.ToolGroup->isVisibleTo(&panel)) << "tool code -1";
  for (QLabel* picture : all) EXPECT_FALSE(picture->isVisibleTo(&panel)) << picture->objectName().toStdString();
}

TEST_F(MillSimulatorFormTest, APartDrawnFromAboveShowsItsStockInTheSectionsAndTheGaugeTheWholeBlank) {
  owner_.Thickness = 25.4;  // the blank the 20 mm plate is milled from
  Part(0, {{1}});           // nothing in the Front or Right view
  Start();
  ASSERT_EQ(simulator->TakeControlPanel(), panel.MillSimulatorPanel);
  panel.ShowToolpathCheck->setChecked(true);  // the tool stands at its first segment
  panel.resize(1000, 700);
  panel.show();
  // The views need their final sizes before their blocks are read and their pixels counted.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));

  // The block: the machine's colour at 0.3 over the white view.
  auto* machine = dynamic_cast<CFabricationMachine*>(static_cast<CMachineTool*>(&mill));
  // A machine of another class gives a null cast, and the block is then expected in grey.
  const TColorRef c = machine != nullptr ? machine->GetColor() : 0x808080;
  // A channel of 128 gives 178.5 + 38.4 = 216.9, rounded to 217; a channel of 255 stays 255.
  const auto blend = [](int channel) { return static_cast<int>(std::lround(255 * 0.7 + channel * 0.3)); };
  // The colour keeps red in its lowest byte and blue in its third, while qRgb takes red first.
  const QRgb stock = qRgb(blend(c & 0xFF), blend((c >> 8) & 0xFF), blend((c >> 16) & 0xFF));
  const struct {
    TSimulatorSectionView* View;
    double Length;
  } sections[] = {{panel.AAViewEditor, 100}, {panel.BBViewEditor, 80}};
  for (const auto& section : sections) {
    const std::string name = section.View->objectName().toStdString();
    // No expected edge is -1, so a value that GetBlock failed to write would show.
    double left = -1, bottom = -1, right = -1, top = -1;
    ASSERT_TRUE(section.View->GetBlock(left, bottom, right, top)) << name;
    EXPECT_DOUBLE_EQ(left, 0) << name;
    EXPECT_DOUBLE_EQ(right, section.Length) << name << ": along the outline";
    EXPECT_DOUBLE_EQ(bottom, 0) << name;
    EXPECT_DOUBLE_EQ(top, 25.4) << name << ": up to the blank's top";
    const QImage shot = section.View->grab().toImage();
    EXPECT_GT(PixelsOf(shot, stock, 6), shot.width() * shot.height() / 40) << name << ": the stock's colour";
  }

  // The gauge's band, from the part's bottom up to the blank's top: its upper edge is the row
  // of 25.4 in the range 2 in below the bottom to 2 in above the blank.
  EXPECT_EQ(panel.Texts.GaugeTop, FormatLengthSnappedTrimmed(25.4, true));
  const QImage gauge = panel.ZDepthPanel->grab().toImage();
  const int h = gauge.height() - 1;
  // The range runs from -50.8 to 76.2, 127 in all, and 25.4 lies 76.2 above its lower end. With h
  // = 199 that is floor(119.4) = 119 rows up; image rows count from the top, so the edge is row
  // 199 - 119 = 80.
  const int expectedTop = h - static_cast<int>(std::floor((25.4 + 50.8) * h / (25.4 + 2 * 50.8)));
  int bandTop = -1;
  for (int y = 0; y < gauge.height() && bandTop < 0; ++y) {
    int blue = 0;
    for (int x = 0; x < gauge.width(); ++x) blue += gauge.pixel(x, y) == qRgb(0, 0, 255) ? 1 : 0;
    // Only a row more than six tenths blue counts as the edge, so scattered blue pixels higher up
    // are passed over. In a gauge 100 pixels wide it takes 61.
    if (blue > gauge.width() * 6 / 10) bandTop = y;
  }
  EXPECT_EQ(bandTop, expectedTop);
}

using MillSimulatorOwnTimersTest = SimulatorTest<TMillSimulatorFrom>;

TEST_F(MillSimulatorOwnTimersTest, GoAllAtSixteenTimesReachesTheEndOnTheWindowsTimers) {
  Feed = 400;
  Part(0, {{1}});
  Start();
  ASSERT_NE(simulator->TakeControlPanel(), nullptr);
  QTest::mouseClick(panel.RunSimulationBtn, Qt::LeftButton);
  // Clicked after Go All, since the scale does not change before the toolpath is shown.
  panel.AccelerationButtons->button(5)->click();
  EXPECT_EQ(panel.RunSimulationBtn->text(), "Pause");
  EXPECT_TRUE(panel.OwnTimers()->SegmentTimer->isActive());
  // qWaitFor keeps the event loop running, without which the window's timers would not fire. It
  // returns as soon as a message appears and gives up after a minute of real time.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !messages.Shown.empty(); }, 60000));
  // Comparing the whole list also rules out a second message.
  EXPECT_EQ(messages.Shown, std::vector<AnsiString>{"Job simulation completed."});
  EXPECT_EQ(panel.RunSimulationBtn->text(), "Go All");
  EXPECT_EQ(panel.JobTimePercentsLabel->text(), "100.00%");
}

TEST(PreviewPanelTest, WithoutAPaintHandlerItPaintsAsAPlainPanel) {
  TPreviewPanel preview;
  QFrame plain;
  // The plain frame copies the panel's frame style and size, as the two images are equal only if
  // their dimensions and all their pixels are.
  plain.setFrameStyle(preview.frameStyle());
  plain.setAutoFillBackground(true);
  preview.resize(60, 40);
  plain.resize(60, 40);
  EXPECT_EQ(preview.grab().toImage(), plain.grab().toImage());
  int calls = 0;
  // The handler is set after the first grab, so the count covers the second alone: one grab, one
  // call.
  preview.OnPaint = [&](TPreviewPanel* sender, QPainter&) {
    EXPECT_EQ(sender, &preview);
    ++calls;
  };
  preview.grab();
  EXPECT_EQ(calls, 1);
}

}  // namespace
