// The passes' NC lines read by an independent G-code interpreter (support/rs274_check.h): LinuxCNC's
// standalone rs274 runs each tested pass framed as a program (units, absolute mode, the lines
// numbered as they stand, the end). Each block of a segment must end where the segment's target
// lies, relative to the face's origin, at the segment's feed in mm/min, and an arc turn round its
// own centre (a full circle is written in quarter pieces).
#include <gtest/gtest.h>

#include <cstdio>
#include <numbers>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "toolpaths/support/pass_fixture.h"
#include "toolpaths/support/rs274_check.h"

namespace {

constexpr double kPi = std::numbers::pi;

class Rs274Check : public PassTest {
protected:
  // Frames the pass's lines as a program, runs it through rs274 and checks every segment's block
  // against the segment's target and feed.
  void Check(COperationPass& pass, const char* name) {
    SCOPED_TRACE(name);
    ASSERT_GT(pass.GetSegmentCount(), 0);
    const std::vector<CToolpathSegment*> written = rs274_check::WrittenSegments(pass);
    const std::size_t header = kPassHeaderLines;
    ASSERT_EQ(written.size() + header, pass.NCLines.size());
    std::ostringstream program;
    program << "N0005 G21\nN0010 G90 G17\n";
    std::vector<std::pair<int, CToolpathSegment*>> blocks;
    std::vector<std::string> texts;
    int n = 18;
    for (std::size_t k = 0; k < pass.NCLines.size(); ++k) {
      CToolpathSegment* segment = k >= header ? written[k - header] : nullptr;
      // An arc in pieces: a block each, the segment ending with the last.
      for (const std::string& block : rs274_check::BlocksOf(pass.NCLines[k])) {
        n += 2;
        char prefix[16];
        std::snprintf(prefix, sizeof prefix, "N%04d ", n);
        program << prefix << block << "\n";
      }
      if (segment != nullptr) {
        blocks.emplace_back(n, segment);
        texts.push_back(pass.NCLines[k]);
      }
    }
    program << "N9000 M02\n";
    const rs274_check::TInterpreted run = rs274_check::Run(program.str(), rs274_check::PlainToolTable(20));
    ASSERT_TRUE(run.Error.empty()) << run.Error << "\n" << program.str();
    ASSERT_TRUE(run.Ended) << program.str();
    blocksChecked += rs274_check::ExpectEndsAtTargets(run, blocks, texts, owner.GetOrigin(), &arcsChecked);
  }

  ctCutToolParams Mill() {
    owner.Tools = {11, 12, 13};
    return ToolOf(12, 6, cttEndMill);
  }

