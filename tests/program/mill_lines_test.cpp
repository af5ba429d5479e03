// Mill lines in the running program: a design whose mill lines carry their parameters in every
// record version, from the oldest layout without a version word to 1009, opens with each line's
// edges as its version stored them; selecting the line with a rounded near edge shows the
// rounded-edge icon in the status bar; saved again and opened once more, every line's parameters
// are the same.
#include <gtest/gtest.h>

#include <QImage>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <numbers>
#include <string>
#include <vector>

#include "app/status_rules.h"
#include "app/ui/main_form.h"
#include "drawing/circular.h"
#include "drawing/collection.h"
#include "drawing/machine_drawing_container.h"
#include "editor/editor_control.h"
#include "foundation/streams.h"
#include "machines/machine_types.h"
#include "mill/mill_params.h"
#include "program/support/plate_job.h"
#include "program/support/run_program.h"

using namespace program_test;

namespace {

using Bytes = std::vector<std::uint8_t>;
// The oldest layout has no version word: it is read as 1003 from its first byte.
constexpr std::int32_t kUnversioned = 0;
const std::int32_t kVersions[] = {kUnversioned, 1001, 1002, 1003, 1004, 1005, 1006, 1007, 1008, 1009};

// Mill line parameters that write their record as a design of the given version held it; the
// design file names them as the mill's own class.
class StoredRecord : public CMillParams {
public:
  explicit StoredRecord(std::int32_t version) : Version(version) {}
  const char* ClassName() const override { return "CMillParams"; }
  void WriteData() override {
    const std::int32_t v = Version == kUnversioned ? 1003 : Version;
    if (Version != kUnversioned) WriteValue<std::int32_t>(Version);
    Edge(FNearSide, v);
    if (v >= 1005) Edge(FFarSide, v);
    if (v >= 1006) WriteValue<std::int32_t>(FEdgeFlags);
    if (v >= 1008) WriteValue<std::uint8_t>(FTurned ? 1 : 0);
  }
  void Edge(const TMillEdgeParams& e, std::int32_t v) {
    WriteValue<std::uint8_t>(e.NearEdgeShape);
    WriteValue<double>(e.NearEdgeSize);
    WriteValue<std::uint8_t>(e.FarEdgeShape);
    WriteValue<double>(e.FarEdgeRadius);
    WriteValue<double>(e.SideWallAngle);
    WriteValue<std::int32_t>(static_cast<std::int32_t>(e.Grooves.size()));
    for (const TGrooveParameters& g : e.Grooves)
      for (double value : g.Values) WriteValue<double>(value);
    if (v == 1001 || v == 1002) return;
    WriteValue<std::uint8_t>(e.WallFlag);
    if (v <= 1008) {
      for (std::uint8_t b : {std::uint8_t{0}, std::uint8_t{0}, std::uint8_t{1}}) WriteValue<std::uint8_t>(b);
      for (double d : {0.0, 0.0, 0.0}) WriteValue<double>(d);
    }
    if (v >= 1004) WriteValue<double>(e.ChamferAngle);
    if (v == 1007 || v == 1008) WriteValue<std::uint8_t>(0);
  }
  std::int32_t Version;
};

// The edges each version's line is given: a rounded near edge of its own size, a slanted wall,
// a groove, a flat hole bottom, a chamfered far side and the flags, as far as the version holds.
void GiveEdges(CMillParams& params, int index) {
  params.FNearSide.NearEdgeShape = kNearEdgeRound;
  params.FNearSide.NearEdgeSize = 1.0 + 0.25 * index;
  params.FNearSide.SideWallAngle = 1.4;
  params.FNearSide.Grooves = {{{2.0, 1.0, 0.5}}};
  params.FNearSide.WallFlag = 0;
  params.FNearSide.ChamferAngle = 0.7;
  params.FFarSide.NearEdgeShape = kNearEdgeChamfer;
  params.FFarSide.NearEdgeSize = 0.5;
  params.FEdgeFlags = kFarEdgeChosen;
  params.FTurned = true;
}

// The mill circles of the Top view, left to right.
std::vector<CCircle*> MillCircles() {
  std::vector<CCircle*> circles;
  CMachineDrawingContainer* top = TopView();
  if (top == nullptr) return circles;
  for (int i = 0; i < top->GetGraphObjCount(); ++i)
    if (auto* circle = dynamic_cast<CCircle*>(top->GetGraphObj(i)); circle != nullptr && circle->GetLineMachineTool() == mtMill)
      circles.push_back(circle);
  const auto centreX = [](CCircle* c) {
    double radius = 0.0;
    T2DPoint centre{0.0, 0.0};
    c->GetCircle(radius, centre);
    return centre.x;
  };
  std::sort(circles.begin(), circles.end(), [&](CCircle* a, CCircle* b) { return centreX(a) < centreX(b); });
  return circles;
}

Bytes RecordOf(CMachineParams* params) {
  TMemoryStream out;
  params->SaveToStream(&out);
  return out.TakeBytes();
}

}  // namespace

