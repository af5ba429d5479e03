// The part statistics window on a screen: "~" before the volume and the weight, the largest
// length, width and height of a part of one piece, "0.0" and no sizes without a main machine,
// no sizes for a part of several pieces; the window's picture shows the values.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cstdlib>

#include "drawing/group.h"
#include "drawing/machine_drawing_container.h"
#include "foundation/unit_text.h"
#include "jobs/ui/statistics_form.h"
#include "support/works_fixture.h"

using namespace works_test;

namespace {

// A laser whose part measures what the test says.
class SizedLaser : public TestRun {
public:
  using TestRun::TestRun;
  void GetExtents(double& width, double& length, double& height) override {
    width = 100;
    length = 50;
    height = 2;
  }
};

class StatisticsTest : public WorksTest {
protected:
  StatisticsTest() {
    RegisterMachineKind(mtLaserCutter, [](IMachineOwner& owner, std::int32_t mti) -> std::unique_ptr<CMachineTool> {
      return NewMachine<SizedLaser>(owner, mti, mtLaserCutter);
    });
  }
  CMachineDrawingContainer* Top() { return dynamic_cast<CMachineDrawingContainer*>(Design().GetContainer(0)); }
  void Rect(double x0, double y0, double x1, double y1, std::uint8_t code) {
    CGroup* g = Top()->AddRectangle(true, false, T2DPoint{x0, y0}, T2DPoint{x1, y1});
    g->SetLineMachineTool(code);
  }
  std::vector<QLabel*> SizeLabels(TStatisticsForm& form) {
    return {form.MaxLengthTipLabel, form.MaxWidthTipLabel, form.MaxHeightTipLabel,
            form.MaxLengthValueLabel, form.MaxWidthValueLabel, form.MaxHeightValueLabel};
  }
  // Dark pixels (text) inside a widget's rectangle of the window's picture.
  static int DarkPixels(const QImage& picture, QWidget* form, QWidget* widget) {
    const QRect area(widget->mapTo(form, QPoint(0, 0)), widget->size());
    int dark = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
      for (int x = area.left(); x <= area.right(); ++x)
        if (qGray(picture.pixel(x, y)) < 100) ++dark;
    return dark;
  }
};

}  // namespace

TEST_F(StatisticsTest, APartOfOnePieceShowsItsSizesAndApproximateVolumeAndWeight) {
  UseMachines({mtLaserCutter});
  Part().SetThickness(2.0);
  Rect(0, 0, 100, 50, mtLaserCutter);
  Rect(45, 20, 55, 30, mtLaserCutter);
  TPartProperties expected;
  Part().ComputeProperties(nullptr, expected, false, false);
  ASSERT_GT(expected.Volume, 0.0);

  TStatisticsForm form;
  form.FillStatistics(Job());
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  EXPECT_EQ(form.windowTitle(), "Statistics");
  EXPECT_EQ(form.size(), QSize(491, 314));
  EXPECT_EQ(form.StatisticsGB->title(), " Part ");
  EXPECT_EQ(form.VolumeValueLabel->text().toStdString(), "~" + Works().VolumeToText(expected.Volume));
  EXPECT_EQ(form.WeightValueLabel->text().toStdString(), "~" + FormatWeight(expected.Weight));
  EXPECT_EQ(form.MaxLengthValueLabel->text().toStdString(), FormatLengthInDisplayUnitsDefault(100));
  EXPECT_EQ(form.MaxWidthValueLabel->text().toStdString(), FormatLengthInDisplayUnitsDefault(50));
  EXPECT_EQ(form.MaxHeightValueLabel->text().toStdString(), FormatLengthInDisplayUnitsDefault(2));
  for (QLabel* label : SizeLabels(form)) EXPECT_TRUE(label->isVisible()) << label->objectName().toStdString();

  // The picture on the screen shows every caption and value.
  const QImage picture = form.grab().toImage();
  if (const char* tmp = std::getenv("TEST_TMPDIR")) picture.save(QString(tmp) + "statistics.png");
  for (QLabel* label : {form.Label1, form.VolumeValueLabel, form.WeightTipLabel, form.WeightValueLabel,
                        form.MaxLengthValueLabel, form.MaxHeightValueLabel})
    EXPECT_GT(DarkPixels(picture, &form, label), 10) << label->objectName().toStdString();

  // OK closes it as the modal window it is.
  QTimer::singleShot(0, &form, [&form] { form.OkBtn->click(); });
  EXPECT_EQ(form.exec(), QDialog::Accepted);
}

TEST_F(StatisticsTest, WithoutAMainMachineOrWithSeveralPiecesTheSizesStayHidden) {
  // Comment lines only: no main machine, the values as designed.
  Rect(0, 0, 10, 10, mtComment);
  TStatisticsForm bare;
  bare.FillStatistics(Job());
  bare.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&bare));
  EXPECT_EQ(bare.VolumeValueLabel->text(), "0.0");
  EXPECT_EQ(bare.WeightValueLabel->text(), "0.0");
  for (QLabel* label : SizeLabels(bare)) EXPECT_FALSE(label->isVisible());

  // Two separate plates: volume and weight only.
  Design().GetContainer(0)->ClearAll();
  UseMachines({mtLaserCutter});
  Part().SetThickness(2.0);
  Rect(0, 0, 20, 20, mtLaserCutter);
  Rect(50, 0, 70, 20, mtLaserCutter);
  std::int32_t pieces = 0;
  ASSERT_TRUE(Part().HasSeveralPieces(pieces));
  TStatisticsForm two;
  two.FillStatistics(Job());
  two.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&two));
  EXPECT_EQ(two.VolumeValueLabel->text().left(1), "~");
  EXPECT_EQ(two.WeightValueLabel->text().left(1), "~");
  for (QLabel* label : SizeLabels(two)) EXPECT_FALSE(label->isVisible());
  const QImage picture = two.grab().toImage();
  EXPECT_GT(DarkPixels(picture, &two, two.VolumeValueLabel), 10);
}