  int blocksChecked = 0;
  int arcsChecked = 0;
};

TEST_F(Rs274Check, ThePassesBlocksEndAtTheirSegmentsTargets) {
  if (!rs274_check::Available()) FAIL() << "rs274 is missing: scripts/bootstrap installs linuxcnc-uspace";

  // The worked drill pass, and a tap in the same hole.
  CCircle* hole = Circle(20, 15, 1.5, 0);
  PassOperations& holeOps = OnLine(hole);
  holeOps.Feeds[11] = {4.0, 1500.0, 0.5};
  holeOps.Feeds[13] = {3.0, 300.0, 0.2};
  owner.Tools = {11, 12, 13};
  const ctCutToolParams drill = ToolOf(11, 3, cttDrill), tap = ToolOf(13, 6, cttTap);
  Add<CDrillZone>(holeOps, drill, 10, 10);
  Add<CThreadZone>(holeOps, tap, 10, 0);
  COperationPass& drilling = PassOf(drill, hole, {0});
  drilling.BuildToolpath(&view);
  Check(drilling, "drill");
  COperationPass& tapping = PassOf(tap, hole, {1});
  tapping.BuildToolpath(&view);
  Check(tapping, "tap");

  // Walls with arcs and a full circle, away from a shifted origin.
  owner.Origin = {10, 20, 5};
  CGroup* plate = Rect(0, 0, 80, 80, 10);
  PassOperations& ops = OnLine(plate);
  ops.Feeds[12] = {10.0, 2000.0, 1.0};
  const ctCutToolParams mill = Mill();
  auto& wall = Add<HandZone<COuterContourZone>>(ops, mill, 10, 4);
  wall.Lines = {{'S', 0, 0, 30, 0},
                {'A', 30, 10, 10, -kPi / 2, kPi / 2},
                {'S', 40, 10, 40, 30, 0, kZoneSlewColor},
                {'A', 30, 30, 10, 0, kPi / 2},
                {'S', 30, 40, 0, 40}};
  auto& boss = Add<HandZone<COuterContourZone>>(ops, mill, 10, 3);
  boss.Lines = {{'C', 60, 60, 5}};
  // The plate's top edge is chamfered 1 mm deep.
  auto* params = dynamic_cast<CMillParams*>(plate->GetMachineParams());
  ASSERT_NE(params, nullptr);
  params->FNearSide.NearEdgeShape = kNearEdgeChamfer;
  params->FNearSide.NearEdgeSize = 1;
  auto& chamfer = Add<HandZone<CEdgeEffectZone>>(ops, ToolOf(12, 6, cttAngularMill), 10, 1);
  chamfer.Edge = kTopEdgeEffect;
  ASSERT_GT(chamfer.GetHeight(), 0.0);
  chamfer.Lines = {{'S', 50, 50, 70, 50}};
  COperationPass& walls = PassOf(mill, plate, {0, 1, 2});
  walls.BuildToolpath(&view);
  Check(walls, "walls");
  // The chamfer's plunge and retract are plain feed moves, as in every other zone.
  int chamferMoves = 0;
  for (int i = 0; i < walls.GetSegmentCount(); ++i)
    if (CToolpathSegment* s = walls.GetSegment(i); s->Zone == &chamfer && s->Kind == kSegmentZ && !s->Rapid) {
      EXPECT_NE(s->GetNCLine().find("G01F"), std::string::npos) << s->GetNCLine();
      ++chamferMoves;
    }
  EXPECT_EQ(chamferMoves, 2);

  // Outer-wall layers chain by chain, and a layered open pocket returning between layers.
  for (int layer = 1; layer <= 3; ++layer) {
    auto& l = Add<HandZone<COuterContourZone>>(ops, mill, 10, 2.0 * layer);
    l.Layer = layer;
    l.LayerCount = 3;
    l.Lines = {{'S', 0, 0, 40, 0}, {'A', 40, 10, 10, -kPi / 2, kPi / 2}, {'S', 50, 10, 0, 30, 0, kZoneSlewColor},
               {'S', 0, 30, 0, 0}};
  }
  COperationPass& layers = PassOf(mill, plate, {3, 4, 5});
  layers.BuildToolpath(&view);
  Check(layers, "wall layers");
  for (int layer = 1; layer <= 2; ++layer) {
    auto& l = Add<HandZone<CVolumeRemovalZone>>(ops, mill, 10, 2.0 * layer);
    l.Layer = layer;
    l.LayerCount = 2;
    l.Lines = {{'S', 20, 20, 40, 20}, {'A', 40, 30, 10, -kPi / 2, kPi}};
  }
  COperationPass& pocket = PassOf(mill, plate, {6, 7});
  pocket.BuildToolpath(&view);
  Check(pocket, "pocket layers");

  EXPECT_GT(blocksChecked, 60);
  EXPECT_GE(arcsChecked, 8);
  std::printf("rs274 read %d blocks\n", blocksChecked);
}

}  // namespace

