// The passes' NC lines read by an independent G-code interpreter: LinuxCNC's standalone rs274
// runs each tested pass framed as a program (units, absolute mode, the lines numbered, the end)
// and prints the canonical moves of every block. Each block of a segment must end where the
// segment's target lies, relative to the face's origin. Two blocks of our dialect that rs274
// refuses are rewritten before it reads them, and the test says how many: a full circle written
// as one R arc (rs274 wants its centre, I and J) and the edge-effect cycle G86 without its R
// plane (read as the straight feed to the same point). An arc must also turn round its own
// centre.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <numbers>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "common/command_output.h"
#include "toolpaths/support/pass_fixture.h"

namespace {

constexpr double kPi = std::numbers::pi;

struct TEnd {
  double X = 0, Y = 0, Z = 0;
  bool Arc = false;
  double CX = 0, CY = 0;  // an arc's centre
};

// Where each numbered block's last move ended, by block number; "error" holds what rs274 said
// when it stopped on a block.
struct TInterpreted {
  std::map<int, TEnd> Ends;
  std::string Error;
  bool Ended = false;
};

TInterpreted RunRs274(const std::string& program, int tools) {
  TInterpreted result;
  const char* scratch = std::getenv("TEST_TMPDIR");
  std::string pattern = std::string(scratch != nullptr ? scratch : "/tmp") + "/tess_rs274_XXXXXX";
  if (!mkdtemp(pattern.data())) return result;
  const std::filesystem::path folder(pattern);
  {
    std::ofstream table(folder / "tools.tbl");
    for (int t = 1; t <= tools; ++t) table << "T" << t << " P" << t << " D3.0 ;tool\n";
    std::ofstream(folder / "pass.ngc") << program;
  }
  const std::string output = CommandOutput("rs274 -t '" + (folder / "tools.tbl").string() + "' -g '" +
                                           (folder / "pass.ngc").string() + "' 2>&1");
  std::filesystem::remove_all(folder);
  static const std::regex move(R"(^\s*\d+ N(\d+)\s+(STRAIGHT_TRAVERSE|STRAIGHT_FEED|ARC_FEED)\(([^)]*)\))");
  static const std::regex canonical(R"(^\s*\d+ N)");
  std::istringstream lines(output);
  std::string line;
  while (std::getline(lines, line)) {
    std::smatch m;
    if (std::regex_search(line, m, move)) {
      std::vector<double> v;
      std::istringstream args(m[3].str());
      std::string arg;
      while (std::getline(args, arg, ',')) v.push_back(std::stod(arg));
      TEnd end;
      if (m[2] == "ARC_FEED" && v.size() >= 6) end = {v[0], v[1], v[5], true, v[2], v[3]};
      else if (v.size() >= 3) end = {v[0], v[1], v[2]};
      result.Ends[std::stoi(m[1].str())] = end;
    } else if (line.find("PROGRAM_END") != std::string::npos) {
      result.Ended = true;
    } else if (!std::regex_search(line, canonical) && line != "executing" && result.Error.empty()) {
      result.Error = line;
    }
  }
  return result;
}

class Rs274Check : public PassTest {
protected:
  // Frames the pass's lines as a program, runs it through rs274 and checks every segment's block
  // against the segment's target. Counts the rewritten blocks into the two totals.
  void Check(COperationPass& pass, const char* name) {
    SCOPED_TRACE(name);
    ASSERT_GT(pass.GetSegmentCount(), 0);
    const TFacePoint origin = owner.GetOrigin();
    // The segments that wrote a block, in the order of the pass's lines after its first two.
    std::vector<CToolpathSegment*> written;
    for (int i = 0; i < pass.GetSegmentCount(); ++i)
      if (pass.GetSegment(i)->Kind != kSegmentToolChange) written.push_back(pass.GetSegment(i));
    ASSERT_EQ(written.size() + 2, pass.NCLines.size());

    static const std::regex circle(R"(^(.*G0[23])X(-?\d+\.\d+)Y(-?\d+\.\d+)R(\d+\.\d+)(.*)$)");
    std::ostringstream program;
    program << "N0005 G21\nN0010 G90 G17\n";
    std::vector<int> numbers;
    for (std::size_t k = 0; k < pass.NCLines.size(); ++k) {
      std::string block = pass.NCLines[k];
      const int n = 20 + 2 * static_cast<int>(k);
      numbers.push_back(n);
      if (k >= 2) {
        CToolpathSegment* segment = written[k - 2];
        std::smatch m;
        if (segment->Primitive != nullptr && dynamic_cast<CCircle*>(segment->Primitive) != nullptr &&
            std::regex_match(block, m, circle)) {
          // A full circle: the centre lies one radius left of where it starts and ends.
          block = m[1].str() + "X" + m[2].str() + "Y" + m[3].str() + "I-" + m[4].str() + "J0" + m[5].str();
          ++circlesRewritten;
        }
        if (const auto at = block.find("G86"); at != std::string::npos) {
          block.replace(at, 3, "G01");
          ++cyclesRewritten;
        }
      }
      char prefix[16];
      std::snprintf(prefix, sizeof prefix, "N%04d ", n);
      program << prefix << block << "\n";
    }
    program << "N9000 M02\n";
    const TInterpreted run = RunRs274(program.str(), 20);
    ASSERT_TRUE(run.Error.empty()) << run.Error << "\n" << program.str();
    ASSERT_TRUE(run.Ended) << program.str();
    for (std::size_t k = 2; k < pass.NCLines.size(); ++k) {
      CToolpathSegment* segment = written[k - 2];
      double x = segment->X, y = segment->Y;
      bool reversed = false;
      if (segment->Kind == kSegmentXY && segment->Primitive != nullptr)
        segment->GetTargetPoint(pass.GetPreviousSegment(segment), x, y, reversed);
      const auto found = run.Ends.find(numbers[k]);
      ASSERT_NE(found, run.Ends.end()) << "no move for " << pass.NCLines[k];
      EXPECT_NEAR(found->second.X, x - origin.X, 0.006) << pass.NCLines[k];
      EXPECT_NEAR(found->second.Y, y - origin.Y, 0.006) << pass.NCLines[k];
      EXPECT_NEAR(found->second.Z, segment->ZTo - origin.Z, 0.006) << pass.NCLines[k];
      // An arc turns round its own centre, the way the tool runs it.
      if (auto* arc = dynamic_cast<CCircular*>(segment->Primitive); arc != nullptr && segment->Kind == kSegmentXY &&
                                                                     !segment->Rapid) {
        EXPECT_TRUE(found->second.Arc) << pass.NCLines[k];
        EXPECT_NEAR(found->second.CX, arc->PositionX - origin.X, 0.006) << pass.NCLines[k];
        EXPECT_NEAR(found->second.CY, arc->PositionY - origin.Y, 0.006) << pass.NCLines[k];
        ++arcsChecked;
      }
      ++blocksChecked;
    }
  }

  ctCutToolParams Mill() {
    owner.Tools = {11, 12, 13};
    return ToolOf(12, 6, cttEndMill);
  }

  int blocksChecked = 0;
  int arcsChecked = 0;
  int circlesRewritten = 0;
  int cyclesRewritten = 0;
};

TEST_F(Rs274Check, ThePassesBlocksEndAtTheirSegmentsTargets) {
  if (CommandOutput("command -v rs274").empty()) FAIL() << "rs274 is missing: scripts/bootstrap installs linuxcnc-uspace";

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
  EXPECT_EQ(circlesRewritten, 1);
  EXPECT_EQ(cyclesRewritten, 2);
  // What rs274 could not read as we write it, in the test's record.
  RecordProperty("rewritten_full_circles", circlesRewritten);
  RecordProperty("rewritten_g86_cycles", cyclesRewritten);
  std::printf("rs274 read %d blocks; rewritten: %d full circle(s) as I/J arcs, %d G86 cycle(s) as G01\n",
              blocksChecked, circlesRewritten, cyclesRewritten);
}

}  // namespace
