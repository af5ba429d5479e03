// The timed segments of a pass and the pass itself over zones made by hand: lengths, durations,
// descriptions and target points of segments, the turned line's feed, the pass's NC lines, its
// records and fallbacks, its tool change and way home, a rebuild, the view it leaves, and the
// zone cuts: drilling and tapping cycles, outer-wall layers chain by chain and layered pockets.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "pricing/fabrication_price_calculator.h"
#include "toolpaths/support/pass_fixture.h"

namespace {

constexpr double kPi = std::numbers::pi;

// The size test must come first: with an end longer than the text the unsigned subtraction would
// wrap round and compare would throw instead of giving false.
bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The worked example: a 3 mm drill through a hole at (20, 15) from Z 10 to Z 0, the
// origin at (0, 0, 10) and the home point at (-25.4, -25.4, 35.4); the drill's 4 in/min and the
// rapid blocks' 200 in/min written in mm/min, as the program's G21 reads them. Back into the hole
// after clearing its chips, the drill comes fast to a millimetre above the depth it drilled and
// feeds the rest.
const std::vector<std::string> kWorkedDrillLines = {
    "G91G28Z0",
    "G90G49M19",
    "M06T01 (dia 3.00mm)",
    "G0X20.00Y15.00Z40.40F5080.0",
    "G0X20.00Y15.00Z1.00F5080.0",
    "S1500M03M08G01F101.6X20.00Y15.00Z0.00",
    "S1500M03M08G01F101.6X20.00Y15.00Z-7.50",
    "G0X20.00Y15.00Z6.00F5080.0",
    "G0X20.00Y15.00Z-6.50F5080.0",
    "S1500M03M08G01F101.6X20.00Y15.00Z-10.00",
    "G0X20.00Y15.00Z40.40F5080.0",
    "M09M05G0X-25.40Y-25.40Z40.40F5080.0",
};

// Each TEST_F runs on a fresh object of a class derived from this one, so a test may change owner,
// view and the feeds freely without touching the next. The helpers are protected because those
// derived classes call them.
class Passes : public PassTest {
protected:
  // The worked example's hole and its drill zone (zone 0 of the hole's operations).
  CCircle* DrilledHole(PassOperations*& ops, double top = 10, double height = 10) {
    // Radius 1.5 makes the hole 3 mm wide, the diameter of Drill().
    CCircle* hole = Circle(20, 15, 1.5, 0);
    ops = &OnLine(hole);
    // The key 11 ties three things together: the tool that Drill() makes, this feed record and the
    // face's tool list below. The 4.0 in/min comes out as F101.6 (4 x 25.4) and the 1500 as S1500
    // in the NC lines.
    ops->Feeds[11] = {4.0, 1500.0, 0.5};
    Add<CDrillZone>(*ops, Drill(), top, height);
    // This replaces the whole list, so a test that needs more tools sets it again after calling
    // DrilledHole. The place in the list, not the key, gives the T number: 11 stands first and
    // becomes T01.
    owner.Tools = {11};
    return hole;
  }
  static ctCutToolParams Drill() { return ToolOf(11, 3.0, cttDrill); }
};

// ---------------------------------------------------------------- segments

TEST_F(Passes, SegmentsTimeTheirMovesAtTheirFeed) {
  // The first value is the feed in inches per minute, while lengths are in millimetres. A 6 mm
  // move is 6 / 25.4 = 0.236 in, which at 10 in/min takes 0.0236 min, or 1417.3 ms.
  const TMillToolSpeedAndFeed ten{10, 0, 0};
  CToolpathSegment down(nullptr, nullptr, nullptr, kSegmentZ, false, 10, 4, 0, 0, &ten, false);
  EXPECT_DOUBLE_EQ(down.GetLength(), 6.0);
  EXPECT_NEAR(down.GetDurationMs(), 6 / 25.4 / 10 * 60000, 1e-9);
  EXPECT_NEAR(down.GetDurationMs(), 1417.3, 0.05);
  EXPECT_TRUE(EndsWith(down.GetDescription(), ": 1.4 sec")) << down.GetDescription();

  // A feed of zero or below must give no duration at all, not an infinite or negative one that
  // would spoil the pass's totals.
  for (double feed : {0.0, -3.0}) {
    const TMillToolSpeedAndFeed none{feed, 1000, 1};
    CToolpathSegment still(nullptr, nullptr, nullptr, kSegmentZ, false, 10, 4, 0, 0, &none, false);
    EXPECT_EQ(still.GetDurationMs(), 0.0) << "feed " << feed;
  }

  // For a tool change the feed slot of the record holds seconds, not a feed: 3.6 becomes 3600 ms,
  // and no length is involved.
  const TMillToolSpeedAndFeed change{3.6, 0, 0};
  CToolpathSegment tool(nullptr, nullptr, nullptr, kSegmentToolChange, true, 35, 35, 0, 0, &change, true);
  EXPECT_DOUBLE_EQ(tool.GetLength(), 0.0);
  EXPECT_DOUBLE_EQ(tool.GetDurationMs(), 3600.0);
  EXPECT_EQ(tool.GetDescription(), "Change tool: 3.6 sec");
  // The segment writes no block of its own. The M06 line comes from the pass, which writes it even
  // when it ends up with no segments.
  EXPECT_EQ(tool.GetNCLine(), "");

  // The sides 30 and 40 give a length of exactly 50 mm. An X-Y segment takes its length from its
  // line, so both Z values can stay 0.
  CStraight* line = view.AddStraightForMachine(kMill, true, 0, 0, 30, 40);
  CToolpathSegment along(nullptr, line, nullptr, kSegmentXY, false, 0, 0, 0, 0, &ten, false);
  EXPECT_DOUBLE_EQ(along.GetLength(), 50.0);
  EXPECT_NEAR(along.GetDurationMs(), 50 / 25.4 / 10 * 60000, 1e-9);
  EXPECT_EQ(along.GetDescription().rfind("XY: (", 0), 0u) << along.GetDescription();
  // With neither a line nor a speed record there is nothing to measure or time, and the segment
  // must cope with both pointers being null.
  CToolpathSegment none(nullptr, nullptr, nullptr, kSegmentXY, true, 0, 0, 0, 0, nullptr, false);
  EXPECT_EQ(none.GetLength(), 0.0);
  EXPECT_EQ(none.GetDurationMs(), 0.0) << "no record: all zeros";
}

TEST_F(Passes, TargetPointsFollowTheWayTheToolRunsALine) {
  // The outputs start at values the call must not leave behind, so the zeros and the false below
  // prove that it writes them even when it returns false.
  double x = 1, y = 1;
  bool reversed = true;
  // The segment's own point (3, 4) is not used as a target: without a line the answer is false and
  // (0, 0).
  CToolpathSegment nothing(nullptr, nullptr, nullptr, kSegmentXY, true, 0, 0, 3, 4, nullptr, false);
  EXPECT_FALSE(nothing.GetTargetPoint(nullptr, x, y, reversed));
  EXPECT_EQ(x, 0.0);
  EXPECT_EQ(y, 0.0);
  EXPECT_FALSE(reversed);

  // A full circle ends where it starts, at angle zero: 5 + 2 = 7 in X and 6 in Y. There is no
  // other end to choose, so it is not reported as reversed.
  CCircle* circle = view.AddCircleForMachine(kMill, true, 5, 6, 2);
  CToolpathSegment round(nullptr, circle, nullptr, kSegmentXY, false, 0, 0, 0, 0, nullptr, false);
  ASSERT_TRUE(round.GetTargetPoint(nullptr, x, y, reversed));
  EXPECT_POINT_NEAR((T2DPoint{x, y}), (T2DPoint{7, 6}));
  EXPECT_FALSE(reversed);

  // A quarter arc from (10, 0) round to (0, 10).
  CArc* arc = view.AddArcForMachine(kMill, true, 0, 0, 10, 0, kPi / 2);
  CToolpathSegment onArc(nullptr, arc, nullptr, kSegmentXY, false, 0, 0, 0, 0, nullptr, false);
  struct {
    double X0, Y0, X1, Y1;
    T2DPoint Target;
    bool Reversed;
  } const cases[] = {
      {0, 20, 0, 10, {10, 0}, true},   // the move before arrives at the arc's far end
      {20, 0, 10, 0, {0, 10}, false},  // it arrives at the arc's start
  };
  // The direction comes from where the previous move ends. Arriving at (0, 10), the arc's second
  // end, the tool runs it backwards to (10, 0); arriving at (10, 0) it runs forwards to (0, 10).
  for (const auto& c : cases) {
    CStraight* before = view.AddStraightForMachine(kMill, true, c.X0, c.Y0, c.X1, c.Y1);
    CToolpathSegment previous(nullptr, before, nullptr, kSegmentXY, false, 0, 0, 0, 0, nullptr, false);
    ASSERT_TRUE(onArc.GetTargetPoint(&previous, x, y, reversed));
    EXPECT_POINT_NEAR((T2DPoint{x, y}), c.Target);
    EXPECT_EQ(reversed, c.Reversed);
  }
  ASSERT_TRUE(onArc.GetTargetPoint(nullptr, x, y, reversed));
  // No move before it: the arc runs forwards, unless the builder marked it run backwards.
  EXPECT_POINT_NEAR((T2DPoint{x, y}), (T2DPoint{0, 10}));
  // The mark on the line decides when there is no previous segment to join on to.
  arc->Reversed = true;
  ASSERT_TRUE(onArc.GetTargetPoint(nullptr, x, y, reversed));
  EXPECT_POINT_NEAR((T2DPoint{x, y}), (T2DPoint{10, 0}));
  EXPECT_TRUE(reversed);

  CStraight* line = view.AddStraightForMachine(kMill, true, 1, 2, 3, 4);
  CToolpathSegment straight(nullptr, line, nullptr, kSegmentXY, false, 0, 0, 0, 0, nullptr, false);
  ASSERT_TRUE(straight.GetTargetPoint(nullptr, x, y, reversed));
  EXPECT_POINT_NEAR((T2DPoint{x, y}), (T2DPoint{3, 4}));
  // A straight line heeds the same mark as the arc: its target changes from its second point to
  // its first.
  line->Reversed = true;
  ASSERT_TRUE(straight.GetTargetPoint(nullptr, x, y, reversed));
  // Run backwards it ends at its first point.
  EXPECT_POINT_NEAR((T2DPoint{x, y}), (T2DPoint{1, 2}));
}

TEST_F(Passes, ATurnedLinesFeedGrowsByTheLatheRatio) {
  PassOperations* ops = nullptr;
  CCircle* hole = DrilledHole(ops);
  auto* params = dynamic_cast<CMillParams*>(hole->GetMachineParams());
  // The loop below writes through this pointer, so the test has to stop here if the hole carries
  // other parameters.
  ASSERT_NE(params, nullptr);
  CBaseTreatmentZone* zone = ops->GetZoneAt(0);
  COperationPass& pass = PassOf(Drill(), hole, {0});
  const TMillToolSpeedAndFeed ten{10, 1000, 1};
  // A turned part with a ratio between 0 and 1 divides the feed by the ratio: 10 / 0.5 = 20 and 10
  // / 0.25 = 40. The segment then carries 96 in place of the zone's flags. A ratio of 1 or 0, or a
  // part that is not turned, leaves the feed at 10 and keeps the zone's own flags, 9.
  struct {
    bool Turned;
    double Ratio;
    double Feed;
    std::int32_t Flags;
    const char* Words;
  } const cases[] = {
      {true, 0.5, 20.0, 96, "Feed+ Lathe Cut "},  {true, 0.25, 40.0, 96, "Feed+ Lathe Cut "},
      {true, 1.0, 10.0, 9, "DOC- Thin wall "},     {true, 0.0, 10.0, 9, "DOC- Thin wall "},
      {false, 0.5, 10.0, 9, "DOC- Thin wall "},
  };
  for (const auto& c : cases) {
    params->FTurned = c.Turned;
    owner.LatheRatio = c.Ratio;
    // Set anew for each case so that each starts from the same two zone flags, whose sum is the 9
    // expected when no lathe ratio applies.
    zone->PassFlags = kPassReducedDepthOfCut | kPassThinWall;
    CToolpathSegment down(&pass, nullptr, zone, kSegmentZ, false, 10, 4, 20, 15, &ten, false);
    EXPECT_DOUBLE_EQ(down.GetFeed(), c.Feed) << "ratio " << c.Ratio;
    EXPECT_EQ(down.Flags, c.Flags) << "ratio " << c.Ratio;
    EXPECT_EQ(GetPassAdjustmentText(down), c.Words);
    // The grown feed has to reach the NC block as well, in mm/min with one decimal: 20 in/min
    // gives F508.0 and 40 gives F1016.0.
    EXPECT_NE(down.GetNCLine().find("F" + FormatNCNumber(c.Feed * 25.4, 1)), std::string::npos) << down.GetNCLine();
  }

  // The last case above left the part not turned, so the lathe words now come from the zone's flag
  // alone. They follow the other two, and without "Feed+", as no feed was raised.
  zone->PassFlags = kPassReducedDepthOfCut | kPassThinWall | kPassLatheCut;
  CToolpathSegment marked(&pass, nullptr, zone, kSegmentZ, false, 10, 4, 20, 15, &ten, false);
  EXPECT_EQ(GetPassAdjustmentText(marked), "DOC- Thin wall Lathe Cut ");
  zone->PassFlags = 0;
  CToolpathSegment plain(&pass, nullptr, zone, kSegmentZ, false, 10, 4, 20, 15, &ten, false);
  EXPECT_EQ(GetPassAdjustmentText(plain), "");
}

// ---------------------------------------------------------------- NC blocks

TEST_F(Passes, BlocksAreWrittenRelativeToTheFacesOrigin) {
  COperationPass& pass = PassOf(Drill(), nullptr, {});
  // Each axis has a different offset, so a mixed-up axis shows: 12.5 - 10 = 2.50, 21 - 20 = 1.00
  // and 20 - 5 = 15.00.
  owner.Origin = {10, 20, 5};
  const TMillToolSpeedAndFeed idle{50, 0, 0};
  CToolpathSegment up(&pass, nullptr, nullptr, kSegmentZ, true, 40, 20, 12.5, 21, &idle, false);
  // The record's feed is 50 in/min, yet the block says F5080.0, which is 200 x 25.4. A rapid block
  // carries that fixed feed, and the record's own value serves the timing.
  EXPECT_EQ(up.GetNCLine(), "G0X2.50Y1.00Z15.00F5080.0");

  owner.Origin = {0, 0, 0};
  // The list is filled by hand here instead of by BuildToolpath, so that the blocks can be checked
  // against known neighbours.
  pass.Segments = std::make_unique<CToolpathSegmentList>();
  const TMillToolSpeedAndFeed cut{8, 1200, 1};
  CStraight* first = view.AddStraightForMachine(kMill, true, 0, 15, 30, 15);
  CStraight* second = view.AddStraightForMachine(kMill, true, 30, 15, 30, 40);
  std::vector<CToolpathSegment*> made = {
      new CToolpathSegment(&pass, nullptr, nullptr, kSegmentXY, true, 50, 50, 0, 15, &idle, false),
      new CToolpathSegment(&pass, first, nullptr, kSegmentXY, false, 0, 0, 0, 15, &cut, false),
      new CToolpathSegment(&pass, second, nullptr, kSegmentXY, false, 0, 0, 30, 15, &cut, false)};
  for (CToolpathSegment* s : made) {
    // Index is the segment's place in the list, so it is taken from the count before Add raises
    // it: 0, 1, 2.
    s->Index = pass.Segments->GetCount();
    pass.Segments->Add(s);
  }
  EXPECT_EQ(made[0]->GetNCLine(), "G0X0.00Y15.00Z50.00F5080.0") << "a rapid without a line goes to its own point";
  // The move before is a rapid, so the first cut states everything: spindle speed, M03, G01 and
  // the feed, 8 x 25.4 = 203.2.
  EXPECT_EQ(made[1]->GetNCLine(), "S1200M03G01X30.00Y15.00F203.2") << "8 in/min";
  // An X-Y cut leaves out the words that the cut before it already set. What a block says
  // therefore depends on its neighbour, and reordering segments changes their text.
  EXPECT_EQ(made[2]->GetNCLine(), "G01X30.00Y40.00") << "same speed and feed: no words repeated";
  // The first segment has nothing before it, and callers must expect null.
  EXPECT_EQ(pass.GetPreviousSegment(made[0]), nullptr);
  EXPECT_EQ(pass.GetPreviousSegment(made[2]), made[1]);

  // A cutting Z move in an edge-effect zone is a feed move as in any other (no boring cycle).
  PassOperations* ops = nullptr;
  CCircle* hole = DrilledHole(ops);
  (void)hole;
  auto& edge = Add<CEdgeEffectZone>(*ops, ToolOf(12, 6, cttAngularMill), 10, 2);
  const TMillToolSpeedAndFeed slow{2, 1000, 1};
  CToolpathSegment chamfer(&pass, nullptr, &edge, kSegmentZ, false, 10, 8, 20, 15, &slow, false);
  // The feed is 2 x 25.4 = 50.8, and Z stays 8.00 because the origin was put back to zero above. A
  // cutting Z block carries its speed, coolant and feed words in full.
  EXPECT_EQ(chamfer.GetNCLine(), "S1000M03M08G01F50.8X20.00Y15.00Z8.00");
}

// ---------------------------------------------------------------- passes

// The fast move down ends a millimetre above the hole's top: a blank need not be faced exactly to
// size. The drill feeds that millimetre as a cut.
TEST_F(Passes, TheWorkedDrillPassHoldsItsThirteenLines) {
  PassOperations* ops = nullptr;
  CCircle* hole = DrilledHole(ops);
  COperationPass& pass = PassOf(Drill(), hole, {0});
  EXPECT_EQ(ops->GetZoneAt(0)->Pass, &pass) << "the zone knows its pass";
  ASSERT_NE(pass.BuildToolpath(&view), nullptr);
  EXPECT_EQ(pass.NCLines, kWorkedDrillLines);
  // The total fits a count of the G, M and T words alone: 7 in the three opening lines and 17 in
  // the moves, where each cut and the closing line have three and each plain rapid has one.
  EXPECT_EQ(pass.CountNCWords(), 24);
  EXPECT_EQ(pass.GetSegment(0)->Kind, kSegmentToolChange);
  EXPECT_DOUBLE_EQ(pass.GetTime(kPassToolChangeTime), 5.0);
  EXPECT_NEAR(pass.GetTime(kPassTotalTime),
              pass.GetTime(kPassWorkTime) + pass.GetTime(kPassIdleTime) + pass.GetTime(kPassToolChangeTime), 1e-9);
  // Traced through the moves: 1 to 0 is 1 mm, 0 to -7.5 is 7.5 mm and -6.5 to -10 is 3.5 mm,
  // together 12 mm.
  EXPECT_NEAR(pass.WorkLength, 12.0, 1e-9) << "the fed millimetre, the two pecks and the millimetre fed back down";
  // Pass times are in seconds, segment durations in milliseconds. Here 12 / 25.4 / 4 x 60 is about
  // 7.09 s.
  EXPECT_NEAR(pass.GetTime(kPassWorkTime), 12 / 25.4 / 4 * 60, 1e-9);
  EXPECT_EQ(pass.ToolpathLineCount, pass.ToolpathGroup->GetItemsCount());
  // 7 is not one of the time kinds. Reading it gives zero and adding to it is refused with false,
  // so a wrong kind cannot write outside the totals.
  EXPECT_EQ(pass.GetTime(7), 0.0);
  EXPECT_FALSE(pass.AddTime(7, 1.0));
}

TEST_F(Passes, ABuildLeavesTheViewsUndoListAndModifiedFlagAsTheyWere) {
  PassOperations* ops = nullptr;
  CCircle* hole = DrilledHole(ops);
  COperationPass& pass = PassOf(Drill(), hole, {0});
  // Drawing the hole may already have marked the view as modified, so the flag is cleared first;
  // otherwise a build that sets it would go unnoticed.
  view.SetUnmodified();
  const TViewState before = StateApartFrom(nullptr);
  CGroup* group = pass.BuildToolpath(&view);
  ASSERT_NE(group, nullptr);
  // The toolpath's own group is the one difference a build may make, so it is left out of the
  // comparison.
  EXPECT_EQ(StateApartFrom(group), before);
  EXPECT_FALSE(view.IsModified());
  EXPECT_EQ(ops->GetZoneAt(0)->Toolpath, nullptr) << "the pass took the zone's toolpath over";
  // Clearing drops the drawn group and the segments but keeps what a price needs afterwards, the
  // NC lines and the times.
  pass.ClearToolpath();
  EXPECT_EQ(StateApartFrom(nullptr), before);
  EXPECT_FALSE(view.IsModified());
  EXPECT_EQ(pass.NCLines, kWorkedDrillLines) << "the lines and times stay";
  EXPECT_EQ(pass.GetSegmentCount(), 0);
}

TEST_F(Passes, ARebuildGivesTheSameSegmentsLinesAndTimes) {
  PassOperations* ops = nullptr;
  CCircle* hole = DrilledHole(ops);
  COperationPass& pass = PassOf(Drill(), hole, {0});
  pass.BuildToolpath(&view);
  // A copy of the values is compared, not the segment pointers, since the second build makes the
  // list again.
  struct TSeen {
    std::uint8_t Kind;
    bool Rapid;
    double ZFrom, ZTo, X, Y, Feed, Ms;
    // The comparison is exact, with no tolerance: the same input has to give the same doubles.
    bool operator==(const TSeen&) const = default;
  };
  const auto seen = [&] {
    std::vector<TSeen> all;
    for (int i = 0; i < pass.GetSegmentCount(); ++i) {
      CToolpathSegment* s = pass.GetSegment(i);
      all.push_back({s->Kind, s->Rapid, s->ZFrom, s->ZTo, s->X, s->Y, s->GetFeed(), s->GetDurationMs()});
    }
    return all;
  };
  const std::vector<TSeen> first = seen();
  // These have to be copies. References would follow the rebuild and compare the new values with
  // themselves.
  const std::vector<AnsiString> lines = pass.NCLines;
  const COperationPass::TTimingInfo timing = pass.Timing;
  // There is no ClearToolpath before the second build, so BuildToolpath itself must drop the old
  // results. If it appended, the lines and the totals would double.
  pass.BuildToolpath(&view);
  EXPECT_EQ(seen(), first);
  EXPECT_EQ(pass.NCLines, lines);
  EXPECT_EQ(pass.Timing.Total, timing.Total);
  EXPECT_EQ(pass.Timing.Work, timing.Work);
  EXPECT_EQ(pass.Timing.Idle, timing.Idle);
}

TEST_F(Passes, TheMachinesToolChangeAndZIdleFeedFallBackWhenNotAboveZero) {
  // Each case sets one property to zero and leaves the other alone. With no tool change time 3.6 s
  // is used while the Z idle feed stays 50; with no Z idle feed 200 is used while the tool change
  // stays 5 s.
  struct {
    int Property;
    double ToolChange;
    double ZIdle;
  } const cases[] = {{kToolChangeTimeProperty, 3.6, 50.0}, {kToolZIdleFeedProperty, 5.0, 200.0}};
  for (const auto& c : cases) {
    // A new owner for each case keeps the zero set in one from reaching the next.
    PassOwner fresh;
    fresh.Tools = {11};
    fresh.Machine.SetFloatProperty(c.Property, 0);
    PassOperations* ops = nullptr;
    CCircle* hole = DrilledHole(ops);
    COperationPass& pass = PassOf(Drill(), hole, {0});
    // The owner must be swapped before the build, which reads the tool list, the machine and the
    // home point through it.
    pass.Owner = &fresh;
    pass.BuildToolpath(&view);
    EXPECT_DOUBLE_EQ(pass.GetTime(kPassToolChangeTime), c.ToolChange) << "property " << c.Property;
    EXPECT_DOUBLE_EQ(pass.GetSegment(0)->GetToolChangeTime(), c.ToolChange);
    // The rapid descent to the hole's top runs at the Z idle feed.
    const CToolpathSegment* descent = pass.GetSegment(2);
    ASSERT_EQ(descent->Kind, kSegmentZ);
    EXPECT_DOUBLE_EQ(descent->SpeedAndFeed.Feed, c.ZIdle) << "property " << c.Property;
    EXPECT_DOUBLE_EQ(pass.GetSegment(1)->SpeedAndFeed.Feed, 200.0) << "X-Y idle";
    EXPECT_DOUBLE_EQ(pass.GetSegment(1)->ZTo, fresh.Home.Z + 15) << "the clearance plane";
  }
}

TEST_F(Passes, AZoneWithoutToolpathLeavesOnlyThePassesThreeLines) {
  PassOperations* ops = nullptr;
  CCircle* hole = DrilledHole(ops);
  // A zone without a tool builds no toolpath, so the pass is left with no cutting zone at all.
  ops->GetZoneAt(0)->ClearTool();
  COperationPass& pass = PassOf(Drill(), hole, {0});
  // Null means that nothing is cut. It is not an error, and the three opening lines are still
  // written.
  EXPECT_EQ(pass.BuildToolpath(&view), nullptr);
  // Back to the reference point in Z alone, then absolute mode: in absolute mode the return
  // would first go down to the work's Z 0 where the tool stands.
  EXPECT_EQ(pass.NCLines, (std::vector<AnsiString>{"G91G28Z0", "G90G49M19", "M06T01 (dia 3.00mm)"}));
  EXPECT_EQ(pass.GetSegmentCount(), 0);
  EXPECT_EQ(pass.GetTime(kPassTotalTime), 0.0);
  EXPECT_EQ(pass.CountNCWords(), 7);
  owner.Tools.clear();
  pass.BuildToolpath(&view);
  EXPECT_EQ(pass.NCLines[2], "M06T00 (dia 3.00mm)") << "a tool the face's list lacks is number 0";

  // A toolpath of nothing but moves above the material cuts nothing either, and goes again.
  CGroup* plate = Rect(0, 0, 40, 30, 10);
  PassOperations& plateOps = OnLine(plate);
  const ctCutToolParams mill = ToolOf(12, 6, cttEndMill);
  auto& air = Add<HandZone<COuterContourZone>>(plateOps, mill, 10, 4);
  // The slew colour marks a line as a move above the material, so this zone does have a toolpath
  // but no cut in it.
  air.Lines = {{'S', 0, 0, 30, 0, 0, kZoneSlewColor}};
  COperationPass& overAir = PassOf(mill, plate, {0});
  const TViewState before = StateApartFrom(nullptr);
  EXPECT_EQ(overAir.BuildToolpath(&view), nullptr);
  EXPECT_EQ(overAir.NCLines.size(), 3u);
  // The zone had drawn something by the time the pass found no cut, so this checks that the
  // drawing is removed again and leaves no trace in the undo list.
  EXPECT_EQ(StateApartFrom(nullptr), before);
}

TEST_F(Passes, TheToolChangeAndTheWayHomeFrameTheZonesThatCut) {
  PassOperations* ops = nullptr;
  CCircle* hole = DrilledHole(ops);
  // Zones without a tool build nothing, before and after the one that cuts.
  Add<CDrillZone>(*ops, Drill(), 10, 10);
  // Together with the zone from DrilledHole this makes zones 0, 1 and 2. The tools of 0 and 2 are
  // taken away below, so zone 1 alone cuts, and neither "first zone" nor "last zone" can stand in
  // for the zones that cut.
  Add<CDrillZone>(*ops, Drill(), 10, 10);
  ops->GetZoneAt(0)->ClearTool();
  ops->GetZoneAt(2)->ClearTool();
  COperationPass& pass = PassOf(Drill(), hole, {0, 1, 2});
  ASSERT_NE(pass.BuildToolpath(&view), nullptr);
  EXPECT_EQ(pass.GetSegment(0)->Kind, kSegmentToolChange);
  EXPECT_DOUBLE_EQ(pass.GetTime(kPassToolChangeTime), 5.0);
  EXPECT_EQ(pass.NCLines, kWorkedDrillLines) << "the tool changes first and goes home last";
}

TEST_F(Passes, AMillProcessWithoutFabricatorMachineCannotBePriced) {
  PassOperations* ops = nullptr;
  CCircle* hole = DrilledHole(ops);
  COperationPass& pass = PassOf(Drill(), hole, {0});
  // The machine is taken away after the pass is made, so the failure has to come from the build
  // itself.
  owner.HasMachine = false;
  view.SetUnmodified();
  const TViewState before = StateApartFrom(nullptr);
  try {
    pass.BuildToolpath(&view);
    // Without this line a build that did not throw would let the test go on as if all were well.
    FAIL() << "built without a fabricator machine";
  } catch (const EPriceCalculation& e) {
    EXPECT_NE(std::string(e.Message()).find("Mill"), std::string::npos) << e.Message();
  }
  // A failed build must leave neither drawing nor segments behind.
  EXPECT_EQ(StateApartFrom(nullptr), before);
  EXPECT_EQ(pass.GetSegmentCount(), 0);
}

TEST_F(Passes, ArcsAreCutAtSixTenthsAndPlungesAtHalfTheFeed) {
  CGroup* plate = Rect(0, 0, 60, 60, 10);
  PassOperations& ops = OnLine(plate);
  ops.Feeds[12] = {10.0, 2000.0, 1.0};
  const ctCutToolParams mill = ToolOf(12, 6, cttEndMill);
  owner.Tools = {12};
  auto& wall = Add<HandZone<COuterContourZone>>(ops, mill, 10, 4);
  // The path runs along the bottom, round a quarter arc of radius 10 from (30, 0) to (40, 10),
  // then up to (40, 30). A cut before and after the arc shows that the slower feed ends with it.
  wall.Lines = {{'S', 0, 0, 30, 0}, {'A', 30, 10, 10, -kPi / 2, kPi / 2}, {'S', 40, 10, 40, 30}};
  COperationPass& pass = PassOf(mill, plate, {0});
  ASSERT_NE(pass.BuildToolpath(&view), nullptr);
  std::vector<double> cutFeeds;
  double plunge = 0;
  for (int i = 0; i < pass.GetSegmentCount(); ++i) {
    CToolpathSegment* s = pass.GetSegment(i);
    if (s->Rapid || s->Kind == kSegmentToolChange) continue;
    if (s->Kind == kSegmentXY) cutFeeds.push_back(s->GetFeed());
    else if (s->ZFrom == 11 && s->ZTo == 6) plunge = s->GetFeed();
  }
  // The two straights run at the full 10 in/min and the arc at 0.6 x 10 = 6.
  EXPECT_EQ(cutFeeds, (std::vector<double>{10.0, 6.0, 10.0}));
  // The plunge is the move from 11, a millimetre above the top at 10, down to the zone's bottom at
  // 10 - 4 = 6. It runs at 0.5 x 10 = 5.
  EXPECT_DOUBLE_EQ(plunge, 5.0);
  const std::vector<AnsiString>& nc = pass.NCLines;
  // The quarter arc turns counter-clockwise round (30, 10).
  EXPECT_NE(std::find(nc.begin(), nc.end(), "G03X40.00Y10.00R10.00F152.4"), nc.end());
  // The feed word comes back after the arc because it changed from 152.4 (6 x 25.4) to 254.0 (10 x
  // 25.4).
  EXPECT_NE(std::find(nc.begin(), nc.end(), "G01X40.00Y30.00F254.0"), nc.end());
}

// ---------------------------------------------------------------- the zone cuts

TEST_F(Passes, ADrillPecksOutItsChipsAndATapTurnsBack) {
  PassOperations* ops = nullptr;
  CCircle* hole = DrilledHole(ops, 0, 10);
  COperationPass& drill = PassOf(Drill(), hole, {0});
  drill.BuildToolpath(&view);
  // The clearance plane lies 15 mm above the home point. In the worked example that is 35.4 + 15 =
  // 50.4, written as Z40.40 from an origin at Z 10.
  const double clear = owner.Home.Z + 15;
  // With the top at 0, the first peck ends at -7.5 and the drill rises to 6 to clear its chips. It
  // returns fast to -6.5, a millimetre short of the drilled depth, and feeds the last 3.5 mm to
  // -10.
  EXPECT_EQ(ZMoves(drill), (std::vector<TZMove>{{clear, 1, true},
                                                 {1, 0, false},
                                                 {0, -7.5, false},
                                                 {-7.5, 6, true},
                                                 {6, -6.5, true},
                                                 {-6.5, -10, false},
                                                 {-10, clear, true}}));

  // The thread is as deep as the hole's drill.
  const ctCutToolParams tap = ToolOf(13, 6, cttTap);
  // The zone is given a height of 0, so its depth has to come from the drill zone on the same
  // hole. That is why the drill zone must already be there.
  auto& thread = Add<CThreadZone>(*ops, tap, 0, 0);
  ops->Feeds[13] = {3.0, 300.0, 0.2};
  owner.Tools = {11, 13};
  ASSERT_DOUBLE_EQ(thread.GetBottomZ(), -10);
  COperationPass& tapping = PassOf(tap, hole, {1});
  tapping.BuildToolpath(&view);
  // A tap cannot be pulled out fast, so the way out and the way back in are feed moves, unlike the
  // drill's rapid ones. The first cut stops at -6, and the second goes through to -10. The rapid
  // to the clearance plane starts at 0, once the tap is out.
  EXPECT_EQ(ZMoves(tapping), (std::vector<TZMove>{{clear, 1, true},
                                                  {1, 0, false},
                                                  {0, -6, false},
                                                  {-6, 0, false},
                                                  {0, -6, false},
                                                  {-6, -10, false},
                                                  {-10, 0, false},
                                                  {0, clear, true}}));
  const std::vector<AnsiString>& nc = tapping.NCLines;
  ASSERT_GE(nc.size(), 10u);
  // The tap is second in the owner's list {11, 13}, hence T02.
  EXPECT_EQ(nc[2], "M06T02 (dia 6.00mm)");
  EXPECT_EQ(nc[6], "S300M03M08G01F76.2X20.00Y15.00Z-16.00");
  EXPECT_EQ(nc[7], "S300M04M08G01F76.2X20.00Y15.00Z-10.00") << "out of the thread the spindle turns back";
  EXPECT_EQ(nc[8], "S300M03M08G01F76.2X20.00Y15.00Z-16.00");
  // And out of the hole at the end at the tap's own feed too, not at the idle feed.
  const auto last = std::find_if(nc.rbegin(), nc.rend(), [](const AnsiString& line) { return line.find("G01") != std::string::npos; });
  ASSERT_NE(last, nc.rend());
  EXPECT_EQ(*last, "S300M04M08G01F76.2X20.00Y15.00Z-10.00");
}

TEST_F(Passes, OuterWallLayersAreCutChainByChainForwardBackwardForward) {
  CGroup* plate = Rect(0, 0, 40, 30, 10);
  PassOperations& ops = OnLine(plate);
  const ctCutToolParams mill = ToolOf(12, 6, cttEndMill);
  ops.Feeds[12] = {10.0, 2000.0, 1.0};
  owner.Tools = {12};
  for (int layer = 1; layer <= 3; ++layer) {
    // The heights 2, 4 and 6 put the bottoms of the three layers at 8, 6 and 4.
    auto& wall = Add<HandZone<COuterContourZone>>(ops, mill, 10, 2.0 * layer);
    wall.Layer = layer;
    wall.LayerCount = 3;
    // Two chains of cuts between the links: the bottom and right sides, then the left side.
    wall.Lines = {{'S', 0, 0, 40, 0},
                  {'S', 40, 0, 40, 30},
                  {'S', 40, 30, 0, 30, 0, kZoneSlewColor},
                  {'S', 0, 30, 0, 0}};
  }
  COperationPass& pass = PassOf(mill, plate, {0, 1, 2});
  ASSERT_NE(pass.BuildToolpath(&view), nullptr);
  // The three zones share one tool and one pass, so the tool is changed once and not for each
  // layer.
  EXPECT_EQ(CountKind(pass, kSegmentToolChange), 1);
  std::vector<T2DPoint> targets;
  std::vector<double> depths;
  for (int i = 0; i < pass.GetSegmentCount(); ++i) {
    CToolpathSegment* s = pass.GetSegment(i);
    if (s->Kind != kSegmentXY || s->Rapid) continue;
    double x = 0, y = 0;
    bool reversed = false;
    // The target depends on the previous segment, so it shows the direction the tool really took,
    // which the line's own end points would not.
    s->GetTargetPoint(pass.GetPreviousSegment(s), x, y, reversed);
    targets.push_back({x, y});
    depths.push_back(s->ZTo);
  }
  // The first chain goes out to (40, 30), back to (0, 0) and out again, one layer deeper each
  // time, so the tool need not lift between layers. Then the left side is cut the same way: down
  // to (0, 0), up to (0, 30) and down again.
  const std::vector<T2DPoint> expected = {{40, 0}, {40, 30}, {40, 0}, {0, 0}, {40, 0}, {40, 30},
                                          {0, 0},  {0, 30},  {0, 0}};
  ASSERT_EQ(targets.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_POINT_NEAR(targets[i], expected[i]);
  }
  // The depths show the order of work: the first chain is finished through all layers (8, 6, 4,
  // two cuts each) before the second one begins at 8 again.
  EXPECT_EQ(depths, (std::vector<double>{8, 8, 6, 6, 4, 4, 8, 6, 4}));
  // Between layers the tool stands where the layer above cut last: below that level the next
  // layer's metal still stands, and it goes down at the plunge feed (half the cutting feed),
  // timed as cutting. No rapid move goes down into a layer not cut yet.
  const std::vector<TZMove> z = ZMoves(pass);
  EXPECT_NE(std::find(z.begin(), z.end(), TZMove{8, 6, false}), z.end());
  EXPECT_NE(std::find(z.begin(), z.end(), TZMove{6, 4, false}), z.end());
  double plungeSeconds = 0.0;
  for (int i = 0; i < pass.GetSegmentCount(); ++i) {
    CToolpathSegment* s = pass.GetSegment(i);
    if (s->Kind != kSegmentZ) continue;
    EXPECT_FALSE(s->Rapid && s->ZTo < 8 - 1e-9 && s->ZTo < s->ZFrom) << "a rapid down to " << s->ZTo;
    // The limit of 8 picks the steps between layers and leaves out the first plunge, which starts
    // above the material.
    if (!s->Rapid && s->ZTo < s->ZFrom && s->ZFrom <= 8 + 1e-9) {
      EXPECT_DOUBLE_EQ(s->GetFeed(), 5.0);
      plungeSeconds += s->GetDurationMs() / 1000.0;
    }
  }
  EXPECT_GT(plungeSeconds, 0.0);
  EXPECT_GE(pass.GetTime(kPassWorkTime), plungeSeconds) << "the step-downs are priced as cutting";
}

TEST_F(Passes, ALayeredPocketReturnsToItsStartOnlyWhenItsContourIsOpen) {
  // The closed contour ends at its start (20, 20), so the next layer can begin on the spot. The
  // open one ends at (20, 40), so the tool has to go back after layers 1 and 2, which makes two
  // returns.
  struct {
    const char* Name;
    std::vector<THandLine> Lines;
    int Returns;
  } const cases[] = {
      {"closed",
       {{'S', 20, 20, 40, 20}, {'S', 40, 20, 40, 40}, {'S', 40, 40, 20, 40}, {'S', 20, 40, 20, 20}},
       0},
      {"open", {{'S', 20, 20, 40, 20}, {'S', 40, 20, 40, 40}, {'S', 40, 40, 20, 40}}, 2},
  };
  for (const auto& c : cases) {
    // Each case draws its own pocket with its own operations, so the zone numbers 0 to 2 hold for
    // both.
    CGroup* pocket = Rect(10, 10, 50, 50, 4);
    PassOperations& ops = OnLine(pocket);
    const ctCutToolParams mill = ToolOf(14, 4, cttEndMill);
    owner.Tools = {14};
    for (int layer = 1; layer <= 3; ++layer) {
      auto& volume = Add<HandZone<CVolumeRemovalZone>>(ops, mill, 10, 2.0 * layer);
      volume.Layer = layer;
      volume.LayerCount = 3;
      volume.Lines = c.Lines;
    }
    COperationPass& pass = PassOf(mill, pocket, {0, 1, 2});
    ASSERT_NE(pass.BuildToolpath(&view), nullptr) << c.Name;
    // The approach, the way home and one return after each layer but the last.
    EXPECT_EQ(CountKind(pass, kSegmentXY, 1), 2 + c.Returns) << c.Name;
    // Each layer cuts each line once, 12 cuts for the closed contour and 9 for the open one. The
    // returns must be rapid moves and not add to this count.
    EXPECT_EQ(CountKind(pass, kSegmentXY, 0), 3 * static_cast<int>(c.Lines.size())) << c.Name;
    const double clear = owner.Home.Z + 15;
    const std::vector<TZMove> z = ZMoves(pass);
    const auto climbs = std::count_if(z.begin(), z.end(), [&](const TZMove& m) { return m.To == clear; });
    // The closed pocket climbs once, on the way home. The open one climbs three times, twice to
    // return and once to go home.
    EXPECT_EQ(climbs, 1 + c.Returns) << c.Name << ": the returns run at the clearance plane";
    // Down to the next layer: where the layer above ended (closed), or back at its start (open),
    // fast only to 1 mm above the level cut there, then at the plunge feed.
    const std::vector<TZMove> downs =
        c.Returns == 0 ? std::vector<TZMove>{{8, 6, false}, {6, 4, false}}
                       : std::vector<TZMove>{{clear, 9, true}, {9, 6, false}, {clear, 7, true}, {7, 4, false}};
    for (const TZMove& down : downs)
      EXPECT_NE(std::find(z.begin(), z.end(), down), z.end()) << c.Name << ": " << down.From << " -> " << down.To;
  }
}

TEST_F(Passes, NumbersAreWrittenWithAPeriodInAnyLocale) {
  const char* previous = std::setlocale(LC_ALL, nullptr);
  // The name is copied because the next call to setlocale may overwrite the string that the
  // pointer refers to.
  const std::string saved = previous != nullptr ? previous : "C";
  // A setlocale call that fails leaves the locale as it was, so nothing needs to be put back
  // before skipping.
  if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) GTEST_SKIP() << "de_DE.UTF-8 is not installed";
  PassOperations* ops = nullptr;
  CCircle* hole = DrilledHole(ops);
  COperationPass& pass = PassOf(Drill(), hole, {0});
  // The build has to run while the German locale is set, since that is when the numbers are turned
  // into text; printf-style output would then use a decimal comma.
  pass.BuildToolpath(&view);
  const std::vector<AnsiString> lines = pass.NCLines;
  const AnsiString time = pass.GetSegment(0)->GetDescription();
  // The locale belongs to the whole process, so it is put back as soon as the texts are taken;
  // otherwise the tests that run after this one would inherit it.
  std::setlocale(LC_ALL, saved.c_str());
  EXPECT_EQ(lines, kWorkedDrillLines);
  EXPECT_EQ(time, "Change tool: 5.0 sec");
}

}  // namespace