TEST(MillLinesInTheProgram, MillLinesOfEveryVersionOpenShowTheirEdgeIconAndSaveAndReopenEqual) {
  if (program_test::OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  program_test::PlainStart();
  const std::string folder = ScratchFolder("mill", "lines");
  const std::string stored = folder + "/versions.zov";
  const std::string saved = folder + "/saved.zov";
  const int count = static_cast<int>(std::size(kVersions));
  std::vector<Bytes> records;

  // A design whose mill lines hold the records of every version.
  RunProgram([&] {
    CMachineDrawingContainer* top = TopView();
    ASSERT_NE(top, nullptr);
    for (int i = 0; i < count; ++i) {
      CCircle* circle = top->AddCircleForMachine(mtMill, true, 40.0 * i, 0.0, 10.0);
      ASSERT_NE(circle, nullptr);
      auto* record = new StoredRecord(kVersions[i]);
      GiveEdges(*record, i);
      circle->ReplaceMachineParams(record, true);
    }
    ASSERT_TRUE(MainForm->SaveDesignTo(false, stored));
  });

  // Opened, each line reads what its version carries; the rounded edge shows its icon.
  RunProgram(
      [&] {
        ASSERT_EQ(MainForm->DesignFileName(), stored);
        const std::vector<CCircle*> circles = MillCircles();
        ASSERT_EQ(static_cast<int>(circles.size()), count);
        for (int i = 0; i < count; ++i) {
          const std::int32_t v = kVersions[i] == kUnversioned ? 1003 : kVersions[i];
          SCOPED_TRACE(kVersions[i]);
          auto* params = dynamic_cast<CMillParams*>(circles[i]->GetMachineParams());
          ASSERT_NE(params, nullptr);
          EXPECT_EQ(params->FNearSide.NearEdgeShape, kNearEdgeRound);
          EXPECT_EQ(params->FNearSide.NearEdgeSize, 1.0 + 0.25 * i);
          EXPECT_EQ(params->FNearSide.SideWallAngle, 1.4);
          EXPECT_EQ(params->FNearSide.Grooves.size(), 1u);
          EXPECT_EQ(params->FNearSide.WallFlag, v <= 1002 ? 1 : 0);
          EXPECT_EQ(params->FNearSide.ChamferAngle, v >= 1004 ? 0.7 : std::numbers::pi / 4);
          // The far side that 1005 on carries is the design's to keep: the drawing model plains the
          // far edge of a line that does not cut through the part, as these circles do not.
          EXPECT_EQ(params->FEdgeFlags, v >= 1006 ? kFarEdgeChosen : 0);
          EXPECT_EQ(params->IsTurned(), v >= 1008);
          EXPECT_EQ(params->FNearSide.Owner, params);
          records.push_back(RecordOf(params));
        }

        // The status bar shows the selected line's edges: its rounded near edge as the first icon.
        MainForm->Editor().SelectObjects(circles.back(), zeNone, false);
        TMainStatusBar* status = MainForm->Status();
        ASSERT_NE(status, nullptr);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !status->IconPositions().empty(); }, 10000))
            << status->PanelText(kStatusMessagePanel);
        EXPECT_NE(status->PanelText(kStatusMessagePanel).find(" Rnd near; "), std::string::npos)
            << status->PanelText(kStatusMessagePanel);
        EXPECT_EQ(status->Icons()[0], 0) << "the rounded-edge icon";
        const std::vector<int> positions = status->IconPositions();
        ASSERT_FALSE(positions.empty());
        const QImage picture = status->grab().toImage();
        if (const char* logs = std::getenv("TEST_LOG_DIR")) picture.save(QString(logs) + "/mill-edge-icons.png");
        EXPECT_EQ(picture.pixelColor(positions[0] + TMainStatusBar::kIconSize / 2, picture.height() / 2),
                  StatusIconColor(0));
        MainForm->Editor().ClearSelection();
        ASSERT_TRUE(MainForm->SaveDesignTo(false, saved));
      },
      {stored});

  // Saved in the current version and opened again: the same parameters on every line.
  RunProgram(
      [&] {
        ASSERT_EQ(MainForm->DesignFileName(), saved);
        const std::vector<CCircle*> circles = MillCircles();
        ASSERT_EQ(static_cast<int>(circles.size()), count);
        ASSERT_EQ(records.size(), circles.size());
        for (int i = 0; i < count; ++i) {
          SCOPED_TRACE(kVersions[i]);
          auto* params = dynamic_cast<CMillParams*>(circles[i]->GetMachineParams());
          ASSERT_NE(params, nullptr);
          EXPECT_EQ(RecordOf(params), records[i]);
        }
      },
      {saved});
  std::filesystem::remove_all(folder);
}
