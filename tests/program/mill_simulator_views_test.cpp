// What the mill simulator shows of the sample milled part in the running program (Price, Coor |
// Info..., the mill's "Run simulator" link), as a new member of the maker's staff checks it
// against the part and its NC program: the Front and Right section views show the blank the price
// charges for at its full size in the mill's colour though the part is drawn from above only, the
// depth gauge's band is that 1.25 in blank as it stands on the Top face (half its excess above
// the plate: the Bottom faces the other half), the pass that faces it takes it down to the
// plate's top, every pass's tool is numbered as its T word in the program, and a drilled hole
// leaves its disc in the viewer once the drill has gone in.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QTest>
#include <QTreeWidget>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/ui/main_form.h"
#include "drawing/circular.h"
#include "editor/ui/editor_panel.h"
#include "editor/ui/preview_panel.h"
#include "foundation/unit_text.h"
#include "jobs/ui/pricing_info_form.h"
#include "pricing/ui/info_widgets.h"
#include "program/support/blank_block.h"
#include "program/support/mill_simulator_link.h"
#include "program/support/pricing_info.h"
#include "program/support/run_program.h"
#include "program/support/sample_milled_job.h"
#include "program/support/shop_mill.h"
#include "toolpaths/mill_simulator.h"
#include "toolpaths/operation_pass.h"
#include "toolpaths/support/colour_pixels.h"
#include "toolpaths/toolpath_segment.h"
#include "toolpaths/ui/mill_simulator_form.h"

using namespace program_test;

namespace {

// Pixels that differ between two pictures of one size.
int ChangedPixels(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return -1;
  int n = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      n += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q)) > 24 ? 1 : 0;
    }
  return n;
}

// The T word of the pass's tool change ("M06T01 (dia ...)"); -1 without one.
int ProgramToolWord(const COperationPass* pass) {
  int t = -1;
  for (const AnsiString& line : pass->NCLines)
    if (std::sscanf(line.c_str(), "M06T%d", &t) == 1) return t;
  return -1;
}

void SaveShot(const QImage& image, const char* name) {
  if (const char* logs = std::getenv("TEST_LOG_DIR")) {
    QDir().mkpath(logs);
    image.save(QString(logs) + "/" + name);
  }
}

}  // namespace