namespace {

// A pocket's ring as two half circles, each drawn anticlockwise: they meet at both ends, and
// the second half must run on round to where the first began, not stand still (which rs274
// refuses as an arc ending where it starts).
TEST_F(Rs274Check, TheSecondHalfOfARingRunsOnRound) {
  if (!rs274_check::Available()) FAIL() << "rs274 is missing: scripts/bootstrap installs linuxcnc-uspace";
  CGroup* plate = Rect(0, 0, 80, 80, 10);
  PassOperations& ops = OnLine(plate);
  ops.Feeds[12] = {10.0, 2000.0, 1.0};
  const ctCutToolParams mill = Mill();
  // (Ends on whole hundredths: the centre of a half circle written with R moves with the
  // rounding of its ends.)
  for (double start : {0.0, kPi / 2}) {
    auto& ring = Add<HandZone<CVolumeRemovalZone>>(ops, mill, 10, 4);
    ring.Lines = {{'A', 40, 40, 10, start, kPi}, {'A', 40, 40, 10, start + kPi, kPi}};
  }
  COperationPass& pass = PassOf(mill, plate, {0, 1});
  pass.BuildToolpath(&view);
  std::vector<T2DPoint> targets;
  for (int i = 0; i < pass.GetSegmentCount(); ++i) {
    CToolpathSegment* s = pass.GetSegment(i);
    if (s->Kind != kSegmentXY || s->Rapid || dynamic_cast<CArc*>(s->Primitive) == nullptr) continue;
    double x = 0, y = 0;
    bool reversed = false;
    s->GetTargetPoint(pass.GetPreviousSegment(s), x, y, reversed);
    EXPECT_FALSE(reversed);
    targets.push_back({x, y});
  }
  ASSERT_EQ(targets.size(), 4u);
  const T2DPoint expected[] = {{30, 40}, {50, 40}, {40, 30}, {40, 50}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(targets[i].x, expected[i].x, 1e-6) << i;
    EXPECT_NEAR(targets[i].y, expected[i].y, 1e-6) << i;
  }
  Check(pass, "ring halves");
}

}  // namespace

namespace {

// A half circle of an eighth-inch radius whose ends, written to hundredths, lie 6.349 mm apart:
// written as one R arc, the radius written 3.17 could not reach from one to the other (rs274
// refuses it); written as two quarter turns, 3.17 reaches the ends of each.
TEST_F(Rs274Check, AHalfCirclesRadiusReachesItsWrittenEnds) {
  if (!rs274_check::Available()) FAIL() << "rs274 is missing: scripts/bootstrap installs linuxcnc-uspace";
  CGroup* plate = Rect(0, 0, 120, 80, 10);
  PassOperations& ops = OnLine(plate);
  ops.Feeds[12] = {10.0, 2000.0, 1.0};
  const ctCutToolParams mill = Mill();
  const double start = std::atan2(-1.618216, -2.731667);
  auto& ring = Add<HandZone<CVolumeRemovalZone>>(ops, mill, 10, 4);
  ring.Lines = {{'A', 85, 40, 3.175, start, kPi}, {'A', 85, 40, 3.175, start + kPi, kPi}, {'S', 82.27, 38.38, 70, 38.38}};
  COperationPass& pass = PassOf(mill, plate, {0});
  pass.BuildToolpath(&view);
  int halves = 0;
  for (const AnsiString& line : pass.NCLines)
    if (line.find("R3.1") != std::string::npos) {
      const std::vector<std::string> blocks = rs274_check::BlocksOf(line);
      EXPECT_EQ(blocks.size(), 2u) << line;
      for (const std::string& block : blocks) EXPECT_NE(block.find("R3.17"), std::string::npos) << line;
      ++halves;
    }
  EXPECT_EQ(halves, 2);
  Check(pass, "eighth-inch ring");
}

}  // namespace

// A sliver of a ring left beside an island, a few thousandths long: its ends written to hundredths
// are the same point, and an R arc from a point to itself is a whole circle to a controller
// (rs274 refuses it). It is written as a straight to its end, with the arc's feed.
TEST_F(Rs274Check, AnArcWhoseEndsAreWrittenAlikeIsAStraight) {
  if (!rs274_check::Available()) FAIL() << "rs274 is missing: scripts/bootstrap installs linuxcnc-uspace";
  CGroup* plate = Rect(0, 0, 400, 400, 10);
  PassOperations& ops = OnLine(plate);
  ops.Feeds[12] = {10.0, 2000.0, 1.0};
  const ctCutToolParams mill = Mill();
  // From (100.0031, 200.0012) a 0.0026 mm turn anticlockwise round a centre 6.58 mm to its left.
  auto& sliver = Add<HandZone<CVolumeRemovalZone>>(ops, mill, 10, 2);
  sliver.Lines = {{'A', 100.0031 - 6.58, 200.0012, 6.58, 0.0, 0.0004}, {'S', 100.0031, 200.0038, 120, 200.0038}};
  COperationPass& pass = PassOf(mill, plate, {0});
  pass.BuildToolpath(&view);
  int straights = 0;
  for (const AnsiString& line : pass.NCLines) {
    EXPECT_EQ(line.find("R6.58"), std::string::npos) << line;
    if (line.find("G01X100.00Y200.00F") != std::string::npos) ++straights;
  }
  EXPECT_EQ(straights, 1) << "the sliver, with the cutting feed";
  Check(pass, "sliver");
}