TEST(MillSimulatorViewsInTheProgram, StockInTheSectionsTheWholeBlankToolsAsTheProgramAndDrilledHoles) {
  if (OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  PlainStart();
  RunProgram([&] {
    ASSERT_EQ(PriceSampleMilledJob(), "");

    bool done = false;
    std::string failure;
    // The section views.
    struct TSection {
      std::string Caption;
      bool Block = false;
      double Left = 0, Right = 0, Bottom = 0, Top = 0, TopAfterFacing = 0;
      int StockPixels = 0, Area = 0;
    } sections[2];
    // The blank as the face's sequence places it.
    double blankX0 = 0, blankY0 = 0, blankX1 = 0, blankY1 = 0, blankBottom = 0;
    bool blankKnown = false;
    // The gauge.
    double stockTop = 0, partTop = 0, partBottom = 0, stockTopAfterFacing = 0;
    std::string gaugeTop, expectedGaugeTop;
    int bandTop = -2, expectedBandTop = -1;
    // The tools: label and T word per pass.
    std::vector<std::string> labels, expectedLabels;
    int renumbered = 0;
    // The drilled hole.
    int holeChanged = -1, holeChangedAtCut = -1;
    bool discShown = false;
    std::vector<std::string> messages;
    ModalSteps steps(OnPricingInfo(messages, [&](TPricingInfoForm* form) {
      CInfoShortCutLabel* run = nullptr;
      const std::string missing = FindRunSimulatorLink(*form, run);
      if (run == nullptr) {
        failure = missing;
        done = true;
        CloseModal(form);
        return;
      }
      TMillSimulatorFrom* panel = nullptr;
      CMillSimulator* simulator = nullptr;
      const std::string unshown = RunMillSimulator(*form, *run, panel, simulator);
      if (!unshown.empty()) {
        failure = unshown;
        done = true;
        CloseModal(form);
        return;
      }
      // The toolpath shown: the tool stands at the pass's first segment.
      panel->ShowToolpathCheck->click();
      QTest::qWait(50);

      // ---- the section views of the Top face: Front and Right.
      CMill* shopMill = ShopMill();
      const TColorRef c = shopMill != nullptr ? shopMill->GetColor() : 0x808080;
      const auto blend = [](unsigned channel) { return static_cast<int>(std::lround(255 * 0.7 + channel * 0.3)); };
      const QRgb stock = qRgb(blend(c & 0xFF), blend((c >> 8) & 0xFF), blend((c >> 16) & 0xFF));
      TSimulatorSectionView* views[2] = {panel->AAViewEditor, panel->BBViewEditor};
      QLabel* captions[2] = {panel->AASectionLabel, panel->BBSectionLabel};
      for (int i = 0; i < 2; ++i) {
        const QImage shot = views[i]->grab().toImage();
        SaveShot(shot, i == 0 ? "mill_simulator_front_section.png" : "mill_simulator_right_section.png");
        sections[i].Caption = captions[i]->text().toStdString();
        sections[i].Block = views[i]->GetBlock(sections[i].Left, sections[i].Bottom, sections[i].Right, sections[i].Top);
        sections[i].StockPixels = PixelsOf(shot, stock, 8);
        sections[i].Area = shot.width() * shot.height();
      }

      blankKnown = simulator->GetStockExtent(blankX0, blankY0, blankX1, blankY1, blankBottom);

      // ---- the depth gauge.
      stockTop = panel->FStockTopZ;
      partTop = panel->FPartTopZ;
      partBottom = panel->FPartBottomZ;
      gaugeTop = panel->Texts.GaugeTop;
      expectedGaugeTop = FormatLengthSnappedTrimmed(stockTop, true);
      const QImage gauge = panel->ZDepthPanel->grab().toImage();
      SaveShot(gauge, "mill_simulator_gauge.png");
      const int h = gauge.height() - 1;
      const double range = panel->FRangeTopZ - panel->FRangeBottomZ;
      expectedBandTop = h - static_cast<int>(std::floor((stockTop - panel->FRangeBottomZ) * h / range));
      for (int y = 0; y < gauge.height() && bandTop < 0; ++y) {
        int blue = 0;
        for (int x = 0; x < gauge.width(); ++x) blue += gauge.pixel(x, y) == qRgb(0, 0, 255) ? 1 : 0;
        if (blue > gauge.width() * 6 / 10) bandTop = y;
      }

      // ---- every pass's tool against its T word, and the first drilling pass's hole.
      for (bool more = true; more; more = simulator->NextPass()) {
        COperationPass* pass = simulator->GetCurrentPass();
        // The pass after the one that faced the blank: only the plate stands.
        if (simulator->GetPassIndex() == 1) {
          stockTopAfterFacing = panel->FStockTopZ;
          double left = 0, right = 0, bottom = 0;
          for (int i = 0; i < 2; ++i) views[i]->GetBlock(left, bottom, right, sections[i].TopAfterFacing);
        }
        while (simulator->GetCurrentSegment() != nullptr && simulator->GetCurrentSegment()->Zone == nullptr)
          if (!simulator->NextSegment()) break;
        CToolpathSegment* segment = simulator->GetCurrentSegment();
        if (pass == nullptr || segment == nullptr || segment->Pass != pass) continue;
        const int t = ProgramToolWord(pass);
        labels.push_back(panel->ToolName->text().toStdString());
        expectedLabels.push_back("(#" + std::to_string(t) + ") " + segment->Zone->Tool.Name + " ");
        renumbered += t != pass->ToolCode ? 1 : 0;
        if (holeChanged >= 0 || !COperationPass::IsDrillingOperation(segment->Zone)) continue;
        // Up to the drill's first feed from the hole's top into the metal, the viewer close round it.
        const auto cutting = [&] {
          CToolpathSegment* s = simulator->GetCurrentSegment();
          return s != nullptr && s->Kind == kSegmentZ && !s->Rapid && COperationPass::IsDrillingOperation(s->Zone) &&
                 s->ZFrom <= s->Zone->TopZ + 1e-9 && s->ZTo < s->ZFrom;
        };
        while (!cutting() && simulator->GetCurrentPass() == pass)
          if (!simulator->NextSegment()) break;
        if (!cutting()) continue;
        CToolpathSegment* drilling = simulator->GetCurrentSegment();
        const double d = std::max(drilling->Zone->Tool.Diameter, 1.0);
        CEditorPanel* viewer = form->SimulationViewer();
        viewer->Editor().ShowZoomRegion(drilling->X - 2 * d, drilling->Y - 2 * d, drilling->X + 2 * d,
                                        drilling->Y + 2 * d);
        QTest::qWait(50);
        const QImage before = viewer->grabFramebuffer();
        simulator->AnimateSegment(0.5);
        QTest::qWait(50);
        holeChangedAtCut = ChangedPixels(before, viewer->grabFramebuffer());
        simulator->NextSegment();
        QTest::qWait(50);
        const QImage after = viewer->grabFramebuffer();
        SaveShot(before, "mill_simulator_hole_before.png");
        SaveShot(after, "mill_simulator_hole_after.png");
        holeChanged = ChangedPixels(before, after);
        // The drilling cycle runs on the hole's disc.
        discShown = dynamic_cast<CCircle*>(drilling->Primitive) != nullptr && !drilling->Primitive->Hidden;
      }
      CloseModal(form);
      (void)QTest::qWaitFor([&] { return !form->isVisible(); }, 10000);
      done = true;
    }));
    QAction* info = MainForm->FindAction("PricingInfoItem");
    ASSERT_NE(info, nullptr);
    info->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 600000)) << ::testing::PrintToString(steps.Titles);
    ASSERT_EQ(failure, "");
    EXPECT_TRUE(messages.empty()) << ::testing::PrintToString(messages);

    // The blank the price charges for, its excess over the plate shared by the Top and the Bottom.
    const TMillBlank blank = PricedBlank(*Vellworks->GetJob());
    EXPECT_NEAR(blank.Z, kSampleStockThickness, 1e-9);
    const double half = (kSampleStockThickness - (partTop - partBottom)) / 2;
    ASSERT_TRUE(blankKnown);
    EXPECT_NEAR(blankBottom, partBottom - half, 1e-9);
    EXPECT_NEAR((blankX1 - blankX0) * (blankY1 - blankY0), blank.X * blank.Y, 1e-6) << "its plan";

    const char* names[2] = {"Front view", "Right view"};
    const double lengths[2] = {blankX1 - blankX0, blankY1 - blankY0};
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(sections[i].Caption, names[i]);
      EXPECT_TRUE(sections[i].Block) << names[i] << ": the stock's block";
      EXPECT_NEAR(sections[i].Right - sections[i].Left, lengths[i], 1e-9) << names[i] << ": the blank's whole width";
      EXPECT_NEAR(sections[i].Bottom, partBottom - half, 1e-9) << names[i] << ": from the blank's bottom";
      EXPECT_NEAR(sections[i].Top, partTop + half, 1e-9) << names[i] << ": up to the blank's top";
      EXPECT_NEAR(sections[i].TopAfterFacing, partTop, 1e-9) << names[i] << ": faced down to the plate's top";
      EXPECT_GT(sections[i].StockPixels, sections[i].Area / 40) << names[i] << ": the stock in the mill's colour";
    }

    EXPECT_NEAR(stockTop, partTop + half, 1e-9) << "the 1.25 in blank, half its excess above the plate";
    EXPECT_LT(partTop, stockTop) << "the plate is thinner than its blank";
    EXPECT_NEAR(stockTopAfterFacing, partTop, 1e-9) << "the facing takes the blank down";
    EXPECT_EQ(gaugeTop, expectedGaugeTop);
    EXPECT_EQ(bandTop, expectedBandTop) << "the band's upper edge at the blank's top";

    ASSERT_FALSE(labels.empty());
    EXPECT_EQ(labels, expectedLabels) << "numbered as the NC program's T words";
    EXPECT_GT(renumbered, 0) << "the sample's catalogue codes are not its T words";

    ASSERT_GE(holeChanged, 0) << "no drilled hole in the sample's passes";
    EXPECT_TRUE(discShown) << "the hole's disc is drawn";
    EXPECT_GT(holeChanged, holeChangedAtCut + 200) << "the hole's mark shows in the viewer";
  });
}