// Arcs near, at and above a half circle, and whole circles, small and large, run either way: rs274
// finds each written arc's centre within a hundredth of the drawn one (written as one R arc, the
// ends rounded to hundredths moved it tenths of a millimetre off near a half circle, and above
// one a positive R turned the short way round).
TEST_F(Rs274Check, ArcsOfEverySweepTurnRoundTheirOwnCentre) {
  if (!rs274_check::Available()) FAIL() << "rs274 is missing: scripts/bootstrap installs linuxcnc-uspace";
  CGroup* plate = Rect(0, 0, 400, 400, 10);
  PassOperations& ops = OnLine(plate);
  ops.Feeds[12] = {10.0, 2000.0, 1.0};
  const ctCutToolParams mill = Mill();
  struct TCase {
    double Degrees;  // 360: a circle
    double Radius;
    bool Reversed;   // run from the arc's far end, met there by the straight before it
    int Blocks;      // the arc blocks of its line
  };
  const TCase cases[] = {
      {90.0, 14.49, false, 1},  {120.0, 14.49, false, 2}, {179.0, 14.49, false, 2}, {179.7, 14.49, true, 2},
      {180.0, 14.49, false, 2}, {181.0, 14.49, true, 3},  {270.0, 14.49, false, 3}, {359.0, 14.49, false, 4},
      {179.5, 0.75, false, 2},  {180.0, 0.75, true, 2},   {181.0, 0.75, false, 3},  {360.0, 0.75, false, 4},
      {179.5, 120.0, true, 2},  {180.0, 120.0, false, 2}, {181.0, 120.0, true, 3},  {360.0, 123.4, false, 4},
  };
  double x = 140.0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.Degrees << " degrees, radius " << c.Radius
                                      << (c.Reversed ? ", reversed" : ""));
    // Away from round numbers, so that the ends round.
    const double cx = x + 0.3137, cy = 200.0 + 0.1723, start = 0.4321, sweep = c.Degrees * std::numbers::pi / 180.0;
    x += 0.001;
    const int zone = ops.GetZoneCount();
    auto& arc = Add<HandZone<CVolumeRemovalZone>>(ops, mill, 10, 2);
    if (c.Degrees >= 360.0) {
      arc.Lines = {{'C', cx, cy, c.Radius}};
    } else if (c.Reversed) {
      const double ex = cx + c.Radius * std::cos(start + sweep), ey = cy + c.Radius * std::sin(start + sweep);
      arc.Lines = {{'S', ex + 3.0, ey + 4.0, ex, ey}, {'A', cx, cy, c.Radius, start, sweep}};
    } else {
      arc.Lines = {{'A', cx, cy, c.Radius, start, sweep}};
    }
    COperationPass& pass = PassOf(mill, plate, {zone});
    pass.BuildToolpath(&view);
    int arcLines = 0;
    for (const AnsiString& line : pass.NCLines)
      if (line.find("R") != std::string::npos && line.find("G0") != std::string::npos &&
          (line.find("G02") != std::string::npos || line.find("G03") != std::string::npos)) {
        ++arcLines;
        EXPECT_EQ(static_cast<int>(rs274_check::BlocksOf(line).size()), c.Blocks) << line;
      }
    EXPECT_EQ(arcLines, 1);
    const int arcsBefore = arcsChecked;
    Check(pass, "arc");
    EXPECT_EQ(arcsChecked, arcsBefore + 1);
  }
}
